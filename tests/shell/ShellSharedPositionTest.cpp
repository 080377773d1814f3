// A processor whose outputs 5 and 7 share a speaker position (its factory settings do): the
// window clears output 7's position, and every settings read the view settles gives output 7's
// block the cleared type byte as its own write, while the processor's block keeps 21 and every
// read-back of the preset brings 21 back. The user's output map then gives output 7 the type byte
// the view once wrote itself, 0, while the link is away: that is the user's change all the same,
// and the way back puts it on the processor, whether it came back as it was or restarted.
#include "tests/shell/ShellWayBackSupport.h"

#include "model/KTV_Data.h"
#include "model/SpeakerTypeTable.h"
#include "platform/Clock.h"
#include "shell/ReMap_Dlg.h"
#include "shell/ViewGlobals.h"

#include <string>

using namespace shelltest;

namespace {

constexpr int kSeventh = 6;         // output 7
constexpr int kShared = 21;         // the position outputs 5 and 7 share on the processor
constexpr int kRestartLevel = 301;  // output 2's level on a processor that restarted

class SharedPosition : public WayBackFixture {
protected:
    bool WaitBackOnline() {
        return waitUntil(
            [&] {
                return view->IsConnected() && DeviceOnline && view->isEnabled() &&
                       !TransferHolds() && QApplication::activeModalWidget() == nullptr;
            },
            60000);
    }
    // The link away for two seconds of the program's clock, the worker bridging it; `away` runs
    // while it is.
    template <typename F>
    void AwayAndBack(F&& away) {
        StopServer();
        away();
        const double until = platform::Clock::nowMs() + 2000;
        waitUntil([&] { return platform::Clock::nowMs() >= until; }, 120000);
    }
    std::string SeventhApart() {
        const sim::SimDeviceState s = simulator.state();
        const int editor = view->GetData()->EditorImage().outputs[kSeventh].speakerType;
        const int processor = s.current.outputs[kSeventh].speakerType;
        if (editor == processor) return {};
        return "editor " + std::to_string(editor) + ", processor " + std::to_string(processor);
    }
};

}  // namespace

TEST_F(SharedPosition,
       TheOutputMapGivingTheTypeByteASettingsReadOnceClearedIsTheUsersOnTheWayBack) {
    struct Row {
        bool restarted;
        int answer;  // to the box about the processor's other settings
    };
    for (const Row row : {Row{false, platform::IDNO}, Row{true, platform::IDYES}}) {
        SCOPED_TRACE(row.restarted ? "restarted, Yes" : "back as it was");
        TearDown();
        SetUp();
        simulator.clearFaults();
        simulator.setState(sim::SimDeviceState::Factory());
        ASSERT_EQ(simulator.state().current.outputs[kSeventh].speakerType, kShared);
        ASSERT_NO_FATAL_FAILURE(StartOnlineAtATenth());
        MessageBoxWatcher boxes(row.answer);
        ASSERT_EQ(GetChannelSpeakerType(kSeventh), 0) << "the shared position was not cleared";

        // A way back with nothing of the user's: its settings read settles output 7's type byte,
        // its read-back brings the processor's 21 back, and the window shows it.
        AwayAndBack([] {});
        RestartServer();
        ASSERT_TRUE(WaitBackOnline()) << "never back online";
        SettleLink();
        ASSERT_TRUE(WaitInput());
        ASSERT_EQ(view->GetData()->EditorImage().outputs[kSeventh].speakerType, kShared);
        ASSERT_EQ(CountToldOtherSettings(boxes.texts()), -1);

        // The output map's Default while the link is away again: output 7 gets no position,
        // and its block the type byte 0.
        AwayAndBack([&] {
            ModalSteps steps;
            steps.on<CReMap_Dlg>([](CReMap_Dlg* d) {
                if (platform::DialogItem* b = d->item(CReMap_Dlg::IdDefault)) b->click();
            });
            ASSERT_TRUE(WaitInput());
            QTest::mouseClick(view->child(CLTM372View::IDC_OUTPUT_MAP), Qt::LeftButton, {},
                              QPoint(5, 5));
            ASSERT_TRUE(waitUntil([&] { return steps.done(); }));
            ASSERT_EQ(view->GetData()->EditorImage().outputs[kSeventh].speakerType, 0);
        });
        if (HasFatalFailure()) return;
        if (row.restarted)
            simulator.edit(
                [](sim::SimDeviceState& s) { s.current.outputs[1].level.set(kRestartLevel); });
        RestartServer();
        ASSERT_TRUE(WaitBackOnline()) << "never back online";
        waitUntil([&] { return SeventhApart().empty(); }, 20000);
        SettleLink();
        ASSERT_TRUE(WaitInput());

        const sim::SimDeviceState after = simulator.state();
        EXPECT_EQ(after.current.outputs[kSeventh].speakerType, 0)
            << "the output map's type byte for output 7 is not on the processor; boxes: "
            << boxes.texts().join(" | ").toStdString();
        EXPECT_EQ(SeventhApart(), "");
        EXPECT_EQ(CountToldOtherSettings(boxes.texts()) > 0, row.restarted)
            << boxes.texts().join(" | ").toStdString();
        // Yes puts back the user's changes alone: the level nobody in the window set stays.
        if (row.restarted) EXPECT_EQ(after.current.outputs[1].level.get(), kRestartLevel);
    }
}
