/*
 * Paints a group box from state that a subclassing step derives from style bits and the window
 * text. That step, PreSubclassWindow, runs when called directly, on the first polish, or again
 * through Refresh, and it fixes the frame rectangle, alignment, box style and caption. The setters
 * change single values afterwards. On each paint GetTopLine works out the height of the top line
 * and the caption gap, and paintEvent draws the frame around that gap and then the caption in it.
 */
#include "controls/skin/SxGroupBox.h"

#include "controls/skin/TemplateStyle.h"

#include <QEvent>

#include "controls/skin/SkinSysColor.h"
#include "platform/Resources.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <initializer_list>

using namespace platform;

namespace {

// System metrics of the edges the extended styles add.
constexpr int EdgeSize = 2;    // SM_CXEDGE, SM_CYEDGE
constexpr int BorderSize = 1;  // SM_CXBORDER, SM_CYBORDER

void polyline(QPainter& p, std::initializer_list<QPoint> points) {
    p.drawPolyline(QPolygon(QList<QPoint>(points)));
}

}  // namespace

// SxLogFont takes the height in tenths of a point, so 100 is 10 points. The two disabled colours
// are set only here; SetLineColors falls back on them when given 0.
CSxGroupBox::CSxGroupBox(QWidget* parent)
    : Window(parent),
      m_crFirst(SkinSysColor(SysColor::ButtonShadow)),
      m_crSecond(SkinSysColor(SysColor::ButtonHighlight)),
      m_crFirstDisabled(SkinSysColor(SysColor::ButtonShadow)),
      m_crSecondDisabled(SkinSysColor(SysColor::ButtonHighlight)),
      m_captionFont(SxLogFont(100, 700, false, QStringLiteral("Arial")).CreateFont()) {}

CSxGroupBox::~CSxGroupBox() = default;

// PreSubclassWindow sets the flag, so a control already subclassed by a direct call keeps those
// styles when the polish event comes, and a repeated polish changes nothing.
void CSxGroupBox::EnsureSubclassed() {
    if (m_bSubclassed) return;
    std::uint32_t style = 0, exStyle = 0;
    TemplateStyles(this, &style, &exStyle);
    PreSubclassWindow(style, exStyle);
}

void CSxGroupBox::PreSubclassWindow(std::uint32_t style, std::uint32_t exStyle) {
    m_bSubclassed = true;
    m_style = style;
    m_exStyle = exStyle;
    m_strCaption = windowTitle();

    // BS_CENTER is the left and right bits together, so the masked value is compared whole;
    // testing single bits would take a centred caption for a left or right one. Neither bit set
    // gives left.
    const std::uint32_t align = style & BS_CENTER;
    m_nAlignment = align == BS_CENTER ? AlignCentre : align == BS_RIGHT ? AlignRight : AlignLeft;

    // The insets of the edge styles add up. With WS_EX_CLIENTEDGE alone a 100 by 50 control gets
    // left 3 - 1 = 2, top 3, right 97 and bottom 47. The size is read only here, so after a resize
    // the frame stays as it was until this step runs again.
    CRect r = CRect::fromQRect(rect());
    if (exStyle & WS_EX_DLGMODALFRAME) {
        r.DeflateRect(2 * EdgeSize, 2 * EdgeSize);
        r.left -= 1;
    }
    if (exStyle & WS_EX_CLIENTEDGE) {
        r.DeflateRect(EdgeSize + 1, EdgeSize + 1);
        r.left -= 1;
        if (exStyle & WS_EX_DLGMODALFRAME) r.right += 1;
    }
    if (exStyle & WS_EX_STATICEDGE) {
        r.DeflateRect(2 * BorderSize, 2 * BorderSize);
        r.left -= 1;
    }
    m_rcFrame = r;

    m_nBoxStyle = (style & BS_FLAT) ? StyleFlat : StyleEtched;
    m_bSuppressCaption = (exStyle & NoCaptionBits) != 0;
    update();
}

// The window title is set along with the member because PreSubclassWindow reads the caption back
// from it; otherwise Refresh would bring the old text back.
void CSxGroupBox::SetCaption(const QString& text, bool redraw) {
    m_strCaption = text;
    setWindowTitle(text);
    if (redraw) {
        update();
        repaint();
    }
}

void CSxGroupBox::SetLineColors(COLORREF first, COLORREF second, bool redraw) {
    m_crFirst = first != 0 ? first : m_crFirstDisabled;
    m_crSecond = second != 0 ? second : m_crSecondDisabled;
    if (redraw) update();
}

void CSxGroupBox::GetLineColors(COLORREF* first, COLORREF* second) const {
    if (first) *first = m_crFirst;
    if (second) *second = m_crSecond;
}

void CSxGroupBox::SetTextColor(COLORREF color, bool redraw) {
    m_crText = color;
    if (redraw) update();
}

// The QFont is built at once and held by value, so the caller's SxLogFont need not outlive the
// call.
void CSxGroupBox::SetCaptionFont(const SxLogFont* font) {
    m_captionFont = font ? font->CreateFont()
                         : SxLogFont(80, 400, false, QStringLiteral("MS Sans Serif")).CreateFont();
    update();
}

void CSxGroupBox::SetAlignment(int align) {
    m_nAlignment =
        (align == AlignLeft || align == AlignRight || align == AlignCentre) ? align : AlignLeft;
    update();
}

void CSxGroupBox::SetMargins(int margin, int verticalOffset) {
    m_nMargin = margin;
    m_nVerticalOffset = verticalOffset;
    update();
}

void CSxGroupBox::SetBoxStyle(int style) {
    m_nBoxStyle =
        (style == StyleEtched || style == StyleDouble || style == StyleFlat) ? style : StyleEtched;
    update();
}

// Alignment and box style are derived afresh from the stored style bits, so values given to
// SetAlignment or SetBoxStyle do not survive this call.
void CSxGroupBox::Refresh() {
    PreSubclassWindow(m_style, m_exStyle);
    update();
    repaint();
}

// With a frame from 0 to 200 at top 0, a font height of 16, a caption 50 wide and margin 8, y is 7
// and the gap runs from 8 to 58 when left-aligned, from 142 to 192 when right-aligned. An empty
// caption has width 0, so the two ends meet and the line closes.
CSxGroupBox::TopLine CSxGroupBox::GetTopLine() const {
    // The line runs through the middle of a caption in the window's own font; the gap is as wide
    // as the caption in the caption font.
    const int captionHeight = QFontMetrics(font()).height();
    const int captionWidth = QFontMetrics(m_captionFont).horizontalAdvance(m_strCaption);
    TopLine line;
    line.y = m_rcFrame.top + captionHeight / 2 - 1;
    switch (m_nAlignment) {
        case AlignRight:
            line.gapLeft = m_rcFrame.right - m_nMargin - captionWidth;
            break;
        case AlignCentre:
            line.gapLeft = (m_rcFrame.Width() - captionWidth) / 2;
            break;
        default:
            line.gapLeft = m_rcFrame.left + m_nMargin;
            break;
    }
    line.gapRight = line.gapLeft + captionWidth;
    return line;
}

void CSxGroupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const TopLine top = GetTopLine();
    const int y = top.y, g1 = top.gapLeft, g2 = top.gapRight;
    const int w = m_nLineWidth;
    // The last column and row inside the frame: lines drawn on the frame's outer edges would
    // fall outside the box and leave it without its right and bottom sides.
    const int L = m_rcFrame.left, R = m_rcFrame.right - 1, B = m_rcFrame.bottom - 1;

    const bool enabled = isEnabled();
    const QPen first(toQColor(enabled ? m_crFirst : m_crFirstDisabled), w, Qt::SolidLine,
                     Qt::SquareCap, Qt::MiterJoin);
    const QPen second(toQColor(enabled ? m_crSecond : m_crSecondDisabled), w, Qt::SolidLine,
                      Qt::SquareCap, Qt::MiterJoin);

    switch (m_nBoxStyle) {
        case StyleFlat:
            p.setPen(first);
            polyline(p, {{g1, y}, {L, y}, {L, B}, {R, B}, {R, y}, {g2, y}});
            break;
        case StyleDouble:
            p.setPen(first);
            // One stroke from the left end of the gap round the box to its right end, which leaves
            // the gap open. The second colour repeats it one line width further out.
            polyline(p, {{g1, y}, {L, y}, {L, B}, {R, B}, {R, y}, {g2, y}});
            p.setPen(second);
            polyline(p, {{g1, y - w},
                         {L - w, y - w},
                         {L - w, B + w},
                         {R + w, B + w},
                         {R + w, y - w},
                         {g2, y - w}});
            break;
        default:
            p.setPen(first);
            // The first colour stops one line width short of the right and bottom, making room for
            // the second. With L 0, R 99, B 49 and width 1 it runs at x 0 and 98 and bottom 48;
            // the second colour runs inside it at x 1 and outside it at x 99 and bottom 49.
            polyline(p, {{g1, y}, {L, y}, {L, B - w}, {R - w, B - w}, {R - w, y}, {g2, y}});
            p.setPen(second);
            polyline(p, {{g1, y + w}, {L + w, y + w}, {L + w, B - 2 * w}});
            polyline(p, {{L + w, B}, {R, B}, {R, y + w}});
            polyline(p, {{R - 2 * w, y + w}, {g2, y + w}});
            break;
    }

    if (!m_strCaption.isEmpty() && !m_bSuppressCaption && enabled) {
        p.setFont(m_captionFont);
        p.setPen(toQColor(m_crText));
        p.setBackgroundMode(Qt::TransparentMode);
        // The rectangle is only m_nVerticalOffset high, 0 by default, so the text needs DT_NOCLIP
        // to show. Centring puts its middle on the line at offset 0, and 3 pixels above it at
        // offset 6.
        drawText(p, CRect(g1, y - m_nVerticalOffset, g2, y), m_strCaption,
                 DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
    }
}

bool CSxGroupBox::event(QEvent* e) {
    if (e->type() == QEvent::Polish) EnsureSubclassed();
    return Window::event(e);
}
