#pragma once
// Constants, roundings and text reading shared by the value types of the numeric edit
// (ValueType.h). Nothing here depends on the host locale.
#include <QString>

// One step of the delay types in milliseconds: 1/48 ms (0.020833333333333332), 960 steps = 20 ms.
inline constexpr double kDelayStepMs = 1.0 / 48.0;
// One step of the long-delay types in milliseconds.
inline constexpr double kLongDelayStepMs = 0.021;
// The long-delay types reach this many milliseconds (400000 steps of 0.021 ms).
inline constexpr double kLongDelayMaxMs = 8400.0;
// Distance units.
inline constexpr double kMetresToFeet = 3.2808;
inline constexpr double kMetresToInches = 3.2808 * 12.0;
inline constexpr double kInchesPerMetre = 39.3696;
// Air temperature of an edit in degrees Celsius plus 50; 75 is 25 degrees.
inline constexpr int kDefaultTemperature = 75;

// Speed of sound in m/s at the temperature field T: 331.0 + 0.6 * (T - 50), 346.0 at T = 75.
double SoundSpeed(int temperature);
// The variant with 331.4 m/s at 0 degrees (346.4 at T = 75): the 20 ms inch text and the long
// delays use it.
double SoundSpeedFull(int temperature);

// The rounding of the delay texts: x is cut after decimal d + 1 and rounded half up on that
// digit; a negative x is only truncated toward zero at decimal d. A negative d counts as 0.
// NaN, infinities and values too large to cut (beyond about 9e18 once scaled) come back as they
// are.
double RoundDecimals(double x, int d);

// The number at the start of a text, as a person reads an edit: optional blanks and sign, digits
// with an optional decimal mark (a point or a comma: "3,5" reads 3.5), an optional exponent.
// Reading stops at the first other character, so "20.000MS" reads 20 and "12abc" reads 12. Text
// without a leading number reads 0; so do "inf", "nan" and hexadecimal. A number too large for a
// double reads as the largest double of its sign; one too small reads 0. Only ASCII digits, '.',
// ',', 'e' and 'E' count.
double LeadingNumber(const QString& text);
// Whether a text starts with a number as LeadingNumber reads one (blanks, a sign, then a digit or
// a decimal mark followed by a digit): "12abc", " -.5", ",5" and "3e" do, "abc", "-", "." and ""
// do not.
bool StartsWithNumber(const QString& text);
// The integer at the start of a text: optional blanks and sign, then decimal digits ("20.5"
// reads 20). No digits read 0; values beyond the int range saturate.
int LeadingInteger(const QString& text);

// "关闭" for the Chinese interface, "OFF" for the English one.
QString OffText(bool chinese);
// The text is exactly the OFF text of either language.
bool IsOffText(const QString& text);

// Index of the Q-table entry nearest to q (a tie goes to the entry below q); q above the first
// entry gives 0, below the last gives 295, NaN gives 295. So the text of an entry, shown with
// two or three decimals, always finds that entry again.
int NearestQIndex(double q);

// A raw value limited to [min, max] (min wins when the range is empty).
int ClampRaw(long long v, int min, int max);
// x truncated toward zero as the integer a display shows; a product that lands a hair below a
// whole number by binary rounding (3 * 0.1 = 0.30000000000000004 is fine, but not every scale
// is so kind) counts as that whole number. Saturates beyond +-9e18; NaN gives 0.
long long TruncShown(double x);
