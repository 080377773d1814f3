#pragma once
// The font a window draws its text in, as WM_GETFONT reports it: a platform window answers with
// the font it was given (the grid: its own font once one is set); any other widget, or a window
// without a font of its own, draws in its widget font.
#include "controls/grid/GridNotify.h"
#include "platform/Window.h"

#include <QFont>
#include <QWidget>

inline QFont WindowFont(QWidget* window) {
    if (window == nullptr) return QFont();
    if (auto* w = qobject_cast<platform::Window*>(window)) {
        const auto* font = reinterpret_cast<const QFont*>(w->sendMessage(gridwin::WM_GETFONT));
        if (font != nullptr) return *font;
    }
    return window->font();
}
