// The response of every filter kind against reference values computed for the processor.
#include "model/Filter.h"

#include "model/Conversions.h"
#include "model/Tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Looks for the grid point within 1e-9 of hz, so a decimal such as 99.2 is found even if the
// stored value differs in its last bits. ADD_FAILURE does not stop the test, so after a miss the
// caller goes on with index 0.
int GridIndexOf(double hz) {
    for (int i = 0; i < CFilter::kGridPoints; ++i) {
        if (std::fabs(FrequencyGrid[i] - hz) < 1e-9) return i;
    }
    ADD_FAILURE() << hz << " Hz is not a grid frequency";
    return 0;
}

// One filter as plain numbers, which Apply turns into setter calls. Slope is a code, not a
// steepness: in the crossover rows 2 means 24 dB/oct and 10 means 6 dB/oct, while the shelf rows
// use 0 and 1.
struct Setting {
    int kind;
    int freq;
    double gain;  // dB: set through its code
    int qCode;    // bandwidth code
    int family;
    int slope;
};

struct Row {
    const char* name;
    Setting s;
    std::vector<std::pair<double, double>> values;  // grid Hz, dB
};

// Goes through the load form of the setters (last argument 0). The test on the kind relies on the
// crossover kinds being numbered from kHighPass upwards.
void Apply(CFilter& f, const Setting& s) {
    f.SetKind(s.kind);
    if (s.kind >= CFilter::kHighPass) f.SetBandFlag(0);
    f.SetFamily(s.family, 0);
    f.SetSlope(s.slope, 0);
    f.SetBandwidthCode(s.qCode);
    // Gain codes count tenths of a dB with 200 at 0 dB, so 6.0 becomes 260 and -12.0 becomes 80.
    // Rounding keeps a product that falls just below a whole number from losing a step.
    f.SetGainCode(static_cast<int>(std::lround((s.gain + 20.0) * 10.0)));
    f.SetFreq(s.freq, 0);
}

const int Pk = CFilter::kPeaking, Ls = CFilter::kLowShelf, Hs = CFilter::kHighShelf,
          Hp = CFilter::kHighPass, Lp = CFilter::kLowPass;
const int LR = 0, BW = 1, BS = 2;

}  // namespace

TEST(FilterResponse, MatchesReferenceRows) {
    // The 1010 Hz row has its full 6 dB at 1000, because a peaking centre snaps to the nearest
    // grid point. The -12 dB row, one octave wide, shows half its gain half an octave from the
    // centre, at 707 and 1414. Crossover corners are not snapped: the 24 dB Linkwitz-Riley
    // high-pass at 100 is slightly more than 6 dB down at 99.2.
    const std::vector<Row> rows = {
        {"peaking 1000 +6 0.57",
         {Pk, 1000, 6.0, 52, 0, 2},
         {{500, 0.420}, {1000, 6.000}, {2000, 0.419}}},
        {"peaking 1000 -12 1.00",
         {Pk, 1000, -12.0, 95, 0, 2},
         {{500, -2.518}, {707, -5.999}, {1000, -12.000}, {1414, -6.001}}},
        {"peaking 1010 snapped", {Pk, 1010, 6.0, 52, 0, 2}, {{1000, 6.000}, {1030, 5.860}}},
        {"low shelf 100 s0",
         {Ls, 100, 6.0, 52, 0, 0},
         {{20.3, 5.934}, {99.2, 4.771}, {1000, 0.247}}},
        {"low shelf 100 s1",
         {Ls, 100, 6.0, 52, 0, 1},
         {{20.3, 6.034}, {99.2, 4.694}, {1000, -0.023}}},
        {"high shelf 5000 s0",
         {Hs, 5000, -6.0, 52, 0, 0},
         {{1000, -1.014}, {5000, -4.941}, {20000, -5.940}}},
        {"high shelf 5000 s1",
         {Hs, 5000, -6.0, 52, 0, 1},
         {{1000, 0.073}, {5000, -4.785}, {20000, -6.036}}},
        {"hp 100 24 LR", {Hp, 100, 0, 52, LR, 2}, {{49.6, -24.839}, {99.2, -6.090}, {198, -0.514}}},
        {"hp 100 24 BW", {Hp, 100, 0, 52, BW, 2}, {{49.6, -24.384}, {99.2, -3.148}, {198, -0.025}}},
        {"hp 100 24 Bessel",
         {Hp, 100, 0, 52, BS, 2},
         {{49.6, -13.961}, {99.2, -2.896}, {198, -0.628}}},
        {"lp 1000 24 LR",
         {Lp, 1000, 0, 52, LR, 2},
         {{500, -0.493}, {1000, -5.950}, {2000, -24.611}}},
        {"lp 1000 24 BW",
         {Lp, 1000, 0, 52, BW, 2},
         {{500, -0.024}, {1000, -3.007}, {2000, -24.143}}},
        {"lp 1000 24 Bessel",
         {Lp, 1000, 0, 52, BS, 2},
         {{500, -0.678}, {1000, -2.962}, {2000, -13.450}}},
        {"hp 100 6 LR", {Hp, 100, 0, 52, LR, 10}, {{49.6, -7.046}, {99.2, -3.045}, {198, -0.987}}},
        {"hp 100 6 BW", {Hp, 100, 0, 52, BW, 10}, {{49.6, -4.794}, {99.2, -1.772}, {198, -0.517}}},
        {"hp 100 6 Bessel", {Hp, 100, 0, 52, BS, 10}, {{99.2, -1.184}}},
        {"lp 1000 6 BW",
         {Lp, 1000, 0, 52, BW, 10},
         {{500, -0.969}, {1000, -3.010}, {2000, -6.997}}},
        {"lp 1000 Bessel s3",
         {Lp, 1000, 0, 52, BS, 3},
         {{1000, -3.012}, {2000, -13.721}, {4000, -52.190}}},
        {"hp 100 Bessel s3",
         {Hp, 100, 0, 52, BS, 3},
         {{24.8, -55.426}, {49.6, -18.964}, {99.2, -2.599}}},
    };
    // A new filter for each row keeps settings from leaking into the next. The tolerance matches
    // the three decimals of the reference values.
    for (const Row& row : rows) {
        CFilter f;
        Apply(f, row.s);
        for (const auto& [hz, dB] : row.values) {
            EXPECT_NEAR(f.GetResponse(GridIndexOf(hz)), dB, 0.001)
                << row.name << " at " << hz << " Hz";
        }
    }
}

namespace {

// The response evaluated point by point, literally as the formulas read, with the trigonometry
// computed on the spot: the grid-wide evaluation must give exactly these values.
double LiteralSection(double a0, double a1, double a2, double b0, double b1, double b2, double f) {
    // Normalise by a0, which itself stays unchanged, so all five divisions use the same divisor.
    b0 /= a0;
    b1 /= a0;
    b2 /= a0;
    a1 /= a0;
    a2 /= a0;
    // Angle of f at a 96 kHz sample rate. The shortened constant has to stay as it is: more digits
    // of 2 pi would change the last bits, and the results are compared for equality.
    const double w = 6.2831852 * f / 96000;
    // Numerator and denominator are both multiplied by z, giving b0*z + b1 + b2/z over z + a1 +
    // a2/z. The factor cancels in the ratio, and the sines and cosines of a single angle are
    // enough.
    const double nr = b0 * std::cos(w) + b1 + b2 * std::cos(w);
    const double ni = b0 * std::sin(w) - b2 * std::sin(w);
    const double dr = std::cos(w) + a1 + a2 * std::cos(w);
    const double di = std::sin(w) - a2 * std::sin(w);
    return 20 * std::log10(std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di)));
}

// Snaps the target to the grid before computing anything, so 1010 gives the same curve as 1000.
double LiteralPeaking(int target, double gain, double bw, double f) {
    const double f0 = FrequencyGrid[static_cast<std::size_t>(NearestGridIndex(target))];
    const double w0 = f0 * 0.00006544985;
    // The square root of the linear gain: alpha is multiplied by it above and divided by it below,
    // so the centre reaches a * a. For 6 dB, a is about 1.413 and a * a about 1.995.
    const double a = std::pow(10.0, gain / 40.0);
    // The factor w0 / sin(w0) widens the bandwidth to make up for the frequency warping of the
    // digital filter near the top of the range.
    const double alpha = std::sin(w0) * std::sinh(0.34657359 * bw * w0 / std::sin(w0));
    return LiteralSection(1 + alpha / a, -2 * std::cos(w0), 1 - alpha / a, 1 + alpha * a,
                          -2 * std::cos(w0), 1 - alpha * a, f);
}

// Linkwitz-Riley 42 dB/oct high-pass: a first-order section and three second-order ones.
double LiteralHighPassLr42(int target, double f) {
    // Damping factors: p[0] belongs to the first-order section, p[1] to p[3] to the second-order
    // ones, as alpha = sin(wc) * p[k].
    const double p[4] = {1.0, 0.453134315, 0.92592592593, 0.453134315};
    // Takes the target itself, with no snapping to the grid, unlike LiteralPeaking.
    const double wc = target * 0.00006544985;
    const double cs = std::cos(wc), sn = std::sin(wc), t = std::tan(wc / 2);
    // Sections in series multiply, so their dB values add up. The order of the additions matters
    // too, since another order could round differently and break the exact comparison.
    double sum = LiteralSection(p[0] * t + 1, p[0] * t - 1, 0, 1, -1, 0, f);
    for (int k = 1; k < 4; ++k) {
        const double alpha = sn * p[k];
        const double b0 = (1 + cs) / 2;
        sum += LiteralSection(1 + alpha, -2 * cs, 1 - alpha, b0, -2 * b0, b0, f);
    }
    return sum;
}

}  // namespace

// ASSERT_EQ on doubles demands equality to the last bit, so any reordering of the arithmetic on
// either side can fail here. Gain and bandwidth are read back from the filter to feed the literal
// formula the very same doubles.
TEST(FilterResponse, GridEvaluationIsExactlyTheLiteralOne) {
    for (int target : {20, 31, 440, 1000, 1010, 7777, 20000}) {
        // Code 200 is left out because 0 dB switches a band off; 199 and 201 test the smallest cut
        // and boost beside it.
        for (int gainCode : {80, 150, 199, 201, 320}) {
            for (int q : {0, 52, 295}) {
                CFilter f;
                f.SetFreq(target, 0);
                f.SetGainCode(gainCode);
                f.SetBandwidthCode(q);
                for (int i = 0; i < CFilter::kGridPoints; ++i) {
                    ASSERT_EQ(f.GetResponse(i),
                              LiteralPeaking(target, f.GetGain(), f.GetBandwidth(),
                                             FrequencyGrid[static_cast<std::size_t>(i)]))
                        << target << " " << gainCode << " " << q << " at " << i;
                }
            }
        }
        CFilter hpf;
        hpf.SetKind(CFilter::kHighPass);
        hpf.SetBandFlag(0);
        // Slope code 5 is 42 dB/oct. No family is set, so the match also depends on a new filter
        // starting as Linkwitz-Riley.
        hpf.SetSlope(5, 0);
        // A high-pass at 20 Hz counts as switched off and is flat, as FlatCases checks, so the
        // lowest target moves to 21.
        hpf.SetFreq(target == 20 ? 21 : target, 0);
        for (int i = 0; i < CFilter::kGridPoints; ++i) {
            ASSERT_EQ(
                hpf.GetResponse(i),
                LiteralHighPassLr42(hpf.GetFreq(), FrequencyGrid[static_cast<std::size_t>(i)]))
                << target << " at " << i;
        }
    }
}

TEST(FilterResponse, FlatCases) {
    struct Case {
        int kind;
        int freq;
        int slope;
        int gainCode;
        int off;  // SetOff afterwards
    };
    // A curve is flat for a high-pass at 20 or a low-pass at 20000, for crossover slope codes 7, 8
    // and 9, for a band that is off or at 0 dB, and for a shelf with a slope code such as 5.
    const std::vector<Case> cases = {
        {Hp, 20, 2, 200, 0},   {Hp, 1000, 7, 200, 0}, {Lp, 20000, 2, 200, 0}, {Lp, 500, 7, 200, 0},
        {Pk, 1000, 2, 260, 1}, {Ls, 100, 0, 260, 1},  {Hs, 5000, 1, 200, 0},  {Ls, 100, 5, 260, 0},
        {Hp, 1000, 8, 200, 0}, {Lp, 1000, 9, 200, 0},
    };
    for (const Case& c : cases) {
        for (int family : {0, 1, 2}) {
            CFilter f;
            Apply(f, {c.kind, c.freq, (c.gainCode - 200) / 10.0, 52, family, c.slope});
            // Comes after Apply because setting a gain can switch a band on again.
            if (c.off) f.SetOff(1);
            // Compared with exactly 0.0: a flat curve must not carry rounding residue.
            for (double v : f.GetResponse()) ASSERT_EQ(v, 0.0) << c.kind << " " << c.freq;
        }
    }
    // Crossovers ignore off and bypass.
    CFilter hpf;
    Apply(hpf, {Hp, 100, 0, 52, LR, 2});
    hpf.SetAllBypass(1);
    hpf.SetOff(1);
    EXPECT_NEAR(hpf.GetResponse(GridIndexOf(99.2)), -6.090, 0.001);
}

// Runs settings far outside their ranges through the curve, texts, stepping and mouse handling.
// Most results are dropped, since the calls only have to return; the curve is checked before and
// after the mouse calls because dragging can change settings.
TEST(FilterResponse, BadSettingsGiveFiniteCurves) {
    const platform::CRect plot(40, 10, 640, 250);
    for (int kind = 0; kind <= 5; ++kind) {
        // Includes the 16-bit limits, a value beyond them, and the edges of the formulas: at 0 the
        // sine is 0, and at 48000 the angle is about pi, where tan(wc / 2) grows without bound.
        for (int freq : {-32768, -100, 0, 1, 19, 23999, 24000, 32767, 48000, 2000000000}) {
            for (int slope : {-1, 0, 1, 3, 6, 8, 9, 10, 11, 255}) {
                for (int family : {-1, 0, 1, 2, 3}) {
                    for (int twoSlope : {0, 1}) {
                        CFilter f;
                        f.SetKind(kind);
                        f.SetBandFlag(kind >= Hp ? 0 : 1);
                        f.SetTwoSlope(twoSlope);
                        f.SetFamily(family, 0);
                        f.SetSlope(slope, 0);
                        // Gain and bandwidth borrow the slope and family loops instead of adding
                        // their own: slope 255 brings the largest gain code, while the other
                        // slopes give codes from -32728 to -32568.
                        f.SetGainCode(slope == 255 ? 32767 : -32768 + 40 * (family + 2));
                        f.SetBandwidthCode(family < 0 ? -32768 : 32767 * (family % 2));
                        f.SetFreq(freq, 0);
                        f.SetPlotRect(plot);
                        for (double v : f.GetResponse()) ASSERT_TRUE(std::isfinite(v));
                        f.GetDescription();
                        f.GetQText();
                        f.StepDeviceFreq(0);
                        f.GetHandleCenter(f.GetHandleRect().CenterPoint());
                        f.HitTest({300, 100});
                        f.m_draggingLowSide = 1;
                        f.OnDrag(200, 100);
                        f.OnMouseMove({300, 100}, freq);
                        for (double v : f.GetResponse()) ASSERT_TRUE(std::isfinite(v));
                    }
                }
            }
        }
    }
}

TEST(FilterResponse, DeviceFrequencyOfZeroStepsSafely) {
    CFilter f;
    f.SetFreq(1000, 0);
    f.SetDeviceFreq(0);
    f.StepDeviceFreq(0);
    EXPECT_EQ(f.GetDeviceFreq(), 1000);  // handed over at once: nothing to double from
    // Doubling -5 would only lead away from a target of 0, so the steps must end on the target and
    // clear the flag, or the scan would never finish.
    f.SetFreq(0, 0);
    f.SetDeviceFreq(-5);
    f.StepDeviceFreq(0);
    f.StepDeviceFreq(0);
    EXPECT_EQ(f.GetDeviceFreq(), 0);
    EXPECT_EQ(f.IsChanged(), 0);
}
