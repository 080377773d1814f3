#pragma once
// The "system colours" the skin controls fall back on (button face, its shadow and highlight, the
// window text). The program has one look, so the system's colours are the theme's: a control
// that asks for the button face gets the theme's face colour, whatever desktop it runs on.
#include "platform/Gdi.h"
#include "platform/Theme.h"

enum class SysColor { ButtonFace, ButtonShadow, ButtonHighlight, WindowText, GrayText };

inline platform::COLORREF SkinSysColor(SysColor which) {
    const platform::Theme& theme = platform::Theme::current();
    switch (which) {
        case SysColor::ButtonFace:
            return platform::fromQColor(theme.face);
        case SysColor::ButtonShadow:
            return platform::fromQColor(theme.ground.darker(140));
        case SysColor::ButtonHighlight:
            return platform::fromQColor(theme.border.lighter(125));
        case SysColor::WindowText:
            return platform::fromQColor(theme.text);
        case SysColor::GrayText:
            return platform::fromQColor(theme.textDisabled);
    }
    return platform::fromQColor(theme.face);
}
