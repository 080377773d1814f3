#pragma once
// Window messages between the channel panels and the main view, in one list so that the panels
// that post them and the view that handles them agree on every number. wParam and lParam are
// noted where the receiver reads them. None carries a pointer that outlives the call, except the
// mixer's level records, which live as long as the mixer page.
//
// Numbers shared with control messages (each receiver keeps its own meaning):
//   WM_OUTPUT_REFRESH = WM_XPBUTTON_REPEAT (0x52D): the view treats both as a refresh request;
//   WM_SOURCE_TOGGLE + 11 and + 12 (0x4DC, 0x4DD) = WM_BITBUTTON_MOUSE and WM_BITBUTTON_RCLICK.
#include "controls/value/ControlMessages.h"

// ---- Output panel and route panels -> main view -------------------------------------------------
// On/off of an output: wParam the output 0-7, lParam 1 on, 0 off. The view calls
// COutputDlg::SetChannelOn with both.
inline constexpr unsigned WM_OUTPUT_ONOFF = 0x4CA;
// Make an output the current one: wParam the output 0-7.
inline constexpr unsigned WM_SELECT_OUTPUT = 0x4CB;
// Ctrl+C and Ctrl+V on a route panel, posted to the panel itself (0, 0); the output panel also
// knows WM_PASTE_CHANNEL as (source output, target output).
inline constexpr unsigned WM_COPY_CHANNEL = 0x4CC;
inline constexpr unsigned WM_PASTE_CHANNEL = 0x4CD;
// Level of an output: wParam the output 0-7, lParam the level code 0-600. The view gives the
// level to the output and to every other output of its link group.
inline constexpr unsigned WM_OUTPUT_LEVEL = 0x4CE;
// Polarity of an output: wParam the output, lParam 0 normal, 1 inverted. Nothing posts it; the
// view calls COutputDlg::SetChannelPolarity.
inline constexpr unsigned WM_OUTPUT_POLARITY = 0x4CF;
// The sixteen source indicators of a route panel: WM_SOURCE_TOGGLE + (k - 1) for input k 1-16.
inline constexpr unsigned WM_SOURCE_TOGGLE = 0x4D1;
inline constexpr unsigned WM_SOURCE_TOGGLE_LAST = 0x4E0;
// A speaker position chosen: wParam the output 0-7, lParam the position type 0-24.
inline constexpr unsigned WM_SPEAKER_POSITION = 0x4E1;
// Link groups changed (joint-debug dialog, route panels' link commands) -> output panel:
// wParam an output of the changed group, lParam 0 new group or 1 joined.
inline constexpr unsigned WM_LINK_GROUPS_CHANGED = 0x4E3;
// The output panel's page button: the view selects its page 2. 0, 0.
inline constexpr unsigned WM_OUTPUT_REFRESH = 0x52D;

// ---- Keyboard navigation inside a panel (posted by its key filter to itself) ------------------
// wParam the control id of the focused field; lParam VK_LEFT (37) or VK_RIGHT (39).
inline constexpr unsigned WM_FOCUS_NEXT = 0x6BC;
// wParam the control id of the focused field; lParam 0 (Enter in parametric mode).
inline constexpr unsigned WM_FOCUS_PREV = 0x6BD;
inline constexpr platform::LPARAM VK_LEFT = 37;
inline constexpr platform::LPARAM VK_RIGHT = 39;

// ---- Response graph -> the panel it reports to
// --------------------------------------------------- Put the keyboard focus on a filter's field:
// wParam the filter item (bands 0-30, high-pass 31, low-pass 32), lParam the channel code
// (GraphChannelOutput...). The graph posts it next to WM_GRAPH_CHANGED (0x464) and
// WM_GRAPH_KILLFOCUS (0x465).
inline constexpr unsigned WM_FOCUS_BAND = 0x466;

// ---- Master gain strip and delay-unit pop-up ----------------------------------------------------
// The strip's value changed -> the main view. 0, 0; the view reads the strip's value.
inline constexpr unsigned WM_STRIP_VALUE = 0x2358;
// The delay-unit pop-up -> its parent (the output panel): wParam the pop-up's id, lParam 1
// milliseconds, 2 centimetres, 3 inches. The strip's own selector sends it too.
inline constexpr unsigned WM_STRIP_SELECT = 0x2359;

// ---- Input mixer page
// ----------------------------------------------------------------------------
inline constexpr unsigned WM_MIX_REDRAW = 0x235C;         // input number k, 0
inline constexpr unsigned WM_MIX_SELECT = 0x235D;         // output, passed on
inline constexpr unsigned WM_MIX_LEVEL = 0x235E;          // level target record, level
inline constexpr unsigned WM_MIX_LEVEL_CHANGED = 0x235F;  // level target record, level -> view
inline constexpr unsigned WM_MIX_SELECT_OUTPUT = 0x2360;  // output -> view
