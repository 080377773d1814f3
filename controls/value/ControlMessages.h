#pragma once
// The messages the value and skin controls send or post to the window that owns them (a panel, a
// dialog or the main view), with their numbers and parameter layouts. Senders and receivers both
// use these constants; no message carries a pointer, so a posted one stays valid whenever it is
// handled. All of them travel on the user-interface thread.
#include "platform/Window.h"

#include <Qt>

// ---- private messages --------------------------------------------------------------------------

// Response graph -> its notify window, posted by the graph's 200 ms timer after a drag step
// changed a filter (and at each tick after a release until the receiver clears the graph's
// released flag). wParam: index of the selected filter in the shown equaliser (an output's bands
// 0-30, high-pass 31, low-pass 32). lParam: channel code (GraphChannelCode).
inline constexpr unsigned WM_GRAPH_CHANGED = 0x464;
// Response graph -> notify window, posted when the graph loses the keyboard focus. 0, 0.
inline constexpr unsigned WM_GRAPH_KILLFOCUS = 0x465;

// To a bitmap slider: take the keyboard focus and show the focused look. 0, 0. Nothing in the
// program sends it.
inline constexpr unsigned WM_SLIDER_SETFOCUS = 0x4C9;

// Bitmap button 2830 -> parent, posted. wParam: WM_RBUTTONDOWN for a right press,
// WM_LBUTTONDBLCLK for a double click, WM_LBUTTONDOWN about 210 ms after a left press that no
// double click followed. lParam 0.
inline constexpr unsigned WM_BITBUTTON_MOUSE = 0x4DC;
// Bitmap buttons 2819-2824 -> parent, posted on a right press while the memory dialog is open.
// wParam WM_RBUTTONDOWN, lParam the control id.
inline constexpr unsigned WM_BITBUTTON_RCLICK = 0x4DD;

// Skin button -> parent, posted every 200 ms (its timer 6) while held with repeat on.
// wParam: the control id; lParam: the button's repeat value. The same number as the device link's
// WM_WIFI_RESET_RESULT: a window that handles both sees one message.
inline constexpr unsigned WM_SKINBUTTON_REPEAT = 0x52C;
// XP button -> parent, posted every 80 ms (its timer 7) while held with auto-repeat on.
// wParam: the control id; lParam: repeat count, 1 at the first tick. The same number as the main
// view's WM_OUTPUT_REFRESH, which the view treats as a refresh whatever the parameters.
inline constexpr unsigned WM_XPBUTTON_REPEAT = 0x52D;
// Skin button with radio style -> every other control of its dialog group, posted when it becomes
// checked; the receiver clears its check and repaints. 0, 0.
inline constexpr unsigned WM_SKINBUTTON_UNCHECK = 0x410;

// Bitmap button, bitmap slider, PNG button, drop-list selector, XP button -> parent, SENT when the
// control's mouse-over report is on and the pointer reached a new point over it. wParam: the
// mouse-key flags of the move (MK_*; the drop-list selector passes -1 while its list is open).
// lParam: the control id.
inline constexpr unsigned WM_CONTROL_MOUSEOVER = 0x65A;
inline constexpr platform::WPARAM MouseOverListOpen = static_cast<platform::WPARAM>(-1);

// Two deliveries share this number. Drop-list popup -> the selector button that opened it, SENT
// when an entry is clicked: wParam the chosen index, lParam 0; the button answers 1. Selector or
// drop-down button -> parent, POSTED after a choice (and, for the selector, after every full wheel
// notch, also at the first or last entry): wParam the notification id given to CreateDropList,
// lParam the chosen index.
inline constexpr unsigned WM_DROPLIST_SELECT = 0x722;

// Numeric spin of type 2 -> parent, posted right after the commit notification of a delay step
// made by the buddy edit's arrow keys or the step button. wParam: the spin's control id; lParam:
// the step, signed (+1 or -1).
inline constexpr unsigned WM_NUMSPIN_DELTA = 0x84C;

// Bitmap slider -> parent, posted when the slider gains the focus and at each 50 ms tick (its
// timer 5) after the position moved during a press. wParam: the control id; lParam: the raw
// position.
inline constexpr unsigned WM_SLIDER_TRACKING = 0x28D1;
// Bitmap slider -> parent, posted on left release, after each arrow, Page Up/Down, Home or End key
// and after each wheel message (also when the thumb did not move). wParam: the control id;
// lParam: the raw position.
inline constexpr unsigned WM_SLIDER_CHANGED = 0x28D2;

// ---- standard messages with a meaning of their own -------------------------------------------

// WM_NOTIFY: a control -> its parent, SENT. wParam: the control id; lParam: a pointer to an NMHDR
// (or to a larger record that starts with one), valid only while the parent handles the message.
inline constexpr unsigned WM_NOTIFY = 0x004E;
struct NMHDR {
    platform::Window* hwndFrom = nullptr;
    platform::WPARAM idFrom = 0;
    unsigned code = 0;
};

// WM_COMMAND (platform::WM_COMMAND) as the commit notification of a numeric edit or spin: SENT to
// the parent, wParam = MAKEWPARAM(control id, 0), lParam = CommitLParam(sender). The grid POSTS
// WM_COMMAND to its owner at each left release over a valid cell: wParam = MAKEWPARAM(grid id, 0),
// lParam the grid window.
//
// WM_LBUTTONDOWN from a step button to the numeric edit that carries it, posted after each left
// press so that the edit takes the focus back. 0, 0.
inline constexpr unsigned WM_LBUTTONDOWN = 0x201;
inline constexpr unsigned WM_LBUTTONUP = 0x202;
inline constexpr unsigned WM_LBUTTONDBLCLK = 0x203;
inline constexpr unsigned WM_RBUTTONDOWN = 0x204;

// lParam of the commit notification: the low 16 bits of the sender's window handle. Receivers
// identify the sender by the control id in wParam; this only keeps the layout.
inline platform::LPARAM CommitLParam(const platform::Window* sender) {
    return static_cast<platform::LPARAM>(reinterpret_cast<std::uintptr_t>(sender) & 0xFFFF);
}

// ---- parameters --------------------------------------------------------------------------------

// Mouse-key flags (wParam of WM_CONTROL_MOUSEOVER).
inline constexpr platform::WPARAM MK_LBUTTON = 0x1;
inline constexpr platform::WPARAM MK_RBUTTON = 0x2;
inline constexpr platform::WPARAM MK_SHIFT = 0x4;
inline constexpr platform::WPARAM MK_CONTROL = 0x8;
inline constexpr platform::WPARAM MK_MBUTTON = 0x10;

// The flags of a mouse event's buttons and modifiers.
inline platform::WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    platform::WPARAM flags = 0;
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

// Channel codes of WM_GRAPH_CHANGED.
inline constexpr platform::LPARAM GraphChannelEffect = 0;
inline constexpr platform::LPARAM GraphChannelMic(int i) {
    return 0x100 + i;
}
inline constexpr platform::LPARAM GraphChannelMusic(int i) {
    return i;
}
inline constexpr platform::LPARAM GraphChannelOutput(int i) {
    return 0x300 + i;
}
