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

// GBK bytes -> text. Stops at the first zero byte or after len bytes; invalid bytes become U+FFFD.
QString fromGb(const char* bytes, std::size_t len);
inline QString fromGb(const std::string& bytes) { return fromGb(bytes.data(), bytes.size()); }

// Number of GBK bytes the text needs (no terminator).
std::size_t gbLength(const QString& text);

// A fixed text field of fieldSize bytes holds at most fieldSize - 1 bytes, zero padded.
// Copies as many whole characters as fit (a double-byte character is never split) and zero fills
// the rest. Returns true when the whole text fitted.
bool copyToField(const QString& text, std::uint8_t* field, std::size_t fieldSize);

// Reads a fixed field: the bytes up to the first zero (or the whole field) as text.
QString fieldText(const std::uint8_t* field, std::size_t fieldSize);

// Locale-free printf-style numbers: "%d" and "%0.<decimals>f". Halves round away from zero
// ("%0.0f" of 2.5 is "3", of -2.5 is "-3"); never "-0".
QString formatInt(long long value);
QString formatFixed(double value, int decimals);

// Locale-free parse of a decimal number ("-12.5", " 3 "); false on anything else.
bool parseNumber(const QString& text, double* value);

}  // namespace platform
