// The speaker-position buttons on the output panel's car picture: one per position in use, tagged
// with its output, checked for the output being edited; a click selects that output.
#include "OutputPanelFixture.h"

using namespace paneltest;

namespace {

class SpeakerButtonTest : public OutputPanelTest {
protected:
    void SetUp() override {
        OutputPanelTest::SetUp();
        // Outputs 2 and 5 drive the front tweeters; nothing else has a position.
        for (int o = 0; o < 8; ++o) SetChannelSpeakerType(o, 0);
        SetChannelSpeakerType(2, 1);
        SetChannelSpeakerType(5, 7);
        CurrentOutputIndex = 2;
        ASSERT_EQ(panel->RefreshAll(), 1);
        view->calls.clear();
    }
    std::vector<int> visibleButtons() const {
        std::vector<int> ids;
        for (int id = 4600; id < 4624; ++id)
            if (!png(id)->isHidden()) ids.push_back(id);
        return ids;
    }
};

struct FakeDelayPopup : CDelayUnitPopup {
    int modeCheck = -1;
    std::array<int, 3> states{-1, -1, -1};
    void SetButton1(int) override {}
    void SetButtonStates(int a, int b, int c) override { states = {a, b, c}; }
    void SetModeButtonCheck(int check) override { modeCheck = check; }
};

}  // namespace

TEST_F(SpeakerButtonTest, OnlyThePositionsInUseShowAButtonAndTheCurrentOutputsIsChecked) {
    EXPECT_EQ(visibleButtons(), (std::vector<int>{4605, 4611}));
    EXPECT_EQ(png(4605)->GetTag(), 2);
    EXPECT_EQ(png(4611)->GetTag(), 5);
    EXPECT_EQ(png(4605)->GetCheck(), 1);
    EXPECT_EQ(png(4611)->GetCheck(), 0);
    EXPECT_EQ(COutputDlg::PositionButtonId(24), 4623);
    EXPECT_EQ(COutputDlg::PositionButtonId(0), 0);
}

TEST_F(SpeakerButtonTest, ClickingTheCurrentOutputsButtonDoesNothing) {
    out(2)->SetLevel(111);
    click(png(4605));
    EXPECT_EQ(CurrentOutputIndex, 2);
    EXPECT_NE(slider(2826)->GetPos(), 111);
    EXPECT_TRUE(view->calls.empty());
}

TEST_F(SpeakerButtonTest, ClickingAnotherButtonSelectsItsOutputAndMarksItsLinkGroup) {
    link(0b1100000);  // outputs 5 and 6
    link(0b0001100);  // outputs 2 and 3
    SetChannelSpeakerType(3, 13);
    panel->ShowPositionButton(13, 1, 3);  // the view shows the linked output's button checked
    view->routeChecked = {0, 0, 1, 1, 0, 0, 0, 0};
    view->routeMarks = {0, 0, 0, 1, 0, 0, 0, 0};
    out(5)->SetLevel(111);

    click(png(4611));
    EXPECT_EQ(CurrentOutputIndex, 5);
    EXPECT_EQ(png(4611)->GetCheck(), 1);
    EXPECT_EQ(png(4605)->GetCheck(), 0);
    // The old group's marks are cleared, its buttons unchecked.
    EXPECT_EQ(view->routeMarks[3], 0);
    EXPECT_EQ(png(4616)->GetCheck(), 0);
    // The panel shows output 5, and the route panels of its group carry the marks.
    EXPECT_EQ(slider(2826)->GetPos(), 111);
    EXPECT_EQ(view->routeChecked, (std::array<int, 8>{0, 0, 0, 0, 0, 1, 1, 0}));
    EXPECT_EQ(view->routeSelected, (std::array<int, 8>{0, 0, 0, 0, 0, 1, 1, 0}));
    EXPECT_EQ(view->named("InvalidateOutputSelection").size(), 1u);
}

TEST_F(SpeakerButtonTest, TheViewsPositionOperationsIgnorePositionsWithoutAButton) {
    panel->ShowPositionButton(24, 0, 6);
    EXPECT_FALSE(png(4623)->isHidden());
    EXPECT_EQ(png(4623)->GetTag(), 6);
    panel->CheckPositionButton(24, 1);
    EXPECT_EQ(png(4623)->GetCheck(), 1);
    panel->HidePositionButton(24);
    EXPECT_TRUE(png(4623)->isHidden());
    for (int t : {0, 25, -1}) {
        panel->ShowPositionButton(t, 1, 0);
        panel->CheckPositionButton(t, 1);
        panel->HidePositionButton(t);
    }
    EXPECT_EQ(visibleButtons(), (std::vector<int>{4605, 4611}));
}

TEST_F(SpeakerButtonTest, AfterAPresetFileTheFirstOutputWithAPositionIsSelected) {
    FakeDelayPopup popup;
    panel->AttachDelayUnitPopup(&popup);
    CurrentOutputIndex = 0;  // no position

    PositionSelectMode = 0;
    panel->SelectAssignedChannel();
    EXPECT_EQ(CurrentOutputIndex, 0);

    PositionSelectMode = 1;
    panel->SelectAssignedChannel();
    EXPECT_EQ(CurrentOutputIndex, 2);
    EXPECT_EQ(view->routeChecked[2], 1);
    panel->SelectAssignedChannel();  // the current output has one now
    EXPECT_EQ(CurrentOutputIndex, 2);

    // No output with a position: the position-select mode ends.
    SetChannelSpeakerType(2, 0);
    SetChannelSpeakerType(5, 0);
    panel->SelectAssignedChannel();
    EXPECT_EQ(PositionSelectMode, 0);
    EXPECT_EQ(popup.modeCheck, 0);
    panel->AttachDelayUnitPopup(nullptr);
}

TEST_F(SpeakerButtonTest, AssigningAPositionUpdatesTheTablesAndAsksTheViewToSendThem) {
    {
        std::lock_guard lock(ModelMutex());
        out(2)->GetHpf()->SetFreq(320, 0);
    }
    panel->AssignSpeakerPosition(2, 3);
    EXPECT_EQ(GetChannelSpeakerType(2), 3);
    EXPECT_EQ(SystemUnit6.speakerType[2], 3);
    EXPECT_EQ(SpeakerTypeTable[3], kSpeakerTaken);
    EXPECT_EQ(view->named("SendSpeakerTypes"), (std::vector<HostCall>{{"SendSpeakerTypes", 2, 0}}));
    EXPECT_EQ(text(1004), "320Hz");  // the current output's crossover reloaded
}
