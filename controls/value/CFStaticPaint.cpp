// CCFStatic: plot geometry, the background with its scales, and the picture of each mode.
#include "controls/value/CFStatic.h"

#include "model/Conversions.h"
#include "model/Effect_Data.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"
#include "platform/Resources.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <mutex>

namespace {

using platform::COLORREF;
using platform::CRect;
using platform::RGB;

constexpr COLORREF kGridColour = RGB(52, 52, 52);
constexpr COLORREF kAreaColour = RGB(68, 86, 98);
constexpr COLORREF kInputBorder = RGB(0, 180, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kScaleText = RGB(100, 100, 100);
// The accent of the edited channel: its curve, its highlighted label, its side handles and its
// settings text.
const QColor kAccent = QColor::fromRgba(GraphPenArgb[0]);
const QColor kGreyCurve = QColor::fromRgba(GraphPenArgb[1]);
constexpr int kCurveWidth = 2;

// The 27 grid frequencies: 20-100 Hz by 10, 200-1000 Hz by 100, 2-10 kHz by 1000.
constexpr std::array<int, CCFStatic::kGridLines> kGridFrequencies{
    20,  30,  40,  50,   60,   70,   80,   90,   100,  200,  300,  400,  500,  600,
    700, 800, 900, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};

QColor Colour(COLORREF c) {
    return platform::toQColor(c);
}

// A GDI rectangle: the pen's 1-pixel outline on the rectangle's inner edge (right and bottom
// exclusive) around a filled inside.
void GdiRectangle(QPainter& p, const CRect& r, const QColor& outline, const QColor& fill) {
    // An empty rectangle would otherwise get a stray outline from the negative or zero sizes
    // below.
    if (r.IsRectEmpty()) return;
    p.fillRect(r.toQRect(), fill);
    p.setPen(QPen(outline, 1));
    p.setBrush(Qt::NoBrush);
    // With a 1-pixel pen QPainter's outline covers one pixel more than the given size. For left 40
    // and right 840 the width passed is 799, so the outline runs from pixel 40 to 839 and stays
    // inside the exclusive right edge.
    p.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

// A text whose top-left corner is at (x, y), drawn whole.
void TextAt(QPainter& p, int x, int y, const QString& text) {
    // The 400 by 100 box only anchors the text; with DT_NOCLIP its size does not cut anything off.
    platform::drawText(p, CRect(x, y, x + 400, y + 100), text,
                       platform::DT_LEFT | platform::DT_TOP | platform::DT_SINGLELINE |
                           platform::DT_NOCLIP | platform::DT_NOPREFIX);
}

// The 241 points of a channel curve, antialiased: a polyline, or one chain of 80 cubic Bezier
// segments through them.
template <class Points>
void DrawCurve(QPainter& p, const Points& points, const QColor& colour, int width, bool bezier) {
    // One Bezier segment needs a start point and three more, so four points are the least that can
    // be drawn; the polyline keeps the same limit.
    if (points.size() < 4) return;
    QPainterPath path(QPointF(points[0].x, points[0].y));
    if (bezier) {
        // Each step takes two control points and an end point, so the curve is sure to pass only
        // through points 0, 3, 6 and so on. With 241 points i runs 1, 4, ... 238, and the last
        // segment ends exactly on point 240.
        for (std::size_t i = 1; i + 2 < points.size(); i += 3) {
            path.cubicTo(QPointF(points[i].x, points[i].y),
                         QPointF(points[i + 1].x, points[i + 1].y),
                         QPointF(points[i + 2].x, points[i + 2].y));
        }
    } else {
        for (std::size_t i = 1; i < points.size(); ++i)
            path.lineTo(QPointF(points[i].x, points[i].y));
    }
    // Saved and restored so that antialiasing does not carry over to the rectangles and grid lines
    // drawn with the same painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

void CCFStatic::Layout() {
    // Geometry is taken from the window size at this moment, and only BindData calls this. A later
    // resize moves nothing until the next binding; paintEvent blackens the extra area.
    m_rcClient = CRect(0, 0, width(), height());
    // A client area of 850 by 430 gives a plot from (40, 10) to (840, 410), which is 800 by 400.
    m_rcPlot = CRect(m_rcClient.left + kPlotLeft, m_rcClient.top + kPlotTop,
                     m_rcClient.right - kPlotRight, m_rcClient.bottom - kPlotBottom);
    const int w = m_rcPlot.Width();
    // The left inset is a constant, not the plot's left read back: the filters place their
    // handles with the same constant.
    for (int k = 0; k < kGridLines; ++k) {
        m_nGridX[static_cast<std::size_t>(k)] =
            FreqToPixel(kGridFrequencies[static_cast<std::size_t>(k)], w) + kPlotLeft;
    }
    // Dropping the image makes BeginPicture build a new one with its scales, even when the size is
    // the same as before.
    m_picture = QImage();
    setTimer(kNotifyTimerId, kNotifyPeriodMs);
}

// A result of 0 or more also guarantees that m_pEQ is not null, which is why the pictures may
// index it before their own null test.
int CCFStatic::ForcedIndex() const {
    if (m_nForced < 0 || m_pEQ == nullptr || m_nForced >= m_pEQ->GetSize()) return -1;
    return m_nForced;
}

int CCFStatic::ShownFilterCount() const {
    if (m_pEQ == nullptr) return 0;
    const int n = m_pEQ->GetSize();
    // An equaliser with 20 filters yields 15 in mode 3 and 20 in the other modes. Labels and
    // handle search share this count, so a handle without a label cannot be found by hovering.
    return m_nMode == 3 ? std::min(n, kMusicFilterLimit) : n;
}

// ---------------------------------------------------------------------------------------------
// Painting

void CCFStatic::paintEvent(QPaintEvent* event) {
    QPainter target(this);
    if (m_rcClient.IsRectEmpty()) {
        target.fillRect(rect(), Qt::black);  // nothing meaningful before the first binding
        return;
    }
    // The picture is composed afresh at every paint, so filter changes made without a Redraw
    // appear as soon as the window is repainted.
    ComposeAll();
    target.drawImage(QPoint(0, 0), m_picture);
    if (width() > m_rcClient.Width() || height() > m_rcClient.Height()) {
        // Grown since the layout: the plot stays where it was laid out.
        const QRegion rest = QRegion(rect()) - QRegion(m_rcClient.toQRect());
        for (const QRect& r : rest) target.fillRect(r, Qt::black);
    }
    event->accept();
}

// On true the painter is active on m_picture and the caller must end it or let it go out of scope;
// on false nothing may be drawn.
bool CCFStatic::BeginPicture(QPainter& painter) {
    if (m_rcClient.IsRectEmpty()) return false;
    const qreal dpr = devicePixelRatioF();
    // The image is sized in device pixels: 850 by 430 at a ratio of 1.5 becomes 1275 by 645.
    // Moving to a screen with another scale therefore changes the size and forces a new image.
    const QSize size(qRound(m_rcClient.Width() * dpr), qRound(m_rcClient.Height() * dpr));
    const bool fresh = m_picture.size() != size;
    if (fresh) {
        m_picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, all drawing code goes on using logical coordinates. It has to be set
        // before the painter begins on the image.
        m_picture.setDevicePixelRatio(dpr);
        // A new QImage has undefined pixels until it is filled.
        m_picture.fill(Qt::black);
    }
    if (!painter.begin(&m_picture)) return false;
    painter.setFont(font());
    // Redraw composes only the plot area, so a new image would lack its scales without this.
    if (fresh) DrawBackground(painter);
    return true;
}

void CCFStatic::DrawBackground(QPainter& p) {
    p.save();
    GdiRectangle(p, m_rcClient, Colour(kBlack), Colour(kBlack));
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Colour(kBlack));
    p.setPen(Colour(kScaleText));
    const int h = m_rcPlot.Height();
    // For a plot height of 400 an eighth is 50, and the +6 label starts at y 103. Its grid line,
    // the second, is at 10 + 100 = 110, so the text sits beside the line. DrawGrid must keep the
    // same division for the labels to match.
    const int eighth = h / 8;
    TextAt(p, 6, m_rcClient.top + 5, QStringLiteral("+12"));
    TextAt(p, 6, 2 * eighth + 3, QStringLiteral("+6"));
    TextAt(p, 6, 4 * eighth + 3, QStringLiteral("0dB"));
    TextAt(p, 6, 6 * eighth + 3, QStringLiteral("-6"));
    TextAt(p, 6, h, QStringLiteral("-12"));
    const int w = m_rcPlot.Width();
    const int y = m_rcPlot.bottom;
    // The same mapping as in Layout, so the labels follow the grid lines; the small offsets below
    // shift each text left over its frequency.
    auto x = [w](int hz) { return FreqToPixel(hz, w) + kPlotLeft; };
    TextAt(p, x(100) - 10, y, QStringLiteral("100"));
    TextAt(p, x(1000) - 8, y, QStringLiteral("1K"));
    TextAt(p, x(10000) - 10, y, QStringLiteral("10K"));
    TextAt(p, x(20000) - 15, y, QStringLiteral("20K"));
    p.restore();
}

void CCFStatic::DrawModePicture(QPainter& p) {
    // OnMouseMove reaches this through Redraw with the lock already held, so ModelMutex() has to
    // allow the same thread to lock it again. The lock spans the whole picture because curves are
    // both recomputed and read in it.
    std::lock_guard lock(ModelMutex());
    // Cleared for every mode, so LastTexts never returns labels of an earlier picture; the empty
    // grid leaves it empty.
    m_texts.clear();
    p.save();
    // Labels are drawn without clipping of their own and could run over the scales, which Redraw
    // does not repaint.
    p.setClipRect(m_rcPlot.toQRect());
    switch (m_nMode) {
        case 0:
            DrawEmptyPicture(p);
            break;
        case 1:
        case 2:
            DrawInputPicture(p);
            break;
        case 3:
            DrawMusicPicture(p);
            break;
        case 4:
            DrawOutputPicture(p);
            break;
        default:
            break;
    }
    p.restore();
}

void CCFStatic::DrawPlotFrame(QPainter& p, COLORREF border) {
    // The black fill wipes the previous picture, so the frame has to come before everything else
    // in a mode picture.
    GdiRectangle(p, m_rcPlot, Colour(border), Colour(kBlack));
}

void CCFStatic::DrawGrid(QPainter& p) {
    p.setPen(QPen(Colour(kGridColour), 1));
    // Entry 0 (20 Hz) is the plot's left edge.
    for (int k = 1; k < kGridLines; ++k) {
        const int x = m_nGridX[static_cast<std::size_t>(k)];
        // The rectangle's bottom is exclusive while drawLine includes both end points, hence the 1
        // taken off.
        p.drawLine(x, m_rcPlot.top, x, m_rcPlot.bottom - 1);
    }
    // One line every 3 dB, the eighth on the bottom edge, as the gain labels stand at eighths.
    const int h = m_rcPlot.Height();
    for (int i = 1; i <= 8; ++i) {
        // Multiplying before truncating keeps rounding from adding up: with a height of 404 the
        // third line is at 151 below the top, where whole eighths of 50 would give 150.
        const int y = m_rcPlot.top + static_cast<int>(h / 8.0 * i);
        p.drawLine(m_rcPlot.left, y, m_rcPlot.right - 1, y);
    }
}

// drawPolygon joins the last curve point to the first, which closes the shape. The callers draw
// the area before the grid, so that the grid lines stay visible across it.
void CCFStatic::DrawArea(QPainter& p, const CFilter* filter) {
    if (filter == nullptr) return;
    const auto& points = filter->GetCurvePoints();
    QPolygon polygon;
    polygon.reserve(static_cast<int>(points.size()));
    for (const CPoint& pt : points) polygon << pt.toQPoint();
    p.setPen(QPen(Colour(kAreaColour), 1));
    p.setBrush(Colour(kAreaColour));
    p.drawPolygon(polygon);
    p.setBrush(Qt::NoBrush);
}

// Labels from the last filter down to the first, so that a lower number ends on top where handles
// overlap. accent: the highlighted filter's label in the accent colour.
void CCFStatic::DrawLabels(QPainter& p, int count, int highlighted, bool accent) {
    p.save();
    p.setBackgroundMode(Qt::TransparentMode);
    for (int i = count - 1; i >= 0; --i) {
        const CFilter* f = m_pEQ->GetAt(i);
        if (f == nullptr) continue;
        QString text;
        // Crossover filters show a letter but still take up an index, so the numbers follow the
        // position in the equaliser: index 0 reads 1, and a crossover at index 3 leaves out the 4.
        if (f->GetKind() == CFilter::kHighPass)
            text = QStringLiteral("H");
        else if (f->GetKind() == CFilter::kLowPass)
            text = QStringLiteral("L");
        else
            text = QString::number(i + 1);
        const QColor colour = accent && i == highlighted ? kAccent : Colour(kWhite);
        p.setPen(colour);
        const CRect& r = f->GetHandleRect();
        unsigned align = platform::DT_CENTER;
        // A handle flush with the right edge is tested first and gets left alignment whatever its
        // frequency. Otherwise 20 Hz or less aligns right, 20 kHz or more aligns left, and the
        // rest is centred; at both ends of the axis this pushes the text towards the inside of the
        // plot.
        if (r.right == m_rcPlot.right)
            align = platform::DT_LEFT;
        else if (f->GetFreqB() <= 20)
            align = platform::DT_RIGHT;
        else if (f->GetFreqB() < 20000)
            align = platform::DT_CENTER;
        else
            align = platform::DT_LEFT;
        const unsigned format = align | platform::DT_TOP | platform::DT_SINGLELINE |
                                platform::DT_NOCLIP | platform::DT_NOPREFIX;
        platform::drawText(p, r, text, format);
        m_texts.push_back({r, text, colour.rgb(), format});
    }
    p.restore();
}

void CCFStatic::DrawSideHandles(QPainter& p, const CFilter* filter, COLORREF outline) {
    GdiRectangle(p, filter->GetLowSideRect(), Colour(outline), Colour(kAreaColour));
    GdiRectangle(p, filter->GetHighSideRect(), Colour(outline), Colour(kAreaColour));
}

// Called last in each picture that has settings, so the text lies above the curves, labels and
// handles. The text is also recorded in m_texts with the rectangle and colour it was drawn with.
void CCFStatic::DrawSettings(QPainter& p, CFilter* filter, COLORREF colour) {
    if (filter == nullptr) return;
    p.save();
    p.setBackgroundMode(Qt::TransparentMode);
    p.setPen(Colour(colour));
    const unsigned format = platform::DT_CENTER | platform::DT_TOP | platform::DT_SINGLELINE |
                            platform::DT_NOCLIP | platform::DT_NOPREFIX;
    const QString text = filter->GetDescription();
    platform::drawText(p, filter->GetLabelRect(), text, format);
    m_texts.push_back({filter->GetLabelRect(), text, Colour(colour).rgb(), format});
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// The pictures

void CCFStatic::DrawEmptyPicture(QPainter& p) {
    DrawPlotFrame(p, kWhite);
    DrawGrid(p);
}

void CCFStatic::DrawOutputPicture(QPainter& p) {
    DrawPlotFrame(p, kGridColour);
    const int forced = ForcedIndex();
    // The forced filter becomes the real selection before anything reads it, and m_nItem follows
    // so that the timer reports the same filter.
    if (forced >= 0) {
        m_pSelFilter = m_pEQ->GetAt(forced);
        m_nItem = forced;
    }
    CFilter* selected = m_pSelFilter;

    const QPixmap watermark = platform::Resources::global().bitmap(
        kWatermarkBitmap, ChineseUi ? platform::Language::Chinese : platform::Language::English);
    // Drawn straight after the frame, so area, grid and curves all lie over it.
    p.drawPixmap(kWatermarkAt.x, kWatermarkAt.y, watermark);

    DrawArea(p, selected);
    DrawGrid(p);
    if (m_pOutput != nullptr) m_pOutput->UpdateCurve();
    if (m_pOutRoute != nullptr) {
        // Bounded by both the route and the visibility flags, as either may be the shorter.
        for (int j = 0; j < m_pOutRoute->GetSize() && j < CurveVisibilityCount; ++j) {
            if (j == m_nOutput || CurveVisibilityFlags[static_cast<std::size_t>(j)] == 0) continue;
            CKTV_OutData* other = m_pOutRoute->GetAt(j);
            // The points are read right below, so they have to be brought up to date first.
            other->UpdateCurve();
            DrawCurve(p, other->GetCurvePointsF(), kGreyCurve, kGraphGreyPenWidth, false);
        }
    }
    if (m_pOutput != nullptr)
        DrawCurve(p, m_pOutput->GetCurvePointsF(), kAccent, kCurveWidth, false);
    // The curves above need only the output records; everything from here on needs the equaliser.
    if (m_pEQ == nullptr) return;

    int highlighted = -1;
    for (int i = 0; i < m_pEQ->GetSize(); ++i) {
        if (m_pEQ->GetAt(i) == selected) highlighted = i;
    }
    DrawLabels(p, ShownFilterCount(), forced >= 0 ? forced : highlighted, true);
    // Side handles appear under the condition in which the mouse code offers them: a peaking band
    // whose equaliser is not bypassed.
    if (selected != nullptr && selected->GetKind() == CFilter::kPeaking &&
        selected->GetExtra() == 0)
        DrawSideHandles(p, selected, platform::fromQColor(kAccent));
    DrawSettings(p, selected, platform::fromQColor(kAccent));
}

void CCFStatic::DrawMusicPicture(QPainter& p) {
    DrawPlotFrame(p, kGridColour);
    const int forced = ForcedIndex();
    // As for an output, the forced filter is stored as the selection and as the reported item.
    if (forced >= 0) {
        m_pSelFilter = m_pEQ->GetAt(forced);
        m_nItem = forced;
    }
    CFilter* selected = m_pSelFilter;
    DrawArea(p, selected);
    DrawGrid(p);
    if (m_pMusic != nullptr) {
        m_pMusic->UpdateCurve();
        // Music curves are drawn as a Bezier chain, while outputs use a plain polyline.
        DrawCurve(p, m_pMusic->GetCurvePointsF(), kAccent, kCurveWidth, true);
    }
    if (m_pEQ == nullptr) return;

    int highlighted = -1;
    for (int i = 0; i < m_pEQ->GetSize(); ++i) {
        if (m_pEQ->GetAt(i) == selected) highlighted = i;
    }
    DrawLabels(p, ShownFilterCount(), forced >= 0 ? forced : highlighted, true);
    if (selected != nullptr && selected->GetKind() == CFilter::kPeaking &&
        selected->GetExtra() == 0)
        DrawSideHandles(p, selected, platform::fromQColor(kAccent));
    DrawSettings(p, selected, platform::fromQColor(kAccent));
}

// The effect block (mode 1) and the microphone (mode 2): the forced filter is drawn as selected
// without becoming the selection.
void CCFStatic::DrawInputPicture(QPainter& p) {
    DrawPlotFrame(p, kInputBorder);
    const int forced = ForcedIndex();
    // Only this local changes, so hovering, dragging and the reported item go on using the earlier
    // selection.
    CFilter* selected = forced >= 0 ? m_pEQ->GetAt(forced) : m_pSelFilter;
    DrawArea(p, selected);
    DrawGrid(p);
    // White remains the outline when the mode has no channel record; otherwise the record supplies
    // the colours of both curve and side handles.
    COLORREF outline = kWhite;
    if (m_nMode == 1 && m_pEffect != nullptr) {
        m_pEffect->UpdateCurve();
        DrawCurve(p, m_pEffect->GetCurvePointsF(), QColor::fromRgba(m_pEffect->GetDrawColor()),
                  kCurveWidth, true);
        outline = m_pEffect->GetCurveColor();
    } else if (m_nMode == 2 && m_pMic != nullptr) {
        m_pMic->UpdateCurve();
        DrawCurve(p, m_pMic->GetCurvePointsF(), QColor::fromRgba(m_pMic->GetCurveArgb()),
                  kCurveWidth, true);
        outline = m_pMic->GetCurveColor();
    }
    if (m_pEQ == nullptr) return;
    // No label is highlighted in these modes; the selected filter shows by its shaded area and its
    // settings text.
    DrawLabels(p, ShownFilterCount(), -1, false);
    if (selected != nullptr && selected->GetKind() == CFilter::kPeaking)
        DrawSideHandles(p, selected, outline);
    DrawSettings(p, selected, kWhite);
}
