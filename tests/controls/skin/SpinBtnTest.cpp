// The step button laid over a read-only delay edit: its arrow zones, the press that hands the
// focus back to the edit, the held arrow stepping the spin every 100 ms, double clicks, the
// inactive button, the wheel and keys, how it draws its text, and a screen of an edit with its
// spin and step button for a person to look at.
#include "controls/skin/SpinBtn.h"
#include "controls/value/GestureCut.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "tests/controls/skin/ButtonTestSupport.h"
#include "tests/controls/value/MessageRecorder.h"
#include "tests/support/TimerTicks.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <memory>

using platform::CRect;
using skintest::pump;
using skintest::pumpFor;

namespace {

constexpr int kEditId = 4011;
constexpr int kButtonId = 4017;
constexpr int kSpinId = 2828;

const QPoint kUpArrow(85, 9);
const QPoint kDownArrow(8, 9);
const QPoint kMiddle(46, 9);

// Counts the ticks its repeat timer really delivered.
class CountingSpinBtn : public CSpinBtn {
public:
    int repeatTicks = 0;

protected:
    void onTimer(unsigned id) override {
        if (id == kRepeatTimerId) ++repeatTicks;
        CSpinBtn::onTimer(id);
    }
};

// The output panel's centimetre delay edit with its step button, bound to the delay spin.
struct StepButtonFixture : ::testing::Test {
    MessageRecorder panel;
    CNumEdit* edit = new CNumEdit(&panel);
    CNumSpin* spin = new CNumSpin(&panel);
    QLineEdit* other = new QLineEdit(&panel);
    CountingSpinBtn* button = nullptr;

    void SetUp() override {
        skintest::parkPointer();  // the pointer stays where the test before left it
        edit->setCtrlId(kEditId);
        spin->setCtrlId(kSpinId);
        edit->setGeometry(10, 10, 93, 18);
        spin->setGeometry(105, 10, 16, 18);
        other->setGeometry(10, 60, 93, 18);
        ASSERT_TRUE(panel.showActive());
        other->setFocus();

        edit->SetType(NUM_DELAY_CM, "CM");
        spin->SetBuddy(edit);
        spin->SetRange32(0, 960);
        spin->SetSpinType(2);
        ASSERT_TRUE(edit->CreateOverlay(kButtonId, std::make_unique<CountingSpinBtn>()));
        button = dynamic_cast<CountingSpinBtn*>(edit->Overlay());
        ASSERT_NE(button, nullptr);
        button->SetBitmaps(804, 805, 806, 807);
        edit->SetStepSpin(kButtonId, spin);
        edit->SetReadOnly(true);
        spin->SetPos(480);
        panel.clear();
    }

    // The edit takes the focus read-only, which presses the button.
    void Activate() {
        edit->editControl()->setFocus();
        ASSERT_TRUE(button->IsActive());
    }
    // A mouse move with no button held, through the cursor as the platform delivers it (from a
    // neighbouring point first, so that the cursor really moves).
    void HoverAt(QPoint at) {
        skintest::hover(button, at + QPoint(1, 0));
        skintest::hover(button, at);
    }
    int Value() { return edit->GetValue(); }
    std::vector<platform::LPARAM> Deltas() {
        pump();
        return Delivered();
    }
    // The reports posted so far, without running the event loop (so no tick comes meanwhile).
    std::vector<platform::LPARAM> Delivered() {
        QCoreApplication::sendPostedEvents();
        std::vector<platform::LPARAM> out;
        for (const auto& m : panel.all(WM_NUMSPIN_DELTA)) out.push_back(m.lParam);
        return out;
    }
    // Runs the event loop until the repeat timer has ticked n more times.
    bool RepeatTicks(int n) {
        const int until = button->repeatTicks + n;
        return QTest::qWaitFor([&] { return button->repeatTicks >= until; },
                               testsupport::ScaledWaitMs(10000));
    }
};

TEST_F(StepButtonFixture, ASkinOf93PixelsHasArrowZonesOf16And17Columns) {
    EXPECT_EQ(button->size(), QSize(93, 18));
    EXPECT_EQ(button->DownZone(), CRect(0, 0, 16, 18));
    EXPECT_EQ(button->MiddleZone(), CRect(16, 0, 76, 18));
    EXPECT_EQ(button->UpZone(), CRect(76, 0, 93, 18));
    EXPECT_EQ(button->GetKind(), CSpinBtn::KindOwnDrawing);
    EXPECT_TRUE(button->IsOwnerDraw());

    // The zones as the mouse finds them on an active button.
    Activate();
    const struct {
        int x;
        int face;
    } columns[] = {{0, 1}, {15, 1}, {16, 2}, {75, 2}, {76, 3}, {92, 3}};
    for (const auto& c : columns) {
        HoverAt(QPoint(c.x, 9));
        EXPECT_EQ(button->GetFaceState(), c.face) << "column " << c.x;
    }
}

TEST_F(StepButtonFixture, TheButtonShowsTheEditsTextAndItsFocus) {
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->GetWindowText(), "346CM");
    EXPECT_EQ(button->GetBuddySpin(), spin);
    EXPECT_EQ(button->GetBuddyId(), kButtonId);
    EXPECT_EQ(button->GetFaceState(), CSpinBtn::FaceIdle);

    Activate();
    EXPECT_EQ(button->GetFaceState(), CSpinBtn::FaceActive);
    pump();
    EXPECT_EQ(button->ShownBitmap(), 806);
    other->setFocus();
    EXPECT_FALSE(button->IsActive());
    EXPECT_EQ(button->GetFaceState(), CSpinBtn::FaceIdle);
    pump();
    EXPECT_EQ(button->ShownBitmap(), 804);

    edit->SetReadOnly(false);
    EXPECT_TRUE(button->isHidden());
}

TEST_F(StepButtonFixture, HoldingAnArrowStepsTheSpinEvery100Milliseconds) {
    QTest::mousePress(button, Qt::LeftButton, {}, kUpArrow);
    EXPECT_FALSE(button->IsActive());  // the press took the focus from the edit...
    pump();
    // ...and the edit took it back, pressing the button again and telling the panel.
    EXPECT_TRUE(edit->editControl()->hasFocus());
    EXPECT_TRUE(button->IsActive());
    EXPECT_TRUE(button->IsHeld());
    EXPECT_EQ(button->GetFaceState(), CSpinBtn::FaceActive);
    EXPECT_EQ(panel.commits(kEditId), 1);
    EXPECT_TRUE(Deltas().empty());

    // Moving a little lights the arrow; the repeat starts as the mouse rests there. Each tick of
    // the 100 ms repeat timer steps once: the commit at once, the delay report through the queue.
    // The steps are counted against the ticks the timer really delivered.
    QTest::mouseMove(button, kUpArrow + QPoint(1, 0));
    EXPECT_EQ(button->GetFaceState(), CSpinBtn::FaceUpLit);
    const int unlit = button->repeatTicks;  // ticks before, on the unlit face, step nothing
    ASSERT_TRUE(RepeatTicks(3));
    EXPECT_TRUE(testsupport::RunsTimerOf(button, CSpinBtn::kRepeatPeriodMs));
    const int lit = button->repeatTicks - unlit;
    EXPECT_EQ(panel.commits(kSpinId), lit);
    const auto held = Delivered();
    EXPECT_EQ(held.size(), static_cast<std::size_t>(lit));
    for (auto d : held) EXPECT_EQ(d, 1);
    EXPECT_GT(Value(), 480);

    // On the middle the ticks go on but step nothing; back on the arrow they step again.
    QTest::mouseMove(button, kMiddle);
    EXPECT_EQ(button->GetFaceState(), CSpinBtn::FaceActive);
    const size_t before = Deltas().size();
    ASSERT_TRUE(RepeatTicks(3));
    EXPECT_EQ(Deltas().size(), before);
    EXPECT_TRUE(button->hasTimer(CSpinBtn::kRepeatTimerId));
    QTest::mouseMove(button, kUpArrow);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Deltas().size() > before; },
                                testsupport::ScaledWaitMs(10000)));

    QTest::mouseRelease(button, Qt::LeftButton, {}, kUpArrow);
    EXPECT_FALSE(button->IsHeld());
    EXPECT_FALSE(button->hasTimer(CSpinBtn::kRepeatTimerId));
    const size_t released = Deltas().size();
    pumpFor(300);
    EXPECT_EQ(Deltas().size(), released);
    // Each step showed the next whole centimetre.
    EXPECT_EQ(edit->GetWindowText(), button->GetWindowText());
    EXPECT_EQ(edit->GetWindowText(), QString("%1CM").arg(346 + static_cast<int>(released)));
}

// An arrow held while something takes the input (the panel disabled, a modal box over it, a
// transfer's hold taking the window) gets no release: its repeat stops where it was, and no tick
// steps afterwards.
TEST_F(StepButtonFixture, AHeldArrowThatACutTakesStepsNoMore) {
    enum class Cut { Disabled, ModalBox, HoldsTheWindow };
    for (const Cut cut : {Cut::Disabled, Cut::ModalBox, Cut::HoldsTheWindow}) {
        SCOPED_TRACE(static_cast<int>(cut));
        QTest::mousePress(button, Qt::LeftButton, {}, kUpArrow);
        pump();
        QTest::mouseMove(button, kUpArrow + QPoint(1, 0));
        const int before = Value();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Value() > before; },
                                    testsupport::ScaledWaitMs(10000)));
        QDialog box(&panel);
        switch (cut) {
            case Cut::Disabled:
                panel.setEnabled(false);
                break;
            case Cut::ModalBox:
                box.setModal(true);
                box.show();
                break;
            case Cut::HoldsTheWindow:
                CGestureCut::CutWindow(&panel);
                break;
        }
        const int atCut = Value();
        EXPECT_FALSE(button->IsHeld());
        EXPECT_FALSE(button->hasTimer(CSpinBtn::kRepeatTimerId));
        box.hide();
        panel.setEnabled(true);
        // Five periods of the repeat, counted in ticks of a timer of its own period.
        int ticks = 0;
        QTimer pace;
        QObject::connect(&pace, &QTimer::timeout, [&] { ++ticks; });
        pace.start(CSpinBtn::kRepeatPeriodMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 5; }, testsupport::ScaledWaitMs(10000)));
        EXPECT_EQ(Value(), atCut) << "stepped with no hand on the arrow";
        QTest::mouseRelease(button, Qt::LeftButton, {}, kUpArrow);  // the test's own state
        // As the fixture began: the window active, the focus elsewhere.
        panel.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
        other->setFocus();
        pump();
    }
}

TEST_F(StepButtonFixture, TheDownArrowStepsDownAndLeavingStopsTheRepeat) {
    QTest::mousePress(button, Qt::LeftButton, {}, kDownArrow);
    pump();
    QTest::mouseMove(button, kDownArrow + QPoint(1, 0));
    EXPECT_EQ(button->GetFaceState(), CSpinBtn::FaceDownLit);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !Deltas().empty(); }, testsupport::ScaledWaitMs(10000)));
    const auto steps = Deltas();
    for (auto d : steps) EXPECT_EQ(d, -1);
    EXPECT_LT(Value(), 480);

    // Off the button the press is over: the face returns to active and nothing steps.
    QTest::mouseMove(button, QPoint(-20, 9));
    EXPECT_FALSE(button->IsHeld());
    EXPECT_EQ(button->GetFaceState(), CSpinBtn::FaceActive);
    const size_t left = Deltas().size();
    pumpFor(300);
    EXPECT_EQ(Deltas().size(), left);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-20, 9));
}

TEST_F(StepButtonFixture, ADoubleClickStepsOnceOnlyOnALitArrow) {
    // Pressed by the focus, before any move: the face is active and nothing steps.
    Activate();
    QTest::mousePress(button, Qt::LeftButton, {}, kUpArrow);
    QTest::mouseDClick(button, Qt::LeftButton, {}, kUpArrow);
    QTest::mouseRelease(button, Qt::LeftButton, {}, kUpArrow);
    pumpFor(250);
    EXPECT_TRUE(Deltas().empty());
    EXPECT_EQ(Value(), 480);

    // A move lights the arrow; the double click then steps once at once.
    ASSERT_TRUE(button->IsActive());
    HoverAt(kUpArrow);
    ASSERT_EQ(button->GetFaceState(), CSpinBtn::FaceUpLit);
    QTest::mousePress(button, Qt::LeftButton, {}, kUpArrow);
    QTest::mouseDClick(button, Qt::LeftButton, {}, kUpArrow);
    EXPECT_EQ(edit->GetWindowText(), "347CM");
    QTest::mouseRelease(button, Qt::LeftButton, {}, kUpArrow);
    pumpFor(250);
    EXPECT_EQ(Deltas(), (std::vector<platform::LPARAM>{1}));
}

TEST_F(StepButtonFixture, AnInactiveButtonShowsItsIdleFaceAndNeverSteps) {
    ASSERT_FALSE(button->IsActive());
    for (QPoint at : {kUpArrow, kMiddle, kDownArrow}) {
        HoverAt(at);
        EXPECT_EQ(button->GetFaceState(), CSpinBtn::FaceIdle);
    }
    pump();
    EXPECT_EQ(button->ShownBitmap(), 804);
    // The double click arrives while the press has taken the focus from the edit.
    QTest::mousePress(button, Qt::LeftButton, {}, kDownArrow);
    QTest::mouseDClick(button, Qt::LeftButton, {}, kDownArrow);
    QTest::mouseRelease(button, Qt::LeftButton, {}, kDownArrow);
    pumpFor(250);
    EXPECT_TRUE(Deltas().empty());
    EXPECT_EQ(Value(), 480);
}

TEST_F(StepButtonFixture, TheWheelNeverStepsAndIsSwallowedWithoutAPress) {
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(kUpArrow), QPointF(button->mapToGlobal(kUpArrow)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(button, &e);
        return e.isAccepted();
    };
    Activate();
    HoverAt(kUpArrow);
    EXPECT_TRUE(wheel(120));  // no press yet: swallowed
    EXPECT_FALSE(button->HasFocusFlag());

    QTest::mousePress(button, Qt::LeftButton, {}, kUpArrow);
    EXPECT_TRUE(button->HasFocusFlag());
    EXPECT_FALSE(wheel(120));  // passed on to the edit
    EXPECT_FALSE(wheel(-240));
    QTest::mouseRelease(button, Qt::LeftButton, {}, kUpArrow);
    pump();
    EXPECT_FALSE(button->HasFocusFlag());  // the edit has the focus again
    EXPECT_EQ(Value(), 480);
    EXPECT_TRUE(Deltas().empty());
}

TEST_F(StepButtonFixture, UpAndRightArrowKeysGiveTheFocusBackToTheEdit) {
    const struct {
        Qt::Key key;
        bool toEdit;
    } keys[] = {
        {Qt::Key_Up, true}, {Qt::Key_Right, true}, {Qt::Key_Left, false}, {Qt::Key_Down, false}};
    for (const auto& k : keys) {
        button->setFocus();
        ASSERT_TRUE(button->hasFocus());
        QTest::keyClick(button, k.key);
        EXPECT_EQ(edit->editControl()->hasFocus(), k.toEdit) << k.key;
    }
    EXPECT_EQ(Value(), 480);
}

// A button of its own, without face bitmaps: the system's button face and the text alone.
TEST(StepButtonText, EnabledTextSitsAboveTheFaceBottomAndDisabledTextIsCentred) {
    MessageRecorder panel;
    ASSERT_TRUE(panel.showActive());
    CSpinBtn button;
    ASSERT_TRUE(button.Create(QString(), platform::WS_CHILD | platform::WS_VISIBLE,
                              CRect(10, 10, 110, 40), &panel, 77));
    button.setFont(skintest::crispFont(14));
    button.SetWindowText("88");
    const QColor face = button.palette().color(QPalette::Button);

    QImage shot = button.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(2, 2)), face);
    const QRect white = skintest::inkBox(shot, Qt::white);
    ASSERT_FALSE(white.isEmpty());
    // Centred in the client height less 5 pixels (0..25): its middle lies near 12.5.
    EXPECT_NEAR((white.top() + white.bottom()) / 2.0, 12.5, 1.5);
    EXPECT_NEAR((white.left() + white.right()) / 2.0, 50, 1.5);

    button.setEnabled(false);
    shot = button.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(2, 2)), face);
    const QRect grey = skintest::inkBox(shot, QColor(155, 155, 155));
    ASSERT_FALSE(grey.isEmpty());
    EXPECT_NEAR((grey.top() + grey.bottom()) / 2.0, 15.0, 1.5);
    EXPECT_TRUE(skintest::inkBox(shot, Qt::white).isEmpty());

    // Enabled with no text: the face alone.
    button.setEnabled(true);
    button.SetWindowText(QString());
    EXPECT_TRUE(skintest::inkBox(button.grab().toImage(), Qt::white).isEmpty());
}

// A panel corner as a person sees it: a frequency edit with its spin, focused; the delay edit
// read-only under its step button with the up arrow lit; a level edit at rest.
TEST(StepButtonScreen, AnEditWithItsSpinAndStepButton) {
    // Away first, so that the hover onto the arrow below is a real move whatever ran before.
    skintest::parkPointer();
    MessageRecorder panel;
    QPalette ground = panel.palette();
    ground.setColor(QPalette::Window, QColor(0x27, 0x2a, 0x2e));
    panel.setPalette(ground);
    panel.setAutoFillBackground(true);
    ASSERT_TRUE(panel.showActive());
    panel.resize(240, 110);

    auto* freq = new CNumEdit(&panel);
    auto* freqSpin = new CNumSpin(&panel);
    auto* delay = new CNumEdit(&panel);
    auto* delaySpin = new CNumSpin(&panel);
    auto* level = new CNumEdit(&panel);
    for (CNumEdit* e : {freq, delay, level}) {
        QFont f = e->font();
        f.setFamily("Liberation Sans");
        f.setPixelSize(13);
        e->setFont(f);
        e->show();
    }
    freq->setGeometry(20, 16, 80, 18);
    freqSpin->setGeometry(102, 14, 16, 22);
    delay->setGeometry(20, 48, 93, 18);
    delaySpin->setGeometry(115, 46, 16, 22);
    level->setGeometry(20, 80, 80, 18);
    for (QWidget* w : std::initializer_list<QWidget*>{freqSpin, delaySpin}) w->show();

    freq->SetType(NUM_FREQ_HZ, QString());
    freqSpin->SetBuddy(freq);
    freqSpin->SetRange32(20, 20000);
    freqSpin->SetPos(1000);
    delay->SetType(NUM_DELAY_CM, "CM");
    delaySpin->SetBuddy(delay);
    delaySpin->SetRange32(0, 960);
    delaySpin->SetSpinType(2);
    ASSERT_TRUE(delay->CreateOverlay(kButtonId, std::make_unique<CSpinBtn>()));
    auto* button = dynamic_cast<CSpinBtn*>(delay->Overlay());
    ASSERT_NE(button, nullptr);
    button->SetBitmaps(804, 805, 806, 807);
    delay->SetStepSpin(kButtonId, delaySpin);
    delay->SetReadOnly(true);
    delaySpin->SetPos(480);
    level->SetRange(0, 600);
    level->SetScale(0.1);
    level->SetOffset(60.0);
    level->SetType(NUM_LEVEL_DB, QString());
    level->SetValue(475);

    // Lit up arrow: the delay edit has the focus and the mouse rests on the arrow...
    delay->editControl()->setFocus();
    skintest::hover(button, kUpArrow);
    ASSERT_EQ(button->GetFaceState(), CSpinBtn::FaceUpLit);
    // ...while the frequency edit shows the highlight a slider asks for.
    freq->SetHighlight(true);
    pump();

    const QImage shot = panel.grab().toImage();
    const QString path = skintest::screensFolder() + "/numedit_spin_stepbutton.png";
    ASSERT_TRUE(shot.save(path));
    EXPECT_EQ(button->ShownBitmap(), 807);
    EXPECT_EQ(QColor(shot.pixel(freq->geometry().topLeft() + QPoint(2, 2))),
              platform::toQColor(CNumEdit::kHighlightColor));
    EXPECT_EQ(QColor(shot.pixel(level->geometry().topLeft() + QPoint(2, 2))),
              QColor(0x27, 0x2a, 0x2e));  // the panel shows through an edit at rest
}

}  // namespace
