#pragma once
// The window messages the input mixer page posts to itself, with their numbers and parameter
// layouts. All of them are posted, never sent, and travel on the user-interface thread.
#include "panels/RoutePanelMessages.h"

// The page's own messages share their numbers with the panels' list (panels/PanelMessages.h):
// WM_MIX_REDRAW (input 1-16, 0: repaint the strip area), WM_MIX_SELECT (output, passed on;
// nothing posts it), WM_MIX_LEVEL (address of the page's MixLevelTarget record, level 0-100),
// WM_FOCUS_NEXT (focused edit's id, 37 Left / 39 Right) and WM_FOCUS_PREV (nothing posts it).

// The lParam values of WM_FOCUS_NEXT: the virtual-key codes of Left and Right.
inline constexpr int FocusMoveLeft = 37;
inline constexpr int FocusMoveRight = 39;

// The messages to the main view (WM_MIX_LEVEL_CHANGED, WM_MIX_SELECT_OUTPUT) and the
// MixLevelTarget record they point to live with the route panels' messages, which the view also
// receives.
