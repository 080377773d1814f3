// The bitmap slider: position and pixel mapping, value and frequency modes, mouse press and drag
// with reports throttled by the 50 ms timer, keys, wheel, focus, the buddy edit's highlight,
// mouse-over reports, images (sizes, masks, active parts, disabled thumb) and degenerate set-ups.
#include "controls/skin/BitmapSlider.h"

#include "SlidersTestSupport.h"
#include "controls/skin/ControlMessages.h"
#include "controls/value/GestureCut.h"
#include "controls/value/NumEdit.h"
#include "model/FilterSliderSink.h"
#include "model/Tables.h"
#include "platform/Resources.h"
#include "tests/support/TimerTicks.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace platform;

namespace {

constexpr int SliderId = 5105;

QImage bitmap(int id) {
    return Resources::global()
        .bitmapImage(id, Language::English)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The output panel's band gain slider: channel 615 (active 610, 24 x 140), thumb 611 (active
// 612, 19 x 11), range 0..240, margins 4, 4, 1, 4, vertical. The travel is 140 - 4 - 4 - 11 =
// 121 pixels; the thumb's centre runs from 9 to 130.
class SliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent.resize(320, 240);
        slider = new CBitmapSlider(&parent);
        slider->setCtrlId(SliderId);
        slider->move(20, 20);
        ASSERT_TRUE(slider->SetBitmapChannel(615, 610));
        ASSERT_TRUE(slider->SetBitmapThumb(611, 612));
        slider->SetRange(0, 240);
        slider->SetMargin(4, 4, 1, 4);
        slider->SetVertical(true);
        other = new CBitmapSlider(&parent);
        other->setCtrlId(SliderId + 1);
        other->move(100, 20);
        ASSERT_TRUE(showActive(&parent));
        other->setFocus(Qt::OtherFocusReason);
        pumpPosted();
        parent.clear();
    }

    void focusSlider() {
        slider->setFocus(Qt::OtherFocusReason);
        pumpPosted();
        ASSERT_TRUE(slider->hasFocus());
        parent.clear();
    }

    QPoint thumbCentre() const { return {13, slider->Pos2Pixel(slider->GetPos())}; }

    void wheel(QWidget* w, QPoint angle) {
        QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &e);
        pumpPosted();
    }

    RecordingParent parent;
    CBitmapSlider* slider = nullptr;
    CBitmapSlider* other = nullptr;
};

// ---- mapping and positions
// ------------------------------------------------------------------------

TEST_F(SliderTest, TakesTheChannelSizeAndMapsPositionsAndPixelsBothWays) {
    EXPECT_EQ(slider->size(), QSize(24, 140));
    EXPECT_EQ(slider->GetThumbSize(), QSize(19, 11));
    EXPECT_EQ(slider->cursor().shape(), Qt::PointingHandCursor);

    const std::pair<int, int> posToPixel[] = {{0, 9}, {1, 9}, {120, 69}, {239, 129}, {240, 130}};
    for (auto [pos, pixel] : posToPixel) EXPECT_EQ(slider->Pos2Pixel(pos), pixel) << pos;
    const std::pair<int, int> pixelToPos[] = {{9, 0}, {10, 1}, {69, 119}, {130, 240}};
    for (auto [pixel, pos] : pixelToPos) EXPECT_EQ(slider->Pixel2Pos(pixel), pos) << pixel;

    slider->SetPos(120);
    EXPECT_EQ(slider->GetThumbRect(), QRect(4, 69 - 5, 19, 11));

    // Horizontal: the travel runs along the width, the thumb sits at the top margin.
    slider->SetVertical(false);
    slider->SetMargin(1, 3, 4, 5);
    EXPECT_EQ(slider->Pos2Pixel(0), 1 + 9);
    EXPECT_EQ(slider->GetThumbRect().top(), 3);
}

TEST_F(SliderTest, PositionIsClampedButTheRangeKeepsItsMinimumAtZero) {
    slider->SetPos(-5);
    EXPECT_EQ(slider->GetPos(), 0);
    slider->SetPos(999);
    EXPECT_EQ(slider->GetPos(), 240);

    // A minimum given to SetRange is not used, and the position is not re-clamped.
    slider->SetRange(30, 100);
    EXPECT_EQ(slider->GetRangeMin(), 0);
    EXPECT_EQ(slider->GetRangeMax(), 100);
    EXPECT_EQ(slider->GetPos(), 240);
    slider->SetPos(10);
    EXPECT_EQ(slider->GetPos(), 10);

    EXPECT_EQ(slider->SetPageSize(20), 13);
    EXPECT_EQ(slider->GetReversePos(), 90);
    slider->SetReversePos(130);  // unclamped
    EXPECT_EQ(slider->GetPos(), -30);
}

TEST_F(SliderTest, ValueModesMapValuesToPositionsAndBack) {
    struct Case {
        int mode, max, value, pos;
    };
    const Case cases[] = {
        {10, 240, 80, 240}, {10, 240, 320, 0}, {10, 240, 200, 120},
        {33, 100, 57, 57},  {34, 180, 20, 0},  {34, 19980, 20000, 19980},
        {0, 240, 40, 200},  {1, 240, 240, 0},  {2, 48, 10, 38},
        {7, 66, 66, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " value " << c.value);
        slider->SetValueMode(c.mode);
        slider->SetRange(0, c.max);
        slider->SetValue(c.value);
        EXPECT_EQ(slider->GetPos(), c.pos);
        EXPECT_EQ(slider->GetValue(), c.value);
    }
    // Mode 10 at position 0 shows 320.
    slider->SetValueMode(10);
    slider->SetRange(0, 240);
    slider->SetPos(0);
    EXPECT_EQ(slider->GetValue(), 320);
}

TEST_F(SliderTest, SetValueStoresOutOfRangePositionsUntilTheNextUserInput) {
    slider->SetValueMode(33);
    slider->SetValue(500);
    EXPECT_EQ(slider->GetPos(), 500);
    focusSlider();
    QTest::keyClick(slider, Qt::Key_Down);
    EXPECT_EQ(slider->GetPos(), 240);
}

TEST_F(SliderTest, FrequencyModesPlaceTheThumbOnTheGrid) {
    CFilterSliderSink* sink = slider;
    slider->SetValueMode(1);
    slider->SetFrequency(1000);  // grid index 136
    EXPECT_EQ(slider->GetPos(), 104);
    sink->SetValueFromDouble(20000.9);  // whole Hz: index 240
    EXPECT_EQ(slider->GetPos(), 0);
    sink->SetValueFromDouble(972.0);  // index 135
    EXPECT_EQ(slider->GetPos(), 105);

    // Mode 2 covers the grid from 5000 Hz (index 192) upward; lower frequencies clamp.
    slider->SetValueMode(2);
    slider->SetRange(0, 48);
    slider->SetFrequency(5000);
    EXPECT_EQ(slider->GetPos(), 48);
    slider->SetFrequency(20000);
    EXPECT_EQ(slider->GetPos(), 0);
    slider->SetFrequency(1000);
    EXPECT_EQ(slider->GetPos(), 48);

    // Other modes keep the position and only clamp it.
    slider->SetValueMode(33);
    slider->SetRange(0, 240);
    slider->SetValue(300);
    sink->SetValueFromDouble(1000);
    EXPECT_EQ(slider->GetPos(), 240);
    slider->SetPos(17);
    slider->SetFrequency(1000);
    EXPECT_EQ(slider->GetPos(), 17);

    // A gain code from the filter goes through the value mode.
    slider->SetValueMode(10);
    sink->SetValue(200);
    EXPECT_EQ(slider->GetPos(), 120);

    // Nonsense from outside does not break the conversion.
    slider->SetValueMode(1);
    sink->SetValueFromDouble(std::nan(""));
    sink->SetValueFromDouble(1e300);
    EXPECT_GE(slider->GetPos(), 0);
    EXPECT_LE(slider->GetPos(), 240);
}

TEST_F(SliderTest, GetFrequencyReadsTheGridAndStaysInsideIt) {
    slider->SetValueMode(1);
    slider->SetPos(104);
    EXPECT_DOUBLE_EQ(slider->GetFrequency(), 1000.0);
    slider->SetPos(136);  // read as 135
    EXPECT_DOUBLE_EQ(slider->GetFrequency(), FrequencyGrid[105]);
    EXPECT_EQ(slider->GetPos(), 135);

    slider->SetValueMode(2);
    slider->SetRange(0, 48);
    slider->SetPos(48);
    EXPECT_DOUBLE_EQ(slider->GetFrequency(), 5000.0);

    // A position beyond the grid's ends reads its nearest end.
    slider->SetValueMode(0);
    slider->SetRange(0, 240);
    slider->SetValue(340);  // position -100: index 340
    EXPECT_DOUBLE_EQ(slider->GetFrequency(), 20000.0);
    slider->SetValue(-100);  // position 340: index -100
    EXPECT_DOUBLE_EQ(slider->GetFrequency(), FrequencyGrid[0]);
}

// ---- mouse
// ----------------------------------------------------------------------------------------

TEST_F(SliderTest, PressOnTheThumbAndReleaseWithoutMovingReportsOneChange) {
    slider->SetPos(120);
    focusSlider();
    testsupport::TimerTicks ticks(slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, thumbCentre() + QPoint(0, 3));
    EXPECT_TRUE(slider->IsDragging());
    ASSERT_TRUE(ticks.waitFor(3));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, thumbCentre() + QPoint(0, 3));
    pumpPosted();
    EXPECT_EQ(slider->GetPos(), 120);
    EXPECT_EQ(parent.count(WM_SLIDER_TRACKING), 0);
    ASSERT_EQ(parent.count(WM_SLIDER_CHANGED), 1);
    EXPECT_EQ(parent.of(WM_SLIDER_CHANGED)[0], (RecordedMessage{WM_SLIDER_CHANGED, SliderId, 120}));
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_FALSE(slider->hasTimer(CBitmapSlider::TrackingTimer));
}

// A drag whose release never comes, because something took the input first: the window
// disabled, the slider hidden, a modal box over the window, a transfer's hold taking it, or only
// the pointer back with no button held. The drag ends where the thumb stands at the cut, reported
// once as a release there would be, and the pointer afterwards moves nothing, even with the
// button held again (a press Qt gave the slider no release for).
TEST_F(SliderTest, ADragThatACutTakesEndsWhereTheThumbStands) {
    enum class Cut { Disabled, Hidden, ModalBox, HoldsTheWindow, ButtonGone };
    for (const Cut cut :
         {Cut::Disabled, Cut::Hidden, Cut::ModalBox, Cut::HoldsTheWindow, Cut::ButtonGone}) {
        SCOPED_TRACE(static_cast<int>(cut));
        slider->SetPos(120);
        const int y = thumbCentre().y();
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(13, y));
        ASSERT_TRUE(slider->IsDragging());
        QTest::mouseMove(slider, QPoint(13, y + 20));
        const int atCut = slider->GetPos();
        ASSERT_GT(atCut, 120);
        pumpPosted();
        parent.clear();

        // The pointer over the slider again, with the left button held or not.
        auto moveTo = [&](int at, Qt::MouseButtons held) {
            QMouseEvent move(QEvent::MouseMove, QPointF(13, at),
                             slider->mapToGlobal(QPointF(13, at)), Qt::NoButton, held,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(slider, &move);
            pumpPosted();
        };
        QDialog box(&parent);
        switch (cut) {
            case Cut::Disabled:
                parent.setEnabled(false);
                break;
            case Cut::Hidden:
                slider->hide();
                break;
            case Cut::ModalBox:
                box.setModal(true);
                box.show();
                break;
            case Cut::HoldsTheWindow:
                CGestureCut::CutWindow(&parent);
                break;
            case Cut::ButtonGone:
                // The hand let go elsewhere; the pointer comes back with no button.
                moveTo(y + 50, Qt::NoButton);
                break;
        }
        pumpPosted();
        // At the cut itself, before the pointer is back: the drag is over and reported.
        EXPECT_FALSE(slider->IsDragging()) << "the drag outlived the cut";
        EXPECT_FALSE(slider->hasTimer(CBitmapSlider::TrackingTimer));
        EXPECT_EQ(slider->GetPos(), atCut);
        EXPECT_EQ(parent.count(WM_SLIDER_CHANGED), 1);
        if (parent.count(WM_SLIDER_CHANGED) > 0)
            EXPECT_EQ(parent.of(WM_SLIDER_CHANGED)[0].lParam, atCut);

        box.hide();
        parent.setEnabled(true);
        slider->show();
        moveTo(y + 50, Qt::LeftButton);
        EXPECT_FALSE(slider->IsDragging());
        EXPECT_EQ(slider->GetPos(), atCut) << "the thumb followed the pointer after the cut";
        EXPECT_EQ(parent.count(WM_SLIDER_CHANGED), 1);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(13, y + 50));  // the test's state
        parent.clear();
    }
}

// An arrow key held on the slider steps by its repeats; across a cut it steps no more until it is
// pressed again.
TEST_F(SliderTest, AKeyHeldAcrossACutStepsAgainOnlyWhenPressedAfresh) {
    focusSlider();
    slider->SetPos(10);
    auto down = [&](bool repeat) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(slider, &e);
    };
    down(false);
    down(true);
    EXPECT_EQ(slider->GetPos(), 12);
    CGestureCut::CutWindow(&parent);
    down(true);
    down(true);
    EXPECT_EQ(slider->GetPos(), 12);
    down(false);
    down(true);
    EXPECT_EQ(slider->GetPos(), 14);
}

TEST_F(SliderTest, PressBesideTheThumbStepsOnceTowardThePointer) {
    slider->SetPos(120);
    focusSlider();
    testsupport::TimerTicks ticks(slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(13, 100));  // below the thumb
    EXPECT_EQ(slider->GetPos(), 121);
    EXPECT_FALSE(slider->IsDragging());
    ASSERT_TRUE(ticks.waitFor(3));
    // Holding or moving the pointer steps no further.
    QTest::mouseMove(slider, QPoint(13, 130));
    ASSERT_TRUE(ticks.waitFor(5));
    pumpPosted();
    EXPECT_EQ(slider->GetPos(), 121);
    ASSERT_EQ(parent.count(WM_SLIDER_TRACKING), 1);
    EXPECT_EQ(parent.of(WM_SLIDER_TRACKING)[0],
              (RecordedMessage{WM_SLIDER_TRACKING, SliderId, 121}));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(13, 130));
    pumpPosted();
    ASSERT_EQ(parent.count(WM_SLIDER_CHANGED), 1);
    EXPECT_EQ(parent.of(WM_SLIDER_CHANGED)[0].lParam, 121);

    // Above the thumb: one step down.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(13, 20));
    EXPECT_EQ(slider->GetPos(), 120);
}

TEST_F(SliderTest, DraggingStopsAtTheEndsOfTheTravel) {
    slider->SetPos(120);
    focusSlider();
    // Grabbed 2 pixels below the centre: the offset is kept while dragging.
    QTest::mousePress(slider, Qt::LeftButton, {}, thumbCentre() + QPoint(0, 2));
    ASSERT_TRUE(slider->IsDragging());
    QTest::mouseMove(slider, QPoint(13, 69 + 2 + 30));
    EXPECT_EQ(slider->GetPos(), slider->Pixel2Pos(99));
    QTest::mouseMove(slider, QPoint(13, -50));
    EXPECT_EQ(slider->GetPos(), 0);
    EXPECT_EQ(slider->Pos2Pixel(slider->GetPos()), 9);
    // The far end: the clamped pixel 131 maps to 241, which the position cuts to 240.
    QTest::mouseMove(slider, QPoint(13, 500));
    EXPECT_EQ(slider->GetPos(), 240);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(13, 500));
    pumpPosted();
    EXPECT_EQ(parent.of(WM_SLIDER_CHANGED).back().lParam, 240);
}

// Counted against the ticks the tracking timer really delivered, however late they come.
TEST_F(SliderTest, TrackingIsReportedAtMostOncePerTimerTick) {
    slider->SetPos(120);
    focusSlider();
    testsupport::TimerTicks ticks(slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, thumbCentre());
    for (int y = 70; y < 110; y += 2) QTest::mouseMove(slider, QPoint(13, y));
    pumpPosted();
    EXPECT_LE(parent.count(WM_SLIDER_TRACKING), ticks.count()) << "a report per move";
    EXPECT_TRUE(testsupport::RunsTimerOf(slider, CBitmapSlider::TrackingPeriodMs));

    // The next tick reports the position reached; later ticks without movement report nothing.
    ASSERT_TRUE(ticks.waitFor(ticks.count() + 1));
    pumpPosted();
    const int reports = parent.count(WM_SLIDER_TRACKING);
    ASSERT_GE(reports, 1);
    EXPECT_EQ(parent.of(WM_SLIDER_TRACKING).back().lParam, slider->GetPos());
    ASSERT_TRUE(ticks.waitFor(ticks.count() + 3));
    pumpPosted();
    EXPECT_EQ(parent.count(WM_SLIDER_TRACKING), reports);

    // A move after the release reports nothing: the timer is gone.
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(13, 108));
    slider->SetPos(3);
    QTest::qWait(2 * CBitmapSlider::TrackingPeriodMs);
    EXPECT_EQ(parent.count(WM_SLIDER_TRACKING), reports);
    EXPECT_EQ(parent.count(WM_SLIDER_CHANGED), 1);
}

TEST_F(SliderTest, MouseOverIsSentForNewPointsOnlyAndNotWhileDragging) {
    slider->SetPos(120);
    QTest::mouseMove(slider, QPoint(3, 3));
    EXPECT_EQ(parent.count(WM_CONTROL_MOUSEOVER), 0) << "reports are off by default";

    slider->EnableMouseMoveNotify(true);
    QTest::mouseMove(slider, QPoint(4, 30));
    ASSERT_EQ(parent.count(WM_CONTROL_MOUSEOVER), 1) << "sent, not posted";
    EXPECT_EQ(parent.of(WM_CONTROL_MOUSEOVER)[0],
              (RecordedMessage{WM_CONTROL_MOUSEOVER, 0, SliderId}));
    QTest::mouseMove(slider, QPoint(4, 31));
    EXPECT_EQ(parent.count(WM_CONTROL_MOUSEOVER), 2);

    QTest::mousePress(slider, Qt::LeftButton, {}, thumbCentre());
    parent.clear();
    QTest::mouseMove(slider, QPoint(13, 90));
    QTest::mouseMove(slider, QPoint(13, 95));
    EXPECT_EQ(parent.count(WM_CONTROL_MOUSEOVER), 0);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(13, 95));
}

// ---- keys and wheel
// -------------------------------------------------------------------------------

TEST_F(SliderTest, KeysStepThePositionAndReportEachChange) {
    struct Case {
        Qt::Key key;
        int from, to;
    };
    const Case cases[] = {
        {Qt::Key_PageUp, 5, 0}, {Qt::Key_PageDown, 5, 18}, {Qt::Key_PageDown, 235, 240},
        {Qt::Key_End, 5, 240},  {Qt::Key_Home, 77, 0},     {Qt::Key_Up, 10, 9},
        {Qt::Key_Left, 10, 9},  {Qt::Key_Down, 10, 11},    {Qt::Key_Right, 10, 11},
        {Qt::Key_Up, 0, 0},     {Qt::Key_Down, 240, 240},
    };
    focusSlider();
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        slider->SetPos(c.from);
        parent.clear();
        QTest::keyClick(slider, c.key);
        pumpPosted();
        EXPECT_EQ(slider->GetPos(), c.to);
        ASSERT_EQ(parent.count(WM_SLIDER_CHANGED), 1);
        EXPECT_EQ(parent.of(WM_SLIDER_CHANGED)[0].lParam, c.to);
    }
    parent.clear();
    QTest::keyClick(slider, Qt::Key_A);
    pumpPosted();
    EXPECT_EQ(parent.count(WM_SLIDER_CHANGED), 0);
}

TEST_F(SliderTest, WheelMovesOnlyOnWholeNotchesButAlwaysReports) {
    struct Case {
        bool vertical;
        QPoint angle;
        int delta;
        bool reported;
    };
    const Case cases[] = {
        {true, {0, 120}, -1, true},   {true, {0, -120}, +1, true}, {false, {0, 120}, +1, true},
        {false, {0, -120}, -1, true}, {true, {0, 240}, 0, true},   {true, {0, 60}, 0, true},
        {true, {120, 0}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertical << " " << c.angle.y());
        slider->SetVertical(c.vertical);
        slider->SetPos(100);
        parent.clear();
        wheel(slider, c.angle);
        EXPECT_EQ(slider->GetPos(), 100 + c.delta);
        EXPECT_EQ(parent.count(WM_SLIDER_CHANGED), c.reported ? 1 : 0);
    }
    // The wheel works on a disabled slider too.
    slider->SetVertical(true);
    slider->Enable(false);
    slider->SetPos(100);
    wheel(slider, {0, -120});
    EXPECT_EQ(slider->GetPos(), 101);
}

// ---- focus, buddy and disabled state
// --------------------------------------------------------------

TEST_F(SliderTest, FocusReportsTrackingAndSwitchesTheBuddyHighlight) {
    CNumEdit edit(&parent);
    edit.move(150, 20);
    edit.show();
    slider->SetBuddy(&edit);
    slider->SetPos(57);
    other->setFocus(Qt::OtherFocusReason);
    pumpPosted();
    parent.clear();

    // Tab from the slider before it in the chain.
    QWidget::setTabOrder(other, slider);
    QTest::keyClick(other, Qt::Key_Tab);
    pumpPosted();
    ASSERT_TRUE(slider->hasFocus());
    EXPECT_TRUE(slider->IsFocused());
    EXPECT_TRUE(edit.IsHighlighted());
    ASSERT_EQ(parent.count(WM_SLIDER_TRACKING), 1);
    EXPECT_EQ(parent.of(WM_SLIDER_TRACKING)[0],
              (RecordedMessage{WM_SLIDER_TRACKING, SliderId, 57}));

    other->setFocus(Qt::OtherFocusReason);
    pumpPosted();
    EXPECT_FALSE(slider->IsFocused());
    EXPECT_FALSE(edit.IsHighlighted());

    // The edit shows its own focus on the slider.
    CNumEditPartner* partner = slider;
    partner->SetFocusState(true);
    EXPECT_TRUE(slider->IsFocused());
    slider->SetBuddy(nullptr);
    slider->setFocus(Qt::OtherFocusReason);
    pumpPosted();
    EXPECT_TRUE(slider->hasFocus());
}

TEST_F(SliderTest, SetFocusMessageTakesTheFocus) {
    slider->sendMessage(WM_SLIDER_SETFOCUS);
    pumpPosted();
    EXPECT_TRUE(slider->hasFocus());
    EXPECT_TRUE(slider->IsFocused());
    EXPECT_EQ(parent.count(WM_SLIDER_TRACKING), 1);
}

TEST_F(SliderTest, DisabledSliderIgnoresButtonsAndKeysAndDisablingEndsADrag) {
    slider->SetPos(120);
    focusSlider();
    QTest::mousePress(slider, Qt::LeftButton, {}, thumbCentre());
    ASSERT_TRUE(slider->IsDragging());
    slider->Enable(false);
    EXPECT_FALSE(slider->IsDragging());
    QTest::mouseMove(slider, QPoint(13, 20));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(13, 20));
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(13, 20));
    QTest::keyClick(slider, Qt::Key_Home);
    pumpPosted();
    EXPECT_EQ(slider->GetPos(), 120);
    EXPECT_EQ(parent.count(WM_SLIDER_CHANGED), 0);
    EXPECT_TRUE(slider->isEnabled()) << "the window itself stays enabled";

    slider->Enable(true);
    QTest::keyClick(slider, Qt::Key_Home);
    pumpPosted();
    EXPECT_EQ(slider->GetPos(), 0);
    EXPECT_EQ(parent.count(WM_SLIDER_CHANGED), 1);
}

// ---- images
// ---------------------------------------------------------------------------------------

TEST_F(SliderTest, PaintsTheActiveChannelUpToTheThumbAndTheActiveThumbWhileFocused) {
    slider->SetPos(120);
    const QImage channel = bitmap(615);
    const QImage active = bitmap(610);
    const QImage thumb = bitmap(611);
    const QImage activeThumb = bitmap(612);
    ASSERT_NE(channel, active);
    ASSERT_NE(thumb, activeThumb);

    // The groove's middle column differs between the two channel images.
    const int x = 12;
    ASSERT_NE(channel.pixel(x, 30), active.pixel(x, 30));
    QImage shot = slider->grab().toImage();
    EXPECT_EQ(shot.pixel(x, 30), active.pixel(x, 30));
    EXPECT_EQ(shot.pixel(x, 110), channel.pixel(x, 110));
    const QRect t = slider->GetThumbRect();
    EXPECT_EQ(shot.pixel(t.center()), thumb.pixel(t.center() - t.topLeft()));

    slider->SetFocusState(true);
    shot = slider->grab().toImage();
    EXPECT_EQ(shot.pixel(t.center()), activeThumb.pixel(t.center() - t.topLeft()));

    // Disabled: the whole channel, and the disabled thumb.
    ASSERT_TRUE(slider->SetBitmapThumbDisabled(628));
    slider->Enable(false);
    shot = slider->grab().toImage();
    EXPECT_EQ(shot.pixel(x, 30), channel.pixel(x, 30));
    EXPECT_EQ(shot.pixel(t.center()), bitmap(628).pixel(t.center() - t.topLeft()));
}

TEST_F(SliderTest, TransparentImagesShowWhatLiesBeneathThem) {
    // The parent shows magenta; the images' ground colour is keyed out where they are transparent.
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, Qt::magenta);
    parent.setPalette(pal);
    slider->SetPos(120);
    const QRect t = slider->GetThumbRect();
    const QPoint corner = t.topLeft();  // the thumb's rounded corner: its ground colour
    const QPoint ground(1, 1);          // the channel's ground, away from the groove
    const QPoint groove(12, 30);
    const QImage active = bitmap(610);
    auto shot = [&] { return parent.grab(slider->geometry()).toImage(); };
    auto isMagenta = [](QRgb c) {
        return (c & 0xFFFFFF) == (QColor(Qt::magenta).rgb() & 0xFFFFFF);
    };

    ASSERT_FALSE(isMagenta(shot().pixel(ground)));
    ASSERT_FALSE(isMagenta(shot().pixel(corner)));

    // A transparent channel: its ground shows the parent, the groove stays; the opaque thumb
    // keeps its corner.
    ASSERT_TRUE(slider->SetBitmapChannel(615, 610, true));
    EXPECT_TRUE(isMagenta(shot().pixel(ground)));
    EXPECT_EQ(shot().pixel(groove), active.pixel(groove));
    EXPECT_FALSE(isMagenta(shot().pixel(corner)));

    // The same thumb id again with transparency changes nothing.
    EXPECT_TRUE(slider->SetBitmapThumb(611, 612, true));
    EXPECT_FALSE(isMagenta(shot().pixel(corner)));

    // Another thumb, then 611 again: transparent on the colour of its top-left pixel.
    ASSERT_TRUE(slider->SetBitmapThumb(626));
    ASSERT_TRUE(slider->SetBitmapThumb(611, 612, true));
    EXPECT_TRUE(isMagenta(shot().pixel(corner)));
    EXPECT_EQ(shot().pixel(t.center()), bitmap(611).pixel(t.center() - t.topLeft()));

    // A transparent colour given outright works the same; a sample point outside the image keys
    // out nothing.
    const QColor groundColor = QColor(bitmap(611).pixel(0, 0));
    ASSERT_TRUE(slider->SetBitmapThumb(626));
    ASSERT_TRUE(slider->SetBitmapThumb(611, 612, true, fromQColor(groundColor)));
    EXPECT_TRUE(isMagenta(shot().pixel(corner)));
    ASSERT_TRUE(slider->SetBitmapThumb(626));
    ASSERT_TRUE(slider->SetBitmapThumb(611, 612, true, CBitmapSlider::SampleColor, 500, 500));
    EXPECT_FALSE(isMagenta(shot().pixel(corner)));
}

TEST_F(SliderTest, LoadingFailuresChangeNothingAndIdZeroRemovesImages) {
    // Resource ids are 16-bit, so ids above 65535 can never name an image.
    const QImage before = slider->grab().toImage();
    EXPECT_FALSE(slider->SetBitmapChannel(70001));
    EXPECT_FALSE(slider->SetBitmapChannel(281, 70001));
    EXPECT_FALSE(slider->SetBitmapChannel(281, 611));  // an active face of another size
    EXPECT_FALSE(slider->SetBitmapThumb(70002));
    EXPECT_FALSE(slider->SetBitmapThumb(358, 70002));
    EXPECT_FALSE(slider->SetBitmapThumbDisabled(70003));
    EXPECT_EQ(slider->size(), QSize(24, 140));
    EXPECT_EQ(slider->GetThumbID(), 611);
    EXPECT_EQ(slider->grab().toImage(), before);

    // A horizontal level slider: the window takes the new channel's size.
    ASSERT_TRUE(slider->SetBitmapChannel(281, 281));
    EXPECT_EQ(slider->size(), QSize(180, 20));

    EXPECT_TRUE(slider->SetBitmapThumb(0));
    EXPECT_FALSE(slider->IsThumbLoaded());
    EXPECT_EQ(slider->GetThumbID(), -1);
    EXPECT_TRUE(slider->SetBitmapChannel(0));
    EXPECT_FALSE(slider->IsChannelLoaded());
    slider->grab();  // nothing left to draw: no crash
}

TEST_F(SliderTest, ThumbWithoutChannelUsesTheWindowSize) {
    CBitmapSlider bare(&parent);
    bare.resize(30, 200);
    ASSERT_TRUE(bare.SetBitmapThumb(611));
    EXPECT_EQ(bare.GetDrawSize(), QSize(30, 200));
    bare.SetRange(0, 100);
    EXPECT_EQ(bare.Pos2Pixel(100), 5 + (200 - 11));
}

TEST_F(SliderTest, DegenerateRangesAndEmptySlidersDoNotBreak) {
    CBitmapSlider bare(&parent);
    bare.setCtrlId(9);
    bare.resize(10, 10);
    bare.SetRange(0, 0);
    bare.show();
    EXPECT_EQ(bare.Pos2Pixel(0), 0);
    EXPECT_EQ(bare.Pixel2Pos(7), 0);
    QTest::mousePress(&bare, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(&bare, QPoint(5, 9));
    QTest::mouseRelease(&bare, Qt::LeftButton, {}, QPoint(5, 9));
    QTest::keyClick(&bare, Qt::Key_End);
    bare.grab();
    EXPECT_EQ(bare.GetPos(), 0);

    // A thumb larger than the channel leaves no travel.
    slider->SetMargin(100, 100, 100, 100);
    EXPECT_EQ(slider->Pixel2Pos(50), 0);
    slider->SetPos(240);
    slider->grab();
}

// ---- a picture for a person
// ----------------------------------------------------------------------

TEST(SliderScreen, SavePicture) {
    RecordingParent parent;
    parent.resize(420, 210);
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(0x1d, 0x1f, 0x22));
    parent.setPalette(pal);

    auto makeVertical = [&](int x, int pos, bool focused, bool enabled) {
        auto* s = new CBitmapSlider(&parent);
        s->move(x, 20);
        s->SetBitmapChannel(615, 610);
        s->SetBitmapThumb(611, 612);
        s->SetBitmapThumbDisabled(628);
        s->SetRange(0, 240);
        s->SetMargin(4, 4, 1, 4);
        s->SetPos(pos);
        s->SetFocusState(focused);
        s->Enable(enabled);
    };
    makeVertical(20, 60, false, true);
    makeVertical(60, 120, true, true);
    makeVertical(100, 200, false, false);

    auto* level = new CBitmapSlider(&parent);
    level->move(160, 30);
    level->SetBitmapChannel(281, 281);
    level->SetBitmapThumb(358, 280);
    level->SetRange(0, 600);
    level->SetMargin(1, 3, 4, 5);
    level->SetVertical(false);
    level->SetPos(400);

    auto* mixer = new CBitmapSlider(&parent);
    mixer->move(40, 170);
    mixer->SetBitmapChannel(1182, 1182);
    mixer->SetBitmapThumb(1305, 1308);
    mixer->SetRange(0, 100);
    mixer->SetVertical(false);
    mixer->SetValueMode(33);
    mixer->SetValue(70);

    ASSERT_TRUE(showActive(&parent));
    EXPECT_TRUE(saveScreen(parent.grab().toImage(), "sliders.png"));
}

}  // namespace
