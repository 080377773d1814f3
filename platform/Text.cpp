#include "platform/Text.h"

#include <QtGlobal>

#include <iconv.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// Code page 936 as Windows has it (glibc's GBK table, 0x80 being the euro sign).
constexpr const char* kGbCodePage = "CP936";
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* kUtf16 = "UTF-16LE";
#else
constexpr const char* kUtf16 = "UTF-16BE";
#endif

// One iconv descriptor per direction and thread: opening one costs far more than a short
// conversion, and a descriptor keeps shift state, so it must not be shared between threads.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (!valid()) qWarning("platform: iconv cannot convert %s -> %s", from, to);
    }
    ~Converter() {
        if (valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; returns the errno of the stop (0 when all input was used).
    int convert(const char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
        if (iconv(cd_, const_cast<char**>(in), inLeft, out, outLeft) != static_cast<size_t>(-1))
            return 0;
        return errno;
    }
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t cd_;
};

Converter& encoder() {
    thread_local Converter c(kGbCodePage, kUtf16);
    return c;
}

Converter& decoder() {
    thread_local Converter c(kUtf16, kGbCodePage);
    return c;
}

// In GBK a byte of 0x81..0xFE starts a two-byte character; everything else stands alone.
bool isLeadByte(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}
bool isTrailByte(unsigned char b) {
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

}  // namespace

std::string toGb(const QString& text) {
    std::string out;
    if (text.isEmpty()) return out;

    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const std::size_t count = static_cast<std::size_t>(text.size());
    Converter& conv = encoder();
    if (!conv.valid()) {
        // Without the code page only ASCII survives.
        out.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (QChar::isHighSurrogate(units[i]) && i + 1 < count &&
                QChar::isLowSurrogate(units[i + 1]))
                ++i;
            out.push_back(units[i] < 0x80 ? static_cast<char>(units[i]) : '?');
        }
        return out;
    }

    // Every UTF-16 unit becomes at most two bytes.
    out.resize(count * 2 + 2);
    conv.reset();
    const char* in = reinterpret_cast<const char*>(units);
    std::size_t inLeft = count * sizeof(char16_t);
    char* dst = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        const int err = conv.convert(&in, &inLeft, &dst, &outLeft);
        if (err == 0) break;
        if (err == E2BIG) {
            const std::size_t used = static_cast<std::size_t>(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // A character GBK cannot hold (or a broken surrogate): one '?' for the whole character.
        const char16_t* at = reinterpret_cast<const char16_t*>(in);
        std::size_t skip = sizeof(char16_t);
        if (QChar::isHighSurrogate(at[0]) && inLeft >= 2 * sizeof(char16_t) &&
            QChar::isLowSurrogate(at[1]))
            skip = 2 * sizeof(char16_t);
        skip = std::min(skip, inLeft);
        in += skip;
        inLeft -= skip;
        if (outLeft == 0) {
            const std::size_t used = static_cast<std::size_t>(dst - out.data());
            out.resize(out.size() + 16);
            dst = out.data() + used;
            outLeft = out.size() - used;
        }
        *dst++ = '?';
        --outLeft;
        conv.reset();
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return out;
}

QString fromGb(const char* bytes, std::size_t len) {
    if (bytes == nullptr || len == 0) return {};
    const void* zero = std::memchr(bytes, 0, len);
    if (zero != nullptr) len = static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
    if (len == 0) return {};

    Converter& conv = decoder();
    if (!conv.valid()) {
        QString out;
        out.reserve(static_cast<qsizetype>(len));
        for (std::size_t i = 0; i < len; ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            out.append(b < 0x80 ? QChar(b) : QChar(QChar::ReplacementCharacter));
        }
        return out;
    }

    // GBK has no character beyond the BMP, so every byte yields at most one UTF-16 unit.
    std::vector<char16_t> buf(len + 1);
    conv.reset();
    const char* in = bytes;
    std::size_t inLeft = len;
    char* dst = reinterpret_cast<char*>(buf.data());
    std::size_t outLeft = buf.size() * sizeof(char16_t);
    auto grow = [&] {
        const std::size_t used =
            static_cast<std::size_t>(dst - reinterpret_cast<char*>(buf.data()));
        buf.resize(buf.size() * 2);
        dst = reinterpret_cast<char*>(buf.data()) + used;
        outLeft = buf.size() * sizeof(char16_t) - used;
    };
    while (inLeft > 0) {
        const int err = conv.convert(&in, &inLeft, &dst, &outLeft);
        if (err == 0) break;
        if (err == E2BIG) {
            grow();
            continue;
        }
        // An unassigned pair counts as one character so that the characters after it stay
        // aligned; a byte that cannot start a pair, or a lead byte cut off, counts alone.
        const auto lead = static_cast<unsigned char>(in[0]);
        const std::size_t skip =
            isLeadByte(lead) && inLeft >= 2 && isTrailByte(static_cast<unsigned char>(in[1])) ? 2
                                                                                              : 1;
        if (outLeft < sizeof(char16_t)) grow();
        const char16_t mark = QChar::ReplacementCharacter;
        std::memcpy(dst, &mark, sizeof mark);
        dst += sizeof mark;
        outLeft -= sizeof mark;
        in += skip;
        inLeft -= skip;
        conv.reset();
    }
    const auto units = static_cast<qsizetype>((dst - reinterpret_cast<char*>(buf.data())) /
                                              static_cast<std::ptrdiff_t>(sizeof(char16_t)));
    return QString(reinterpret_cast<const QChar*>(buf.data()), units);
}

std::size_t gbLength(const QString& text) {
    return toGb(text).size();
}

bool copyToField(const QString& text, std::uint8_t* field, std::size_t fieldSize) {
    if (field == nullptr || fieldSize == 0) return false;
    const std::string bytes = toGb(text);
    const std::size_t room = fieldSize - 1;
    std::size_t used = 0;
    while (used < bytes.size()) {
        const std::size_t charLen =
            isLeadByte(static_cast<unsigned char>(bytes[used])) && used + 1 < bytes.size() ? 2 : 1;
        if (used + charLen > room) break;
        used += charLen;
    }
    std::memcpy(field, bytes.data(), used);
    std::memset(field + used, 0, fieldSize - used);
    return used == bytes.size();
}

QString fieldText(const std::uint8_t* field, std::size_t fieldSize) {
    return fromGb(reinterpret_cast<const char*>(field), fieldSize);
}

QString formatInt(long long value) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
}

QString formatFixed(double value, int decimals) {
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    decimals = std::clamp(decimals, 0, 340);

    // The shortest round-trip form in fixed notation: at most 309 integer digits, or "0." and
    // 324 fraction digits for the smallest subnormal.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));

    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::size_t dot = text.find('.');
    const std::string_view intPart = text.substr(0, dot);
    const std::string_view fracPart =
        dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);

    // All kept digits in one string, the last `decimals` of them after the point.
    std::string digits(intPart);
    digits.append(fracPart.substr(0, std::min<std::size_t>(fracPart.size(), decimals)));
    digits.append(decimals - std::min<std::size_t>(fracPart.size(), decimals), '0');

    if (fracPart.size() > static_cast<std::size_t>(decimals) && fracPart[decimals] >= '5') {
        // The dropped part is a half or more: round the magnitude up.
        std::size_t i = digits.size();
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
            if (i == 0) digits.insert(digits.begin(), '1');
        }
    }

    const bool isZero = digits.find_first_not_of('0') == std::string::npos;
    std::string out;
    out.reserve(digits.size() + 2);
    if (negative && !isZero) out.push_back('-');
    const std::size_t intLen = digits.size() - static_cast<std::size_t>(decimals);
    out.append(digits, 0, intLen);
    if (decimals > 0) {
        out.push_back('.');
        out.append(digits, intLen, std::string::npos);
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

bool parseNumber(const QString& text, double* value) {
    const QByteArray bytes = text.trimmed().toUtf8();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return false;
    }
    if (first == last) return false;
    double parsed = 0;
    const auto res = std::from_chars(first, last, parsed, std::chars_format::fixed);
    if (res.ec != std::errc() || res.ptr != last || !std::isfinite(parsed)) return false;
    if (value != nullptr) *value = parsed;
    return true;
}

}  // namespace platform
