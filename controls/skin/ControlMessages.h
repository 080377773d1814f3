#pragma once
// The control messages live with the value controls, the lowest folder that sends them (the
// numeric edit and spin, the response graph); the skin controls and the panels may include
// either header.
#include "controls/value/ControlMessages.h"

// WM_NOTIFY: a control -> its parent, SENT. wParam: the control id; lParam: a pointer to an NMHDR
// (or to a larger record that starts with one), valid only while the parent handles the message.
inline constexpr unsigned WM_NOTIFY = 0x004E;
struct NMHDR {
    platform::Window* hwndFrom = nullptr;
    platform::WPARAM idFrom = 0;
    unsigned code = 0;
};
