#pragma once
// Fixed-length text fields of the parameter image (preset names, channel names, the lock code).
// A field of n bytes holds GB2312 bytes: at most n - 1 of them followed by zeros. Lengths count
// bytes, and a double-byte character is never split.
#include <QString>

#include <cstdint>
#include <functional>
#include <span>

// "Char len error!" / "字符长度错误!": what the user sees when a text does not fit its field.
extern const QString CharLenErrorText;
extern const QString CharLenErrorTextCn;

// Shows a message to the user: the text and the message-box code that chooses its caption (-2
// "提示" for Chinese texts, -3 "Prompting" for English ones). The shell installs one that opens its
// message box; until then (and in tests) the default writes a warning to the log. Safe to call
// from any thread.
using TextFieldReporter = std::function<void(const QString& text, int code)>;
void SetTextFieldReporter(TextFieldReporter reporter);

// Text of the first n - 1 bytes of a field (a zero byte ends it earlier), without leading and
// trailing white space. A null field or n < 2 gives an empty text.
QString BytesToTrimmedString(const std::uint8_t* bytes, int n);
// The same over all n bytes.
QString BytesToTrimmedStringN(const std::uint8_t* bytes, int n);

// Writes the text into a field of n bytes when its GB2312 form is shorter than n bytes: the bytes,
// then zeros up to and including byte n - 1. Otherwise reports "Char len error!" ("字符长度错误!"
// while ChineseUi is set) with the prompting caption and leaves the field as it was. Returns
// whether the text was written. A null field writes and reports nothing.
bool StringToFixedField(std::uint8_t* field, int n, const QString& text);

// True when the text is empty once leading and trailing white space is removed.
bool IsBlankName(const QString& text);

// Whether another stored preset already carries this name: compares the first n bytes of the name
// (at most the 16 of a name field) with the names of the six preset memories except record index
// (memories != 0), or with the names of the twenty effect presets 21-40 except record index + 21
// (memories == 0). The records are given as the raw memory table (six images of 3816 bytes) and
// effect-preset table (twenty records of 168 bytes); records that the given bytes do not cover are
// skipped. Returns 1 at the first equal name, else 0.
int IsPresetNameUsed(int index, const std::uint8_t* name, int memories, int n,
                     std::span<const std::uint8_t> presetMemories,
                     std::span<const std::uint8_t> effectPresetTable);

// Convenience for fields declared as char arrays.
inline QString BytesToTrimmedString(const char* bytes, int n) {
    return BytesToTrimmedString(reinterpret_cast<const std::uint8_t*>(bytes), n);
}
inline QString BytesToTrimmedStringN(const char* bytes, int n) {
    return BytesToTrimmedStringN(reinterpret_cast<const std::uint8_t*>(bytes), n);
}
inline bool StringToFixedField(char* field, int n, const QString& text) {
    return StringToFixedField(reinterpret_cast<std::uint8_t*>(field), n, text);
}
