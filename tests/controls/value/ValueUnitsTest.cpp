/*
 * Checks the number helpers that the value edits rest on: rounding to decimals, reading a number
 * from the front of a text, the sound speeds and OFF words, the search in the Q table, and cutting
 * and clamping to raw values. Inputs are run mainly from tables, with single checks for limits
 * such as NaN, overflow and ties. The helpers are called directly, without a dialog or a device,
 * and the tests share no changing state, so their order does not matter.
 */
#include "controls/value/ValueUnits.h"
#include "model/Tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(RoundDecimals, CutsAfterTheNextDecimalAndRoundsHalfUpOnIt) {
    struct Case {
        double x;
        int d;
        double expected;
    };
    // One digit more than asked for is kept and decides the rounding. 1.249 with one decimal is
    // cut to 124, whose last 4 rounds down to 1.2; 7.7 with -3 is handled as no decimals, so 77
    // becomes 80 and gives 8.
    const Case cases[] = {
        {1.0 / 48.0, 3, 0.021},  // 0.02083 -> 208 -> 210
        {5.0 / 48.0, 3, 0.104},  // 0.10416 -> 1041 -> 1040
        {345.96, 0, 346.0},      //
        {2.5, 0, 3.0},           // half up
        {2.45, 0, 2.0},          // only the first dropped digit counts
        {1.249, 1, 1.2},         //
        {692.0, 0, 692.0},       //
        {-1.26, 1, -1.2},        // negatives are only truncated
        {-2.5, 0, -2.0},         //
        {7.7, -3, 8.0},          // a negative d counts as 0
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(RoundDecimals(c.x, c.d), c.expected, 1e-12) << c.x << " " << c.d;
    }
}

TEST(RoundDecimals, ValuesWithoutDigitsToRoundComeBackUnchanged) {
    // NaN compares unequal to itself, so it cannot be checked with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(RoundDecimals(std::nan(""), 2)));
    EXPECT_EQ(RoundDecimals(std::numeric_limits<double>::infinity(), 2),
              std::numeric_limits<double>::infinity());
    EXPECT_EQ(RoundDecimals(1e300, 3), 1e300);
    // Ten to the power of 400 is beyond the range of a double, so scaling by it would lose the
    // value; 1.5 must come back as it went in.
    EXPECT_EQ(RoundDecimals(1.5, 400), 1.5);
}

TEST(LeadingNumber, ReadsTheNumberAtTheStartOfTheText) {
    // Numbers too large for a double stop at the largest finite value and do not become infinity.
    constexpr double kMax = std::numeric_limits<double>::max();
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"20.000MS", 20.0},
        {"0.0dB", 0.0},
        {"  -12.5dB", -12.5},
        {"\t+3", 3.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"12abc", 12.0},
        {"1e3x", 1000.0},
        {"2.5E-1", 0.25},
        {"1e", 1.0},   // an exponent without digits is not part of the number
        {"1e+", 1.0},  //
        {"1,5", 1.5},  // a comma is a decimal mark too, whatever the host's locale
        {"-3,25dB", -3.25},
        {",5", 0.5},
        {"1,2,3", 1.2},  // one mark only
        {"1.2,3", 1.2},
        {"-.", 0.0},
        {"", 0.0},
        {"   ", 0.0},
        {"abc", 0.0},
        {"OFF", 0.0},
        {"inf", 0.0},
        {"nan", 0.0},
        {"0x10", 0.0},
        {"--1", 0.0},
        {"1e400", kMax},
        {"-1e400", -kMax},
        {"1e-400", 0.0},
        {"1e99999999999999999999", kMax},
        {"1e-99999999999999999999", 0.0},
    };
    for (const Case& c : cases) {
        // The comparison is exact: the reader must produce the very double that the compiler makes
        // of the literal.
        EXPECT_EQ(LeadingNumber(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
    // Digits that are not ASCII are not read.
    EXPECT_EQ(LeadingNumber(QString::fromUtf8("１２")), 0.0);
    EXPECT_EQ(LeadingNumber(QString::fromUtf8("10.000毫秒")), 10.0);
    // Hundreds of zeros before the first digit still underflow to 0, not to a huge value.
    EXPECT_EQ(LeadingNumber("0." + QString(400, u'0') + "1"), 0.0);
    // The same limit has to hold when the size comes from the count of digits and not from an
    // exponent.
    EXPECT_EQ(LeadingNumber("1" + QString(400, u'0')), kMax);
}

// Unlike LeadingNumber this knows neither a decimal mark nor an exponent, so "1e3" is 1 and "20.5"
// stops at 20.
TEST(LeadingInteger, ReadsTheLeadingDigitsAndSaturates) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"20.5", 20},
        {"90°", 90},
        {" +42", 42},
        {"-7x", -7},
        {"", 0},
        {"x1", 0},
        {"1e3", 1},
        {"99999999999", std::numeric_limits<int>::max()},
        {"-99999999999", std::numeric_limits<int>::min()},
        {"-2147483648", std::numeric_limits<int>::min()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LeadingInteger(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

TEST(ValueUnits, SoundSpeedsAndOffTexts) {
    // 75 lies 25 above the base of 50, which adds 0.6 * 25 = 15 to 331.0 or 331.4.
    EXPECT_DOUBLE_EQ(SoundSpeed(75), 346.0);
    EXPECT_DOUBLE_EQ(SoundSpeedFull(75), 346.4);
    EXPECT_DOUBLE_EQ(SoundSpeed(50), 331.0);
    EXPECT_EQ(OffText(false), QStringLiteral("OFF"));
    EXPECT_EQ(OffText(true), QString::fromUtf8("关闭"));
    EXPECT_TRUE(IsOffText(QStringLiteral("OFF")));
    EXPECT_TRUE(IsOffText(QString::fromUtf8("关闭")));
    EXPECT_FALSE(IsOffText(QStringLiteral("off")));
    EXPECT_FALSE(IsOffText(QStringLiteral("OFF ")));
}

TEST(NearestQIndex, FindsEveryEntryFromItsShownText) {
    for (int i = 0; i < kQTableSize; ++i) {
        // The edit shows two decimals above 10 and three below.
        const double q = QTable[i];
        // An entry of 24.043 is shown as 24.04, so a search for an exact match would miss it.
        const double shown = q > 10 ? std::round(q * 100) / 100 : q;
        EXPECT_EQ(NearestQIndex(shown), i) << q;
    }
    // The table runs from large to small values, so a number above it gives the first index and
    // one below it the last; NaN also ends at the last.
    EXPECT_EQ(NearestQIndex(100.0), 0);
    EXPECT_EQ(NearestQIndex(0.0), kQTableSize - 1);
    EXPECT_EQ(NearestQIndex(std::nan("")), kQTableSize - 1);
    // Between two entries: the nearer one; a tie goes to the entry below.
    EXPECT_EQ(NearestQIndex(24.043 - 0.1), 1);
    EXPECT_EQ(NearestQIndex(20.608 + 0.1), 2);
    // 0.405 is midway between the two entries, and the result is the later index, that of 0.404.
    EXPECT_EQ(NearestQIndex((0.406 + 0.404) / 2), 295);
}

TEST(TruncShown, ForgivesBinaryShortfallOnly) {
    EXPECT_EQ(TruncShown(3.5), 3);
    EXPECT_EQ(TruncShown(-3.5), -3);
    // This is the double just below 3, the kind of result a product of a raw value and a scale can
    // leave; 2.99 is a real shortfall and still gives 2.
    EXPECT_EQ(TruncShown(2.9999999999999996), 3);
    EXPECT_EQ(TruncShown(-2.9999999999999996), -3);
    EXPECT_EQ(TruncShown(2.99), 2);
    EXPECT_EQ(TruncShown(std::nan("")), 0);
    // The result stops at 9e18, which still fits a 64-bit integer.
    EXPECT_EQ(TruncShown(1e300), 9000000000000000000LL);
    EXPECT_EQ(ClampRaw(5, 0, 3), 3);
    EXPECT_EQ(ClampRaw(-5, 0, 3), 0);
    // The input is wider than an int, so it must be clamped before it is narrowed.
    EXPECT_EQ(ClampRaw(9000000000LL, 0, std::numeric_limits<int>::max()),
              std::numeric_limits<int>::max());
}

}  // namespace
