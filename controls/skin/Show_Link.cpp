#include "controls/skin/Show_Link.h"

#include "platform/Resources.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

using namespace platform;

CShow_Link::CShow_Link(QWidget* parent) : CButton(parent) {}

CShow_Link::~CShow_Link() = default;

void CShow_Link::PreSubclassWindow() {
    const unsigned type = GetButtonType();
    if ((type & 0x3) == 0x3) {
        m_kind = KindStandard;
    } else if ((type & 0x9) == 0x9) {
        m_kind = KindNone;
    } else {
        m_kind = KindOwnDraw;
        ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    }
}

void CShow_Link::SetText(const QString& text) {
    SetWindowText(text);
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
    const CRect client = CRect::fromQRect(rect());
    CRect r = client;
    r.bottom -= TextBandLift;
    // The band above the lift is where the text goes on a tall indicator; on one shorter than a
    // line of text plus the lift the band would clip the text away, so it keeps one line.
    const int line = QFontMetrics(m_pFont ? *m_pFont : font()).height();
    if (r.Height() < line) r.bottom = std::min(r.top + line, client.bottom);
    return r;
}

void CShow_Link::PaintIndicator() {
    repaint();
}

void CShow_Link::DrawItem(const DRAWITEMSTRUCT& dis) {
    if (m_kind == KindStandard) {
        CButton::DrawItem(dis);
        return;
    }
    if (m_kind != KindOwnDraw || !dis.hDC) return;
    // The field; the text cells are drawn opaque in the field's own grey, as the field leaves it
    // as the background colour. A disabled indicator looks the same.
    QPainter& p = *dis.hDC;
    const QColor field = toQColor(m_crBack);
    p.fillRect(rect(), field);
    p.setPen(toQColor(CurrentTextColor()));
    if (m_pFont) p.setFont(*m_pFont);
    p.setBackground(field);
    p.setBackgroundMode(Qt::OpaqueMode);
    drawText(p, TextRect(), GetWindowText(), DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

void CShow_Link::onTimer(unsigned id) {
    if (id == BlinkTimerId) {
        m_bBlinkPhase = !m_bBlinkPhase;
        PaintIndicator();
    }
}
