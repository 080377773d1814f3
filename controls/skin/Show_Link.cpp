#include "controls/skin/Show_Link.h"

#include "platform/Resources.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

using namespace platform;

CShow_Link::CShow_Link(QWidget* parent) : Window(parent) {}

CShow_Link::~CShow_Link() = default;

void CShow_Link::PreSubclassWindow(std::uint32_t style, std::uint32_t) {
    const std::uint32_t type = style & BS_TYPEMASK;
    if ((type & 0x3) == 0x3) {
        m_kind = KindStandard;
        m_style = style;
    } else if ((type & 0x9) == 0x9) {
        m_kind = KindNone;
        m_style = style;
    } else {
        m_kind = KindOwnDraw;
        m_style = (style & ~BS_TYPEMASK) | BS_OWNERDRAW;
    }
    update();
}

void CShow_Link::SetText(const QString& text) {
    setWindowTitle(text);
}

void CShow_Link::StartBlink() {
    m_bBlink = true;
    m_bBlinkPhase = false;
    setTimer(BlinkTimerId, BlinkPeriodMs);
}

void CShow_Link::StopBlink() {
    m_bBlink = false;
    m_bBlinkPhase = false;
    killTimer(BlinkTimerId);
    PaintIndicator();
}

COLORREF CShow_Link::CurrentTextColor() const {
    if (m_bBlink) return m_bBlinkPhase ? m_crBlinkOn : m_crBlinkOff;
    return m_crText;
}

CRect CShow_Link::TextRect() const {
    CRect r = CRect::fromQRect(rect());
    r.bottom -= TextBandLift;
    // The band above the lift is where the text goes on a tall indicator; on one shorter than a
    // line of text plus the lift the band would clip the text away, so it keeps one line.
    const int line = QFontMetrics(m_pFont ? *m_pFont : font()).height();
    if (r.Height() < line) r.bottom = std::min(r.top + line, CRect::fromQRect(rect()).bottom);
    return r;
}

void CShow_Link::PaintIndicator() {
    repaint();
}

void CShow_Link::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_kind == KindNone) return;
    if (m_kind == KindStandard) {
        PaintStandard(p);
        return;
    }
    // The field; the text cells are drawn opaque in the field's own grey, as the field leaves it
    // as the background colour. A disabled indicator looks the same.
    const QColor field = toQColor(m_crBack);
    p.fillRect(rect(), field);
    p.setPen(toQColor(CurrentTextColor()));
    if (m_pFont) p.setFont(*m_pFont);
    p.setBackground(field);
    p.setBackgroundMode(Qt::OpaqueMode);
    drawText(p, TextRect(), windowTitle(), DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

void CShow_Link::PaintStandard(QPainter& p) {
    // The standard look of a check box or a plain button.
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.text = windowTitle();
    if ((m_style & BS_TYPEMASK) == BS_AUTOCHECKBOX)
        style()->drawControl(QStyle::CE_CheckBox, &opt, &p, this);
    else
        style()->drawControl(QStyle::CE_PushButton, &opt, &p, this);
}

void CShow_Link::onTimer(unsigned id) {
    if (id == BlinkTimerId) {
        m_bBlinkPhase = !m_bBlinkPhase;
        PaintIndicator();
    }
}

bool CShow_Link::event(QEvent* e) {
    if (e->type() == QEvent::WindowTitleChange) update();
    return Window::event(e);
}
