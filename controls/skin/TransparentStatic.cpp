/*
 * Draws the window title as text over whatever the parent has painted, laid out by style bits
 * stored before or at the first polish. A new label text travels through the window title, whose
 * change event makes the parent repaint the label's rectangle.
 */
#include "controls/skin/TransparentStatic.h"

#include "controls/skin/TemplateStyle.h"

#include "controls/skin/StaticText.h"

#include <QEvent>
#include <QPainter>

using namespace platform;

CTransparentStatic::CTransparentStatic(QWidget* parent) : Window(parent) {}

CTransparentStatic::~CTransparentStatic() = default;

void CTransparentStatic::EnsureSubclassed() {
    // PreSubclassWindow sets this flag itself, so a maker that calls it with its own styles before
    // the first polish keeps them; the template is then not read.
    if (m_bSubclassed) return;
    std::uint32_t style = 0, exStyle = 0;
    TemplateStyles(this, &style, &exStyle);
    PreSubclassWindow(style, exStyle);
}

void CTransparentStatic::PreSubclassWindow(std::uint32_t style, std::uint32_t) {
    m_bSubclassed = true;
    m_style = style;
    update();
}

void CTransparentStatic::SetTextColor(COLORREF color) {
    m_crText = color;
    update();
}

void CTransparentStatic::SetLabelText(const QString& text) {
    if (text == m_strLast) return;
    m_strLast = text;
    setWindowTitle(text);
}

unsigned CTransparentStatic::TextFormat() const {
    return skin::StaticTextFormat(m_style);
}

void CTransparentStatic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(toQColor(m_crText));
    p.setBackgroundMode(Qt::TransparentMode);
    skin::DrawStaticText(p, CRect::fromQRect(rect()), windowTitle(), TextFormat());
}

bool CTransparentStatic::event(QEvent* e) {
    // Runs before the base class sees the polish event, so the style is already stored when that
    // handling starts.
    if (e->type() == QEvent::Polish) EnsureSubclassed();
    const bool handled = Window::event(e);
    // After the new text is in place, the parent repaints what the label covers, so the old text
    // goes from the skin under it.
    if (e->type() == QEvent::WindowTitleChange) {
        if (QWidget* parent = parentWidget())
            parent->update(geometry());
        else
            update();
    }
    return handled;
}
