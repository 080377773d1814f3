// Typed text gives back the value it shows: for every raw value of a type's range, the text the
// edit shows, typed back, is that raw value on both parse paths and in both languages. Where the
// display is coarser than a raw step the text reads back as the step nearest to the number
// shown, which shows the same text again.
#include "controls/value/ValueType.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace {

// The arguments are positional, so a row that changes just the temperature still has to spell out
// scale, offset and suffix before it, as the "long delay cm hot" row does with 0, 0, "" and 100.
// The value starts at min and is overwritten by the callers.
NumValueFields Fields(int type, int min, int max, double s = 0.0, double o = 0.0,
                      const char* suffix = "", int temperature = 75) {
    NumValueFields f;
    f.type = type;
    f.min = min;
    f.max = max;
    f.value = min;
    f.scale = s;
    f.offset = o;
    f.suffix = QString::fromUtf8(suffix);
    f.temperature = temperature;
    return f;
}

// Works on its own copy, so the shared config keeps its value. The result of DisplayText is
// dereferenced directly, which limits the configs to types that have a display text.
QString Show(NumValueFields f, int v, bool chinese) {
    f.value = v;
    return *DisplayText(f, chinese);
}

// Every value of small ranges; of large ones the first 20000, then a sample, then the top.
std::vector<int> RawValues(const NumValueFields& f) {
    std::vector<int> values;
    // The counter is a long long so that it can step past f.max and end the loop even if max is
    // the largest int; the two distances are then computed without overflow too.
    for (long long v = f.min; v <= f.max; ++v) {
        const long long fromMin = v - f.min;
        const long long toMax = f.max - v;
        // For 0 to 404854 this keeps 0 to 19999, then 20079, 20176 and so on in steps of 97, and
        // finally everything from 404555 up. As 97 shares no factor with 10, the sampled values
        // run through all last digits.
        if (fromMin < 20000 || toMax < 300 || fromMin % 97 == 0) {
            values.push_back(static_cast<int>(v));
        }
    }
    return values;
}

// The value after a parse of `text`, starting from a value other than `v`.
int Parsed(const NumValueFields& base, int v, const QString& text, bool read) {
    NumValueFields f = base;
    // Starting from the far end keeps a parse that stores nothing from passing: with a range of 0
    // to 960, the check of 0 starts from 960 and the check of 5 starts from 0.
    f.value = v == base.min ? base.max : base.min;
    if (read) {
        EXPECT_TRUE(ReadParse(f, text)) << text.toStdString();
    } else {
        // The last argument says that the user edited the text; such a focus loss has to both
        // store the value and ask for a commit. EXPECT is used because an ASSERT cannot stand in a
        // function that returns a value.
        const FocusLossResult r = FocusLossParse(f, text, true);
        EXPECT_TRUE(r.stored && r.commit) << text.toStdString();
    }
    return f.value;
}

// Both parses of the displayed text of every raw value, and a focus loss without typing.
template <typename Check>
void ForEveryShownValue(const NumValueFields& f, Check check) {
    for (bool chinese : {false, true}) {
        for (int v : RawValues(f)) {
            const QString text = Show(f, v, chinese);
            for (bool read : {false, true}) {
                // Types without a read parse are checked through the focus loss alone.
                if (read && !HasReadParse(f.type)) continue;
                check(v, text, chinese, read, Parsed(f, v, text, read));
                // A failed ASSERT inside the check leaves just that lambda, so the loops must look
                // at the test's failure state themselves to stop.
                if (::testing::Test::HasFailure()) return;  // one report per type is enough
            }
            // A focus loss without an edit must not parse the shown text back. With a scale of 0.3
            // and a truncating display, raw 0 to 3 all show the number 0, so a parse could move
            // raw 2 to a neighbour although nothing was typed.
            NumValueFields untouched = f;
            untouched.value = v;
            FocusLossParse(untouched, text, false);
            ASSERT_EQ(untouched.value, v) << "unedited focus loss moved " << text.toStdString();
        }
    }
}

// One config whose texts are all different; the name goes into the failure trace.
struct Exact {
    const char* name;
    NumValueFields f;
};

// A row belongs here only if no two raw values show the same text, since both could not read back
// as themselves. Scale, range and suffix decide this as much as the type does: NUM_LEVEL_DB with
// "dB" is in this table, while the same range with "dBu" is among the lossy ones, and NUM_VPP is
// exact from 20 up but lossy from 0.
TEST(ValueTypeRoundTrip, ExactDisplaysReadBackAsTheSameRawValue) {
    const Exact configs[] = {
        {"delay ms", Fields(NUM_DELAY_MS, 0, 960, 0, 0, "MS")},
        {"delay ms bare", Fields(NUM_DELAY_MS, 0, 960)},
        {"delay ms cold", Fields(NUM_DELAY_MS, 0, 960, 0, 0, "MS", 50)},
        {"delay ms 60", Fields(NUM_DELAY_MS_60, 0, 960, 0, 0, "MS")},
        {"centred", Fields(NUM_SIGNED_CENTERED, 0, 200, 0.1)},
        {"centred whole", Fields(NUM_SIGNED_CENTERED, 0, 24, 1.0)},
        {"centred odd max", Fields(NUM_SIGNED_CENTERED, 0, 201, 0.1)},
        {"centred raised min", Fields(NUM_SIGNED_CENTERED, 10, 200, 0.5)},
        {"centred negative scale", Fields(NUM_SIGNED_CENTERED, 0, 100, -0.1)},
        {"freq int", Fields(NUM_FREQ_INT, 20, 20000)},
        {"short time", Fields(NUM_TIME_FINE_MS, 0, 106)},
        {"int suffix", Fields(NUM_INT_SUFFIX, -10, 100, 0, 0, "x")},
        {"bandwidth", Fields(NUM_BANDWIDTH_OCT, 0, 295, 0.01)},
        {"freq hz", Fields(NUM_FREQ_HZ, 20, 20000)},
        {"freq hz top", Fields(NUM_FREQ_HZ_TOP, 20, 20000)},
        {"band gain", Fields(NUM_DB_TENTH, 0, 400, 0.1, 20)},
        {"half decibels", Fields(NUM_DB_TENTH, 0, 48, 0.5, 12)},
        {"q", Fields(NUM_Q, 0, 295)},
        {"percent", Fields(NUM_PERCENT_INT, 0, 100, 1.0, 0, "!")},
        {"hundredths", Fields(NUM_HUNDREDTHS, 0, 1000)},
        {"hundredths raised min", Fields(NUM_HUNDREDTHS, 10, 500, 0, 0, "s")},
        {"capped", Fields(NUM_INT_CAPPED, 0, 100, 0, 0, "x")},
        {"long delay ms", Fields(NUM_DELAY_MS_LONG, 0, 404854)},
        {"long delay cm", Fields(NUM_DELAY_CM_LONG, 0, 400000)},
        {"long delay cm hot", Fields(NUM_DELAY_CM_LONG, 0, 400000, 0, 0, "", 100)},
        {"long delay feet", Fields(NUM_DELAY_FEET_LONG, 0, 400000)},
        {"scaled", Fields(NUM_INT_SCALED, 0, 100, 1.0, 0, "x")},
        {"scaled doubled", Fields(NUM_INT_SCALED, 0, 50, 2.0)},
        {"tenths", Fields(NUM_TENTHS, -100, 1000, 0, 0, "s")},
        {"doubled", Fields(NUM_INT_DOUBLED, 0, 100)},
        {"output level", Fields(NUM_LEVEL_DB, 0, 600, 0.1, 60, "dB")},
        {"level dBu", Fields(NUM_LEVEL_DBU, 0, 600, 0.1, 40)},
        {"gain", Fields(NUM_GAIN_DB, 0, 72, 1.0, 60)},
        {"whole dBu", Fields(NUM_LEVEL_DBU_INT, 0, 80, 1.0, 60)},
        {"whole dB", Fields(NUM_LEVEL_DBU_INT, 0, 80, 1.0, 60, "x")},
        {"int dB", Fields(NUM_INT_DB, -100, 100, 1.0)},
        {"freq low", Fields(NUM_FREQ_LOW, 20, 1000)},
        {"freq low narrower", Fields(NUM_FREQ_LOW, 30, 900)},
        {"freq high", Fields(NUM_FREQ_HIGH, 5000, 20000)},
        {"freq high narrower", Fields(NUM_FREQ_HIGH, 6000, 19000)},
        {"freq hz top narrower", Fields(NUM_FREQ_HZ_TOP, 20, 19000)},
        {"threshold", Fields(NUM_THRESHOLD_DBU, 0, 420, 0.1, 30)},
        {"int plain", Fields(NUM_INT_PLAIN, -50, 100)},
        {"phase", Fields(NUM_PHASE_DEG, 20, 200, 1.0)},
        {"phase from 0", Fields(NUM_PHASE_DEG, 0, 180, 1.0)},
        {"inverted", Fields(NUM_LEVEL_INVERTED, 0, 60, 1.0, 0, "dB")},
        {"inverted dBu", Fields(NUM_LEVEL_INVERTED, 0, 60, 1.0, 0)},
        {"volts", Fields(NUM_VPP, 20, 72, 1.0, 60)},
    };
    for (const Exact& c : configs) {
        SCOPED_TRACE(c.name);
        // The lambda returns void, as ASSERT_EQ demands; the message adds the parse path and the
        // language to the trace of the config name.
        ForEveryShownValue(c.f, [](int v, const QString& text, bool chinese, bool read, int got) {
            ASSERT_EQ(got, v) << text.toStdString() << (read ? " read" : " focus loss")
                              << (chinese ? " zh" : " en");
        });
    }
}

// ---- Lossy displays -----------------------------------------------------------------------

double ShownNumber(const QString& text) {
    // Takes the sign, the digits and one decimal part from the start and leaves the unit behind,
    // so "-20.5dBu" gives -20.5. A text without a leading number, such as the OFF text, fails
    // here, so callers must sort it out first.
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9]+(\\.[0-9]+)?"));
    const QRegularExpressionMatch m = number.match(text);
    EXPECT_TRUE(m.hasMatch()) << text.toStdString();
    return m.captured(0).toDouble();  // QString::toDouble ignores the locale
}

// Pairs a config with its own formula, so that the nearest step is worked out independently of the
// parser under test.
struct Lossy {
    const char* name;
    NumValueFields f;
    // The engineering value of a raw step, as the display rule computes it before rounding.
    std::function<double(const NumValueFields&, int)> value;
    // The display truncates: a text stands only for the steps that show it.
    bool truncating;
};

// 48 raw steps make one millisecond and the top step counts as exactly 20 ms. At temperature 75
// the speed is 331 + 0.6 * 25 = 346, or 34.6 cm per millisecond, so raw 48 gives 34.6 and raw 960
// gives 692.
double DelayCm(const NumValueFields& f, int v) {
    const double ms = v == f.max ? 20.0 : v / 48.0;
    return (331.0 + 0.6 * (f.temperature - 50)) / 1000.0 * ms * 100.0;
}

// The top step uses 331.4 as its base speed where the others use 331.0. At temperature 75 raw 960
// is therefore about 272.75, not the 272.44 that the general formula would give, and merging the
// two branches would shift the expected top value.
double DelayInch(const NumValueFields& f, int v) {
    if (v == f.max) return (331.4 + 0.6 * (f.temperature - 50)) / 1000.0 * 20.0 * 39.3696;
    return (331.0 + 0.6 * (f.temperature - 50)) / 1000.0 * v / 48.0 * 39.3696;
}

// With scale 0.1 and offset 60, raw 250 is 25 - 60 = -35.
double LevelOf(const NumValueFields& f, int v) {
    return v * f.scale - f.offset;
}

// Falls as the raw value rises: with scale 0.5 and offset 0, raw 3 is -1.5.
double InvertedLevelOf(const NumValueFields& f, int v) {
    return f.offset - v * f.scale;
}

// Turns the level in decibels into a voltage where 0 dB is 2.2. With scale 1 and offset 60, raw 60
// gives 2.2 and raw 66 about 4.39. Steps near the bottom lie close together, about 0.0022 at raw 0
// and 0.0025 at raw 1.
double VoltsOf(const NumValueFields& f, int v) {
    return std::pow(10.0, (v * f.scale - f.offset) / 20.0) * 2.2;
}

// The centre is half of max by integer division and does not depend on min. For 0 to 200 with
// scale 0.05, raw 103 is 3 steps above the centre of 100, which is 0.15.
double CentredOf(const NumValueFields& f, int v) {
    return (v - f.max / 2) * f.scale;
}

double ScaledOf(const NumValueFields& f, int v) {
    return v * f.scale;
}

// The parsed step may differ from the raw value that produced the text, so two things are asked of
// it instead: no permitted step lies nearer to the number shown, and it shows the same text again.
TEST(ValueTypeRoundTrip, LossyDisplaysReadBackAsTheNearestStepShown) {
    const Lossy configs[] = {
        {"delay cm", Fields(NUM_DELAY_CM, 0, 960, 0, 0, "CM"), DelayCm, false},
        {"delay cm bare", Fields(NUM_DELAY_CM, 0, 960), DelayCm, false},
        {"delay cm cold", Fields(NUM_DELAY_CM, 0, 960, 0, 0, "CM", 50), DelayCm, false},
        {"delay cm hot", Fields(NUM_DELAY_CM, 0, 960, 0, 0, "CM", 100), DelayCm, false},
        {"delay inch", Fields(NUM_DELAY_INCH, 0, 960, 0, 0, "INCH"), DelayInch, false},
        {"delay inch cold", Fields(NUM_DELAY_INCH, 0, 960, 0, 0, "INCH", 50), DelayInch, false},
        {"delay inch hot", Fields(NUM_DELAY_INCH, 0, 960, 0, 0, "INCH", 100), DelayInch, false},
        {"output level dBu", Fields(NUM_LEVEL_DB, 0, 600, 0.1, 60, "dBu"), LevelOf, false},
        {"gain tenths", Fields(NUM_GAIN_DB, 0, 720, 0.1, 60), LevelOf, false},
        {"whole dBu halves", Fields(NUM_LEVEL_DBU_INT, 0, 160, 0.5, 40), LevelOf, false},
        {"inverted halves", Fields(NUM_LEVEL_INVERTED, 0, 120, 0.5, 0), InvertedLevelOf, false},
        {"volts", Fields(NUM_VPP, 0, 72, 1.0, 60), VoltsOf, false},
        {"volts tenths", Fields(NUM_VPP, 0, 720, 0.1, 60), VoltsOf, false},
        {"centred twentieths", Fields(NUM_SIGNED_CENTERED, 0, 200, 0.05), CentredOf, false},
        {"percent halves", Fields(NUM_PERCENT_INT, 0, 100, 0.5), ScaledOf, true},
        {"scaled thirds", Fields(NUM_INT_SCALED, 0, 100, 0.3), ScaledOf, true},
        {"scaled thirds signed", Fields(NUM_INT_SCALED, -100, 100, 0.3), ScaledOf, true},
        {"int dB tenths", Fields(NUM_INT_DB, -300, 300, 0.1), ScaledOf, true},
    };
    for (const Lossy& c : configs) {
        SCOPED_TRACE(c.name);
        std::map<QString, std::vector<int>> showing;  // text -> the raw values that show it
        for (int v = c.f.min; v <= c.f.max; ++v) showing[Show(c.f, v, false)].push_back(v);

        ForEveryShownValue(c.f, [&](int v, const QString& text, bool chinese, bool read, int got) {
            const std::string what = text.toStdString() + (read ? " read" : " focus loss");
            if (IsOffText(text)) {  // the OFF text is exact: it stands for the value showing it
                ASSERT_EQ(got, v) << what;
                return;
            }
            // The groups of raw values are keyed by the English text, so the lookup needs that
            // text even while the Chinese display is being checked.
            const QString english = Show(c.f, v, false);
            const double shown = ShownNumber(text);
            const std::vector<int>* candidates = nullptr;
            std::vector<int> all;
            // For a truncating display the nearest step of the whole range can be wrong. With
            // scale 0.3 the text for 1 is shown by raw 4, 5 and 6 (1.2, 1.5, 1.8); raw 3 at 0.9 is
            // nearer to 1 but shows 0. Limited to the steps showing the text, the best is raw 4 at
            // a distance of 0.2.
            if (c.truncating) {
                candidates = &showing[english];
            } else {
                for (int r = c.f.min; r <= c.f.max; ++r) all.push_back(r);
                candidates = &all;
            }
            double best = std::numeric_limits<double>::infinity();
            // Keeps the smallest distance and not a step, so that either of two equally near steps
            // is accepted below; the 1e-9 there absorbs floating-point noise.
            for (int r : *candidates) best = std::min(best, std::fabs(c.value(c.f, r) - shown));
            // The bounds need their own checks, because a step outside the range could lie even
            // nearer to the shown number and pass the distance test.
            ASSERT_GE(got, c.f.min) << what;
            ASSERT_LE(got, c.f.max) << what;
            ASSERT_LE(std::fabs(c.value(c.f, got) - shown), best + 1e-9)
                << what << " gave " << got << ", not a nearest step";
            // The step found shows the same text, except where the step nearest to the lowest
            // whole decibel is min, which shows OFF.
            const QString again = Show(c.f, got, chinese);
            if (!(IsOffText(again) && got == c.f.min)) {
                ASSERT_EQ(again, text) << what << " gave " << got;
            }
        });
    }
}

}  // namespace
