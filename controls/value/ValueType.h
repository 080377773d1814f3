#pragma once
// The value types of the typed numeric edit: how a raw processor code is shown (the display
// rule), how typed text becomes a raw code when the edit loses the focus (the focus-loss parse)
// and when a caller reads the value while typed text is pending (the read parse).
//
// Pure functions over the edit's fields, so the edit, its spin and the tests share one table.
// Numbers are formatted and read without the host locale.
//
// Typed text gives back the value it shows: every parse rounds to the nearest raw step of the
// display, so the text of a raw value reads back as that raw value. Where a display is coarser
// than a raw step (whole centimetres or inches of a 1/48 ms delay, whole decibels of 0.1 dB
// levels, truncated scaled integers, three-decimal volts at low levels) the text reads back as
// the raw value nearest to the number shown, which shows the same text again (except that the
// lowest whole-decibel text of a level whose min shows OFF can be nearest to min itself).
// The OFF text, in either language, stands for the value that shows it.
//
// Every stored raw value lies within [min, max]: a parse that would land outside is clamped.
#include "controls/value/ValueUnits.h"

#include <QString>

#include <optional>

enum NumValueType : int {
    NUM_DELAY_MS = 0,          // 1/48 ms steps as milliseconds, "20.000MS" at max
    NUM_DELAY_CM = 1,          // the same delay as whole centimetres at the edit's temperature
    NUM_DELAY_INCH = 2,        // ... as whole inches
    NUM_SIGNED_CENTERED = 3,   // (v - max / 2) * scale, one decimal
    NUM_FREQ_INT = 4,          // whole hertz without a unit
    NUM_TIME_FINE_MS = 5,      // 0.3 to 0.9 ms in tenths, then whole milliseconds
    NUM_INT_SUFFIX = 6,        // integer and suffix
    NUM_BANDWIDTH_OCT = 7,     // v * scale + 0.05 octaves, two decimals
    NUM_FREQ_HZ = 8,           // whole hertz with "Hz"
    NUM_FREQ_HZ_TOP = 9,       // as 8, "20000Hz" at max
    NUM_DB_TENTH = 10,         // v * scale - offset, one decimal
    NUM_Q = 11,                // the Q-table entry of v
    NUM_TEMPERATURE = 12,      // Celsius and Fahrenheit of v - 50 (display only)
    NUM_PERCENT_INT = 13,      // truncated v * scale with "%" and suffix
    NUM_HUNDREDTHS = 14,       // v / 100, two decimals, suffix
    NUM_INT_CAPPED = 15,       // integer no larger than max, suffix
    NUM_DELAY_MS_LONG = 16,    // 0.0104 ms steps to 100 ms, then 0.021 ms steps
    NUM_DELAY_CM_LONG = 17,    // 0.021 ms steps as centimetres, three decimals
    NUM_DELAY_FEET_LONG = 18,  // 0.021 ms steps as feet, three decimals
    NUM_DELAY_MS_60 = 19,      // as 0, typed up to 60 ms on the read path
    NUM_INT_SCALED = 20,       // truncated v * scale, suffix
    NUM_TENTHS = 21,           // v / 10, one decimal, suffix
    NUM_INT_DOUBLED = 22,      // 2 * v, suffix
    NUM_LEVEL_DB = 23,         // OFF at min, else dB (whole dBu with the suffix "dBu")
    NUM_LEVEL_DBU = 24,        // v * scale - offset, one decimal, "dBu"
    NUM_GAIN_DB = 25,          // OFF at min, else whole dB
    NUM_LEVEL_DBU_INT = 26,    // whole dBu (empty suffix) or dB
    NUM_INT_DB = 27,           // truncated v * scale with "dB" and suffix
    NUM_FREQ_LOW = 28,         // whole hertz, "20Hz" at min and "1000Hz" at max
    NUM_FREQ_HIGH = 29,        // whole hertz, "5000Hz" at min and "20000Hz" at max
    NUM_THRESHOLD_DBU = 30,    // OFF at max, else dBu with one decimal
    NUM_BALANCE = 31,          // R_n% / OFF / L_n% around 100 (display only)
    NUM_VPP = 32,              // volts peak to peak of the level, OFF at max
    NUM_INT_PLAIN = 33,        // integer
    NUM_PHASE_DEG = 34,        // (v - min) * 2 degrees
    NUM_LEVEL_INVERTED = 38,   // offset - v * scale, whole dBu (empty suffix) or dB
    NUM_RATIO = 40,            // compressor ratio "n.m:1" (display only)
};
// Codes 0 to 40 exist; 35, 36, 37 and 39 have neither display rule nor parse.
inline constexpr int kNumValueTypeCount = 41;

// The fields of a numeric edit that the rules read and write (defaults of a new edit).
struct NumValueFields {
    int value = 0;  // raw value v
    int min = 0;
    int max = 0;
    double scale = 0.0;   // s of the scaled types
    double offset = 0.0;  // o of the level types
    QString suffix;       // tested for emptiness, compared with "dBu" or appended, by type
    int temperature = kDefaultTemperature;  // degrees Celsius + 50
    int type = 0;
};

bool HasDisplayRule(int type);
bool HasFocusLossParse(int type);
bool HasReadParse(int type);

// The text of the raw value by the type's display rule, with the unit and OFF texts of the
// interface language (ChineseUi) or of the language given. No value for the types without a
// rule: the edit then keeps its text. The rules of codes 26, 32, 33, 34 and 38 first clamp the
// raw value into [min, max] and store it (hence the non-const fields).
std::optional<QString> DisplayText(NumValueFields& f);
std::optional<QString> DisplayText(NumValueFields& f, bool chinese);

struct FocusLossResult {
    bool stored = false;  // the rule stored a raw value (it may equal the old one)
    bool commit = false;  // the edit now sets its text by the display rule and commits
    // The edited text holds no number (nor an OFF text the type reads): the value stays, the
    // edit shows it again and commits nothing.
    bool refused = false;
};
// Whether a typed text can stand for a value of the type: it starts with a number, or it is an
// OFF text (either language) and the type reads one. Text without a number is refused rather
// than read as 0.
bool TextHoldsValue(int type, const QString& text);
// The focus-loss parse of the text the edit holds. `edited`: the user changed the text since the
// last read. Most rules act only when edited; those of codes 4, 8, 9, 28 and 29 store the typed
// integer in any case, except that an OFF text (either language) in a frequency edit of code
// 4, 8 or 9 is left alone. The text and the commit follow whenever the edited text was parsed.
FocusLossResult FocusLossParse(NumValueFields& f, const QString& text, bool edited);

// The read parse of pending text (the edit runs it only while edited). Returns whether a value
// was stored; text outside the accepted range, and text without a number, leave the value
// unchanged.
bool ReadParse(NumValueFields& f, const QString& text);
