// A gesture on the output page (a band's handle or the high-pass corner dragged on the graph, a
// band slider dragged, a spin's arrow held down, an arrow key held on a band slider) that
// something cuts before the hand lets go: a box the program raises by itself, or "Connection
// failure!". The hand lets go (or its key repeats) while the cut holds the window, so the program
// never sees the release. The gesture ends where the cut began: the value stays, the processor
// ends up holding it, and the pointer moved afterwards with no button held (or the key's further
// repeats) changes nothing.
//
// The reconnect's read-back beginning under a gesture is no cut: that read-back takes no window,
// so the gesture goes on through it, and the processor ends up holding where the hand let go.
#include "tests/shell/SimAppFixture.h"

#include "controls/skin/BitmapSlider.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/DropList.h"
#include "controls/skin/DropWnd.h"
#include "controls/value/CFStatic.h"
#include "controls/value/NumSpin.h"
#include "model/Filter.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "panels/OutputDlg.h"
#include "platform/AfxMessageBox.h"

#include <QCursor>
#include <QKeyEvent>

using namespace shelltest;

namespace {

const QString kConnectionFailure = QStringLiteral("Connection failure!");
const QString kProgramsBox = QStringLiteral("A box the program raised by itself");

enum class Gesture { GraphBand, GraphCrossover, BandSlider, SpinHeld, KeyHeld };
enum class Cut { ProgramBox, ConnectionFailure, ReadBack };

struct Row {
    Gesture gesture;
    Cut cut;
};

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    static const char* const gestures[] = {"GraphBand", "GraphCrossover", "BandSlider", "SpinHeld",
                                           "KeyHeld"};
    static const char* const cuts[] = {"ProgramBox", "ConnectionFailure", "ReadBack"};
    return std::string(gestures[static_cast<int>(info.param.gesture)]) + "_" +
           cuts[static_cast<int>(info.param.cut)];
}

// While it lives: when a box shows with `text`, the hand acts once the box holds the main window
// (lets the mouse go over it, or keeps its key down), then the box is answered.
class HandDuringBox : public QObject {
public:
    HandDuringBox(QString text, std::function<void()> hand)
        : m_text(std::move(text)), m_hand(std::move(hand)) {
        qApp->installEventFilter(this);
    }
    ~HandDuringBox() override { qApp->removeEventFilter(this); }

    bool acted = false;
    bool blocked = false;  // the box was the modal window when the hand acted

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<CMessageBox*>(watched);
        if (event->type() != QEvent::Show || !box || acted) return false;
        platform::DialogItem* label = box->item(CMessageBox::TextControlId);
        if (!label || label->text() != m_text) return false;
        acted = true;
        // Queued before the safety net's answer (this filter was installed after it).
        QPointer<CMessageBox> alive(box);
        QTimer::singleShot(0, box, [this, alive] {
            if (!alive) return;
            blocked = QApplication::activeModalWidget() == alive;
            m_hand();
            alive->endDialog(platform::IDOK);
        });
        return false;
    }

private:
    QString m_text;
    std::function<void()> m_hand;
};

class GestureCut : public SimAppFixture, public ::testing::WithParamInterface<Row> {
protected:
    static constexpr int kBand = 17;

    void SetUp() override {
        // The read-back the cut begins gets its outputs slowly, on purpose: the link waits for
        // them, so that the windows stay held while they come, however busy the machine.
        LinkTiming timing = viewTiming();
        if (GetParam().cut == Cut::ReadBack) timing.netReceiveTimeoutMs = 5000000;
        ASSERT_NO_FATAL_FAILURE(StartApp(false, timing));
        ASSERT_TRUE(WaitOnline());
        ASSERT_TRUE(view->OutputPanel()->isVisible());
        simulator.setLogger([this](const sim::SimExchange& e) {
            const sim::SimRequest& r = e.request;
            if (r.intact && r.command == FrameCommandRead && r.blockType == BlockSystem &&
                r.channel == StatusPollCommand)
                ++m_polls;
        });
    }
    void TearDown() override {
        simulator.setLogger({});
        SimAppFixture::TearDown();
    }

    CCFStatic* Graph() const { return view->OutputPanel()->m_pGraph; }
    CKTV_OutData* Output() const { return view->GetData()->GetOutput(0); }
    CBitmapSlider* Slider() const {
        return qobject_cast<CBitmapSlider*>(
            view->OutputPanel()->child(COutputDlg::kBandIds.slider + kBand));
    }
    CNumSpin* Spin() const {
        return qobject_cast<CNumSpin*>(
            view->OutputPanel()->child(COutputDlg::kBandIds.gainSpin + kBand));
    }
    CFilter* Dragged() const {
        return GetParam().gesture == Gesture::GraphCrossover ? Output()->GetHpf()
                                                             : Output()->GetBand(kBand);
    }
    // The control the gesture is made on.
    QWidget* Control() const {
        switch (GetParam().gesture) {
            case Gesture::GraphBand:
            case Gesture::GraphCrossover:
                return Graph();
            case Gesture::BandSlider:
            case Gesture::KeyHeld:
                return Slider();
            case Gesture::SpinHeld:
                return Spin();
        }
        return nullptr;
    }
    // The value the gesture changes, as the editor holds it: the high-pass corner's frequency,
    // else the band's gain code.
    int Value() const {
        std::lock_guard lock(ModelMutex());
        return GetParam().gesture == Gesture::GraphCrossover ? Dragged()->GetFreqB()
                                                             : Dragged()->GetGainCode();
    }
    QPoint HandleOf(const CFilter* f) const {
        std::lock_guard lock(ModelMutex());
        const platform::CPoint c = f->GetHandleRect().CenterPoint();
        return {c.x, c.y};
    }

    void RepeatKey() {
        qt_handleKeyEvent(Window(), QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    }

    // The press, and the gesture under way until the value has moved.
    void Begin() {
        // Online, the link at rest first: a press that lands in a read-back the link began by
        // itself (a drop bridged on a loaded machine) goes nowhere, as it should.
        if (view->IsConnected()) {
            ASSERT_TRUE(Settle());
            ASSERT_TRUE(WaitOnline());
        }
        const int before = Value();
        QWidget* c = Control();
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->isVisible());
        switch (GetParam().gesture) {
            case Gesture::GraphBand:
            case Gesture::GraphCrossover: {
                m_grab = HandleOf(Dragged());
                MoveTo(c, m_grab + QPoint(-30, 20));
                MoveTo(c, m_grab);
                Press(c, m_grab);
                const QPoint by =
                    GetParam().gesture == Gesture::GraphCrossover ? QPoint(40, 0) : QPoint(0, -30);
                MoveTo(c, m_grab + by);
                m_grab += by;
                break;
            }
            case Gesture::BandSlider: {
                m_grab = Slider()->GetThumbRect().center();
                MoveTo(c, m_grab);
                Press(c, m_grab);
                MoveTo(c, m_grab + QPoint(0, -25));
                m_grab += QPoint(0, -25);
                // The panel has taken the thumb's last report (it reports on a timer's tick).
                ASSERT_TRUE(waitUntil([&] { return Value() == Slider()->GetValue(); }));
                break;
            }
            case Gesture::SpinHeld: {
                m_grab = QPoint(c->width() / 2, c->height() / 4);  // the up arrow
                MoveTo(c, m_grab);
                Press(c, m_grab);
                // Held until its repeat has stepped.
                ASSERT_TRUE(waitUntil([&] { return Value() >= before + 3; }));
                break;
            }
            case Gesture::KeyHeld: {
                // A click on the band's slider gives its gain edit the keys; Up steps the gain.
                m_grab = Slider()->GetThumbRect().center();
                Click(c);
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                QTest::keyPress(Window(), Qt::Key_Up);
                for (int i = 0; i < 3; ++i) RepeatKey();
                break;
            }
        }
        pump();
        ASSERT_TRUE(waitUntil([&] { return Value() != before; }))
            << "the gesture moved nothing (the view enabled: " << view->isEnabled()
            << ", a transfer under way: " << TransferBusy.load() << ")";
    }

    // The gesture goes on: further along the control with the button still held.
    void HandGoesOn() {
        const QPoint by =
            GetParam().gesture == Gesture::GraphCrossover ? QPoint(30, 0) : QPoint(0, -20);
        MoveTo(Control(), m_grab + by);
        m_grab += by;
        pump();
    }

    // What the hand does while the cut holds the window: lets the mouse go over the control, or
    // keeps its key down.
    void HandDuringCut() {
        if (GetParam().gesture == Gesture::KeyHeld) {
            for (int i = 0; i < 3; ++i) RepeatKey();
            return;
        }
        QTest::mouseRelease(Window(), Qt::LeftButton, {}, At(Control(), m_grab));
    }

    // After the cut: the pointer moved over the control with no button held, or the key's
    // repeats.
    void HandAfterCut() {
        if (GetParam().gesture == Gesture::KeyHeld) {
            for (int i = 0; i < 5; ++i) RepeatKey();
            pump();
            QTest::keyRelease(Window(), Qt::Key_Up);
            return;
        }
        // Along the control's travel in small steps, as a hand moves (a band's handle follows
        // only a pointer that stays on it), then off to the side.
        QWidget* c = Control();
        const QPoint along =
            GetParam().gesture == Gesture::GraphCrossover ? QPoint(1, 0) : QPoint(0, 1);
        for (const int by : {-20, 10, 30}) MoveTo(c, m_grab + along * by, 20);
        MoveTo(c, m_grab + QPoint(40, 15), 8);
    }

    bool StopModule() {
        m_port = server.port();
        server.stop();
        return waitUntil([&] { return !view->IsConnected(); });
    }
    bool RestartModule() {
        QString error;
        return server.start(QStringLiteral("127.0.0.1"), m_port, &error);
    }

    // Everything marked so far has reached the processor (two status polls after the queue ran
    // empty, twice).
    bool Settle() {
        for (int round = 0; round < 2; ++round) {
            pump();
            if (!waitUntil([&] { return view->Engine().GetCount() == 0; })) return false;
            const int polls = m_polls.load();
            if (!waitUntil([&] { return m_polls.load() >= polls + 2; })) return false;
        }
        return true;
    }

    // The processor holds the editor's outputs.
    void ExpectProcessorHoldsTheEditors() {
        ASSERT_TRUE(Settle());
        const sim::SimDeviceState s = simulator.state();
        std::lock_guard lock(ModelMutex());
        view->GetData()->WriteAllToImage();
        EXPECT_EQ(std::memcmp(&CurrentImage.outputs, &s.current.outputs, sizeof s.current.outputs),
                  0)
            << "the processor does not hold the editor's outputs";
    }

    QPoint m_grab;
    std::uint16_t m_port = 0;
    std::atomic<int> m_polls{0};
};

}  // namespace

TEST_P(GestureCut, EndsWhereTheCutBeganAndNothingMovesAfterwards) {
    const Row row = GetParam();
    int atCut = 0;
    if (row.cut == Cut::ReadBack) {
        // Offline after the loss: the gesture begins, then the processor comes back and its
        // read-back begins by itself while the hand is still on it.
        ASSERT_TRUE(StopModule());
        ASSERT_TRUE(waitUntil([&] { return safetyNet.count(kConnectionFailure) == 1; }));
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
        ASSERT_TRUE(view->isEnabled());
        ASSERT_NO_FATAL_FAILURE(Begin());
        simulator.addFault({sim::SimFault::SlowReply, -1, 0, 300, BlockOutput, -1});
        ASSERT_TRUE(RestartModule());
        ASSERT_TRUE(waitUntil([&] { return view->IsConnected() && TransferBusy != 0; }, 60000));
        // The hand goes on while the processor is read back, and lets go.
        const int during = Value();
        HandGoesOn();
        EXPECT_TRUE(waitUntil([&] { return Value() != during; }))
            << "the read-back cut the gesture (the view enabled: " << view->isEnabled() << ")";
        HandDuringCut();
        pump();
        // The panel has taken the slider's last report.
        if (row.gesture == Gesture::BandSlider)
            waitUntil([&] { return Value() == Slider()->GetValue(); });
        atCut = Value();
        ASSERT_TRUE(WaitOnline());
        simulator.clearFaults();
        EXPECT_EQ(Value(), atCut) << "the read-back moved the value the hand left";
        HandAfterCut();
    } else {
        HandDuringBox hand(row.cut == Cut::ProgramBox ? kProgramsBox : kConnectionFailure, [&] {
            atCut = Value();
            HandDuringCut();
        });
        ASSERT_NO_FATAL_FAILURE(Begin());
        if (row.cut == Cut::ProgramBox) {
            QTimer::singleShot(0, view, [] { platform::AfxMessageBox(kProgramsBox); });
        } else {
            ASSERT_TRUE(StopModule());
        }
        ASSERT_TRUE(
            waitUntil([&] { return hand.acted && QApplication::activeModalWidget() == nullptr; }));
        EXPECT_TRUE(hand.blocked);
        pump();
        EXPECT_EQ(Value(), atCut) << "the gesture went on after the cut";
        HandAfterCut();
        pump();
        EXPECT_EQ(Value(), atCut) << "moved without the user's hand";
        // The processor comes back (for the program's own box it never left).
        if (row.cut == Cut::ConnectionFailure) ASSERT_TRUE(RestartModule());
        ASSERT_TRUE(WaitOnline());
    }
    pump();
    EXPECT_EQ(Value(), atCut) << "moved without the user's hand";
    ExpectProcessorHoldsTheEditors();
    EXPECT_EQ(Value(), atCut) << "moved without the user's hand";
}

INSTANTIATE_TEST_SUITE_P(Rows, GestureCut,
                         ::testing::Values(Row{Gesture::GraphBand, Cut::ProgramBox},
                                           Row{Gesture::GraphBand, Cut::ConnectionFailure},
                                           Row{Gesture::GraphBand, Cut::ReadBack},
                                           Row{Gesture::GraphCrossover, Cut::ProgramBox},
                                           Row{Gesture::GraphCrossover, Cut::ReadBack},
                                           Row{Gesture::BandSlider, Cut::ProgramBox},
                                           Row{Gesture::BandSlider, Cut::ReadBack},
                                           Row{Gesture::KeyHeld, Cut::ProgramBox},
                                           Row{Gesture::KeyHeld, Cut::ConnectionFailure}),
                         RowName);

namespace {

// The input-mode list of the main window open, the pointer on it, where a key chooses an input
// mode. A box the program raises by itself comes up over it (the list closes), and the hand
// presses Down while the box holds the window and keeps it down. The user opens the list again
// with the key still held: its repeats choose nothing there; a fresh press does.
class DropListKeyCut : public SimAppFixture {
protected:
    void RepeatDown() {
        qt_handleKeyEvent(Window(), QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(),
                          true);
    }
    // Opens the list with a click on the selector and puts the pointer on it.
    void OpenList(CComBoxBtn* selector) {
        Click(selector);
        CDropWnd* drop = selector->GetDropWnd();
        ASSERT_TRUE(drop && drop->isVisible());
        QCursor::setPos(drop->geometry().center());
    }
};

TEST_F(DropListKeyCut, AKeyHeldAcrossABoxChoosesNothingInTheInputModeList) {
    ASSERT_TRUE(WaitOnline());
    CComBoxBtn* selector = view->InputModeSelector();
    ASSERT_TRUE(selector && selector->isVisible());
    const int mode = CurrentInputMode();
    ASSERT_EQ(mode, 1) << "the simulator starts at Hi.Level";
    ASSERT_NO_FATAL_FAILURE(OpenList(selector));

    HandDuringBox hand(kProgramsBox, [&] {
        QTest::keyPress(Window(), Qt::Key_Down);
        RepeatDown();
    });
    QTimer::singleShot(0, view, [] { platform::AfxMessageBox(kProgramsBox); });
    ASSERT_TRUE(
        waitUntil([&] { return hand.acted && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(hand.blocked);
    pump();
    EXPECT_EQ(CurrentInputMode(), mode);

    // The key still down, the list opened again: its repeats reach the list and choose nothing.
    ASSERT_NO_FATAL_FAILURE(OpenList(selector));
    for (int i = 0; i < 3; ++i) RepeatDown();
    pump();
    EXPECT_TRUE(selector->GetDropWnd()->isVisible()) << "a repeat chose in the list";
    EXPECT_EQ(selector->GetCurSel(), 0);
    EXPECT_EQ(CurrentInputMode(), mode) << "the input mode changed without a fresh press";
    QTest::keyRelease(Window(), Qt::Key_Down);

    // Pressed afresh, the key chooses: Phone.
    QTest::keyPress(Window(), Qt::Key_Down);
    QTest::keyRelease(Window(), Qt::Key_Down);
    EXPECT_TRUE(waitUntil([&] { return CurrentInputMode() == 2; }));
    EXPECT_FALSE(selector->GetDropWnd()->isVisible());
    EXPECT_EQ(selector->GetCurSel(), 1);
}

}  // namespace

namespace {

// A selector of four entries on a window of its own, its list opened by a click.
class DropListReopened : public ::testing::Test {
protected:
    void SetUp() override {
        parent.setGeometry(100, 100, 300, 200);
        selector = new CComBoxBtn(&parent);
        selector->move(10, 10);
        selector->SetBitmap(701, 702);
        ASSERT_TRUE(selector->CreateDropList(&parent, 1102));
        for (int i = 0; i < 4; ++i) selector->AddString(QStringLiteral("Entry %1").arg(i));
        selector->SetCurSel(0);
        parent.show();
        parent.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    }
    void TearDown() override {
        if (selector->GetDropWnd()->isVisible()) selector->GetDropWnd()->HidePopup();
    }
    void Open() {
        // As the system delivers a click: through the window, the release to the open popup.
        const QPoint at = selector->mapTo(&parent, QPoint(5, 5));
        QTest::mousePress(parent.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(parent.windowHandle(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        CDropWnd* drop = selector->GetDropWnd();
        ASSERT_TRUE(drop->isVisible());
        QCursor::setPos(drop->geometry().center());
        QCoreApplication::processEvents();
        ASSERT_TRUE(drop->isVisible());
    }
    // A key as the list takes it from the keyboard.
    void Key(Qt::Key key, bool repeat) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(selector->GetDropList(), &e);
        QCoreApplication::processEvents();
    }

    platform::Window parent;
    CComBoxBtn* selector = nullptr;
};

// Down held across a cut that closed the list; the list opened again. Whatever presses came
// between (another key pressed in the reopened list, which steps nothing at the first entry),
// Down's repeats choose nothing there; Down pressed afresh does.
TEST_F(DropListReopened, RepeatsOfAKeyHeldAcrossTheCutChooseNothingUntilItIsPressedAfresh) {
    struct Row {
        const char* name;
        bool otherKeyFirst;  // Up pressed in the reopened list before Down's repeats come
    };
    for (const Row row : {Row{"repeats only", false}, Row{"another key pressed first", true}}) {
        SCOPED_TRACE(row.name);
        selector->SetCurSel(0);
        ASSERT_NO_FATAL_FAILURE(Open());
        // The hand presses Down at the last entry (nothing to step) and keeps it down ...
        selector->GetDropList()->SetCurSel(3);
        Key(Qt::Key_Down, false);
        Key(Qt::Key_Down, true);
        ASSERT_TRUE(selector->GetDropWnd()->isVisible());
        // ... a transfer takes the window and the list closes.
        CGestureCut::CutWindow(&parent);
        selector->GetDropWnd()->HidePopup();
        selector->GetDropList()->SetCurSel(0);

        ASSERT_NO_FATAL_FAILURE(Open());
        if (row.otherKeyFirst) Key(Qt::Key_Up, false);
        for (int i = 0; i < 3; ++i) Key(Qt::Key_Down, true);
        EXPECT_TRUE(selector->GetDropWnd()->isVisible()) << "a repeat chose in the list";
        EXPECT_EQ(selector->GetCurSel(), 0);

        Key(Qt::Key_Down, false);
        EXPECT_FALSE(selector->GetDropWnd()->isVisible());
        EXPECT_EQ(selector->GetCurSel(), 1) << "the fresh press chooses";
    }
}

}  // namespace
