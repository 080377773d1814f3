// Whatever the fields and the text, the rules never crash, never store a value outside
// [min, max] and never leave a value they did not mean to change.
#include "controls/value/ValueType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One set of numeric fields to combine with each type code. The suffix isn't part of it because
// the test gives all sets the same one.
struct FieldSet {
    int min;
    int max;
    double scale;
    double offset;
    int temperature;
};

// Bounds for a value that a parse reports as stored. With min above max no value can satisfy both
// bounds, so exactly min is expected: the set 10..0 must give 10.
void ExpectInRange(int v, const FieldSet& s, const char* text) {
    if (s.min > s.max) {
        EXPECT_EQ(v, s.min) << text;
    } else {
        EXPECT_GE(v, s.min) << text;
        EXPECT_LE(v, s.max) << text;
    }
}

// Crosses each type code with each field set, start value and text, and checks the flags a call
// returns against what it did to the value. A crash or a hang would also show up here.
TEST(ValueTypeHostileInput, EveryTypeSurvivesBadFieldsAndText) {
    // The temperatures -502 and -501 straddle zero speed of sound: 0.6 * (-502 - 50) + 331 = -0.2,
    // while -501 gives 0.4.
    const FieldSet setups[] = {
        {0, 0, 0.0, 0.0, 75},                        // a new edit
        {0, 960, 0.1, 60, 75},                       //
        {kIntMin, kIntMax, 1.0, 0.0, 75},            // the widest range
        {kIntMin, kIntMax, 1e300, -1e300, kIntMax},  // products beyond double
        {-5, 5, kNaN, kNaN, kIntMin},                // NaN scale and offset, no speed of sound
        {-5, 5, kInf, -kInf, -502},                  // 0.6 * (T - 50) + 331 below zero
        {10, 0, 0.5, 1.0, -501},                     // an empty range (min above max)
        {-100, -10, -0.1, 5.0, 0},                   // negative range and scale
    };
    // Besides plain junk, these hold numbers too large or too small for a double (1e400, 1e-400)
    // and the integers one step outside a 32-bit int.
    const char* texts[] = {
        "",
        " ",
        "abc",
        "OFF",
        "关闭",
        "-",
        ".",
        "e5",
        "1e400",
        "-1e400",
        "1e-400",
        "nan",
        "inf",
        "-inf",
        "0x7fffffff",
        "99999999999999999999",
        "-99999999999999999999",
        "12abc",
        "-0",
        "20.000MS",
        "0.9",
        "0.95",
        "360",
        "400",
        "-1",
        "2147483648",
        "-2147483649",
        "\t\n5",
    };
    std::vector<int> types;
    // The span takes in codes without any rule, such as -1 and 35, so the has-rule checks below
    // see both outcomes.
    for (int t = -2; t <= 45; ++t) types.push_back(t);
    types.push_back(kIntMax);
    types.push_back(kIntMin);

    for (int type : types) {
        for (const FieldSet& s : setups) {
            // Some starts lie outside the range on purpose, for example kIntMax with 0..960: a
            // call that stores nothing must leave even those alone.
            for (int start : {s.min, s.max, 0, kIntMin, kIntMax}) {
                SCOPED_TRACE(testing::Message() << "type " << type << " range " << s.min << ".."
                                                << s.max << " start " << start);
                NumValueFields f;
                f.type = type;
                f.min = s.min;
                f.max = s.max;
                f.scale = s.scale;
                f.offset = s.offset;
                f.temperature = s.temperature;
                f.suffix = QStringLiteral("dBu");

                for (bool chinese : {false, true}) {
                    // DisplayText can write a clamped value back into its argument, so each
                    // language gets a fresh copy.
                    NumValueFields shown = f;
                    shown.value = start;
                    const auto text = DisplayText(shown, chinese);
                    EXPECT_EQ(text.has_value(), HasDisplayRule(type));
                    // Only the clamping rules move it: into range, or to min when the range is
                    // empty.
                    if (shown.value != start) EXPECT_EQ(shown.value, ClampRaw(start, s.min, s.max));
                }
                for (const char* raw : texts) {
                    const QString text = QString::fromUtf8(raw);
                    for (bool edited : {false, true}) {
                        NumValueFields g = f;
                        g.value = start;
                        const FocusLossResult r = FocusLossParse(g, text, edited);
                        // The range is checked only after a store, since an untouched start may be
                        // out of range.
                        if (r.stored) ExpectInRange(g.value, s, raw);
                        if (!r.stored) EXPECT_EQ(g.value, start) << raw;
                        // Commit implies edited. The reverse doesn't hold, as refused text commits
                        // nothing even when edited.
                        EXPECT_TRUE(!r.commit || edited) << raw;
                    }
                    NumValueFields g = f;
                    g.value = start;
                    if (ReadParse(g, text)) {
                        ExpectInRange(g.value, s, raw);
                    } else {
                        EXPECT_EQ(g.value, start) << raw;
                    }
                }
            }
        }
    }
}

}  // namespace
