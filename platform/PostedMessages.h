#pragma once
// The PeekMessage/DispatchMessage loop over one window: handles now, in order, every message
// posted to the window that is still queued; messages for which drop(msg) is true are taken off
// the queue without being handled. User-interface thread only.
#include "platform/Window.h"

#include <functional>

namespace platform {

void dispatchPostedMessages(Window* window, const std::function<bool(unsigned msg)>& drop = {});

}  // namespace platform
