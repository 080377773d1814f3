// The level-and-delay panel: building, loading and strip layout, levels, mutes, polarity, input
// sources and lamps.
#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/skin/BtnPng.h"
#include "controls/skin/SLamp.h"
#include "controls/skin/SpinBtn.h"
#include "controls/value/ControlMessages.h"
#include "model/Music_InData.h"
#include "tests/dialogs/LevelDelayFixture.h"

using namespace platform;
using dlgtest::FakeInputPage;
using dlgtest::LevelDelayTest;

namespace {

// Indexed by output; 0 means the output has no position. Outputs 6 and 7 are therefore unplaced,
// and output 2 is found under PositionButton(15), output 3 under 18 and output 5 under 23. Tests
// below rely on these pairs.
constexpr std::array<int, 8> kDefaultPositions = {6, 12, 15, 18, 22, 23, 0, 0};

}  // namespace

// Each language gets its own panel, opened and destroyed inside the loop. Controls are looked up
// by template id and cast to their class, so a missing control and one built under the wrong class
// both fail.
TEST_F(LevelDelayTest, BuildsFromItsTemplateInBothLanguages) {
    SetPositions({1, 7, 14, 17, 19, 20, 24, 0});
    for (bool chinese : {false, true}) {
        dlgtest::LanguageScope language(chinese);
        CLevel_Delay_Dlg& dlg = Open();
        dlg.ApplyLanguage();
        EXPECT_EQ(LevelDelayPanel, &dlg);
        EXPECT_EQ(dlg.size(), QSize(1283, 669));
        // Every control of the template is in place under its own class.
        for (int i = 0; i < 8; ++i) {
            EXPECT_NE(qobject_cast<CNumEdit*>(dlg.child(3030 + i)), nullptr) << i;
            EXPECT_NE(qobject_cast<CNumSpin*>(dlg.child(3040 + i)), nullptr) << i;
            EXPECT_NE(qobject_cast<CBitmapSlider*>(dlg.child(3050 + i)), nullptr) << i;
            EXPECT_NE(qobject_cast<CSLamp*>(dlg.child(4800 + i)), nullptr) << i;
            // Four button rows with one button per output, each id being the row's base plus the
            // output index: output 2 has 3062, 3072, 2793 and 2698.
            for (int id : {3060 + i, 3070 + i, 2791 + i, 2696 + i})
                EXPECT_NE(qobject_cast<CBitButton*>(dlg.child(id)), nullptr) << id;
        }
        // The fifteen delay fields belong to positions, not outputs. Field k ties together three
        // ids: the edit 6000 + k, its step overlay 5800 + k and its spin 6020 + k.
        for (int k = 0; k < 15; ++k) {
            auto* edit = qobject_cast<CNumEdit*>(dlg.child(6000 + k));
            ASSERT_NE(edit, nullptr);
            EXPECT_NE(dynamic_cast<CSpinBtn*>(edit->Overlay()), nullptr) << k;
            EXPECT_EQ(edit->Overlay()->OverlayWindow()->ctrlId(), 5800 + k);
            auto* spin = qobject_cast<CNumSpin*>(dlg.child(6020 + k));
            ASSERT_NE(spin, nullptr);
            EXPECT_EQ(spin->GetSpinType(), 2);
        }
        for (int id = 6040; id <= 6063; ++id)
            EXPECT_NE(qobject_cast<CBtnPng*>(dlg.child(id)), nullptr);
        for (int id = 6800; id <= 6811; ++id)
            EXPECT_NE(qobject_cast<CBtnPng*>(dlg.child(id)), nullptr);
        for (int id : {2568, 3000, 3001, 3002, 3003, 3004, 3005})
            EXPECT_NE(qobject_cast<CNumEdit*>(dlg.child(id)), nullptr) << id;
        EXPECT_EQ(dlg.OutputEdit(0)->GetWindowText(), "0.0dB");
        EXPECT_EQ(dlg.DelayEdit(0)->GetWindowText(), "0.000");
        // The input strips without a music input behind them take no input.
        EXPECT_FALSE(dlg.InputSlider(4)->IsEnable());
        EXPECT_FALSE(dlg.InputEdit(5)->isEnabled());
        // Entry 6 + i feeds the lamp of output i. The low bits count green segments and 0x40 adds
        // the amber one, so output 0 gets 2 and output 6 gets 0x48, which gives the saved screen a
        // different picture per lamp.
        for (int i = 0; i < 8; ++i) SystemStatusTable[6 + i] = (i + 2) | (i > 5 ? 0x40 : 0);
        dlg.RefreshLamps();
        dlgtest::saveScreen(dlg, chinese ? "linkdlgs_level_delay_cn" : "linkdlgs_level_delay_en");
        // Destroying the panel has to clear the global pointer as well, or it would dangle until
        // the next round opens a panel.
        panel.reset();
        EXPECT_EQ(LevelDelayPanel, nullptr);
    }
    // The lamp test expects output 1 to be dark without writing its entry; the 3 left there by
    // this test would light its first segment.
    for (int i = 0; i < 8; ++i) SystemStatusTable[6 + i] = 0;
}

// Loading happens in Open(), so the data gets its unusual values first. Each one differs from what
// its neighbours show, which ties a control to the right output or input.
TEST_F(LevelDelayTest, LoadsLevelsStatesAndLabelsFromTheData) {
    SetPositions({6, 12, 15, 18, 22, 23, 0, 99});  // 99: a position byte no table knows
    Out(1).SetLevel(300);
    Out(1).SetOn(0);
    Out(2).SetPolarity(1);
    data->GetMusicIn(3)->SetLevel(420);
    {
        // The system units are touched under the model mutex. The inner braces release it before
        // Open() runs the panel's loading code.
        std::lock_guard lock(ModelMutex());
        SystemUnit5.masterVolume.set(50);
        SystemUnit5.masterOn = 0;
        LinkGroupsChanged = 1;
    }
    CLevel_Delay_Dlg& dlg = Open();
    EXPECT_EQ(dlg.OutputSpin(1)->Position(), 300);
    EXPECT_EQ(dlg.OutputSlider(1)->GetValue(), 300);
    EXPECT_EQ(dlg.OnButton(1)->GetCheck(), 0);
    EXPECT_EQ(dlg.OnButton(0)->GetCheck(), 1);
    EXPECT_EQ(dlg.PolarityButton(2)->GetCheck(), 1);
    EXPECT_EQ(dlg.InputSlider(3)->GetValue(), 420);
    EXPECT_EQ(dlg.MasterEdit()->GetValue(), 50);
    EXPECT_EQ(dlg.MasterButton()->GetCheck(), 0);
    EXPECT_TRUE(dlg.LinkMark()->isVisibleTo(&dlg));
    // Loading fills the controls without selecting an output; -1 stands for no selection.
    EXPECT_EQ(dlg.SelectedOutput(), -1);
    // The position label shows the output's position, and follows the language.
    dlg.PositionLabel(2)->setEnabled(false);
    // The shown bitmap is read only after a forced repaint, since it reports the face last
    // painted. Output 2 is at position 15, and the two expected numbers lie 15 above 4200 in
    // English and 15 above 4230 in Chinese.
    dlg.PositionLabel(2)->repaint();
    EXPECT_EQ(dlg.PositionLabel(2)->GetShownBitmap(), 4215);
    ChineseUi = 1;
    dlg.ApplyLanguage();
    dlg.PositionLabel(2)->repaint();
    EXPECT_EQ(dlg.PositionLabel(2)->GetShownBitmap(), 4245);
    dlg.PositionLabel(7)->repaint();
    EXPECT_EQ(dlg.PositionLabel(7)->GetShownBitmap(), 4230);  // blank
    // Position 99 maps to no delay field, so callers of DelaySlotEdit() must expect null.
    EXPECT_EQ(dlg.DelaySlotEdit(7), nullptr);
}

TEST_F(LevelDelayTest, AnOutputWithoutPositionShowsOnlyItsLabelAndCover) {
    SetPositions(kDefaultPositions);
    CLevel_Delay_Dlg& dlg = Open();
    // One placed and one unplaced output run through the same checks. The cover is the inverse of
    // the strip's controls, while the position label stays visible in both cases.
    for (int i : {0, 6}) {
        const bool placed = i == 0;
        EXPECT_EQ(dlg.OutputEdit(i)->isVisibleTo(&dlg), placed) << i;
        EXPECT_EQ(dlg.OutputSlider(i)->isVisibleTo(&dlg), placed);
        EXPECT_EQ(dlg.OnButton(i)->isVisibleTo(&dlg), placed);
        EXPECT_EQ(dlg.PolarityButton(i)->isVisibleTo(&dlg), placed);
        EXPECT_EQ(dlg.Lamp(i)->isVisibleTo(&dlg), placed);
        EXPECT_EQ(dlg.Cover(i)->isVisibleTo(&dlg), !placed);
        EXPECT_TRUE(dlg.PositionLabel(i)->isVisibleTo(&dlg));
        EXPECT_EQ(dlg.DelaySlotEdit(i) != nullptr, placed);
    }
    // Exactly the delay fields of the six positions in use are shown.
    int shown = 0;
    // The count equals the number of placed outputs only because these six positions use different
    // fields; positions 2 and 4, for example, would share one.
    for (int k = 0; k < 15; ++k) shown += dlg.DelayEdit(k)->isVisibleTo(&dlg) ? 1 : 0;
    EXPECT_EQ(shown, 6);
}

TEST_F(LevelDelayTest, InputStripsFollowTheOptionalInputs) {
    CLevel_Delay_Dlg& dlg = Open();
    std::array<QRect, 6> slot;
    // The geometry right after opening serves as the reference for the six slots. It is captured
    // before the loop because refreshing moves the sliders.
    for (int j = 0; j < 6; ++j) slot[j] = dlg.InputSlider(j)->geometry();
    struct Case {
        int optional;
        std::array<int, 6> slotOf;  // -1: hidden
    };
    // Bit 0 of the setting shows input 2 and bit 1 shows input 0; the visible inputs then close up
    // to the left. With setting 1, input 0 is hidden, so input 3 moves to slot 2.
    const Case cases[] = {
        {0, {-1, 0, -1, 1, 2, 3}},
        {1, {-1, 0, 1, 2, 3, 4}},
        // S/PDIF keeps slot 0; Hi.Level, AUX1, AUX2 and AUX3 in 1-4; slot 5 stays empty.
        {2, {0, 1, -1, 2, 3, 4}},
        {3, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard lock(ModelMutex());
            SystemUnit2.optionalInputs = static_cast<std::uint8_t>(c.optional);
        }
        dlg.RefreshInputSection();
        for (int j = 0; j < 6; ++j) {
            const bool shown = c.slotOf[j] >= 0;
            EXPECT_EQ(dlg.InputSlider(j)->isVisibleTo(&dlg), shown) << c.optional << " " << j;
            EXPECT_EQ(dlg.InputEdit(j)->isVisibleTo(&dlg), shown);
            EXPECT_EQ(dlg.SourceButton(j)->isVisibleTo(&dlg), shown);
            // A hidden strip has no slot (-1), so its geometry is not compared; the index would
            // also be out of range.
            if (shown) {
                EXPECT_EQ(dlg.InputSlider(j)->geometry(), slot[c.slotOf[j]]) << j;
            }
        }
    }
    // The analog channel mode decides AUX2 and AUX3.
    SelectedInputPage = 1;
    // The last case left all six strips visible, so the strips missing from here on were hidden by
    // this call. Page 1 keeps AUX2 and drops AUX3; page 2 drops AUX2 too.
    dlg.ShowAuxStrips();
    EXPECT_TRUE(dlg.InputEdit(4)->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.InputEdit(5)->isVisibleTo(&dlg));
    SelectedInputPage = 2;
    dlg.ShowAuxStrips();
    EXPECT_FALSE(dlg.InputEdit(4)->isVisibleTo(&dlg));
    SelectedInputPage = 0;
}

TEST_F(LevelDelayTest, ALevelChangeSwitchesAnOffOutputOnEvenAtOff) {
    SetPositions(kDefaultPositions);
    Out(3).SetOn(0);
    CLevel_Delay_Dlg& dlg = Open();
    DeviceOnline = 1;
    // Cleared after opening, so the mark found at the end can only come from the commit.
    Out(3).SetMainChanged(0);
    // Level 0 is a real edit, shown as OFF, yet it still switches the output on: the on state and
    // the level are stored separately.
    Commit(dlg.OutputEdit(3), 0);
    EXPECT_EQ(Out(3).GetLevel(), 0);
    EXPECT_EQ(Out(3).GetOn(), 1);
    EXPECT_EQ(dlg.OnButton(3)->GetCheck(), 1);
    EXPECT_EQ(dlg.OutputSlider(3)->GetValue(), 0);
    EXPECT_EQ(dlg.OutputEdit(3)->GetWindowText(), "OFF");
    EXPECT_EQ(Out(3).IsMainChanged(), 1);  // marked for the change scan while online
    EXPECT_EQ(dlg.SelectedOutput(), 3);
}

TEST_F(LevelDelayTest, ALevelEditOnALinkedOutputChangesOnlyThatOutput) {
    SetPositions(kDefaultPositions);
    // Outputs with the same number are linked, here 2 and 3.
    SetLinkGroups({0, 1, 2, 2, 4, 5, 6, 7});
    Out(3).SetLevel(250);
    CLevel_Delay_Dlg& dlg = Open();
    // 111 exists only in the spin, while the data holds 250. Seeing 250 after the commit shows
    // that the partner's field was reloaded from its own data rather than left alone or given 480.
    dlg.OutputSpin(3)->SetPos(111);  // stale text in the partner's field
    Commit(dlg.OutputEdit(2), 480);
    EXPECT_EQ(Out(2).GetLevel(), 480);
    EXPECT_EQ(Out(3).GetLevel(), 250);
    EXPECT_EQ(dlg.OutputSpin(3)->Position(), 250);  // the partner shows its own level
    // The highlight covers the whole link group, although the edit does not: both members'
    // position buttons are checked and unlinked output 1 at position 12 is not.
    EXPECT_EQ(dlg.PositionButton(15)->GetCheck(), 1);
    EXPECT_EQ(dlg.PositionButton(18)->GetCheck(), 1);
    EXPECT_EQ(dlg.PositionButton(12)->GetCheck(), 0);
}

TEST_F(LevelDelayTest, AnInputGainGoesToItsMusicInput) {
    CLevel_Delay_Dlg& dlg = Open();
    DeviceOnline = 1;
    CMusic_InData& music = *data->GetMusicIn(2);
    music.SetMainChanged(0);
    Commit(dlg.InputEdit(2), 350);
    EXPECT_EQ(music.GetLevel(), 350);
    EXPECT_EQ(music.GetMainChanged(), 1);
    EXPECT_EQ(dlg.InputSlider(2)->GetValue(), 350);
    // The text is in tenths of a decibel below the full level of 600: (350 - 600) / 10 = -25.0.
    EXPECT_EQ(dlg.InputEdit(2)->GetWindowText(), "-25.0dB");
    // AUX2 and AUX3 have no music input: a commit there changes none.
    Commit(dlg.InputEdit(4), 100);
    // 100 is a level that none of the four music inputs holds at this point, so finding it would
    // mean the commit was routed to one of them.
    for (int j = 0; j < 4; ++j) EXPECT_NE(data->GetMusicIn(j)->GetLevel(), 100) << j;
}

TEST_F(LevelDelayTest, OnOffAndPolarityToggleTheirOwnOutputOnly) {
    SetPositions(kDefaultPositions);
    SetLinkGroups({0, 0, 2, 3, 4, 5, 6, 7});
    CLevel_Delay_Dlg& dlg = Open();
    dlg.OnButton(0)->Click();  // offline: stored, not marked for sending
    EXPECT_EQ(Out(0).GetOn(), 0);
    EXPECT_EQ(Out(0).IsMainChanged(), 0);
    EXPECT_EQ(dlg.OnButton(0)->GetCheck(), 0);
    EXPECT_EQ(Out(1).GetOn(), 1);
    DeviceOnline = 1;
    // Three clicks step the polarity 0, 1, 0, 1. An odd count ends in the inverted state and also
    // exercises switching back.
    dlg.PolarityButton(0)->Click();
    dlg.PolarityButton(0)->Click();
    dlg.PolarityButton(0)->Click();
    EXPECT_EQ(Out(0).GetPolarity(), 1);
    EXPECT_EQ(Out(0).IsMainChanged(), 1);
    EXPECT_EQ(dlg.PolarityButton(0)->GetCheck(), 1);
    EXPECT_EQ(Out(1).GetPolarity(), 0);
    EXPECT_EQ(dlg.SelectedOutput(), 0);
    // The owner's copy of the on state reaches the partners.
    dlg.CopyOnToLinked(0, 0);
    EXPECT_EQ(Out(1).GetOn(), 0);
    EXPECT_EQ(dlg.OnButton(1)->GetCheck(), 0);
}

TEST_F(LevelDelayTest, MasterVolumeUnmutesAndMutingKeepsTheVolume) {
    {
        std::lock_guard lock(ModelMutex());
        SystemUnit5.masterVolume.set(60);
        SystemUnit5.masterOn = 0;
    }
    CLevel_Delay_Dlg& dlg = Open();
    // Starting muted at 60, one commit both stores 40 and turns the master on, and asks for unit 5
    // once.
    Commit(dlg.MasterEdit(), 40);
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(SystemUnit5.masterVolume.get(), 40);
        EXPECT_EQ(SystemUnit5.masterOn, 1);
    }
    EXPECT_EQ(dlg.MasterButton()->GetCheck(), 1);
    EXPECT_EQ(dlg.MasterSlider()->GetValue(), 40);
    EXPECT_EQ(view.unit5Requests, std::vector<int>{1});

    Commit(dlg.MasterEdit(), 40);  // unchanged: nothing asked
    EXPECT_EQ(view.unit5Requests.size(), 1u);

    dlg.MasterButton()->Click();
    // Taken after the click, so the handler ran without the test holding the mutex. It then stays
    // locked to the end of the test.
    std::lock_guard lock(ModelMutex());
    EXPECT_EQ(SystemUnit5.masterOn, 0);
    EXPECT_EQ(SystemUnit5.masterVolume.get(), 40);
    EXPECT_EQ(dlg.MasterButton()->GetCheck(), 0);
    EXPECT_EQ(view.unit5Requests.size(), 2u);
}

TEST_F(LevelDelayTest, SlidersEditWhileDraggedAndReleaseMovesTheFocus) {
    SetPositions(kDefaultPositions);
    CLevel_Delay_Dlg& dlg = Open();
    dlg.MasterEdit()->setFocus();
    CBitmapSlider* slider = dlg.OutputSlider(4);
    // SetValue() moves only the slider. The messages sent by hand play the part of the drag, with
    // the control id in the first parameter: 3050 + 4 for output 4.
    slider->SetValue(350);
    dlg.sendMessage(WM_SLIDER_TRACKING, 3054, slider->GetPos());
    EXPECT_EQ(Out(4).GetLevel(), 350);
    EXPECT_EQ(dlg.OutputSpin(4)->Position(), 350);
    // Tracking already stores the level but leaves the focus on the master field. Only the release
    // message moves it, to the output's own field 3030 + 4.
    EXPECT_EQ(FocusedId(), 2568);
    slider->SetValue(360);
    dlg.sendMessage(WM_SLIDER_CHANGED, 3054, slider->GetPos());
    EXPECT_EQ(Out(4).GetLevel(), 360);
    EXPECT_EQ(FocusedId(), 3034);

    // Set away from 100 first, so that the release has a real change to store. Input sliders use
    // ids from 3020 and their fields ids from 3000, so 3021 leads to 3001.
    data->GetMusicIn(1)->SetLevel(600);
    dlg.InputSlider(1)->SetValue(100);
    dlg.sendMessage(WM_SLIDER_CHANGED, 3021, dlg.InputSlider(1)->GetPos());
    EXPECT_EQ(data->GetMusicIn(1)->GetLevel(), 100);
    EXPECT_EQ(FocusedId(), 3001);
    // AUX2 and AUX3 address no music input: their disabled strips take nothing.
    dlg.sendMessage(WM_SLIDER_CHANGED, 3024, 0);
    EXPECT_EQ(FocusedId(), 3001);
}

TEST_F(LevelDelayTest, MouseOverAnOnOffButtonSelectsItsOutput) {
    SetPositions(kDefaultPositions);
    CLevel_Delay_Dlg& dlg = Open();
    // This message carries the control id in the second parameter, unlike the slider messages.
    // 3070 + 2 is the on/off button of output 2, at position 15.
    dlg.sendMessage(WM_CONTROL_MOUSEOVER, 0, 3072);
    EXPECT_EQ(dlg.SelectedOutput(), 2);
    EXPECT_EQ(dlg.PositionButton(15)->GetCheck(), 1);
    dlg.sendMessage(WM_CONTROL_MOUSEOVER, 0, 3075);
    EXPECT_EQ(dlg.SelectedOutput(), 5);
    EXPECT_EQ(dlg.PositionButton(15)->GetCheck(), 0);
    EXPECT_EQ(dlg.PositionButton(23)->GetCheck(), 1);
    dlg.sendMessage(WM_CONTROL_MOUSEOVER, 0, 3030);  // a field: nothing
    EXPECT_EQ(dlg.SelectedOutput(), 5);
}

// The source clicked is already the current one, so the source is neither stored nor sent again.
// What remains is to clear the edit lock, send unit 5 and tell the input page.
TEST_F(LevelDelayTest, SelectingTheCurrentSourceSendsOnlyTheClearedEditLock) {
    {
        std::lock_guard lock(ModelMutex());
        SystemUnit5.inputEditLock = 1;
    }
    SelectedInputMode = 1;
    CLevel_Delay_Dlg& dlg = Open();
    dlg.RefreshInputSection();
    dlg.SourceButton(1)->repaint();
    EXPECT_EQ(dlg.SourceButton(1)->GetCheck(), 1);
    EXPECT_EQ(dlg.SourceButton(1)->GetShownBitmap(), 4841);  // the dark face while locked

    dlg.SourceButton(1)->Click();
    // The page is told by a posted message, which arrives only once the event queue has run.
    dlgtest::pump();
    ASSERT_EQ(page.posted.size(), 1u);
    EXPECT_EQ(page.posted[0].msg, CLevel_Delay_Dlg::WM_INPUT_SOURCE_SYNC);
    EXPECT_EQ(page.posted[0].wParam, 1u);  // the lock as it was
    EXPECT_EQ(page.posted[0].lParam, 1);
    EXPECT_EQ(view.systemCommands, (std::vector<std::pair<int, int>>{{5, 0}}));
    EXPECT_TRUE(page.selected.empty());
    std::lock_guard lock(ModelMutex());
    EXPECT_EQ(SystemUnit5.inputEditLock, 0);
}

TEST_F(LevelDelayTest, SelectingAnotherSourceStoresAndSendsIt) {
    SelectedInputMode = 1;
    SelectedInputPage = 2;
    CLevel_Delay_Dlg& dlg = Open();
    dlg.RefreshInputSection();
    dlg.SourceButton(3)->Click();
    EXPECT_EQ(SelectedInputMode, 3);
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(SystemUnit2.inputMode, 3);  // byte 0: the input source
    }
    for (int j = 0; j < 4; ++j) EXPECT_EQ(dlg.SourceButton(j)->GetCheck(), j == 3 ? 1 : 0);
    // The page receives the new source together with the current input page, 2. The command that
    // goes out names unit 2, which holds the source, where clearing the lock names unit 5.
    EXPECT_EQ(page.selected, (std::vector<std::pair<int, int>>{{3, 2}}));
    EXPECT_EQ(view.systemCommands, (std::vector<std::pair<int, int>>{{2, 0}}));

    // AUX2 leaves the four checked buttons all unchecked.
    dlg.SourceButton(4)->Click();
    EXPECT_EQ(SelectedInputMode, 4);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(dlg.SourceButton(j)->GetCheck(), 0);

    // Without an input page the source is still stored and sent.
    view.page = nullptr;
    dlg.SourceButton(0)->Click();
    EXPECT_EQ(SelectedInputMode, 0);
    EXPECT_EQ(view.systemCommands.back(), std::make_pair(2, 0));
    SelectedInputMode = 0;
    SelectedInputPage = 0;
}

TEST_F(LevelDelayTest, SyncFromTheInputPageRefreshesWhatChanged) {
    SelectedInputMode = 2;
    CLevel_Delay_Dlg& dlg = Open();
    dlg.RefreshInputSection();
    SelectedInputMode = 3;  // the page changed the source
    // Both messages name a source in the second parameter. The recheck names 2 while 3 is in
    // force, so it is ignored and button 2 stays checked; the sync refreshes the buttons even for
    // a source that is no longer current.
    dlg.sendMessage(CLevel_Delay_Dlg::WM_INPUT_SOURCE_RECHECK, 0, 2);  // not the source now
    EXPECT_EQ(dlg.SourceButton(2)->GetCheck(), 1);
    dlg.sendMessage(CLevel_Delay_Dlg::WM_INPUT_SOURCE_SYNC, 0, 2);
    EXPECT_EQ(dlg.SourceButton(2)->GetCheck(), 0);
    EXPECT_EQ(dlg.SourceButton(3)->GetCheck(), 1);
    {
        std::lock_guard lock(ModelMutex());
        SystemUnit5.inputEditLock = 1;
    }
    // Here the source has not changed, only the lock. The refresh must still pick that up, giving
    // button 3 its locked face, 4840 + 3.
    dlg.sendMessage(CLevel_Delay_Dlg::WM_INPUT_SOURCE_SYNC, 0, 3);
    dlg.SourceButton(3)->repaint();
    EXPECT_EQ(dlg.SourceButton(3)->GetShownBitmap(), 4843);
    SelectedInputMode = 0;
}

TEST_F(LevelDelayTest, LampsShowTheStatusReply) {
    SetPositions(kDefaultPositions);
    CLevel_Delay_Dlg& dlg = Open();
    SystemStatusTable[6 + 2] = 0x45;  // five green segments and the amber one
    dlg.RefreshLamps();
    // 0x45 is 0x40 plus 5: segments 0 to 4 are green and segment 9 is the amber one. Segments 5 to
    // 8 must stay dark.
    for (int s = 0; s < CSLamp::SegmentCount; ++s)
        EXPECT_EQ(dlg.Lamp(2)->IsLit(s), s < 5 || s == 9) << s;
    EXPECT_FALSE(dlg.Lamp(1)->IsLit(0));
    // Clearing darkens the lamps although the status table still holds 0x45, so another
    // RefreshLamps() would light them again.
    dlg.ClearLamps();
    EXPECT_FALSE(dlg.Lamp(2)->IsLit(0));
    SystemStatusTable[6 + 2] = 0;
}

TEST_F(LevelDelayTest, AStoredLevelOutOfRangeAsksAndIsClamped) {
    SetPositions(kDefaultPositions);
    Out(0).SetLevel(700);
    // The question comes up while the panel loads, so the answer is queued before Open(). No
    // answer pending afterwards proves that it was asked, and 700 is then cut to the limit of 600.
    ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, IDYES);
    CLevel_Delay_Dlg& dlg = Open();
    EXPECT_EQ(ScriptedAnswers::pending(ScriptedAnswers::KindMessageBox), 0);
    EXPECT_EQ(dlg.OutputSpin(0)->Position(), 600);
    // The panel goes on loading whatever the answer.
    EXPECT_TRUE(dlg.OutputEdit(5)->isVisibleTo(&dlg));
}
