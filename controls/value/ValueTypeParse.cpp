// Parses of the value types: typed text -> raw value, on focus loss and on read.
//
// Each family below turns the text into the raw value it stands for, or into nothing when the
// text leaves the value unchanged on that path. The focus-loss path limits the typed number to
// what the edit can show; the read path refuses numbers outside it. Conversions round to the
// nearest raw step: the typed text is read at the precision the edit shows it, so the text of a
// value never reads back one step lower because a binary fraction fell short of a whole number.
#include "controls/value/ValueType.h"

#include "model/Conversions.h"
#include "model/Tables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

enum class Path { FocusLoss, Read };
using Raw = std::optional<long long>;

constexpr double kHuge = 9.0e18;

// Nearest whole step, halves away from zero; NaN is no value.
Raw ToStep(double x) {
    if (std::isnan(x)) return std::nullopt;
    x = std::clamp(x, -kHuge, kHuge);
    return static_cast<long long>(x < 0 ? x - 0.5 : x + 0.5);
}

// A scale that can be divided by.
bool Usable(double s) {
    return std::isfinite(s) && s != 0.0;
}

// Bounds of a shown range that arithmetic can use (a scale near the largest double could make
// them infinite).
bool Finite(double lo, double hi) {
    return std::isfinite(lo) && std::isfinite(hi);
}

// Slack for comparisons of typed numbers with products of binary fractions.
double Eps(double x) {
    return 1e-9 * std::max(1.0, std::fabs(x));
}

double Limit(double a, double lo, double hi) {
    if (lo > hi) std::swap(lo, hi);
    return std::clamp(a, lo, hi);
}

bool Within(double a, double lo, double hi, double tolerance) {
    if (lo > hi) std::swap(lo, hi);
    return a >= lo - tolerance && a <= hi + tolerance;
}

bool FocusLoss(Path path) {
    return path == Path::FocusLoss;
}

// ---- Delays -------------------------------------------------------------------------------

// Milliseconds (codes 0 and 19); a typed number up to `limit` is taken, 20 ms and more is max.
Raw DelayMs(const NumValueFields& f, double a, Path path, double limit) {
    if (FocusLoss(path)) {
        if (a < 0) return f.min;
        if (a > limit || a >= 20.0) return f.max;
    } else if (a < 0 || a > limit) {
        return std::nullopt;
    } else if (a >= 20.0) {
        return f.max;
    }
    return DelayMsToCode(a);
}

// Milliseconds of a distance in metres at the given speed; 20 ms and more is max.
Raw DelayFromMetres(const NumValueFields& f, double metres, double speed) {
    const double ms = metres * 1000.0 / speed;
    if (ms >= 20.0 - 1e-9) return f.max;
    return DelayMsToCode(ms);
}

// Whole centimetres (code 1). The read path takes the text of max although it rounds up.
Raw DelayCm(const NumValueFields& f, double a, Path path) {
    const double c = SoundSpeed(f.temperature);
    if (!(c > 0)) return std::nullopt;
    const double bound = c / 1000.0 * 20.0;
    double m = a / 100.0;
    if (FocusLoss(path)) {
        m = Limit(m, 0.0, bound);
    } else if (!Within(m, 0.0, bound, 0.005)) {
        return std::nullopt;
    }
    return DelayFromMetres(f, m, c);
}

// Whole inches (code 2). The text of max is taken at 346.4 m/s and is the bound; every other
// text converts at the 346 m/s the display uses below max, so it finds the step it shows.
Raw DelayInch(const NumValueFields& f, double a, Path path) {
    const double c = SoundSpeed(f.temperature);
    const double cFull = SoundSpeedFull(f.temperature);
    if (!(c > 0) || !(cFull > 0)) return std::nullopt;
    const double bound = cFull / 1000.0 * 20.0 * kMetresToInches;
    if (FocusLoss(path)) {
        a = Limit(a, 0.0, bound);
    } else if (!Within(a, 0.0, bound, 0.5)) {
        return std::nullopt;
    }
    return DelayFromMetres(f, a / kInchesPerMetre, c);
}

// Long delay in milliseconds (code 16): the inverse of its display, 0.0104 ms steps up to step
// 9615 (99.996 ms), step 9616 at 100 ms, then 0.021 ms steps.
Raw LongDelayMs(const NumValueFields& f, double a, Path path) {
    if (FocusLoss(path)) {
        if (a < 0) return f.min;
        if (a > kLongDelayMaxMs) return f.max;
    } else if (!Within(a, 0.0, kLongDelayMaxMs, 0.0)) {
        return std::nullopt;
    }
    if (a < 99.998) return ToStep(a / 0.0104);  // nearer step 9615 than 9616 below this
    return 9616 + std::max(0LL, ToStep((a - 100.0) / kLongDelayStepMs).value_or(0));
}

// Long delay as a distance (codes 17 and 18): `perMetre` units per metre, `tolerance` half the
// last shown decimal.
Raw LongDelayDistance(const NumValueFields& f, double a, Path path, double perMetre,
                      double tolerance) {
    const double c = SoundSpeedFull(f.temperature);
    if (!(c > 0)) return std::nullopt;
    const double bound = c / 1000.0 * kLongDelayMaxMs * perMetre;
    if (FocusLoss(path)) {
        a = Limit(a, 0.0, bound);
    } else if (!Within(a, 0.0, bound, tolerance)) {
        return std::nullopt;
    }
    return ToStep(a / perMetre * 1000.0 / c / kLongDelayStepMs);
}

// ---- Integers and fixed decimals ------------------------------------------------------------

// The fixed frequency a type shows at min or at max whatever the range ("20000Hz" of 9, "20Hz"
// and "1000Hz" of 28, "5000Hz" and "20000Hz" of 29); 0 for none.
int FixedTextAtMin(int type) {
    return type == NUM_FREQ_LOW ? 20 : type == NUM_FREQ_HIGH ? 5000 : 0;
}
int FixedTextAtMax(int type) {
    return type == NUM_FREQ_LOW                                 ? 1000
           : (type == NUM_FREQ_HZ_TOP || type == NUM_FREQ_HIGH) ? 20000
                                                                : 0;
}

// The integer in the text (codes 4, 8, 9, 28, 29, 33, 6). The frequency codes refuse on read
// what lies outside the range; 33 and 6 clamp it. The fixed text of an end stands for that end,
// also in a range that does not end at that frequency.
Raw PlainInteger(const NumValueFields& f, const QString& text, Path path) {
    const int n = LeadingInteger(text);
    if (n != 0 && n == FixedTextAtMin(f.type)) return f.min;
    if (n != 0 && n == FixedTextAtMax(f.type)) return f.max;
    const bool refuses = f.type != NUM_INT_PLAIN && f.type != NUM_INT_SUFFIX;
    if (!FocusLoss(path) && refuses && (n < f.min || n > f.max)) return std::nullopt;
    return n;
}

// Capped (15) and doubled (22) integers: the typed number, halved for 22, in [min, max].
Raw CappedInteger(const NumValueFields& f, double a, Path path) {
    if (f.type == NUM_INT_DOUBLED) a /= 2.0;
    if (FocusLoss(path)) {
        a = Limit(a, f.min, f.max);
    } else if (!Within(a, f.min, f.max, Eps(a))) {
        return std::nullopt;
    }
    return ToStep(a);
}

// Hundredths (14) and tenths (21): the typed number within [min, max] times the unit.
Raw FixedDecimals(const NumValueFields& f, double a, Path path, double unit) {
    const double lo = f.min * unit;
    const double hi = f.max * unit;
    if (FocusLoss(path)) {
        a = Limit(a, lo, hi);
    } else if (!Within(a, lo, hi, Eps(a))) {
        return std::nullopt;
    }
    return ToStep(a / unit);
}

// Short times (code 5): steps 0-6 are 0.3-0.9 ms, step 7 on whole milliseconds from 1 ms. A
// number between 0.9 and 1 shows no step and leaves the value.
Raw ShortTime(const NumValueFields& f, double a, Path path) {
    const double top = static_cast<double>(f.max) - 6.0;
    if (FocusLoss(path)) {
        if (a < 0.3) a = 0.3;
        if (a > top) a = top;
    }
    if (Within(a, 0.3, 0.9, Eps(a))) return ToStep((a - 0.3) / 0.1);
    if (a >= 1.0 - Eps(a) && a <= top + Eps(a)) return *ToStep(a) + 6;
    return std::nullopt;
}

// ---- Scaled types ---------------------------------------------------------------------------

// Bandwidth in octaves (code 7): 0.05 + v * s, typed within 0.05 to 3 octaves.
Raw Bandwidth(const NumValueFields& f, double a, Path path) {
    if (!Usable(f.scale)) return std::nullopt;
    if (FocusLoss(path)) {
        a = Limit(a, 0.05, 3.0);
    } else if (!Within(a, 0.05, 3.0, Eps(a))) {
        return std::nullopt;
    }
    return ToStep((a - 0.05) / f.scale);
}

// Centred value (code 3): (v - max / 2) * s with one decimal, typed within the shown range.
Raw Centered(const NumValueFields& f, double a, Path path) {
    if (!Usable(f.scale)) return std::nullopt;
    const long long half = f.max / 2;
    const double lo = static_cast<double>(f.min - half) * f.scale;
    const double hi = static_cast<double>(f.max - half) * f.scale;
    if (!Finite(lo, hi)) return std::nullopt;
    if (FocusLoss(path)) {
        a = Limit(a, lo, hi);
    } else if (!Within(a, lo, hi, 0.05)) {  // half of the shown decimal
        return std::nullopt;
    }
    return ToStep(static_cast<double>(half) + a / f.scale);
}

// Truncated scaled integers (codes 13, 20 and 27) show trunc(v * s): a shown whole number n
// stands for the steps whose product truncates to n. The nearest step to a / s is taken, moved
// by one when a neighbour shows the typed whole number and it does not.
Raw ScaledInteger(const NumValueFields& f, double a, Path path) {
    const double s = f.scale;
    if (!Usable(s)) return std::nullopt;
    double lo = f.min * s;
    double hi = f.max * s;
    if (!Finite(lo, hi)) return std::nullopt;
    if (lo > hi) std::swap(lo, hi);
    if (FocusLoss(path)) {
        a = Limit(a, lo, hi);
    } else {
        // The text shown for min or max may lie just outside the products themselves.
        const double shownLo = std::min<double>(lo, static_cast<double>(TruncShown(lo)));
        const double shownHi = std::max<double>(hi, static_cast<double>(TruncShown(hi)));
        if (!Within(a, shownLo, shownHi, Eps(a))) return std::nullopt;
    }
    Raw r = ToStep(a / s);
    if (!r) return std::nullopt;
    const long long typed = TruncShown(a);
    const auto shows = [s](long long step) { return TruncShown(static_cast<double>(step) * s); };
    if (shows(*r) != typed) {
        if (shows(*r + 1) == typed) return *r + 1;
        if (shows(*r - 1) == typed) return *r - 1;
    }
    return r;
}

// Levels (codes 10, 23, 24, 25, 26, 30 and 38): v * s - o, or o - v * s for 38, with the typed
// number limited to the shown range. The OFF text stands for the value that shows it: min for
// 23 and 25, max for 30; 24 takes it as 20 dBu; the codes that never show it (10, 26 and 38)
// take it as their lowest level.
Raw Level(const NumValueFields& f, const QString& text) {
    const double s = f.scale;
    const double o = f.offset;
    if (!Usable(s) || !std::isfinite(o)) return std::nullopt;
    const bool inverted = f.type == NUM_LEVEL_INVERTED;
    double lo = inverted ? o - f.max * s : f.min * s - o;
    double hi = inverted ? o - f.min * s : f.max * s - o;
    if (!Finite(lo, hi)) return std::nullopt;
    if (lo > hi) std::swap(lo, hi);

    double a = 0.0;
    if (IsOffText(text)) {
        if (f.type == NUM_LEVEL_DB || f.type == NUM_GAIN_DB) return f.min;
        if (f.type == NUM_THRESHOLD_DBU) return f.max;
        a = f.type == NUM_LEVEL_DBU ? 20.0 : lo;
    } else {
        a = LeadingNumber(text);
    }
    a = std::clamp(a, lo, hi);
    return ToStep(inverted ? (o - a) / s : (a + o) / s);
}

// Volts peak to peak (code 32, focus loss only): 2.2 V at 0 dB of the level v * s - o; the OFF
// text stands for max, which shows it.
Raw Vpp(const NumValueFields& f, const QString& text) {
    const double s = f.scale;
    const double o = f.offset;
    if (!Usable(s) || !std::isfinite(o)) return std::nullopt;
    if (IsOffText(text)) return f.max;
    const double lo = f.min * s - o;
    const double hi = f.max * s - o;
    if (!Finite(lo, hi)) return std::nullopt;
    const double a = Limit(20.0 * Log10(LeadingNumber(text) / 2.2), lo, hi);
    return ToStep((a + o) / s);
}

// Q (code 11): the table entry nearest to the typed Q, within the table's range.
Raw Q(double a, Path path) {
    const double lo = QTable[kQTableSize - 1];
    const double hi = QTable[0];
    if (FocusLoss(path)) {
        a = Limit(a, lo, hi);
    } else if (!Within(a, lo, hi, Eps(a))) {
        return std::nullopt;
    }
    return NearestQIndex(a);
}

// Phase (code 34): two degrees a step from min; typed degrees are limited to 0-360 on focus loss.
Raw Phase(const NumValueFields& f, const QString& text, Path path) {
    long long degrees = LeadingInteger(text);
    if (FocusLoss(path)) degrees = std::clamp(degrees, 0LL, 360LL);
    return degrees / 2 + f.min;
}

Raw RawFromText(const NumValueFields& f, const QString& text, Path path) {
    switch (f.type) {
        case NUM_DELAY_MS:
            return DelayMs(f, LeadingNumber(text), path, 20.0);
        case NUM_DELAY_MS_60:
            return DelayMs(f, LeadingNumber(text), path, 60.0);
        case NUM_DELAY_CM:
            return DelayCm(f, LeadingNumber(text), path);
        case NUM_DELAY_INCH:
            return DelayInch(f, LeadingNumber(text), path);
        case NUM_DELAY_MS_LONG:
            return LongDelayMs(f, LeadingNumber(text), path);
        case NUM_DELAY_CM_LONG:
            return LongDelayDistance(f, LeadingNumber(text), path, 100.0, 0.0005);
        case NUM_DELAY_FEET_LONG:
            return LongDelayDistance(f, LeadingNumber(text), path, kMetresToFeet, 0.0005);
        case NUM_FREQ_INT:
        case NUM_FREQ_HZ:
        case NUM_FREQ_HZ_TOP:
        case NUM_FREQ_LOW:
        case NUM_FREQ_HIGH:
        case NUM_INT_PLAIN:
        case NUM_INT_SUFFIX:
            return PlainInteger(f, text, path);
        case NUM_INT_CAPPED:
        case NUM_INT_DOUBLED:
            return CappedInteger(f, LeadingNumber(text), path);
        case NUM_HUNDREDTHS:
            return FixedDecimals(f, LeadingNumber(text), path, 0.01);
        case NUM_TENTHS:
            return FixedDecimals(f, LeadingNumber(text), path, 0.1);
        case NUM_TIME_FINE_MS:
            return ShortTime(f, LeadingNumber(text), path);
        case NUM_BANDWIDTH_OCT:
            return Bandwidth(f, LeadingNumber(text), path);
        case NUM_SIGNED_CENTERED:
            return Centered(f, LeadingNumber(text), path);
        case NUM_PERCENT_INT:
        case NUM_INT_SCALED:
        case NUM_INT_DB:
            return ScaledInteger(f, LeadingNumber(text), path);
        case NUM_DB_TENTH:
        case NUM_LEVEL_DB:
        case NUM_LEVEL_DBU:
        case NUM_GAIN_DB:
        case NUM_LEVEL_DBU_INT:
        case NUM_THRESHOLD_DBU:
        case NUM_LEVEL_INVERTED:
            return Level(f, text);
        case NUM_VPP:
            return Vpp(f, text);
        case NUM_Q:
            return Q(LeadingNumber(text), path);
        case NUM_PHASE_DEG:
            return Phase(f, text, path);
        default:
            return std::nullopt;
    }
}

// The frequency edits ignore the OFF text a caller may show in them (either language, as the
// edit switches it with the interface language).
bool IgnoresOffText(int type) {
    return type == NUM_FREQ_INT || type == NUM_FREQ_HZ || type == NUM_FREQ_HZ_TOP;
}

// These store the typed integer on focus loss even when the user did not change the text.
bool StoresUnedited(int type) {
    return IgnoresOffText(type) || type == NUM_FREQ_LOW || type == NUM_FREQ_HIGH;
}

}  // namespace

bool TextHoldsValue(int type, const QString& text) {
    if (StartsWithNumber(text)) return true;
    // The level types and the volts read the OFF text as the value that shows it.
    if (!IsOffText(text)) return false;
    switch (type) {
        case NUM_DB_TENTH:
        case NUM_LEVEL_DB:
        case NUM_LEVEL_DBU:
        case NUM_GAIN_DB:
        case NUM_LEVEL_DBU_INT:
        case NUM_THRESHOLD_DBU:
        case NUM_LEVEL_INVERTED:
        case NUM_VPP:
            return true;
        default:
            return false;
    }
}

bool HasFocusLossParse(int type) {
    return type >= 0 && type <= 38 && type != NUM_TEMPERATURE && type != NUM_BALANCE &&
           (type < 35 || type == NUM_LEVEL_INVERTED);
}

bool HasReadParse(int type) {
    return HasFocusLossParse(type) && type != NUM_VPP;
}

FocusLossResult FocusLossParse(NumValueFields& f, const QString& text, bool edited) {
    if (!HasFocusLossParse(f.type)) return {};
    if (IgnoresOffText(f.type) && IsOffText(text)) return {};
    if (!edited && !StoresUnedited(f.type)) return {};
    FocusLossResult result;
    if (!TextHoldsValue(f.type, text)) {
        result.refused = true;
        return result;
    }
    result.commit = edited;
    if (const Raw raw = RawFromText(f, text, Path::FocusLoss)) {
        f.value = ClampRaw(*raw, f.min, f.max);
        result.stored = true;
    }
    return result;
}

bool ReadParse(NumValueFields& f, const QString& text) {
    if (!HasReadParse(f.type)) return false;
    if (IgnoresOffText(f.type) && IsOffText(text)) return false;
    if (!TextHoldsValue(f.type, text)) return false;
    const Raw raw = RawFromText(f, text, Path::Read);
    if (!raw) return false;
    f.value = ClampRaw(*raw, f.min, f.max);
    return true;
}
