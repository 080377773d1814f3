// The level-and-delay panel: delays bound to speaker positions, the units, the position buttons,
// the group links and the keyboard rules.
#include "controls/skin/BitButton.h"
#include "controls/skin/BtnPng.h"
#include "controls/skin/SpinBtn.h"
#include "controls/value/ValueType.h"
#include "model/DelayStepper.h"
#include "tests/dialogs/LevelDelayFixture.h"

#include <QKeyEvent>
#include <QLineEdit>

using namespace platform;
using dlgtest::LevelDelayTest;

namespace {

void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
    dlgtest::pump();
}

// One step of a delay field's spin as the step overlay makes it.
void Step(CLevel_Delay_Dlg& dlg, int field, int delta) {
    dlg.DelaySpin(field)->StepBy(delta);
    dlgtest::pump();  // the group's steps follow the posted delta
}

}  // namespace

TEST_F(LevelDelayTest, ADelayCommitGoesToTheOutputAtThatPosition) {
    SetPositions({6, 12, 15, 18, 22, 23, 0, 0});
    Out(4).SetDelay(48);
    CLevel_Delay_Dlg& dlg = Open();
    // Output 4 (left subwoofer) has field 6012 and button 6061.
    EXPECT_EQ(dlg.DelaySlotEdit(4), dlg.DelayEdit(12));
    EXPECT_EQ(dlg.DelaySlotButton(4), dlg.PositionButton(22));
    EXPECT_EQ(dlg.DelayEdit(12)->GetValue(), 48);
    EXPECT_EQ(dlg.DelayEdit(12)->GetWindowText(), "1.000");

    DeviceOnline = 1;
    Out(4).SetMainChanged(0);
    Commit(dlg.DelayEdit(12), 96);
    EXPECT_EQ(Out(4).GetDelay(), 96);
    EXPECT_EQ(Out(4).IsMainChanged(), 1);
    EXPECT_EQ(dlg.SelectedOutput(), 4);
    EXPECT_EQ(dlg.PositionButton(22)->GetCheck(), 1);

    Out(4).SetMainChanged(0);
    Commit(dlg.DelayEdit(12), 96);  // unchanged: nothing written
    EXPECT_EQ(Out(4).IsMainChanged(), 0);
}

TEST_F(LevelDelayTest, TwoPositionsSharingAFieldServeTheHigherOutput) {
    SetPositions({0, 2, 0, 4, 0, 0, 0, 0});
    Out(1).SetDelay(48);
    Out(3).SetDelay(96);
    CLevel_Delay_Dlg& dlg = Open();
    EXPECT_EQ(dlg.DelayEdit(1)->GetValue(), 96);
    EXPECT_EQ(dlg.DelaySpin(1)->GetTag(), 3);
    EXPECT_TRUE(dlg.PositionButton(2)->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.PositionButton(4)->isVisibleTo(&dlg));
    for (int position : {2, 4}) {
        dlg.SelectOutput(-1);
        dlg.MasterEdit()->setFocus();
        dlg.PositionButton(position)->Click();
        EXPECT_EQ(dlg.SelectedOutput(), 3) << position;
        EXPECT_EQ(FocusedId(), 6001);
    }
    Commit(dlg.DelayEdit(1), 120);
    EXPECT_EQ(Out(3).GetDelay(), 120);
    EXPECT_EQ(Out(1).GetDelay(), 48);
}

TEST_F(LevelDelayTest, UnitsChangeWhatTheFieldsShowNotTheDelays) {
    SetPositions({1, 0, 0, 0, 0, 0, 0, 0});
    Out(0).SetDelay(480);
    CLevel_Delay_Dlg& dlg = Open();
    EXPECT_EQ(dlg.UnitButton(1)->GetCheck(), 1);
    dlg.UnitButton(1)->repaint();
    EXPECT_EQ(dlg.UnitButton(1)->GetShownBitmap(), 4322);  // its face from the start
    // The fields show bare numbers in the unit of the buttons.
    const QString ms = dlg.DelayEdit(0)->GetWindowText();
    EXPECT_EQ(ms, "10.000");

    dlg.UnitButton(2)->Click();
    EXPECT_EQ(DelayUnit, 2);
    EXPECT_EQ(dlg.DelayEdit(0)->GetType(), NUM_DELAY_CM);
    EXPECT_EQ(dlg.DelayEdit(7)->GetType(), NUM_DELAY_CM);
    EXPECT_EQ(dlg.UnitButton(1)->GetCheck(), 0);
    EXPECT_EQ(dlg.UnitButton(2)->GetCheck(), 1);
    EXPECT_EQ(dlg.DelayEdit(0)->GetWindowText(), "346");  // 10 ms at 346 m/s
    dlg.UnitButton(3)->Click();
    EXPECT_EQ(dlg.DelayEdit(0)->GetWindowText(), "136");

    dlg.SelectOutput(0);
    dlg.UnitButton(3)->Click();  // the unit in force: nothing happens
    EXPECT_EQ(dlg.SelectedOutput(), 0);
    EXPECT_EQ(dlg.PositionButton(1)->GetCheck(), 1);

    dlg.UnitButton(1)->Click();
    EXPECT_EQ(dlg.DelayEdit(0)->GetWindowText(), ms);
    EXPECT_EQ(Out(0).GetDelay(), 480);
    EXPECT_EQ(dlg.PositionButton(1)->GetCheck(), 0);  // a unit change clears the highlight
    // The unit outlives the panel: a new one opens in it.
    dlg.UnitButton(2)->Click();
    panel.reset();
    CLevel_Delay_Dlg& again = Open();
    EXPECT_EQ(again.DelayEdit(0)->GetType(), NUM_DELAY_CM);
    EXPECT_EQ(again.UnitButton(2)->GetCheck(), 1);
}

TEST_F(LevelDelayTest, GroupLinkButtonsFollowTheSpeakerGroups) {
    // Front left tweeter and woofer (sub-mode 2: 6802), one rear left speaker, three front right.
    SetPositions({1, 3, 13, 7, 8, 9, 22, 23});
    CLevel_Delay_Dlg& dlg = Open();
    auto shown = [&](int id) { return dlg.GroupLinkButton(id)->isVisibleTo(&dlg); };
    EXPECT_TRUE(shown(6802));
    for (int id : {6800, 6801, 6803}) EXPECT_FALSE(shown(id)) << id;
    EXPECT_TRUE(shown(6804));  // three members
    for (int id : {6805, 6806, 6807}) EXPECT_FALSE(shown(id)) << id;
    EXPECT_FALSE(shown(6808));  // one member
    EXPECT_FALSE(shown(6809));
    EXPECT_FALSE(shown(6810));
    EXPECT_TRUE(shown(6811));
    EXPECT_EQ(dlg.GroupLinkButton(6802)->GetCheck(), 0);
}

TEST_F(LevelDelayTest, LinkingAGroupMakesItsFieldsReadOnlyAndUnlinkingEditable) {
    SetPositions({1, 3, 0, 0, 0, 0, 0, 0});
    CLevel_Delay_Dlg& dlg = Open();
    dlg.SelectOutput(1);
    dlg.GroupLinkButton(6802)->Click();
    EXPECT_EQ(OutputGroupLayout.frontLeftFlag, 1);
    EXPECT_EQ(dlg.GroupLinkButton(6802)->GetCheck(), 1);
    for (int field : {0, 2}) {
        EXPECT_TRUE(dlg.DelayEdit(field)->IsReadOnly()) << field;
        EXPECT_TRUE(dlg.DelayEdit(field)->Overlay()->OverlayWindow()->isVisibleTo(&dlg));
    }
    EXPECT_EQ(dlg.PositionButton(3)->GetCheck(), 0);  // the highlight is cleared
    // Typing is refused while linked.
    dlg.DelayEdit(0)->setFocus();
    QTest::keyClicks(dlg.DelayEdit(0)->editControl(), "7");
    EXPECT_EQ(dlg.DelayEdit(0)->GetValue(), 0);

    dlg.GroupLinkButton(6802)->Click();
    EXPECT_EQ(OutputGroupLayout.frontLeftFlag, 0);
    EXPECT_FALSE(dlg.DelayEdit(0)->IsReadOnly());
    EXPECT_FALSE(dlg.DelayEdit(2)->IsReadOnly());
    EXPECT_EQ(dlg.GroupLinkButton(6802)->GetCheck(), 0);
}

TEST_F(LevelDelayTest, ALinkedGroupMovesTogetherInSteps) {
    SetPositions({19, 20, 0, 0, 0, 0, 0, 0});  // the centre group
    Out(0).SetDelay(100);
    Out(1).SetDelay(250);
    CLevel_Delay_Dlg& dlg = Open();
    dlg.GroupLinkButton(6810)->Click();

    DeviceOnline = 1;
    Step(dlg, 6, +1);  // field 6006: the centre tweeter
    EXPECT_EQ(Out(0).GetDelay(), 101);
    EXPECT_EQ(Out(1).GetDelay(), 251);
    EXPECT_EQ(Out(1).IsMainChanged(), 1);  // the partner's unit is marked for sending too
    EXPECT_EQ(dlg.DelayEdit(7)->GetValue(), 251);
    Step(dlg, 7, -1);
    EXPECT_EQ(Out(0).GetDelay(), 100);
    EXPECT_EQ(Out(1).GetDelay(), 250);

    // In centimetres every other member moves to its next whole centimetre.
    dlg.UnitButton(2)->Click();
    Step(dlg, 6, +1);
    EXPECT_EQ(Out(1).GetDelay(), DelayStepsStepCm(250, +1));
    EXPECT_EQ(Out(0).GetDelay(), DelayStepsStepCm(100, +1));

    // A member at the top does not move up; one at 0 does not move down.
    Out(1).SetDelay(960);
    dlg.DelaySpin(7)->SetPos(960);
    dlg.UnitButton(1)->Click();
    const int before = Out(0).GetDelay();
    Step(dlg, 6, +1);
    EXPECT_EQ(Out(0).GetDelay(), before + 1);
    EXPECT_EQ(Out(1).GetDelay(), 960);
    Out(0).SetDelay(5);
    dlg.DelaySpin(6)->SetPos(5);
    Out(1).SetDelay(0);
    dlg.DelaySpin(7)->SetPos(0);
    Step(dlg, 6, -1);
    EXPECT_EQ(Out(0).GetDelay(), 4);
    EXPECT_EQ(Out(1).GetDelay(), 0);
}

TEST_F(LevelDelayTest, AnUnlinkedGroupStepsAlone) {
    SetPositions({19, 20, 0, 0, 0, 0, 0, 0});
    CLevel_Delay_Dlg& dlg = Open();
    Step(dlg, 6, +1);
    EXPECT_EQ(Out(0).GetDelay(), 1);
    EXPECT_EQ(Out(1).GetDelay(), 0);
}

TEST_F(LevelDelayTest, InASharedFieldTheOtherMemberStartsFromTheShownValue) {
    // Positions 2 and 4 share field 6001 and form the front-left group (sub-mode 3).
    SetPositions({0, 2, 0, 4, 0, 0, 0, 0});
    Out(1).SetDelay(10);
    Out(3).SetDelay(50);
    CLevel_Delay_Dlg& dlg = Open();
    ASSERT_TRUE(dlg.GroupLinkButton(6803)->isVisibleTo(&dlg));
    dlg.GroupLinkButton(6803)->Click();
    Step(dlg, 1, +1);
    EXPECT_EQ(Out(3).GetDelay(), 51);
    EXPECT_EQ(Out(1).GetDelay(), 52);  // from the 51 the field showed
    EXPECT_EQ(dlg.DelayEdit(1)->GetValue(), 52);
}

TEST_F(LevelDelayTest, ALinkedGroupSurvivesARefresh) {
    SetPositions({0, 0, 13, 14, 0, 0, 0, 0});
    CLevel_Delay_Dlg& dlg = Open();
    dlg.GroupLinkButton(6808)->Click();
    dlg.Refresh();
    EXPECT_EQ(dlg.GroupLinkButton(6808)->GetCheck(), 1);
    EXPECT_TRUE(dlg.DelayEdit(8)->IsReadOnly());
    EXPECT_TRUE(dlg.DelayEdit(9)->IsReadOnly());
    dlgtest::saveScreen(dlg, "linkdlgs_level_delay_linked");
    // Rebuilding the speaker groups unlinks them.
    OutputGroupLayout.Build();
    dlg.Refresh();
    EXPECT_EQ(dlg.GroupLinkButton(6808)->GetCheck(), 0);
    EXPECT_FALSE(dlg.DelayEdit(8)->IsReadOnly());
}

TEST_F(LevelDelayTest, AStoredDelayOutOfRangeIsClamped) {
    SetPositions({1, 0, 0, 0, 0, 0, 0, 0});
    Out(0).SetDelay(2000);
    ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, IDNO);
    CLevel_Delay_Dlg& dlg = Open();
    EXPECT_EQ(ScriptedAnswers::pending(ScriptedAnswers::KindMessageBox), 0);
    EXPECT_EQ(dlg.DelayEdit(0)->GetValue(), 960);
}

// ---- keyboard ----------------------------------------------------------------------------------

TEST_F(LevelDelayTest, TabShiftTabAndEnterAllMoveForwardThroughVisibleFields) {
    SetPositions({1, 0, 0, 0, 0, 0, 0, 0});
    SelectedInputPage = 2;  // AUX2 and AUX3 hidden
    CLevel_Delay_Dlg& dlg = Open();
    dlg.MasterEdit()->setFocus();
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusedId(), 3000);
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedId(), 3001);
    Key(Qt::Key_Return);
    EXPECT_EQ(FocusedId(), 3002);
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);  // past the hidden AUX fields to the only delay field
    EXPECT_EQ(FocusedId(), 6000);
    EXPECT_EQ(dlg.SelectedOutput(), 0);
    EXPECT_EQ(dlg.PositionButton(1)->GetCheck(), 1);
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusedId(), 3030);
    // From the last visible output field the order wraps to the master, clearing the highlight.
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusedId(), 2568);
    EXPECT_EQ(dlg.PositionButton(1)->GetCheck(), 0);

    // Shown but disabled (no music input behind them), AUX2 and AUX3 are passed over too.
    SelectedInputPage = 0;
    dlg.ShowAuxStrips();
    ASSERT_TRUE(dlg.InputEdit(4)->isVisibleTo(&dlg));
    dlg.InputEdit(3)->setFocus();
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusedId(), 6000);
}

TEST_F(LevelDelayTest, EnterOnAButtonAndEscapeNeitherMoveNorClose) {
    SetPositions({1, 0, 0, 0, 0, 0, 0, 0});
    CLevel_Delay_Dlg& dlg = Open();
    dlg.OnButton(0)->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), dlg.OnButton(0));
    Key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dlg.OnButton(0));
    EXPECT_EQ(Out(0).GetOn(), 1);

    dlg.OutputEdit(0)->setFocus();
    Key(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), &dlg);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.isEnded());
}

TEST_F(LevelDelayTest, ReturningToALevelFieldMarksItsPositionAgain) {
    SetPositions({1, 0, 0, 0, 0, 0, 0, 0});
    CLevel_Delay_Dlg& dlg = Open();
    dlg.DelayEdit(0)->setFocus();
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusedId(), 3030);
    EXPECT_EQ(dlg.PositionButton(1)->GetCheck(), 1);
    dlg.SelectOutput(-1);  // as after a master or unit edit
    EXPECT_EQ(dlg.PositionButton(1)->GetCheck(), 0);
    EXPECT_EQ(dlg.SelectedOutput(), 0);
    dlg.AfterFocusMove(3030);
    EXPECT_EQ(dlg.PositionButton(1)->GetCheck(), 1);
}
