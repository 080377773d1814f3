#pragma once
// The style bits a control takes from its dialog template. A skin control bound in place of a
// template control (Dialog::bind) runs its subclassing step with them the first time it is
// polished (shown); one made in code runs it with the styles its maker gives.
#include "platform/Dialog.h"

#include <cstdint>

// The style and extended style of the control's template entry; false (both 0) when the control
// does not sit on a dialog with a template entry of its id.
inline bool TemplateStyles(const platform::Window* control, std::uint32_t* style,
                           std::uint32_t* exStyle) {
    std::uint32_t s = 0, e = 0;
    bool found = false;
    if (control) {
        if (const auto* dialog = qobject_cast<const platform::Dialog*>(control->parentWidget())) {
            if (const platform::DialogControl* c = dialog->controlTemplate(control->ctrlId())) {
                s = c->style;
                e = c->exStyle;
                found = true;
            }
        }
    }
    if (style) *style = s;
    if (exStyle) *exStyle = e;
    return found;
}
