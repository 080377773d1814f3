// Band editing on the output panel: typed and stepped frequency, Q and gain, the band's off
// button, ALL BYPASS, the EQ mode, Reset EQ, bands dragged on the graph and the gain sliders.
// Each edit reaches the current output's filter and the same band of every linked output, marks
// the band unit while the processor is online, and sends nothing else to the view.
#include "OutputPanelFixture.h"
#include "platform/AfxMessageBox.h"
#include "platform/Dialog.h"
#include "tests/support/WaitScale.h"

using namespace paneltest;

namespace {

class BandEditTest : public OutputPanelTest {
protected:
    void SetUp() override {
        OutputPanelTest::SetUp();
        // Outputs 2 and 4 are linked, output 3 is alone; output 2 is being edited, online.
        link(0b10100);
        CurrentOutputIndex = 2;
        ASSERT_EQ(panel->RefreshChannel(), 1);
        DeviceOnline = 1;
        clearFlags();
        view->calls.clear();
    }
    void clearFlags() {
        std::lock_guard lock(ModelMutex());
        for (int o = 0; o < 8; ++o) out(o)->ClearChanges(0);
    }
    int changed(int o, int b) const {
        std::lock_guard lock(ModelMutex());
        return band(o, b)->IsChanged();
    }
    void setGain(int o, int b, int code) {
        std::lock_guard lock(ModelMutex());
        band(o, b)->SetGainCode(code);
    }
    QPoint handleOf(int b) const {
        std::lock_guard lock(ModelMutex());
        const platform::CPoint c = band(2, b)->GetHandleRect().CenterPoint();
        return {c.x, c.y};
    }
};

}  // namespace

TEST_F(BandEditTest, ATypedFrequencyGoesToTheBandOfTheLinkGroupOnly) {
    type(5204, "1234");
    EXPECT_EQ(band(2, 4)->GetFreqB(), 1234);
    EXPECT_EQ(band(4, 4)->GetFreqB(), 1234);
    EXPECT_EQ(band(3, 4)->GetFreqB(), 50);
    EXPECT_EQ(changed(2, 4), 1);
    EXPECT_EQ(changed(4, 4), 1);
    EXPECT_EQ(changed(3, 4), 0);
    // Both highlights move to the edited band, and the output is marked edited.
    EXPECT_EQ(panel->FocusNumber(), number(4));
    EXPECT_EQ(number(4)->GetTextColor(), platform::RGB(7, 115, 211));
    // (The edit itself drops the highlighted look as the focus leaves it.)
    EXPECT_EQ(panel->HiliteEdit(), edit(5204));
    EXPECT_EQ(editedMarks(2), 1);
    // Nothing goes to the view as a message: the change flags send the band.
    EXPECT_TRUE(view->messages.empty());

    // An output outside any group changes alone.
    CurrentOutputIndex = 3;
    ASSERT_EQ(panel->RefreshChannel(), 1);
    type(5204, "777");
    EXPECT_EQ(band(3, 4)->GetFreqB(), 777);
    EXPECT_EQ(band(2, 4)->GetFreqB(), 1234);
    EXPECT_EQ(band(4, 4)->GetFreqB(), 1234);
}

TEST_F(BandEditTest, CommittingTheSameFrequencyChangesNothingButMovesTheHighlights) {
    panel->HighlightBandNumber(9, 1);
    type(5204, "50");
    EXPECT_EQ(changed(2, 4), 0);
    EXPECT_EQ(changed(4, 4), 0);
    EXPECT_EQ(panel->FocusNumber(), number(4));
    EXPECT_EQ(number(9)->GetTextColor(), platform::RGB(147, 156, 171));
    EXPECT_EQ(panel->HiliteEdit(), edit(5204));
    EXPECT_EQ(editedMarks(2), 1);
}

TEST_F(BandEditTest, QAndGainStepWithTheArrowKeysOfTheirEdits) {
    const int q = band(2, 6)->GetQCode();
    key(4506, Qt::Key_Up);
    EXPECT_EQ(band(2, 6)->GetQCode(), q + 1);
    EXPECT_EQ(band(4, 6)->GetQCode(), q + 1);
    EXPECT_EQ(changed(4, 6), 1);
    EXPECT_EQ(panel->HiliteEdit(), edit(4506));
    EXPECT_TRUE(edit(4506)->IsHighlighted());

    key(5006, Qt::Key_Up);  // 0.0 dB -> +0.1 dB
    EXPECT_EQ(band(2, 6)->GetGainCode(), 201);
    EXPECT_EQ(band(4, 6)->GetGainCode(), 201);
    EXPECT_EQ(slider(5106)->GetValue(), 201);
    EXPECT_EQ(xp(5326)->GetCheck(), 0);
    EXPECT_EQ(panel->HiliteEdit(), edit(5006));
}

TEST_F(BandEditTest, AGainOfZeroDecibelsSwitchesTheBandOffAndItsOffButtonCannotUndoThat) {
    EXPECT_EQ(xp(1976)->GetCheck(), 1);  // every band flat
    type(5005, "6");
    EXPECT_EQ(band(2, 5)->GetGainCode(), 260);
    EXPECT_EQ(band(4, 5)->GetGainCode(), 260);
    EXPECT_EQ(slider(5105)->GetValue(), 260);
    EXPECT_EQ(xp(5325)->GetCheck(), 0);
    EXPECT_EQ(xp(1976)->GetCheck(), 0);

    type(5005, "0");
    EXPECT_EQ(band(2, 5)->IsOff(), 1);
    EXPECT_EQ(band(4, 5)->IsOff(), 1);
    EXPECT_EQ(xp(5325)->GetCheck(), 1);
    EXPECT_EQ(text(5005), "0.0");
    EXPECT_EQ(xp(1976)->GetCheck(), 1);

    // At exactly 0 dB the band stays off whatever its button asks.
    clearFlags();
    click(xp(5325));
    EXPECT_EQ(band(2, 5)->IsOff(), 1);
    EXPECT_EQ(changed(2, 5), 0);
    EXPECT_EQ(xp(5325)->GetCheck(), 1);
}

TEST_F(BandEditTest, TheOffButtonSwitchesTheBandOfTheGroupOffAndBackOn) {
    setGain(2, 8, 260);
    setGain(4, 8, 260);
    ASSERT_EQ(panel->RefreshChannel(), 1);
    clearFlags();

    click(xp(5328));
    EXPECT_EQ(band(2, 8)->IsOff(), 1);
    EXPECT_EQ(band(4, 8)->IsOff(), 1);
    EXPECT_EQ(changed(4, 8), 1);
    EXPECT_EQ(xp(5328)->GetCheck(), 1);
    EXPECT_EQ(text(5008), "0.0");
    EXPECT_EQ(slider(5108)->GetValue(), 200);
    EXPECT_TRUE(hasFocus(5008));

    click(xp(5328));
    EXPECT_EQ(band(2, 8)->IsOff(), 0);
    EXPECT_EQ(band(4, 8)->IsOff(), 0);
    EXPECT_EQ(xp(5328)->GetCheck(), 0);
    EXPECT_EQ(text(5008), "6.0");
    EXPECT_EQ(slider(5108)->GetValue(), 260);
    EXPECT_EQ(editedMarks(2), 2);
}

TEST_F(BandEditTest, RestoringAnEqualiserOfFlatBandsAsksNothingAndSendsNothing) {
    ASSERT_EQ(xp(1976)->GetCheck(), 1);
    answer(platform::IDYES);  // would be taken if a question were asked
    click(xp(1976));
    EXPECT_EQ(pendingAnswers(), 1);
    EXPECT_EQ(xp(1976)->GetCheck(), 1);
    EXPECT_TRUE(view->calls.empty());
}

TEST_F(BandEditTest, AllBypassAcceptedSendsTheBlocksOfTheWholeGroup) {
    setGain(2, 3, 260);
    setGain(4, 3, 240);
    ASSERT_EQ(panel->RefreshChannel(), 1);
    ASSERT_EQ(xp(1976)->GetCheck(), 0);
    panel->HighlightBandNumber(3, 1);

    answer(platform::IDYES);
    click(xp(1976));
    EXPECT_EQ(pendingAnswers(), 0);
    EXPECT_EQ(xp(1976)->GetCheck(), 1);
    EXPECT_EQ(out(2)->IsEqFlat(), 1);
    EXPECT_EQ(out(4)->IsEqFlat(), 1);
    EXPECT_EQ(out(3)->IsEqFlat(), 1);  // flat anyway
    EXPECT_EQ(xp(5323)->GetCheck(), 1);
    EXPECT_EQ(text(5003), "0.0");
    EXPECT_EQ(panel->FocusNumber(), nullptr);
    const std::vector<HostCall> sends = {{"MuteOutputOnDevice", 2},
                                         {"SendOutputBlockUnlocked", 2},
                                         {"SendOutputBlock", 2},
                                         {"SendOutputBlock", 4},
                                         {"MarkEditedSinceLink", 2}};
    EXPECT_EQ(view->calls, sends);

    // Restoring brings every band's own state back, on the linked output too.
    view->calls.clear();
    answer(platform::IDYES);
    click(xp(1976));
    EXPECT_EQ(xp(1976)->GetCheck(), 0);
    EXPECT_EQ(band(2, 3)->GetGainCode(), 260);
    EXPECT_EQ(band(4, 3)->GetGainCode(), 240);
    EXPECT_EQ(text(5003), "6.0");
    EXPECT_EQ(slider(5103)->GetValue(), 260);
    EXPECT_EQ(xp(5323)->GetCheck(), 0);
    EXPECT_EQ(view->named("SendOutputBlock").size(), 2u);
}

TEST_F(BandEditTest, AllBypassDeclinedPutsTheBandsBackAndTouchesNoOtherOutput) {
    setGain(2, 3, 260);
    setGain(4, 3, 240);
    ASSERT_EQ(panel->RefreshChannel(), 1);
    answer(platform::IDNO);
    click(xp(1976));
    EXPECT_EQ(pendingAnswers(), 0);
    EXPECT_EQ(xp(1976)->GetCheck(), 0);
    EXPECT_EQ(band(2, 3)->IsOff(), 0);
    EXPECT_EQ(band(2, 3)->GetGainCode(), 260);
    EXPECT_EQ(band(4, 3)->GetGainCode(), 240);
    EXPECT_TRUE(view->calls.empty());
}

// While the question is up the window system may repaint the graph, which then draws the
// asked-for state; declined, the graph draws the bands as they are again.
TEST_F(BandEditTest, AllBypassDeclinedLeavesTheCurveAsItWas) {
    setGain(2, 17, 300);  // +10 dB at 1 kHz (grid point 136)
    ASSERT_EQ(panel->RefreshChannel(), 1);
    CCFStatic* graph = panel->m_pGraph;
    graph->repaint();
    const float boosted = out(2)->GetCurvePointsF()[136].y;

    std::vector<float> seen;  // the curve drawn while the question is up: at 1 kHz and 100 Hz
    platform::setMessageBoxHandler([&](const QString&, unsigned, int) {
        graph->repaint();  // a dialog over the graph: the graph is drawn again meanwhile
        seen = {out(2)->GetCurvePointsF()[136].y, out(2)->GetCurvePointsF()[56].y};
        return platform::IDNO;
    });
    click(xp(1976));
    platform::setMessageBoxHandler(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen[0], seen[1]) << "the question shows the bypassed, flat curve";
    EXPECT_GT(seen[0], boosted + 20) << "a boost is drawn higher up";
    EXPECT_EQ(band(2, 17)->GetGainCode(), 300);
    EXPECT_FLOAT_EQ(out(2)->GetCurvePointsF()[136].y, boosted) << "the last picture drawn";
    const QImage shown = graph->Picture();
    graph->repaint();
    EXPECT_EQ(graph->Picture(), shown);
}

TEST_F(BandEditTest, TheEqModeAsksFirstAndResetsTheFrequenciesThroughTheView) {
    answer(platform::IDNO);
    click(xp(5686));
    EXPECT_EQ(xp(5686)->GetCheck(), 0);
    EXPECT_EQ(out(2)->GetEqBypass(), 0);
    EXPECT_TRUE(view->named("ResetEqFrequencies").empty());
    EXPECT_TRUE(edit(5204)->editControl()->isEnabled());

    answer(platform::IDYES);
    click(xp(5686));
    EXPECT_EQ(pendingAnswers(), 0);
    EXPECT_EQ(xp(5686)->GetCheck(), 1);
    EXPECT_EQ(out(2)->GetEqBypass(), 1);
    EXPECT_EQ(out(4)->GetEqBypass(), 0);  // the mode stays with the current output
    EXPECT_EQ(view->named("ResetEqFrequencies").size(), 1u);
    EXPECT_FALSE(edit(5204)->editControl()->isEnabled());
    EXPECT_FALSE(edit(4504)->editControl()->isEnabled());
    EXPECT_TRUE(edit(5004)->editControl()->isEnabled());
}

TEST_F(BandEditTest, ResetEqAsksFirst) {
    answer(platform::IDNO);
    click(xp(5687));
    EXPECT_TRUE(view->named("ResetEqFrequencies").empty());
    answer(platform::IDYES);
    click(xp(5687));
    EXPECT_EQ(view->named("ResetEqFrequencies").size(), 1u);
}

TEST_F(BandEditTest, ABandDraggedOnTheGraphUpdatesItsColumnAndTheLinkGroup) {
    setGain(2, 17, 260);
    setGain(4, 17, 260);
    ASSERT_EQ(panel->RefreshChannel(), 1);
    clearFlags();
    CCFStatic* graph = panel->m_pGraph;
    const QPoint from = handleOf(17);
    auto move = [&](QPoint p, Qt::MouseButtons buttons) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), graph->mapToGlobal(QPointF(p)), Qt::NoButton,
                      buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(graph, &e);
    };
    move(from, Qt::NoButton);
    move(from, Qt::NoButton);
    QTest::mousePress(graph, Qt::LeftButton, {}, from);
    move(from + QPoint(40, 30), Qt::LeftButton);
    QTest::mouseRelease(graph, Qt::LeftButton, {}, from + QPoint(40, 30));
    // The graph reports on its 200 ms tick; after a release the panel takes the focus to the
    // band's gain edit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasFocus(5017); }, testsupport::ScaledWaitMs(10000)));
    const int f = band(2, 17)->GetFreqB();
    const int g = band(2, 17)->GetGainCode();
    EXPECT_NE(f, 1000);
    EXPECT_LT(g, 260);
    EXPECT_EQ(spin(5257)->Position(), f);
    EXPECT_EQ(spin(5057)->Position(), g);
    EXPECT_EQ(slider(5117)->GetValue(), g);
    EXPECT_EQ(band(4, 17)->GetFreqB(), f);
    EXPECT_EQ(band(4, 17)->GetGainCode(), g);
    EXPECT_EQ(band(4, 17)->GetQCode(), band(2, 17)->GetQCode());
    EXPECT_EQ(graph->m_bReleased, 0);
    EXPECT_EQ(panel->FocusNumber(), number(17));
    EXPECT_GE(editedMarks(2), 1);
}

// The report after a release repeats every 200 ms until the panel clears the graph's released
// flag: a report the panel cannot apply (a value its spin refuses) clears it too, or the
// question would come back five times a second.
TEST_F(BandEditTest, AGraphReportThePanelRefusesStillEndsTheRepeats) {
    {
        std::lock_guard lock(ModelMutex());
        band(2, 12)->SetBandwidthCode(400);  // beyond the Q spin's 0-295, as loaded and kept
    }
    CCFStatic* graph = panel->m_pGraph;
    graph->m_bReleased = 1;
    answer(platform::IDYES);
    panel->postMessage(WM_GRAPH_CHANGED, 12, GraphChannelOutput(2));
    pump();
    EXPECT_EQ(pendingAnswers(), 0);
    EXPECT_EQ(view->named("SendCommand98").size(), 1u);
    EXPECT_EQ(graph->m_bReleased, 0);

    // The same for a crossover report and for an item the panel does not know.
    for (const int item : {31, 40}) {
        graph->m_bReleased = 1;
        panel->postMessage(WM_GRAPH_CHANGED, static_cast<platform::WPARAM>(item),
                           GraphChannelOutput(2));
        pump();
        EXPECT_EQ(graph->m_bReleased, 0) << item;
    }
}

TEST_F(BandEditTest, AGraphReportCopiesTheBandEvenWhenTheLinkedBandsAgree) {
    // The linked band already holds the same values; the copy marks it anyway.
    panel->postMessage(WM_GRAPH_CHANGED, 12, GraphChannelOutput(2));
    pump();
    EXPECT_EQ(changed(4, 12), 1);
    EXPECT_EQ(changed(3, 12), 0);
    EXPECT_EQ(panel->HiliteEdit(), edit(5012));
}

TEST_F(BandEditTest, TheGainSliderEditsTheBandAndHandsTheFocusToItsEdit) {
    CBitmapSlider* s = slider(5109);
    s->setFocus(Qt::OtherFocusReason);
    pump();
    QTest::keyClick(s, Qt::Key_Up);
    pump();
    EXPECT_EQ(band(2, 9)->GetGainCode(), s->GetValue());
    EXPECT_NE(s->GetValue(), 200);
    EXPECT_EQ(band(4, 9)->GetGainCode(), s->GetValue());
    EXPECT_EQ(spin(5049)->Position(), s->GetValue());
    EXPECT_EQ(changed(4, 9), 1);
    EXPECT_EQ(xp(1976)->GetCheck(), 0);
    EXPECT_TRUE(hasFocus(5009));
}

TEST_F(BandEditTest, AFocusReportPutsTheKeyboardOnTheFilterField) {
    panel->postMessage(WM_FOCUS_BAND, 22, GraphChannelOutput(2));
    pump();
    EXPECT_TRUE(hasFocus(5022));
    EXPECT_EQ(panel->FocusNumber(), number(22));
    panel->postMessage(WM_FOCUS_BAND, 32, GraphChannelOutput(2));
    pump();
    EXPECT_TRUE(hasFocus(1005));
    EXPECT_EQ(panel->FocusNumber(), nullptr);
}
