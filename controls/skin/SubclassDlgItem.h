#pragma once
// Puts a skin control in place of a dialog template control, the way a dialog subclasses one of
// its items: the control takes the template's place, id and text (Dialog::bind), then runs its
// subclassing step with the template's style bits, from which it decides how it draws.
#include "platform/Dialog.h"

template <class T>
T* SubclassDlgItem(platform::Dialog* dialog, int id) {
    if (!dialog) return nullptr;
    const platform::DialogControl* c = dialog->controlTemplate(id);
    if (!c) return nullptr;
    const std::uint32_t style = c->style;
    const std::uint32_t exStyle = c->exStyle;
    T* control = dialog->template bind<T>(id);
    if (control) control->PreSubclassWindow(style, exStyle);
    return control;
}
