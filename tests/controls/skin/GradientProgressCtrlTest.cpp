// The gradient progress bar: the gradient fixed to the bar, the empty bar, clamping, the
// percentage text, the vertical bar, and SetPos from another thread.
#include "controls/skin/GradientProgressCtrl.h"

#include "SkinTestSupport.h"
#include "controls/skin/SkinSysColor.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace platform;
using namespace skintest;

namespace {

// Checks the progress bar's arithmetic through its getters and its drawing through pixels of a
// rendered image. The fixture puts one bar, 255 pixels long, on a parent window, so the default
// red to blue gradient changes by one colour unit per pixel and pixel x must be RGB(255 - x, 0,
// x). BarEnd gives the covered length, and the ground colour set here marks the uncovered part.
// The bar also logs its window messages, which lets two tests follow SetPos from the call, through
// the event queue, to the handler.
constexpr COLORREF Back = RGB(30, 32, 36);

// Records the messages the bar's window handles.
class RecordingBar : public CGradientProgressCtrl {
public:
    using CGradientProgressCtrl::CGradientProgressCtrl;
    // Message number and wParam in order of arrival; for PBM_SETPOS the wParam is the position.
    std::vector<std::pair<unsigned, WPARAM>> handled;

protected:
    // The entry is written before the base class acts, so the bar still behaves as usual.
    LRESULT onMessage(unsigned msg, WPARAM w, LPARAM l) override {
        handled.emplace_back(msg, w);
        return CGradientProgressCtrl::onMessage(msg, w, l);
    }
};

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = std::make_unique<RecordingParent>(300, 60);
        bar = new RecordingBar(parent.get());
        bar->setGeometry(10, 10, 255, 20);
        // The gradient has no green and this colour has 32, so covered and uncovered pixels can be
        // told apart.
        bar->SetBkColor(Back);
        showAndSettle(parent.get());
    }

    std::unique_ptr<RecordingParent> parent;
    // Owned by the parent window, which deletes it with its children.
    RecordingBar* bar = nullptr;
};

}  // namespace

TEST_F(ProgressTest, StartsEmptyOnTheButtonFace) {
    RecordingParent p;
    CGradientProgressCtrl fresh(&p);
    EXPECT_EQ(fresh.GetLower(), 0);
    EXPECT_EQ(fresh.GetUpper(), 100);
    EXPECT_EQ(fresh.GetPos(), 0);
    EXPECT_EQ(fresh.GetStep(), 10);
    EXPECT_EQ(fresh.GetStartColor(), RGB(255, 0, 0));
    EXPECT_EQ(fresh.GetEndColor(), RGB(0, 0, 255));
    EXPECT_FALSE(fresh.GetShowPercent());
    EXPECT_EQ(fresh.GetBkColor(), SkinSysColor(SysColor::ButtonFace));

    const QImage image = snap(bar);
    EXPECT_EQ(countNear(image, bar->rect(), Back), bar->width() * bar->height());
}

// The gradient is laid over the whole bar and cut off at BarEnd, not squeezed into the covered
// part: pixel 126, the last one covered, is RGB(129, 0, 126). BarEnd is exclusive, so pixel 127
// already shows the ground.
TEST_F(ProgressTest, HalfWayUncoversTheReddestHalfOfTheGradient) {
    bar->SetPos(50);
    EXPECT_EQ(bar->BarEnd(), 127) << "127.5 truncated";
    const QImage image = snap(bar);
    for (int x = 0; x < 127; ++x) {
        EXPECT_EQ(px(image, x, 0), RGB(255 - x, 0, x)) << x;
        EXPECT_EQ(px(image, x, bar->height() - 1), RGB(255 - x, 0, x)) << x;
    }
    for (int x = 127; x < 255; ++x) EXPECT_EQ(px(image, x, 10), Back) << x;
}

TEST_F(ProgressTest, APositionAboveTheRangeIsTheUpperBound) {
    bar->SetPos(150);
    EXPECT_EQ(bar->GetPos(), 100);
    const QImage image = snap(bar);
    EXPECT_EQ(px(image, 0, 5), RGB(255, 0, 0));
    EXPECT_EQ(px(image, 254, 5), RGB(1, 0, 254));
    EXPECT_EQ(countNear(image, bar->rect(), Back), 0);
}

TEST_F(ProgressTest, ANegativePositionShowsEmptyAndIsKept) {
    bar->SetPos(-20);
    EXPECT_EQ(bar->GetPos(), -20) << "there is no lower clamp";
    EXPECT_EQ(bar->BarEnd(), -1);
    EXPECT_EQ(countNear(snap(bar), bar->rect(), Back), bar->width() * bar->height());
}

TEST_F(ProgressTest, RangeMovesThePositionToTheLowerBound) {
    bar->SetPos(70);
    bar->SetRange(0, 200);
    EXPECT_EQ(bar->GetPos(), 0);
    EXPECT_EQ(bar->GetUpper(), 200);
    // 100 * 255 / 200 is 127.5, the same end as position 50 in a range of 0 to 100.
    bar->SetPos(100);
    EXPECT_EQ(bar->BarEnd(), 127);

    bar->SetRange32(10, 400);
    EXPECT_EQ(bar->GetPos(), 10);
    EXPECT_EQ(bar->GetLower(), 10);
    EXPECT_EQ(bar->BarEnd(), -1) << "at the lower bound the bar is empty";
}

// 0 + 60 + 60 gives 120. SetPos(120) would have been held at 100 and shown a full bar, so the two
// ways of moving differ past the upper bound.
TEST_F(ProgressTest, StepItAddsTheStepUnclamped) {
    bar->SetStep(60);
    bar->StepIt();
    bar->StepIt();
    EXPECT_EQ(bar->GetPos(), 120);
    EXPECT_EQ(bar->BarEnd(), -1) << "beyond the upper bound the bar shows empty";
}

TEST_F(ProgressTest, SetPosPostsToItsOwnWindowAndDoesNotPaint) {
    PaintCounter paints(bar);
    // Drops what arrived while the window was being shown, so the size check below counts this one
    // SetPos.
    bar->handled.clear();
    bar->SetPos(40);
    EXPECT_EQ(bar->GetPos(), 40);
    EXPECT_TRUE(bar->handled.empty()) << "posted, not sent";
    EXPECT_EQ(paints.count, 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(bar->handled.size(), 1u);
    EXPECT_EQ(bar->handled[0].first, PBM_SETPOS);
    EXPECT_EQ(bar->handled[0].second, 40u);
    // A second round lets a repaint requested by the message run, if the first round did not do
    // it.
    QCoreApplication::processEvents();
    EXPECT_GT(paints.count, 0) << "the posted message repaints on this thread";
}

TEST_F(ProgressTest, SetPosFromAWorkerThreadIsSafe) {
    bar->handled.clear();
    constexpr int Last = 2000;
    std::atomic<bool> done{false};
    std::atomic<int> seenByWorker{0};
    std::thread worker([&] {
        for (int i = 1; i <= Last; ++i) {
            // The 2000 calls give positions 0 to 100, and each call must post its own message even
            // when the value is unchanged.
            bar->SetPos(i / 20);  // firmware replies: the same position many times over
            seenByWorker = bar->GetPos() + bar->GetUpper();
        }
        done = true;
    });
    while (!done) QCoreApplication::processEvents();
    worker.join();
    // The loop ends as soon as it sees done, perhaps with messages still queued; without this
    // round the count could fall short of 2000.
    QCoreApplication::processEvents();

    EXPECT_EQ(bar->GetPos(), 100);
    EXPECT_EQ(seenByWorker.load(), 200);
    ASSERT_EQ(bar->handled.size(), static_cast<std::size_t>(Last));
    for (std::size_t i = 1; i < bar->handled.size(); ++i)
        ASSERT_LE(bar->handled[i - 1].second, bar->handled[i].second) << "posted in order";
    EXPECT_EQ(bar->handled.back().second, 100u);
    EXPECT_EQ(px(snap(bar), 254, 5), RGB(1, 0, 254));
}

TEST_F(ProgressTest, PercentTextAtTheUpperBoundAndBelow) {
    struct Case {
        int lower, upper, pos;
        const char* text;
    } cases[] =
        {
            {0, 100, 100, "100 %"}, {0, 100, 50, "50.00 %"}, {0, 3, 1, "33.33 %"},
            {0, 8, 5, "62.50 %"},   {0, 100, 1, "1.00 %"},   {0, 100, 0, "0.00 %"},
            {0, 0, 0, ""},  // no range: no text, no division by zero
        };
    for (const Case& c : cases) {
        // The range goes first because it moves the position to the lower bound, which would undo
        // an earlier SetPos.
        bar->SetRange(c.lower, c.upper);
        bar->SetPos(c.pos);
        EXPECT_EQ(bar->PercentText(), QString::fromUtf8(c.text)) << c.pos << "/" << c.upper;
    }
}

TEST_F(ProgressTest, PercentIsPaintedOnlyWhenShown) {
    bar->SetPos(60);  // the gradient ends at 153
    // Columns 95 to 149 lie inside the covered part, where the colours run from RGB(160, 0, 95) to
    // RGB(106, 0, 149). That is far from white, so near-white pixels here must come from the text.
    const QRect middle(95, 0, 55, bar->height());
    EXPECT_EQ(countNear(snap(bar), middle, RGB(255, 255, 255), 40), 0);
    bar->SetShowPercent(true);
    // White: the text stands over the dark purple middle and the dark rest.
    EXPECT_GT(countNear(snap(bar), middle, RGB(255, 255, 255), 40), 0);
}

TEST_F(ProgressTest, AVerticalBarFillsDownwardFromTheTop) {
    bar->PreSubclassWindow(PBS_VERTICAL);
    // With a height of 255 the colour formula of the horizontal bar holds again, now with y in
    // place of x.
    bar->setGeometry(10, 5, 20, 255);
    bar->SetPos(50);
    EXPECT_EQ(bar->BarEnd(), 127);
    const QImage image = snap(bar);
    for (int y : {0, 60, 126}) EXPECT_EQ(px(image, 10, y), RGB(255 - y, 0, y)) << y;
    EXPECT_EQ(px(image, 10, 127), Back);
    EXPECT_EQ(px(image, 10, 254), Back);
}

// The upper bound is 0, so the share must be taken of the span, not of the upper bound: (-5 + 10)
// * 255 / 10 is 127.5, truncated to 127.
TEST_F(ProgressTest, ARangeBelowZeroDoesNotDivideByZero) {
    bar->SetRange(-10, 0);
    bar->SetPos(-5);
    EXPECT_EQ(bar->BarEnd(), 127) << "half of the range";
    bar->SetPos(0);
    EXPECT_EQ(bar->BarEnd(), 255);
    EXPECT_EQ(bar->PercentText(), "100 %");
    EXPECT_EQ(px(snap(bar), 254, 5), RGB(1, 0, 254));
}
