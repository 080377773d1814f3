// The view's queueing operations, driven through a small host that stands in for the view's
// connected flag, its output objects and its progress window.
#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "link/ViewQueueOps.h"
#include "model/ChangeScanFlags.h"
#include "model/DeviceFrame.h"
#include "model/ParameterImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// What the tests read back of a queued frame.
struct Sent {
    int blockType;
    int channel;  // or system command
    // The tests expect 0 here for system writes.
    int unit;
    Bytes payload;
    // Memberwise equality, payload included, lets a whole drained queue be compared with an
    // expected vector in one check.
    bool operator==(const Sent&) const = default;
};

// The model, the flags and the current image are globals shared by all tests, so SetUp resets them
// before each one. The queue and the recorders are members and start fresh.
class ViewQueueOpsTest : public ::testing::Test {
protected:
    ViewQueueOpsTest()
        : ops(queue, connected,
              {[this](int o) { applied.push_back(o); },
               [](int o) { return BuildUnitWriteFrame(BlockOutput, o, OutputCrossoverUnit); },
               [this] { ++longOperationShown; }}) {}

    void SetUp() override {
        InitParameterModel();
        TransferBusy = 0;
        PendingSystemUnit5 = 0;
        PendingSystemUnit2 = 0;
        // Each output gets its own frequency, 100 for output 0 up to 107 for output 7, so a
        // crossover frame built from the wrong output compares unequal.
        for (int o = 0; o < 8; ++o) CurrentImage.outputs[o].crossover.hpfFrequency.set(100 + o);
    }

    // Pops every queued item, oldest first.
    std::vector<Sent> Drain() {
        std::vector<Sent> sent;
        while (CSendData* head = queue.GetHead()) {
            const auto f = head->Frame();
            // Bytes 7, 8 and 9 carry block type, channel or command, and unit; the payload runs
            // from byte 14 up to the last two bytes. It is copied before PopHead removes the item
            // it is read from.
            sent.push_back({f[7], f[8], f[9], Bytes(f.begin() + 14, f.end() - 2)});
            queue.PopHead();
        }
        return sent;
    }

    // Takes the unit as it stands at the time of the call and overrides only byte 6, the master
    // switch. The muted frame can therefore still be expected after the master has been restored.
    static Sent Unit5(std::uint8_t masterOn) {
        Bytes payload(RecordBytes(SystemUnit5).begin(), RecordBytes(SystemUnit5).end());
        payload[6] = masterOn;
        return {BlockSystem, 5, 0, payload};
    }
    // Built from the current model by the same builder, so this checks which command was queued
    // and with what contents, not the encoding itself.
    static Sent System(int command) {
        const auto item = BuildSystemWriteFrame(command, 0);
        const auto f = item->Frame();
        return {BlockSystem, command, 0, Bytes(f.begin() + 14, f.end() - 2)};
    }
    static Sent Crossover(int output) {
        const auto unit = BlockUnit(CurrentImage.outputs[output], OutputCrossoverUnit);
        return {BlockOutput, output, OutputCrossoverUnit, Bytes(unit.begin(), unit.end())};
    }

    CSendDataQueue queue;
    std::atomic<int> connected{1};
    std::vector<int> applied;
    int longOperationShown = 0;
    // Declared last because it is constructed with the queue and the connected flag, which must
    // exist before it.
    CViewQueueOps ops;
};

TEST_F(ViewQueueOpsTest, SystemCommandQueuesOnlyWhileConnected) {
    connected = 0;
    ops.SendSystemCommand(96, 0);
    EXPECT_EQ(queue.GetCount(), 0);

    connected = 1;
    ops.SendSystemCommand(96, 0);
    ops.SendSystemCommand(0, 4);
    ASSERT_EQ(queue.GetCount(), 2);
    // Looked at before Drain, which pops the items.
    EXPECT_EQ(queue.GetHead()->IsLongWait(), 0);
    const auto sent = Drain();
    EXPECT_EQ(sent[0], System(96));
    EXPECT_EQ(sent[1].channel, 0);
    EXPECT_EQ(TransferBusy.load(), 0);
    EXPECT_EQ(longOperationShown, 0);

    ops.SendSystemCommand(3, 0);  // not a system write: nothing
    EXPECT_EQ(queue.GetCount(), 0);
}

TEST_F(ViewQueueOpsTest, NetworkFactoryResetWaitsLongAndShowsTheLongOperation) {
    ops.SendSystemCommand(65, 0);
    ASSERT_EQ(queue.GetCount(), 1);
    EXPECT_EQ(queue.GetHead()->IsLongWait(), 1);
    EXPECT_EQ(queue.GetHead()->Frame()[8], 65);
    EXPECT_EQ(TransferBusy.load(), 1);
    EXPECT_EQ(longOperationShown, 1);

    // Clearing the queue and the busy flag by hand lets the second half show that the command
    // without a link touches neither; the counter stays at 1 from the first half.
    queue.Clear();
    TransferBusy = 0;
    connected = 0;
    ops.SendSystemCommand(65, 0);
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(TransferBusy.load(), 0);
    EXPECT_EQ(longOperationShown, 1);
}

TEST_F(ViewQueueOpsTest, BracketMutesAndRestoresTheMaster) {
    const Bytes before(RecordBytes(SystemUnit5).begin(), RecordBytes(SystemUnit5).end());
    // The bracket restores the value it found, so the test needs a master that is on at the start.
    ASSERT_EQ(SystemUnit5.masterOn, 1);
    {
        std::lock_guard lock(QueueLock());
        ops.BracketBulkSend(0);
        EXPECT_EQ(SystemUnit5.masterOn, 0);
        ops.BracketBulkSend(1);
    }
    EXPECT_EQ(Bytes(RecordBytes(SystemUnit5).begin(), RecordBytes(SystemUnit5).end()), before);
    const auto sent = Drain();
    ASSERT_EQ(sent.size(), 2u);
    // The mute is queued when the bracket opens and the restored unit when it closes, so whatever
    // is queued between them lies inside the mute.
    EXPECT_EQ(sent[0], Unit5(0));
    EXPECT_EQ(sent[1], Unit5(1));
}

TEST_F(ViewQueueOpsTest, NestedBracketsLeaveTheMasterAsItWas) {
    {
        std::lock_guard lock(QueueLock());
        ops.BracketBulkSend(0);
        ops.BracketBulkSend(0);
        // The inner close still queues a frame, which makes four in all, but only the outermost
        // close brings the master back.
        ops.BracketBulkSend(1);
        EXPECT_EQ(SystemUnit5.masterOn, 0) << "still inside the outer bracket";
        ops.BracketBulkSend(1);
    }
    EXPECT_EQ(SystemUnit5.masterOn, 1);
    const auto sent = Drain();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[3], Unit5(1));

    // A muted master stays muted through a bracket.
    SystemUnit5.masterOn = 0;
    // The closing call puts back the saved 0 rather than forcing the master on.
    ops.BracketBulkSend(0);
    ops.BracketBulkSend(1);
    EXPECT_EQ(SystemUnit5.masterOn, 0);
}

TEST_F(ViewQueueOpsTest, SpeakerTypesOfOneOutput) {
    ops.SendSpeakerTypes(3, 0);
    EXPECT_EQ(applied, std::vector<int>{3});
    // Output 3 gives five frames: mute, system units 6 and 7, the crossover of output 3, then the
    // restore.
    const std::vector<Sent> expected{Unit5(0), System(6), System(7), Crossover(3), Unit5(1)};
    EXPECT_EQ(Drain(), expected);
}

TEST_F(ViewQueueOpsTest, SpeakerTypesWhileNotConnectedApplyButQueueNothing) {
    connected = 0;
    ops.SendSpeakerTypes(5, 0);
    EXPECT_EQ(applied, std::vector<int>{5});
    EXPECT_EQ(queue.GetCount(), 0);
    // Without a link the master is not left muted either.
    EXPECT_EQ(SystemUnit5.masterOn, 1);
    ops.SendSpeakerTypes(5, 1);
    EXPECT_EQ(queue.GetCount(), 0);
}

TEST_F(ViewQueueOpsTest, SpeakerTypesOfAllOutputs) {
    // With 1 as second argument the apply hook is not called, and the bracket holds units 6 and 7
    // plus all eight crossovers, 12 frames in total.
    ops.SendSpeakerTypes(0, 1);
    EXPECT_TRUE(applied.empty());
    std::vector<Sent> expected{Unit5(0), System(6), System(7)};
    for (int o = 0; o < 8; ++o) expected.push_back(Crossover(o));
    expected.push_back(Unit5(1));
    EXPECT_EQ(Drain(), expected);

    // A second argument of 2, or output 8 when the outputs run from 0 to 7, does nothing at all:
    // no apply, no mute frame.
    ops.SendSpeakerTypes(0, 2);
    ops.SendSpeakerTypes(8, 0);
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_TRUE(applied.empty());
}

TEST_F(ViewQueueOpsTest, PresetNameAndSelect) {
    // Slots count from 1 here, so slot 4 has its name in entry 3. The five bytes include the
    // terminator.
    std::memcpy(PresetMemories[3].name, "Road\0", 5);
    CurrentSlotByte = 4;
    ops.SendPresetNameAndSelect(4);
    EXPECT_EQ(CurrentSlotByte, 0);
    const auto sent = Drain();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].channel, 0);
    EXPECT_EQ(std::memcmp(sent[0].payload.data(), "Road\0", 5), 0);
    // The select frame carries a single byte, 0, matching the slot byte after the call.
    EXPECT_EQ(sent[1], (Sent{BlockSystem, 52, 0, {0}}));

    connected = 0;
    // Set to 4 again because the first call left 0; the value must survive a call made without a
    // link.
    CurrentSlotByte = 4;
    ops.SendPresetNameAndSelect(4);
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(CurrentSlotByte, 4);
}

TEST_F(ViewQueueOpsTest, PendingUnitRequestsNeedALink) {
    // These requests only raise flags and put nothing in the queue themselves.
    ops.RequestSystemUnit5(1);
    ops.RequestSystemUnit2(1);
    EXPECT_EQ(PendingSystemUnit5.load(), 1);
    EXPECT_EQ(PendingSystemUnit2.load(), 1);
    ops.RequestSystemUnit2(0);
    EXPECT_EQ(PendingSystemUnit2.load(), 0);

    connected = 0;
    // The flag is still 1 from the request above, so reading 0 afterwards proves it was cleared
    // and not just left alone.
    ops.RequestSystemUnit5(1);  // clears instead of setting
    EXPECT_EQ(PendingSystemUnit5.load(), 0);
    EXPECT_EQ(queue.GetCount(), 0);
}

}  // namespace
