/*
 * Checks conversion between QString and GBK bytes, the copying of text into and out of fixed-size
 * byte fields, and the formatting and parsing of numbers. Text that cannot be converted turns into
 * a visible mark and not into an error. copyToField and fieldText are two ends of one path: the
 * first fills a field with whole characters, and the second reads it back up to a zero or the end.
 * Number handling must not depend on the locale, which one test changes for the whole process and
 * then restores.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <locale>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

const QString kGuitar = QStringLiteral("木吉他");
const std::string kGuitarGb = "\xC4\xBE\xBC\xAA\xCB\xFB";

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: where char is signed, 0xC4 would be negative and index outside
    // digits.
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace

TEST(Text, GbRoundTrip) {
    EXPECT_EQ(hex(toGb(kGuitar)), hex(kGuitarGb));
    EXPECT_EQ(fromGb(kGuitarGb), kGuitar);
    EXPECT_EQ(gbLength(kGuitar), 6u);

    // ASCII stays one byte; the euro sign is code page 936's single byte 0x80.
    const QString mixed = QStringLiteral("EQ-1 木吉他 €5");
    const std::string gb = toGb(mixed);
    // The literal is split because \x80 followed directly by 5 would be read as one longer hex
    // escape.
    EXPECT_EQ(gb, "EQ-1 " + kGuitarGb +
                      " \x80"
                      "5");
    EXPECT_EQ(fromGb(gb), mixed);
    // "EQ-1 " is 5 bytes, the three characters 6, and the space, the euro sign and the 5 one each,
    // which makes 14.
    EXPECT_EQ(gbLength(mixed), 14u);
    EXPECT_EQ(toGb(QString()), "");
    EXPECT_EQ(fromGb(nullptr, 5), QString());
}

TEST(Text, CharactersGbkCannotHoldBecomeOneQuestionMark) {
    // An emoji is a surrogate pair: still a single '?'. A broken surrogate is one '?' too.
    EXPECT_EQ(toGb(QStringLiteral("a😀b")), "a?b");
    // 0xD800 is the first half of a surrogate pair with no second half after it. The character
    // that follows must survive.
    EXPECT_EQ(toGb(QStringLiteral("x") + QChar(0xD800) + QStringLiteral("木")), "x?\xC4\xBE");
    EXPECT_EQ(toGb(QStringLiteral("한木")), "?\xC4\xBE");
    EXPECT_EQ(gbLength(QStringLiteral("a😀b")), 3u);
}

TEST(Text, FromGbStopsAtZeroAndMarksBadBytes) {
    const char withZero[] = "\xC4\xBE\0\xBC\xAA";
    // The length passed covers the bytes after the zero, yet reading ends at the zero.
    EXPECT_EQ(fromGb(withZero, 5), QStringLiteral("木"));
    EXPECT_EQ(fromGb(kGuitarGb.data(), 4), QStringLiteral("木吉"));

    const QString bad(QChar::ReplacementCharacter);
    struct Case {
        std::string bytes;
        QString text;
    };
    // A byte that cannot be a trail byte is not swallowed: after the mark for \x81, 0x30 is read
    // again as '0'. An unassigned but well-formed pair is used up whole.
    const Case cases[] = {
        {"\xFF", bad},                                     // never valid
        {"A\xC4", QStringLiteral("A") + bad},              // lead byte cut off at the end
        {"\x81\x30x", bad + QStringLiteral("0x")},         // lead byte with an invalid trail
        {"\xA2\xE3\xC4\xBE", bad + QStringLiteral("木")},  // an unassigned pair: one mark
    };
    for (const Case& c : cases) EXPECT_EQ(fromGb(c.bytes), c.text) << hex(c.bytes);
    // A field cut in the middle of a character.
    EXPECT_EQ(fromGb(kGuitarGb.data(), 3), QStringLiteral("木") + bad);
}

// A field ends in at least one zero, so n bytes hold at most n - 1 bytes of text. The rest is
// filled with zeros, and the result is false when text was left out.
TEST(Text, CopyToFieldKeepsWholeCharactersAndCountsBytes) {
    struct Case {
        QString text;
        std::size_t fieldSize;
        std::string expect;  // the field's bytes
        bool fitted;
    };
    // For "ab木" in 4 bytes there is room for 3: "ab" takes 2 and 木 needs 2 more, so it is dropped
    // whole and two zeros follow.
    const Case cases[] = {
        {kGuitar, 7, kGuitarGb + std::string(1, '\0'), true},
        {kGuitar, 6, "\xC4\xBE\xBC\xAA" + std::string(2, '\0'), false},  // 5 bytes of room
        {QStringLiteral("a木吉"), 6, "a\xC4\xBE\xBC\xAA" + std::string(1, '\0'), true},
        {QStringLiteral("ab木"), 4, std::string("ab\0\0", 4), false},  // never half of 木
        {QStringLiteral("abcdef"), 4, std::string("abc\0", 4), false},
        {QString(), 3, std::string(3, '\0'), true},
        {QStringLiteral("a"), 1, std::string(1, '\0'), false},
    };
    for (const Case& c : cases) {
        // The 0xCC filling shows up any byte that copyToField fails to overwrite.
        std::vector<std::uint8_t> field(c.fieldSize, 0xCC);
        EXPECT_EQ(copyToField(c.text, field.data(), field.size()), c.fitted)
            << c.text.toStdString();
        EXPECT_EQ(hex(std::string(field.begin(), field.end())), hex(c.expect))
            << c.text.toStdString() << " in " << c.fieldSize;
    }
    std::uint8_t none = 0xCC;
    // A field of size 0 has no room even for the closing zero, so an empty text does not fit
    // either and nothing is written.
    EXPECT_FALSE(copyToField(QString(), &none, 0));
    EXPECT_EQ(none, 0xCC);
}

TEST(Text, FieldTextReadsUpToZeroOrWholeField) {
    // This field is full and has no zero, so the size alone must stop the reading.
    const std::uint8_t full[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(fieldText(full, 4), QStringLiteral("abcd"));
    std::uint8_t name[16];
    ASSERT_TRUE(copyToField(QStringLiteral("Preset 木吉他"), name, sizeof name));
    EXPECT_EQ(fieldText(name, sizeof name), QStringLiteral("Preset 木吉他"));
}

TEST(Text, ConvertsOnSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::array<int, 4> failures{};
    // Each thread has its own text and its own counter, so a failure points to the conversion and
    // not to data shared by the test.
    for (std::size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([t, &failures] {
            const QString text = QStringLiteral("木吉他 %1").arg(t);
            for (int i = 0; i < 500; ++i) {
                if (fromGb(toGb(text)) != text) ++failures[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

TEST(Text, FormatInt) {
    EXPECT_EQ(formatInt(0), "0");
    EXPECT_EQ(formatInt(-8899), "-8899");
    EXPECT_EQ(formatInt(1234567), "1234567");
    // The lowest value has no positive counterpart in 64 bits, so negating it before formatting
    // would overflow.
    EXPECT_EQ(formatInt(INT64_MIN), "-9223372036854775808");
}

TEST(Text, FormatFixedRoundsDecimalHalvesAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Rounding follows the number as written in decimal, not its exact binary value: 1.005 is
    // stored slightly below 1.005 but must give 1.01. A carry may add a digit, as in 9.95 to 10.0,
    // and a negative count of decimals acts as 0.
    const Case cases[] = {
        {1.5, 1, "1.5"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.5, 0, "1"},
        {-0.5, 0, "-1"},
        {3.5, 0, "4"},
        {0.4, 0, "0"},
        {-0.4, 0, "0"},  // no "-0"
        {-0.04, 1, "0.0"},
        {-0.0, 1, "0.0"},
        {-0.0, 0, "0"},
        {0.05, 1, "0.1"},  // 0.05 is a hair above in binary,
        {0.35, 1, "0.4"},  // 0.35 a hair below: both are halves as written
        {2.675, 2, "2.68"},
        {1.005, 2, "1.01"},
        {-1.005, 2, "-1.01"},
        {0.1 + 0.2, 1, "0.3"},
        {9.95, 1, "10.0"},
        {99.96, 1, "100.0"},
        {-9.5, 0, "-10"},
        {999.9999, 3, "1000.000"},
        {123.456, 3, "123.456"},
        {7, 3, "7.000"},
        {-59.95, 1, "-60.0"},
        {0.0104 * 3, 4, "0.0312"},
        {1e22, 0, "10000000000000000000000"},
        {1e-7, 3, "0.000"},
        {5e-324, 2, "0.00"},
        {0.125, 2, "0.13"},
        {2.5, -1, "3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFixed(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;

    EXPECT_EQ(formatFixed(std::nan(""), 1), "nan");
    EXPECT_EQ(formatFixed(INFINITY, 1), "inf");
    EXPECT_EQ(formatFixed(-INFINITY, 0), "-inf");
    EXPECT_EQ(formatFixed(1.0, 400).size(), 342u);  // "1." and 340 places
}

// Away from decimal halves the result must be the correctly rounded one; compares with the
// standard library's exact formatting over many values of every magnitude.
TEST(Text, FormatFixedMatchesExactRoundingAwayFromHalves) {
    // The fixed seed makes a failure repeatable.
    std::mt19937_64 rng(715);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-6, 9);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        const double v = mantissa(rng) * std::pow(10.0, exponent(rng));
        const int decimals = i % 5;

        char shortest[64];
        // Without a precision, to_chars gives the shortest text that reads back as the same
        // double, which is the number as written.
        auto r = std::to_chars(shortest, shortest + sizeof shortest, v, std::chars_format::fixed);
        const std::string s(shortest, r.ptr);
        const std::size_t dot = s.find('.');
        // A tie has exactly one digit more than asked for, and that digit is 5: with 1 decimal,
        // "0.35" has its dot at 1 and a size of 1 + 1 + 2. These are left out because the two ways
        // of rounding may differ there.
        const bool tie =
            dot != std::string::npos && s.size() == dot + decimals + 2 && s.back() == '5';
        if (tie) continue;

        char exact[128];
        r = std::to_chars(exact, exact + sizeof exact, v, std::chars_format::fixed, decimals);
        std::string expect(exact, r.ptr);
        // The library keeps the sign of a value rounded to zero, as in "-0.00", while formatFixed
        // drops it.
        if (expect.find_first_not_of("-0.") == std::string::npos && expect[0] == '-')
            expect.erase(0, 1);
        ASSERT_EQ(formatFixed(v, decimals).toStdString(), expect) << s << " with " << decimals;
        ++compared;
    }
    // Makes sure that the tie filter has not skipped so much that the test proves little.
    EXPECT_GT(compared, 19000);
}

namespace {

// A decimal-comma, dot-grouping numeric style, as a German desktop would have it.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3 means groups of three digits, so 1234567 would become 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

}  // namespace

TEST(Text, NumbersIgnoreTheProcessLocale) {
    const std::locale oldGlobal =
        std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    // Copied into a string, because a later setlocale call may overwrite the text that the
    // returned pointer refers to.
    const std::string oldC = std::setlocale(LC_ALL, nullptr);
    // Only where such a locale is installed; the C++ locale above is always in force.
    const bool cComma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    const QLocale oldQt;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    EXPECT_EQ(formatFixed(1.5, 1), "1.5");
    // Large enough to need grouping, so both a separator and a decimal comma would show.
    const QString big = formatFixed(1234567.25, 2);
    EXPECT_EQ(big, "1234567.25");
    EXPECT_FALSE(big.contains(','));
    EXPECT_EQ(formatInt(-1234567), "-1234567");
    double v = 0;
    EXPECT_TRUE(parseNumber("1.5", &v));
    EXPECT_EQ(v, 1.5);
    EXPECT_FALSE(parseNumber("1,5", &v));

    // The checks above are EXPECT and not ASSERT, so a failure still reaches these lines and later
    // tests get their locales back.
    QLocale::setDefault(oldQt);
    std::setlocale(LC_ALL, oldC.c_str());
    std::locale::global(oldGlobal);
    if (!cComma) std::printf("(de_DE.UTF-8 is not installed; checked the C++ and Qt locales)\n");
}

TEST(Text, ParseNumber) {
    const std::pair<const char*, double> good[] = {
        {"-12.5", -12.5}, {" 3 ", 3},           {"+.5", 0.5}, {"5.", 5},
        {"0", 0},         {"\t-0.25\n", -0.25}, {"007", 7},   {"123456789.125", 123456789.125},
    };
    for (const auto& [text, expect] : good) {
        double v = -1;
        EXPECT_TRUE(parseNumber(QString::fromUtf8(text), &v)) << text;
        EXPECT_EQ(v, expect) << text;
    }
    // Exponents, hex, "nan" and "inf" are refused although common parsers take them. So are
    // full-width digits, which Unicode also classes as digits.
    const char* bad[] = {"",  "  ", "1,5", "1e3", "0x10", "12abc", "--1", "+-1",
                         "-", ".",  "nan", "inf", "1 2",  "１２",  "+",   "- 1"};
    for (const char* text : bad) {
        // The 42 shows that a failed parse leaves the caller's value alone.
        double v = 42;
        EXPECT_FALSE(parseNumber(QString::fromUtf8(text), &v)) << text;
        EXPECT_EQ(v, 42) << text;
    }
    double v = 42;
    // A 1 with 400 zeros is well formed but beyond the largest double, about 1.8e308, so it must
    // fail and not become infinity.
    EXPECT_FALSE(parseNumber(QStringLiteral("1") + QString(400, '0'), &v));  // beyond double
    EXPECT_EQ(v, 42);
}
