// Level, on/off, polarity, delay and limiter on the output panel: level and on/off go to the
// view as messages; polarity, delay and limiter go to the data object (delay and limiter release
// to the link group as well); the delay unit; the delay steps of a linked speaker group.
#include "OutputPanelFixture.h"
#include "controls/value/ValueType.h"
#include "model/DelayStepper.h"

using namespace paneltest;

namespace {

class LevelTest : public OutputPanelTest {
protected:
    void SetUp() override {
        OutputPanelTest::SetUp();
        // Outputs 1 and 2 are linked; output 1 is being edited, online.
        link(0b0110);
        CurrentOutputIndex = 1;
        ASSERT_EQ(panel->RefreshChannel(), 1);
        DeviceOnline = 1;
        clearFlags();
        view->calls.clear();
    }
    void clearFlags() {
        std::lock_guard lock(ModelMutex());
        for (int o = 0; o < 8; ++o) out(o)->ClearChanges(0);
    }
    // The view's answer to the panel's on/off message.
    void deliverOnOff() {
        for (const Posted& m : view->of(WM_OUTPUT_ONOFF))
            panel->SetChannelOn(static_cast<int>(m.wParam), static_cast<int>(m.lParam));
    }
};

}  // namespace

TEST_F(LevelTest, ATypedLevelGoesToTheViewForTheWholeGroup) {
    type(2827, "-10");
    const auto posted = view->of(WM_OUTPUT_LEVEL);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, 1u);
    EXPECT_EQ(posted[0].lParam, 500);
    EXPECT_EQ(slider(2826)->GetPos(), 500);
    EXPECT_EQ(text(2827), "-10.0dB");
    // The panel leaves the data to the view.
    EXPECT_EQ(out(1)->GetLevel(), 600);
    EXPECT_EQ(out(1)->IsMainChanged(), 0);
    EXPECT_EQ(editedMarks(1), 1);
}

TEST_F(LevelTest, TheLevelSliderReportsItsPositionAndHandsTheFocusToTheEdit) {
    CBitmapSlider* s = slider(2826);
    s->setFocus(Qt::OtherFocusReason);
    pump();
    view->messages.clear();
    QTest::keyClick(s, Qt::Key_Left);
    pump();
    const auto posted = view->of(WM_OUTPUT_LEVEL);
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().wParam, 1u);
    EXPECT_EQ(posted.back().lParam, s->GetPos());
    EXPECT_LT(s->GetPos(), 600);
    EXPECT_EQ(spin(2829)->Position(), s->GetPos());
    EXPECT_TRUE(hasFocus(2827));
}

TEST_F(LevelTest, OnOffSwitchesOnlyTheCurrentOutputThroughTheView) {
    click(bit(1001));
    EXPECT_EQ(bit(1001)->GetCheck(), 1);
    ASSERT_EQ(view->of(WM_OUTPUT_ONOFF).size(), 1u);
    EXPECT_EQ(view->of(WM_OUTPUT_ONOFF)[0].wParam, 1u);
    EXPECT_EQ(view->of(WM_OUTPUT_ONOFF)[0].lParam, 0);
    deliverOnOff();
    EXPECT_EQ(out(1)->GetOn(), 0);
    EXPECT_EQ(out(2)->GetOn(), 1);
    EXPECT_EQ(out(1)->IsMainChanged(), 1);
    EXPECT_EQ(out(2)->IsMainChanged(), 0);

    view->messages.clear();
    click(bit(1001));
    EXPECT_EQ(bit(1001)->GetCheck(), 0);
    EXPECT_EQ(view->of(WM_OUTPUT_ONOFF)[0].lParam, 1);
    deliverOnOff();
    EXPECT_EQ(out(1)->GetOn(), 1);
}

TEST_F(LevelTest, PolarityTogglesTheCurrentOutputOnly) {
    click(bit(2825));
    EXPECT_EQ(out(1)->GetPolarity(), 1);
    EXPECT_EQ(out(2)->GetPolarity(), 0);
    EXPECT_EQ(out(1)->IsMainChanged(), 1);
    EXPECT_EQ(bit(2825)->GetCheck(), 1);
    EXPECT_EQ(slider(2853)->GetThumbID(), 1179);
    click(bit(2825));
    EXPECT_EQ(out(1)->GetPolarity(), 0);
    EXPECT_EQ(bit(2825)->GetCheck(), 0);
    EXPECT_EQ(slider(2853)->GetThumbID(), 1178);
    EXPECT_TRUE(view->messages.empty());

    // The view's calls on WM_OUTPUT_POLARITY and WM_OUTPUT_ONOFF change one output when it
    // differs.
    panel->SetChannelPolarity(5, 1);
    EXPECT_EQ(out(5)->GetPolarity(), 1);
    clearFlags();
    panel->SetChannelPolarity(5, 1);
    panel->SetChannelOn(5, 1);
    EXPECT_EQ(out(5)->IsMainChanged(), 0);
}

TEST_F(LevelTest, ADelayMovesTheLinkedOutputsByTheSameAmountWithinTheRange) {
    out(1)->SetDelay(100);
    out(2)->SetDelay(950);
    ASSERT_EQ(panel->RefreshChannel(), 1);
    clearFlags();

    type(2817, "2.5");  // 120 steps
    EXPECT_EQ(out(1)->GetDelay(), 120);
    EXPECT_EQ(out(2)->GetDelay(), 960);  // limited, not 970
    EXPECT_EQ(out(1)->IsMainChanged(), 1);
    EXPECT_EQ(out(2)->IsMainChanged(), 1);
    EXPECT_EQ(out(3)->GetDelay(), 0);

    type(2817, "0.417");  // 20 steps
    EXPECT_EQ(out(1)->GetDelay(), 20);
    EXPECT_EQ(out(2)->GetDelay(), 860);

    // The same delay again changes nothing anywhere.
    clearFlags();
    type(2817, "0.417");
    EXPECT_EQ(out(1)->GetDelay(), 20);
    EXPECT_EQ(out(2)->GetDelay(), 860);
    EXPECT_EQ(out(1)->IsMainChanged(), 0);
    EXPECT_EQ(out(2)->IsMainChanged(), 0);

    // The delay edit's arrow keys step it by one 1/48 ms step.
    key(2817, Qt::Key_Up);
    EXPECT_EQ(out(1)->GetDelay(), 21);
    EXPECT_EQ(out(2)->GetDelay(), 861);
}

// Junk typed into the level or the delay is refused: no level message, no delay moved on the
// output or its linked partner, and each field shows its value again.
TEST_F(LevelTest, JunkTypedIntoLevelOrDelayChangesNothing) {
    out(1)->SetDelay(300);
    out(2)->SetDelay(500);
    ASSERT_EQ(panel->RefreshChannel(), 1);
    clearFlags();
    view->messages.clear();
    const QString level = text(2827);
    const QString delay = text(2817);

    type(2827, "abc");
    EXPECT_TRUE(view->of(WM_OUTPUT_LEVEL).empty());
    EXPECT_EQ(text(2827), level);
    EXPECT_EQ(slider(2826)->GetPos(), 600);

    type(2817, "x");
    EXPECT_EQ(out(1)->GetDelay(), 300);
    EXPECT_EQ(out(2)->GetDelay(), 500);
    EXPECT_EQ(out(1)->IsMainChanged(), 0);
    EXPECT_EQ(out(2)->IsMainChanged(), 0);
    EXPECT_EQ(text(2817), delay);
}

TEST_F(LevelTest, TheDelayUnitRedisplaysTheSameDelay) {
    out(1)->SetDelay(480);  // 10 ms
    ASSERT_EQ(panel->RefreshChannel(), 1);
    clearFlags();
    choose(combo(4001), 1);
    EXPECT_EQ(DelayUnitIndex, 1);
    EXPECT_EQ(edit(2817)->GetType(), NUM_DELAY_CM);
    EXPECT_EQ(text(2817), "346");
    EXPECT_EQ(out(1)->GetDelay(), 480);
    EXPECT_EQ(out(1)->IsMainChanged(), 0);

    // The delay-unit pop-up changes the field's unit only.
    panel->postMessage(WM_STRIP_SELECT, 0, 3);
    pump();
    EXPECT_EQ(edit(2817)->GetType(), NUM_DELAY_INCH);
    EXPECT_EQ(DelayUnitIndex, 1);
    EXPECT_EQ(combo(4001)->GetCurSel(), 1);
    panel->postMessage(WM_STRIP_SELECT, 0, 9);
    pump();
    EXPECT_EQ(edit(2817)->GetType(), NUM_DELAY_INCH);
}

TEST_F(LevelTest, ADelayStepMovesTheOtherOutputsOfALinkedSpeakerGroup) {
    // Front left: output 0 tweeter, output 1 midrange, output 3 woofer; output 4 rear left.
    for (auto [o, t] : std::initializer_list<std::pair<int, int>>{{0, 1}, {1, 2}, {3, 3}, {4, 13}})
        SetChannelSpeakerType(o, t);
    for (int o : {0, 1, 3, 4}) out(o)->SetDelay(200);
    OutputGroupLayout.Build();
    ASSERT_EQ(OutputGroupLayout.frontLeftFlag, 0);
    CNumSpin* ms = spin(COutputDlg::IDC_DELAY_MS_SPIN);
    CNumSpin* cm = spin(COutputDlg::IDC_DELAY_CM_SPIN);
    ms->SetPos(200);

    // Not linked: only the current output moves.
    ms->StepBy(1);
    pump();
    EXPECT_EQ(out(1)->GetDelay(), 201);
    EXPECT_EQ(out(0)->GetDelay(), 200);
    EXPECT_EQ(spin(COutputDlg::IDC_DELAY_INCH_SPIN)->Position(), 201);

    // Linked: the other front-left outputs follow step by step, in the unit of the field.
    OutputGroupLayout.frontLeftFlag = 1;
    ms->StepBy(1);
    pump();
    EXPECT_EQ(out(1)->GetDelay(), 202);
    EXPECT_EQ(out(0)->GetDelay(), 201);
    EXPECT_EQ(out(3)->GetDelay(), 201);
    EXPECT_EQ(out(4)->GetDelay(), 200);
    cm->StepBy(1);
    pump();
    EXPECT_EQ(out(0)->GetDelay(), DelayStepsStepCm(201, 1));
    EXPECT_EQ(out(1)->GetDelay(), DelayStepsStepCm(202, 1));
    EXPECT_EQ(out(4)->GetDelay(), 200);
}

TEST_F(LevelTest, LimiterTimesGoToTheOutputAndTheReleaseToItsGroup) {
    spin(2848)->StepBy(1);
    pump();
    EXPECT_EQ(out(1)->GetLimitAttack(), 21);
    EXPECT_EQ(out(2)->GetLimitAttack(), 20);
    EXPECT_EQ(out(1)->IsLimiterChanged(), 1);
    spin(2849)->StepBy(1);
    pump();
    EXPECT_EQ(out(1)->GetLimitRelease(), 21);
    EXPECT_EQ(out(2)->GetLimitRelease(), 21);
    EXPECT_EQ(out(2)->IsLimiterChanged(), 1);
    EXPECT_EQ(out(3)->GetLimitRelease(), 20);
}

TEST_F(LevelTest, TheHiddenSecondLevelFieldSetsTheLevelAndSwitchesTheOutputOn) {
    out(1)->SetOn(0);
    spin(4003)->SetPos(300);
    spin(4003)->StepBy(1);
    pump();
    EXPECT_EQ(out(1)->GetLevel(), 301);
    EXPECT_EQ(out(1)->GetOn(), 1);
    EXPECT_EQ(out(2)->GetLevel(), 600);
    EXPECT_EQ(slider(4004)->GetValue(), 301);
    EXPECT_TRUE(view->messages.empty());
}

TEST_F(LevelTest, ThePageButtonAsksTheViewForItsPage) {
    bit(COutputDlg::IDC_PAGE)->Click();
    pump();
    ASSERT_EQ(view->of(WM_OUTPUT_REFRESH).size(), 1u);
    EXPECT_EQ(view->of(WM_OUTPUT_REFRESH)[0].wParam, 0u);
}
