#pragma once
// Time as the system's code sees it: a monotonic millisecond clock, Sleep, and a performance
// counter pair. One process-wide scale stretches or shrinks all of it at once: with a scale of
// 0.001 a 30000 ms wait lasts 30 ms of real time, and nowMs() advances 30000 ms over it. Tests
// use this so that the link's multi-second time-outs run fast while keeping their proportions.
//
// What honours the scale: nowMs, perfCounter, sleepMs, ManualResetEvent::wait, waitAny and
// waitServicingSends. Window timers do not: they pace what the user sees and stay in real time.
#include <chrono>
#include <cstdint>

namespace platform {

class ManualResetEvent;

// A negative time-out waits without limit.
constexpr std::int64_t WaitForever = -1;

class Clock {
public:
    // Milliseconds since the first use of the clock, monotonic and scaled (fractional).
    static double nowMs();

    // Sleeps ms scaled milliseconds (nothing for ms <= 0).
    static void sleepMs(std::int64_t ms);

    // Sleeps ms scaled milliseconds or until wake is set, whichever comes first. Returns true
    // when wake was set (at once when it was set already), false when the full time passed.
    static bool sleepMs(std::int64_t ms, const ManualResetEvent& wake);

    // Real seconds per clock second. Values that are not finite and positive are refused
    // (returns false, the scale stays). nowMs() stays continuous across a change.
    static bool setScale(double scale);
    static double scale();

    // QueryPerformanceCounter and its frequency: scaled nanoseconds, 1e9 counts per second.
    static std::int64_t perfCounter();
    static std::int64_t perfFrequency() { return 1'000'000'000; }

    // The real duration a wait of ms clock milliseconds lasts under the current scale.
    // Clamped to a few years so that callers can add it to a steady_clock time safely.
    static std::chrono::nanoseconds realDuration(std::int64_t ms);
};

}  // namespace platform
