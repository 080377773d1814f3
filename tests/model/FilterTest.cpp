// Filter settings: device-frequency following, marking, off/bypass, codes, texts and labels.
#include "model/Filter.h"

#include "model/DeviceOnline.h"
#include "model/FilterSliderSink.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Stands in for the slider and keeps the two kinds of call apart, in the order they arrive, so a
// test can tell which one was used and how often.
class RecordingSlider : public CFilterSliderSink {
public:
    void SetValueFromDouble(double frequency) override { frequencies.push_back(frequency); }
    void SetValue(int value) override { values.push_back(value); }
    std::vector<double> frequencies;
    std::vector<int> values;
};

// Sets DeviceOnline for one test and restores it afterwards.
class FilterOnline : public ::testing::Test {
protected:
    void SetUp() override { DeviceOnline = 1; }
    // Writes 0 rather than an earlier value; the tests outside this fixture count on starting
    // offline.
    void TearDown() override { DeviceOnline = 0; }

    // The load form sets target and device frequency together and marks nothing, so the band
    // starts out settled.
    static void Band(CFilter& f, int freq) { f.SetFreq(freq, 0); }
    // The frequency is loaded last because SetKind can move the device frequency by itself:
    // online, a low-pass goes to 20000.
    static void Crossover(CFilter& f, int kind, int freq) {
        f.SetKind(kind);
        f.SetBandFlag(0);
        f.SetFreq(freq, 0);
    }
    // Steps until the flag clears; returns every device frequency the scan would send.
    static std::vector<int> Frames(CFilter& f) {
        std::vector<int> sent;
        // The guard turns a flag that never clears into a failed comparison instead of a hang.
        // Even 20 to 20000 Hz takes only ten doublings, so 64 is ample.
        for (int guard = 0; guard < 64 && f.IsChanged(); ++guard) {
            f.StepDeviceFreq(0);
            sent.push_back(f.GetDeviceFreq());
        }
        return sent;
    }
};

}  // namespace

// From 1000 the steps double to 2000 and 4000; the next doubling would pass 5000, so the last step
// lands on the target and clears the flag.
TEST_F(FilterOnline, BandFollowsTargetOneOctavePerStep) {
    CFilter f;
    Band(f, 1000);
    f.SetFreq(5000, 1);
    EXPECT_EQ(f.GetFreq(), 5000);
    EXPECT_EQ(f.GetDeviceFreq(), 1000);
    EXPECT_EQ(f.IsChanged(), 1);
    EXPECT_EQ(Frames(f), (std::vector<int>{2000, 4000, 5000}));
    EXPECT_EQ(f.IsChanged(), 0);
}

TEST_F(FilterOnline, BandMovesAtOnceWithinAnOctave) {
    struct Case {
        int to;
        int device;
        std::vector<int> frames;
    };
    // The limits are not symmetric: exactly half (500) is taken over at once, while exactly double
    // (2000) waits for the first step. A move taken at once still leaves the flag set, so one
    // frame sends it.
    const std::vector<Case> cases = {
        {1999, 1999, {1999}},
        {2000, 1000, {2000}},
        {500, 500, {500}},
        {499, 1000, {500, 499}},
    };
    for (const Case& c : cases) {
        CFilter f;
        Band(f, 1000);
        f.SetFreq(c.to, 1);
        EXPECT_EQ(f.GetDeviceFreq(), c.device) << c.to;
        EXPECT_EQ(Frames(f), c.frames) << c.to;
    }
}

// A band would take 1000 to 500 at once, but a crossover leaves every lowering to the scan and
// only follows upwards directly. From 1500 it halves to 750, and then stops at 500 because 375
// would overshoot.
TEST_F(FilterOnline, CrossoverNeverLowersDeviceFrequencyAtOnce) {
    CFilter f;
    Crossover(f, CFilter::kHighPass, 1000);
    f.SetFreq(500, 1);
    EXPECT_EQ(f.GetDeviceFreq(), 1000);
    f.SetFreq(1500, 1);
    EXPECT_EQ(f.GetDeviceFreq(), 1500);
    f.SetFreq(500, 1);
    EXPECT_EQ(Frames(f), (std::vector<int>{750, 500}));
}

TEST_F(FilterOnline, CrossoverFrequencyEditTellsTheSlider) {
    // Declared before the filter that is given its address, so it is destroyed after it.
    RecordingSlider slider;
    CFilter f;
    Crossover(f, CFilter::kLowPass, 20000);
    f.SetNotifyWnd(&slider);
    f.SetFreq(3000, 1);
    f.SetFreq(2500, 0);  // the load form tells nobody
    EXPECT_EQ(slider.frequencies, (std::vector<double>{3000.0}));
}

TEST(Filter, OfflineEditsSetBothFrequenciesAndMarkNothing) {
    // Stops right away if an earlier test left the flag online, since the checks below would then
    // fail for the wrong reason.
    ASSERT_EQ(DeviceOnline.load(), 0);
    CFilter band;
    band.SetFreq(1000, 0);
    band.SetFreq(8000, 1);
    band.SetGainCode(250);
    band.SetBandwidthCode(10);
    band.SetOff(1);
    CFilter hpf;
    hpf.SetKind(CFilter::kHighPass);
    hpf.SetBandFlag(0);
    hpf.SetFreq(1000, 0);
    // More than three octaves down, and a crossover at that, yet the device frequency follows
    // immediately: with no device connected there is nothing to step.
    hpf.SetFreq(100, 1);
    hpf.SetSlope(4, 1);
    hpf.SetFamily(1, 1);
    EXPECT_EQ(band.GetDeviceFreq(), 8000);
    EXPECT_EQ(hpf.GetDeviceFreq(), 100);
    EXPECT_EQ(band.IsChanged(), 0);
    EXPECT_EQ(hpf.IsChanged(), 0);
}

TEST_F(FilterOnline, LoadFormMarksNothingAndEditFormMarks) {
    CFilter f;
    f.SetFreq(300, 0);
    f.SetSlope(1, 0);
    f.SetFamily(1, 0);
    EXPECT_EQ(f.IsChanged(), 0);
    f.SetSlope(3, 1);
    EXPECT_EQ(f.IsChanged(), 1);
}

// The target stays at 1000 while the device frequency starts from 20000, and the flag leaves the
// way down to the scan. By the halving rule that is 10000, 5000, 2500, 1250, 1000.
TEST_F(FilterOnline, SetKindLowPassParksDeviceFrequencyAt20k) {
    CFilter f;
    f.SetFreq(1000, 0);
    f.SetKind(CFilter::kLowPass);
    EXPECT_EQ(f.GetFreq(), 1000);
    EXPECT_EQ(f.GetDeviceFreq(), 20000);
    EXPECT_EQ(f.IsChanged(), 1);
}

TEST_F(FilterOnline, ZeroGainBandStaysOffUntilItsGainChanges) {
    CFilter f;
    f.SetFreq(1000, 0);
    f.SetGainCode(200);
    EXPECT_EQ(f.GetGain(), 0.0);
    EXPECT_EQ(f.IsOff(), 1);
    // The gain edit marked the filter although the frequency is already on target, so a single
    // frame sends 1000 again and clears the flag.
    EXPECT_EQ(Frames(f), (std::vector<int>{1000}));
    f.SetOff(0);
    EXPECT_EQ(f.IsOff(), 1);
    EXPECT_EQ(f.GetGainCode(), 200);
    EXPECT_EQ(f.IsChanged(), 0);  // nothing happened, nothing marked
    // Code 230 is 3.0 dB, and any gain other than 0 dB is what brings such a band back, not SetOff
    // (0).
    f.SetGainCode(230);
    EXPECT_EQ(f.IsOff(), 0);
    EXPECT_EQ(f.GetGainCode(), 230);
    f.SetOff(1);
    // While a band is off its gain code and text read as 0 dB, even though 230 was set just
    // before.
    EXPECT_EQ(f.GetGainCode(), 200);
    EXPECT_EQ(f.GetGainText(), "0.0dB");
}

TEST(Filter, AllBypassRemembersAndRestores) {
    CFilter f;
    f.SetFreq(1000, 0);
    f.SetGainCode(260);
    // Grid point 136 is the centre of this band, 1000 Hz, where the curve reaches the whole gain:
    // code 260 gives 6.0 dB.
    ASSERT_NE(f.GetResponse(136), 0.0);
    f.SetAllBypass(1);
    EXPECT_EQ(f.IsOff(), 1);
    EXPECT_EQ(f.GetResponse(136), 0.0);
    EXPECT_EQ(f.GetGainCode(), 200);
    // The gain comes back without being set again, so bypass must only hide it and not overwrite
    // it with the 200 reported meanwhile.
    f.SetAllBypass(0);
    EXPECT_EQ(f.IsOff(), 0);
    EXPECT_NEAR(f.GetResponse(136), 6.0, 1e-9);
    // A bypassed band is switched back on by SetOff (0) without its own off state changing.
    f.SetAllBypass(1);
    f.SetOff(0);
    EXPECT_EQ(f.IsOff(), 0);
    EXPECT_NEAR(f.GetResponse(136), 6.0, 1e-9);
}

TEST(Filter, CodesRoundTrip) {
    CFilter f;
    EXPECT_EQ(f.GetQCode(), 52);  // 0.57 octave
    // Bandwidth codes are hundredths of an octave starting at 0.05: 0 is 0.05, 95 is 1.00 and 295
    // is 3.00.
    for (int code : {0, 1, 52, 95, 150, 294, 295}) {
        f.SetBandwidthCode(code);
        EXPECT_EQ(f.GetQCode(), code);
    }
    // Each code becomes a dB value and back, so the way back must round; cutting off the fraction
    // could return one code too low. The loop also passes 200, where the band goes off, and 201,
    // where it comes on again.
    for (int code = 0; code <= 400; ++code) {
        f.SetGainCode(code);
        EXPECT_EQ(f.GetGainCode(), code) << code;
    }
}

TEST(Filter, CopyStartsDeviceFrequencyAtTheTarget) {
    DeviceOnline = 1;
    CFilter src;
    src.SetFreq(1000, 0);
    // Three octaves up while online, so only the target moves and the source is left marked as
    // changed.
    src.SetFreq(8000, 1);  // device frequency still 1000
    src.SetGainCode(150);
    src.SetBandwidthCode(20);
    DeviceOnline = 0;
    CFilter dst;
    dst.SetUnitIndex(7);
    // The copy takes over the settings but neither the lagging device frequency nor the change
    // mark, and the target filter keeps its own unit index.
    dst.CopyFrom(src);
    EXPECT_EQ(dst.GetFreq(), 8000);
    EXPECT_EQ(dst.GetDeviceFreq(), 8000);
    EXPECT_EQ(dst.GetGainCode(), 150);
    EXPECT_EQ(dst.GetQCode(), 20);
    EXPECT_EQ(dst.GetUnitIndex(), 7);
    EXPECT_EQ(dst.IsChanged(), 0);
    EXPECT_EQ(dst.GetResponse(), src.GetResponse());
}

TEST(Filter, BandReset) {
    CFilter f;
    f.SetFreq(300, 0);
    f.SetGainCode(300);
    f.SetBandwidthCode(200);
    // Resets the whole band, not just its frequency: the bandwidth returns to code 52 and the gain
    // to 0 dB, which switches the band off and flattens the curve.
    f.SetFreqAll(1250);
    EXPECT_EQ(f.GetFreq(), 1250);
    EXPECT_EQ(f.GetDeviceFreq(), 1250);
    EXPECT_EQ(f.GetQCode(), 52);
    EXPECT_EQ(f.IsOff(), 1);
    EXPECT_EQ(f.GetResponse(150), 0.0);
}

TEST(FilterText, SlopeAndFamilyTexts) {
    CFilter f;
    // Codes 0 to 6 read as 12 + 6 * code dB/oct, so 5 is 42. Code 7 is OFF, 10 is 6 dB/oct, and
    // the rest have no text.
    const char* one[] = {"12dB/Oct", "18dB/Oct", "24dB/Oct", "30dB/Oct", "36dB/Oct", "42dB/Oct",
                         "48dB/Oct", "OFF",      "",         "",         "6dB/Oct",  ""};
    for (int s = 0; s < 12; ++s) {
        f.SetSlope(s, 0);
        EXPECT_EQ(f.GetSlopeText(), one[s]) << s;
    }
    f.SetTwoSlope(1);
    const char* two[] = {"12dB/Oct", "24dB/Oct", "", "", "", "", "", "", "", "", "", ""};
    for (int s = 0; s < 12; ++s) {
        f.SetSlope(s, 0);
        EXPECT_EQ(f.GetSlopeText(), two[s]) << s;
    }
    // Any other value here leaves even slope code 0 without a text.
    f.SetTwoSlope(2);
    f.SetSlope(0, 0);
    EXPECT_EQ(f.GetSlopeText(), "");

    f.SetFamily(1, 0);
    EXPECT_EQ(f.GetFamilyText(), "Butter-W");
    ChineseUi = 1;
    EXPECT_EQ(f.GetFamilyText(), QString::fromUtf8("巴特沃斯"));
    EXPECT_EQ(f.GetTypeText(), QString::fromUtf8("参量均衡"));
    // ChineseUi is global, so it must go back to 0 before later tests compare English texts.
    ChineseUi = 0;
    f.SetFamily(3, 0);
    EXPECT_EQ(f.GetFamilyText(), "");
}

TEST(FilterText, ValueTexts) {
    CFilter f;
    f.SetFreq(1000, 0);
    f.SetGainCode(235);
    EXPECT_EQ(f.GetFreqText(), "1000Hz");
    EXPECT_EQ(f.GetGainText(), "3.5dB");
    EXPECT_EQ(f.GetBandwidthText(), "0.57Oct");
    // The Q values agree with 1 / (2 * sinh(ln 2 / 2 * octaves)): 0.57 gives 2.515, 0.05 gives
    // 28.85 and 3.00 gives 0.404.
    EXPECT_EQ(f.GetQText(), "2.515");
    f.SetBandwidthCode(0);
    EXPECT_EQ(f.GetQText(), "28.85");
    f.SetBandwidthCode(-40);  // past the table: the nearest entry, never a read outside it
    EXPECT_EQ(f.GetQText(), "28.85");
    f.SetBandwidthCode(4000);
    // The same text as the last code, 295.
    EXPECT_EQ(f.GetQText(), "0.404");
}

TEST(FilterText, Labels) {
    CFilter peq;
    peq.SetFreq(1000, 0);
    EXPECT_EQ(peq.GetDescription(), "1000Hz 2.515Q 0.0dB");
    peq.SetGainCode(235);
    peq.SetExtra(1);
    EXPECT_EQ(peq.GetDescription(), "3.5dB");

    CFilter shelf;
    shelf.SetKind(CFilter::kLowShelf);
    shelf.SetSlope(0, 0);
    shelf.SetFreq(100, 0);
    shelf.SetGainCode(230);
    // Shelves read their slope code differently from GetSlopeText: here 0 is 6 dB/oct and 1 is 12
    // dB/oct, against 12 and 18 there.
    EXPECT_EQ(shelf.GetDescription(), "Lo 100Hz 6dB/Oct 3.0dB");
    shelf.SetKind(CFilter::kHighShelf);
    shelf.SetSlope(1, 0);
    EXPECT_EQ(shelf.GetDescription(), "Hi 100Hz 12dB/Oct 3.0dB");

    CFilter hpf;
    hpf.SetKind(CFilter::kHighPass);
    hpf.SetBandFlag(0);
    hpf.SetFreq(80, 0);
    // The trailing space is part of the label; the comparison is exact.
    EXPECT_EQ(hpf.GetDescription(), "80Hz ");
    hpf.SetSlope(7, 0);
    EXPECT_EQ(hpf.GetDescription(), "OFF");
    ChineseUi = 1;
    EXPECT_EQ(hpf.GetDescription(), QString::fromUtf8("关闭"));
    ChineseUi = 0;

    CFilter odd;
    odd.SetFreq(500, 0);
    EXPECT_EQ(odd.GetDescription(), "500Hz 2.515Q 0.0dB");
    odd.SetKind(9);  // no label of its own: the last one stays
    EXPECT_EQ(odd.GetDescription(), "500Hz 2.515Q 0.0dB");
}

// The UI thread edits while the I/O worker's scan steps and clears the flag; both hold the model
// mutex, and the scan ends with the device frequency on the last target.
TEST_F(FilterOnline, EditsAndScanShareTheModelMutex) {
    CFilter f;
    f.SetFreq(1000, 0);
    std::atomic<bool> stop{false};
    std::thread scan([&] {
        // The stop flag is atomic because it is read outside the mutex. The lock is taken anew in
        // each round, which lets the editing thread in between steps.
        while (!stop) {
            std::lock_guard lock(ModelMutex());
            if (f.IsChanged()) f.StepDeviceFreq(0);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        std::lock_guard lock(ModelMutex());
        // Scatters the targets over 20 to 20000, for example 20, 7939, 15858, 3796, so that edits
        // jump both within and beyond an octave.
        f.SetFreq(20 + (i * 7919) % 19981, 1);
    }
    // Wait for the flag to clear before stopping, or the scan could end short of the last target.
    // The lock is released after every look, otherwise the scan could never take its step.
    for (bool settled = false; !settled;) {
        std::lock_guard lock(ModelMutex());
        settled = f.IsChanged() == 0;
    }
    stop = true;
    // After the join no other thread uses the filter, so the final check needs no lock.
    scan.join();
    EXPECT_EQ(f.GetDeviceFreq(), f.GetFreq());
}
