#pragma once
// Device and file texts are GB2312 (code page 936) bytes; the user interface works in QString.
// Numbers shown to the user are formatted here, never through the host locale.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// UTF-16 text -> GBK bytes. Characters GBK cannot hold become '?'.
std::string toGb(const QString& text);

// GBK bytes -> text. Stops at the first zero byte or after len bytes. Bytes that are no character
// become U+FFFD: an unassigned lead/trail pair one U+FFFD, any other bad byte one each.
QString fromGb(const char* bytes, std::size_t len);
inline QString fromGb(const std::string& bytes) {
    return fromGb(bytes.data(), bytes.size());
}

// Number of GBK bytes the text needs (no terminator).
std::size_t gbLength(const QString& text);

// A fixed text field of fieldSize bytes holds at most fieldSize - 1 bytes, zero padded.
// Copies as many whole characters as fit (a double-byte character is never split) and zero fills
// the rest. Returns true when the whole text fitted. A field of size 0 (or none) cannot hold even
// the terminator: nothing is written and the result is false.
bool copyToField(const QString& text, std::uint8_t* field, std::size_t fieldSize);

// Reads a fixed field: the bytes up to the first zero (or the whole field) as text.
QString fieldText(const std::uint8_t* field, std::size_t fieldSize);

// Locale-free printf-style numbers: "%d" and "%0.<decimals>f", always with '.' and no grouping.
//
// Rounding rule: the value is taken as the shortest decimal that reads back as the same double
// (what a person typed or sees: 0.05, not 0.05000000000000000277), and that decimal is rounded
// to `decimals` places with halves away from zero. So "%0.0f" of 2.5 is "3", of -2.5 is "-3",
// "%0.1f" of 0.05 is "0.1" and of 0.35 is "0.4" (where a C library rounding the exact binary
// value would print "0.3"). A result that rounds to zero never carries a sign ("0.0", not "-0.0").
// Negative decimals count as 0, more than 340 as 340. NaN and infinities print as "nan", "inf"
// and "-inf".
QString formatInt(long long value);
QString formatFixed(double value, int decimals);

// Locale-free parse of a decimal number: optional surrounding white space, an optional sign,
// digits with an optional '.' fraction ("-12.5", " 3 ", "+.5"). False, with *value untouched, on
// anything else: empty text, a decimal comma, an exponent, hex, trailing characters, NaN,
// infinity or a value beyond the range of double.
bool parseNumber(const QString& text, double* value);

}  // namespace platform
