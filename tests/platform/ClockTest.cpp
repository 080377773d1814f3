#include "platform/Clock.h"

#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using platform::Clock;
using platform::ManualResetEvent;

namespace {

using SteadyClock = std::chrono::steady_clock;

double realMsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

}  // namespace

TEST(Clock, TestMainRunsTheClockFast) {
    EXPECT_DOUBLE_EQ(Clock::scale(), 0.01);
}

TEST(Clock, ScaleShrinksSleepsAndStretchesTheClock) {
    ASSERT_TRUE(Clock::setScale(0.001));
    const auto realStart = SteadyClock::now();
    const double start = Clock::nowMs();
    Clock::sleepMs(30000);
    const double elapsed = Clock::nowMs() - start;
    const double real = realMsSince(realStart);

    EXPECT_GE(elapsed, 30000.0 - 0.01);
    EXPECT_GE(real, 30.0 - 0.01);
    EXPECT_LT(real, 5000.0) << "a 30 s sleep at scale 0.001 must not take seconds";
}

TEST(Clock, NowIsMonotonicAndContinuousAcrossScaleChanges) {
    ASSERT_TRUE(Clock::setScale(1.0));
    Clock::sleepMs(200);  // real time the clock must not re-divide by a later scale
    const double a = Clock::nowMs();
    ASSERT_TRUE(Clock::setScale(0.001));
    const double b = Clock::nowMs();
    ASSERT_TRUE(Clock::setScale(1.0));
    const double c = Clock::nowMs();

    EXPECT_LE(a, b);
    EXPECT_LE(b, c);
    // Re-scaling the whole past would jump by at least 200 s here.
    EXPECT_LT(b - a, 100000.0);
}

TEST(Clock, RefusesScalesThatAreNotPositiveAndFinite) {
    ASSERT_TRUE(Clock::setScale(0.5));
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(Clock::setScale(bad)) << bad;
        EXPECT_DOUBLE_EQ(Clock::scale(), 0.5);
    }
}

TEST(Clock, PerfCounterAgreesWithNowAndSleep) {
    // Each counter reading is taken between two readings of nowMs, so that however long the
    // machine holds the test between the reads, the counter's interval lies within their bounds.
    const double n0 = Clock::nowMs();
    const auto c0 = Clock::perfCounter();
    const double n0After = Clock::nowMs();
    Clock::sleepMs(3000);
    const double n1 = Clock::nowMs();
    const auto c1 = Clock::perfCounter();
    const double n1After = Clock::nowMs();

    const double counterMs =
        static_cast<double>(c1 - c0) * 1000.0 / static_cast<double>(Clock::perfFrequency());
    EXPECT_GE(counterMs, 3000.0 - 1e-3);
    // Both read the same scaled time (a microsecond for the rounding of either).
    EXPECT_GE(counterMs, n1 - n0After - 1e-3);
    EXPECT_LE(counterMs, n1After - n0 + 1e-3);
}

TEST(Clock, RealDurationFollowsTheScaleAndStaysBounded) {
    ASSERT_TRUE(Clock::setScale(0.01));
    EXPECT_EQ(Clock::realDuration(5000), std::chrono::milliseconds(50));
    EXPECT_EQ(Clock::realDuration(0), std::chrono::nanoseconds(0));
    EXPECT_EQ(Clock::realDuration(-5), std::chrono::nanoseconds(0));
    const auto huge = Clock::realDuration(std::numeric_limits<std::int64_t>::max());
    EXPECT_GT(huge, std::chrono::hours(24 * 365));
    // Adding it to now must not overflow.
    EXPECT_GT(SteadyClock::now() + huge, SteadyClock::now());
}

TEST(Clock, InterruptibleSleepEndsWhenTheEventIsSet) {
    ManualResetEvent wake;
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        wake.set();
    });
    const auto realStart = SteadyClock::now();
    // 10^7 clock ms is 100000 real seconds at the test scale: only the event can end it.
    EXPECT_TRUE(Clock::sleepMs(10'000'000, wake));
    EXPECT_LT(realMsSince(realStart), 10000.0);
    setter.join();

    EXPECT_TRUE(Clock::sleepMs(10'000'000, wake)) << "a set event ends the sleep at once";
}

TEST(Clock, InterruptibleSleepRunsItsFullTimeWhenNotWoken) {
    ManualResetEvent wake;
    const double start = Clock::nowMs();
    EXPECT_FALSE(Clock::sleepMs(2000, wake));
    EXPECT_GE(Clock::nowMs() - start, 2000.0 - 0.01);
}
