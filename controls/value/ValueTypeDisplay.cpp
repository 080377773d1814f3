// Display rules of the value types: raw value -> the text of the edit.
#include "controls/value/ValueType.h"

#include "model/Conversions.h"
#include "model/Globals.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>

using platform::formatFixed;
using platform::formatInt;

namespace {

// The delay of types 0, 1 and 19 in milliseconds: max stands for exactly 20 ms.
double DelayMs(const NumValueFields& f) {
    // Compared with max first, so the top of the range reads as exactly 20 ms whatever the step
    // product gives.
    return f.value == f.max ? 20.0 : f.value * kDelayStepMs;
}

// Unit of the delay types, or nothing when the suffix is empty (the edit shows bare numbers
// after a switch of the delay unit).
QString DelayUnit(const NumValueFields& f, const char16_t* cn, const char* en, bool chinese) {
    // The suffix acts only as a switch here; its own text is never shown.
    if (f.suffix.isEmpty()) return QString();
    return chinese ? QString::fromUtf16(cn) : QString::fromLatin1(en);
}

// v * s - o, the level of the level types.
double Level(const NumValueFields& f) {
    // For example, raw 100 with scale 0.1 and offset 8 gives 2.0.
    return f.value * f.scale - f.offset;
}

// The rules that show a clamped value store it first.
void ClampStored(NumValueFields& f) {
    f.value = ClampRaw(f.value, f.min, f.max);
}

QString ShowDelayMs(const NumValueFields& f, bool chinese) {
    return formatFixed(RoundDecimals(DelayMs(f), 3), 3) + DelayUnit(f, u"毫秒", "MS", chinese);
}

QString ShowDelayCm(const NumValueFields& f, bool chinese) {
    // Metres per second / 1000 is metres per millisecond: at 340 m/s, 20 ms gives 0.34 * 20 * 100
    // = 680 cm.
    const double cm = SoundSpeed(f.temperature) / 1000.0 * DelayMs(f) * 100.0;
    return formatFixed(RoundDecimals(cm, 0), 0) + DelayUnit(f, u"厘米", "CM", chinese);
}

QString ShowDelayInch(const NumValueFields& f, bool chinese) {
    // The top value takes SoundSpeedFull and the others SoundSpeed, so the two branches cannot
    // simply be merged through DelayMs as in the centimetre rule.
    const double in =
        f.value == f.max
            ? SoundSpeedFull(f.temperature) / 1000.0 * 20.0 * kMetresToInches
            : SoundSpeed(f.temperature) / 1000.0 * (f.value * kDelayStepMs) * kMetresToInches;
    return formatFixed(RoundDecimals(in, 0), 0) + DelayUnit(f, u"英寸", "INCH", chinese);
}

// Two scales meet at code 9616. Code 9615 shows 9615 * 0.0104 = 99.9960; 9616 shows 100.000, and
// each later code adds one kLongDelayStepMs. The text has four decimals below the joint and three
// from it on.
QString ShowLongDelayMs(const NumValueFields& f) {
    const long long v = f.value;
    if (v == 0) return formatFixed(0.0, 4);
    if (v <= 9615) return formatFixed(v * 0.0104, 4);
    if (v == 9616) return formatFixed(100.0, 3);
    return formatFixed(100.0 + (v - 9616) * kLongDelayStepMs, 3);
}

// Distance from the centre 100: raw 0 shows R_100%, 99 shows R_1%, 150 shows L_50%. A value above
// both 100 and max gives an empty text, which is still a text, unlike the nullopt of a type
// without a rule.
QString ShowBalance(const NumValueFields& f) {
    const long long v = f.value;
    if (v <= 99) return QStringLiteral("R_") + formatInt(100 - v) + QLatin1Char('%');
    if (v == 100) return QStringLiteral("OFF");  // the same in both languages
    if (v <= f.max) return QStringLiteral("L_") + formatInt(v - 100) + QLatin1Char('%');
    return QString();
}

// Turns the decibel level into a voltage ratio on a base of 2.2 V: level 0 shows 2.200Vpp, level
// 20 shows 22.000Vpp. Since the clamp runs first, a raw value beyond max shows OFF too.
QString ShowVpp(NumValueFields& f, bool chinese) {
    ClampStored(f);
    if (f.value == f.max) return OffText(chinese);
    return formatFixed(std::pow(10.0, Level(f) / 20.0) * 2.2, 3) + QStringLiteral("Vpp");
}

// v + 9 is the ratio in tenths: raw 2 gives 11, shown as 1.1:1, and raw 11 gives 20, shown as
// 2.0:1. Raw 1 is handled apart because it would read 1.0:1.
QString ShowRatio(const NumValueFields& f) {
    const long long v = f.value;
    if (v == 1) return QStringLiteral("1:1");
    return formatInt((v + 9) / 10) + QLatin1Char('.') + formatInt((v + 9) % 10) +
           QStringLiteral(":1");
}

QString ShowTemperature(const NumValueFields& f) {
    const long long t = static_cast<long long>(f.value) - 50;
    // Adding 0.5 before the truncating cast rounds a positive result to the nearest degree: raw 71
    // is 21 C and 69.8 F, shown as 21C(70F).
    const long long fahrenheit = static_cast<long long>(t * 1.8 + 32.0 + 0.5);
    return formatInt(t) + QStringLiteral("C(") + formatInt(fahrenheit) + QStringLiteral("F)");
}

}  // namespace

bool HasDisplayRule(int type) {
    // Must agree with the cases of the switch in DisplayText; a new rule has to be entered in
    // both.
    return type >= 0 && type < kNumValueTypeCount && (type < 35 || type == 38 || type == 40);
}

std::optional<QString> DisplayText(NumValueFields& f) {
    return DisplayText(f, ChineseUi.load() != 0);
}

std::optional<QString> DisplayText(NumValueFields& f, bool chinese) {
    // Widened so that the sums and doublings below cannot overflow an int. It is a copy taken
    // before any clamp, so the rules that call ClampStored must read f.value afterwards, not v.
    const long long v = f.value;
    const double s = f.scale;
    switch (f.type) {
        case NUM_DELAY_MS:
        case NUM_DELAY_MS_60:
            return ShowDelayMs(f, chinese);
        case NUM_DELAY_CM:
            return ShowDelayCm(f, chinese);
        case NUM_DELAY_INCH:
            return ShowDelayInch(f, chinese);
        case NUM_SIGNED_CENTERED:
            // The centre is an integer division, so an odd max of 25 centres on 12.
            return formatFixed(static_cast<double>(v - f.max / 2) * s, 1);
        case NUM_FREQ_INT:
            return formatInt(v);
        case NUM_TIME_FINE_MS:
            // Raw 0 to 6 show 0.3ms to 0.9ms; raw 7 continues with 1ms.
            if (v <= 6) return formatFixed((v + 3) * 0.1, 1) + QStringLiteral("ms");
            return formatInt(v - 6) + QStringLiteral("ms");
        case NUM_INT_SUFFIX:
            return formatInt(v) + f.suffix;
        case NUM_BANDWIDTH_OCT:
            return formatFixed(v * s + 0.05, 2);
        case NUM_FREQ_HZ:
            return formatInt(v) + QStringLiteral("Hz");
        case NUM_FREQ_HZ_TOP:
            if (v == f.max) return QStringLiteral("20000Hz");
            return formatInt(v) + QStringLiteral("Hz");
        case NUM_DB_TENTH:
            return formatFixed(Level(f), 1);
        case NUM_Q:
            return QCodeToText(f.value);
        case NUM_TEMPERATURE:
            return ShowTemperature(f);
        case NUM_PERCENT_INT:
            return formatInt(TruncShown(v * s)) + QLatin1Char('%') + f.suffix;
        case NUM_HUNDREDTHS:
            return formatFixed(v * 0.01, 2) + f.suffix;
        case NUM_INT_CAPPED:
            // Caps only the text: unlike ClampStored, the raw value stays as it is.
            return formatInt(std::min<long long>(v, f.max)) + f.suffix;
        case NUM_DELAY_MS_LONG:
            return ShowLongDelayMs(f);
        case NUM_DELAY_CM_LONG:
            // Codes 17 and 18 use the long step from raw 0 on, without the finer first part of
            // code 16.
            return formatFixed(
                SoundSpeedFull(f.temperature) / 1000.0 * v * kLongDelayStepMs * 100.0, 3);
        case NUM_DELAY_FEET_LONG:
            return formatFixed(
                SoundSpeedFull(f.temperature) / 1000.0 * v * kLongDelayStepMs * kMetresToFeet, 3);
        case NUM_INT_SCALED:
            return formatInt(TruncShown(v * s)) + f.suffix;
        case NUM_TENTHS:
            return formatFixed(v * 0.1, 1) + f.suffix;
        case NUM_INT_DOUBLED:
            // Capped before doubling, so with max 10 a raw 12 shows 20.
            return formatInt(2 * std::min<long long>(v, f.max)) + f.suffix;
        case NUM_LEVEL_DB:
            if (v == f.min) return OffText(chinese);
            // Only this exact suffix selects whole dBu. Any other one, empty included, gives one
            // decimal and dB, and is not itself shown.
            if (f.suffix == QLatin1String("dBu"))
                return formatFixed(Level(f), 0) + QStringLiteral("dBu");
            return formatFixed(Level(f), 1) + QStringLiteral("dB");
        case NUM_LEVEL_DBU:
            return formatFixed(Level(f), 1) + QStringLiteral("dBu");
        case NUM_GAIN_DB:
            if (v == f.min) return OffText(chinese);
            return formatFixed(Level(f), 0) + QStringLiteral("dB");
        case NUM_LEVEL_DBU_INT:
            ClampStored(f);
            // Here an empty suffix means dBu and any other means dB, so the test of code 23 cannot
            // be reused.
            return formatFixed(Level(f), 0) +
                   (f.suffix.isEmpty() ? QStringLiteral("dBu") : QStringLiteral("dB"));
        case NUM_INT_DB:
            return formatInt(TruncShown(v * s)) + QStringLiteral("dB") + f.suffix;
        case NUM_FREQ_LOW:
            // The end texts are fixed, whatever raw numbers min and max hold; the same goes for
            // code 29.
            if (v == f.min) return QStringLiteral("20Hz");
            if (v == f.max) return QStringLiteral("1000Hz");
            return formatInt(v) + QStringLiteral("Hz");
        case NUM_FREQ_HIGH:
            if (v == f.min) return QStringLiteral("5000Hz");
            if (v == f.max) return QStringLiteral("20000Hz");
            return formatInt(v) + QStringLiteral("Hz");
        case NUM_THRESHOLD_DBU:
            // OFF sits at the top of this range, not at min as in codes 23 and 25.
            if (v == f.max) return OffText(chinese);
            return formatFixed(Level(f), 1) + QStringLiteral("dBu");
        case NUM_BALANCE:
            return ShowBalance(f);
        case NUM_VPP:
            return ShowVpp(f, chinese);
        case NUM_INT_PLAIN:
            ClampStored(f);
            return formatInt(f.value);
        case NUM_PHASE_DEG:
            ClampStored(f);
            // Counted from min, two degrees a step: with min 10, raw 55 shows 90°.
            return formatInt((static_cast<long long>(f.value) - f.min) * 2) + QStringLiteral("°");
        case NUM_LEVEL_INVERTED:
            ClampStored(f);
            // The level falls as the raw value grows: offset 10 and scale 0.5 show 8 at raw 4.
            return formatFixed(f.offset - f.value * s, 0) +
                   (f.suffix.isEmpty() ? QStringLiteral("dBu") : QStringLiteral("dB"));
        case NUM_RATIO:
            return ShowRatio(f);
        default:
            return std::nullopt;  // 35, 36, 37, 39 and unknown codes keep the text
    }
}
