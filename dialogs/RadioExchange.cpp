/*
 * Reads and sets a radio group by position, counting radio buttons alone, so an index from
 * ReadRadioGroup fits WriteRadioGroup even when other controls stand between the buttons.
 */
#include "dialogs/RadioExchange.h"

#include "controls/skin/Button.h"

namespace {

bool IsRadio(const CButton* button) {
    const unsigned type = button->GetButtonType();
    return type == platform::BS_RADIOBUTTON || type == platform::BS_AUTORADIOBUTTON;
}

}  // namespace

int ReadRadioGroup(platform::Window* first) {
    if (!first) return -1;
    int index = 0;
    for (platform::Window* w : DialogGroup(first)) {
        auto* button = qobject_cast<CButton*>(w);
        if (!button) continue;
        button->EnsureSubclassed();
        if (!IsRadio(button)) continue;
        // The index grows after an unchecked radio: if the second of three is checked, the first
        // raises it to 1 and 1 is returned.
        if (button->GetCheck() == BST_CHECKED) return index;
        ++index;
    }
    return -1;
}

void WriteRadioGroup(platform::Window* first, int index) {
    if (!first) return;
    int at = 0;
    for (platform::Window* w : DialogGroup(first)) {
        auto* button = qobject_cast<CButton*>(w);
        if (!button) continue;
        button->EnsureSubclassed();
        if (!IsRadio(button)) continue;
        button->SetCheck(at == index ? BST_CHECKED : BST_UNCHECKED);
        ++at;
    }
}
