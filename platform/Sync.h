#pragma once
// Critical sections and manual-reset events for the threads of the device link, and a wait on
// several events at once. Every time-out is in clock milliseconds (see Clock.h): under a clock
// scale of 0.01 a 5000 ms wait lasts 50 ms.
#include "platform/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>
#include <vector>

namespace platform {

// A recursive lock: the thread that holds it may take it again, and must release it as often.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool tryLock() { return mutex_.try_lock(); }
    // For std::scoped_lock and std::unique_lock.
    bool try_lock() { return tryLock(); }

    // Holds the section for the guard's lifetime.
    class Lock {
    public:
        explicit Lock(CriticalSection& section) : section_(section) { section_.lock(); }
        ~Lock() { section_.unlock(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        CriticalSection& section_;
    };

private:
    std::recursive_mutex mutex_;
};

namespace detail {
// One waiting thread of waitAny; the events it waits on wake it through here.
struct EventWaiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
};
}  // namespace detail

// Stays set, releasing every wait, until reset. Created non-signalled unless asked otherwise.
class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    void set();
    void reset();
    bool isSet() const;

    // Waits until the event is set or timeoutMs clock milliseconds have passed (WaitForever:
    // no limit; 0: just looks). Returns true when the event is set.
    bool wait(std::int64_t timeoutMs = WaitForever) const;

private:
    friend int waitAny(std::span<ManualResetEvent* const>, std::int64_t);
    void addWaiter(detail::EventWaiter* waiter) const;
    void removeWaiter(detail::EventWaiter* waiter) const;

    mutable std::mutex mutex_;
    bool set_;
    mutable std::vector<detail::EventWaiter*> waiters_;
};

constexpr int WaitTimeout = -1;

// Waits until at least one of the events is set and returns the lowest index of a set event;
// WaitTimeout when timeoutMs clock milliseconds pass first (at once for an empty list). Null
// entries are never signalled. Nothing is reset: a set event stays set for the next wait.
int waitAny(std::span<ManualResetEvent* const> events, std::int64_t timeoutMs);
inline int waitAny(std::initializer_list<ManualResetEvent*> events, std::int64_t timeoutMs) {
    return waitAny(std::span<ManualResetEvent* const>(events.begin(), events.size()), timeoutMs);
}

}  // namespace platform
