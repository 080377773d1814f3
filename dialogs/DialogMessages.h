#pragma once
// The window messages the input mixer page posts to itself, with their numbers and parameter
// layouts. All of them are posted, never sent, and travel on the user-interface thread.
#include "panels/RoutePanelMessages.h"

// ---- the mixer page to itself ------------------------------------------------------------------

// Posted by the level-edit path: repaint the strip area of the page. wParam: the input 1-16.
// lParam: 0.
inline constexpr unsigned WM_MIX_REDRAW = 0x235C;
// Make an output current through the view. wParam: the output 0-7; lParam: passed on. Nothing in
// the program posts it.
inline constexpr unsigned WM_MIX_SELECT = 0x235D;
// Posted by every level change. wParam: the address of the page's MixLevelTarget record of the
// change (valid as long as the page lives). lParam: the level 0-100.
inline constexpr unsigned WM_MIX_LEVEL = 0x235E;

// Posted by the page's key filter: move the focus to the neighbouring level edit. wParam: the
// control id of the focused edit. lParam: 39 (Right: the next edit) or 37 (Left: the previous).
inline constexpr unsigned WM_FOCUS_NEXT = 0x6BC;
// Move the focus to the edit after wParam's. lParam is not read. Nothing in the page posts it.
inline constexpr unsigned WM_FOCUS_PREV = 0x6BD;

// The lParam values of WM_FOCUS_NEXT: the virtual-key codes of Left and Right.
inline constexpr int FocusMoveLeft = 37;
inline constexpr int FocusMoveRight = 39;

// The messages to the main view (WM_MIX_LEVEL_CHANGED, WM_MIX_SELECT_OUTPUT) and the
// MixLevelTarget record they point to live with the route panels' messages, which the view also
// receives.
