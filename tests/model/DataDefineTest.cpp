// Layout of the parameter image: every field lands on the byte the processor expects, u16 fields
// are little-endian, and unit addressing never reaches outside a block.
#include "model/DataDefine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Pins the byte layout of the preset image and the lookups that turn a block type, channel and
// unit into a span of it. Sizes and block offsets are checked first, then a table of single-field
// writes goes through ExpectFieldAt, which compares the whole image with an expected one. The
// later tests cover the 16-bit helpers, the 8-byte units and bands inside one block, and
// addressing from the image down. Lookups outside a block or the image must give an empty span or
// a null pointer.
struct FieldCase {
    std::string name;
    std::function<void(PresetImage&)> write;
    std::size_t offset;               // absolute offset in the image
    std::vector<std::uint8_t> bytes;  // what must appear there
};

// Writes one field through the structs on a zero image and checks that exactly the expected
// bytes at the expected absolute offset changed.
void ExpectFieldAt(const FieldCase& c) {
    // Clearing every byte, including any default value or padding, leaves the one written field as
    // the sole source of non-zero bytes.
    auto image = std::make_unique<PresetImage>();
    std::memset(image.get(), 0, sizeof(PresetImage));
    c.write(*image);
    std::vector<std::uint8_t> expected(sizeof(PresetImage), 0);
    // The copy has no bounds check, so offset plus length must stay within the 3816 bytes; the
    // last table row, one byte at 3815, just fits.
    std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + c.offset);
    const auto actual = RecordBytes(*image);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // A fatal failure here leaves only this helper, so the table loop goes on with the next
        // case; the message names the case and its first wrong byte.
        ASSERT_EQ(actual[i], expected[i]) << c.name << ": byte " << i;
    }
}

}  // namespace

// The sizes must add up without gaps: 16 name bytes, 16 reserved, 152 effect, 112 microphone, 4 *
// 288 inputs and 8 * 296 outputs make 3816. A change to one block moves all blocks behind it.
TEST(DataDefine, BlockSizesAndImageOffsets) {
    EXPECT_EQ(sizeof(PresetImage), 3816u);
    EXPECT_EQ(sizeof(OutputBlock), 296u);
    EXPECT_EQ(sizeof(InputSlot), 288u);
    EXPECT_EQ(sizeof(MicBlock), 112u);
    EXPECT_EQ(sizeof(EffectBlock), 152u);
    EXPECT_EQ(sizeof(BandRecord), 8u);
    EXPECT_EQ(sizeof(HpfLpfPair), 8u);
    EXPECT_EQ(sizeof(EffectPresetRecord), 168u);

    PresetImage image{};
    const auto* base = reinterpret_cast<const std::uint8_t*>(&image);
    // Turns a member's address into its distance from the start of the image, so the offsets are
    // measured on a real object.
    auto at = [&](const void* p) { return static_cast<const std::uint8_t*>(p) - base; };
    EXPECT_EQ(at(&image.reserved), 16);
    EXPECT_EQ(at(&image.effect), 32);
    EXPECT_EQ(at(&image.mic), 184);
    for (int i = 0; i < InputSlotCount; ++i) EXPECT_EQ(at(&image.inputs[i]), 296 + 288 * i);
    for (int i = 0; i < OutputBlockCount; ++i) EXPECT_EQ(at(&image.outputs[i]), 1448 + 296 * i);
    // Output 7 starts at 1448 + 7 * 296 = 3520 and ends at 3816, so nothing follows the last
    // output.
    EXPECT_EQ(at(&image.outputs[7]) + 296, 3816);
}

TEST(DataDefine, FieldsLandOnTheirBytesLittleEndian) {
    // Offsets are written as block start plus position in the block. Bands take 8 bytes each, so
    // bands[8].kind of the microphone lies at 8 * 8 + 7 = 71. Some names count from 1 and others
    // from 0 ("mic band 9" is bands[8], "effect band 2" is bands[2]); the index in the lambda
    // decides.
    const std::vector<FieldCase> cases = {
        {"name byte 15", [](PresetImage& m) { m.name[15] = 7; }, 15, {7}},
        {"reserved byte 31", [](PresetImage& m) { m.reserved[15] = 9; }, 31, {9}},
        // Effect block at 32.
        {"effect band 2 frequency",
         [](PresetImage& m) { m.effect.bands[2].frequency.set(0x1234); },
         32 + 16,
         {0x34, 0x12}},
        {"effect crossover lpf",
         [](PresetImage& m) { m.effect.crossover.lpfFrequency.set(20000); },
         32 + 124,
         {0x20, 0x4E}},
        {"effect count A", [](PresetImage& m) { m.effect.countA = 5; }, 32 + 134, {5}},
        {"effect short delay", [](PresetImage& m) { m.effect.shortDelay = 3; }, 32 + 143, {3}},
        {"effect name", [](PresetImage& m) { m.effect.name[0] = 'E'; }, 32 + 144, {'E'}},
        // Microphone at 184.
        {"mic band 9 kind", [](PresetImage& m) { m.mic.bands[8].kind = 4; }, 184 + 71, {4}},
        {"mic level step", [](PresetImage& m) { m.mic.levelStep = 2; }, 184 + 72, {2}},
        {"mic gain", [](PresetImage& m) { m.mic.gain.set(601); }, 184 + 78, {0x59, 0x02}},
        {"mic limiter code 2", [](PresetImage& m) { m.mic.limitCode2 = 8; }, 184 + 99, {8}},
        {"mic name", [](PresetImage& m) { m.mic.name[7] = 1; }, 184 + 111, {1}},
        // Music input 2 at 296 + 576.
        {"input 2 on", [](PresetImage& m) { m.inputs[2].on = 1; }, 872 + 251, {1}},
        {"input 2 level",
         [](PresetImage& m) { m.inputs[2].level.set(450); },
         872 + 254,
         {0xC2, 0x01}},
        {"input 2 threshold", [](PresetImage& m) { m.inputs[2].threshold = 40; }, 872 + 264, {40}},
        {"input 2 limiter threshold",
         [](PresetImage& m) { m.inputs[2].limitThreshold.set(500); },
         872 + 272,
         {0xF4, 0x01}},
        {"input 2 name", [](PresetImage& m) { m.inputs[2].name[0] = 'M'; }, 872 + 280, {'M'}},
        // Output 5 at 1448 + 1480.
        {"output 5 band 31 Q",
         [](PresetImage& m) { m.outputs[5].bands[30].qCode.set(52); },
         2928 + 244,
         {52, 0}},
        {"output 5 level",
         [](PresetImage& m) { m.outputs[5].level.set(600); },
         2928 + 250,
         {0x58, 0x02}},
        {"output 5 delay",
         [](PresetImage& m) { m.outputs[5].delay.set(960); },
         2928 + 252,
         {0xC0, 0x03}},
        {"output 5 speaker type",
         [](PresetImage& m) { m.outputs[5].speakerType = 24; },
         2928 + 255,
         {24}},
        {"output 5 hpf family and slope",
         [](PresetImage& m) {
             // Two neighbouring one-byte fields share a case, which also fixes their order: family
             // at 258, slope at 259.
             m.outputs[5].crossover.hpfFamily = 2;
             m.outputs[5].crossover.hpfSlope = 7;
         },
         2928 + 258,
         {2, 7}},
        {"output 5 input 16 mix",
         [](PresetImage& m) { m.outputs[5].mix2[7] = 100; },
         2928 + 279,
         {100}},
        {"output 5 limiter release",
         [](PresetImage& m) { m.outputs[5].limitRelease.set(5); },
         2928 + 284,
         {5, 0}},
        {"output 5 lock byte",
         [](PresetImage& m) { m.outputs[5].lockByte = 33; },
         2928 + 289,
         {33}},
        {"output 7 last lock code byte",
         [](PresetImage& m) { m.outputs[7].lockCode[5] = 'z'; },
         3815,
         {'z'}},
    };
    // Each case gets a fresh image, so the order of the rows has no influence.
    for (const FieldCase& c : cases) ExpectFieldAt(c);
}

// The same two bytes are read both ways: 0xFFFF is 65535 unsigned and -1 signed, and 0x8000 is the
// lowest signed value.
TEST(DataDefine, U16FieldsReadBackAndSigned) {
    U16Le field{};
    field.set(0xFFFF);
    EXPECT_EQ(field.get(), 0xFFFF);
    EXPECT_EQ(field.getSigned(), -1);
    // Setting the bytes directly proves the order without relying on set(): byte 0 is the low one,
    // so 00 80 reads as 0x8000, where the reverse order would give 0x0080.
    field.bytes[0] = 0x00;
    field.bytes[1] = 0x80;
    EXPECT_EQ(field.get(), 0x8000);
    EXPECT_EQ(field.getSigned(), -32768);
    // Three bytes leave room for a value that starts at index 1. 0x0102 has two different bytes,
    // so a swapped order would show.
    std::uint8_t raw[3] = {0xAA, 0, 0};
    WriteU16(raw + 1, 0x0102);  // an odd address: the helpers never need alignment
    EXPECT_EQ(raw[1], 0x02);
    EXPECT_EQ(raw[2], 0x01);
    EXPECT_EQ(ReadU16(raw + 1), 0x0102);
}

// Unit n covers bytes 8n to 8n + 7 of its block. The unit count is therefore the size divided by
// 8: 37 for an output, 36 for an input, 14 for the microphone and 19 for the effect block, and the
// first refused index equals that count.
TEST(DataDefine, BlockUnitsAreEightByteRunsWithinTheBlock) {
    OutputBlock out{};
    auto unit31 = BlockUnit(out, OutputMainUnit);
    ASSERT_EQ(unit31.size(), 8u);
    EXPECT_EQ(unit31.data(), &out.on);
    auto unit36 = BlockUnit(out, OutputLockUnit);
    ASSERT_EQ(unit36.size(), 8u);
    EXPECT_EQ(unit36.data(), &out.lockMarker);
    // 37 is the first index past the end, -1 checks the lower bound, and 0x77 is the unit byte
    // that block read frames carry for slot 0; none of them may yield bytes of an output.
    EXPECT_TRUE(BlockUnit(out, 37).empty());
    EXPECT_TRUE(BlockUnit(out, -1).empty());
    EXPECT_TRUE(BlockUnit(out, 0x77).empty());

    InputSlot in{};
    EXPECT_EQ(BlockUnit(in, InputNameUnit).data(), in.name);
    EXPECT_TRUE(BlockUnit(in, 36).empty());
    MicBlock mic{};
    EXPECT_EQ(BlockUnit(mic, MicNameUnit).data(), mic.name);
    EXPECT_TRUE(BlockUnit(mic, 14).empty());
    // A const block checks that the lookup also works on read-only data.
    const EffectBlock effect{};
    EXPECT_EQ(BlockUnit(effect, EffectGroup1Unit).data(), &effect.balance);
    EXPECT_EQ(BlockUnit(effect, EffectNameUnit).data(), effect.name);
    EXPECT_TRUE(BlockUnit(effect, 19).empty());

    // Band indexes end before the units do, because other fields follow the bands: an output has
    // bands 0 to 30 in its first 248 bytes, the microphone 0 to 8 in its first 72. An index
    // outside gives null.
    EXPECT_NE(BlockBand(out, 30), nullptr);
    EXPECT_EQ(BlockBand(out, 31), nullptr);
    EXPECT_EQ(BlockBand(mic, 9), nullptr);
    EXPECT_EQ(BlockBand(effect, 14), &effect.bands[14]);
    EXPECT_EQ(BlockBand(effect, -1), nullptr);

    // A byte run that is not a whole number of units: only whole units are addressable.
    std::uint8_t raw[20] = {};
    // With 20 bytes, unit 1 covers bytes 8 to 15. Unit 2 would need bytes 16 to 23 but only four
    // are left, so it is refused as a whole and not shortened.
    EXPECT_EQ(UnitOf(std::span<std::uint8_t>(raw), 1).data(), raw + 8);
    EXPECT_TRUE(UnitOf(std::span<std::uint8_t>(raw), 2).empty());
}

TEST(DataDefine, ImageBlocksAndUnitsByFrameAddress) {
    auto image = std::make_unique<PresetImage>();
    // Spans point into the image itself, so subtracting this base turns their data pointers into
    // image offsets. The image must outlive them.
    const std::uint8_t* base = RecordBytes(*image).data();

    // One addressed block with its expected position; the rows that must be refused fill offset
    // and size with zeros that are never read.
    struct Place {
        int type, channel;
        std::ptrdiff_t offset;
        std::size_t size;
    };
    // The lowest and highest channel of each block type; input 3, for example, starts at 296 + 864
    // = 1160.
    const Place valid[] = {
        {BlockMic, 0, 184, 112},        {BlockEffect, 0, 32, 152},
        {BlockMusicInput, 0, 296, 288}, {BlockMusicInput, 3, 296 + 3 * 288, 288},
        {BlockOutput, 0, 1448, 296},    {BlockOutput, 7, 1448 + 7 * 296, 296},
    };
    for (const Place& p : valid) {
        auto block = ImageBlockBytes(*image, p.type, p.channel);
        EXPECT_EQ(block.data() - base, p.offset) << p.type << "/" << p.channel;
        EXPECT_EQ(block.size(), p.size) << p.type << "/" << p.channel;
    }
    // Channels just outside each range, plus types without a block in the image, BlockSystem among
    // them. 255 stands for a -1 that has been through a byte.
    const Place invalid[] = {{BlockMic, 1, 0, 0},
                             {BlockEffect, -1, 0, 0},
                             {BlockMusicInput, 4, 0, 0},
                             {BlockMusicInput, -1, 0, 0},
                             {BlockOutput, 8, 0, 0},
                             {BlockOutput, 255, 0, 0},
                             {0, 0, 0, 0},
                             {5, 0, 0, 0},
                             {BlockSystem, 0, 0, 0},
                             {-4, 0, 0, 0}};
    for (const Place& p : invalid) {
        EXPECT_TRUE(ImageBlockBytes(*image, p.type, p.channel).empty())
            << p.type << "/" << p.channel;
        // Unit 0 exists in every real block, so an empty result here comes from the refused block
        // alone.
        EXPECT_TRUE(ImageUnitBytes(*image, p.type, p.channel, 0).empty());
    }

    auto unit = ImageUnitBytes(*image, BlockOutput, 3, OutputCrossoverUnit);
    ASSERT_EQ(unit.size(), 8u);
    // The crossover starts at byte 256 of an output, which is unit 32; both routes must reach the
    // same address.
    EXPECT_EQ(unit.data(), reinterpret_cast<std::uint8_t*>(&image->outputs[3].crossover));
    EXPECT_TRUE(ImageUnitBytes(*image, BlockOutput, 3, 37).empty());
    EXPECT_TRUE(ImageUnitBytes(*image, BlockMusicInput, 1, 36).empty());
    // Unit 13 is the last of the microphone: 13 * 8 = 104, and its eight bytes end at 112, the
    // block size.
    EXPECT_EQ(ImageUnitBytes(*image, BlockMic, 0, 13).data() - base, 184 + 104);
    EXPECT_TRUE(ImageUnitBytes(*image, BlockMic, 0, 14).empty());

    // The const reference selects the read-only form of the lookups.
    const PresetImage& constImage = *image;
    EXPECT_EQ(ImageUnitBytes(constImage, BlockEffect, 0, 18).data() - base, 32 + 144);

    // The typed lookups return a pointer into the image, or null outside 0 to 7 for outputs and 0
    // to 3 for inputs, so callers must test the result.
    EXPECT_EQ(ImageOutput(*image, 7), &image->outputs[7]);
    EXPECT_EQ(ImageOutput(*image, 8), nullptr);
    EXPECT_EQ(ImageOutput(constImage, -1), nullptr);
    EXPECT_EQ(ImageInput(*image, 3), &image->inputs[3]);
    EXPECT_EQ(ImageInput(constImage, 4), nullptr);
}
