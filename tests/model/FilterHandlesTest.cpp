// Handle geometry on a 600 x 240 plot and every drag of the response graph.
#include "model/Filter.h"

#include "model/Conversions.h"
#include "model/DeviceOnline.h"
#include "model/FilterSliderSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using platform::CPoint;
using platform::CRect;

// Stands in for the slider and records what a drag reports. The two callbacks are kept apart
// because a band reports its gain code through SetValue, while a crossover reports its frequency
// through SetValueFromDouble.
class RecordingSlider : public CFilterSliderSink {
public:
    void SetValueFromDouble(double frequency) override { frequencies.push_back(frequency); }
    void SetValue(int value) override { values.push_back(value); }
    std::vector<double> frequencies;
    std::vector<int> values;
};

// The origin equals the fixed margins of 40 and 10, so a plot pixel becomes a window coordinate by
// adding them. At 240 pixels for 24 dB, one decibel is ten pixels and 0 dB lies at plot y 120,
// window y 130.
const CRect kPlot(40, 10, 640, 250);  // w = 600, h = 240

// Window x of a plot pixel, and the plot pixel at which PixelToFreq reaches a frequency.
int WindowX(int plotX) {
    return plotX + 40;
}
int WindowY(int plotY) {
    return plotY + 10;
}

// Prepares filters as if the mouse button had just gone down on their handle, so a test only has
// to supply the moves. It runs online because several tests check the change mark, and goes
// offline again so that later tests start from the usual state.
class FilterDrag : public ::testing::Test {
protected:
    void SetUp() override { DeviceOnline = 1; }
    void TearDown() override { DeviceOnline = 0; }

    // The order matters: the handle's place depends on frequency, gain and plot, so the grab comes
    // last. Stepping the device frequency before it leaves the band unmarked, which the drag tests
    // rely on when they look for a new mark.
    static void MakeBand(CFilter& f, int freq, int gainCode, int kind = CFilter::kPeaking) {
        f.SetKind(kind);
        if (kind != CFilter::kPeaking) f.SetSlope(0, 0);
        f.SetFreq(freq, 0);
        f.SetGainCode(gainCode);
        f.SetPlotRect(kPlot);
        f.StepDeviceFreq(0);
        // Despite its name this call registers where the handle was grabbed. Later moves are
        // judged against that point.
        f.GetHandleCenter(f.GetHandleRect().CenterPoint());  // pressed right on its centre
        f.m_draggingHandle = 1;
    }
    // The crossover counterpart of MakeBand. It clears the band flag and sets a drag mode, which
    // decides how the filter behaves at its limits.
    static void MakeCrossover(CFilter& f, int kind, int freq, int dragMode) {
        f.SetKind(kind);
        f.SetBandFlag(0);
        f.SetDragMode(dragMode);
        f.SetFreq(freq, 0);
        f.SetPlotRect(kPlot);
        f.StepDeviceFreq(0);
        f.GetHandleCenter(f.GetHandleRect().CenterPoint());
        f.m_draggingHandle = 1;
    }
};

}  // namespace

TEST(FilterHandles, BandHandleAndSideHandles) {
    CFilter f;
    f.SetFreq(1000, 0);
    f.SetGainCode(260);
    f.SetBandwidthCode(95);  // 1.00 octave
    f.SetPlotRect(kPlot);
    // 1000 Hz falls on plot pixel 339, window x 379, and gain code 260 is +6 dB, 60 pixels below
    // the top, window y 70. The handle extends 8 pixels each way from there.
    EXPECT_EQ(f.GetHandleRect(), CRect(371, 62, 387, 78));
    EXPECT_EQ(f.GetHandleRect().CenterPoint(), CPoint(379, 70));
    // Half of the one-octave width is 30 pixels, and the side handle stands 10 pixels further out:
    // 379 + 30 + 10 = 419 is its centre. It lies 10 pixels below the band's centre when the gain
    // is positive.
    EXPECT_EQ(f.GetHighSideRect(), CRect(415, 76, 423, 84));
    EXPECT_EQ(f.GetLowSideRect(), CRect(335, 76, 343, 84));
    EXPECT_EQ(f.GetLabelRect(), CRect(291, 87, 467, 103));

    f.SetGainCode(150);  // -5 dB: the side handles go above the centre
    const CPoint c = f.GetHandleRect().CenterPoint();
    EXPECT_EQ(f.GetHighSideRect().CenterPoint().y, c.y - 10);
}

TEST(FilterHandles, CurveEndsAndPoints) {
    CFilter f;
    f.SetFreq(1000, 0);
    f.SetGainCode(260);
    f.SetPlotRect(kPlot);
    const auto& pts = f.GetCurvePoints();
    // The first and last points lie on the 0 dB line at the plot's edges and close the curve, so
    // grid point i is found at index i + 1.
    EXPECT_EQ(pts[0], CPoint(40, 130));
    EXPECT_EQ(pts[242], CPoint(640, 130));
    EXPECT_EQ(pts[137].x, FreqToPixel(1000.0, 600) + 40);  // grid point 136 is 1000 Hz
    EXPECT_EQ(pts[137].y, GainToPixel(6.0, 240) + 10);
    // The plot rectangle is not set again, so the gain change alone has to refresh the points.
    f.SetGainCode(120);  // the heights follow every later change
    for (int i = 0; i < CFilter::kGridPoints; ++i) {
        ASSERT_EQ(f.GetCurvePoints()[static_cast<std::size_t>(i + 1)].y,
                  GainToPixel(f.GetResponse(i), 240) + 10);
    }
}

TEST(FilterHandles, HandlesStayInsideThePlot) {
    CFilter low;  // band 0 may reach 8 pixels past the left edge, band 9 and above may not
    low.SetFreq(20, 0);
    low.SetGainCode(320);  // +12 dB
    low.SetPlotRect(kPlot);
    // At 20 Hz and +12 dB the centre would be 40, 10, the plot's corner. The box is pushed down to
    // stay below the top edge, but may hang over the left one.
    EXPECT_EQ(low.GetHandleRect(), CRect(32, 10, 48, 26));
    low.SetUnitIndex(9);
    low.SetExtra(0);
    EXPECT_EQ(low.GetHandleRect().left, 40);
    EXPECT_EQ(low.GetLabelRect(), CRect(40, 35, 176, 51));

    CFilter high;
    high.SetFreq(20000, 0);
    high.SetGainCode(80);  // -12 dB: the label moves above the handle
    high.SetPlotRect(kPlot);
    // The centre would be 640, 250, so the box is moved in on both axes and its own centre becomes
    // 632, 242. A drag that read the frequency from that centre would therefore come out too low.
    EXPECT_EQ(high.GetHandleRect(), CRect(624, 234, 640, 250));
    EXPECT_EQ(high.GetLabelRect(), CRect(480, 209, 640, 225));
    high.SetExtra(1);  // short label
    EXPECT_EQ(high.GetLabelRect(), CRect(590, 209, 640, 225));
}

TEST(FilterHandles, CrossoverHandles) {
    CFilter hpf;
    hpf.SetKind(CFilter::kHighPass);
    hpf.SetBandFlag(0);
    hpf.SetFreq(100, 0);
    hpf.SetPlotRect(kPlot);
    // The column follows the frequency as for a band: 100 Hz is plot pixel 139, window x 179. The
    // row is fixed for each crossover kind, with the high-pass centre at 208 and the low-pass
    // centre at 238.
    EXPECT_EQ(hpf.GetHandleRect(), CRect(171, 200, 187, 216));
    EXPECT_EQ(hpf.GetLabelRect(), CRect(171, 185, 237, 241));

    CFilter lpf;
    lpf.SetKind(CFilter::kLowPass);
    lpf.SetBandFlag(0);
    lpf.SetFreq(20000, 0);
    lpf.SetPlotRect(kPlot);
    // Unlike a band at 20 kHz, the low-pass handle may reach 8 pixels past the right edge, while
    // its label still ends at 640.
    EXPECT_EQ(lpf.GetHandleRect(), CRect(632, 230, 648, 246));
    EXPECT_EQ(lpf.GetLabelRect(), CRect(574, 215, 640, 266));
}

TEST_F(FilterDrag, BandGainFollowsThePointerInWholeDecibels) {
    struct Case {
        int y;  // plot pixel (10 pixels a decibel)
        int gainCode;
    };
    // The code is 200 plus 10 for each whole decibel above the middle: y 64 is 5.6 dB, rounded to
    // 6, giving 260. Halves round away from zero, so 115 gives 210 and 125 gives 190. Pointers
    // outside the plot stop at 320 or 80.
    const std::vector<Case> cases{
        {100, 220}, {60, 260},  {0, 320},  {240, 80}, {-30, 320}, {300, 80},  {5, 320},
        {115, 210}, {125, 190}, {235, 80}, {64, 260}, {66, 250},  {120, 200},  // the 0 dB line:
                                                                               // flat, and off
    };
    for (const Case& c : cases) {
        CFilter f;
        MakeBand(f, 1000, 230);
        // The pointer stays on the handle's own column, so only the gain can change.
        const int x = f.GetHandleRect().CenterPoint().x;
        f.HitTest(CPoint(x, WindowY(c.y)));
        EXPECT_EQ(f.GetGainCode(), c.gainCode) << "y " << c.y;
        EXPECT_DOUBLE_EQ(f.GetGain(), std::round(f.GetGain())) << "y " << c.y;
        EXPECT_EQ(f.IsOff(), c.gainCode == 200 ? 1 : 0) << "y " << c.y;
    }
}

// A band grabbed and dragged only up and down keeps its frequency, however often it is grabbed
// again, also where its handle is held inside the plot (20 kHz, +12 dB); one grabbed and moved
// only sideways keeps its gain.
TEST_F(FilterDrag, AGrabMovesOnlyTheCoordinateThePointerLeaves) {
    struct Case {
        int freq;
        int gainCode;
    };
    // These are values that a pixel cannot reproduce. 1000 and 1001 Hz share a column, code 234 is
    // not a whole decibel, and the handle at 20 kHz is held away from its true column. Reading
    // them back from the pointer would alter them.
    for (const Case& c : std::vector<Case>{{1000, 260},
                                           {1001, 260},
                                           {12500, 234},
                                           {20000, 260},
                                           {20, 320},
                                           {63, 80},
                                           {5000, 320},
                                           {997, 200}}) {
        CFilter f;
        MakeBand(f, c.freq, c.gainCode);
        for (int grab = 0; grab < 3; ++grab) {
            const CPoint at = f.GetHandleRect().CenterPoint();
            f.GetHandleCenter(at);
            f.HitTest(at);  // grabbed and not moved
            EXPECT_EQ(f.GetFreq(), c.freq) << c.freq << " grab " << grab;
            EXPECT_EQ(f.GetGainCode(), c.gainCode) << c.freq << " grab " << grab;
        }
        CPoint at = f.GetHandleRect().CenterPoint();
        f.GetHandleCenter(at);
        // Bands above 1000 Hz move left and the others right, so the pointer stays within the plot
        // and the frequency is sure to change.
        f.HitTest(CPoint(at.x + (c.freq > 1000 ? -40 : 40), at.y));  // sideways
        EXPECT_EQ(f.GetGainCode(), c.gainCode) << c.freq;
        EXPECT_NE(f.GetFreq(), c.freq) << c.freq;
        f.HitTest(at);  // and back
        EXPECT_EQ(f.GetGainCode(), c.gainCode) << c.freq;

        // Moving back was only checked for the gain, so the exact frequency is set again before
        // the vertical drags.
        f.SetFreq(c.freq, 0);
        for (int grab = 0; grab < 5; ++grab) {
            at = f.GetHandleRect().CenterPoint();
            f.GetHandleCenter(at);
            // Alternating the direction keeps the handle near its start while it is grabbed again
            // and again, so even a small frequency drift would add up and show.
            const int dy = grab % 2 == 0 ? 30 : -30;
            f.HitTest(CPoint(at.x, at.y + dy));  // straight down or up three decibels
            EXPECT_EQ(f.GetFreq(), c.freq) << c.freq << " grab " << grab;
        }
    }
}

TEST_F(FilterDrag, BandDragSetsFrequencyMarksAndTellsTheSlider) {
    RecordingSlider slider;
    CFilter f;
    MakeBand(f, 1000, 230);
    f.SetNotifyWnd(&slider);
    ASSERT_EQ(f.IsChanged(), 0);
    EXPECT_EQ(f.HitTest(CPoint(WindowX(400), WindowY(100))), 1);
    EXPECT_EQ(f.GetFreq(), PixelToFreq(400, 600));
    EXPECT_EQ(f.GetGainCode(), 220);
    EXPECT_EQ(f.IsChanged(), 1);
    // One drag yields exactly one report, the gain code, although the frequency changed as well.
    EXPECT_EQ(slider.values, (std::vector<int>{220}));
    EXPECT_EQ(f.GetHandleRect().CenterPoint().x, FreqToPixel(f.GetFreq(), 600) + 40);
    EXPECT_NEAR(f.GetResponse(136) > 0 ? 1 : 0, 1, 0);

    // The same place again changes nothing...
    f.StepDeviceFreq(0);
    while (f.IsChanged()) f.StepDeviceFreq(0);
    EXPECT_EQ(f.HitTest(CPoint(WindowX(400), WindowY(100))), 0);
    EXPECT_EQ(f.IsChanged(), 0);
    // ...except at the top edge, which always reports a change.
    f.HitTest(CPoint(WindowX(400), WindowY(0)));
    EXPECT_EQ(f.HitTest(CPoint(WindowX(400), WindowY(0))), 1);
}

TEST_F(FilterDrag, ShelvesStayOnTheirSideOf2k) {
    CFilter lo;
    MakeBand(lo, 100, 260, CFilter::kLowShelf);
    // Plot pixel 436 reads about 3000 Hz, beyond the low shelf's upper limit, so the frequency
    // stops at 2000. The high shelf has the same value as its lower limit.
    lo.HitTest(CPoint(WindowX(436), WindowY(100)));  // about 3000 Hz
    EXPECT_EQ(lo.GetFreq(), 2000);
    CFilter hi;
    MakeBand(hi, 10000, 260, CFilter::kHighShelf);
    hi.HitTest(CPoint(WindowX(280), WindowY(100)));  // about 500 Hz
    EXPECT_EQ(hi.GetFreq(), 2000);
}

TEST_F(FilterDrag, BypassedEqualiserDragsOnlyTheGain) {
    CFilter f;
    MakeBand(f, 1000, 230);
    f.SetExtra(1);
    // The column would read a much higher frequency, but with the extra flag set only the row
    // counts.
    f.HitTest(CPoint(WindowX(500), WindowY(55)));
    EXPECT_EQ(f.GetFreq(), 1000);
    EXPECT_EQ(f.GetGainCode(), 270);  // 6.5 dB rounds away from zero
}

TEST_F(FilterDrag, CrossoversIgnoreBandDrags) {
    CFilter hpf;
    MakeCrossover(hpf, CFilter::kHighPass, 100, 12);
    // HitTest serves the bands, and crossovers are moved through OnMouseMove. The pointer is at
    // the top edge, where a band would report a change in any case.
    EXPECT_EQ(hpf.HitTest(CPoint(WindowX(400), WindowY(0))), 0);
    EXPECT_EQ(hpf.GetFreq(), 100);
}

TEST_F(FilterDrag, SideHandlesSetTheBandwidth) {
    CFilter f;
    MakeBand(f, 1000, 260);
    f.m_draggingHandle = 0;
    f.m_draggingHighSide = 1;
    // Records where inside the side handle the pointer took hold, here 2 pixels from its left
    // edge.
    f.OnDragSide(f.GetHighSideRect().left + 2, 0);
    EXPECT_EQ(f.GetHighSideOffset(), 2);
    // The width is twice the distance in octaves between pointer and centre. From 1000 Hz to the
    // right edge that is over 8 octaves and is cut to 3.00, while the pointer on the centre gives
    // zero and is raised to 0.05.
    EXPECT_EQ(f.OnDrag(WindowX(600), 0), 1);
    EXPECT_EQ(f.GetBandwidthText(), "3.00Oct");
    EXPECT_EQ(f.IsChanged(), 1);
    EXPECT_EQ(f.OnDrag(WindowX(FreqToPixel(1000.0, 600)), 0), 1);
    EXPECT_EQ(f.GetBandwidthText(), "0.05Oct");

    f.m_draggingHighSide = 0;
    f.m_draggingLowSide = 1;
    const int x707 = 310;  // about half an octave below 1000 Hz
    ASSERT_EQ(PixelToFreq(x707, 600), 710);
    f.OnDrag(WindowX(x707), 0);
    // Code 95 stands for 1.00 octave, so 0.988 comes out two codes lower.
    EXPECT_EQ(f.GetQCode(), 93);  // 2 log2(1000 / 710) = 0.988 octave
    // The 30 is the left margin of 40 less the 10 pixels by which the handle stands outside the
    // band's edge.
    EXPECT_EQ(f.GetLowSideRect().CenterPoint().x,
              FreqToPixel(1000 / std::pow(2.0, f.GetBandwidth() / 2), 600) + 30);

    f.m_draggingLowSide = 0;  // no side dragged: nothing changes
    // The return value is 1 even when no side is held, so it does not tell whether the bandwidth
    // changed.
    EXPECT_EQ(f.OnDrag(WindowX(10), 0), 1);
    EXPECT_EQ(f.GetQCode(), 93);
}

TEST_F(FilterDrag, HighPassLeftOfThePlotGoesFlatAt20Hz) {
    CFilter hpf;
    MakeCrossover(hpf, CFilter::kHighPass, 100, 12);
    EXPECT_EQ(hpf.OnMouseMove(CPoint(WindowX(-20), 200), 20000), 1);
    EXPECT_EQ(hpf.GetFreq(), 20);
    // At 20 Hz the high-pass is treated as open: its response is exactly zero throughout, not just
    // small.
    for (double v : hpf.GetResponse()) EXPECT_EQ(v, 0.0);
    for (int i = 1; i <= CFilter::kGridPoints; ++i) EXPECT_EQ(hpf.GetCurvePoints()[i].y, 130);
    EXPECT_EQ(hpf.GetHandleRect().left, 32);
    EXPECT_EQ(hpf.IsChanged(), 1);
    // Without the left-edge rule the pointer reads 20 Hz, which the filter already has.
    CFilter ten;
    MakeCrossover(ten, CFilter::kHighPass, 20, 10);
    EXPECT_EQ(ten.OnMouseMove(CPoint(WindowX(-20), 200), 20000), 0);
}

// A corner grabbed and moved only up and down keeps its frequency, grab after grab.
TEST_F(FilterDrag, ACrossoverHeldOnItsColumnKeepsItsFrequency) {
    for (int mode : {9, 10, 11, 12}) {
        for (int kind : {CFilter::kHighPass, CFilter::kLowPass}) {
            for (int freq : {20, 97, 1000, 1001, 12500, 20000}) {
                CFilter f;
                MakeCrossover(f, kind, freq, mode);
                for (int grab = 0; grab < 3; ++grab) {
                    const CPoint at = f.GetHandleRect().CenterPoint();
                    f.GetHandleCenter(at);
                    // The limit is the other crossover's frequency. Placing it at the far end for
                    // each kind keeps it from cutting off any of the tested frequencies.
                    const int limit = kind == CFilter::kHighPass ? 20000 : 20;
                    f.OnMouseMove(CPoint(at.x, at.y + 25), limit);
                    EXPECT_EQ(f.GetFreq(), freq) << mode << " " << kind << " " << freq;
                }
            }
        }
    }
}

TEST_F(FilterDrag, CrossoversStopAtTheOtherCrossover) {
    for (int mode : {9, 10, 12}) {
        CFilter hpf;
        MakeCrossover(hpf, CFilter::kHighPass, 100, mode);
        // Pixel 500 reads about 6300 Hz, above the limit of 1000, so the corner stops at the
        // limit. The second move, past the right edge with a limit of 5000, stops there in the
        // same way.
        EXPECT_EQ(hpf.OnMouseMove(CPoint(WindowX(500), 200), 1000), 1);
        EXPECT_EQ(hpf.GetFreq(), 1000) << mode;
        EXPECT_EQ(hpf.OnMouseMove(CPoint(WindowX(900), 200), 5000), 1);
        EXPECT_EQ(hpf.GetFreq(), 5000) << mode;
    }
    CFilter tweeter;  // mode 11: past its limit only 20 kHz itself is reachable
    MakeCrossover(tweeter, CFilter::kHighPass, 2200, 11);
    EXPECT_EQ(tweeter.OnMouseMove(CPoint(WindowX(500), 200), 5000), 1);
    EXPECT_EQ(tweeter.GetFreq(), 5000);
    // In this mode a pointer past the right edge jumps over the limit of 5000 to 20000, which the
    // other modes above do not do.
    EXPECT_EQ(tweeter.OnMouseMove(CPoint(WindowX(900), 200), 5000), 1);
    EXPECT_EQ(tweeter.GetFreq(), 20000);
    for (double v : tweeter.GetResponse()) EXPECT_LE(v, 0.0);

    CFilter lpf;
    MakeCrossover(lpf, CFilter::kLowPass, 5000, 12);
    // Pixel 100 reads about 63 Hz, so the low-pass is held at its limit of 300. For this kind the
    // limit is a lower bound.
    EXPECT_EQ(lpf.OnMouseMove(CPoint(WindowX(100), 200), 300), 1);
    EXPECT_EQ(lpf.GetFreq(), 300);
    // Grid point 200 lies near 6300 Hz, over four octaves above the corner, so the response must
    // have fallen far by then.
    EXPECT_LT(lpf.GetResponse(200), -20.0);
    EXPECT_EQ(lpf.OnMouseMove(CPoint(WindowX(700), 200), 300), 1);
    EXPECT_EQ(lpf.GetFreq(), 20000);
    // The low-pass mirrors the high-pass: at 20 kHz it is open and exactly flat.
    for (double v : lpf.GetResponse()) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(lpf.OnMouseMove(CPoint(WindowX(700), 200), 300), 0);  // no change: 0
}

TEST_F(FilterDrag, CrossoverDragTellsTheSlider) {
    RecordingSlider slider;
    CFilter lpf;
    MakeCrossover(lpf, CFilter::kLowPass, 5000, 12);
    lpf.SetNotifyWnd(&slider);
    // Pixel 300 reads about 630 Hz, well above the limit of 20, so the reported value comes from
    // the pointer and not from a limit.
    lpf.OnMouseMove(CPoint(WindowX(300), 200), 20);
    ASSERT_EQ(slider.frequencies.size(), 1u);
    EXPECT_EQ(slider.frequencies[0], lpf.GetFreq());
}

// Without a plot rectangle there is no width or height to turn a pointer into a frequency or gain,
// so the values must stay as they were.
TEST(FilterHandles, DragsBeforeAnyPlotChangeNothing) {
    CFilter band;
    band.SetFreq(1000, 0);
    EXPECT_EQ(band.HitTest(CPoint(100, 100)), 0);
    // Holding a side makes OnDrag take its bandwidth path. It still returns 1, so the unchanged
    // code 52 is the real check.
    band.m_draggingHighSide = 1;
    EXPECT_EQ(band.OnDrag(100, 100), 1);
    EXPECT_EQ(band.GetQCode(), 52);
    CFilter hpf;
    hpf.SetKind(CFilter::kHighPass);
    hpf.SetBandFlag(0);
    EXPECT_EQ(hpf.OnMouseMove(CPoint(100, 100), 20000), 0);
    EXPECT_EQ(band.GetFreq(), 1000);
}
