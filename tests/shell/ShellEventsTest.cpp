// The main view's event handlers without a processor: what a read of the outputs, the settings
// and the status table does to the model and the view, the input selectors, the level of linked
// outputs, speaker positions, command 98, the timers and the clean-up when the view goes.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/value/ControlMessages.h"
#include "link/LinkMessages.h"
#include "link/Ping_Net_Thread.h"
#include "link/TransferProgress.h"
#include "model/DataLock.h"
#include "model/DeviceFrame.h"
#include "model/DeviceImage.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/LinkGroupTable.h"
#include "model/ModeRowTable.h"
#include "model/SpeakerTypeTable.h"
#include "panels/OutRoute_Dlg.h"
#include "panels/OutputDlg.h"
#include "shell/CutTransfers.h"
#include "shell/ViewGlobals.h"
#include "tests/support/PaintCounter.h"

#include <QLabel>

using namespace shelltest;

namespace {

constexpr unsigned kMsgOutputLevel = 0x4CE;
constexpr unsigned kMsgSpeakerPosition = 0x4E1;

// A view with no processor behind it, marked connected where a handler asks for a link.
class ViewEvents : public SimViewFixture {
protected:
    void SetUp() override {
        SimViewFixture::SetUp();
        StartView(false, false);
        // What a read of the processor's outputs leaves in the image: a factory preset.
        std::lock_guard lock(ModelMutex());
        CurrentImage = sim::SimDeviceState::Factory().current;
    }

    // The queued frames as (block type, channel or command, first payload byte), oldest first.
    struct Sent {
        int block;
        int channel;
        int firstPayloadByte;
    };
    std::vector<Sent> Drain() {
        std::vector<Sent> sent;
        std::lock_guard lock(QueueLock());
        while (CSendData* head = view->Engine().GetHead()) {
            const auto f = head->Frame();
            sent.push_back({f[7], f[8], f.size() > 14 ? f[14] : -1});
            view->Engine().PopHead();
        }
        return sent;
    }
    int SystemWrites(const std::vector<Sent>& sent, int command) {
        int n = 0;
        for (const Sent& s : sent) n += s.block == BlockSystem && s.channel == command;
        return n;
    }
};

}  // namespace

TEST_F(ViewEvents, OutputsReadShowsLockedDataUnlockedButKeepsItsCode) {
    {
        std::lock_guard lock(ModelMutex());
        CurrentImage.outputs[3].lockByte = LockedMark;
        const char code[] = "AB12CD";
        std::memcpy(CurrentImage.outputs[0].lockCode, code, 6);
        CurrentImage.outputs[6].level.set(321);
    }
    LockCode = QString();
    DataLocked = 1;
    view->sendMessage(WM_DEVICE_OUTPUTS_READ, 0, 0);
    EXPECT_EQ(DataLocked.load(), 0);
    EXPECT_EQ(LockCode.get(), "AB12CD");
    EXPECT_EQ(DeviceOnline.load(), 1);
    EXPECT_EQ(TransferBusy.load(), 0);
    EXPECT_EQ(view->GetData()->GetOutput(6)->GetLevel(), 321);
}

// A read of the outputs sets every control of the output panel: the panel paints once, after the
// read is taken, not control by control while the link's thread may wait for the window. A way
// back's read-back loads the panel twice (the read, then what the weighing settled): neither load
// paints while the read is taken.
TEST_F(ViewEvents, AnOutputsReadPaintsTheOutputPanelOnceItIsTaken) {
    COutputDlg* panel = view->OutputPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    testsupport::PaintCounter count(panel);
    const QList<CBitmapSlider*> sliders = panel->findChildren<CBitmapSlider*>();
    ASSERT_GE(sliders.size(), 31);
    QCoreApplication::processEvents();
    {
        std::lock_guard lock(ModelMutex());
        for (BandRecord& band : CurrentImage.outputs[CurrentOutputIndex].bands) band.gain.set(500);
    }
    count.reset();
    view->sendMessage(WM_DEVICE_OUTPUTS_READ, 0, 0);
    EXPECT_EQ(count.total(), 0) << "painted while the read was taken";
    // Afterwards every visible band shows its new gain.
    EXPECT_TRUE(waitUntil(
        [&] {
            for (CBitmapSlider* s : sliders)
                if (s->isVisible() && count.of(s) == 0) return false;
            return true;
        },
        5000));

    // The network worker bridged a drop: the processor, as it was, is read back and weighed.
    view->StartIoWorker();
    LinkType = 2;
    view->sendMessage(WM_NET_RECONNECTED, 0, 0);
    const auto signShown = [&] {
        for (const QLabel* label : view->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == CCutTransfers::ReadBackLineText())
                return true;
        return false;
    };
    ASSERT_TRUE(signShown()) << "no way back's read-back began";
    QCoreApplication::processEvents();
    count.reset();
    view->sendMessage(WM_DEVICE_OUTPUTS_READ, 0, 0);
    EXPECT_EQ(count.total(), 0) << "painted while the way back's read was taken";
    EXPECT_TRUE(waitUntil([&] { return count.total() > 0; }, 5000)) << "never painted";
}

TEST_F(ViewEvents, Command98CarriesTheSlotOfTheLastOutputsRead) {
    view->SendCommand98();
    view->sendMessage(WM_DEVICE_OUTPUTS_READ, 3, 0);
    view->SendCommand98();
    const auto sent = Drain();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].channel, 98);
    EXPECT_EQ(sent[0].firstPayloadByte, 0);
    EXPECT_EQ(sent[1].firstPayloadByte, 3);
}

TEST_F(ViewEvents, ChosenInputModeWinsOnceOverTheProcessorsReport) {
    view->StartIoWorker();  // connected, with no transport: the frames stay queued
    {
        std::lock_guard lock(ModelMutex());
        SystemUnit2.inputMode = 1;
    }
    SelectedInputMode = 1;
    // "Phone" in the input-mode selector is mode 2.
    view->InputModeSelector()->SetCurSel(1);
    view->sendMessage(WM_DROPLIST_SELECT, CLTM372View::InputModeListId, 1);
    EXPECT_EQ(CurrentInputMode(), 2);
    EXPECT_EQ(SelectedInputMode, 2);
    EXPECT_EQ(view->ModeChangePending(), 1);
    EXPECT_EQ(SystemWrites(Drain(), 2), 1);

    // Replies of another length are not status replies.
    SystemStatusTable[14] = 1;
    view->sendMessage(WM_DEVICE_TABLE_READ, 0, 14);
    view->sendMessage(WM_DEVICE_TABLE_READ, 0, 16);
    EXPECT_EQ(view->ModeChangePending(), 1);
    // The first reply that still reports the old mode is ignored...
    view->sendMessage(WM_DEVICE_TABLE_READ, 0, 15);
    EXPECT_EQ(view->ModeChangePending(), 0);
    EXPECT_EQ(CurrentInputMode(), 2);
    // ...the next one is applied.
    view->sendMessage(WM_DEVICE_TABLE_READ, 0, 15);
    EXPECT_EQ(CurrentInputMode(), 1);
    EXPECT_EQ(SelectedInputMode, 1);
    EXPECT_EQ(view->InputModeSelector()->GetCurSel(), 0);

    // Without a link a status reply changes nothing.
    view->StopIoWorker(1);
    SystemStatusTable[14] = 2;
    view->sendMessage(WM_DEVICE_TABLE_READ, 0, 15);
    EXPECT_EQ(CurrentInputMode(), 1);
}

// The output panel's input-mode picture shows the mode the processor reports, also while the
// user's own choice wins once over that report.
TEST_F(ViewEvents, StatusReportShowsTheProcessorsInputModeOnTheOutputPanel) {
    auto* picture =
        qobject_cast<CBitButton*>(view->OutputPanel()->child(COutputDlg::IDC_INPUT_SOURCE));
    ASSERT_NE(picture, nullptr);
    // The picture is a hidden button's disabled face: drawn on request.
    auto shown = [&] {
        picture->setEnabled(false);
        picture->grab();
        return picture->GetShownBitmap();
    };
    view->StartIoWorker();
    {
        std::lock_guard lock(ModelMutex());
        SystemUnit2.inputMode = 1;
    }
    SelectedInputMode = 1;
    view->OutputPanel()->RefreshChannel();
    ASSERT_EQ(shown(), 452 + 1);
    // The processor reports mode 2: the picture follows.
    SystemStatusTable[14] = 2;
    view->sendMessage(WM_DEVICE_TABLE_READ, 0, 15);
    EXPECT_EQ(CurrentInputMode(), 2);
    EXPECT_EQ(shown(), 452 + 2);
    // The user chooses mode 1 while the processor still reports 2: the choice wins, the picture
    // shows the report.
    view->InputModeSelector()->SetCurSel(0);
    view->sendMessage(WM_DROPLIST_SELECT, CLTM372View::InputModeListId, 0);
    EXPECT_EQ(view->ModeChangePending(), 1);
    view->sendMessage(WM_DEVICE_TABLE_READ, 0, 15);
    EXPECT_EQ(CurrentInputMode(), 1);
    EXPECT_EQ(shown(), 452 + 2);
    // In the Chinese interface the Chinese picture.
    view->ToggleLanguage(1);
    SystemStatusTable[14] = 3;
    view->sendMessage(WM_DEVICE_TABLE_READ, 0, 15);
    EXPECT_EQ(shown(), 459 + 3);
    view->ToggleLanguage(1);
    view->StopIoWorker(1);
}

// Every panel refresh gives each route panel its output's level; a view laid out while the
// left/right link is on shows it on the link's two buttons.
TEST_F(ViewEvents, RoutePanelsKeepTheLevelsAndALaidOutViewTheLink) {
    for (int o = 0; o < 8; ++o) view->GetData()->GetOutput(o)->SetLevel(100 + 50 * o);
    view->GetData()->GetOutput(3)->SetLevel(0);
    view->RefreshPanels();
    for (int o = 0; o < 8; ++o)
        EXPECT_EQ(view->RoutePanel(o)->m_nLevel, o == 3 ? 0 : 100 + 50 * o) << o;

    RestartView(false, false, [] { LrLinkMode = 1; });
    for (int id : {CLTM372View::IDC_LR_LINK, CLTM372View::IDC_SPARE_4700})
        EXPECT_EQ(view->BitButton(id)->GetCheck(), 1) << id;
    LrLinkMode = 0;
}

TEST_F(ViewEvents, InputSourceOffAndUnknownCodes) {
    view->StartIoWorker();
    {
        std::lock_guard lock(ModelMutex());
        SystemUnit2.inputSource = 0;
    }
    CComBoxBtn* sources = view->InputSourceSelector();
    sources->SetCurSel(4);
    view->sendMessage(WM_DROPLIST_SELECT, CLTM372View::InputSourceListId, 4);
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(SystemUnit2.inputSource, 6);
    }
    EXPECT_EQ(SystemWrites(Drain(), 2), 1);
    // The same choice again sends nothing.
    view->sendMessage(WM_DROPLIST_SELECT, CLTM372View::InputSourceListId, 4);
    EXPECT_TRUE(Drain().empty());

    for (int code : {4, 5, 7, 200, 255}) {
        {
            std::lock_guard lock(ModelMutex());
            SystemUnit2.inputSource = static_cast<std::uint8_t>(code);
        }
        view->FillInputSourceList();
        EXPECT_EQ(sources->GetCurSel(), 4) << code;
        EXPECT_EQ(sources->GetWindowText(), "OFF");
    }
    {
        std::lock_guard lock(ModelMutex());
        SystemUnit2.inputSource = 3;
    }
    view->FillInputSourceList();
    EXPECT_EQ(sources->GetWindowText(), "AUX");
    // A list id the view does not know does nothing.
    view->sendMessage(WM_DROPLIST_SELECT, 9999, 0);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(ViewEvents, LevelOfLinkedOutputs) {
    CKTV_Data* data = view->GetData();
    {
        std::lock_guard lock(ModelMutex());
        LinkGroupTable.group[5] = LinkGroupTable.group[2];
    }
    data->GetOutput(2)->SetLevel(100);
    data->GetOutput(2)->SetOn(0);
    data->GetOutput(5)->SetLevel(111);
    data->GetOutput(5)->SetOn(0);
    view->sendMessage(kMsgOutputLevel, 2, 300);
    EXPECT_EQ(data->GetOutput(2)->GetLevel(), 300);
    EXPECT_EQ(data->GetOutput(2)->GetOn(), 1);
    // The member takes the same absolute level, and only the level.
    EXPECT_EQ(data->GetOutput(5)->GetLevel(), 300);
    EXPECT_EQ(data->GetOutput(5)->GetOn(), 0);
    EXPECT_EQ(view->LastGroupLevel(5), 300);
    EXPECT_EQ(data->GetOutput(3)->GetLevel(), 600);

    // The level applied last once more, while the output's own level differs: the group
    // follows all the same. So does OFF (level 0) on a view that has applied no level yet
    // (the record of the last level still reads 0 for every output).
    data->GetOutput(2)->SetLevel(150);
    data->GetOutput(5)->SetLevel(111);
    view->sendMessage(kMsgOutputLevel, 2, 300);
    EXPECT_EQ(data->GetOutput(2)->GetLevel(), 300);
    EXPECT_EQ(data->GetOutput(5)->GetLevel(), 300);
    {
        std::lock_guard lock(ModelMutex());
        LinkGroupTable.group[7] = LinkGroupTable.group[6];
    }
    ASSERT_EQ(view->LastGroupLevel(6), 0);
    view->sendMessage(kMsgOutputLevel, 6, 0);
    EXPECT_EQ(data->GetOutput(6)->GetLevel(), 0);
    EXPECT_EQ(data->GetOutput(7)->GetLevel(), 0);
    // The same level again changes nothing, for the output or its group.
    data->GetOutput(7)->SetLevel(222);
    view->sendMessage(kMsgOutputLevel, 6, 0);
    EXPECT_EQ(data->GetOutput(7)->GetLevel(), 222);
}

TEST_F(ViewEvents, SpeakerPositionChoosesTheOrderOfTheScan) {
    view->StartIoWorker();
    view->sendMessage(kMsgSpeakerPosition, 1, 0);
    EXPECT_EQ(MixUnitsFirst.load(), 1);
    EXPECT_EQ(GetChannelSpeakerType(1), 0);
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(SystemUnit6.speakerType[1], 0);
    }
    auto sent = Drain();
    EXPECT_EQ(SystemWrites(sent, 6), 1);
    EXPECT_EQ(SystemWrites(sent, 7), 1);

    view->sendMessage(kMsgSpeakerPosition, 1, 12);
    EXPECT_EQ(MixUnitsFirst.load(), 0);
    EXPECT_EQ(GetChannelSpeakerType(1), 12);
    // Out of range: nothing.
    view->sendMessage(kMsgSpeakerPosition, 9, 3);
    view->sendMessage(kMsgSpeakerPosition, 1, 25);
    EXPECT_EQ(GetChannelSpeakerType(1), 12);
}

TEST_F(ViewEvents, SettingsReadRemovesRepeatedPositionsAndSendsTheName) {
    view->StartIoWorker();
    {
        std::lock_guard lock(ModelMutex());
        SystemUnit5.inputEditLock = 1;
        SystemUnit2.inputSource = 255;
        // The processor's answer: outputs 1 and 2 at the same position.
        const std::array<std::uint8_t, 8> read = {6, 6, 15, 18, 22, 23, 0, 0};
        std::ranges::copy(read, DeviceSystemUnits.Unit(6).begin());
    }
    view->sendMessage(WM_DEVICE_SETTINGS_READ, 0, 0);
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(SystemUnit5.inputEditLock, 0);
        EXPECT_EQ(SystemUnit6.speakerType[0], 6);
        EXPECT_EQ(SystemUnit6.speakerType[1], 0);  // the repeat is dropped
    }
    EXPECT_EQ(ModeTableSet.selected, 6);
    EXPECT_EQ(view->GetData()->GetOutput(2)->GetSpeakerType(), 15);
    const auto sent = Drain();
    EXPECT_EQ(SystemWrites(sent, 6), 1);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().block, BlockSystem);  // the name write comes last
    EXPECT_EQ(sent.back().channel, 0);
}

TEST_F(ViewEvents, StartTimerPostsTheUsbStartOnce) {
    // The fixture's view started its timer; by now it has fired and is gone.
    ASSERT_TRUE(waitUntil([&] { return view->NetSocket().Watchdog()->IsRunning(); }));
    EXPECT_FALSE(view->hasTimer(CLTM372View::StartTimerId));
}

TEST_F(ViewEvents, DestroyCleansUpOnceWhicheverWayTheViewGoes) {
    CPing_Net_Thread* watchdog = view->NetSocket().Watchdog();
    EXPECT_FALSE(view->IsCleanedUp());
    view->OnDestroy();
    EXPECT_TRUE(view->IsCleanedUp());
    EXPECT_TRUE(watchdog->HasEnded());
    EXPECT_EQ(ProgressWindow.load(), nullptr);
    view->OnDestroy();  // a second time does nothing
    EXPECT_TRUE(view->IsCleanedUp());
}
