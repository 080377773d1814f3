#include "model/Conversions.h"

#include "model/Tables.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Truncation toward zero that cannot overflow: NaN gives 0, values beyond int saturate.
int truncToInt(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<int>::max());
    if (v <= lo) return std::numeric_limits<int>::min();
    if (v >= hi) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

// Rounds half away from zero, then truncates safely.
int roundToInt(double v) {
    return truncToInt(v < 0 ? v - 0.5 : v + 0.5);
}

// Gains and frequencies far beyond any graph are pinned to a finite range so that arithmetic on
// them never produces NaN (infinity times zero) and text of them stays short.
double tame(double v, double limit) {
    return std::isnan(v) ? 0.0 : std::clamp(v, -limit, limit);
}
constexpr double kDbLimit = 1e6;
constexpr double kHzLimit = 1e12;

std::uint16_t readU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void writeU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

// ---- Graph scales ---------------------------------------------------------------------------

int GainToPixel(double db, int h) {
    return truncToInt(GainToPixelF(db, h) + 0.5);
}

double GainToPixelF(double db, int h) {
    return (12.0 - tame(db, kDbLimit)) * h / 24.0;
}

double PixelToGain(int y, int h) {
    if (h <= 0) return 0.0;
    // Whole decibels, so that a band dragged onto a grid line lands on its value (and onto the
    // 0 dB line, flat).
    const double g = 12.0 - static_cast<double>(y) * 24.0 / h;
    return static_cast<double>(roundToInt(g));
}

int FreqToPixel(double hz, int w) {
    return truncToInt(FreqToPixelF(hz, w));
}

double FreqToPixelF(double hz, int w) {
    if (!(hz > 0)) return 0.0;  // also catches NaN
    return std::log10(std::min(hz, kHzLimit) / 20.0) * (w / 3);
}

int PixelToFreq(int x, int w) {
    const int decade = w / 3;
    if (decade == 0) return x <= 0 ? 20 : 20000;
    if (x <= 0) return 20;
    if (x >= 3 * decade) return 20000;
    // The lowest whole hertz that FreqToPixel puts on pixel x (or, where a pixel is narrower than
    // a hertz, the first one right of it): a frequency read off a pixel shows on that pixel, so a
    // handle grabbed and let go where it stands does not creep left.
    const double start = 20.0 * std::pow(10.0, static_cast<double>(x) / decade);
    int f = std::clamp(truncToInt(std::ceil(start - 1e-6)), 20, 20000);
    while (f > 20 && FreqToPixel(f - 1, w) >= x) --f;
    while (f < 20000 && FreqToPixel(f, w) < x) ++f;
    return f;
}

int NearestGridIndex(double hz) {
    for (int i = 0; i < kFrequencyGridSize; ++i) {
        if (!(FrequencyGrid[i] < hz)) {
            if (i == 0) return 0;
            return hz - FrequencyGrid[i - 1] < FrequencyGrid[i] - hz ? i - 1 : i;
        }
    }
    return kFrequencyGridSize - 1;
}

int QIndexFromValue(double q) {
    if (std::isnan(q)) return kQTableSize - 1;
    for (int i = 0; i < kQTableSize - 1; ++i) {
        if (!(q < QTable[i])) return i;
    }
    return kQTableSize - 1;
}

double QValueFromIndex(int index) {
    return QTable[std::clamp(index, 0, kQTableSize - 1)];
}

double Log10(double x) {
    if (!(x > 0)) x = std::numeric_limits<double>::min();
    if (std::isinf(x)) x = std::numeric_limits<double>::max();
    return std::log10(x);
}

// ---- Device codes -----------------------------------------------------------------------------

double GainCodeToDb(int code) {
    return code * 0.1 - 20.0;
}

int GainDbToCode(double db) {
    // Rounded, not truncated: a gain below the code's zero (-20 dB) read from the processor or a
    // file must give back the code it came from, or every write-back would raise it a step.
    return roundToInt((tame(db, kDbLimit) + 20.0) * 10.0);
}

QString GainDbToText(double db) {
    return platform::formatFixed(tame(db, kDbLimit), 1) + QStringLiteral("dB");
}

double LevelCodeToDb(int code) {
    return code * 0.1 - 60.0;
}

int LevelDbToCode(double db) {
    return roundToInt((tame(db, kDbLimit) + 60.0) * 10.0);
}

QString LevelCodeToText(int code) {
    return platform::formatFixed(LevelCodeToDb(code), 1) + QStringLiteral("dB");
}

double BandwidthCodeToOctaves(int code) {
    return 0.05 + 0.01 * code;
}

int OctavesToBandwidthCode(double octaves) {
    // The 0.05 goes away from zero on both sides: below zero (a code the processor never holds,
    // but a file or a reply can) a nudge toward zero would give back the next code up, so every
    // write-back would raise it a step.
    const double steps = (octaves - 0.05) / 0.01;
    return truncToInt(steps < 0 ? steps - 0.05 : steps + 0.05);
}

QString QCodeToText(int code) {
    const double q = QValueFromIndex(code);
    return platform::formatFixed(q, q > 10.0 ? 2 : 3);
}

double DelayCodeToMs(int steps) {
    if (steps == kDelayMaxSteps) return 20.0;
    return steps * (1.0 / 48.0);
}

int DelayMsToCode(double ms) {
    if (std::isnan(ms)) return 0;
    if (ms >= 20.0) return kDelayMaxSteps;
    return roundToInt(ms * 48.0);
}

QString FormatDelaySteps(int steps) {
    if (steps <= 476) {
        const double ms = steps * 0.021;
        return platform::formatFixed(ms, ms < 10.0 ? 3 : 1) + QStringLiteral("ms");
    }
    return platform::formatInt(static_cast<long long>(steps) - 466) + QStringLiteral("ms");
}

// ---- Crossover and ratio rules ------------------------------------------------------------------

int SnapRatioCode(int code) {
    if (code > 11) {
        const int r = (code - 1) % 10;
        if (r != 0 && r != 5) code = code / 10 * 10 + 6;
    }
    return std::min(code, 191);
}

int SnapRatioCodeB(int code) {
    return SnapRatioCode(code);
}

void ClampCrossoverByType(std::span<std::uint8_t> presetImage,
                          std::span<const std::uint8_t> speakerTypeTable) {
    constexpr std::size_t kCrossoverUnit = 32 * 8;
    for (std::size_t c = 0; c < kOutputCount; ++c) {
        const std::size_t typeAt = kSpeakerTypeChannelOffset + c;
        const std::size_t unitAt = kOutputBlocksOffset + c * kOutputBlockSize + kCrossoverUnit;
        if (typeAt >= speakerTypeTable.size() || unitAt + 8 > presetImage.size()) continue;

        const std::uint8_t type = speakerTypeTable[typeAt];
        if (type != 1 && type != 7 && type != 13 && type != 16 && type != 19) continue;

        std::uint8_t* unit = presetImage.data() + unitAt;
        if (readU16(unit) < 20) {
            writeU16(unit, 20);
            if (readU16(unit + 4) < 20) writeU16(unit + 4, 20000);
        }
        if (unit[3] == 7) unit[3] = 0;
    }
}
