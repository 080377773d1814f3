// Values from the processor or a file can be anything. Every conversion must give a defined, finite
// result for them; run under the sanitizers this also proves no overflow, bad index or NaN cast.
#include "model/Conversions.h"
#include "model/Globals.h"
#include "model/TextFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Zero and negative values have no finite logarithm. The last two lie at about four times the int
// range, where a plain cast to int is undefined, as it is for NaN and the infinities.
const std::vector<double> kHostileReals = {
    0.0,
    -0.0,
    -1.0,
    -20.0,
    0xFFFF,
    1e300,
    -1e300,
    1e-300,
    kInf,
    -kInf,
    kNan,
    static_cast<double>(std::numeric_limits<int>::max()) * 4,
    static_cast<double>(std::numeric_limits<int>::min()) * 4};

// 0x8000 and -32768 share one 16-bit pattern, 65536 becomes 0 when cut to 16 bits, and the
// smallest int has no positive counterpart, so negating it overflows.
const std::vector<int> kHostileInts = {0,
                                       -1,
                                       1,
                                       2,
                                       3,
                                       0xFFFF,
                                       0x8000,
                                       -32768,
                                       65536,
                                       1'000'000,
                                       -1'000'000,
                                       std::numeric_limits<int>::max(),
                                       std::numeric_limits<int>::min()};

// Pairs each real with each integer as the plot size, zero and negative sizes included. Calls cast
// to void have no expected value; they are made so that the sanitizers see them run.
TEST(HostileInput, PixelConversionsStayFiniteAndInRange) {
    for (double v : kHostileReals) {
        for (int size : kHostileInts) {
            SCOPED_TRACE(testing::Message() << "value " << v << " size " << size);
            (void)GainToPixel(v, size);
            (void)FreqToPixel(v, size);
            EXPECT_FALSE(std::isnan(GainToPixelF(v, size)));
            EXPECT_FALSE(std::isnan(FreqToPixelF(v, size)));
        }
        // The bounds are the ends of the 241-point frequency grid and, below, of the 296 Q values.
        // NaN has to land inside as well, although it compares false with both bounds.
        const int index = NearestGridIndex(v);
        EXPECT_GE(index, 0);
        EXPECT_LE(index, 240);
        const int q = QIndexFromValue(v);
        EXPECT_GE(q, 0);
        EXPECT_LE(q, 295);
        EXPECT_TRUE(std::isfinite(Log10(v)));
        (void)GainDbToCode(v);
        (void)LevelDbToCode(v);
        (void)OctavesToBandwidthCode(v);
        const int steps = DelayMsToCode(v);
        EXPECT_LE(steps, kDelayMaxSteps);
        // Case is ignored because the spelling of a non-finite number depends on the formatting
        // used.
        EXPECT_FALSE(GainDbToText(v).contains(QLatin1String("nan"), Qt::CaseInsensitive));
        EXPECT_FALSE(GainDbToText(v).contains(QLatin1String("inf"), Qt::CaseInsensitive));
    }
    for (int a : kHostileInts) {
        for (int b : kHostileInts) {
            SCOPED_TRACE(testing::Message() << "a " << a << " b " << b);
            EXPECT_TRUE(std::isfinite(PixelToGain(a, b)));
            // The result is held to 20 to 20000 Hz even when the size is zero or negative and
            // gives no usable scale.
            const int f = PixelToFreq(a, b);
            EXPECT_GE(f, 20);
            EXPECT_LE(f, 20000);
        }
    }
}

// Codes far outside the tables must still give a finite number or a text that is not empty, since
// a device value reaches these functions unfiltered.
TEST(HostileInput, CodeConversionsAndRules) {
    for (int code : kHostileInts) {
        SCOPED_TRACE(testing::Message() << "code " << code);
        EXPECT_TRUE(std::isfinite(QValueFromIndex(code)));
        EXPECT_FALSE(QCodeToText(code).isEmpty());
        EXPECT_TRUE(std::isfinite(GainCodeToDb(code)));
        EXPECT_TRUE(std::isfinite(LevelCodeToDb(code)));
        EXPECT_FALSE(LevelCodeToText(code).isEmpty());
        EXPECT_TRUE(std::isfinite(BandwidthCodeToOctaves(code)));
        EXPECT_TRUE(std::isfinite(DelayCodeToMs(code)));
        EXPECT_TRUE(FormatDelaySteps(code).endsWith(QLatin1String("ms")));
        EXPECT_LE(SnapRatioCode(code), 191);
        EXPECT_LE(SnapRatioCodeB(code), 191);
        (void)IntToRadixText(code, 16);
        (void)IntToRadixText(code, 10);
        (void)IntToRadixText(16, code);
    }
}

TEST(HostileInput, ImageRulesAndTextFieldsOnGarbage) {
    // Every byte 0xFF: every output claims speaker type 255, frequencies 65535.
    std::vector<std::uint8_t> image(kPresetImageSize, 0xFF);
    std::vector<std::uint8_t> types(kSpeakerTypeTableSize, 0xFF);
    const std::vector<std::uint8_t> before = image;
    // Type 255 is expected to have no limits to apply, so even frequencies of 65535 come back byte
    // for byte.
    ClampCrossoverByType(image, types);
    EXPECT_EQ(image, before);
    // Every type a tweeter, every frequency 0.
    std::fill(image.begin(), image.end(), 0);
    std::fill(types.begin(), types.end(), 19);
    // Nothing is compared here; the run covers the path where a type does have limits and all
    // frequencies lie at the bottom.
    ClampCrossoverByType(image, types);

    // Non-text bytes in a name field read as some text, never beyond the field.
    std::vector<std::uint8_t> field(16, 0xFF);
    (void)BytesToTrimmedString(field.data(), 16);
    (void)BytesToTrimmedStringN(field.data(), 16);
    // The length passed is the exact size of the vector, so a decoder that looks for one more byte
    // reads past the allocation and is caught.
    std::vector<std::uint8_t> odd = {0x81, 0x30, 0xFE, 0x80, 0xA1};
    (void)BytesToTrimmedStringN(odd.data(), static_cast<int>(odd.size()));

    // Takes the reports of the refused writes below without acting on them; nullptr removes it
    // again at the end.
    SetTextFieldReporter([](const QString&, int) {});
    // 0xEE marks untouched bytes. A thousand characters cannot fit in three bytes, and a refused
    // text must leave the field as it was rather than half written.
    std::vector<std::uint8_t> small(3, 0xEE);
    EXPECT_FALSE(StringToFixedField(small.data(), 3, QString(1000, QChar(0x4E2D))));
    EXPECT_EQ(small, std::vector<std::uint8_t>(3, 0xEE));
    // A negative length has to be refused before it is used as a size, where it would turn into a
    // huge unsigned number.
    EXPECT_FALSE(StringToFixedField(small.data(), std::numeric_limits<int>::min(), "x"));
    SetTextFieldReporter(nullptr);

    // Six whole images and twenty blocks of 168 bytes, allocated at exactly that size. An index
    // such as the largest int must be rejected before it is multiplied into an offset.
    std::vector<std::uint8_t> memories(6 * kPresetImageSize, 0xFF);
    std::vector<std::uint8_t> effects(20 * 168, 0xFF);
    for (int index : kHostileInts) {
        for (int n : kHostileInts) {
            (void)IsPresetNameUsed(index, field.data(), 1, n, memories, effects);
            (void)IsPresetNameUsed(index, field.data(), 0, n, memories, effects);
        }
    }
}

}  // namespace
