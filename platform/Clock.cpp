/*
 * Keeps one scaled clock for the process, from which the time readings and sleep lengths here are
 * derived. An anchor pair and the scale, guarded by one mutex, define the time.
 */
#include "platform/Clock.h"

#include "platform/Sync.h"

#include <cmath>
#include <mutex>
#include <thread>

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Scaled time is real time since the anchor divided by the scale, plus the scaled time the
// anchor stood at. Changing the scale moves the anchor, so the scaled clock never jumps.
struct ScaledTime {
    std::mutex mutex;
    SteadyClock::time_point realAnchor = SteadyClock::now();
    double scaledAnchorNs = 0.0;
    double scale = 1.0;

    double scaledNsLocked(SteadyClock::time_point now) const {
        const auto realNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - realAnchor).count();
        return scaledAnchorNs + static_cast<double>(realNs) / scale;
    }
};

ScaledTime& scaledTime() {
    static ScaledTime t;
    return t;
}

// As nanoseconds this stays well below the 64-bit limit of about 9.2e18, so the rounding in
// realDuration cannot overflow.
constexpr double MaxRealNs = 1e17;  // about three years

}  // namespace

double Clock::nowMs() {
    auto& t = scaledTime();
    std::lock_guard lock(t.mutex);
    return t.scaledNsLocked(SteadyClock::now()) / 1e6;
}

std::int64_t Clock::perfCounter() {
    auto& t = scaledTime();
    std::lock_guard lock(t.mutex);
    return static_cast<std::int64_t>(t.scaledNsLocked(SteadyClock::now()));
}

bool Clock::setScale(double scale) {
    if (!std::isfinite(scale) || scale <= 0.0) return false;
    auto& t = scaledTime();
    std::lock_guard lock(t.mutex);
    const auto now = SteadyClock::now();
    // The old scale must still be in force here. With scale 1, a change to 0.5 after 10 s anchors
    // the clock at 10 s; one more real second then adds 2 s and it reads 12 s.
    t.scaledAnchorNs = t.scaledNsLocked(now);
    t.realAnchor = now;
    t.scale = scale;
    return true;
}

double Clock::scale() {
    auto& t = scaledTime();
    std::lock_guard lock(t.mutex);
    return t.scale;
}

std::chrono::nanoseconds Clock::realDuration(std::int64_t ms) {
    if (ms <= 0) return std::chrono::nanoseconds(0);
    // At scale 2, 500 ms becomes 1e9 ns, one real second.
    double ns = static_cast<double>(ms) * 1e6 * scale();
    if (ns > MaxRealNs) ns = MaxRealNs;
    return std::chrono::nanoseconds(std::llround(ns));
}

void Clock::sleepMs(std::int64_t ms) {
    if (ms <= 0) return;
    std::this_thread::sleep_for(realDuration(ms));
}

bool Clock::sleepMs(std::int64_t ms, const ManualResetEvent& wake) {
    // A negative time is turned into 0 because the event would take -1 as a wait without limit.
    return wake.wait(ms < 0 ? 0 : ms);
}

}  // namespace platform
