/*
 * Turns typed text into numbers and supplies the rounding, clamping and sound-speed arithmetic of
 * the value types. The text readers share one skip of blanks and sign, so they agree on where a
 * number begins. No state is kept, and bad input raises no error: it saturates, comes back
 * unchanged or yields a fixed value. Because text without a number reads 0, a caller that must
 * tell it from a typed 0 asks StartsWithNumber first.
 */
#include "controls/value/ValueUnits.h"

#include "model/Conversions.h"
#include "model/Tables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace {

// Just these six ASCII blanks are skipped; a no-break space in front of the digits ends the
// reading, and the text reads 0.
bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r';
}

bool isDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// A point or a comma: many keyboards and habits write "3,5" for three and a half.
bool IsDecimalMark(QChar c) {
    return c == u'.' || c == u',';
}

// Position of the first character after the blanks and the sign; *negative tells the sign.
qsizetype skipBlanksAndSign(const QString& text, bool* negative) {
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    *negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        *negative = text[i] == u'-';
        ++i;
    }
    return i;
}

}  // namespace

double SoundSpeed(int temperature) {
    return 331.0 + 0.6 * (static_cast<double>(temperature) - 50.0);
}

double SoundSpeedFull(int temperature) {
    return 331.4 + 0.6 * (static_cast<double>(temperature) - 50.0);
}

double RoundDecimals(double x, int d) {
    if (d < 0) d = 0;
    if (!std::isfinite(x)) return x;
    // Scaling by d + 1 decimals puts the deciding digit in the units place. For x = 1.25 and d =
    // 1, scaled is 125, r is 5, n goes from 120 to 130, and two divisions give 1.3. For -1.25 the
    // remainder is -5, which never reaches 5, so the result is -1.2.
    double scaled = x;
    for (int i = 0; i <= d; ++i) scaled *= 10.0;
    // Beyond this the truncation would overflow; such a value has no digits left to round.
    if (!(std::fabs(scaled) < 9.0e18)) return x;
    long long n = static_cast<long long>(scaled);
    const long long r = n % 10;
    n -= r;
    if (r >= 5) n += 10;
    double result = static_cast<double>(n);
    for (int i = 0; i <= d; ++i) result /= 10.0;
    return result;
}

double LeadingNumber(const QString& text) {
    bool negative = false;
    qsizetype i = skipBlanksAndSign(text, &negative);

    // Collect the longest prefix of the form digits [. digits] [e [sign] digits].
    std::string number;
    bool mantissaDigits = false;
    while (i < text.size() && isDigit(text[i])) {
        number.push_back(static_cast<char>(text[i].unicode()));
        mantissaDigits = true;
        ++i;
    }
    if (i < text.size() && IsDecimalMark(text[i])) {
        // A comma is stored as a point because from_chars accepts no other decimal mark.
        number.push_back('.');
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            number.push_back(static_cast<char>(text[i].unicode()));
            mantissaDigits = true;
            ++i;
        }
    }
    if (!mantissaDigits) return 0.0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        // The exponent is gathered apart and joined on only once a digit is found, so "3e" and
        // "3e+" still read 3.
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) {
            exponent.push_back(static_cast<char>(text[j].unicode()));
            ++j;
        }
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) {
                exponent.push_back(static_cast<char>(text[j].unicode()));
                ++j;
            }
            number += exponent;
        }
    }

    double value = 0.0;
    const char* first = number.data();
    const char* last = first + number.size();
    const auto res = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars leaves value untouched here, so the result must be chosen by hand.
    if (res.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: tell the two apart by the first significant
        // digit's decimal position.
        const std::size_t e = number.find('e');
        const std::string mantissa = number.substr(0, e);
        long long exp10 = 0;
        if (e != std::string::npos) {
            // from_chars rejects a leading '+', so it is stepped over; a '-' is left for it to
            // read.
            const auto er = std::from_chars(number.data() + e + 1 + (number[e + 1] == '+'),
                                            number.data() + number.size(), exp10);
            if (er.ec == std::errc::result_out_of_range)
                exp10 = number[e + 1] == '-' ? -1000000LL : 1000000LL;
        }
        const std::size_t dot = mantissa.find('.');
        const std::size_t intDigits = dot == std::string::npos ? mantissa.size() : dot;
        const std::size_t firstSig = mantissa.find_first_of("123456789");
        long long magnitude = 0;  // decimal exponent of the first significant digit, plus one
        if (firstSig != std::string::npos) {
            // "250" gives 3 and "0.004" gives -2. With the exponent added, 1e400 makes 401 and
            // reads as the largest double, while 1e-400 makes -399 and reads 0.
            magnitude = firstSig < intDigits ? static_cast<long long>(intDigits - firstSig)
                                             : -static_cast<long long>(firstSig - intDigits - 1);
        }
        value = firstSig != std::string::npos && magnitude + exp10 > 0
                    ? std::numeric_limits<double>::max()
                    : 0.0;
    } else if (res.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

bool StartsWithNumber(const QString& text) {
    bool negative = false;
    qsizetype i = skipBlanksAndSign(text, &negative);
    if (i < text.size() && IsDecimalMark(text[i])) ++i;
    return i < text.size() && isDigit(text[i]);
}

int LeadingInteger(const QString& text) {
    bool negative = false;
    qsizetype i = skipBlanksAndSign(text, &negative);
    long long magnitude = 0;
    // One above the int maximum, so that -2147483648 is still read exactly. Capping inside the
    // loop keeps a long run of digits from overflowing magnitude.
    constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    while (i < text.size() && isDigit(text[i])) {
        magnitude = magnitude * 10 + (text[i].unicode() - u'0');
        if (magnitude > kLimit) magnitude = kLimit;
        ++i;
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

QString OffText(bool chinese) {
    return chinese ? QStringLiteral("关闭") : QStringLiteral("OFF");
}

bool IsOffText(const QString& text) {
    return text == OffText(false) || text == OffText(true);
}

int NearestQIndex(double q) {
    if (std::isnan(q)) return kQTableSize - 1;
    const int i = QIndexFromValue(q);  // the first entry not above q
    // The table descends, so entry i - 1 is the neighbour above q. The strict comparison leaves a
    // tie with entry i.
    if (i > 0 && QTable[i - 1] - q < q - QTable[i]) return i - 1;
    return i;
}

int ClampRaw(long long v, int min, int max) {
    if (v > max) v = max;
    if (v < min) v = min;
    // After both tests v equals a bound or lies between them, so the cast loses nothing.
    return static_cast<int>(v);
}

long long TruncShown(double x) {
    if (std::isnan(x)) return 0;
    // The nudge points away from zero for either sign. 0.29 * 100 is 28.999999999999996 in binary;
    // the nudge of about 2.9e-8 carries it past 29, and the cast gives 29 instead of 28.
    const double nudged = x + std::copysign(1e-9 * std::max(1.0, std::fabs(x)), x);
    if (!(std::fabs(nudged) < 9.0e18))
        return nudged < 0 ? -9000000000000000000LL : 9000000000000000000LL;
    return static_cast<long long>(nudged);
}
