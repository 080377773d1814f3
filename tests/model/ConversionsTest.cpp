#include "model/Conversions.h"
#include "model/Tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

TEST(GraphScales, GainToPixel) {
    EXPECT_EQ(GainToPixel(0, 200), 100);
    EXPECT_EQ(GainToPixel(12, 200), 0);
    EXPECT_EQ(GainToPixel(-12, 200), 200);
    EXPECT_EQ(GainToPixel(-0.1, 200), 101);  // 100.83 + 0.5 truncates to 101
    EXPECT_DOUBLE_EQ(GainToPixelF(6, 240), 60.0);
    EXPECT_DOUBLE_EQ(GainToPixelF(-1, 100), 13 * 100 / 24.0);
}

TEST(GraphScales, PixelToGainGivesWholeDecibelsRoundedHalfAwayFromZero) {
    struct Case {
        int y, h;
        double db;
    };
    for (const Case& c : std::vector<Case>{{0, 240, 12},
                                           {120, 240, 0},  // the 0 dB line is flat
                                           {240, 240, -12},
                                           {60, 240, 6},  // the +6 dB line
                                           {50, 240, 7},
                                           {55, 240, 7},    // 6.5 rounds away from zero
                                           {125, 240, -1},  // -0.5 likewise
                                           {115, 240, 1},   // +0.5
                                           {124, 240, 0},   // -0.4
                                           {100, 200, 0},
                                           {1, 200, 12},     // 11.88
                                           {0, 0, 0},        // no plot
                                           {-40, 240, 16}})  // above the plot: the caller limits
        EXPECT_DOUBLE_EQ(PixelToGain(c.y, c.h), c.db) << c.y << " of " << c.h;
}

TEST(GraphScales, FreqToPixelUsesWholeDecades) {
    for (int w : {3, 100, 300, 301, 302, 900}) EXPECT_EQ(FreqToPixel(20, w), 0) << w;
    EXPECT_EQ(FreqToPixel(20000, 301), 300);  // decade of 100, one pixel unused
    EXPECT_EQ(FreqToPixel(200, 301), 100);
    EXPECT_EQ(FreqToPixel(1000, 300), 169);  // log10(50) * 100 = 169.9
    EXPECT_NEAR(FreqToPixelF(1000, 300), 169.897, 0.001);
}

TEST(GraphScales, PixelToFreqStaysWithinTheAudioBand) {
    for (int w : {3, 300, 301, 1000}) EXPECT_EQ(PixelToFreq(0, w), 20) << w;
    EXPECT_EQ(PixelToFreq(100, 301), 200);
    EXPECT_EQ(PixelToFreq(300, 301), 20000);
    EXPECT_EQ(PixelToFreq(301, 301), 20000);
    EXPECT_EQ(PixelToFreq(5000, 301), 20000);
    EXPECT_EQ(PixelToFreq(-50, 301), 20);
}

TEST(GraphScales, PixelToFreqInvertsFreqToPixel) {
    // The frequency read off a pixel is the lowest whole hertz drawn on that pixel, so it shows
    // there again; where a pixel is narrower than a hertz, the first one right of it.
    for (int w : {300, 301, 600, 650, 1000}) {
        for (int x = 0; x <= 3 * (w / 3); ++x) {
            const int f = PixelToFreq(x, w);
            ASSERT_GE(FreqToPixel(f, w), x) << "w " << w << " x " << x;
            if (f > 20) ASSERT_LT(FreqToPixel(f - 1, w), x) << "w " << w << " x " << x;
            if (f >= w / 2) ASSERT_EQ(FreqToPixel(f, w), x) << "w " << w << " x " << x;
        }
    }
    // And a frequency's own pixel gives back a frequency within that pixel.
    for (int f : {20, 63, 100, 997, 1000, 1001, 12500, 19999, 20000})
        EXPECT_EQ(FreqToPixel(PixelToFreq(FreqToPixel(f, 600), 600), 600), FreqToPixel(f, 600))
            << f;
}

TEST(GridIndex, NearestPointAndTies) {
    EXPECT_EQ(NearestGridIndex(19.0), 0);
    EXPECT_EQ(NearestGridIndex(19.7), 0);
    EXPECT_EQ(NearestGridIndex(25000), 240);
    EXPECT_EQ(NearestGridIndex(20.0), 1);  // 0.3 from both neighbours: the upper one wins
    EXPECT_EQ(NearestGridIndex(20.5), 1);
    EXPECT_EQ(NearestGridIndex(1010), 136);
    EXPECT_EQ(NearestGridIndex(1016), 137);
    for (int i = 0; i < kFrequencyGridSize; ++i) EXPECT_EQ(NearestGridIndex(FrequencyGrid[i]), i);
}

TEST(QCodes, IndexFromValueAndBack) {
    for (int i = 0; i < kQTableSize; ++i) {
        EXPECT_EQ(QIndexFromValue(QValueFromIndex(i)), i) << i;
    }
    EXPECT_EQ(QIndexFromValue(100.0), 0);
    EXPECT_EQ(QIndexFromValue(2.52), 52);  // first entry not above 2.52 is 2.515
    EXPECT_EQ(QIndexFromValue(2.516), 52);
    EXPECT_EQ(QIndexFromValue(0.1), 295);
    EXPECT_EQ(QIndexFromValue(std::nan("")), 295);
    EXPECT_EQ(QIndexFromValue(0.0), 295);
}

TEST(QCodes, BandwidthCodeRoundTripsAndText) {
    EXPECT_EQ(OctavesToBandwidthCode(0.57), 52);
    for (int code = 0; code < kQTableSize; ++code) {
        EXPECT_EQ(OctavesToBandwidthCode(BandwidthCodeToOctaves(code)), code) << code;
    }
    // Every code a record's 16 bits can hold, read as the loaders read it (signed), comes back
    // as itself: a damaged file's code does not move a step on every write-back.
    for (int code = -32768; code < 32768; ++code)
        ASSERT_EQ(OctavesToBandwidthCode(BandwidthCodeToOctaves(code)), code) << code;
    EXPECT_EQ(QCodeToText(0), "28.85");
    EXPECT_EQ(QCodeToText(52), "2.515");
    EXPECT_EQ(QCodeToText(295), "0.404");
}

TEST(DeviceCodes, GainAndLevelRoundTrip) {
    // Every code a band's gain field can carry (the signed field minus 400), below the code's
    // zero too.
    for (int code = -32768 - 400; code <= 32767 - 400; ++code) {
        ASSERT_EQ(GainDbToCode(GainCodeToDb(code)), code) << code;
    }
    EXPECT_EQ(GainDbToCode(0.0), 200);
    EXPECT_EQ(GainDbToText(-3.25), "-3.3dB");
    EXPECT_EQ(GainDbToText(GainCodeToDb(200)), "0.0dB");
    for (int code = 0; code <= 1200; ++code) {
        EXPECT_EQ(LevelDbToCode(LevelCodeToDb(code)), code) << code;
    }
    EXPECT_EQ(LevelCodeToText(600), "0.0dB");
    EXPECT_EQ(LevelCodeToText(0), "-60.0dB");
    EXPECT_EQ(LevelCodeToText(655), "5.5dB");
}

TEST(DeviceCodes, DelayStepsAndText) {
    EXPECT_EQ(DelayCodeToMs(960), 20.0);
    EXPECT_DOUBLE_EQ(DelayCodeToMs(48), 1.0);
    for (int steps = 0; steps <= kDelayMaxSteps; ++steps) {
        EXPECT_EQ(DelayMsToCode(DelayCodeToMs(steps)), steps) << steps;
    }
    EXPECT_EQ(DelayMsToCode(25.0), 960);
    EXPECT_EQ(FormatDelaySteps(0), "0.000ms");
    EXPECT_EQ(FormatDelaySteps(100), "2.100ms");
    EXPECT_EQ(FormatDelaySteps(476), "9.996ms");
    EXPECT_EQ(FormatDelaySteps(-10), "-0.210ms");
    EXPECT_EQ(FormatDelaySteps(477), "11ms");
    EXPECT_EQ(FormatDelaySteps(1000), "534ms");
}

TEST(RatioSnap, Codes) {
    const std::pair<int, int> cases[] = {{0, 0},     {11, 11},   {12, 16},   {16, 16},   {21, 21},
                                         {23, 26},   {30, 36},   {31, 31},   {186, 186}, {190, 191},
                                         {191, 191}, {192, 191}, {200, 191}, {-5, -5}};
    for (const auto& [code, snapped] : cases) {
        EXPECT_EQ(SnapRatioCode(code), snapped) << code;
        EXPECT_EQ(SnapRatioCodeB(code), snapped) << code;
    }
}

// A preset image with one output's speaker type and crossover set.
struct CrossoverFixture {
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(kPresetImageSize, 0);
    std::array<std::uint8_t, kSpeakerTypeTableSize> types{};

    std::uint8_t* unit(int output) {
        return image.data() + kOutputBlocksOffset + output * kOutputBlockSize + 256;
    }
    void set(int output, int type, int hpf, int hpfSlope, int lpf) {
        types[kSpeakerTypeChannelOffset + output] = static_cast<std::uint8_t>(type);
        std::uint8_t* u = unit(output);
        u[0] = hpf & 0xFF;
        u[1] = (hpf >> 8) & 0xFF;
        u[2] = 1;
        u[3] = static_cast<std::uint8_t>(hpfSlope);
        u[4] = lpf & 0xFF;
        u[5] = (lpf >> 8) & 0xFF;
        u[6] = 1;
        u[7] = 7;
    }
    int hpf(int output) { return unit(output)[0] | (unit(output)[1] << 8); }
    int lpf(int output) { return unit(output)[4] | (unit(output)[5] << 8); }
};

TEST(ClampCrossover, TweeterTypesGetAUsableHighPass) {
    CrossoverFixture f;
    f.set(0, 1, 0, 7, 10);      // tweeter, both below 20: both repaired, slope on
    f.set(1, 7, 5, 3, 3000);    // high-pass repaired, low-pass kept
    f.set(2, 13, 2000, 7, 10);  // high-pass fine: only the slope rule, low-pass kept below 20
    f.set(3, 2, 0, 7, 0);       // midrange: untouched
    f.set(4, 24, 0, 7, 0);      // subwoofer: untouched
    f.set(5, 19, 19, 2, 19);
    f.set(6, 16, 20, 7, 0);
    const std::vector<std::uint8_t> before = f.image;

    ClampCrossoverByType(f.image, f.types);

    EXPECT_EQ(f.hpf(0), 20);
    EXPECT_EQ(f.lpf(0), 20000);
    EXPECT_EQ(f.unit(0)[3], 0);
    EXPECT_EQ(f.hpf(1), 20);
    EXPECT_EQ(f.lpf(1), 3000);
    EXPECT_EQ(f.unit(1)[3], 3);
    EXPECT_EQ(f.hpf(2), 2000);
    EXPECT_EQ(f.lpf(2), 10);
    EXPECT_EQ(f.unit(2)[3], 0);
    EXPECT_EQ(f.hpf(5), 20);
    EXPECT_EQ(f.lpf(5), 20000);
    EXPECT_EQ(f.hpf(6), 20);
    EXPECT_EQ(f.lpf(6), 0);
    EXPECT_EQ(f.unit(6)[3], 0);
    // Families, low-pass slopes and the untouched outputs keep their bytes.
    for (int out : {3, 4, 7}) {
        for (int b = 0; b < 8; ++b) {
            const std::size_t at = kOutputBlocksOffset + out * kOutputBlockSize + 256 + b;
            EXPECT_EQ(f.image[at], before[at]) << "output " << out << " byte " << b;
        }
    }
    EXPECT_EQ(f.unit(0)[2], 1);
    EXPECT_EQ(f.unit(0)[7], 7);
}

TEST(ClampCrossover, ShortBuffersAreLeftAlone) {
    CrossoverFixture f;
    f.set(7, 1, 0, 7, 0);
    std::vector<std::uint8_t> cut(f.image.begin(), f.image.end() - 40);  // output 7 missing
    ClampCrossoverByType(cut, f.types);
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), f.image.begin()));
    ClampCrossoverByType(f.image, std::span<const std::uint8_t>(f.types.data(), 30));
    EXPECT_EQ(f.hpf(7), 0);
    ClampCrossoverByType({}, {});
}

}  // namespace
