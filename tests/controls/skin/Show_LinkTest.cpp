// The link indicator: the field and its text, blinking on timer 1000, the button kinds, and the
// same look when disabled.
#include "controls/skin/Show_Link.h"

#include "SkinTestSupport.h"
#include "platform/Resources.h"
#include "tests/support/WaitScale.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <memory>

using namespace platform;
using namespace skintest;

namespace {

// Tests an indicator that draws centred text on a grey field and blinks it between near white and
// red. Most blink tests call the timer handler directly through a subclass that makes it public,
// so they need not wait; one test waits for the real timer. Colours are checked twice, as the
// state reported by the control and as pixels counted in a rendered image. The last test covers
// how the button type given at creation decides who does the drawing.
constexpr COLORREF Field = RGB(76, 76, 76);
constexpr COLORREF NearWhite = RGB(250, 250, 250);
constexpr COLORREF Red = RGB(255, 0, 0);

// The timer's tick, delivered by hand.
class TickableLink : public CShow_Link {
public:
    using CShow_Link::CShow_Link;
    using CShow_Link::onTimer;
};

class ShowLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = std::make_unique<RecordingParent>(300, 120);
        link = new TickableLink(parent.get());
        // A height of 60 leaves ample room for a line of text above the 19 lines kept free at the
        // bottom.
        link->setGeometry(10, 10, 195, 60);
        link->SetText("Not connected devices");
        showAndSettle(parent.get());
    }

    // Text pixels (not the field) inside the indicator, near the colour.
    int inkOf(COLORREF color) { return countNear(snap(link), link->rect(), color, 40); }

    std::unique_ptr<RecordingParent> parent;
    TickableLink* link = nullptr;
};

}  // namespace

TEST_F(ShowLinkTest, PaintsTheTextCentredOnTheGreyField) {
    const QImage image = snap(link);
    EXPECT_EQ(px(image, 0, 0), Field);
    EXPECT_EQ(px(image, link->width() - 1, link->height() - 1), Field);
    EXPECT_GT(inkOf(NearWhite), 0);
    EXPECT_EQ(inkOf(Red), 0);

    // Centred horizontally, and in the field less its lowest 19 lines.
    const CRect band = link->TextRect();
    // With those 19 lines the band ends at 60 - 19 = 41, and the strip checked at the end of this
    // test is rows 42 to 59, down to the last row.
    EXPECT_EQ(band.bottom, link->height() - CShow_Link::TextBandLift);
    const auto cols = inkColumns(image, link->rect(), Field);
    ASSERT_GE(cols.first, 0);
    // The middle between the first and last text columns may be up to 3 pixels away from 97.5,
    // since the outer letters have uneven side bearings.
    EXPECT_NEAR((cols.first + cols.second) / 2.0, link->width() / 2.0, 3.0);
    EXPECT_EQ(countNear(image, QRect(0, band.bottom + 1, link->width(), 18), NearWhite, 40), 0);
}

TEST_F(ShowLinkTest, ATemplateSizedIndicatorKeepsItsTextReadable) {
    // 130 x 14 dialog units: 195 x 24 pixels, less than the 19 lines and a line of text.
    link->resize(195, 24);
    // 24 - 19 would leave 5 rows, too few for a line of text, so the band must be kept at least as
    // high as the font.
    const CRect band = link->TextRect();
    EXPECT_GE(band.Height(), QFontMetrics(link->font()).height());
    EXPECT_GT(inkOf(NearWhite), 20);
}

TEST_F(ShowLinkTest, BlinkStartsNearWhiteAndTurnsRedOnEachTick) {
    link->StartBlink();
    EXPECT_TRUE(link->hasTimer(CShow_Link::BlinkTimerId));
    EXPECT_EQ(link->CurrentTextColor(), NearWhite);

    PaintCounter paints(link);
    link->onTimer(CShow_Link::BlinkTimerId);
    EXPECT_GT(paints.count, 0) << "a tick paints at once";
    EXPECT_EQ(link->CurrentTextColor(), Red);
    EXPECT_GT(inkOf(Red), 0);
    EXPECT_EQ(inkOf(NearWhite), 0);
    // Each tick flips the phase, so the second one brings back near white.
    link->onTimer(CShow_Link::BlinkTimerId);
    EXPECT_EQ(link->CurrentTextColor(), NearWhite);

    // Another timer id changes nothing.
    link->onTimer(CShow_Link::BlinkTimerId + 1);
    EXPECT_EQ(link->CurrentTextColor(), NearWhite);
}

TEST_F(ShowLinkTest, StartingAgainRestartsThePhaseAndStopPaintsNearWhiteAtOnce) {
    link->StartBlink();
    link->onTimer(CShow_Link::BlinkTimerId);
    // A phase of true means red and false means near white. The second StartBlink has to reset it,
    // not just keep the timer running.
    ASSERT_TRUE(link->GetBlinkPhase());
    link->StartBlink();
    EXPECT_FALSE(link->GetBlinkPhase());
    EXPECT_TRUE(link->hasTimer(CShow_Link::BlinkTimerId));

    link->onTimer(CShow_Link::BlinkTimerId);  // red again
    PaintCounter paints(link);
    link->StopBlink();
    EXPECT_GT(paints.count, 0);
    EXPECT_FALSE(link->hasTimer(CShow_Link::BlinkTimerId));
    EXPECT_EQ(link->CurrentTextColor(), NearWhite);
    EXPECT_EQ(inkOf(Red), 0);
}

TEST_F(ShowLinkTest, TheRealTimerTicksAboutOnceASecond) {
    QElapsedTimer clock;
    // The clock starts before the timer, so the measured time cannot be shorter than the wait. The
    // bound of 900 leaves some room for an early tick, while a slow machine can only make the time
    // longer.
    clock.start();
    link->StartBlink();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return link->GetBlinkPhase(); }, testsupport::ScaledWaitMs(10000)));
    EXPECT_GE(clock.elapsed(), 900) << "the first tick comes after the period, not at once";
    EXPECT_EQ(link->CurrentTextColor(), Red);
    link->StopBlink();
}

TEST_F(ShowLinkTest, ADisabledIndicatorLooksTheSame) {
    link->StartBlink();
    // The tick puts the indicator in its red phase, so a greyed text would show up in the
    // comparison of the two images.
    link->onTimer(CShow_Link::BlinkTimerId);
    const QImage enabled = snap(link);
    link->setEnabled(false);
    EXPECT_EQ(snap(link), enabled);
}

TEST_F(ShowLinkTest, TextChangeRepaints) {
    PaintCounter paints(link);
    link->SetText("Connected device");
    // The repaint may be queued and not immediate, so one round of events is needed before
    // counting.
    QCoreApplication::processEvents();
    EXPECT_GT(paints.count, 0);
    EXPECT_EQ(link->GetText(), "Connected device");
}

TEST_F(ShowLinkTest, ButtonTypeChoosesHowItIsDrawn) {
    EXPECT_EQ(link->GetKind(), CShow_Link::KindOwnDraw);
    // The kind has to be decided from the type before this switch: BS_OWNERDRAW given at creation
    // maps to KindStandard in the table below.
    EXPECT_EQ(link->GetButtonType(), unsigned(BS_OWNERDRAW)) << "switched to owner-draw";
    struct Case {
        std::uint32_t type;
        CShow_Link::Kind kind;
    } cases[] = {
        {BS_PUSHBUTTON, CShow_Link::KindOwnDraw},    {BS_DEFPUSHBUTTON, CShow_Link::KindOwnDraw},
        {BS_CHECKBOX, CShow_Link::KindOwnDraw},      {BS_RADIOBUTTON, CShow_Link::KindOwnDraw},
        {BS_AUTOCHECKBOX, CShow_Link::KindStandard}, {BS_GROUPBOX, CShow_Link::KindStandard},
        {BS_OWNERDRAW, CShow_Link::KindStandard},    {BS_AUTORADIOBUTTON, CShow_Link::KindNone},
    };
    for (const Case& c : cases) {
        // A local object, so each button is destroyed, and leaves the parent, before the next one
        // is created with the same id.
        CShow_Link made;
        made.Create("Not connected devices", c.type | WS_DISABLED, QRect(0, 0, 195, 24),
                    parent.get(), 2776);
        EXPECT_EQ(made.GetKind(), c.kind) << c.type;
    }
    // The radio kind is left to the standard drawing: no grey field.
    auto* radio = new CShow_Link;
    radio->Create("Not connected devices", WS_VISIBLE | BS_AUTORADIOBUTTON, QRect(10, 80, 195, 30),
                  parent.get(), 2777);
    QCoreApplication::processEvents();
    const QImage image = snap(parent.get());
    const QRect g = radio->geometry();
    // The picture is of the parent, so the points are in its coordinates. A pixel near the top
    // right corner must match the parent's own ground, which shows through where no field is
    // painted.
    EXPECT_EQ(px(image, g.right() - 2, g.top() + 2), skinAt(g.right() - 2, g.top() + 2));
    EXPECT_EQ(countNear(image, g, Field), 0);
}
