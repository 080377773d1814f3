/*
 * Paints a progress bar whose state can be set from a worker thread. SetPos stores the position in
 * an atomic and posts a message; onMessage turns that into an update, and paintEvent reads the
 * stored values again, so a late message still shows the newest position. BarEnd converts the
 * position to a pixel, DrawGradient paints coloured bands up to it and background beyond, and the
 * percentage goes on top. Bands holds the gradient's arithmetic, shared by the drawing and the
 * choice of text colour so that both see the same colours.
 */
#include "controls/skin/GradientProgressCtrl.h"

#include "controls/skin/TemplateStyle.h"

#include <QEvent>

#include "controls/skin/SkinSysColor.h"
#include "controls/skin/mymemdc.h"
#include "platform/Resources.h"
#include "platform/Text.h"
#include "platform/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

using namespace platform;

CGradientProgressCtrl::CGradientProgressCtrl(QWidget* parent)
    : Window(parent), m_clrBkGround(SkinSysColor(SysColor::ButtonFace)), m_self(this) {}

CGradientProgressCtrl::~CGradientProgressCtrl() = default;

void CGradientProgressCtrl::EnsureSubclassed() {
    if (m_bSubclassed) return;
    std::uint32_t style = 0, exStyle = 0;
    TemplateStyles(this, &style, &exStyle);
    PreSubclassWindow(style, exStyle);
}

void CGradientProgressCtrl::PreSubclassWindow(std::uint32_t style, std::uint32_t) {
    m_bSubclassed = true;
    m_style = style;
    // The style decides the direction of the bar, so one already on screen has to be drawn again.
    update();
}

bool CGradientProgressCtrl::IsVertical() const {
    return (m_style & PBS_VERTICAL) != 0;
}

void CGradientProgressCtrl::SetRange(int lower, int upper) {
    m_nLower = lower;
    m_nUpper = upper;
    m_nPos = lower;
    update();
}

void CGradientProgressCtrl::SetRange32(int lower, int upper) {
    SetRange(lower, upper);
}

void CGradientProgressCtrl::SetPos(int pos) {
    // Read once, so that the comparison and the clamped value use the same bound even if the range
    // changes meanwhile.
    const int upper = m_nUpper.load();
    if (pos > upper) pos = upper;
    m_nPos = pos;
    m_self.postMessage(PBM_SETPOS, static_cast<WPARAM>(static_cast<LPARAM>(pos)), 0);
}

void CGradientProgressCtrl::SetStep(int step) {
    m_nStep = step;
}

// The sum may pass the upper bound: 95 plus a step of 10 gives 105 in a range to 100, and BarEnd
// then reports an empty bar.
void CGradientProgressCtrl::StepIt() {
    m_nPos += m_nStep;
    update();
}

void CGradientProgressCtrl::SetShowPercent(bool show) {
    m_bShowPercent = show;
    update();
}

void CGradientProgressCtrl::SetBkColor(COLORREF color) {
    m_clrBkGround = color;
    update();
}

LRESULT CGradientProgressCtrl::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    // The position in wParam is not used, because SetPos has stored it already; sending this
    // message alone just repaints.
    if (msg == PBM_SETPOS) {
        update();
        return 0;
    }
    return Window::onMessage(msg, wParam, lParam);
}

// In a range of 0 to 100, position 30 gives "30.00 %" and 100 gives "100 %". Equal bounds give an
// empty text instead of a division by zero, and the differences are taken in double so that wide
// ranges do not overflow.
QString CGradientProgressCtrl::PercentText() const {
    const int pos = m_nPos.load();
    const int lower = m_nLower.load();
    const int upper = m_nUpper.load();
    if (upper == lower) return QString();
    const double percent =
        (static_cast<double>(pos) - lower) * 100.0 / (static_cast<double>(upper) - lower);
    // "%3.0f" and "%3.2f": at least three characters, right-aligned.
    const QString number = formatFixed(percent, pos == upper ? 0 : 2).rightJustified(3, u' ');
    return number + QStringLiteral(" %");
}

// Position 25 of 0 to 100 on a bar 200 pixels long gives 50. In a range of -100 to 0, position -25
// takes the other branch: 75 / 100 gives 150. A result of 0 differs from -1: paintEvent still
// draws the percentage for it.
int CGradientProgressCtrl::BarEnd() const {
    const int pos = m_nPos.load();
    const int lower = m_nLower.load();
    const int upper = m_nUpper.load();
    if (pos <= lower || pos > upper) return -1;
    const float extent = static_cast<float>(IsVertical() ? height() : width());
    // The end is the position's share of the upper bound (the range starts at 0 everywhere the
    // bar is used). An upper bound of 0 or less (a range below zero) would divide by zero or
    // turn the share round: such a range counts from its lower bound.
    const float share = upper > 0
                            ? static_cast<float>(pos) / static_cast<float>(upper)
                            : static_cast<float>(pos - lower) / static_cast<float>(upper - lower);
    const float end = std::clamp(share * extent, 0.0f, extent);
    return static_cast<int>(end);
}

void CGradientProgressCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    CRect client = CRect::fromQRect(rect());
    const int end = BarEnd();
    // Covers positions at or below the lower bound and above the upper one; the percentage is left
    // out too.
    if (end < 0) {
        CRect all = client;
        all.InflateRect(2, 2);
        p.fillRect(all.toQRect(), toQColor(m_clrBkGround));
        return;
    }
    DrawGradient(p, client, end);

    if (m_bShowPercent) {
        const QString text = PercentText();
        // The text stands over the gradient, the empty rest or both: it takes the colour that
        // reads over every colour behind it (white over the dark middle of red to blue).
        const QRect box = p.fontMetrics().boundingRect(rect(), Qt::AlignCenter, text);
        const bool vertical = IsVertical();
        const Bands bands = GradientBands(client);
        QList<QColor> behind;
        const int first = vertical ? box.top() : box.left();
        const int last = vertical ? box.bottom() : box.right();
        // Walks the text box pixel by pixel along the bar and collects each distinct colour once.
        // With the end at 100 and a box from 80 to 120, pixels 80 to 99 take gradient colours and
        // the others the background.
        for (int at = std::max(first, 0); at <= last; ++at) {
            const QColor ground = at < end ? bands.colourAt(at) : toQColor(m_clrBkGround);
            if (!behind.contains(ground)) behind << ground;
        }
        p.setPen(readableTextOn(behind));
        p.setBackgroundMode(Qt::TransparentMode);
        drawText(p, client, text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
}

// From red to blue there are 255 bands and each channel moves by 1 per band, so band 51 is (204,
// 0, 51). The last band, 254, is (1, 0, 254), one step short of the end colour.
QColor CGradientProgressCtrl::Bands::colour(int i) const {
    auto channel = [i, this](int startValue, int endValue) {
        const float step = static_cast<float>(endValue - startValue) / static_cast<float>(count);
        return std::clamp(
            static_cast<int>(static_cast<float>(startValue) + static_cast<float>(i) * step), 0,
            255);
    };
    return QColor(channel(GetRValue(start), GetRValue(end)),
                  channel(GetGValue(start), GetGValue(end)),
                  channel(GetBValue(start), GetBValue(end)));
}

// Cutting to whole pixels makes each band begin where the one before it ends, without gaps. On a
// short bar some bands get no pixels: 255 bands over 100 pixels put bands 0, 1 and 2 at pixel 0.
int CGradientProgressCtrl::Bands::from(int i) const {
    return static_cast<int>(static_cast<float>(i) * width);
}

// Finds the last band that begins at or before the pixel, which is the one left visible there by
// DrawGradient. The division gives a first guess and the loops correct it for rounding: in the
// 100-pixel case pixel 0 starts at band 0 and moves on to band 2.
QColor CGradientProgressCtrl::Bands::colourAt(int at) const {
    if (width <= 0) return colour(0);
    int i = std::clamp(static_cast<int>(static_cast<float>(at) / width), 0, count - 1);
    while (i > 0 && from(i) > at) --i;
    while (i + 1 < count && from(i + 1) <= at) ++i;
    return colour(i);
}

CGradientProgressCtrl::Bands CGradientProgressCtrl::GradientBands(const CRect& client) const {
    Bands b;
    b.start = m_clrStart;
    b.end = m_clrEnd;
    // One band per step of the channel that changes most (255 for red to blue); a single band
    // when the two ends are one colour.
    b.count = std::max({std::abs(GetRValue(m_clrEnd) - GetRValue(m_clrStart)),
                        std::abs(GetGValue(m_clrEnd) - GetGValue(m_clrStart)),
                        std::abs(GetBValue(m_clrEnd) - GetBValue(m_clrStart)), 1});
    // Measured over the whole bar, not the filled part, so a colour keeps its place as the
    // position moves.
    const float extent = static_cast<float>(IsVertical() ? client.Height() : client.Width());
    b.width = extent / static_cast<float>(b.count);
    return b;
}

void CGradientProgressCtrl::DrawGradient(QPainter& painter, const CRect& client, int end) {
    CMyMemDC memDC(&painter);
    QPainter& dc = *memDC;

    const bool vertical = IsVertical();
    const Bands bands = GradientBands(client);
    for (int i = 0; i < bands.count; ++i) {
        const int from = bands.from(i);
        const int to = bands.from(i + 1);
        const CRect band = vertical ? CRect(client.left, from, client.right + 1, to)
                                    : CRect(from, client.top, to, client.bottom + 1);
        dc.fillRect(band.toQRect(), bands.colour(i));
        // The band that crosses the end is painted in full first, then the background covers it
        // from the end onward, so this order matters. With bands 2 pixels wide and the end at 101,
        // band 50 fills 100 to 102 and the background starts at 101.
        if (to > end) {
            const CRect rest = vertical ? CRect(client.left, end, client.right, client.bottom)
                                        : CRect(end, client.top, client.right, client.bottom);
            dc.fillRect(rest.toQRect(), toQColor(m_clrBkGround));
            break;
        }
    }
}

bool CGradientProgressCtrl::event(QEvent* e) {
    // Qt polishes a widget before it is first shown, so the direction is known by the first paint.
    if (e->type() == QEvent::Polish) EnsureSubclassed();
    return Window::event(e);
}
