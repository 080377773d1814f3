#pragma once
// Free, stateless conversions between device codes, engineering units, graph pixels and text.
//
// Every value here may come straight from the processor or a file, so every function accepts any
// input: zero, negative, out-of-range and NaN arguments give a defined, finite result (documented
// per function) and never divide by zero, take the logarithm of a non-positive number, index a
// table out of range or turn NaN into an integer.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

// ---- Graph scales -------------------------------------------------------------------------
// A response graph of height h spans +12 dB at y = 0 to -12 dB at y = h. A graph of width w spans
// 20 Hz at x = 0 to 20 kHz at x = 3 * (w / 3) on a logarithmic axis; the decade width w / 3 is an
// integer quotient, so a width not divisible by 3 leaves a few pixels unused at the right.

// (12 - dB) * h / 24 + 0.5, truncated toward zero. A NaN gain counts as 0 dB; results beyond the
// int range are clamped.
int GainToPixel(double db, int h);
// (12 - dB) * h / 24, unrounded (NaN gain counts as 0 dB).
double GainToPixelF(double db, int h);
// 12 - y * 24 / h in whole decibels, rounded half away from zero: the 0 dB line gives 0 and the
// +6 dB line 6. A graph without height (h <= 0) gives 0.
double PixelToGain(int y, int h);
// log10(f / 20) * (w / 3), truncated toward zero. A frequency that is not positive (or NaN) sits
// on the left edge (0).
int FreqToPixel(double hz, int w);
double FreqToPixelF(double hz, int w);
// The frequency of pixel x, 20 * 10^(x / (w / 3)) Hz, as the lowest whole hertz that FreqToPixel
// puts on x, so that FreqToPixel(PixelToFreq(x, w), w) == x wherever pixel x holds a whole hertz
// (where pixels are narrower than a hertz, the first whole hertz right of x). Limited to
// 20..20000: x <= 0 gives 20, x at or beyond 3 * (w / 3) gives 20000. With a decade width of 0
// (w < 3) the result is 20 for x <= 0 and 20000 beyond.
int PixelToFreq(int x, int w);

// Index 0-240 of the grid point nearest to f; a tie goes to the upper point. Frequencies at or
// below the first point give 0, above the last (and NaN) give 240.
int NearestGridIndex(double hz);
// Index of the first Q-table entry that is not above q; 295 when q is below every entry (or NaN).
int QIndexFromValue(double q);
// The Q-table entry of a bandwidth code; codes outside the table are clamped to it.
double QValueFromIndex(int index);

// Decimal logarithm; a non-positive or NaN argument is taken as the smallest positive double and
// infinity as the largest, so the result stays finite (about -307.65 to 308.25) and callers that
// clamp afterwards land on their limits.
double Log10(double x);

// ---- Device codes --------------------------------------------------------------------------
// Gain code of a band: one step is 0.1 dB, 200 is 0 dB.
double GainCodeToDb(int code);
// (dB + 20) * 10 rounded half away from zero, so that GainDbToCode(GainCodeToDb(c)) == c for every
// code c, the negative ones too; NaN gives 200 (0 dB).
int GainDbToCode(double db);
// "%0.1fdB" of the gain.
QString GainDbToText(double db);

// Level code of a channel: one step is 0.1 dB, 600 is 0 dB.
double LevelCodeToDb(int code);
// (dB + 60) * 10 rounded half away from zero; NaN gives 600 (0 dB).
int LevelDbToCode(double db);
// "%0.1fdB" of the level.
QString LevelCodeToText(int code);

// Bandwidth code (also the Q-table index): 0.05 + 0.01 * code octaves.
double BandwidthCodeToOctaves(int code);
// (octaves - 0.05) / 0.01, moved 0.05 away from zero and truncated toward zero: the 0.05 absorbs
// the division's rounding error so that 0.57 octave gives 52 (and -0.57 - 0.05 gives -57), and
// every code, the negative ones too, comes back as itself. NaN gives 0; results beyond the int
// range are clamped.
int OctavesToBandwidthCode(double octaves);
// The Q of a bandwidth code as text: "%0.2f" above 10, else "%0.3f".
QString QCodeToText(int code);

// Delay code: steps of 1/48 ms, 960 steps = 20 ms (exactly 20.0 at 960, not 19.999...).
inline constexpr int kDelayMaxSteps = 960;
double DelayCodeToMs(int steps);
// ms * 48 rounded half away from zero, 960 from 20 ms on, 0 for NaN.
int DelayMsToCode(double ms);
// Text of a delay step count: up to 476 steps, steps * 0.021 ms with three decimals below 10 ms and
// one from 10 ms; above 476 steps, (steps - 466) whole ms; followed by "ms".
QString FormatDelaySteps(int steps);

// ---- Crossover and ratio rules ---------------------------------------------------------------
// Compressor ratio codes: up to 11 they stay; above, a code whose (code - 1) mod 10 is neither 0
// nor 5 becomes code / 10 * 10 + 6; the result is capped at 191. The dynamics graph has two entry
// points with the same behaviour.
int SnapRatioCode(int code);
int SnapRatioCodeB(int code);

// Image geometry the crossover rule needs (a preset image of 3816 bytes, eight output blocks of
// 296 bytes from byte 1448, the crossover pair in unit 32; the speaker-type table of 38 bytes with
// the channel types from byte 26).
inline constexpr std::size_t kPresetImageSize = 3816;
inline constexpr std::size_t kOutputBlocksOffset = 1448;
inline constexpr std::size_t kOutputBlockSize = 296;
inline constexpr std::size_t kOutputCount = 8;
inline constexpr std::size_t kSpeakerTypeTableSize = 38;
inline constexpr std::size_t kSpeakerTypeChannelOffset = 26;

// For every output whose speaker position is the first type of a position group other than the
// subwoofers (1, 7, 13, 16, 19), in the output's crossover unit of the image: a high-pass frequency
// below 20 becomes 20 and, in that case only, a low-pass frequency below 20 becomes 20000; a
// high-pass slope of 7 (off) becomes 0. An image or table too short to hold an output is left
// alone for that output.
void ClampCrossoverByType(std::span<std::uint8_t> presetImage,
                          std::span<const std::uint8_t> speakerTypeTable);
