// The output page of the main view online against the simulated processor: bands dragged on the
// response graph land on whole decibels and keep their frequency while dragged up and down, and
// what the processor holds loads with one question at most.
#include "tests/shell/ShellTestSupport.h"

#include "controls/value/CFStatic.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "model/Conversions.h"
#include "model/Filter.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "panels/OutputDlg.h"
#include "panels/PanelMessages.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>

using namespace shelltest;

namespace {

class ViewGraphEdit : public SimViewFixture {
protected:
    void SetUp() override {
        SimViewFixture::SetUp();
        CurrentOutputIndex = 0;
        CurrentPage = 1;
    }

    CCFStatic* Graph() const { return view->OutputPanel()->m_pGraph; }
    CFilter* Band(int b) const { return view->GetData()->GetOutput(0)->GetBand(b); }
    QPoint HandleOf(int b) const {
        std::lock_guard lock(ModelMutex());
        const platform::CPoint c = Band(b)->GetHandleRect().CenterPoint();
        return {c.x, c.y};
    }
    // The graph window's y of a gain.
    int RowOf(double db) const {
        std::lock_guard lock(ModelMutex());
        return GainToPixel(db, Band(0)->GetPlotHeight()) + 10;
    }
    void Move(QPoint p, Qt::MouseButtons buttons) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), Graph()->mapToGlobal(QPointF(p)), Qt::NoButton,
                      buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(Graph(), &e);
    }
    // Grabs band b's handle where it stands and lets it go at `to`.
    void DragBand(int b, QPoint to) {
        const QPoint from = HandleOf(b);
        Move(from, Qt::NoButton);
        Move(from, Qt::NoButton);
        QTest::mousePress(Graph(), Qt::LeftButton, {}, from);
        Move(to, Qt::LeftButton);
        QTest::mouseRelease(Graph(), Qt::LeftButton, {}, to);
    }
    int Questions(const MessageBoxWatcher& boxes) const {
        return boxes.count(CNumSpin::kRestoreQuestion);
    }
};

}  // namespace

TEST_F(ViewGraphEdit, ABandDraggedOntoAGridLineTakesItsValueAndKeepsItsFrequency) {
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    ASSERT_TRUE(view->OutputPanel()->isVisible());
    const int b = 17;
    const int freq = Band(b)->GetFreqB();

    // Up onto the +6 dB line and down onto the 0 dB line, grabbed afresh each time.
    for (int round = 0; round < 3; ++round) {
        DragBand(b, QPoint(HandleOf(b).x(), RowOf(6.0)));
        EXPECT_DOUBLE_EQ(Band(b)->GetGain(), 6.0) << round;
        EXPECT_EQ(Band(b)->GetFreqB(), freq) << round;
        if (round == 0) {
            ASSERT_TRUE(waitUntil([&] { return view->OutputPanel()->HiliteEdit() != nullptr; }));
            view->grab().save(screensFolder() + "/mainview_band_dragged_to_6db.png");
        }
        DragBand(b, QPoint(HandleOf(b).x(), RowOf(0.0)));
        EXPECT_EQ(Band(b)->IsOff(), 1) << round << ": the 0 dB line is flat";
        EXPECT_EQ(Band(b)->GetGainCode(), 200) << round;
        EXPECT_EQ(Band(b)->GetFreqB(), freq) << round;
    }
    // The processor ends with the band flat on its own frequency.
    DragBand(b, QPoint(HandleOf(b).x(), RowOf(-3.0)));
    EXPECT_DOUBLE_EQ(Band(b)->GetGain(), -3.0);
    EXPECT_TRUE(waitUntil([&] {
        const BandRecord& r = simulator.state().current.outputs[0].bands[b];
        return r.gain.get() == 170 + 400 && r.frequency.get() == freq;
    }));
    // The column shows it, and the graph's report after the release has stopped.
    EXPECT_TRUE(waitUntil([&] { return Graph()->m_bReleased == 0; }));
    auto* gain = qobject_cast<CNumEdit*>(view->OutputPanel()->child(5000 + b));
    ASSERT_NE(gain, nullptr);
    EXPECT_TRUE(waitUntil([&] { return gain->GetWindowText() == "-3.0"; }));
}

TEST_F(ViewGraphEdit, TheLimiterCodesAProcessorHoldsLoadWithoutAQuestion) {
    simulator.edit([](sim::SimDeviceState& s) {
        for (int o = 0; o < 8; ++o) {
            s.current.outputs[o].limitAttack.set(static_cast<std::uint16_t>(o % 7));
            s.current.outputs[o].limitRelease.set(static_cast<std::uint16_t>(o % 6));
        }
    });
    MessageBoxWatcher boxes(platform::IDNO);
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(Questions(boxes), 0) << boxes.texts().join(" | ").toStdString();
    auto* attack = qobject_cast<CNumSpin*>(view->OutputPanel()->child(2848));
    auto* release = qobject_cast<CNumSpin*>(view->OutputPanel()->child(2849));
    ASSERT_NE(attack, nullptr);
    ASSERT_NE(release, nullptr);
    for (int o : {3, 5, 0}) {
        view->sendMessage(WM_SELECT_OUTPUT, static_cast<platform::WPARAM>(o), 0);
        ASSERT_TRUE(waitUntil([&] { return CurrentOutputIndex == o; }));
        EXPECT_EQ(attack->Position(), o % 7) << o;
        EXPECT_EQ(release->Position(), o % 6) << o;
    }
    EXPECT_EQ(Questions(boxes), 0);
}

TEST_F(ViewGraphEdit, APresetWithManyBadValuesAsksOncePerLoad) {
    // Every other band of output 1 holds a gain far above +12 dB.
    simulator.edit([](sim::SimDeviceState& s) {
        for (int b = 0; b < 31; b += 2) s.current.outputs[0].bands[b].gain.set(1000);
    });
    MessageBoxWatcher boxes(platform::IDNO);
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(Questions(boxes), 1) << boxes.texts().join(" | ").toStdString();

    // The same preset saved to a file and loaded from it: one more question.
    QTemporaryDir folder;
    const QString path = folder.filePath("bad.jssh");
    auto choose = [&](int command) {
        PopupChooser chooser([command](const auto&) { return command; });
        QTest::mouseClick(view->child(CLTM372View::IDC_PRESET_MENU), Qt::LeftButton, {},
                          QPoint(5, 5));
        ASSERT_EQ(chooser.shown.size(), 1u);
    };
    platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindSaveFile, path);
    choose(CLTM372View::ID_FILE_SAVE);
    ASSERT_TRUE(QFileInfo::exists(path));
    platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindOpenFile, path);
    choose(CLTM372View::ID_FILE_LOAD);
    EXPECT_TRUE(waitUntil([&] { return Questions(boxes) >= 2; }));
    QCoreApplication::processEvents();  // whatever the load left queued asks nothing more
    EXPECT_EQ(Questions(boxes), 2) << boxes.texts().join(" | ").toStdString();
}
