/*
 * Moves names and other short texts between GB2312 byte fields and QString, and searches raw
 * preset tables for a name already in use. Reading cuts the bytes out through platform::fieldText
 * and trims the result; writing measures the text first, so one that is too long is reported and
 * the field stays as it was. Reports go through one process-wide callback that a mutex guards.
 */
#include "model/TextFields.h"

#include "model/Conversions.h"
#include "model/Globals.h"
#include "platform/Text.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <mutex>

const QString CharLenErrorText = QStringLiteral("Char len error!");
const QString CharLenErrorTextCn = QStringLiteral("字符长度错误!");

namespace {

constexpr int kNameFieldSize = 16;
constexpr std::size_t kMemoryCount = 6;
constexpr std::size_t kEffectPresetCount = 20;
constexpr std::size_t kEffectPresetRecordSize = 168;

std::mutex& reporterMutex() {
    static std::mutex m;
    return m;
}

TextFieldReporter& reporterSlot() {
    static TextFieldReporter r;
    return r;
}

void report(const QString& text, int code) {
    TextFieldReporter r;
    {
        // The callback is copied under the lock and called after it is released, so a reporter
        // that waits for the user, or installs another reporter, neither blocks other threads nor
        // deadlocks.
        std::lock_guard<std::mutex> lock(reporterMutex());
        r = reporterSlot();
    }
    if (r) {
        r(text, code);
    } else {
        qWarning("%s", qUtf8Printable(text));
    }
}

// The white space a name is trimmed of: the ASCII blanks and control spaces. A full-width space
// is a character of the name, as the processor stores it.
bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

QString trimBlanks(const QString& s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin])) ++begin;
    while (end > begin && isBlank(s[end - 1])) --end;
    return s.mid(begin, end - begin);
}

bool nameAt(std::span<const std::uint8_t> table, std::size_t offset, const std::uint8_t* name,
            std::size_t n) {
    return offset + n <= table.size() && std::memcmp(table.data() + offset, name, n) == 0;
}

}  // namespace

void SetTextFieldReporter(TextFieldReporter reporter) {
    std::lock_guard<std::mutex> lock(reporterMutex());
    reporterSlot() = std::move(reporter);
}

QString BytesToTrimmedString(const std::uint8_t* bytes, int n) {
    if (bytes == nullptr || n < 2) return {};
    return trimBlanks(platform::fieldText(bytes, static_cast<std::size_t>(n - 1)));
}

QString BytesToTrimmedStringN(const std::uint8_t* bytes, int n) {
    if (bytes == nullptr || n < 1) return {};
    return trimBlanks(platform::fieldText(bytes, static_cast<std::size_t>(n)));
}

bool StringToFixedField(std::uint8_t* field, int n, const QString& text) {
    if (field == nullptr) return false;
    // The size is tested before the cast, which would turn -1 into a huge limit. For n = 16 a text
    // of 15 bytes passes, while eight double-byte characters make 16 and are refused, as no byte
    // is left for the closing zero.
    if (n <= 0 || platform::gbLength(text) >= static_cast<std::size_t>(n)) {
        if (ChineseUi) {
            report(CharLenErrorTextCn, -2);
        } else {
            report(CharLenErrorText, -3);
        }
        return false;
    }
    return platform::copyToField(text, field, static_cast<std::size_t>(n));
}

bool IsBlankName(const QString& text) {
    return trimBlanks(text).isEmpty();
}

int IsPresetNameUsed(int index, const std::uint8_t* name, int memories, int n,
                     std::span<const std::uint8_t> presetMemories,
                     std::span<const std::uint8_t> effectPresetTable) {
    if (name == nullptr) return 0;
    const auto len = static_cast<std::size_t>(std::clamp(n, 0, kNameFieldSize));
    if (memories) {
        for (std::size_t k = 0; k < kMemoryCount; ++k) {
            if (static_cast<int>(k) == index) continue;
            // Raw bytes are compared, those after the closing zero included, so the name has to be
            // zero-padded the way StringToFixedField leaves it; equal texts with different
            // trailing bytes count as different names.
            if (nameAt(presetMemories, k * kPresetImageSize, name, len)) return 1;
        }
    } else {
        for (std::size_t k = 0; k < kEffectPresetCount; ++k) {
            if (static_cast<int>(k) == index) continue;  // record index + 21 is preset number
            if (nameAt(effectPresetTable, k * kEffectPresetRecordSize, name, len)) return 1;
        }
    }
    return 0;
}
