#pragma once
// How much longer a test waits for something that happens in real time. A ThreadSanitizer build
// runs the program several times slower; a wait sized for the ordinary build would give up
// before the event it waits for. Only the limits grow: a wait still ends as soon as its event
// has happened.
#include "platform/Clock.h"

#include <cstdint>

namespace testsupport {

#if defined(__SANITIZE_THREAD__)
inline constexpr int WaitScale = 5;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr int WaitScale = 5;
#else
inline constexpr int WaitScale = 1;
#endif
#else
inline constexpr int WaitScale = 1;
#endif

inline int ScaledWaitMs(int ms) {
    return ms * WaitScale;
}

// The same limit for a wait that counts the program's clock (waitServicingSends, event waits):
// at the test clock scale a clock second passes in 10 real ms, far too short a limit for an
// event on a busy machine.
inline std::int64_t ScaledWaitClockMs(int realMs) {
    return static_cast<std::int64_t>(ScaledWaitMs(realMs) / platform::Clock::scale());
}

}  // namespace testsupport
