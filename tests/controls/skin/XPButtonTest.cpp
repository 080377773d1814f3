// The XP button: the face table (disabled look, locked face, hover and press by check), keeping
// the last face when the chosen id is 0, sizing, the one mouse-over report per entry,
// auto-repeat, the hover sound and the linked label.
#include "controls/skin/XPButton.h"

#include "ButtonTestSupport.h"
#include "controls/skin/ControlMessages.h"
#include "tests/support/TimerTicks.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

using namespace platform;
using namespace skintest;

namespace {

// Checks which bitmap a button shows in each state, and what it tells its parent. The fixture
// registers a solid colour under each bitmap id from 11 to 21, so one pixel is enough to name the
// face chosen. Tests drive the button with mouse events and setters, then read the face, the
// parent's message log or the recorded sounds. Posted messages and repaints arrive only when
// events are processed, so tests pump before they count them. Hover state carries over between
// steps, and leave ends it.
const QColor Red(255, 0, 0), Green(0, 255, 0), Blue(0, 0, 255), Yellow(255, 255, 0),
    Cyan(0, 255, 255), Magenta(255, 0, 255), Grey(128, 128, 128), Dark(40, 40, 40),
    Orange(255, 128, 0), Pink(255, 180, 200), Black(0, 0, 0);

// Records the hover sounds instead of making them.
class QuietXPButton : public CXPButton {
public:
    using CXPButton::CXPButton;
    std::vector<HoverSound> sounds;

protected:
    // Doesn't call the base class, so no sound is played, and the order of the requests is kept
    // for comparison.
    void PlayHoverSound(HoverSound sound) override { sounds.push_back(sound); }
};

class XPButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QSize face(40, 20);
        int id = 11;
        // Ids follow the list: 11 Red, 12 Green, 13 Blue, 14 Yellow, 15 Cyan, 16 Magenta, 17 Grey,
        // 18 Dark, 19 Orange, 20 Pink. The tests' expected colours depend on this order.
        for (const QColor& c : {Red, Green, Blue, Yellow, Cyan, Magenta, Grey, Dark, Orange, Pink})
            skin.addBitmap(id++, solid(face, c));
        skin.addBitmap(21, solid(QSize(70, 30), Black));
        // The pointer is moved away before the window appears, so the button doesn't start out
        // hovered.
        parkPointer();
        parent = std::make_unique<MessageLog>();
        parent->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
        button = make(1413);
        pump();
    }

    QuietXPButton* make(int id, QRect rect = QRect(10, 10, 40, 20)) {
        // Owned by the parent. The bitmaps' source is set before Create, so it is in place by the
        // time the button can paint.
        auto* b = new QuietXPButton(parent.get());
        b->SetResources(&skin.res());
        b->Create("", BS_PUSHBUTTON | WS_VISIBLE, rect, parent.get(), id);
        return b;
    }
    // A default argument can't name a member, so null stands for the fixture's own button.
    QRgb face(CXPButton* b = nullptr) { return pixelAt(b ? b : button, QPoint(1, 1)); }
    void leave() { hover(parent.get(), QPoint(390, 290)); }

    // Declared before the parent so that it is destroyed after it: the buttons hold a pointer to
    // its resources.
    SkinFolder skin;
    std::unique_ptr<MessageLog> parent;
    QuietXPButton* button = nullptr;
};

TEST_F(XPButtonTest, NewButtonIsCheckedAndKeepsItsLastFaceWhereTheSetHasNone) {
    EXPECT_EQ(button->GetCheck(), 1);
    EXPECT_TRUE(button->IsOwnerDraw());  // whatever the template's type
    // The first three ids are the normal, hover and pressed faces of a checked button, the last
    // three those of an unchecked one. Here the unchecked set is empty.
    button->SetBitmaps(11, 12, 13, 0, 0, 0);
    EXPECT_EQ(face(), Red.rgb());
    hover(button, QPoint(5, 5));
    EXPECT_EQ(face(), Green.rgb());
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(face(), Blue.rgb());
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(face(), Green.rgb());
    EXPECT_EQ(parent->count(WM_COMMAND), 1);

    // The button is still hovered, and the unchecked hover id is 0, so nothing new is chosen and
    // the last face, 12, stays.
    button->SetCheck(0);
    EXPECT_EQ(button->ChooseBitmap(), 0);
    EXPECT_EQ(face(), Green.rgb());
    EXPECT_EQ(button->GetShownBitmap(), 12);
}

TEST_F(XPButtonTest, DisabledLookOverridesTheLockedFaceWhichOverridesHoverAndPress) {
    button->SetBitmaps(11, 12, 13, 14, 15, 16);
    button->SetDisabledBitmaps(17, 18);
    button->SetFaceLockBitmaps(19, 20);
    hover(button, QPoint(5, 5));
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Checked, hovered and pressed picks 13. The steps below add one stronger state at a time
    // while the mouse stays down.
    EXPECT_EQ(face(), Blue.rgb());

    button->SetFaceLock(true);
    EXPECT_TRUE(button->GetFaceLock());
    // The lock shows 19 when checked and 20 when not, regardless of the press.
    EXPECT_EQ(face(), Orange.rgb());
    button->SetCheck(0);
    EXPECT_EQ(face(), Pink.rgb());

    button->SetDisabled(true);
    EXPECT_FALSE(button->isEnabled());
    // The disabled pair works the same way, 17 checked and 18 unchecked, and wins although the
    // lock is still on.
    EXPECT_EQ(face(), Dark.rgb());
    button->SetCheck(1);
    EXPECT_EQ(face(), Grey.rgb());

    button->SetDisabled(false);
    EXPECT_TRUE(button->isEnabled());
    button->SetFaceLock(false);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // With both overrides gone the mouse state counts again: hovered gives 12 checked and 15
    // unchecked, and leaving gives 14.
    EXPECT_EQ(face(), Green.rgb());
    button->SetCheck(0);
    EXPECT_EQ(face(), Cyan.rgb());
    leave();
    EXPECT_EQ(face(), Yellow.rgb());
}

TEST_F(XPButtonTest, PressedFaceNeedsAHoverFaceInTheSameSet) {
    button->SetBitmaps(11, 0, 13, 14, 15, 16);
    hover(button, QPoint(5, 5));
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Id 13 is there for the pressed face, but the missing hover id makes the choice 0, so the
    // button keeps 11.
    EXPECT_EQ(button->ChooseBitmap(), 0);
    EXPECT_EQ(face(), Red.rgb());
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

TEST_F(XPButtonTest, LeavingWhileHeldShowsTheNormalFaceAndComingBackThePressedOne) {
    button->SetBitmaps(11, 12, 13, 14, 15, 16);
    hover(button, QPoint(5, 5));
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // x 80 is outside the 40-pixel-wide button. Hover and press are kept apart: moving out ends
    // the hover only, and the pressed face needs both.
    QTest::mouseMove(button, QPoint(80, 5));
    EXPECT_FALSE(button->IsHover());
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(face(), Red.rgb());
    QTest::mouseMove(button, QPoint(6, 6));
    EXPECT_EQ(face(), Blue.rgb());
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
}

TEST_F(XPButtonTest, TakesTheSizeOfItsFace) {
    QuietXPButton* b = make(2066, QRect(100, 100, 30, 10));
    b->SetBitmaps(21, 21, 21, 0, 0, 0);
    // The size is checked after a paint and a pump. The button grows from 30 by 10 to the bitmap's
    // 70 by 30 and keeps its top left corner; pixel (69, 29) is the last one of the new area.
    b->grab();
    pump();
    EXPECT_EQ(b->geometry(), QRect(100, 100, 70, 30));
    EXPECT_EQ(pixelAt(b, QPoint(69, 29)), Black.rgb());
}

TEST_F(XPButtonTest, MouseOverIsReportedOncePerEntry) {
    button->SetBitmaps(11, 12, 13, 14, 15, 16);
    button->EnableMouseMoveNotify(true);
    hover(button, QPoint(5, 5));
    hover(button, QPoint(6, 6));
    hover(button, QPoint(20, 10));
    auto reports = parent->of(WM_CONTROL_MOUSEOVER);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].lParam, 1413);
    // Leaving re-arms the report, so the next entry brings the total to 2, while the moves within
    // the first entry added nothing.
    leave();
    hover(button, QPoint(7, 7));
    EXPECT_EQ(parent->count(WM_CONTROL_MOUSEOVER), 2);
}

// Each tick of the repeat timer posts the next count; the counts are checked against the ticks
// the timer really delivered, however late a busy machine lets them come.
TEST_F(XPButtonTest, AutoRepeatCountsFromOneEveryEightyMillisecondsWhileHeld) {
    button->EnableAutoRepeat(true);
    testsupport::TimerTicks ticks(button);
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    pump();
    QCoreApplication::sendPostedEvents();  // what the last tick posted; no tick comes here
    // None before the first tick: the press itself posts nothing.
    EXPECT_EQ(parent->count(WM_XPBUTTON_REPEAT), ticks.count());
    QTest::mouseMove(button, QPoint(200, 100));  // the timer runs wherever the mouse is
    ASSERT_TRUE(ticks.waitFor(3));
    EXPECT_EQ(button->GetRepeatCount(), ticks.count());
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    EXPECT_EQ(button->GetRepeatCount(), 0);
    // Delivers what the last tick posted; without it the log could be one message short of the
    // tick count.
    pump();
    auto repeats = parent->of(WM_XPBUTTON_REPEAT);
    ASSERT_EQ(repeats.size(), static_cast<std::size_t>(ticks.count()));
    for (std::size_t i = 0; i < repeats.size(); ++i) {
        EXPECT_EQ(repeats[i].wParam, 1413u);
        // The count starts at 1, so three ticks must give 1, 2, 3 without a gap or a repeat.
        EXPECT_EQ(repeats[i].lParam, static_cast<LPARAM>(i + 1));
    }
    const int after = parent->count(WM_XPBUTTON_REPEAT);
    // 200 ms is longer than two periods of 80 ms, so a timer still running after the release would
    // show up.
    pumpFor(200);
    EXPECT_EQ(parent->count(WM_XPBUTTON_REPEAT), after);

    // A new press counts from one again.
    parent->messages.clear();
    // The tick counter goes on from the first press, so the wait is for one more than it holds
    // now.
    const int before = ticks.count();
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_TRUE(ticks.waitFor(before + 1));
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    pump();
    repeats = parent->of(WM_XPBUTTON_REPEAT);
    ASSERT_GE(repeats.size(), 1u);
    EXPECT_EQ(repeats[0].lParam, 1);
}

TEST_F(XPButtonTest, HoverSoundBeepsWithoutANameAndNeedsModeAndSwitch) {
    // Sounds are off on a new button, so this first visit must record nothing.
    hover(button, QPoint(5, 5));
    leave();
    EXPECT_TRUE(button->sounds.empty());

    button->EnableHoverSound(true);
    EXPECT_TRUE(button->IsHoverSoundEnabled());
    // The switch is on, but mode 0 still keeps the button silent.
    button->SetSound(0, QString());
    hover(button, QPoint(5, 5));
    leave();
    EXPECT_TRUE(button->sounds.empty());

    // Mode 1 with no name asks for a beep; with a name, further down, it asks for the wave. The
    // final comparison therefore also checks the order.
    button->SetSound(1, QString());
    hover(button, QPoint(5, 5));
    hover(button, QPoint(8, 8));  // once per entry
    leave();
    button->SetSound(1, "IDR_WAVE1");
    hover(button, QPoint(5, 5));
    leave();
    EXPECT_EQ(button->sounds, (std::vector<CXPButton::HoverSound>{CXPButton::HoverSound::Beep,
                                                                  CXPButton::HoverSound::Wave}));
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Only counts; returning false lets the widget paint as usual.
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST_F(XPButtonTest, LinkedLabelIsRepaintedAfterEachFaceOfACaptionedButton) {
    QWidget label(parent.get());
    label.setGeometry(60, 10, 50, 20);
    label.show();
    PaintCounter counter;
    label.installEventFilter(&counter);
    button->SetBitmaps(11, 12, 13, 14, 15, 16);
    button->SetLinkedLabel(&label);
    pump();

    // Cleared after pumping, so the paints from showing the label and setting it up don't count.
    counter.paints = 0;
    button->SetCheck(0);
    pump();
    EXPECT_EQ(counter.paints, 0);  // no caption, no label

    button->SetWindowText("1");
    pump();
    // Setting the caption may repaint the label as well, so the count starts again just before the
    // face changes.
    counter.paints = 0;
    button->SetCheck(1);
    pump();
    // At least one, because Qt decides how repaints are merged or split.
    EXPECT_GE(counter.paints, 1);
}

TEST_F(XPButtonTest, CaptionColoursFontAndCursor) {
    EXPECT_EQ(button->GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(button->GetTextColor2(), RGB(255, 0, 0));
    EXPECT_EQ(button->GetHoverTextColor(), RGB(255, 0, 0));
    // Three different colours, so a setter that wrote to another one's field would be noticed.
    button->SetTextColor(RGB(1, 2, 3));
    button->SetTextColor2(RGB(4, 5, 6));
    button->SetHoverTextColor(RGB(7, 8, 9));
    EXPECT_EQ(button->GetTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(button->GetTextColor2(), RGB(4, 5, 6));
    EXPECT_EQ(button->GetHoverTextColor(), RGB(7, 8, 9));
    EXPECT_TRUE(button->GetCaptionFont().bold());

    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    // The hand is the default; turning it off must bring back the arrow at once, without a mouse
    // move.
    button->SetHandCursor(false);
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
