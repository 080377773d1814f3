/*
 * Checks a re-entrant lock, an event that stays set until it is reset, and waitAny, which waits on
 * a list of events. Time limits count in Clock milliseconds, which the clock's scale turns into
 * real time: at 0.01, a wait of 5000 lasts about 50 real milliseconds. The timing tests therefore
 * read Clock::nowMs() for the scaled length and a steady clock for the real one.
 */
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using platform::Clock;
using platform::CriticalSection;
using platform::ManualResetEvent;
using platform::waitAny;
using platform::WaitForever;
using platform::WaitTimeout;

namespace {

using SteadyClock = std::chrono::steady_clock;

// Real elapsed time, which the scale of Clock does not affect.
double realMsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// The owner can always enter again, so only another thread can tell whether the section is held.
// launch::async forces a new thread, get() waits for its answer, and that same thread releases
// what it took.
bool otherThreadCanLock(CriticalSection& cs) {
    return std::async(std::launch::async,
                      [&] {
                          if (!cs.tryLock()) return false;
                          cs.unlock();
                          return true;
                      })
        .get();
}

}  // namespace

TEST(CriticalSection, OwnerReentersAndOthersWaitUntilFullyReleased) {
    CriticalSection cs;
    {
        CriticalSection::Lock outer(cs);
        {
            CriticalSection::Lock inner(cs);  // would deadlock on a plain mutex
            // A tryLock by the owner adds a level that needs its own unlock. The depth goes 1, 2,
            // 3 and back to 2 here, then 1 after the inner block and 0 after the outer one.
            EXPECT_TRUE(cs.tryLock());
            cs.unlock();
            EXPECT_FALSE(otherThreadCanLock(cs));
        }
        EXPECT_FALSE(otherThreadCanLock(cs)) << "one release of two must keep it held";
    }
    EXPECT_TRUE(otherThreadCanLock(cs));
}

TEST(CriticalSection, ExcludesOtherThreads) {
    CriticalSection cs;
    long counter = 0;  // deliberately not atomic: the section alone protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CriticalSection::Lock a(cs);
                CriticalSection::Lock b(cs);
                ++counter;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 4 * 20000);
}

TEST(ManualResetEvent, StaysSetForEveryWaitUntilReset) {
    ManualResetEvent e;
    EXPECT_FALSE(e.isSet());
    EXPECT_FALSE(e.wait(0));
    e.set();
    EXPECT_TRUE(e.wait(0));
    // The wait before this one did not use up the signal.
    EXPECT_TRUE(e.wait(1000));
    EXPECT_TRUE(e.isSet());
    e.reset();
    EXPECT_FALSE(e.wait(0));
    EXPECT_TRUE(ManualResetEvent(true).isSet());
}

TEST(ManualResetEvent, OneSetReleasesEveryWaiter) {
    ManualResetEvent e;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (e.wait(WaitForever)) ++released;
        });
    }
    // Gives the threads time to start waiting. One that comes late is still released, as the event
    // stays set.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    e.set();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(released, 3);
}

TEST(ManualResetEvent, TimedWaitLastsItsScaledTime) {
    ManualResetEvent e;
    const double start = Clock::nowMs();
    EXPECT_FALSE(e.wait(1500));
    // The small allowance covers rounding in the floating-point clock values.
    EXPECT_GE(Clock::nowMs() - start, 1500.0 - 0.01);
}

TEST(WaitAny, ReturnsTheLowestSignalledIndex) {
    struct Case {
        std::vector<int> set;
        int expected;
    };
    // The events are set in the order listed, so {3, 2} giving 2 shows that position in the list
    // decides, not which was set first.
    const Case cases[] = {
        {{}, WaitTimeout}, {{2}, 2}, {{3}, 3}, {{1, 3}, 1}, {{3, 2}, 2}, {{0, 1, 2, 3}, 0},
    };
    for (const auto& c : cases) {
        std::array<ManualResetEvent, 4> events;
        for (int i : c.set) events[i].set();
        std::array<ManualResetEvent*, 4> list{&events[0], &events[1], &events[2], &events[3]};
        // A limit of 0 only looks, while 100 allows a wait; both must choose the same event.
        EXPECT_EQ(waitAny(list, 0), c.expected);
        EXPECT_EQ(waitAny(list, 100), c.expected);
        // Waiting resets nothing.
        for (int i : c.set) EXPECT_TRUE(events[i].isSet());
    }
}

TEST(WaitAny, WakesForAnEventSetLater) {
    std::array<ManualResetEvent, 4> events;
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        events[2].set();
    });
    const auto realStart = SteadyClock::now();
    // No limit: only the set can end this wait.
    EXPECT_EQ(waitAny({&events[0], &events[1], &events[2], &events[3]}, WaitForever), 2);
    // A wide real-time limit, so that a slow machine does not fail the test.
    EXPECT_LT(realMsSince(realStart), 10000.0);
    setter.join();
}

TEST(WaitAny, TimesOutAfterTheScaledTime) {
    std::array<ManualResetEvent, 4> events;
    // 5000 becomes 50 real milliseconds at 0.01 and 10 at 0.002. A wait that ignored the scale
    // would take 5000 and break the upper limit.
    for (double scale : {0.01, 0.002}) {
        ASSERT_TRUE(Clock::setScale(scale));
        const auto realStart = SteadyClock::now();
        const double start = Clock::nowMs();
        EXPECT_EQ(waitAny({&events[0], &events[1], &events[2], &events[3]}, 5000), WaitTimeout);
        const double real = realMsSince(realStart);
        EXPECT_GE(Clock::nowMs() - start, 5000.0 - 0.01);
        EXPECT_GE(real, 5000.0 * scale - 0.01);
        EXPECT_LT(real, 5000.0) << "the wait must follow the scale " << scale;
    }
}

TEST(WaitAny, EmptyListAndNullEntriesNeverSignal) {
    // With nothing to wait for, even an unlimited wait must return at once, or this test would
    // hang.
    EXPECT_EQ(waitAny({}, WaitForever), WaitTimeout);
    ManualResetEvent e(true);
    // A null entry is skipped but keeps its place, so the event after it is still index 1.
    EXPECT_EQ(waitAny({nullptr, &e}, 100), 1);
    EXPECT_EQ(waitAny({nullptr}, 100), WaitTimeout);
}

TEST(WaitAny, SameEventTwiceAndRepeatedWaitsStayCorrect) {
    ManualResetEvent a, b;
    for (int round = 0; round < 50; ++round) {
        std::thread setter([&] { b.set(); });
        EXPECT_EQ(waitAny({&a, &b, &b}, WaitForever), 1);
        // The join must come before the reset. A set that arrived after it would leak into the
        // next round.
        setter.join();
        b.reset();
    }
}
