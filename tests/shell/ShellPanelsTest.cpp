// The route panels and the master strip inside the main view: their places after start, the
// output selection they report, a speaker position chosen on a panel, the master volume moved on
// the strip, the mixer's source indicators, and the marks of a link group.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/BitButton.h"
#include "dialogs/MixInPutCom.h"
#include "link/LinkMessages.h"
#include "model/ChangeScanFlags.h"
#include "model/DataLock.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/LinkGroupTable.h"
#include "model/SpeakerTypeTable.h"
#include "panels/GainDlg.h"
#include "panels/OutRoute_Dlg.h"
#include "panels/RoutePanelMessages.h"
#include "shell/ViewGlobals.h"

using namespace shelltest;

namespace {

class ViewPanels : public SimViewFixture {
protected:
    void SetUp() override {
        SimViewFixture::SetUp();
        CurrentOutputIndex = 0;
        StartView(false, false);
    }
};

}  // namespace

TEST_F(ViewPanels, EightRoutePanelsSixInSightAndTheMasterStrip) {
    for (int i = 0; i < 8; ++i) {
        COutRoute_Dlg* panel = view->RoutePanel(i);
        ASSERT_NE(panel, nullptr) << i;
        EXPECT_EQ(panel->geometry(), view->RoutePanelRect(i));
        EXPECT_EQ(panel->isVisible(), i < 6) << i;
        EXPECT_EQ(panel->m_nChannel, i);
        EXPECT_EQ(panel->m_pOutData, view->GetData()->GetOutput(i));
        EXPECT_EQ(panel->m_nLinkMask, 1 << i);
        EXPECT_EQ(panel->GetChecked(), i == 0 ? 1 : 0) << i;  // the current output's panel
    }
    EXPECT_EQ(view->RoutePanel(8), nullptr);
    // Output 1's speaker position at start is the front-left full range.
    EXPECT_EQ(view->RoutePanel(0)->PositionButton()->GetWindowText(),
              COutRoute_Dlg::PositionName(6, platform::Language::English));
    CGainDlg* strip = view->MasterStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->geometry(), QRect(800, 27, 380, 28));
    EXPECT_TRUE(strip->isVisible());
    view->grab();
    view->grab().save(screensFolder() + "/mainview_panels_english.png");
}

TEST_F(ViewPanels, ChannelButtonSelectsItsOutputAndMarksItsGroup) {
    {
        std::lock_guard lock(ModelMutex());
        LinkGroupTable.group[4] = LinkGroupTable.group[2];
    }
    QTest::mouseClick(view->RoutePanel(2)->ChannelButton(), Qt::LeftButton, {}, QPoint(10, 5));
    ASSERT_TRUE(waitUntil([&] { return CurrentOutputIndex == 2; }));
    for (int i = 0; i < 8; ++i) {
        const int marked = i == 2 || i == 4 ? 1 : 0;
        EXPECT_EQ(view->RoutePanel(i)->GetChecked(), marked) << i;
    }
    // The output that is current already: nothing changes.
    view->sendMessage(WM_SELECT_OUTPUT, 2, 0);
    EXPECT_EQ(view->RoutePanel(4)->GetChecked(), 1);
}

TEST_F(ViewPanels, SpeakerPositionChosenOnAPanel) {
    // Output 1 drives the front-left full range at start; "none" is the pop-up's first entry.
    ASSERT_EQ(GetChannelSpeakerType(0), 6);
    PopupChooser chooser([](const auto&) { return COutRoute_Dlg::IdFirstPosition; });
    view->RoutePanel(0)->OpenPositionMenu();
    ASSERT_TRUE(waitUntil([&] { return GetChannelSpeakerType(0) == 0; }));
    EXPECT_EQ(MixUnitsFirst.load(), 1);
    EXPECT_EQ(view->RoutePanel(0)->PositionButton()->GetWindowText(),
              COutRoute_Dlg::PositionName(0, platform::Language::English));
    std::lock_guard lock(ModelMutex());
    EXPECT_EQ(SystemUnit6.speakerType[0], 0);
}

TEST_F(ViewPanels, MovingTheMasterVolumeUnmutes) {
    view->StartIoWorker();  // connected, so the unit is asked for
    {
        std::lock_guard lock(ModelMutex());
        SystemUnit5.masterVolume.set(30);
        SystemUnit5.masterOn = 0;
    }
    view->RefreshPanels();
    CGainDlg* strip = view->MasterStrip();
    EXPECT_EQ(strip->GetValue(), 30);
    EXPECT_EQ(strip->MuteButton()->GetCheck(), 1);
    PendingSystemUnit5 = 0;

    strip->SetValue(45);
    view->sendMessage(WM_STRIP_VALUE, CGainDlg::IDD, 45);
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(SystemUnit5.masterVolume.get(), 45);
        EXPECT_EQ(SystemUnit5.masterOn, 1);
    }
    EXPECT_EQ(strip->MuteButton()->GetCheck(), 0);
    EXPECT_EQ(PendingSystemUnit5.load(), 1);
}

TEST_F(ViewPanels, MixLevelLightsTheSourceIndicator) {
    MixLevelTarget target{3, 12};
    view->sendMessage(WM_MIX_LEVEL_CHANGED, reinterpret_cast<platform::WPARAM>(&target), 40);
    EXPECT_EQ(view->RoutePanel(3)->GetSourceState(12), 1);
    view->sendMessage(WM_MIX_LEVEL_CHANGED, reinterpret_cast<platform::WPARAM>(&target), 0);
    EXPECT_EQ(view->RoutePanel(3)->GetSourceState(12), 0);
    // Input numbers outside 1-16 name no indicator.
    MixLevelTarget bad{3, 17};
    view->sendMessage(WM_MIX_LEVEL_CHANGED, reinterpret_cast<platform::WPARAM>(&bad), 40);
    EXPECT_EQ(view->RoutePanel(3)->GetSourceState(16), 0);
}

TEST_F(ViewPanels, LinkStateRefreshUnmarksAndFreezesForLockedData) {
    {
        std::lock_guard lock(ModelMutex());
        LinkGroupTable.group[1] = LinkGroupTable.group[0];
    }
    view->MarkGroupMembers(0);
    EXPECT_EQ(view->RoutePanel(1)->GetChecked(), 1);
    DataLocked = 1;
    view->RefreshLinkState();
    EXPECT_EQ(LinkGroupOf(1), 1);  // every output back in its own group
    EXPECT_EQ(view->RoutePanel(1)->GetChecked(), 0);
    EXPECT_EQ(view->RoutePanel(0)->GetChecked(), 1);
    EXPECT_EQ(LrLinkMode, 1);
    EXPECT_FALSE(view->RoutePanel(3)->PositionButton()->isEnabled());
    DataLocked = 0;
    view->RefreshLinkState();
    EXPECT_EQ(LrLinkMode, 0);
    EXPECT_TRUE(view->RoutePanel(3)->PositionButton()->isEnabled());
}

TEST_F(ViewPanels, ChineseLooks) {
    view->ToggleLanguage(1);
    EXPECT_EQ(view->RoutePanel(0)->m_nStateFlag, 1);
    EXPECT_EQ(view->RoutePanel(0)->PositionButton()->GetWindowText(),
              COutRoute_Dlg::PositionName(6, platform::Language::Chinese));
    view->grab();
    view->grab().save(screensFolder() + "/mainview_panels_chinese.png");
    view->ToggleLanguage(1);
    EXPECT_EQ(view->RoutePanel(0)->m_nStateFlag, 0);
}

TEST_F(ViewPanels, PageSwitchShowsTheMixerInTheTabControl) {
    CMixInPutCom* mixer = view->MixerPage();
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->parentWidget(), view->child(CLTM372View::IDC_TAB));
    EXPECT_FALSE(mixer->isVisible());
    QWidget* pageSwitch = view->child(CLTM372View::IDC_PAGE_SWITCH);
    QTest::mouseClick(pageSwitch, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(mixer->isVisible());
    EXPECT_EQ(view->BitButton(CLTM372View::IDC_PAGE_SWITCH)->GetCheck(), 1);
    EXPECT_EQ(mixer->m_nRedrawStrip, 0);
    view->grab();
    view->grab().save(screensFolder() + "/mainview_mixer_english.png");
    QTest::mouseClick(pageSwitch, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(mixer->isVisible());
    EXPECT_EQ(view->BitButton(CLTM372View::IDC_PAGE_SWITCH)->GetCheck(), 0);
}

TEST_F(ViewPanels, MixerFollowsTheCurrentOutputAndTheSpeakerPosition) {
    // Output 4's input 3 at 77 in the editor (the mixer shows the record, not the image).
    {
        std::lock_guard lock(ModelMutex());
        CurrentImage.outputs[3].mix1[2] = 77;
        view->GetData()->GetOutput(3)->LoadFromImage(CurrentImage.outputs[3]);
    }
    view->sendMessage(WM_SELECT_OUTPUT, 3, 0);
    CMixInPutCom* mixer = view->MixerPage();
    EXPECT_EQ(mixer->m_nMixLevel[2], 77);
    // A position chosen for an output gives it the position's default mix: a full-range
    // front-left output (6) hears inputs 1 and 7.
    view->sendMessage(WM_SPEAKER_POSITION, 3, 0);
    view->sendMessage(WM_SPEAKER_POSITION, 3, 6);
    CKTV_OutData* out = view->GetData()->GetOutput(3);
    EXPECT_EQ(out->GetMixIn(1), 100);
    EXPECT_EQ(out->GetMixIn(7), 100);
    EXPECT_EQ(out->GetMixIn(3), 0);
}
