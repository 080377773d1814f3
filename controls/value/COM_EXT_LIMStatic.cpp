// CCOM_EXT_LIMStatic: set-up, the limiter picture and the threshold drag.
#include "controls/value/COM_EXT_LIMStatic.h"

#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

using platform::CRect;

const QColor kScaleText(200, 200, 200);
const QColor kBorder(0, 180, 0);
const QColor kGrid(21, 100, 21);
const QColor kDashed(195, 195, 195);
const QColor kKnee(255, 255, 0);
constexpr int kCurveWidth = 2;

// Level texts " 12", "  0", "-10", "-20", "-30" at these codes (12 at the plot's top).
constexpr int kLevelCodes[] = {120, 220, 320, 420};
// Grid lines: output levels 0, -10 and -20 (horizontal), input levels -20, -10 and 0 (vertical).
constexpr int kLevelGridCodes[] = {120, 220, 320};
// Input codes count up from the left edge and level codes count down from the top, so one number
// means different values on the two axes: input code 100 is -30 + 10 = -20, while level code 120
// is 12 - 12 = 0.
constexpr int kInputGridCodes[] = {100, 200, 300};

// (x, y) is the top left corner of the text. The 200 by 50 box does not limit it, because
// DT_NOCLIP lets the text run past the edges.
void TextAt(QPainter& p, int x, int y, const QString& text) {
    platform::drawText(p, CRect(x, y, x + 200, y + 50), text,
                       platform::DT_LEFT | platform::DT_TOP | platform::DT_SINGLELINE |
                           platform::DT_NOCLIP | platform::DT_NOPREFIX);
}

}  // namespace

CCOM_EXT_LIMStatic::CCOM_EXT_LIMStatic(QWidget* parent)
    : platform::Window(parent),
      m_font(platform::makeFont(QStringLiteral("Arial"), 14, 400)),
      // The knee moves up and down the diagonal: the north-east/south-west sizing cursor.
      m_hCursor(Qt::SizeBDiagCursor) {
    // Without tracking, Qt reports moves only while a button is held. The hover test in
    // mouseMoveEvent would then not run before a press, and no drag could start.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

CCOM_EXT_LIMStatic::~CCOM_EXT_LIMStatic() = default;

// ---------------------------------------------------------------------------------------------
// Set-up

void CCOM_EXT_LIMStatic::Layout() {
    m_rcClient = CRect(0, 0, width(), height());
    // SetMode derives its scales from this rectangle, so Layout has to run first, and a new size
    // needs both calls again.
    m_rcPlot = CRect(m_rcClient.left + kPlotLeft, m_rcClient.top + kPlotTop,
                     m_rcClient.right - kPlotRight, m_rcClient.bottom - kPlotBottom);
    m_ptDashStart = QPointF(m_rcPlot.left, m_rcPlot.bottom - 2);
}

void CCOM_EXT_LIMStatic::SetMode(int mode) {
    m_nMode = mode;
    if (mode == kLimiterMode) {
        // Pixels per code. A client area of 450 by 230 leaves a plot of 420 by 210, which gives
        // 1.0 across and 0.5 down.
        m_dScaleY = m_rcPlot.Height() / static_cast<double>(kThresholdSteps);
        m_dScaleX = m_rcPlot.Width() / static_cast<double>(kThresholdSteps);
    }
}

void CCOM_EXT_LIMStatic::SetData(CKTV_Data* data) {
    // Only the pointer is stored. The selected output stays as it was until SelectChannel looks it
    // up in the new data.
    m_pData = data;
}

void CCOM_EXT_LIMStatic::SelectChannel(int index) {
    m_nChannel = index;
    m_pOutput = m_pData != nullptr ? m_pData->GetOutput(index) : nullptr;
    CopyLimiterRecord();
    // The start of the solid curve is taken from the plot as it is now, so after another Layout
    // the channel must be selected again to move it.
    m_ptStart = QPointF(m_rcPlot.left, m_rcPlot.bottom - 2);
    // The range test comes before the cast, since a negative index would become a huge unsigned
    // one.
    if (index >= 0 && index < 8) m_crCurve = OutputCurveArgb[static_cast<std::size_t>(index)];
    Draw();
}

void CCOM_EXT_LIMStatic::BindFirstControls(CNumSpin* spin, CNumEdit* edit) {
    m_pSpin1 = spin;
    m_pEdit1 = edit;
}

void CCOM_EXT_LIMStatic::BindSecondControls(CNumSpin* spin, CNumEdit* edit) {
    m_pSpin2 = spin;
    m_pEdit2 = edit;
}

void CCOM_EXT_LIMStatic::Refresh() {
    // The output is not looked up again: the codes come from the one SelectChannel found.
    CopyLimiterRecord();
    Draw();
}

void CCOM_EXT_LIMStatic::CopyLimiterRecord() {
    // With no output the previous codes stay in the members. DrawPicture returns before it would
    // use them.
    if (m_pOutput == nullptr) return;
    CKTV_OutData::LimiterRecord record;
    m_pOutput->GetLimiterRecord(record);
    m_nThreshold = record.threshold;
    m_nAttack = record.attack;
    m_nRelease = record.release;
}

// ---------------------------------------------------------------------------------------------
// Picture

void CCOM_EXT_LIMStatic::Draw() {
    // The rectangle is empty until Layout has run. Such a call is not counted as a picture.
    if (m_rcClient.IsRectEmpty()) return;
    ++m_drawCount;
    const qreal dpr = devicePixelRatioF();
    // The image is sized in device pixels, while the painter keeps logical coordinates: at a ratio
    // of 1.5, a width of 300 becomes 450 pixels.
    const QSize size(qRound(m_rcClient.Width() * dpr), qRound(m_rcClient.Height() * dpr));
    if (m_picture.size() != size) {
        m_picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(dpr);
    }
    QPainter p(&m_picture);
    DrawPicture(p);
    p.end();
    update();
}

void CCOM_EXT_LIMStatic::paintEvent(QPaintEvent* event) {
    if (m_nMode != kLimiterMode || m_rcClient.IsRectEmpty()) return;
    // Draw calls update(), which schedules another paint from inside this one. That does not
    // repeat without end, because the next paint finds a picture.
    if (m_picture.isNull()) {
        Draw();
        if (m_picture.isNull()) return;
    }
    QPainter target(this);
    target.drawImage(QPoint(0, 0), m_picture);
    event->accept();
}

void CCOM_EXT_LIMStatic::DrawPicture(QPainter& p) {
    p.fillRect(m_rcClient.toQRect(), Qt::black);
    p.setFont(m_font);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Qt::black);
    p.setPen(kScaleText);

    const CRect& r = m_rcPlot;
    const double sy = m_dScaleY;
    const double sx = m_dScaleX;
    // Pixels from the plot's top to a label. "less" lifts the text so that its middle, not its
    // top, is near the level: at 0.5 pixels per code, code 120 gives 60 - 7 = 53.
    auto down = [sy](int code, int less) { return static_cast<int>(sy * code - less); };
    TextAt(p, 2, r.top - 5, QStringLiteral(" 12"));
    TextAt(p, 2, r.top + down(kLevelCodes[0], 7), QStringLiteral("  0"));
    TextAt(p, 2, r.top + down(kLevelCodes[1], 7), QStringLiteral("-10"));
    TextAt(p, 2, r.top + down(kLevelCodes[2], 7), QStringLiteral("-20"));
    TextAt(p, 2, r.top + down(kLevelCodes[3], 7), QStringLiteral("-30"));
    const int inputTop = r.top + static_cast<int>(sy * kThresholdSteps);
    TextAt(p, r.left + static_cast<int>(sx * 100) - 8, inputTop, QStringLiteral("-20"));
    TextAt(p, r.left + static_cast<int>(sx * 200) - 8, inputTop, QStringLiteral("-10"));
    TextAt(p, r.left + static_cast<int>(sx * 300) - 3, inputTop, QStringLiteral("0"));
    TextAt(p, r.left + static_cast<int>(sx * kThresholdSteps) - 7, inputTop, QStringLiteral("12"));
    // In opaque mode Qt would also fill the gaps of the dashed line drawn below with the
    // background colour.
    p.setBackgroundMode(Qt::TransparentMode);

    // Border: the 1-pixel outline on the plot's inner edge, black inside.
    p.fillRect(r.toQRect(), Qt::black);
    p.setPen(QPen(kBorder, 1));
    p.setBrush(Qt::NoBrush);
    // A 1-pixel outline covers one pixel more than its rectangle's size, hence the - 1: for a plot
    // 420 wide, a rectangle of 419 marks 420 columns.
    p.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));

    // Grid. The constants are the plot's top and left insets. Lines stop short of their end
    // point, as a line drawn to a point does not cover it.
    p.setPen(QPen(kGrid, 1));
    for (int code : kLevelGridCodes) {
        const int y = static_cast<int>(sy * code) + kPlotTop;
        p.drawLine(r.left, y, r.right - 2, y);
    }
    for (int code : kInputGridCodes) {
        const int x = static_cast<int>(sx * code) + kPlotLeft;
        p.drawLine(x, r.bottom - 1, x, r.top + 1);
    }

    if (m_pOutput == nullptr) {
        // No knee is shown, so there is none to grab either.
        m_rcKnee = CRect();
        return;
    }
    const int t = m_nThreshold;
    // With the plot's left at 20, its bottom at 215 and scales of 1.0 and 0.5, threshold 300
    // (level 0) gives (320, 65), where the two grid lines for 0 cross.
    m_ptKnee = QPointF(r.left + t * sx, r.bottom - t * sy);
    m_ptEnd = QPointF(r.right, m_ptKnee.y());
    p.save();
    p.setClipRect(m_rcClient.toQRect());
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen dashed(kDashed, kCurveWidth, Qt::CustomDashLine, Qt::FlatCap);
    // Qt measures dash patterns in pen widths, so at width 2 this is a 6-pixel dash and a 2-pixel
    // gap.
    dashed.setDashPattern({3, 1});
    p.setPen(dashed);
    p.drawLine(m_ptDashStart, m_ptKnee);
    const QColor curve = QColor::fromRgba(m_crCurve);
    p.setPen(QPen(curve, kCurveWidth, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(m_ptStart, m_ptKnee);
    p.drawLine(m_ptKnee, m_ptEnd);
    // This 6 by 6 square around the knee is both the dot's outline and the area mouseMoveEvent
    // tests for hovering.
    m_rcKnee = CRect(static_cast<int>(m_ptKnee.x() - 3), static_cast<int>(m_ptKnee.y() - 3), 0, 0);
    m_rcKnee.right = m_rcKnee.left + 6;
    m_rcKnee.bottom = m_rcKnee.top + 6;
    p.setPen(QPen(kKnee, 2));
    p.setBrush(kKnee);
    p.drawEllipse(m_rcKnee.toQRect());
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool CCOM_EXT_LIMStatic::event(QEvent* event) {
    // A knee drag whose release was lost ends where it is: each step already set the threshold.
    if (m_cut.Cuts(this, event)) m_bDragging = 0;
    return platform::Window::event(event);
}

void CCOM_EXT_LIMStatic::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        platform::Window::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // The press does no hit test of its own; it relies on the flag left by the last move.
    if (m_nMode == kLimiterMode && m_bOverKnee != 0) m_bDragging = 1;
    OnSetCursor();
    event->accept();
}

void CCOM_EXT_LIMStatic::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        platform::Window::mouseReleaseEvent(event);
        return;
    }
    // The hover flag cannot change during a drag, and a drag starts only with it set, so this
    // condition holds for every running drag.
    if (m_nMode == kLimiterMode && m_bOverKnee != 0) m_bDragging = 0;
    OnSetCursor();
    event->accept();
}

void CCOM_EXT_LIMStatic::mouseMoveEvent(QMouseEvent* event) {
    if (m_nMode == kLimiterMode) {
        const QPoint q = event->position().toPoint();
        const CPoint p(q.x(), q.y());
        // Checked before the branch below, so that the same move is already handled as hovering.
        if (m_bDragging != 0 && CGestureCut::ButtonGone(event)) m_bDragging = 0;
        if (m_bDragging == 0) {
            m_bOverKnee = m_bHit = m_rcKnee.PtInRect(p) ? 1 : 0;
        } else if (m_bOverKnee != 0) {
            // The knee is not hit-tested again while dragging, so the drag goes on when the
            // pointer runs ahead of the dot.
            DragThreshold(p);
        }
    }
    OnSetCursor();
    platform::Window::mouseMoveEvent(event);
}

void CCOM_EXT_LIMStatic::DragThreshold(CPoint p) {
    // Written as a negation so that a NaN scale is refused as well as zero.
    if (!(m_dScaleY > 0.0)) return;  // no plot height: no scale to read a code from
    // The inverse of the knee's height in DrawPicture; the horizontal position plays no part. With
    // the bottom at 215 and a scale of 0.5, y = 65 gives 150 / 0.5 = 300. A pointer above the plot
    // gives 420, one below it 0.
    const int t =
        std::clamp(static_cast<int>((m_rcPlot.bottom - p.y) / m_dScaleY), 0, kThresholdSteps);
    // Moves that stay on the same code cause no redraw and no write to the output.
    if (t == m_nThreshold) return;
    m_nThreshold = static_cast<std::int16_t>(t);
    // The output is written only when at least one control is bound. Each pointer is tested by
    // itself, because a QPointer turns null when its control is destroyed.
    if (m_pSpin1 || m_pEdit1 || m_pSpin2 || m_pEdit2) {
        if (m_pSpin1) m_pSpin1->SetPos(t);
        if (m_pSpin2) m_pSpin2->SetPos(t);
        if (m_pEdit1) m_pEdit1->SetHighlight(true);
        if (m_pEdit2) m_pEdit2->SetHighlight(true);
        if (m_pOutput != nullptr) m_pOutput->SetLimitThreshold(t);
    }
    // The knee follows the pointer whether or not controls are bound.
    Draw();
}

void CCOM_EXT_LIMStatic::OnSetCursor() {
    // The choice follows the flag, not the pointer's position, so the sizing cursor stays when a
    // drag runs ahead of the dot.
    setCursor(m_bOverKnee != 0 ? m_hCursor : QCursor(Qt::ArrowCursor));
}
