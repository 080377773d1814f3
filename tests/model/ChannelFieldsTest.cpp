// The fields of the channel data: reached only through their accessors, which take the model lock;
// storing marks the unit while online, loading and copying never do.
#include "model/ChannelData.h"

#include "model/DeviceOnline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <type_traits>

// A forgotten Get or Set does not compile: no field converts to its value or takes one by
// assignment, so nothing reaches a value past the lock.
static_assert(!std::is_convertible_v<const ModelField<int>&, int>);
static_assert(!std::is_assignable_v<ModelField<int>&, int>);
static_assert(!std::is_convertible_v<const UnitField<int>&, int>);
static_assert(!std::is_assignable_v<UnitField<int>&, int>);
static_assert(!std::is_assignable_v<ZeroFlaggedCode&, const ZeroFlaggedCode&>);
static_assert(!std::is_convertible_v<const ZeroFlaggedCode&, int>);
static_assert(!std::is_constructible_v<int, const ZeroFlaggedCode&>);
static_assert(!std::is_assignable_v<ZeroFlaggedCode&, int>);
static_assert(!std::is_convertible_v<int, ZeroFlaggedCode>);
static_assert(!std::is_constructible_v<ZeroFlaggedCode, int>);

namespace {

struct Online {
    explicit Online(int on) { DeviceOnline = on; }
    ~Online() { DeviceOnline = 0; }
};

}  // namespace

TEST(ChannelFields, SetMarksOnlyWhileOnlineLoadAndCopyNever) {
    for (int online : {0, 1}) {
        SCOPED_TRACE(online);
        Online state(online);
        UnitFlag unit;
        UnitField<int> value(unit, 7);
        ZeroFlaggedCode code(unit, 600);
        ZeroFlaggedCode other(unit, 0);

        value.Load(9);
        code.Load(0);
        code.CopyFrom(other);
        EXPECT_EQ(value.Get(), 9);
        EXPECT_EQ(code.Get(), 0);
        EXPECT_EQ(unit.Get(), 0);

        value.Set(11);
        EXPECT_EQ(value.Get(), 11);
        EXPECT_EQ(unit.Take(), online);
        code.Set(250);
        EXPECT_EQ(code.Get(), 250);
        EXPECT_EQ(unit.Take(), online);
        code.SetZeroFlag(1);
        EXPECT_EQ(code.Get(), 0);
        EXPECT_EQ(code.Code(), 250);
        EXPECT_EQ(unit.Take(), online);
    }
}

namespace {

// True once another thread has found the model lock held and gone to sleep on it: glibc marks
// the lock word contended (2) before a waiter sleeps, and nothing else in this test contends.
bool AThreadWaitsForTheModelLock() {
#if defined(__GLIBC__)
    return __atomic_load_n(&ModelMutex().native_handle()->__data.__lock, __ATOMIC_ACQUIRE) == 2;
#else
    return false;
#endif
}

// Runs `access` on another thread while this one holds the model lock and, once that thread
// either waits for the lock or has returned past it, runs `change` under the lock. Returns
// whether `access` had returned before the lock was let go: an accessor that takes the lock
// never has.
bool ReturnsUnderTheHeldLock(const std::function<void()>& access,
                             const std::function<void()>& change) {
    std::atomic<bool> returned{false};
    bool early = false;
    std::thread other;
    {
        std::lock_guard lock(ModelMutex());
        other = std::thread([&] {
            access();
            returned = true;
        });
        // Only a broken lock (neither waited for nor passed) runs into this limit.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!returned && !AThreadWaitsForTheModelLock()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                ADD_FAILURE() << "the other thread neither waited for the lock nor returned";
                break;
            }
            std::this_thread::yield();
        }
        early = returned;
        change();
    }
    other.join();
    return early;
}

}  // namespace

// The accessors take the model lock themselves: a value is never read half-way through a
// sequence another thread holds the lock across, nor stored in the middle of one.
TEST(ChannelFields, AccessorsWaitForTheHeldLock) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "a waiter on the lock is seen through glibc's lock word";
#endif
    UnitFlag unit;
    UnitField<int> value(unit, 1);
    ZeroFlaggedCode code(unit, 1);
    int seen = 0;

    EXPECT_FALSE(ReturnsUnderTheHeldLock([&] { seen = value.Get(); },
                                         [&] {
                                             value.Load(2);
                                             value.Load(3);
                                         }));
    EXPECT_EQ(seen, 3);

    EXPECT_FALSE(ReturnsUnderTheHeldLock([&] { seen = code.Get(); },
                                         [&] {
                                             code.Load(0);
                                             code.Load(4);
                                         }));
    EXPECT_EQ(seen, 4);

    EXPECT_FALSE(ReturnsUnderTheHeldLock([&] { value.Set(5); },
                                         [&] {
                                             value.Load(6);
                                             seen = value.Get();
                                         }));
    EXPECT_EQ(seen, 6) << "stored while the lock was held";
    EXPECT_EQ(value.Get(), 5);
}
