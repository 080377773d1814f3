// Band edits on the input equaliser page as the user makes them: typed, stepped, dragged on the
// slider or the graph, switched off; each reaching the music input of the current source and
// marking its unit only when the value changed; the highlights and the keyboard walk.
#include "tests/panels/InPutDlgFixture.h"

#include "controls/skin/FontStatic.h"
#include "controls/value/CFStatic.h"
#include "tests/support/WaitScale.h"

using namespace inputtest;

namespace {

// Drives the input equaliser page through widgets and messages, then checks that the model's band,
// the page's controls and the highlight or focus agree. The fixture selects source 1, so edits are
// expected in input 1, and each test opens its own page. Gain travels as a code where 200 is 0 dB
// and ten steps make 1 dB. Model reads made while the page is open take the model mutex; the
// counter below takes it too and is also called with it held, so that mutex has to be recursive.
int FlagsRaised(CMusic_InData& in) {
    std::lock_guard lock(ModelMutex());
    int n = 0;
    // The comparison turns whatever non-zero number a band returns into one, so the sum counts
    // bands.
    for (int b = 0; b < 31; ++b) n += in.GetBand(b)->IsChanged() != 0;
    return n;
}

}  // namespace

TEST_F(InputPageTest, TypedValuesReachTheBandOfTheCurrentInputAndMarkIt) {
    DeviceOnline = 1;
    CInPutDlg& p = Open();
    Type(p.FreqEdit(4), "2500");
    // With no key pressed the selected old text is not replaced, so leaving the field commits what
    // was already there.
    Type(p.QEdit(4), "");  // nothing typed: nothing changes
    Type(p.GainEdit(4), "-3.5");
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(BandOf(1, 4).GetFreqB(), 2500);
        // -3.5 dB is 200 - 35 = 165, and the slider below must show the same code.
        EXPECT_EQ(BandOf(1, 4).GetGainCode(), 165);
        EXPECT_NE(BandOf(1, 4).IsChanged(), 0);
        // The other inputs keep theirs.
        EXPECT_NE(BandOf(0, 4).GetFreqB(), 2500);
        EXPECT_EQ(BandOf(0, 4).IsChanged(), 0);
    }
    EXPECT_EQ(p.Slider(4)->GetValue(), 165);
    EXPECT_EQ(p.HighlightedNumber(), p.BandNumber(4));
    EXPECT_EQ(p.HighlightedEdit(), p.GainEdit(4));
    EXPECT_TRUE(host.calls.isEmpty());  // band edits send through the change flags only
}

TEST_F(InputPageTest, CommittingTheSameFrequencyChangesNothingButMovesTheHighlights) {
    DeviceOnline = 1;
    CInPutDlg& p = Open();
    // Reading the position first makes the typed text equal to the band's present value, whatever
    // the default is.
    const int freq = p.FreqSpin(6)->GetPos();
    Type(p.FreqEdit(6), QString::number(freq));
    EXPECT_EQ(FlagsRaised(In(1)), 0);
    EXPECT_EQ(p.HighlightedNumber(), p.BandNumber(6));
    EXPECT_EQ(p.HighlightedEdit(), p.FreqEdit(6));
}

TEST_F(InputPageTest, ArrowKeysStepTheQAndTheGain) {
    DeviceOnline = 1;
    CInPutDlg& p = Open();
    const int q = p.QSpin(2)->GetPos();
    p.QEdit(2)->editControl()->setFocus();
    QTest::keyClick(p.QEdit(2)->editControl(), Qt::Key_Up);
    // The step may reach the model some time after the key press, so the test polls until band and
    // spin agree and a flag is up.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            std::lock_guard lock(ModelMutex());
            return BandOf(1, 2).GetQCode() == p.QSpin(2)->GetPos() && FlagsRaised(In(1)) != 0;
        },
        testsupport::ScaledWaitMs(10000)));
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(BandOf(1, 2).GetQCode(), p.QSpin(2)->GetPos());
    }
    // Agreement alone would also hold if neither had moved; this shows that the key really stepped
    // the value.
    EXPECT_NE(p.QSpin(2)->GetPos(), q);
    EXPECT_NE(FlagsRaised(In(1)), 0);
}

TEST_F(InputPageTest, DraggingASliderEditsTheGainAndReleasingFocusesTheField) {
    DeviceOnline = 1;
    CInPutDlg& p = Open();
    CBitmapSlider* s = p.Slider(7);
    const QPoint top(s->width() - 10, 6);
    // The press lands at half height and the move goes to 6 pixels below the top edge, so the drag
    // can only raise the gain.
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(s->width() - 10, s->height() / 2));
    QTest::mouseMove(s, top);
    QTest::mouseRelease(s, Qt::LeftButton, {}, top);
    paneltest::pump();
    int gain = 0;
    {
        std::lock_guard lock(ModelMutex());
        gain = BandOf(1, 7).GetGainCode();
    }
    EXPECT_GT(gain, 300);  // near the top: near +12 dB
    EXPECT_EQ(p.GainSpin(7)->GetPos(), gain);
    EXPECT_EQ(FocusedField(), CInPutDlg::kBandIds.gain + 7);
    // Slider reports from other ids change nothing and still answer 1.
    EXPECT_EQ(p.sendMessage(WM_SLIDER_CHANGED, CInPutDlg::kBandIds.slider + 31, 0), 1);
    EXPECT_EQ(p.sendMessage(WM_SLIDER_TRACKING, 3849, 0), 1);
}

TEST_F(InputPageTest, ZeroDecibelsSwitchTheBandOffAndItStaysOff) {
    CInPutDlg& p = Open();
    Type(p.GainEdit(5), "4");
    EXPECT_FALSE(p.OffButton(5)->GetCheck());
    Type(p.GainEdit(5), "0");
    EXPECT_TRUE(p.OffButton(5)->GetCheck());
    EXPECT_EQ(p.GainEdit(5)->editControl()->text(), QStringLiteral("0.0"));
    // A band at 0 dB has no gain to bring back, so the click leaves the button checked and only
    // moves the focus to the gain field.
    Click(p.OffButton(5));
    EXPECT_TRUE(p.OffButton(5)->GetCheck());
    EXPECT_EQ(FocusedField(), CInPutDlg::kBandIds.gain + 5);

    // A band with gain goes off and comes back with its gain.
    Type(p.GainEdit(8), "5");
    Click(p.OffButton(8));
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_NE(BandOf(1, 8).IsOff(), 0);
    }
    // While off, the slider shows 200, but the 5 dB is kept: switching on again gives 200 + 50 =
    // 250.
    EXPECT_EQ(p.Slider(8)->GetValue(), 200);
    Click(p.OffButton(8));
    EXPECT_FALSE(p.OffButton(8)->GetCheck());
    EXPECT_EQ(p.Slider(8)->GetValue(), 250);
}

TEST_F(InputPageTest, GraphReportsOfAnotherSourceAreIgnored) {
    CInPutDlg& p = Open();
    {
        std::lock_guard lock(ModelMutex());
        // Written straight into the model, so the slider keeps its old value until a graph message
        // makes the page read the band again.
        BandOf(1, 9).SetGainCode(280);
    }
    // The streamed part runs only when the check fails, that is when the pointer is not null.
    ASSERT_EQ(p.HighlightedNumber(), nullptr) << p.HighlightedNumber()->ctrlId();
    p.sendMessage(WM_GRAPH_CHANGED, 9, 2);  // input 2's graph
    p.sendMessage(WM_FOCUS_BAND, 9, 0);
    EXPECT_NE(p.Slider(9)->GetValue(), 280);
    EXPECT_EQ(p.HighlightedNumber(), nullptr);
    p.sendMessage(WM_GRAPH_CHANGED, 9, 1);
    EXPECT_EQ(p.Slider(9)->GetValue(), 280);
    EXPECT_EQ(p.HighlightedEdit(), p.GainEdit(9));
    // The first parameter is the band and the second the source, here the current one, so the
    // message is obeyed.
    p.sendMessage(WM_FOCUS_BAND, 3, 1);
    EXPECT_EQ(p.HighlightedNumber(), p.BandNumber(3));
    EXPECT_EQ(FocusedField(), CInPutDlg::kBandIds.gain + 3);
}

TEST_F(InputPageTest, DraggingABandOnTheGraphMovesItsColumn) {
    DeviceOnline = 1;
    CInPutDlg& p = Open();
    CCFStatic* graph = p.Graph();
    p.sendMessage(WM_FOCUS_BAND, 6, 1);
    // The handle's rectangle is read from the band after this redraw, and an empty one ends the
    // test because there would be no place to press.
    graph->Redraw(6);
    // Band 6's handle, dragged up and to the right.
    QRect handle;
    {
        std::lock_guard lock(ModelMutex());
        handle = BandOf(1, 6).GetHandleRect().toQRect();
    }
    ASSERT_FALSE(handle.isEmpty());
    const QPoint from = handle.center();
    const QPoint to = from + QPoint(40, -40);
    // The graph must see the pointer come over the handle before the button goes down.
    QTest::mouseMove(graph, from);
    QTest::mousePress(graph, Qt::LeftButton, {}, from);
    // Eight moves of 5 pixels right and 5 up, the last landing exactly on the release point.
    for (int i = 1; i <= 8; ++i) QTest::mouseMove(graph, from + (to - from) * i / 8);
    QTest::mouseRelease(graph, Qt::LeftButton, {}, to);
    // The graph reports the drag on its own timer; the page then shows the band's new values.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            std::lock_guard lock(ModelMutex());
            const int g = BandOf(1, 6).GetGainCode();
            return g > 200 && p.GainSpin(6)->GetPos() == g && p.Slider(6)->GetValue() == g &&
                   p.FreqSpin(6)->GetPos() == BandOf(1, 6).GetFreqB();
        },
        testsupport::ScaledWaitMs(10000)));
    int freq = 0, gain = 0;
    {
        std::lock_guard lock(ModelMutex());
        freq = BandOf(1, 6).GetFreqB();
        gain = BandOf(1, 6).GetGainCode();
        EXPECT_NE(BandOf(1, 6).IsChanged(), 0);
    }
    EXPECT_GT(gain, 200);
    EXPECT_EQ(p.FreqSpin(6)->GetPos(), freq);
    EXPECT_EQ(p.GainSpin(6)->GetPos(), gain);
    EXPECT_EQ(p.Slider(6)->GetValue(), gain);
}

TEST_F(InputPageTest, KeysWalkTheFieldsOfTheShownBands) {
    struct Case {
        int graphic;
        int from;
        Qt::Key key;
        int to;
    };
    // Each row has 15 fields, starting at 3550, 3600 and 3650. Tab runs along a row into the next,
    // so 3564 leads to 3600. Return goes down a column and then to the top of the next band, so
    // 3652 leads to 3553. In the graphic layout only the 3650 row is shown, and both keys stay in
    // it.
    const Case cases[] = {
        {0, 3550, Qt::Key_Tab, 3551},    {0, 3564, Qt::Key_Tab, 3600},
        {0, 3614, Qt::Key_Tab, 3650},    {0, 3664, Qt::Key_Tab, 3550},
        {0, 3550, Qt::Key_Return, 3600}, {0, 3600, Qt::Key_Return, 3650},
        {0, 3652, Qt::Key_Return, 3553}, {0, 3664, Qt::Key_Return, 3550},
        {1, 3664, Qt::Key_Tab, 3650},    {1, 3655, Qt::Key_Return, 3656},
    };
    CInPutDlg& p = Open();
    for (const Case& c : cases) {
        p.ApplyEqLayout(c.graphic);
        // Layout and mode button are set together so that they agree for each case.
        p.Button(CInPutDlg::IDC_EQ_MODE)->SetCheck(c.graphic);
        auto* from = qobject_cast<CNumEdit*>(p.child(c.from));
        ASSERT_NE(from, nullptr);
        from->editControl()->setFocus();
        paneltest::pump();
        QTest::keyClick(from->editControl(), c.key);
        paneltest::pump();
        EXPECT_EQ(FocusedField(), c.to) << c.from << " " << c.key;
    }
    // The left walk, as the graph's keys ask for it.
    p.ApplyEqLayout(0);
    // The last cases left the graphic layout on, where the first two rows are hidden.
    p.Button(CInPutDlg::IDC_EQ_MODE)->SetCheck(0);
    for (auto [from, to] : {std::pair{3550, 3664}, {3600, 3564}, {3650, 3614}, {3610, 3609}}) {
        // The starting field travels in the message, so it needs no focus beforehand; 3550 wraps
        // round to 3664.
        p.sendMessage(WM_FOCUS_NEXT, static_cast<platform::WPARAM>(from), VK_LEFT);
        paneltest::pump();
        EXPECT_EQ(FocusedField(), to) << from;
    }
    // Escape leaves the page open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    paneltest::pump();
    EXPECT_TRUE(p.isVisible());
}
