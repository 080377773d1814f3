/*
 * Turns clock waits into real milliseconds for the kernel or a child process, and finds a firmware
 * command's waits by a linear search of the table.
 */
#include "link/LinkTiming.h"

#include "platform/Clock.h"

#include <chrono>
#include <climits>

int RealMs(int clockMs) {
    if (clockMs <= 0) return 0;
    const std::chrono::nanoseconds real = platform::Clock::realDuration(clockMs);
    // Round up: a time-out may run a little long, never short.
    const std::int64_t ms = (real.count() + 999'999) / 1'000'000;
    // Rounding up already makes 1 of a single nanosecond, so this catches only a duration scaled
    // down to nothing.
    if (ms < 1) return 1;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

int LinkTiming::FirmwareUsbWaitSeconds(int command) const {
    for (const FirmwareWait& w : firmwareWaits)
        if (w.command == command) return w.usbSeconds;
    return 0;
}

int LinkTiming::FirmwareNetReceiveMs(int command) const {
    for (const FirmwareWait& w : firmwareWaits)
        if (w.command == command) return w.netReceiveMs;
    return -1;
}
