// Sources, channel modes, options and the whole-equaliser commands of the input equaliser page,
// and its mode bar: what each changes in system unit 2 (and 5), what it asks the view to send,
// the questions, the edit lock, and the keeping in step with the level-and-delay panel.
#include "tests/panels/InPutDlgFixture.h"

#include "controls/value/CFStatic.h"
#include "link/LinkMessages.h"

using namespace inputtest;

namespace {

// The test host logs each request to the view as text in host.calls. Comparing the whole list pins
// the order and rules out extra requests; host.count checks only how often one was made.
const QString kSendUnit2 = QStringLiteral("SendSystemCommand 2 0");
const QString kSendUnit5 = QStringLiteral("SendSystemCommand 5 0");

// Reads the model's second-source choice: 0 to 5 for a source, 6 for OFF. Unit 2 byte 4 holds the
// same choice but writes OFF as 255, so the tests check both places.
int SecondSource() {
    std::lock_guard lock(ModelMutex());
    return ModeTableSet.selected;
}

}  // namespace

// Relies on the page opening on source 1: the click on source 3 must move the model, unit 2 byte
// 0, the button checks, the current input and the mode bar together, with one send for all of it.
TEST_F(InputPageTest, ASourceButtonSetsAndSendsTheSourceOnce) {
    CInPutDlg& p = Open();
    ClickButton(CInPutDlg::IDC_SOURCE + 3);
    EXPECT_EQ(inputpage::Source(), 3);
    EXPECT_EQ(inputpage::Unit2(0), 3);
    EXPECT_EQ(host.calls, QStringList{kSendUnit2});
    EXPECT_TRUE(p.Button(CInPutDlg::IDC_SOURCE + 3)->GetCheck());
    EXPECT_FALSE(p.Button(CInPutDlg::IDC_SOURCE + 1)->GetCheck());
    EXPECT_EQ(p.CurrentInput(), &In(3));
    EXPECT_TRUE(p.ModeBar().Button(CInMode_Dlg::IDC_AUX1_2CH)->GetCheck());
    // The level-and-delay panel heard the state before the change.
    ASSERT_EQ(host.levelDelay.count(WM_INPUT_SOURCE_SYNC), 1);
    // lParam carries the source that was left, here 1, although the model already holds 3 when the
    // test looks.
    EXPECT_EQ(host.levelDelay.messages[0].lParam, 1);

    host.calls.clear();
    ClickButton(CInPutDlg::IDC_SOURCE + 3);  // the same source again
    EXPECT_TRUE(host.calls.isEmpty());
    // Without a level-and-delay panel the page goes on alone.
    host.withLevelDelay = false;
    ClickButton(CInPutDlg::IDC_SOURCE + 0);
    EXPECT_EQ(inputpage::Source(), 0);
}

// Mode 0 offers sources 0 to 5, mode 1 drops source 5, and mode 2 drops 4 and 5. A source the new
// mode lacks becomes 3; one it still has is kept.
TEST_F(InputPageTest, AChannelModeMovesASourceItLacksToAux1) {
    struct Case {
        int fromMode, source, toMode;
        int expectSource;
        int sends;
    };
    // For example, {0, 5, 2, 3, 1} starts in mode 0 on source 5, goes to mode 2, must land on
    // source 3 and send once. {2, 3, 2, 3, 0} clicks the mode already set, so nothing may be sent.
    for (const Case c : {Case{0, 5, 2, 3, 1}, Case{0, 4, 1, 4, 1}, Case{0, 5, 1, 3, 1},
                         Case{2, 3, 2, 3, 0}, Case{1, 1, 2, 1, 1}}) {
        inputpage::Mode() = c.fromMode;
        inputpage::Source() = c.source;
        // Byte 1 of unit 2 is a second copy of the mode. It has to agree with the model before the
        // page opens, or the case that stays in mode 2 would start out of step.
        inputpage::SetUnit2(1, c.fromMode);
        CInPutDlg& p = Open();
        host.calls.clear();
        ClickButton(CInPutDlg::IDC_MODE + c.toMode);
        EXPECT_EQ(inputpage::Mode(), c.toMode);
        EXPECT_EQ(inputpage::Source(), c.expectSource);
        EXPECT_EQ(inputpage::Unit2(1), c.toMode);
        EXPECT_EQ(host.count(kSendUnit2), c.sends) << c.fromMode << c.source << c.toMode;
        EXPECT_TRUE(p.Button(CInPutDlg::IDC_MODE + c.toMode)->GetCheck());
        EXPECT_EQ(p.Button(CInPutDlg::IDC_SOURCE + 5)->isVisible(), c.toMode == 0);
        EXPECT_EQ(p.Button(CInPutDlg::IDC_SOURCE + 4)->isVisible(), c.toMode != 2);
        // Drops the page so that the next case opens one from its own starting mode and source.
        // The reference p is dead from here on.
        page.reset();
    }
}

TEST_F(InputPageTest, TheModeBarShowsTheSocketsOfTheModeAndReportsClicks) {
    CInPutDlg& p = Open();
    CInMode_Dlg& bar = p.ModeBar();
    // Mode 2: one AUX socket, which also shows AUX2.
    ClickButton(CInPutDlg::IDC_MODE + 2);
    EXPECT_TRUE(bar.Button(CInMode_Dlg::IDC_AUX1_6CH)->isVisible());
    for (int id : {2706, 2707, 2708, 2710, 2711, 2712, 2714})
        EXPECT_FALSE(bar.Button(id)->isVisible()) << id;
    paneltest::saveScreen(&p, "input_page_mode2_en");
    // Source 4 has no button in mode 2, so it is put straight into the model; CheckForSource then
    // has to map it to the one AUX socket left.
    inputpage::Source() = 4;
    bar.CheckForSource();
    EXPECT_TRUE(bar.Button(CInMode_Dlg::IDC_AUX1_6CH)->GetCheck());

    ClickButton(CInPutDlg::IDC_MODE + 0);
    host.calls.clear();
    host.levelDelay.messages.clear();
    // A click on the Hi.Level socket: posted to the page, which sets and sends the source.
    Click(bar.Button(CInMode_Dlg::IDC_HI_LEVEL));
    EXPECT_EQ(inputpage::Source(), 1);
    EXPECT_EQ(host.calls, QStringList{kSendUnit2});
    EXPECT_TRUE(bar.Button(CInMode_Dlg::IDC_HI_LEVEL)->GetCheck());
    EXPECT_TRUE(p.Button(CInPutDlg::IDC_SOURCE + 1)->GetCheck());
    // The same socket again: reported and sent again, the check marks as they were.
    host.calls.clear();
    // Unlike a source button, which stays silent when its source is already chosen, a socket click
    // sends unit 2 each time.
    Click(bar.Button(CInMode_Dlg::IDC_HI_LEVEL));
    EXPECT_EQ(host.calls, QStringList{kSendUnit2});
    EXPECT_TRUE(bar.Button(CInMode_Dlg::IDC_HI_LEVEL)->GetCheck());
    EXPECT_FALSE(bar.Button(CInMode_Dlg::IDC_AUX1_2CH)->GetCheck());
    // Enter and Escape on the bar leave the page open.
    bar.setFocus();
    QTest::keyClick(&bar, Qt::Key_Return);
    QTest::keyClick(&bar, Qt::Key_Escape);
    // Runs whatever the two keys may have queued, so a delayed close would show in the checks
    // below.
    paneltest::pump();
    EXPECT_TRUE(p.isVisible());
    EXPECT_TRUE(bar.isVisible());
}

TEST_F(InputPageTest, TheSecondSourceMenuOffersWhatTheRowAllowsAndNoneIsStoredAs255) {
    CInPutDlg& p = Open();
    {
        std::lock_guard lock(ModelMutex());
        // Loads the row of source 1, the one the page opens on, so the expected entries come from
        // the same table as the menu.
        ModeTableSet.SelectRow(1, 0);
    }
    std::vector<int> row(7);
    {
        std::lock_guard lock(ModelMutex());
        for (int i = 0; i < 7; ++i) row[static_cast<std::size_t>(i)] = ModeTableSet.currentRow[i];
    }
    // The first source the row allows is picked at run time, which keeps the test independent of
    // the table's contents.
    int allowed = -1;
    for (int i = 0; i < 6; ++i)
        if (row[static_cast<std::size_t>(i)] && allowed < 0) allowed = i;
    ASSERT_GE(allowed, 0);
    Seen seen;
    // The choice must be scripted before the click, because the menu opens and is answered inside
    // it. Seen records the texts and enabled states on the way.
    ChooseFromNextMenu(CInPutDlg::ID_SECOND_SOURCE_FIRST + allowed, &seen);
    ClickButton(CInPutDlg::IDC_SECOND_SOURCE);
    ASSERT_EQ(seen.texts.size(), 7);
    EXPECT_EQ(seen.texts[0], QStringLiteral("S/PDIF"));
    EXPECT_EQ(seen.texts[6], QStringLiteral("OFF"));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(seen.enabled[static_cast<std::size_t>(i)], row[static_cast<std::size_t>(i)] != 0)
            << i;
    EXPECT_EQ(SecondSource(), allowed);
    EXPECT_EQ(inputpage::Unit2(4), allowed);
    EXPECT_EQ(host.calls, QStringList{kSendUnit2});

    host.calls.clear();
    ChooseFromNextMenu(CInPutDlg::ID_SECOND_SOURCE_LAST, nullptr);
    ClickButton(CInPutDlg::IDC_SECOND_SOURCE);
    EXPECT_EQ(SecondSource(), 6);
    // OFF is entry 6 in the menu and the model but 255 in the unit, so a change to one encoding
    // must keep the conversion between them.
    EXPECT_EQ(inputpage::Unit2(4), 255);
    EXPECT_EQ(host.calls, QStringList{kSendUnit2});
    // The same choice again sends nothing.
    host.calls.clear();
    p.ChooseSecondSource(6);
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(InputPageTest, ASourceThatDisallowsTheSecondSourceTurnsItOff) {
    CInPutDlg& p = Open();
    // Find a source whose row forbids a second source that another row allows.
    int second = -1, from = -1, to = -1;
    // Searches for a column k that is set in row s and clear in row t. The outer loops stop as
    // soon as second is found, so the first match wins.
    for (int s = 0; s < 6 && second < 0; ++s)
        for (int t = 0; t < 6 && second < 0; ++t)
            for (int k = 0; k < 6; ++k)
                if (ModeTableSet.table0[s][k] && !ModeTableSet.table0[t][k] && s != t) {
                    second = k, from = s, to = t;
                    break;
                }
    ASSERT_GE(second, 0);
    inputpage::Source() = from;
    // The source was written directly, without a button, so both the page and, below, the selected
    // table row have to be brought to it by hand.
    p.Refresh(0);
    {
        std::lock_guard lock(ModelMutex());
        ModeTableSet.SelectRow(from, 0);
    }
    p.ChooseSecondSource(second);
    // Without this the test could pass for the wrong reason: the second source has to be really on
    // before the switch can turn it off.
    ASSERT_EQ(inputpage::Unit2(4), second);
    p.OnSourceButton(to);
    EXPECT_EQ(SecondSource(), 6);
    EXPECT_EQ(inputpage::Unit2(4), 255);
}

// Three clicks, two sends: the first two-way click and the one-way click change byte 3, while the
// repeated two-way click does not.
TEST_F(InputPageTest, OneWayAndTwoWaySendOnlyAChange) {
    CInPutDlg& p = Open();
    ClickButton(CInPutDlg::IDC_TWO_WAY);
    EXPECT_EQ(inputpage::Unit2(3), 1);
    EXPECT_TRUE(p.Button(CInPutDlg::IDC_TWO_WAY)->GetCheck());
    EXPECT_FALSE(p.Button(CInPutDlg::IDC_ONE_WAY)->GetCheck());
    ClickButton(CInPutDlg::IDC_TWO_WAY);
    ClickButton(CInPutDlg::IDC_ONE_WAY);
    EXPECT_EQ(inputpage::Unit2(3), 0);
    EXPECT_EQ(host.count(kSendUnit2), 2);
}

TEST_F(InputPageTest, BypassAllAsksAndADeclineLeavesEveryBandAsItWas) {
    CInPutDlg& p = Open();
    Type(p.GainEdit(2), "3");
    Type(p.GainEdit(9), "-6");
    host.calls.clear();
    // Replies are queued ahead of the click because the question is asked and answered within it.
    Answer(platform::IDNO);
    ClickButton(CInPutDlg::IDC_BYPASS);
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(BandOf(1, 2).IsOff(), 0);
        // The typed -6 dB is gain code 140, which is 60 below the 200 the slider shows once the
        // band is bypassed: ten codes to a dB.
        EXPECT_EQ(BandOf(1, 9).GetGainCode(), 140);
    }
    EXPECT_FALSE(p.Button(CInPutDlg::IDC_BYPASS)->GetCheck());
    EXPECT_TRUE(host.calls.isEmpty());

    Answer(platform::IDYES);
    ClickButton(CInPutDlg::IDC_BYPASS);
    EXPECT_TRUE(p.Button(CInPutDlg::IDC_BYPASS)->GetCheck());
    EXPECT_TRUE(p.OffButton(2)->GetCheck());
    EXPECT_EQ(p.Slider(9)->GetValue(), 200);
    // One block request covers the whole input; the bands are not sent one by one.
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("SendMusicInputBlock 1 0")});

    Answer(platform::IDYES);
    ClickButton(CInPutDlg::IDC_BYPASS);  // restore
    EXPECT_FALSE(p.Button(CInPutDlg::IDC_BYPASS)->GetCheck());
    EXPECT_EQ(p.Slider(9)->GetValue(), 140);
    EXPECT_EQ(host.count(QStringLiteral("SendMusicInputBlock 1 0")), 2);
    // Three answers were queued and none is left, so the decline, the bypass and the restore each
    // asked their question.
    EXPECT_EQ(platform::ScriptedAnswers::pending(platform::ScriptedAnswers::KindMessageBox), 0);
}

TEST_F(InputPageTest, RestoringAFlatEqualiserAsksNothingAndSendsNothing) {
    CInPutDlg& p = Open();
    ASSERT_TRUE(p.Button(CInPutDlg::IDC_BYPASS)->GetCheck());  // every band at 0 dB
    Answer(platform::IDYES);                                   // would be taken by a question
    ClickButton(CInPutDlg::IDC_BYPASS);
    EXPECT_TRUE(p.Button(CInPutDlg::IDC_BYPASS)->GetCheck());
    EXPECT_TRUE(host.calls.isEmpty());
    // The queued reply is still there, which proves no question was asked; an empty call list
    // alone could not show that.
    EXPECT_EQ(platform::ScriptedAnswers::pending(platform::ScriptedAnswers::KindMessageBox), 1);
}

TEST_F(InputPageTest, ResetAndTheModeSwitchAskFirstAndResetTheInput) {
    CInPutDlg& p = Open();
    // The view's reset puts band 0 back; the page shows it once told.
    host.onReset = [&](int input) {
        {
            std::lock_guard lock(ModelMutex());
            BandOf(input, 0).SetFreqAll(20);
        }
        p.OnInputEqReset(input);
    };
    // Moves band 0 away from 20, so the reset to 20 can be seen on the spin control.
    Type(p.FreqEdit(0), "90");
    Answer(platform::IDNO);
    ClickButton(CInPutDlg::IDC_RESET);
    // Covers the typing as well: neither the frequency edit nor the declined reset may have logged
    // a request.
    EXPECT_TRUE(host.calls.isEmpty());
    Answer(platform::IDYES);
    ClickButton(CInPutDlg::IDC_RESET);
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("ResetInputEqFrequencies 1")});
    EXPECT_EQ(p.FreqSpin(0)->GetPos(), 20);

    host.calls.clear();
    Answer(platform::IDNO);
    ClickButton(CInPutDlg::IDC_EQ_MODE);
    EXPECT_FALSE(p.Button(CInPutDlg::IDC_EQ_MODE)->GetCheck());
    EXPECT_TRUE(p.FreqEdit(0)->isVisible());
    Answer(platform::IDYES);
    ClickButton(CInPutDlg::IDC_EQ_MODE);
    EXPECT_TRUE(p.Button(CInPutDlg::IDC_EQ_MODE)->GetCheck());
    EXPECT_FALSE(p.FreqEdit(0)->isVisible());
    // The mode switch is kept in this flag of the input: 1 goes with the checked button and hidden
    // frequency edits.
    EXPECT_EQ(In(1).GetEqBypass(), 1);
    // The mode switch goes through the same reset request as the reset button, so the hook above
    // runs for both.
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("ResetInputEqFrequencies 1")});
}

TEST_F(InputPageTest, TheEditLockDisablesEditingUntilASourceCommand) {
    inputpage::SetUnit5(inputpage::kUnit5EditLock, 1);
    CInPutDlg& p = Open();
    // The lock byte is set in unit 5 beforehand; this call is what carries it to the controls.
    p.ApplyEditLock();
    EXPECT_FALSE(p.GainEdit(0)->isEnabled());
    EXPECT_FALSE(p.Slider(0)->IsEnable());
    EXPECT_FALSE(p.Button(CInPutDlg::IDC_BYPASS)->isEnabled());
    EXPECT_FALSE(p.Graph()->isEnabled());
    paneltest::saveScreen(&p, "input_page_locked_en");
    ClickButton(CInPutDlg::IDC_SOURCE + 3);
    EXPECT_EQ(inputpage::Unit5(inputpage::kUnit5EditLock), 0);
    // Order matters here: the unlock in unit 5 goes out before the new source in unit 2.
    EXPECT_EQ(host.calls, (QStringList{kSendUnit5, kSendUnit2}));
    EXPECT_TRUE(p.GainEdit(0)->isEnabled());
    EXPECT_TRUE(p.Graph()->isEnabled());
    // The level-and-delay panel heard the lock byte as it was.
    ASSERT_EQ(host.levelDelay.count(WM_INPUT_SOURCE_SYNC), 1);
    // wParam carries the lock byte from before the click, 1, even though the click has cleared it
    // by now.
    EXPECT_EQ(host.levelDelay.messages[0].wParam, 1u);

    // With the lock set again, the already chosen source only clears it.
    inputpage::SetUnit5(inputpage::kUnit5EditLock, 1);
    host.calls.clear();
    ClickButton(CInPutDlg::IDC_SOURCE + 3);
    EXPECT_EQ(host.calls, QStringList{kSendUnit5});
}

TEST_F(InputPageTest, SyncAndRecheckFollowTheOtherPanelWithoutSending) {
    CInPutDlg& p = Open();
    // The level-and-delay panel chose AUX1 (the source it had before: Hi.Level).
    inputpage::Source() = 3;
    // Same layout as the message this page sends: wParam is the earlier lock byte, lParam the
    // earlier source.
    p.sendMessage(WM_INPUT_SOURCE_SYNC, 0, 1);
    EXPECT_FALSE(p.Button(CInPutDlg::IDC_SOURCE + 1)->GetCheck());
    EXPECT_TRUE(p.Button(CInPutDlg::IDC_SOURCE + 3)->GetCheck());
    EXPECT_EQ(p.CurrentInput(), &In(3));
    // The recheck moves the source from 3 to 0 and writes unit 2 itself, yet leaves the sending to
    // others.
    p.sendMessage(WM_INPUT_SOURCE_RECHECK, 0, 0);
    EXPECT_EQ(inputpage::Source(), 0);
    EXPECT_EQ(inputpage::Unit2(0), 0);
    EXPECT_EQ(p.CurrentInput(), &In(0));
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(InputPageTest, ASourceChangeHandlesTheViewsPendingMessagesButDropsATableRead) {
    Open();
    host.view.postMessage(WM_DEVICE_TABLE_READ, 0, 15);
    host.view.postMessage(WM_DEVICE_OUTPUTS_READ, 0, 0);
    ClickButton(CInPutDlg::IDC_SOURCE + 3);
    EXPECT_EQ(host.view.count(WM_DEVICE_OUTPUTS_READ), 1);
    // A last run of the queue shows that the table read was discarded, not merely put off until
    // after the source change.
    paneltest::pump();
    EXPECT_EQ(host.view.count(WM_DEVICE_TABLE_READ), 0);
}

TEST_F(InputPageTest, TheChineseInterfaceShowsItsTexts) {
    // Set before Open so that the page is built with the Chinese texts.
    ChineseUi = 1;
    CInPutDlg& p = Open();
    Seen seen;
    // Command 0 picks no entry; the menu is opened only to record its texts.
    ChooseFromNextMenu(0, &seen);
    ClickButton(CInPutDlg::IDC_SECOND_SOURCE);
    ASSERT_EQ(seen.texts.size(), 7);
    EXPECT_EQ(seen.texts[0], QStringLiteral("数字"));
    EXPECT_EQ(seen.texts[6], QStringLiteral("关闭"));
    EXPECT_TRUE(p.Button(CInPutDlg::IDC_GAIN_CAPTION)->GetCheck());
    Answer(platform::IDYES);
    ClickButton(CInPutDlg::IDC_EQ_MODE);
    paneltest::saveScreen(&p, "input_page_graphic_cn");
}

TEST_F(InputPageTest, SystemStateFromElsewhereShowsOnThePage) {
    CInPutDlg& p = Open();
    // The owner sets mode and source together (a preset, the processor): sent once, shown.
    p.SetModeAndSource(1, 4);
    EXPECT_EQ(inputpage::Unit2(0), 4);
    EXPECT_EQ(inputpage::Unit2(1), 1);
    EXPECT_EQ(host.calls, QStringList{kSendUnit2});
    EXPECT_FALSE(p.Button(CInPutDlg::IDC_SOURCE + 5)->isVisible());
    EXPECT_TRUE(p.ModeBar().Button(CInMode_Dlg::IDC_AUX2_4CH)->GetCheck());
    // System unit 2 changed under the page: two-way, no phone fitted.
    inputpage::SetUnit2(inputpage::kUnit2Crossover, 1);
    inputpage::SetUnit2(inputpage::kUnit2Fitted, 2);
    // Writing unit 2 directly does not touch the controls; this call reads it again and updates
    // the page and its mode bar.
    p.RefreshSystemState();
    EXPECT_TRUE(p.Button(CInPutDlg::IDC_TWO_WAY)->GetCheck());
    EXPECT_FALSE(p.Button(CInPutDlg::IDC_ONE_WAY)->GetCheck());
    EXPECT_FALSE(p.Button(CInPutDlg::IDC_SOURCE + 2)->isVisible());
    EXPECT_FALSE(p.ModeBar().Button(CInMode_Dlg::IDC_PHONE)->isVisible());
    // Mode 1 had hidden source 5, but the refresh with fitted value 2 shows it again while hiding
    // source 2.
    EXPECT_TRUE(p.Button(CInPutDlg::IDC_SOURCE + 5)->isVisible());
}
