/*
 * Setters store a value and repaint; paintEvent picks the ground, text colour and word by m_bOn
 * and draws everything anew from the members. The members are public, so a value written directly
 * shows only at the next repaint.
 */
#include "controls/value/MuteStatic.h"

#include "platform/Resources.h"

#include <QPainter>

namespace {
constexpr int kHandCursor = 213;
}

CMuteStatic::CMuteStatic(QWidget* parent) : Window(parent) {
    setCursor(platform::Resources::global().cursor(kHandCursor));
    // Qt does not clear the background under this attribute, so paintEvent must fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CMuteStatic::~CMuteStatic() = default;

void CMuteStatic::Redraw() {
    repaint();
}

void CMuteStatic::SetState(int on) {
    m_bOn = on;
    Redraw();
}

void CMuteStatic::SetBkColors(COLORREF on, COLORREF off) {
    m_crOnBk = on;
    m_crOffBk = off;
    Redraw();
}

void CMuteStatic::SetTextColors(COLORREF on, COLORREF off) {
    m_crOnText = on;
    m_crOffText = off;
    Redraw();
}

void CMuteStatic::SetTexts(QString on, QString off) {
    m_strOn = std::move(on);
    m_strOff = std::move(off);
    Redraw();
}

void CMuteStatic::SetTextFont(int height, int weight) {
    m_nFontHeight = height;
    m_nFontWeight = weight;
    Redraw();
}

// Overwrites words given through SetTexts; a nonzero value selects Chinese.
void CMuteStatic::SetLanguage(int chinese) {
    m_nLanguage = chinese;
    m_strOn = chinese ? QStringLiteral("开") : QStringLiteral("On");
    m_strOff = chinese ? QStringLiteral("关") : QStringLiteral("OFF");
}

void CMuteStatic::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool on = m_bOn != 0;
    painter.fillRect(rect(), platform::toQColor(on ? m_crOnBk : m_crOffBk));
    painter.setFont(platform::makeFont(QStringLiteral("Arial"), m_nFontHeight, m_nFontWeight));
    painter.setPen(platform::toQColor(on ? m_crOnText : m_crOffText));
    // DT_NOPREFIX shows an ampersand as itself, and DT_NOCLIP lets a word too wide for the control
    // run past the rectangle.
    platform::drawText(painter, platform::CRect::fromQRect(rect()), on ? m_strOn : m_strOff,
                       platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE |
                           platform::DT_NOCLIP | platform::DT_NOPREFIX);
}
