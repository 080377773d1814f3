// The fields of the channel data: reached only through their accessors, which take the model lock;
// storing marks the unit while online, loading and copying never do.
#include "model/ChannelData.h"

#include "model/DeviceOnline.h"

#include <gtest/gtest.h>

#include <thread>
#include <type_traits>

// A forgotten Get or Set does not compile: no field converts to its value or takes one by
// assignment, so nothing reaches a value past the lock.
static_assert(!std::is_convertible_v<const ModelField<int>&, int>);
static_assert(!std::is_assignable_v<ModelField<int>&, int>);
static_assert(!std::is_convertible_v<const UnitField<int>&, int>);
static_assert(!std::is_assignable_v<UnitField<int>&, int>);
static_assert(!std::is_assignable_v<ZeroFlaggedCode&, const ZeroFlaggedCode&>);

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

// The accessors take the model lock themselves: a value is never read half-way through a
// sequence another thread holds the lock across.
TEST(ChannelFields, AccessorsWaitForTheHeldLock) {
    UnitFlag unit;
    UnitField<int> value(unit, 1);
    int seen = 0;
    std::thread reader;
    {
        std::lock_guard lock(ModelMutex());
        reader = std::thread([&] { seen = value.Get(); });
        value.Load(2);
        value.Load(3);
    }
    reader.join();
    EXPECT_EQ(seen, 3);
}
