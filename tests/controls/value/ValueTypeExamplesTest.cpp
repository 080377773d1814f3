// The value types at the values the panels use: texts in both languages, typed texts on both
// parse paths, the edited flag, and what text without a number or out of range does.
#include "controls/value/ValueType.h"
#include "model/Globals.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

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

QString Show(NumValueFields f, int v, bool chinese) {
    f.value = v;
    return DisplayText(f, chinese).value_or(QStringLiteral("<none>"));
}

// The value after a focus-loss parse of edited text, starting from `start`.
int AfterFocusLoss(NumValueFields f, const char* text, int start) {
    f.value = start;
    FocusLossParse(f, QString::fromUtf8(text), true);
    return f.value;
}

// The value after a read parse, starting from `start` (unchanged when refused).
int AfterRead(NumValueFields f, const char* text, int start) {
    f.value = start;
    ReadParse(f, QString::fromUtf8(text));
    return f.value;
}

const NumValueFields kDelayMs = Fields(NUM_DELAY_MS, 0, 960, 0, 0, "MS");
const NumValueFields kDelayCm = Fields(NUM_DELAY_CM, 0, 960, 0, 0, "CM");
const NumValueFields kDelayInch = Fields(NUM_DELAY_INCH, 0, 960, 0, 0, "INCH");
const NumValueFields kOutputLevel = Fields(NUM_LEVEL_DB, 0, 600, 0.1, 60, "dB");
const NumValueFields kBandGain = Fields(NUM_DB_TENTH, 0, 400, 0.1, 20);
const NumValueFields kQ = Fields(NUM_Q, 0, 295);
const NumValueFields kPhase = Fields(NUM_PHASE_DEG, 20, 200, 1.0);

struct DisplayCase {
    NumValueFields f;
    int v;
    const char* english;
    const char* chinese;  // nullptr: the same text
};

TEST(ValueTypeDisplay, TextsOfTheExamples) {
    const DisplayCase cases[] = {
        {kDelayMs, 960, "20.000MS", "20.000毫秒"},
        {kDelayMs, 959, "19.979MS", "19.979毫秒"},
        {kDelayMs, 480, "10.000MS", "10.000毫秒"},
        {kDelayMs, 1, "0.021MS", "0.021毫秒"},
        {kDelayMs, 5, "0.104MS", "0.104毫秒"},
        {kDelayCm, 960, "692CM", "692厘米"},
        {kDelayCm, 959, "691CM", "691厘米"},
        {kDelayCm, 480, "346CM", "346厘米"},
        {kDelayInch, 960, "273INCH", "273英寸"},
        {kDelayInch, 959, "272INCH", "272英寸"},
        {kDelayInch, 480, "136INCH", "136英寸"},
        // After a switch of the delay unit the suffix is empty: bare numbers in both languages.
        {Fields(NUM_DELAY_MS, 0, 960), 960, "20.000", nullptr},
        {Fields(NUM_DELAY_CM, 0, 960), 960, "692", nullptr},
        {Fields(NUM_DELAY_INCH, 0, 960), 960, "273", nullptr},
        {Fields(NUM_DELAY_MS_60, 0, 960, 0, 0, "MS"), 960, "20.000MS", "20.000毫秒"},
        {kOutputLevel, 0, "OFF", "关闭"},
        {kOutputLevel, 1, "-59.9dB", nullptr},
        {kOutputLevel, 600, "0.0dB", nullptr},
        {kOutputLevel, 475, "-12.5dB", nullptr},
        {Fields(NUM_LEVEL_DB, 0, 600, 0.1, 60, "dBu"), 475, "-13dBu", nullptr},
        {kBandGain, 2, "-19.8", nullptr},
        {kBandGain, 200, "0.0", nullptr},
        {kQ, 0, "28.85", nullptr},
        {kQ, 9, "10.30", nullptr},
        {kQ, 10, "9.614", nullptr},
        {kQ, 295, "0.404", nullptr},
        {Fields(NUM_TEMPERATURE, 0, 200), 75, "25C(77F)", nullptr},
        {Fields(NUM_TEMPERATURE, 0, 200), 40, "-10C(14F)", nullptr},
        {Fields(NUM_BALANCE, 0, 200), 80, "R_20%", nullptr},
        {Fields(NUM_BALANCE, 0, 200), 100, "OFF", nullptr},  // "OFF" in both languages
        {Fields(NUM_BALANCE, 0, 200), 130, "L_30%", nullptr},
        {Fields(NUM_BALANCE, 0, 150), 151, "", nullptr},
        {kPhase, 20, "0°", nullptr},
        {kPhase, 65, "90°", nullptr},
        {Fields(NUM_RATIO, 1, 191), 1, "1:1", nullptr},
        {Fields(NUM_RATIO, 1, 191), 2, "1.1:1", nullptr},
        {Fields(NUM_RATIO, 1, 191), 10, "1.9:1", nullptr},
        {Fields(NUM_RATIO, 1, 191), 11, "2.0:1", nullptr},
        {Fields(NUM_RATIO, 1, 191), 16, "2.5:1", nullptr},
        {Fields(NUM_INT_SCALED, 0, 100, 0.5), 7, "3", nullptr},
        {Fields(NUM_LEVEL_INVERTED, 0, 60, 1, 0, "dB"), 10, "-10dB", nullptr},
        {Fields(NUM_LEVEL_INVERTED, 0, 60, 1, 0), 10, "-10dBu", nullptr},
        {Fields(NUM_SIGNED_CENTERED, 0, 200, 0.1), 70, "-3.0", nullptr},
        {Fields(NUM_FREQ_INT, 20, 20000), 1000, "1000", nullptr},
        {Fields(NUM_TIME_FINE_MS, 0, 106), 0, "0.3ms", nullptr},
        {Fields(NUM_TIME_FINE_MS, 0, 106), 6, "0.9ms", nullptr},
        {Fields(NUM_TIME_FINE_MS, 0, 106), 7, "1ms", nullptr},
        {Fields(NUM_INT_SUFFIX, 0, 100, 0, 0, "x"), 42, "42x", nullptr},
        {Fields(NUM_BANDWIDTH_OCT, 0, 295, 0.01), 52, "0.57", nullptr},
        {Fields(NUM_FREQ_HZ, 20, 20000), 1000, "1000Hz", nullptr},
        {Fields(NUM_FREQ_HZ_TOP, 20, 19999), 19999, "20000Hz", nullptr},
        {Fields(NUM_PERCENT_INT, 0, 100, 1, 0, "!"), 42, "42%!", nullptr},
        {Fields(NUM_HUNDREDTHS, 0, 1000, 0, 0, "s"), 29, "0.29s", nullptr},
        {Fields(NUM_INT_CAPPED, 0, 50), 60, "50", nullptr},
        {Fields(NUM_DELAY_MS_LONG, 0, 404854), 0, "0.0000", nullptr},
        {Fields(NUM_DELAY_MS_LONG, 0, 404854), 1, "0.0104", nullptr},
        {Fields(NUM_DELAY_MS_LONG, 0, 404854), 9615, "99.9960", nullptr},
        {Fields(NUM_DELAY_MS_LONG, 0, 404854), 9616, "100.000", nullptr},
        {Fields(NUM_DELAY_MS_LONG, 0, 404854), 9617, "100.021", nullptr},
        {Fields(NUM_DELAY_CM_LONG, 0, 400000), 1000, "727.440", nullptr},
        {Fields(NUM_DELAY_FEET_LONG, 0, 400000), 1000, "23.866", nullptr},
        {Fields(NUM_TENTHS, 0, 1000, 0, 0, "s"), 29, "2.9s", nullptr},
        {Fields(NUM_INT_DOUBLED, 0, 50), 21, "42", nullptr},
        {Fields(NUM_LEVEL_DBU, 0, 600, 0.1, 40), 401, "0.1dBu", nullptr},
        {Fields(NUM_GAIN_DB, 0, 72, 1, 60), 0, "OFF", "关闭"},
        {Fields(NUM_GAIN_DB, 0, 72, 1, 60), 66, "6dB", nullptr},
        {Fields(NUM_LEVEL_DBU_INT, 0, 80, 1, 60), 70, "10dBu", nullptr},
        {Fields(NUM_LEVEL_DBU_INT, 0, 80, 1, 60, "x"), 70, "10dB", nullptr},
        {Fields(NUM_INT_DB, 0, 100, 1, 0, "!"), 12, "12dB!", nullptr},
        {Fields(NUM_FREQ_LOW, 20, 1000), 20, "20Hz", nullptr},
        {Fields(NUM_FREQ_LOW, 20, 1000), 1000, "1000Hz", nullptr},
        {Fields(NUM_FREQ_LOW, 19, 1001), 19, "20Hz", nullptr},
        {Fields(NUM_FREQ_HIGH, 5000, 20000), 5000, "5000Hz", nullptr},
        {Fields(NUM_FREQ_HIGH, 4999, 20001), 20001, "20000Hz", nullptr},
        {Fields(NUM_THRESHOLD_DBU, 0, 420, 0.1, 30), 420, "OFF", "关闭"},
        {Fields(NUM_THRESHOLD_DBU, 0, 420, 0.1, 30), 300, "0.0dBu", nullptr},
        {Fields(NUM_VPP, 0, 72, 1, 60), 72, "OFF", "关闭"},
        {Fields(NUM_VPP, 0, 72, 1, 60), 60, "2.200Vpp", nullptr},
        {Fields(NUM_VPP, 0, 72, 1, 60), 66, "4.390Vpp", nullptr},
        {Fields(NUM_INT_PLAIN, 0, 100), 42, "42", nullptr},
    };
    for (const DisplayCase& c : cases) {
        const char* chinese = c.chinese ? c.chinese : c.english;
        EXPECT_EQ(Show(c.f, c.v, false), QString::fromUtf8(c.english)) << c.f.type << " " << c.v;
        EXPECT_EQ(Show(c.f, c.v, true), QString::fromUtf8(chinese)) << c.f.type << " " << c.v;
    }
}

TEST(ValueTypeDisplay, FollowsTheInterfaceLanguage) {
    NumValueFields f = kDelayMs;
    f.value = 480;
    const int saved = ChineseUi;
    ChineseUi = 1;
    EXPECT_EQ(DisplayText(f), QString::fromUtf8("10.000毫秒"));
    ChineseUi = 0;
    EXPECT_EQ(DisplayText(f), QStringLiteral("10.000MS"));
    ChineseUi = saved;
}

TEST(ValueTypeDisplay, ClampingRulesStoreTheClampedValue) {
    for (int type :
         {NUM_LEVEL_DBU_INT, NUM_VPP, NUM_INT_PLAIN, NUM_PHASE_DEG, NUM_LEVEL_INVERTED}) {
        NumValueFields f = Fields(type, 20, 100, 1.0, 60);
        f.value = 150;
        NumValueFields atMax = f;
        atMax.value = 100;
        EXPECT_EQ(DisplayText(f, false), DisplayText(atMax, false)) << type;
        EXPECT_EQ(f.value, 100) << type;
        f.value = -5;
        DisplayText(f, false);
        EXPECT_EQ(f.value, 20) << type;
    }
    // The other rules show the value as it is.
    NumValueFields f = Fields(NUM_FREQ_INT, 20, 100);
    f.value = 150;
    EXPECT_EQ(DisplayText(f, false), QStringLiteral("150"));
    EXPECT_EQ(f.value, 150);
}

TEST(ValueTypeDisplay, CodesWithoutARuleKeepTheText) {
    for (int type : {35, 36, 37, 39, 41, -1, 1000}) {
        NumValueFields f = Fields(type, 0, 100, 1, 1, "x");
        f.value = 5;
        EXPECT_FALSE(DisplayText(f, false).has_value()) << type;
        EXPECT_FALSE(HasDisplayRule(type)) << type;
        EXPECT_FALSE(HasFocusLossParse(type)) << type;
        EXPECT_FALSE(HasReadParse(type)) << type;
        EXPECT_FALSE(FocusLossParse(f, QStringLiteral("7"), true).commit) << type;
        EXPECT_FALSE(ReadParse(f, QStringLiteral("7"))) << type;
        EXPECT_EQ(f.value, 5);
    }
}

TEST(ValueTypeParse, DisplayOnlyCodesNeverChangeTheValue) {
    for (int type : {NUM_TEMPERATURE, NUM_BALANCE, NUM_RATIO}) {
        NumValueFields f = Fields(type, 0, 200, 1, 0);
        f.value = 75;
        EXPECT_TRUE(HasDisplayRule(type));
        const FocusLossResult r = FocusLossParse(f, QStringLiteral("12"), true);
        EXPECT_FALSE(r.stored || r.commit) << type;
        EXPECT_FALSE(ReadParse(f, QStringLiteral("12"))) << type;
        EXPECT_EQ(f.value, 75) << type;
    }
    // Volts have a focus-loss parse but no read parse.
    NumValueFields vpp = Fields(NUM_VPP, 0, 72, 1, 60);
    vpp.value = 10;
    EXPECT_FALSE(ReadParse(vpp, QStringLiteral("2.2")));
    EXPECT_EQ(vpp.value, 10);
    EXPECT_TRUE(FocusLossParse(vpp, QStringLiteral("2.2"), true).stored);
    EXPECT_EQ(vpp.value, 60);
}

TEST(ValueTypeParse, DelayExamples) {
    // Five steps show 0.104MS, and a typed 0.104 stores 5 steps on both paths.
    EXPECT_EQ(AfterFocusLoss(kDelayMs, "0.104", 0), 5);
    EXPECT_EQ(AfterRead(kDelayMs, "0.104", 0), 5);
    // 25 ms: max on focus loss, refused on read; 20 ms is max on both; -1 is min or refused.
    EXPECT_EQ(AfterFocusLoss(kDelayMs, "25", 100), 960);
    EXPECT_EQ(AfterRead(kDelayMs, "25", 100), 100);
    EXPECT_EQ(AfterFocusLoss(kDelayMs, "20", 100), 960);
    EXPECT_EQ(AfterRead(kDelayMs, "20", 100), 960);
    EXPECT_EQ(AfterFocusLoss(kDelayMs, "-1", 100), 0);
    EXPECT_EQ(AfterRead(kDelayMs, "-1", 100), 100);
    EXPECT_EQ(AfterRead(kDelayMs, "10.000毫秒", 0), 480);
    // Centimetres: 346 is 10 ms, 1000 is beyond 20 ms.
    EXPECT_EQ(AfterFocusLoss(kDelayCm, "346", 0), 480);
    EXPECT_EQ(AfterRead(kDelayCm, "346", 0), 480);
    EXPECT_EQ(AfterFocusLoss(kDelayCm, "1000", 0), 960);
    EXPECT_EQ(AfterRead(kDelayCm, "1000", 7), 7);
    EXPECT_EQ(AfterFocusLoss(kDelayCm, "-5", 7), 0);
    // Inches: 480 steps show 136INCH; 136 inches is nearer to step 479, which shows 136 too.
    EXPECT_EQ(AfterFocusLoss(kDelayInch, "136", 0), 479);
    EXPECT_EQ(Show(kDelayInch, 479, false), QStringLiteral("136INCH"));
    // The 20 ms text (273, taken at 346.4 m/s) is max on both paths.
    EXPECT_EQ(AfterFocusLoss(kDelayInch, "273", 0), 960);
    EXPECT_EQ(AfterRead(kDelayInch, "273", 0), 960);
    EXPECT_EQ(AfterRead(kDelayInch, "300", 7), 7);
    // The millisecond type of 60 ms: numbers up to 60 are read, all from 20 ms on as max.
    const NumValueFields ms60 = Fields(NUM_DELAY_MS_60, 0, 960, 0, 0, "MS");
    EXPECT_EQ(AfterRead(ms60, "45", 0), 960);
    EXPECT_EQ(AfterRead(ms60, "61", 3), 3);
    EXPECT_EQ(AfterFocusLoss(ms60, "61", 3), 960);
}

TEST(ValueTypeParse, ADelayAtAnotherTemperatureReadsAtThatTemperature) {
    // 0 degrees: 331 m/s, 20 ms = 662 cm.
    const NumValueFields cold = Fields(NUM_DELAY_CM, 0, 960, 0, 0, "CM", 50);
    EXPECT_EQ(Show(cold, 960, false), QStringLiteral("662CM"));
    EXPECT_EQ(AfterRead(cold, "331", 0), 480);
    EXPECT_EQ(AfterRead(cold, "662", 0), 960);
}

TEST(ValueTypeParse, LevelExamples) {
    EXPECT_EQ(AfterFocusLoss(kOutputLevel, "-12.5", 0), 475);
    EXPECT_EQ(AfterRead(kOutputLevel, "-12.5dB", 0), 475);
    for (const char* off : {"OFF", "关闭"}) {
        EXPECT_EQ(AfterFocusLoss(kOutputLevel, off, 300), 0) << off;
        EXPECT_EQ(AfterRead(kOutputLevel, off, 300), 0) << off;
    }
    // The text of every value is limited to the shown range, so nothing is refused.
    EXPECT_EQ(AfterRead(kOutputLevel, "12", 0), 600);
    EXPECT_EQ(AfterRead(kOutputLevel, "-100", 300), 0);
    // Band gain: the shown -19.8 is step 2, not 1.
    EXPECT_EQ(AfterFocusLoss(kBandGain, "-19.8", 0), 2);
    EXPECT_EQ(AfterRead(kBandGain, "-19.8", 0), 2);
    // The inverted level of 0..60 dB.
    const NumValueFields inverted = Fields(NUM_LEVEL_INVERTED, 0, 60, 1, 0, "dB");
    EXPECT_EQ(AfterFocusLoss(inverted, "-5", 0), 5);
    EXPECT_EQ(AfterFocusLoss(inverted, "80", 30), 0);  // limited to -60..0 first
    EXPECT_EQ(AfterRead(inverted, "-70", 30), 60);
    // OFF of the threshold is max, OFF of a 24 is 20 dBu.
    const NumValueFields threshold = Fields(NUM_THRESHOLD_DBU, 0, 420, 0.1, 30);
    EXPECT_EQ(AfterRead(threshold, "OFF", 0), 420);
    EXPECT_EQ(AfterRead(threshold, "关闭", 0), 420);
    EXPECT_EQ(AfterRead(Fields(NUM_LEVEL_DBU, 0, 600, 0.1, 40), "OFF", 0), 600);
    EXPECT_EQ(AfterRead(Fields(NUM_LEVEL_DBU, 0, 800, 0.1, 40), "OFF", 0), 600);
    EXPECT_EQ(AfterRead(Fields(NUM_GAIN_DB, 0, 72, 1, 60), "OFF", 30), 0);
    // Codes that never show OFF take it as their lowest level.
    EXPECT_EQ(AfterRead(kBandGain, "OFF", 200), 0);
    EXPECT_EQ(AfterRead(inverted, "OFF", 10), 60);
    // Volts: OFF is max, 2.2 V is 0 dB.
    const NumValueFields vpp = Fields(NUM_VPP, 0, 72, 1, 60);
    EXPECT_EQ(AfterFocusLoss(vpp, "关闭", 0), 72);
    EXPECT_EQ(AfterFocusLoss(vpp, "4.39Vpp", 0), 66);
    EXPECT_EQ(AfterFocusLoss(vpp, "0", 30), 0);
}

TEST(ValueTypeParse, OtherExamples) {
    // Q: out-of-range numbers are limited on focus loss and refused on read.
    EXPECT_EQ(AfterFocusLoss(kQ, "30", 100), 0);
    EXPECT_EQ(AfterFocusLoss(kQ, "0.1", 100), 295);
    EXPECT_EQ(AfterRead(kQ, "30", 100), 100);
    EXPECT_EQ(AfterRead(kQ, "0.1", 100), 100);
    EXPECT_EQ(AfterRead(kQ, "24.04", 100), 1);  // the shown text of entry 1 (24.043)
    // Phase in two-degree steps from min.
    EXPECT_EQ(AfterFocusLoss(kPhase, "90", 20), 65);
    EXPECT_EQ(AfterRead(kPhase, "90°", 20), 65);
    EXPECT_EQ(AfterFocusLoss(kPhase, "400", 20), 200);
    EXPECT_EQ(AfterFocusLoss(kPhase, "-30", 100), 20);
    EXPECT_EQ(AfterFocusLoss(Fields(NUM_PHASE_DEG, 0, 180, 1.0), "90", 0), 45);
    // Bandwidth: a typed 0.57 is 52.
    const NumValueFields bandwidth = Fields(NUM_BANDWIDTH_OCT, 0, 295, 0.01);
    EXPECT_EQ(AfterFocusLoss(bandwidth, "0.57", 0), 52);
    EXPECT_EQ(AfterRead(bandwidth, "0.57", 0), 52);
    EXPECT_EQ(AfterRead(bandwidth, "3.5", 7), 7);
    EXPECT_EQ(AfterFocusLoss(bandwidth, "3.5", 7), 295);
    // Scaled integer: 3 at s = 0.5 is 6.
    EXPECT_EQ(AfterFocusLoss(Fields(NUM_INT_SCALED, 0, 100, 0.5), "3", 0), 6);
    EXPECT_EQ(AfterRead(Fields(NUM_INT_SCALED, 0, 100, 0.5), "3", 0), 6);
    // A typed fraction at s = 1 is cut to the whole number the edit would show.
    EXPECT_EQ(AfterFocusLoss(Fields(NUM_PERCENT_INT, 0, 100, 1.0), "3.7", 0), 3);
    EXPECT_EQ(AfterFocusLoss(Fields(NUM_INT_DB, -100, 100, 1.0), "-3.7", 0), -3);
    // Hundredths and tenths: the shown text is the value.
    EXPECT_EQ(AfterFocusLoss(Fields(NUM_HUNDREDTHS, 0, 1000), "0.29", 0), 29);
    EXPECT_EQ(AfterRead(Fields(NUM_TENTHS, 0, 1000), "2.9s", 0), 29);
    EXPECT_EQ(AfterRead(Fields(NUM_TENTHS, 0, 1000), "100.1", 5), 5);
    // Hundredths of a range that starts above zero: the lower bound is the shown min.
    const NumValueFields hundredths = Fields(NUM_HUNDREDTHS, 10, 500);
    EXPECT_EQ(AfterFocusLoss(hundredths, "0.5", 10), 50);
    EXPECT_EQ(AfterFocusLoss(hundredths, "0.01", 50), 10);
    EXPECT_EQ(AfterRead(hundredths, "0.5", 10), 50);
    EXPECT_EQ(AfterRead(hundredths, "0.05", 50), 50);
    // Short times: 0.6 ms is step 3, 5 ms step 11; between 0.9 and 1 nothing.
    const NumValueFields shortTime = Fields(NUM_TIME_FINE_MS, 0, 106);
    EXPECT_EQ(AfterFocusLoss(shortTime, "0.6ms", 0), 3);
    EXPECT_EQ(AfterRead(shortTime, "5ms", 0), 11);
    EXPECT_EQ(AfterFocusLoss(shortTime, "0.95", 4), 4);
    EXPECT_EQ(AfterRead(shortTime, "0.95", 4), 4);
    EXPECT_EQ(AfterFocusLoss(shortTime, "0.1", 4), 0);
    EXPECT_EQ(AfterFocusLoss(shortTime, "500", 4), 106);
    EXPECT_EQ(AfterRead(shortTime, "500", 4), 4);
    // Capped and doubled integers.
    EXPECT_EQ(AfterFocusLoss(Fields(NUM_INT_CAPPED, 0, 50), "70", 0), 50);
    EXPECT_EQ(AfterRead(Fields(NUM_INT_CAPPED, 0, 50), "70", 3), 3);
    EXPECT_EQ(AfterRead(Fields(NUM_INT_DOUBLED, 0, 50), "42", 0), 21);
    // Centred value over 0..200 at s = 0.1.
    const NumValueFields centred = Fields(NUM_SIGNED_CENTERED, 0, 200, 0.1);
    EXPECT_EQ(AfterFocusLoss(centred, "-3.0", 0), 70);
    EXPECT_EQ(AfterFocusLoss(centred, "-30", 100), 0);
    EXPECT_EQ(AfterRead(centred, "30", 100), 100);
    // Long delays.
    const NumValueFields longMs = Fields(NUM_DELAY_MS_LONG, 0, 404854);
    EXPECT_EQ(AfterRead(longMs, "0.0104", 0), 1);
    EXPECT_EQ(AfterRead(longMs, "100.021", 0), 9617);
    EXPECT_EQ(AfterRead(longMs, "9000", 5), 5);
    EXPECT_EQ(AfterFocusLoss(longMs, "9000", 5), 404854);
    EXPECT_EQ(AfterRead(Fields(NUM_DELAY_CM_LONG, 0, 400000), "727.440", 0), 1000);
    EXPECT_EQ(AfterRead(Fields(NUM_DELAY_FEET_LONG, 0, 400000), "23.866", 0), 1000);
}

TEST(ValueTypeParse, IntegerTypesReadTheLeadingInteger) {
    const NumValueFields hz = Fields(NUM_FREQ_HZ, 20, 20000);
    EXPECT_EQ(AfterFocusLoss(hz, "1000.9Hz", 20), 1000);
    EXPECT_EQ(AfterFocusLoss(hz, "50000", 20), 20000);
    EXPECT_EQ(AfterRead(hz, "50000", 20), 20);  // refused on read
    EXPECT_EQ(AfterRead(hz, "12abc", 100), 100);
    EXPECT_EQ(AfterRead(Fields(NUM_INT_PLAIN, 0, 100), "12abc", 100), 12);
    EXPECT_EQ(AfterRead(Fields(NUM_INT_PLAIN, 0, 100), "500", 3), 100);  // clamped on read
    EXPECT_EQ(AfterRead(Fields(NUM_INT_SUFFIX, 0, 100, 0, 0, "x"), "-5x", 3), 0);
    EXPECT_EQ(AfterRead(Fields(NUM_FREQ_LOW, 20, 1000), "20Hz", 500), 20);
    EXPECT_EQ(AfterRead(Fields(NUM_FREQ_HIGH, 5000, 20000), "4000Hz", 6000), 6000);
}

TEST(ValueTypeParse, FocusLossActsOnlyOnEditedTextExceptForFrequencies) {
    // Unedited: nothing, even for text that would change the value.
    NumValueFields f = kOutputLevel;
    f.value = 300;
    FocusLossResult r = FocusLossParse(f, QStringLiteral("-12.5dB"), false);
    EXPECT_FALSE(r.stored);
    EXPECT_FALSE(r.commit);
    EXPECT_EQ(f.value, 300);
    // Edited: stored, then text and commit.
    r = FocusLossParse(f, QStringLiteral("-12.5dB"), true);
    EXPECT_TRUE(r.stored);
    EXPECT_TRUE(r.commit);
    EXPECT_EQ(f.value, 475);

    // The frequency codes store the integer whether edited or not; only edited text commits.
    for (int type : {NUM_FREQ_INT, NUM_FREQ_HZ, NUM_FREQ_HZ_TOP, NUM_FREQ_LOW, NUM_FREQ_HIGH}) {
        NumValueFields g = Fields(type, 20, 20000);
        g.value = 1000;
        r = FocusLossParse(g, QStringLiteral("2500Hz"), false);
        EXPECT_TRUE(r.stored) << type;
        EXPECT_FALSE(r.commit) << type;
        EXPECT_EQ(g.value, 2500) << type;
    }
    // ...except for the OFF text a caller showed in 4, 8 and 9, in either language: nothing.
    for (int type : {NUM_FREQ_INT, NUM_FREQ_HZ, NUM_FREQ_HZ_TOP}) {
        for (const char* off : {"OFF", "关闭"}) {
            NumValueFields g = Fields(type, 20, 20000);
            g.value = 1000;
            r = FocusLossParse(g, QString::fromUtf8(off), true);
            EXPECT_FALSE(r.stored || r.commit) << type << off;
            EXPECT_FALSE(ReadParse(g, QString::fromUtf8(off))) << type << off;
            EXPECT_EQ(g.value, 1000) << type << off;
        }
    }
    // Short times between 0.9 and 1 store nothing but still rewrite the text and commit.
    NumValueFields s = Fields(NUM_TIME_FINE_MS, 0, 106);
    s.value = 4;
    r = FocusLossParse(s, QStringLiteral("0.95"), true);
    EXPECT_FALSE(r.stored);
    EXPECT_TRUE(r.commit);
}

// Text without a number is no value: every type with a parse refuses it on both paths, keeps
// the value and commits nothing (the edit shows the value again), while the same text with a
// number in front is taken.
TEST(ValueTypeParse, TextWithoutANumberIsRefused) {
    const NumValueFields fields[] = {kDelayMs,
                                     kDelayCm,
                                     kDelayInch,
                                     kOutputLevel,
                                     kBandGain,
                                     kQ,
                                     kPhase,
                                     Fields(NUM_FREQ_HZ, 20, 20000),
                                     Fields(NUM_INT_PLAIN, 0, 1000),
                                     Fields(NUM_TIME_FINE_MS, 0, 206),
                                     Fields(NUM_BANDWIDTH_OCT, 0, 295, 0.01, 0)};
    for (NumValueFields f : fields) {
        for (const char* junk : {"abc", "", "x5", "-", ".", " ", "dB", "-.", "e5"}) {
            f.value = 100;
            const FocusLossResult r = FocusLossParse(f, QString::fromUtf8(junk), true);
            EXPECT_TRUE(r.refused) << f.type << " '" << junk << "'";
            EXPECT_FALSE(r.commit || r.stored) << f.type << " '" << junk << "'";
            EXPECT_EQ(f.value, 100) << f.type << " '" << junk << "'";
            EXPECT_FALSE(ReadParse(f, QString::fromUtf8(junk))) << f.type << " '" << junk << "'";
            EXPECT_EQ(f.value, 100) << f.type << " '" << junk << "'";
        }
        for (const char* number : {"5abc", " 7", "-.5", ".5", "+3"}) {
            f.value = 100;
            const FocusLossResult r = FocusLossParse(f, QString::fromUtf8(number), true);
            EXPECT_FALSE(r.refused) << f.type << " '" << number << "'";
            EXPECT_TRUE(r.commit) << f.type << " '" << number << "'";
        }
    }
    // The OFF text stays a value where a level reads it, and is refused elsewhere.
    NumValueFields level = kOutputLevel;
    level.value = 100;
    EXPECT_FALSE(FocusLossParse(level, QStringLiteral("OFF"), true).refused);
    EXPECT_EQ(level.value, 0);
    NumValueFields delay = kDelayMs;
    delay.value = 100;
    EXPECT_TRUE(FocusLossParse(delay, QStringLiteral("OFF"), true).refused);
    EXPECT_EQ(delay.value, 100);
}

TEST(ValueTypeParse, ScalesThatCannotBeDividedByLeaveTheValue) {
    for (int type : {NUM_SIGNED_CENTERED, NUM_BANDWIDTH_OCT, NUM_DB_TENTH, NUM_PERCENT_INT,
                     NUM_INT_SCALED, NUM_INT_DB, NUM_LEVEL_DB, NUM_VPP, NUM_LEVEL_INVERTED}) {
        NumValueFields f = Fields(type, 0, 100, 0.0, 0.0);  // a new edit's scale is 0
        f.value = 42;
        const FocusLossResult r = FocusLossParse(f, QStringLiteral("5"), true);
        EXPECT_FALSE(r.stored) << type;
        EXPECT_TRUE(r.commit) << type;  // the edit shows the kept value again
        EXPECT_FALSE(ReadParse(f, QStringLiteral("5"))) << type;
        EXPECT_EQ(f.value, 42) << type;
    }
}

}  // namespace
