#pragma once
// The messages the route panels, the master gain strip and the mixer send to the main view (and
// the two a route panel posts to itself), with their numbers and parameter layouts. All of them
// travel on the user-interface thread.
//
// Numbers 1244 and 1245 of the source-toggle range are also WM_BITBUTTON_MOUSE and
// WM_BITBUTTON_RCLICK (controls/value/ControlMessages.h), which a bit button posts to its own
// panel; the view never receives those, so each receiver keeps its own meaning.

// Route panel -> view, posted when its channel button is clicked (also for the output that is
// already current; the view ignores that). wParam: the panel's output 0-7. lParam: 0.
inline constexpr unsigned WM_SELECT_OUTPUT = 0x4CB;

// Route panel -> itself, posted on Ctrl+C and Ctrl+V while it or one of its buttons has the
// keyboard focus (the mixer route cell does the same). 0, 0. Their handlers have no action.
inline constexpr unsigned WM_COPY_CHANNEL = 0x4CC;
inline constexpr unsigned WM_PASTE_CHANNEL = 0x4CD;

// Route panel -> view, posted when source indicator k (1-16) is clicked: WM_SOURCE_TOGGLE +
// (k - 1). wParam: the panel's output. lParam: the indicator's new state, 0 or 1.
inline constexpr unsigned WM_SOURCE_TOGGLE = 0x4D1;
inline constexpr unsigned WM_SOURCE_TOGGLE_LAST = 0x4E0;

// Route panel -> view, posted when a speaker position other than the output's own is chosen in
// the position pop-up. wParam: the output 0-7. lParam: the position type 0-24.
inline constexpr unsigned WM_SPEAKER_POSITION = 0x4E1;

// Master gain strip -> its parent (the view), posted on every new master volume. wParam: the
// strip's own control id. lParam: the value 0-66 (the view reads the strip's value itself).
inline constexpr unsigned WM_STRIP_VALUE = 0x2358;
// Master gain strip -> its parent, posted when an entry of its (hidden) unit selector is chosen.
// wParam: the strip's own control id. lParam: the entry + 1. The view has no handler for it.
inline constexpr unsigned WM_STRIP_SELECT = 0x2359;

// Input mixer -> view, posted when a mix level changed. wParam: the address of the mixer's
// MixLevelTarget record (valid as long as the mixer page lives). lParam: the new level 0-100.
inline constexpr unsigned WM_MIX_LEVEL_CHANGED = 0x235F;
// Input mixer -> view, posted to make an output current. wParam: the output 0-7; lParam passed
// on and not read.
inline constexpr unsigned WM_MIX_SELECT_OUTPUT = 0x2360;

// The record WM_MIX_LEVEL_CHANGED points to: which input's level into which output changed.
struct MixLevelTarget {
    int nOutput = 0;  // 0-7
    int nInput = 0;   // 1-16; any other value names no indicator
};
