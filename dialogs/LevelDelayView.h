#pragma once
// What the level-and-delay panel needs of the window that owns it: the main view's queueing
// operations for the system units the panel edits (the master volume and on byte in system unit
// 5, the input source in system unit 2) and the input equaliser page, with which the panel keeps
// the input source in step. The view lives above the dialogs, so it implements these interfaces
// and hands them to the panel.
//
// User-interface thread only.
#include "panels/InPutDlgHost.h"
#include "platform/Window.h"

class CLevelDelayView {
public:
    // While a link is open: queues the system write of `command` (2 or 5 here) for `argument`.
    virtual void SendSystemCommand(int command, int argument) = 0;
    // Asks the change scan to send system unit 5 (1), or drops that request (0).
    virtual void RequestSystemUnit5(int on) = 0;
    // The input equaliser page, or null while none exists.
    virtual CInputSourcePage* InputEqPage() = 0;

protected:
    ~CLevelDelayView() = default;
};
