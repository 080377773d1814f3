#pragma once
// What the input mixer page asks of the main view that hosts it. The view lives above the dialogs
// (shell/), so it implements this interface: the page posts its messages to the view's window and
// calls the one operation below.
//
// User-interface thread only.
#include "platform/Window.h"

class CMixPageView {
public:
    virtual ~CMixPageView() = default;

    // The window WM_MIX_LEVEL_CHANGED and WM_MIX_SELECT_OUTPUT go to.
    virtual platform::Window* ViewWindow() = 0;
    // Queues system command 98 (restore the default data): a stored level was refused and the
    // user chose to restore.
    virtual void SendCommand98() = 0;
};
