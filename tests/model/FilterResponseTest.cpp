// The response of every filter kind against reference values computed for the processor.
#include "model/Filter.h"

#include "model/Conversions.h"
#include "model/Tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

int GridIndexOf(double hz) {
    for (int i = 0; i < CFilter::kGridPoints; ++i) {
        if (std::fabs(FrequencyGrid[i] - hz) < 1e-9) return i;
    }
    ADD_FAILURE() << hz << " Hz is not a grid frequency";
    return 0;
}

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

void Apply(CFilter& f, const Setting& s) {
    f.SetKind(s.kind);
    if (s.kind >= CFilter::kHighPass) f.SetBandFlag(0);
    f.SetFamily(s.family, 0);
    f.SetSlope(s.slope, 0);
    f.SetBandwidthCode(s.qCode);
    f.SetGainCode(static_cast<int>(std::lround((s.gain + 20.0) * 10.0)));
    f.SetFreq(s.freq, 0);
}

const int Pk = CFilter::kPeaking, Ls = CFilter::kLowShelf, Hs = CFilter::kHighShelf,
          Hp = CFilter::kHighPass, Lp = CFilter::kLowPass;
const int LR = 0, BW = 1, BS = 2;

}  // namespace

TEST(FilterResponse, MatchesReferenceRows) {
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
    for (const Row& row : rows) {
        CFilter f;
        Apply(f, row.s);
        for (const auto& [hz, dB] : row.values) {
            EXPECT_NEAR(f.GetResponse(GridIndexOf(hz)), dB, 0.001)
                << row.name << " at " << hz << " Hz";
        }
    }
}
