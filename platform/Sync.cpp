/*
 * Lets a thread sleep until one of several events is set. waitAny registers an EventWaiter from
 * its own stack with each non-null event and sleeps on its condition variable; set() marks the
 * waiter woken and notifies it. A wake-up only means look again: the result comes from a fresh
 * scan of the events.
 */
#include "platform/Sync.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

std::optional<SteadyClock::time_point> deadlineFor(std::int64_t timeoutMs) {
    if (timeoutMs < 0) return std::nullopt;
    return SteadyClock::now() + Clock::realDuration(timeoutMs);
}

int lowestSet(std::span<ManualResetEvent* const> events) {
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i] && events[i]->isSet()) return static_cast<int>(i);
    }
    return WaitTimeout;
}

}  // namespace

void ManualResetEvent::set() {
    std::lock_guard lock(mutex_);
    set_ = true;
    // An event's mutex is taken before a waiter's, and waitAny holds no waiter lock while it calls
    // an event, so the two cannot deadlock.
    for (auto* waiter : waiters_) {
        std::lock_guard waiterLock(waiter->mutex);
        waiter->woken = true;
        waiter->cv.notify_all();
    }
}

void ManualResetEvent::reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool ManualResetEvent::isSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

bool ManualResetEvent::wait(std::int64_t timeoutMs) const {
    ManualResetEvent* self = const_cast<ManualResetEvent*>(this);
    return waitAny(std::span<ManualResetEvent* const>(&self, 1), timeoutMs) == 0;
}

void ManualResetEvent::addWaiter(detail::EventWaiter* waiter) const {
    std::lock_guard lock(mutex_);
    waiters_.push_back(waiter);
}

void ManualResetEvent::removeWaiter(detail::EventWaiter* waiter) const {
    std::lock_guard lock(mutex_);
    waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), waiter), waiters_.end());
}

int waitAny(std::span<ManualResetEvent* const> events, std::int64_t timeoutMs) {
    int index = lowestSet(events);
    if (index != WaitTimeout || timeoutMs == 0 || events.empty()) return index;

    // Fixed once, so repeated wake-ups do not lengthen the wait.
    const auto deadline = deadlineFor(timeoutMs);
    detail::EventWaiter waiter;
    for (auto* e : events) {
        if (e) e->addWaiter(&waiter);
    }
    // Registered before looking again, so a set() from now on wakes us.
    for (;;) {
        index = lowestSet(events);
        if (index != WaitTimeout) break;
        std::unique_lock lock(waiter.mutex);
        if (deadline) {
            if (!waiter.cv.wait_until(lock, *deadline, [&] { return waiter.woken; })) break;
        } else {
            waiter.cv.wait(lock, [&] { return waiter.woken; });
        }
        // If the event has been reset before the next scan, the loop goes back to sleep.
        waiter.woken = false;
    }
    // Must be done before waiter goes out of scope, since the events hold plain pointers to it.
    for (auto* e : events) {
        if (e) e->removeWaiter(&waiter);
    }
    // A set() that raced with the time-out still counts.
    return index != WaitTimeout ? index : lowestSet(events);
}

}  // namespace platform
