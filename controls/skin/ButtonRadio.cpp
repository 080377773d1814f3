/*
 * Paints radio buttons and check boxes through the widget style and leaves other button types to
 * CButton's painting. The type is read afresh at each paint, after EnsureSubclassed, and decides
 * which of the two ways is taken. Check state and pushed state come from the base class, so this
 * code keeps nothing but the caption colour.
 */
#include "controls/skin/ButtonRadio.h"

#include "platform/Resources.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

using namespace platform;

CButtonRadio::CButtonRadio(QWidget* parent) : CButton(parent) {}

CButtonRadio::~CButtonRadio() = default;

void CButtonRadio::paintEvent(QPaintEvent* event) {
    EnsureSubclassed();
    const unsigned type = GetButtonType();
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    const bool check = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
                       type == BS_AUTO3STATE;
    if (!radio && !check) {
        CButton::paintEvent(event);
        return;
    }
    // The standard box and caption and no background: whatever the parent painted stays.
    QPainter painter(this);
    QStyleOptionButton option;
    // initFrom sets the option's state, rectangle and palette as a whole, so it must come before
    // the flags and colours added below.
    option.initFrom(this);
    option.text = GetWindowText();
    const int state = GetCheck();
    // A value that is neither checked nor unchecked, such as the third state of a BS_3STATE
    // button, is drawn as State_NoChange.
    option.state |= state == BST_CHECKED     ? QStyle::State_On
                    : state == BST_UNCHECKED ? QStyle::State_Off
                                             : QStyle::State_NoChange;
    if (GetState() & BST_PUSHED) option.state |= QStyle::State_Sunken;
    // The caption colour where the button is enabled; a disabled one keeps the greyed text.
    const QColor caption = toQColor(m_crText);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        option.palette.setColor(group, QPalette::WindowText, caption);
        option.palette.setColor(group, QPalette::ButtonText, caption);
    }
    style()->drawControl(radio ? QStyle::CE_RadioButton : QStyle::CE_CheckBox, &option, &painter,
                         this);
}
