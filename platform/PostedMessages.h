#pragma once
// The PeekMessage/DispatchMessage loop over one window: handles now, in order, every message
// posted to the window that is still queued; messages for which drop(msg) is true are taken off
// the queue without being handled. User-interface thread only.
#include "platform/Window.h"

#include <functional>
#include <string>

namespace platform {

void dispatchPostedMessages(Window* window, const std::function<bool(unsigned msg)>& drop = {});

// The sends from other threads that wait for their window's thread (waitingSendCount), described
// for a failure report: each one's message, its window (alive or gone, of the calling thread or
// another) and how long it has waited; how deep the calling thread is in the handlers of sends it
// serviced, and how many wake-ups for sends windows have taken so far.
std::string waitingSendsText();

}  // namespace platform
