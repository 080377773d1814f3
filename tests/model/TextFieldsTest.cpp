/*
 * Covers the way of names between Qt strings and fixed byte fields in GB encoding, and the search
 * for names already in use. StringToFixedField writes a field and reports refusals through an
 * installed reporter, the BytesToTrimmedString functions read it back, and IsPresetNameUsed
 * compares raw bytes in the memory or effect table. The interface language and the reporter are
 * global state, so the fixture sets and resets them around each of its tests.
 */
#include "model/Conversions.h"
#include "model/Globals.h"
#include "model/TextFields.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Captures what StringToFixedField shows the user.
class TextFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ChineseUi = 0;
        // The callback holds this fixture's address, so it must not outlive the test; TearDown
        // takes it out again.
        SetTextFieldReporter([this](const QString& text, int code) {
            messages.push_back(text);
            codes.push_back(code);
        });
    }
    void TearDown() override {
        SetTextFieldReporter(nullptr);
        ChineseUi = 0;
    }
    std::vector<QString> messages;
    std::vector<int> codes;
};

TEST_F(TextFieldTest, SixteenByteFieldTakesFifteenCharactersAndRefusesSixteen) {
    std::array<std::uint8_t, 16> field;
    // A non-zero fill makes the closing zero at index 15 proof of a write and not of an empty
    // start.
    field.fill(0xAA);
    ASSERT_TRUE(StringToFixedField(field.data(), 16, QStringLiteral("ABCDEFGHIJKLMNO")));
    EXPECT_EQ(std::memcmp(field.data(), "ABCDEFGHIJKLMNO", 15), 0);
    EXPECT_EQ(field[15], 0);
    EXPECT_TRUE(messages.empty());

    const auto before = field;
    EXPECT_FALSE(StringToFixedField(field.data(), 16, QStringLiteral("ABCDEFGHIJKLMNOP")));
    // A refused text leaves the field as it was; it is not shortened to fit.
    EXPECT_EQ(field, before);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Char len error!");
    EXPECT_EQ(codes[0], -3);
}

TEST_F(TextFieldTest, ShortTextIsZeroPaddedAndChineseInterfaceGetsChineseMessage) {
    std::array<std::uint8_t, 8> field;
    field.fill(0xAA);
    ASSERT_TRUE(StringToFixedField(field.data(), 8, QStringLiteral("Mic")));
    // All five bytes after the name must be zero, not just the first, or the old 0xAA would remain
    // in the record.
    EXPECT_EQ(std::memcmp(field.data(), "Mic\0\0\0\0\0", 8), 0);

    ChineseUi = 1;
    // Eight characters fill the field completely and leave no room for the closing zero, so the
    // text is refused just as 16 are in a field of 16.
    EXPECT_FALSE(StringToFixedField(field.data(), 8, QStringLiteral("Music 12")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QStringLiteral("字符长度错误!"));
    EXPECT_EQ(codes[0], -2);
}

TEST_F(TextFieldTest, LengthCountsGbBytes) {
    std::array<std::uint8_t, 16> field{};
    // Seven Chinese characters are 14 bytes and fit; eight are 16 and do not.
    ASSERT_TRUE(StringToFixedField(field.data(), 16, QStringLiteral("前置左高频前置")));
    // Byte 13 is the second half of the seventh character, and byte 14 is the first one of the
    // padding.
    EXPECT_EQ(field[13] != 0, true);
    EXPECT_EQ(field[14], 0);
    EXPECT_EQ(BytesToTrimmedString(field.data(), 16), QStringLiteral("前置左高频前置"));
    EXPECT_FALSE(StringToFixedField(field.data(), 16, QStringLiteral("前置左高频前置左")));
    EXPECT_EQ(messages.size(), 1u);
    // A mixed text of 15 bytes fits.
    EXPECT_TRUE(StringToFixedField(field.data(), 16, QStringLiteral("ab前置左高频前")));
}

TEST_F(TextFieldTest, DegenerateFieldsWriteNothing) {
    std::array<std::uint8_t, 4> field{1, 2, 3, 4};
    // A null field fails silently, whereas the lengths 0 and -3 below are reported like a text
    // that is too long, which makes the two messages counted further down.
    EXPECT_FALSE(StringToFixedField(static_cast<std::uint8_t*>(nullptr), 16, QStringLiteral("x")));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(StringToFixedField(field.data(), 0, QString()));
    EXPECT_FALSE(StringToFixedField(field.data(), -3, QStringLiteral("x")));
    EXPECT_EQ(field, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(messages.size(), 2u);
    // One byte is the smallest usable field: it holds the closing zero of an empty text.
    EXPECT_TRUE(StringToFixedField(field.data(), 1, QString()));
    EXPECT_EQ(field[0], 0);
}

TEST(TextFieldRead, TrimmedStringReadsAtMostNMinusOneBytes) {
    const char name[17] = " Preset One   XY";  // 16 bytes before the terminator
    // The plain form keeps the last byte for a terminator and reads 15 of the 16, losing the Y;
    // the N form reads all 16. Both trim the ends only, so the three inner spaces stay.
    EXPECT_EQ(BytesToTrimmedString(name, 16), "Preset One   X");
    EXPECT_EQ(BytesToTrimmedStringN(name, 16), "Preset One   XY");
    const char spaces[16] = "               ";
    EXPECT_EQ(BytesToTrimmedString(spaces, 16), "");
    const char early[8] = {'A', 'B', ' ', 0, 'Z', 'Z', 'Z', 'Z'};
    // Reading ends at the first zero, so leftovers of a longer name behind it do not show; the
    // space before it is trimmed afterwards.
    EXPECT_EQ(BytesToTrimmedString(early, 8), "AB");
    const char full[8] = {'M', 'u', 's', 'i', 'c', ' ', '1', '2'};
    // Without a terminator the length alone ends the read: seven bytes here, eight in the N form.
    EXPECT_EQ(BytesToTrimmedString(full, 8), "Music 1");
    EXPECT_EQ(BytesToTrimmedStringN(full, 8), "Music 12");
    // Lock code: six characters, trimmed.
    const char lock[6] = {'a', 'b', 'c', ' ', ' ', ' '};
    EXPECT_EQ(BytesToTrimmedStringN(lock, 6), "abc");
    EXPECT_EQ(BytesToTrimmedString(static_cast<const char*>(nullptr), 16), "");
    // A length of 1 leaves no byte to read once the terminator's place is taken off.
    EXPECT_EQ(BytesToTrimmedString(name, 1), "");
    EXPECT_EQ(BytesToTrimmedStringN(name, 0), "");
}

TEST(TextFieldRead, ReadingNeverSplitsACharacterAtTheEdge) {
    // "前" is 0xC7 0xB0 in GB2312; a field whose last readable byte is a lead byte must not show
    // half a character as anything but a replacement.
    const std::uint8_t field[4] = {'A', 0xC7, 0xB0, 0xC7};
    EXPECT_EQ(BytesToTrimmedString(field, 4), QStringLiteral("A前"));
    // The N form also reads the lone 0xC7 at the end. How it is shown is left open, but it may add
    // one character at most.
    const QString cut = BytesToTrimmedStringN(field, 4);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("A前")));
    EXPECT_LE(cut.size(), 3);
}

TEST(TextFieldRead, BlankNames) {
    EXPECT_TRUE(IsBlankName(""));
    EXPECT_TRUE(IsBlankName("   \t "));
    EXPECT_FALSE(IsBlankName("  a "));
    EXPECT_FALSE(IsBlankName(QStringLiteral("　")));  // a full-width space is a character
}

// Six memories and twenty effect presets with names at the start of each record.
struct NameTables {
    // The fills differ on purpose of the comparison: names in memories are followed by spaces,
    // names in effects by zeros, and that padding counts as soon as more bytes than the name are
    // compared.
    std::vector<std::uint8_t> memories = std::vector<std::uint8_t>(6 * kPresetImageSize, ' ');
    std::vector<std::uint8_t> effects = std::vector<std::uint8_t>(20 * 168, 0);
    void nameMemory(int record, const char* name) {
        // Copies no terminator, so the fill of the table directly follows the name.
        std::memcpy(memories.data() + record * kPresetImageSize, name, std::strlen(name));
    }
    void nameEffect(int record, const char* name) {
        std::memcpy(effects.data() + record * 168, name, std::strlen(name));
    }
};

TEST(PresetNames, DuplicateNameAmongOtherMemories) {
    NameTables t;
    t.nameMemory(2, "Rock");
    std::uint8_t field[16] = {};
    std::memcpy(field, "Rock", 4);
    // Compared over 13 bytes: "Rock" + zeros differs from "Rock" + spaces.
    EXPECT_EQ(IsPresetNameUsed(0, field, 1, 13, t.memories, t.effects), 0);
    // The third argument picks the table, 1 for memories and 0 for effects; the fourth is the
    // number of bytes compared. Over four bytes the padding no longer matters.
    EXPECT_EQ(IsPresetNameUsed(0, field, 1, 4, t.memories, t.effects), 1);
    EXPECT_EQ(IsPresetNameUsed(2, field, 1, 4, t.memories, t.effects), 0);  // its own record
    std::memset(field + 4, ' ', 12);
    EXPECT_EQ(IsPresetNameUsed(5, field, 1, 13, t.memories, t.effects), 1);
    // Too short a memory table only skips the records it lacks.
    std::span<const std::uint8_t> two(t.memories.data(), 2 * kPresetImageSize);
    // Only records 0 and 1 exist in this span, so the "Rock" in record 2 is out of reach and
    // nothing beyond the end is read.
    EXPECT_EQ(IsPresetNameUsed(5, field, 1, 13, two, t.effects), 0);
}

TEST(PresetNames, EffectPresetNames) {
    NameTables t;
    t.nameEffect(3, "Hall");
    std::uint8_t field[16] = {};
    std::memcpy(field, "Hall", 4);
    // All 16 bytes agree because both the field and the effect table are padded with zeros.
    EXPECT_EQ(IsPresetNameUsed(0, field, 0, 16, t.memories, t.effects), 1);
    EXPECT_EQ(IsPresetNameUsed(3, field, 0, 16, t.memories, t.effects), 0);
    // The same name is not found when the memories are searched, as it stands only among the
    // effects.
    EXPECT_EQ(IsPresetNameUsed(0, field, 1, 16, t.memories, t.effects), 0);
    EXPECT_EQ(IsPresetNameUsed(0, nullptr, 0, 16, t.memories, t.effects), 0);
    EXPECT_EQ(IsPresetNameUsed(0, field, 0, 5000, t.memories, t.effects), 1);  // n capped at 16
}

}  // namespace
