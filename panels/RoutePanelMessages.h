#pragma once
// The messages the route panels, the master gain strip and the mixer send to the main view (and
// the two a route panel posts to itself), with their numbers and parameter layouts. All of them
// travel on the user-interface thread.
//
// Numbers 1244 and 1245 of the source-toggle range are also WM_BITBUTTON_MOUSE and
// WM_BITBUTTON_RCLICK (controls/value/ControlMessages.h), which a bit button posts to its own
// panel; the view never receives those, so each receiver keeps its own meaning.

// The numbers themselves (WM_SELECT_OUTPUT, WM_COPY_CHANNEL, WM_PASTE_CHANNEL, WM_SOURCE_TOGGLE
// .. WM_SOURCE_TOGGLE_LAST, WM_SPEAKER_POSITION, WM_STRIP_VALUE, WM_STRIP_SELECT,
// WM_MIX_LEVEL_CHANGED, WM_MIX_SELECT_OUTPUT) are kept with every other panel message in
// panels/PanelMessages.h. Route panel: a channel click posts WM_SELECT_OUTPUT (output, 0); Ctrl+C
// and Ctrl+V post WM_COPY_CHANNEL/WM_PASTE_CHANNEL to itself (0, 0; no action); indicator k (1-16)
// posts WM_SOURCE_TOGGLE + (k - 1) (output, new state); a position chosen in the pop-up posts
// WM_SPEAKER_POSITION (output, type 0-24). Master strip: WM_STRIP_VALUE (its id, value 0-66) and
// WM_STRIP_SELECT (its id, entry + 1). Input mixer: WM_MIX_LEVEL_CHANGED (address of its
// MixLevelTarget record, level 0-100) and WM_MIX_SELECT_OUTPUT (output, not read).
#include "panels/PanelMessages.h"

// The record WM_MIX_LEVEL_CHANGED points to: which input's level into which output changed.
struct MixLevelTarget {
    int nOutput = 0;  // 0-7
    int nInput = 0;   // 1-16; any other value names no indicator
};
