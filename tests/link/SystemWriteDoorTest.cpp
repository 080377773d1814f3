// The view's one door for system writes (CViewQueueOps::SendSystemCommand and the speaker
// sequences through it) against a real edit ledger: whoever writes, the user's units reach the
// ledger whether or not they are queued, the view's own never do (nor are they queued while no
// link is open), and while a way back waits for the processor's version a user's unit the
// weighing covers stays out of the queue.
#include "link/QueueLock.h"
#include "link/ViewQueueOps.h"
#include "model/ChangeScanFlags.h"
#include "model/DeviceFrame.h"
#include "model/DeviceImage.h"
#include "model/DeviceOnline.h"
#include "model/EditLedger.h"
#include "model/ParameterImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Writer = CViewQueueOps::Writer;

class SystemWriteDoor : public ::testing::Test {
protected:
    SystemWriteDoor()
        : ops(queue, connected,
              {{},
               [](int o) { return BuildUnitWriteFrame(BlockOutput, o, OutputCrossoverUnit); },
               {}},
              &ledger) {}
    void SetUp() override {
        InitParameterModel();
        DeviceOnline = 1;
        PendingSystemUnit5 = 0;
        PendingSystemUnit2 = 0;
        // The processor's settings as a read took them over: output 6 at 18, master 30.
        SystemUnit6.speakerType[5] = 18;
        SystemUnit5.masterVolume.set(30);
        ledger.NoteSystemRead(CurrentSystemUnits(), CurrentSystemUnits(), CurrentSystemUnits());
    }
    void TearDown() override { DeviceOnline = 0; }

    // The system units the queue holds writes of, in order.
    std::vector<int> QueuedSystemUnits() {
        std::vector<int> units;
        while (CSendData* head = queue.GetHead()) {
            const auto f = head->Frame();
            if (f[7] == BlockSystem) units.push_back(f[8]);
            queue.PopHead();
        }
        return units;
    }
    // A loss kept, and (unless `online`) the way back waiting for the processor's version.
    void LoseLink(bool online) {
        ledger.NoteLinkLost(DeviceImage{{}, CurrentSystemUnits()});
        DeviceOnline = online ? 1 : 0;
    }

    CSendDataQueue queue;
    std::atomic<int> connected{1};
    CEditLedger ledger;
    CViewQueueOps ops;
};

TEST_F(SystemWriteDoor, TheUsersWritesReachTheLedgerQueuedOrNotAndWaitForTheWeighing) {
    struct Case {
        const char* name;
        std::function<void(CViewQueueOps&)> write;
        int unit;                 // the system unit the write changes
        bool linked;              // a link is open
        bool waiting;             // a loss is kept and the way back waits for the version
        bool toldLedger;          // the ledger holds the written value as the editor's
        std::vector<int> queued;  // system units queued
        bool pending5 = false;    // the change scan asked to send unit 5
    };
    const auto position = [](CViewQueueOps& o) {
        SystemUnit6.speakerType[5] = 21;
        o.SendSpeakerTypes(5, 0);
    };
    const auto mapped = [](CViewQueueOps& o) {
        SystemUnit6.speakerType[5] = 23;
        o.SendSpeakerUnits();
    };
    const auto fileMaster = [](CViewQueueOps& o) {
        SystemUnit5.masterVolume.set(50);
        o.SendSystemCommand(5, 0, Writer::Sequence);
    };
    const auto settled = [](CViewQueueOps& o) {
        SystemUnit6.speakerType[5] = 0;
        o.SendSystemCommand(6, 0, Writer::View);
    };
    const auto strip = [](CViewQueueOps& o) {
        SystemUnit5.masterVolume.set(40);
        o.RequestSystemUnit5(1);
    };
    const Case cases[] = {
        {"a position, linked", position, 6, true, false, true, {5, 6, 7, 5}},
        {"a position, no link", position, 6, false, false, true, {}},
        {"a position, the way back waits", position, 6, true, true, true, {}},
        {"the output map, linked", mapped, 6, true, false, true, {6, 7}},
        {"the output map, the way back waits", mapped, 6, true, true, true, {7}},
        {"a file's master, linked", fileMaster, 5, true, false, true, {5}},
        {"a file's master, the way back waits: its sequence goes whole",
         fileMaster,
         5,
         true,
         true,
         true,
         {5}},
        {"the view's own settling", settled, 6, true, false, false, {6}},
        {"the view's own settling, no link", settled, 6, false, false, false, {}},
        {"the master strip, linked", strip, 5, true, false, true, {}, true},
        {"the master strip, the way back waits", strip, 5, true, true, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        ledger = CEditLedger{};
        SetUp();
        connected = c.linked ? 1 : 0;
        if (c.waiting) LoseLink(false);
        c.write(ops);
        const SystemUnitsImage now = CurrentSystemUnits();
        const auto written = now.Unit(c.unit);
        const auto editor = ledger.EditorSystem().Unit(c.unit);
        EXPECT_EQ(std::equal(written.begin(), written.end(), editor.begin()), c.toldLedger);
        EXPECT_EQ(QueuedSystemUnits(), c.queued);
        EXPECT_EQ(PendingSystemUnit5.load() != 0, c.pending5);
    }
}

TEST_F(SystemWriteDoor, APresetWriteLeavesOnlyOverAnOpenLinkAndASequenceFrameAlways) {
    // Output 3's block as the editor's image holds it.
    ops.SendBlock(BlockOutput, 2);
    ASSERT_NE(queue.GetHead(), nullptr);
    {
        const auto f = queue.GetHead()->Frame();
        EXPECT_EQ(f[7], BlockOutput);
        EXPECT_EQ(f[8], 2);
    }
    queue.PopHead();
    ops.SendPresetFrame(BuildUnitWriteFrame(BlockOutput, 1, OutputCrossoverUnit));
    EXPECT_NE(queue.GetHead(), nullptr);
    queue.PopHead();

    // No link: the next one starts with its own read-back, so nothing waits for it.
    connected = 0;
    ops.SendBlock(BlockMusicInput, 0);
    ops.SendPresetFrame(BuildUnitWriteFrame(BlockOutput, 1, OutputCrossoverUnit));
    EXPECT_EQ(queue.GetHead(), nullptr);
    // A bulk sequence's frame goes with its sequence.
    ops.SendSequenceFrame(BuildSystemWriteFrame(98, 0));
    EXPECT_EQ(QueuedSystemUnits(), std::vector<int>{98});
}

}  // namespace
