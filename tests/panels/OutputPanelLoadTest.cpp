// Loading the current output into the panel: every control shows the data object's values, a
// stored value outside a control's range asks the user and either stops the load (and queues the
// default-data command) or is clamped, channel selection, the slider thumbs of graphic mode.
#include "OutputPanelFixture.h"
#include "controls/value/ValueType.h"
#include "platform/Dialog.h"

using namespace paneltest;

namespace {

// The colour of a thumb's active face: the pass-band face is green, the cut-off face the accent
// blue. Only the pixels that the focused look changes are counted.
enum class Accent { Green, Blue };
Accent ActiveThumbAccent(CBitmapSlider* s) {
    const QImage idle = s->grab().toImage();
    s->SetFocusState(true);
    const QImage face = s->grab().toImage();
    s->SetFocusState(false);
    int green = 0, blue = 0;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x) {
            const QColor c = face.pixelColor(x, y);
            if (c == idle.pixelColor(x, y)) continue;
            if (c.green() > c.blue() + 30) ++green;
            if (c.blue() > c.green() + 30) ++blue;
        }
    return green > blue ? Accent::Green : Accent::Blue;
}

}  // namespace

TEST_F(OutputPanelTest, RefreshShowsEveryValueOfTheCurrentOutput) {
    CKTV_OutData* o = out(2);
    {
        std::lock_guard lock(ModelMutex());
        o->GetBand(4)->SetFreq(1234, 0);
        o->GetBand(4)->SetBandwidthCode(50);
        o->GetBand(4)->SetGainCode(260);
        // Band 7 is switched off but keeps a gain of +6 dB.
        o->GetBand(7)->SetGainCode(260);
        o->GetBand(7)->SetOff(1);
        o->GetHpf()->SetFreq(80, 0);
        o->GetHpf()->SetSlope(0, 0);
        o->GetLpf()->SetFreq(5000, 0);
        o->GetLpf()->SetSlope(7, 0);
        o->GetLpf()->SetFamily(1, 0);
    }
    o->SetLevel(450);
    o->SetDelay(96);
    o->SetPolarity(1);
    o->SetOn(0);
    o->SetLimitAttack(50);
    o->SetLimitRelease(100);
    CurrentOutputIndex = 2;
    ASSERT_EQ(panel->RefreshChannel(), 1);

    EXPECT_EQ(text(5204), "1234");
    EXPECT_EQ(spin(4544)->Position(), 50);
    EXPECT_EQ(text(5004), "6.0");
    EXPECT_EQ(slider(5104)->GetValue(), 260);
    EXPECT_EQ(xp(5324)->GetCheck(), 0);
    // The bypassed band: "0.0", 200 in spin and slider, BY checked, whatever gain it keeps.
    EXPECT_EQ(text(5007), "0.0");
    EXPECT_EQ(spin(5047)->Position(), 200);
    EXPECT_EQ(slider(5107)->GetValue(), 200);
    EXPECT_EQ(xp(5327)->GetCheck(), 1);
    // The graph reports band drags to the panel and shows the current output.
    EXPECT_EQ(panel->m_pGraph->GetChannelCode(), GraphChannelOutput(2));

    EXPECT_EQ(text(1004), "80Hz");
    EXPECT_EQ(text(1005), "5000Hz");
    // A 12 dB/Oct high-pass hides its family list; the low-pass at OFF shows its own.
    EXPECT_TRUE(combo(1010)->isHidden());
    EXPECT_FALSE(combo(1011)->isHidden());
    EXPECT_EQ(combo(1013)->GetWindowText(), "OFF");
    EXPECT_EQ(combo(1011)->GetCurSel(), 1);

    EXPECT_EQ(text(2827), "-15.0dB");
    EXPECT_EQ(slider(2826)->GetPos(), 450);
    EXPECT_EQ(spin(2828)->Position(), 96);
    EXPECT_EQ(edit(2817)->GetValue(), 96);
    EXPECT_EQ(bit(2825)->GetCheck(), 1);
    EXPECT_EQ(slider(2853)->GetThumbID(), 1179);
    EXPECT_EQ(bit(1001)->GetCheck(), 1);  // checked: the output is off
    EXPECT_EQ(spin(2848)->Position(), 50);
    EXPECT_EQ(spin(2849)->Position(), 100);
    EXPECT_EQ(panel->itemText(COutputDlg::IDC_CAPTION), "CH3");
    EXPECT_EQ(panel->HiliteEdit(), nullptr);
    EXPECT_EQ(panel->FocusNumber(), nullptr);
}

TEST_F(OutputPanelTest, TheDelayShowsInTheChosenUnit) {
    out(0)->SetDelay(480);  // 10 ms
    DelayUnitIndex = 1;
    ASSERT_EQ(panel->RefreshChannel(), 1);
    EXPECT_EQ(edit(2817)->GetType(), NUM_DELAY_CM);
    EXPECT_EQ(combo(4001)->GetCurSel(), 1);
    EXPECT_EQ(edit(2817)->GetValue(), 480);
    EXPECT_EQ(text(2817).toInt(), 346);  // 10 ms at the default air temperature
}

TEST_F(OutputPanelTest, ARefusedStoredValueStopsTheLoadAndQueuesTheDefaultData) {
    // A gain of +13 dB lies outside the band gain range (code 330 > 320).
    {
        std::lock_guard lock(ModelMutex());
        out(0)->GetBand(3)->SetGainCode(330);
    }
    out(0)->SetLevel(123);
    SetChannelSpeakerType(6, 1);  // a position the buttons do not show yet
    answer(platform::IDYES);
    EXPECT_EQ(panel->RefreshAll(), 0);
    EXPECT_EQ(pendingAnswers(), 0);
    EXPECT_EQ(view->named("SendCommand98").size(), 1u);
    // Nothing after the refused band was loaded, and the buttons were not rebuilt.
    EXPECT_NE(slider(2826)->GetPos(), 123);
    EXPECT_TRUE(png(4605)->isHidden());
}

TEST_F(OutputPanelTest, AStoredValueKeptByTheUserIsClampedAndTheLoadGoesOn) {
    {
        std::lock_guard lock(ModelMutex());
        out(0)->GetBand(3)->SetGainCode(330);
        // A slope index beyond the list is taken as the nearest item, without a question.
        out(0)->GetLpf()->SetSlope(9, 0);
    }
    out(0)->SetLevel(123);
    SetChannelSpeakerType(6, 1);
    answer(platform::IDNO);
    EXPECT_EQ(panel->RefreshAll(), 1);
    EXPECT_EQ(pendingAnswers(), 0);
    EXPECT_TRUE(view->named("SendCommand98").empty());
    EXPECT_EQ(spin(5043)->Position(), 320);
    EXPECT_EQ(text(5003), "12.0");
    EXPECT_EQ(combo(1013)->GetCurSel(), 7);
    EXPECT_EQ(slider(2826)->GetPos(), 123);
    EXPECT_FALSE(png(4605)->isHidden());
}

// The limiter codes a processor holds (attack 0-6 for the fine times, up to 206; release index
// 0-5) load without a question.
TEST_F(OutputPanelTest, TheLimiterCodesOfAProcessorLoadWithoutAQuestion) {
    const std::pair<int, int> codes[] = {{0, 0}, {4, 3}, {6, 5}, {20, 20}, {206, 5}};
    for (const auto& [attack, release] : codes) {
        out(0)->SetLimitAttack(attack);
        out(0)->SetLimitRelease(release);
        answer(platform::IDYES);  // would restore the defaults if a question were asked
        EXPECT_EQ(panel->RefreshAll(), 1) << attack << " " << release;
        EXPECT_EQ(pendingAnswers(), 1) << attack << " " << release;
        platform::ScriptedAnswers::clear();
        EXPECT_EQ(spin(2848)->Position(), attack);
        EXPECT_EQ(spin(2849)->Position(), release);
    }
    EXPECT_TRUE(view->named("SendCommand98").empty());
}

// However many of its values are out of range, a load asks once, and the answer stands for all
// of them; the next load asks again.
TEST_F(OutputPanelTest, ALoadWithManyBadValuesAsksOnce) {
    {
        std::lock_guard lock(ModelMutex());
        for (int b = 0; b < 31; b += 2) out(0)->GetBand(b)->SetGainCode(330);
    }
    answer(platform::IDNO);
    answer(platform::IDNO);
    EXPECT_EQ(panel->RefreshAll(), 1);
    EXPECT_EQ(pendingAnswers(), 1);
    for (int b = 0; b < 31; b += 2) EXPECT_EQ(spin(5040 + b)->Position(), 320) << b;
    EXPECT_TRUE(view->named("SendCommand98").empty());

    EXPECT_EQ(panel->RefreshChannel(), 1);
    EXPECT_EQ(pendingAnswers(), 0);
}

TEST_F(OutputPanelTest, LoadChannelLoadsTheEqualiserOnly) {
    {
        std::lock_guard lock(ModelMutex());
        out(0)->GetBand(10)->SetGainCode(150);
        out(0)->GetHpf()->SetFreq(500, 0);
    }
    out(0)->SetLevel(300);
    panel->HighlightBandNumber(4, 1);
    panel->LoadChannel();
    EXPECT_EQ(text(5010), "-5.0");
    EXPECT_EQ(xp(1976)->GetCheck(), 0);
    EXPECT_NE(text(1004), "500Hz");
    EXPECT_NE(slider(2826)->GetPos(), 300);
    EXPECT_EQ(panel->FocusNumber(), nullptr);
}

TEST_F(OutputPanelTest, GraphicModeMarksTheBandsTheCrossoverCutsOff) {
    {
        std::lock_guard lock(ModelMutex());
        out(0)->GetHpf()->SetFreq(100, 0);
        out(0)->GetLpf()->SetFreq(10000, 0);
    }
    ASSERT_EQ(panel->RefreshChannel(), 1);
    // Parametric: every band the pass-band face.
    for (int b : {0, 10, 30}) EXPECT_EQ(ActiveThumbAccent(slider(5100 + b)), Accent::Green) << b;
    for (int b : {0, 10}) EXPECT_TRUE(edit(5200 + b)->isEnabled());

    out(0)->SetEqBypass(1);
    ASSERT_EQ(panel->RefreshChannel(), 1);
    EXPECT_EQ(xp(5686)->GetCheck(), 1);
    // 20-80 Hz and 12.5-20 kHz lie outside 100 Hz - 10 kHz.
    for (int b : {0, 6, 28, 30}) EXPECT_EQ(ActiveThumbAccent(slider(5100 + b)), Accent::Blue) << b;
    for (int b : {7, 15, 27}) EXPECT_EQ(ActiveThumbAccent(slider(5100 + b)), Accent::Green) << b;
    // Frequency and Q are fixed in graphic mode; the gain stays editable.
    for (int b : {0, 15}) {
        EXPECT_FALSE(edit(5200 + b)->editControl()->isEnabled());
        EXPECT_FALSE(edit(4500 + b)->editControl()->isEnabled());
        EXPECT_TRUE(edit(5000 + b)->editControl()->isEnabled());
    }
}

TEST_F(OutputPanelTest, SelectChannelLoadsTheOutputAndMovesTheRouteMarksOfBothGroups) {
    link(0b0101);  // outputs 0 and 2
    link(0b1010);  // outputs 1 and 3
    out(1)->SetLevel(222);

    panel->SelectChannel(0);  // the current output: nothing happens
    EXPECT_NE(slider(2826)->GetPos(), 222);
    EXPECT_EQ(view->routeChecked, (std::array<int, 8>{}));

    view->routeChecked = {1, 0, 1, 0, 0, 0, 0, 0};
    view->routeSelected = view->routeChecked;
    panel->SelectChannel(1);
    EXPECT_EQ(CurrentOutputIndex, 1);
    EXPECT_EQ(slider(2826)->GetPos(), 222);
    EXPECT_EQ(view->routeChecked, (std::array<int, 8>{0, 1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(view->routeSelected, (std::array<int, 8>{0, 1, 0, 1, 0, 0, 0, 0}));
}

TEST_F(OutputPanelTest, TheInputSourceIndicatorFollowsTheSourceAndTheLanguage) {
    CBitButton* indicator = bit(COutputDlg::IDC_INPUT_SOURCE);
    auto shown = [&] {
        indicator->setEnabled(false);
        indicator->show();
        indicator->repaint();
        const int id = indicator->GetShownBitmap();
        indicator->hide();
        return id;
    };
    panel->SetInputSourceBitmap(3);
    EXPECT_EQ(shown(), 455);
    ChineseUi = 1;
    panel->SetInputSourceBitmap(3);
    EXPECT_EQ(shown(), 462);
    // A source beyond the seven known ones is taken as the nearest.
    panel->SetInputSourceBitmap(40);
    EXPECT_EQ(shown(), 465);
}

TEST_F(OutputPanelTest, TheDelayRowOfTheSettingsRecordLoadsOnlyWhenItExists) {
    {
        std::lock_guard lock(ModelMutex());
        SystemSettings.fill(0);
        SystemSettings[16] = 0x2C;  // row 1, output 0: 300 steps
        SystemSettings[17] = 0x01;
        SystemSettings[64] = 1;
    }
    EXPECT_EQ(panel->LoadDelayFromSettings(), 1);
    for (int id : {4013, 4014, 4015}) EXPECT_EQ(spin(id)->Position(), 300);
    // A row number beyond the record's four rows loads nothing.
    {
        std::lock_guard lock(ModelMutex());
        SystemSettings[64] = 200;
    }
    EXPECT_EQ(panel->LoadDelayFromSettings(), 1);
    EXPECT_EQ(spin(4013)->Position(), 300);
}

TEST_F(OutputPanelTest, ABadCurrentOutputOrNoDataSetLeavesEveryHandlerHarmless) {
    CurrentOutputIndex = 9;
    EXPECT_EQ(panel->RefreshAll(), 1);
    type(5204, "1234");
    click(xp(5321));
    click(bit(2825));
    panel->ApplyGraphDrag(3);
    panel->OnDelayStep(4013, 1);
    panel->OnLinkGroupsChanged(12);
    panel->SelectChannel(-3);
    for (int o = 0; o < 8; ++o) EXPECT_EQ(band(o, 4)->GetFreqB(), 50);

    COutputDlg bare;
    ASSERT_TRUE(bare.create());
    CurrentOutputIndex = 0;
    EXPECT_EQ(bare.RefreshAll(), 1);
    bare.SetBandGain(3);
    bare.ToggleAllBypass();
    bare.OnPolarity();
    bare.SetChannelOn(0, 0);
    EXPECT_EQ(out(0)->GetOn(), 1);
}

TEST(OutputPanelLifetime, AClosedPanelLeavesNoSliderBehindInTheFilters) {
    InitParameterModel();
    CKTV_Data data;
    {
        COutputDlg panel;
        ASSERT_TRUE(panel.create());
        panel.BindDataSet(&data);
        ASSERT_EQ(panel.RefreshAll(), 1);
        std::lock_guard lock(ModelMutex());
        ASSERT_NE(data.GetOutput(0)->GetBand(5)->GetNotifyWnd(), nullptr);
    }
    std::lock_guard lock(ModelMutex());
    for (int b = 0; b < 31; ++b) EXPECT_EQ(data.GetOutput(0)->GetBand(b)->GetNotifyWnd(), nullptr);
}
