#include "controls/skin/ButtonRadio.h"

#include "platform/Dialog.h"
#include "platform/DialogItem.h"
#include "platform/Resources.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <utility>
#include <vector>

using namespace platform;

CButtonRadio::CButtonRadio(QWidget* parent) : Window(parent) {
    m_style = BS_AUTORADIOBUTTON;
    setFocusPolicy(Qt::StrongFocus);
}

CButtonRadio::~CButtonRadio() = default;

void CButtonRadio::PreSubclassWindow(std::uint32_t style, std::uint32_t) {
    m_style = style;
    update();
}

bool CButtonRadio::IsRadio() const {
    const std::uint32_t type = m_style & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool CButtonRadio::IsAuto() const {
    const std::uint32_t type = m_style & BS_TYPEMASK;
    return type == BS_AUTORADIOBUTTON || type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE;
}

void CButtonRadio::SetCheck(int state) {
    if (state == m_nCheck) return;
    m_nCheck = state;
    update();
}

void CButtonRadio::Click() {
    if (!isEnabled()) return;
    if (IsAuto()) {
        if (IsRadio()) {
            SetCheck(BST_CHECKED);
            UncheckGroup();
        } else {
            SetCheck(m_nCheck == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        }
    }
    notifyParent(BN_CLICKED);
}

void CButtonRadio::UncheckGroup() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    // The parent's controls in order, with their styles: the dialog's template order when there
    // is one, else the order the children were made in.
    std::vector<std::pair<QWidget*, std::uint32_t>> order;
    if (auto* dialog = qobject_cast<Dialog*>(parent)) {
        for (const DialogControl& c : dialog->dialogTemplate().controls) {
            Window* w = dialog->child(c.id);
            if (!w || w->parentWidget() != parent) continue;
            std::uint32_t style = c.style;
            if (auto* radio = qobject_cast<CButtonRadio*>(w))
                style = radio->GetStyle() | (c.style & WS_GROUP);
            order.emplace_back(w, style);
        }
    } else {
        for (QObject* o : parent->children()) {
            if (auto* radio = qobject_cast<CButtonRadio*>(o))
                order.emplace_back(radio, radio->GetStyle());
        }
    }
    std::size_t self = order.size();
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i].first == this) self = i;
    if (self == order.size()) return;

    std::size_t first = self;
    while (first > 0 && !(order[first].second & WS_GROUP)) --first;
    for (std::size_t i = first; i < order.size(); ++i) {
        if (i > self && (order[i].second & WS_GROUP)) break;
        if (i == self) continue;
        QWidget* w = order[i].first;
        if (auto* radio = qobject_cast<CButtonRadio*>(w)) {
            if (radio->IsRadio() && radio->IsAuto()) radio->SetCheck(BST_UNCHECKED);
        } else if (auto* item = qobject_cast<DialogItem*>(w)) {
            if (auto* plain = item->widgetAs<QRadioButton>()) plain->setChecked(false);
        }
    }
}

void CButtonRadio::paintEvent(QPaintEvent*) {
    // The standard box and caption, and no background: whatever the parent painted stays.
    QPainter p(this);
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.text = windowTitle();
    opt.state |= m_nCheck == BST_CHECKED ? QStyle::State_On : QStyle::State_Off;
    if (m_bDown) opt.state |= QStyle::State_Sunken;
    const QColor caption = toQColor(m_crText);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        opt.palette.setColor(group, QPalette::WindowText, caption);
        opt.palette.setColor(group, QPalette::ButtonText, caption);
    }
    style()->drawControl(IsRadio() ? QStyle::CE_RadioButton : QStyle::CE_CheckBox, &opt, &p, this);
}

void CButtonRadio::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        m_bDown = true;
        update();
    }
    Window::mousePressEvent(e);
}

void CButtonRadio::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && m_bDown) {
        m_bDown = false;
        update();
        if (rect().contains(e->position().toPoint())) Click();
    }
    Window::mouseReleaseEvent(e);
}

void CButtonRadio::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        m_bDown = true;
        update();
        return;
    }
    Window::keyPressEvent(e);
}

void CButtonRadio::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat() && m_bDown) {
        m_bDown = false;
        update();
        Click();
        return;
    }
    Window::keyReleaseEvent(e);
}

bool CButtonRadio::event(QEvent* e) {
    if (e->type() == QEvent::WindowTitleChange) update();
    return Window::event(e);
}
