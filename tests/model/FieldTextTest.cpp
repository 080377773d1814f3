// Name fields of the image: GB2312 bytes, at most size - 1 bytes, zero padded; an over-long name
// is refused and the field keeps what it held.
#include "model/DataDefine.h"
#include "model/FieldText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(FieldText, PresetNameOfFifteenCharactersFillsBytesZeroToFourteen) {
    PresetImage image{};
    std::memset(image.name, 0xFF, sizeof image.name);
    ASSERT_TRUE(SetFieldText(image.name, QStringLiteral("ABCDEFGHIJKLMNO")));
    EXPECT_EQ(std::memcmp(image.name, "ABCDEFGHIJKLMNO", 15), 0);
    EXPECT_EQ(image.name[15], 0);
    EXPECT_EQ(FieldText(image.name), QStringLiteral("ABCDEFGHIJKLMNO"));
}

TEST(FieldText, ShortTextIsZeroPaddedAndLongTextIsRefusedUnchanged) {
    InputSlot input{};
    std::memset(input.name, 'x', sizeof input.name);
    ASSERT_TRUE(SetFieldText(input.name, QStringLiteral("AUX")));
    EXPECT_EQ(std::vector<std::uint8_t>(input.name, input.name + 8),
              (std::vector<std::uint8_t>{'A', 'U', 'X', 0, 0, 0, 0, 0}));

    EXPECT_FALSE(SetFieldText(input.name, QStringLiteral("Channels")));  // 8 of at most 7
    EXPECT_EQ(FieldText(input.name), QStringLiteral("AUX"));
}

TEST(FieldText, ChineseNamesCountGbBytes) {
    MicBlock mic{};
    // Three characters are six GB2312 bytes: they fit an 8-byte field.
    ASSERT_TRUE(SetFieldText(mic.name, QStringLiteral("麦克风")));
    EXPECT_EQ(mic.name[0], 0xC2);  // 麦 is C2 F3
    EXPECT_EQ(mic.name[1], 0xF3);
    EXPECT_EQ(mic.name[6], 0);
    EXPECT_EQ(FieldText(mic.name), QStringLiteral("麦克风"));
    // Four characters need eight bytes and leave no room for the zero: refused, not cut.
    EXPECT_FALSE(SetFieldText(mic.name, QStringLiteral("麦克风一")));
    EXPECT_EQ(FieldText(mic.name), QStringLiteral("麦克风"));
}

TEST(FieldText, FieldWithoutZeroReadsItsWholeLengthOnly) {
    PresetImage image{};
    std::memcpy(image.effect.name, "EffectXY", 8);       // no terminator: a value from the device
    image.mic.bands[0].frequency.set('Q' | ('R' << 8));  // the bytes right after the field
    EXPECT_EQ(FieldText(image.effect.name), QStringLiteral("EffectXY"));
    EXPECT_FALSE(SetFieldText(std::span<std::uint8_t>(), QStringLiteral("")));
}
