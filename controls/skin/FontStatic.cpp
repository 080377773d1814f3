/*
 * Paints a text label from a handful of fields. The setters store a value and mostly ask for a
 * repaint, either at once through PaintNow or later through InvalidateUnder, which has the parent
 * redraw its area behind the glyphs; paintEvent then builds font, colour and alignment afresh from
 * the fields. Blinking swaps the colour on a timer and leaves the stored one alone. The window
 * style, which decides whether clicks reach the parent, arrives when the widget is polished.
 */
#include "controls/skin/FontStatic.h"

#include "controls/skin/TemplateStyle.h"

#include "controls/skin/StaticText.h"
#include "model/Globals.h"
#include "platform/AfxMessageBox.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

using namespace platform;

CFontStatic::CFontStatic(QWidget* parent) : Window(parent) {}

CFontStatic::~CFontStatic() = default;

// A direct call to PreSubclassWindow sets the same flag, so the template's styles do not replace
// styles given that way.
void CFontStatic::EnsureSubclassed() {
    if (m_bSubclassed) return;
    std::uint32_t style = 0, exStyle = 0;
    TemplateStyles(this, &style, &exStyle);
    PreSubclassWindow(style, exStyle);
}

void CFontStatic::PreSubclassWindow(std::uint32_t style, std::uint32_t) {
    m_bSubclassed = true;
    m_style = style | SS_NOTIFY;
}

void CFontStatic::SetFontStyle(const QString&, int height, COLORREF color, unsigned style) {
    // A new height may give a usable font, so a failure may be reported again; the comparison
    // needs the old height and must precede the assignment.
    if (height != m_nFontHeight) m_bFontFailureShown = false;
    m_nFontHeight = height;
    if (color == m_crText) return;
    m_crText = color;
    ApplyStyle(style);
    InvalidateUnder();
}

// The first match wins: 0x60 holds the centre and left bits and gives centred.
void CFontStatic::ApplyStyle(unsigned style) {
    m_bCentre = m_bLeft = m_bRight = false;
    if (style & StyleCentre)
        m_bCentre = true;
    else if (style & StyleRight)
        m_bRight = true;
    else if (style & StyleLeft)
        m_bLeft = true;
}

void CFontStatic::SetText(const QString& text) {
    setWindowTitle(text);
    InvalidateUnder();
}

// While the label blinks, the new colour is stored but shows after StopBlink.
void CFontStatic::SetTextColor(COLORREF color) {
    m_crText = color;
    PaintNow();
    InvalidateUnder();
}

// Nothing resets m_bFill, so a label given a background stays filled.
void CFontStatic::SetBkColor(COLORREF color) {
    m_crBack = color;
    m_bFill = true;
    PaintNow();
}

void CFontStatic::SetFontHeight(int height) {
    if (height != m_nFontHeight) m_bFontFailureShown = false;
    m_nFontHeight = height;
    InvalidateUnder();
}

void CFontStatic::Refresh() {
    InvalidateUnder();
}

void CFontStatic::SetValueFormat(int, int, int offset, const QString& suffix) {
    m_nValueOffset = offset;
    m_strSuffix = suffix;
}

// Widened before subtracting, so extreme values cannot overflow an int. Value 75 with offset 50
// and suffix " C" shows "25 C".
void CFontStatic::SetValue(int value) {
    SetText(formatInt(static_cast<long long>(value) - m_nValueOffset) + m_strSuffix);
}

// Requests no paint itself: the first tick flips the phase to true and paints the near-white
// colour, the next one red.
void CFontStatic::StartBlink() {
    m_bBlink = true;
    m_bBlinkPhase = false;
    setTimer(BlinkTimerId, BlinkPeriodMs);
}

void CFontStatic::StopBlink() {
    m_bBlink = false;
    m_bBlinkPhase = false;
    killTimer(BlinkTimerId);
    PaintNow();
}

void CFontStatic::PaintNow() {
    repaint();
}

COLORREF CFontStatic::CurrentTextColor() const {
    if (m_bBlink) return m_bBlinkPhase ? BlinkOnColor : BlinkOffColor;
    return m_crText;
}

// Left is tested before right and centre is what remains; m_bCentre is not read, so SetAlignLeft
// takes effect even while that flag is still set.
unsigned CFontStatic::TextFormat() const {
    unsigned dt =
        m_bWordWrap ? DT_WORDBREAK | DT_TOP | DT_NOCLIP : DT_SINGLELINE | DT_VCENTER | DT_NOCLIP;
    if (m_bLeft)
        dt |= DT_LEFT;
    else if (m_bRight)
        dt |= DT_RIGHT;
    else
        dt |= DT_CENTER;
    return dt;
}

bool CFontStatic::CreateLabelFont(QFont* font) const {
    QFont f = makeFont(QStringLiteral("Arial"), m_nFontHeight, 400);
    // A face the font system cannot size (no glyphs at all) counts as a font not made.
    if (QFontMetrics(f).height() <= 0) return false;
    *font = f;
    return true;
}

void CFontStatic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const CRect client = CRect::fromQRect(rect());
    // Filled before the font is tried, so a label without a font still shows its background.
    if (m_bFill) p.fillRect(client.toQRect(), toQColor(m_crBack));

    QFont font;
    if (!CreateLabelFont(&font)) {
        ReportFontFailure();
        return;
    }
    m_bFontFailureShown = false;
    p.setFont(font);
    p.setPen(toQColor(CurrentTextColor()));
    p.setBackgroundMode(Qt::TransparentMode);
    drawText(p, client, windowTitle(), TextFormat());
}

void CFontStatic::ReportFontFailure() {
    if (m_bFontFailureShown) return;
    // Set before the call is queued, so that further paints before the box opens do not queue more
    // boxes.
    m_bFontFailureShown = true;
    // After the paint: a modal box inside a paint handler would paint over a half-drawn window.
    QMetaObject::invokeMethod(
        this,
        [] {
            const bool chinese = ChineseUi != 0;
            AfxMessageBox(chinese ? QStringLiteral("字体不能创建!")
                                  : QStringLiteral("Font could not be created!"),
                          MB_OK, chinese ? -2 : -3);
        },
        Qt::QueuedConnection);
}

void CFontStatic::onTimer(unsigned id) {
    if (id == BlinkTimerId) {
        m_bBlinkPhase = !m_bBlinkPhase;
        PaintNow();
    }
}

bool CFontStatic::event(QEvent* e) {
    if (e->type() == QEvent::Polish) EnsureSubclassed();
    // A text set any other way than SetText is shown by the standard processing.
    if (e->type() == QEvent::WindowTitleChange) update();
    return Window::event(e);
}

// m_style is 0 until the subclassing step has run, so earlier clicks are not reported.
void CFontStatic::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && (m_style & SS_NOTIFY)) notifyParent(skin::STN_CLICKED);
    Window::mousePressEvent(e);
}

void CFontStatic::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && (m_style & SS_NOTIFY)) notifyParent(skin::STN_DBLCLK);
    Window::mouseDoubleClickEvent(e);
}

// geometry() is in the parent's coordinates, as the parent's update expects; a label without a
// parent repaints itself.
void CFontStatic::InvalidateUnder() {
    if (QWidget* parent = parentWidget())
        parent->update(geometry());
    else
        update();
}
