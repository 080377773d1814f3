// Request frames checked byte by byte against frames worked out by hand from the frame rules:
// header, payload, check byte (XOR of the command byte through the last payload byte), trailer.
#include "model/ChangeScanFlags.h"
#include "model/DataLock.h"
#include "model/DeviceFrame.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds request frames from the global parameter model and compares their bytes. A frame is 89 89
// 89 EE, command, 01, slot, type, channel or system command, unit, link flag, 00, a two-byte
// length with the low byte first, the payload from byte 14, check byte and AA, so it is 16 bytes
// longer than its payload. The fixture resets the model and hooks that the builders read. FrameOf
// unwraps a built item; a null item is recorded as a failure and gives an empty vector, so size
// checks must come before indexing. Later tests cover link flags, lock bytes, refused arguments
// and concurrent building.
Bytes FrameOf(const std::unique_ptr<CSendData>& item) {
    EXPECT_NE(item, nullptr);
    if (!item) return {};
    const auto frame = item->Frame();
    return Bytes(frame.begin(), frame.end());
}

// Link groups of the test: outputs with equal entries share a group.
std::array<int, 8> testGroups{0, 1, 2, 3, 4, 5, 6, 7};
// A negative channel becomes a huge index in the cast, so at() throws for anything outside 0 to 7
// and does not read past the array.
int ReadTestGroup(int channel) {
    return testGroups.at(static_cast<std::size_t>(channel));
}

// The model, the lock flags and both hooks are global and would carry over from one test to the
// next, so each test starts from the same state here.
class DeviceFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before the assignments below, so that the values set here are the ones the test
        // starts with.
        InitParameterModel();
        DataLocked = 0;
        DataUnlocked = 0;
        PresetEdited = 0;
        LockCode.set(QString());
        testGroups = {0, 1, 2, 3, 4, 5, 6, 7};
        SetLinkGroupReader(&ReadTestGroup);
        // The lambda captures this fixture, so it must be unhooked before the fixture is
        // destroyed; TearDown does that.
        SetTextFieldReporter([this](const QString& text, int) { reported << text; });
    }
    void TearDown() override {
        SetLinkGroupReader(nullptr);
        SetTextFieldReporter(nullptr);
        DataLocked = 0;
        DataUnlocked = 0;
        LockCode.set(QString());
    }

    // Texts handed to the reporter, in order; the tests check it for emptiness as well, to show
    // that a frame was built without a message.
    QStringList reported;
};

// ---------------------------------------------------------------------------------------------
// Frames worked out by hand

TEST_F(DeviceFrameTest, StatusPoll) {
    // Check byte: A2^01^00^09^03^00^00^00^08^00 and eight zeros = A1.
    const Bytes expected{0x89, 0x89, 0x89, 0xEE, 0xA2, 0x01, 0x00, 0x09, 0x03, 0x00, 0x00, 0x00,
                         0x08, 0x00, 0,    0,    0,    0,    0,    0,    0,    0,    0xA1, 0xAA};
    // Channel 5 and unit 9 leave no trace in the frame: a status poll has a fixed header, with 9
    // and 3 in the type and channel bytes, and eight zero payload bytes.
    EXPECT_EQ(FrameOf(BuildUnitWriteFrame(StatusPollType, 5, 9)), expected);
}

// Expects the link flag in byte 10 because two outputs share a group, and the crossover pair as
// unit 0x20. Both frequencies go out low byte first: 80 as 50 00 and 20000 as 20 4E.
TEST_F(DeviceFrameTest, CrossoverUnitOfALinkedOutput) {
    HpfLpfPair& x = CurrentImage.outputs[3].crossover;
    x.hpfFrequency.set(80);
    x.hpfFamily = 1;
    x.hpfSlope = 6;
    x.lpfFrequency.set(20000);
    x.lpfFamily = 0;
    x.lpfSlope = 2;
    testGroups[5] = 3;  // output 5 joins output 3's group

    // A1 01 00 04 03 20 01 00 08 00 | 50 00 01 06 20 4E 00 02: XOR = B5.
    const Bytes expected{0x89, 0x89, 0x89, 0xEE, 0xA1, 0x01, 0x00, 0x04, 0x03, 0x20, 0x01, 0x00,
                         0x08, 0x00, 0x50, 0x00, 0x01, 0x06, 0x20, 0x4E, 0x00, 0x02, 0xB5, 0xAA};
    EXPECT_EQ(FrameOf(BuildUnitWriteFrame(BlockOutput, 3, OutputCrossoverUnit)), expected);
}

// Memories count from 1 in the slot byte and from 0 in the array, so memory 3 is
// PresetMemories[2]. All 16 stored bytes are filled, which leaves no room for an end mark.
TEST_F(DeviceFrameTest, NameOfMemory3EndsWithZeroEvenWhenTheStoredNameHasNone) {
    std::memcpy(PresetMemories[2].name, "ABCDEFGHIJKLMNOP", 16);
    // A1 01 03 09 00 00 00 00 10 00 XOR to BA; "ABCDEFGHIJKLMNO" XOR to 40; BA^40 = FA.
    Bytes expected{0x89, 0x89, 0x89, 0xEE, 0xA1, 0x01, 0x03,
                   0x09, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00};
    for (char c = 'A'; c <= 'O'; ++c) expected.push_back(static_cast<std::uint8_t>(c));
    // The 16th name byte is sent as zero in place of 'P', followed by the check byte and the
    // trailer.
    expected.insert(expected.end(), {0x00, 0xFA, 0xAA});
    EXPECT_EQ(FrameOf(BuildSystemWriteFrame(0, 3)), expected);
    EXPECT_EQ(PresetMemories[2].name[15], 'P') << "the memory itself is not changed";
}

TEST_F(DeviceFrameTest, NameOfSlot0ComesFromTheCurrentImage) {
    std::memcpy(CurrentImage.name, "Live\0", 5);
    // Index 0 of the array belongs to memory 1. Giving it another name shows that slot 0 does not
    // read from there.
    std::memcpy(PresetMemories[0].name, "Other", 5);
    const Bytes frame = FrameOf(BuildSystemWriteFrame(0, 0));
    // 14 header bytes, 16 name bytes, check byte and trailer. Fatal, because the lines below index
    // into the frame.
    ASSERT_EQ(frame.size(), 32u);
    EXPECT_EQ(frame[6], 0);
    EXPECT_EQ(std::memcmp(frame.data() + 14, "Live\0", 5), 0);
}

// Command 52 (0x34) has a payload of a single byte, so the length field is 1 and not the 8 of a
// unit.
TEST_F(DeviceFrameTest, SelectCommandCarriesTheCurrentSlotByte) {
    CurrentSlotByte = 2;
    // A1 01 00 09 34 00 00 00 01 00 | 02: XOR = 9E. 17 bytes.
    const Bytes expected{0x89, 0x89, 0x89, 0xEE, 0xA1, 0x01, 0x00, 0x09, 0x34,
                         0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x9E, 0xAA};
    EXPECT_EQ(FrameOf(BuildSystemWriteFrame(52, 0)), expected);
}

// Byte 9 tells the forms of a block read apart: 0 for a memory read per slot, 0x77 in the other
// two cases. 0x77 is 119, far above the last unit index of any block, so it cannot be mistaken for
// a real unit.
TEST_F(DeviceFrameTest, BlockReadUnitByteByPerSlotAndSlot) {
    // Memory 2, per slot: unit 0. A2 01 02 04 05 00 00 00 08 00: XOR = A8.
    const Bytes memory2{0x89, 0x89, 0x89, 0xEE, 0xA2, 0x01, 0x02, 0x04, 0x05, 0x00, 0x00, 0x00,
                        0x08, 0x00, 0,    0,    0,    0,    0,    0,    0,    0,    0xA8, 0xAA};
    EXPECT_EQ(FrameOf(BuildBlockReadFrame(2, BlockOutput, 5, true, true)), memory2);
    // Slot 0: unit 0x77. A2 01 00 04 05 77 00 00 08 00: XOR = DD.
    const Bytes current{0x89, 0x89, 0x89, 0xEE, 0xA2, 0x01, 0x00, 0x04, 0x05, 0x77, 0x00, 0x00,
                        0x08, 0x00, 0,    0,    0,    0,    0,    0,    0,    0,    0xDD, 0xAA};
    EXPECT_EQ(FrameOf(BuildBlockReadFrame(0, BlockOutput, 5, true, true)), current);
    // All memories at once (perSlot 0): unit 0x77 for a memory too.
    EXPECT_EQ(FrameOf(BuildBlockReadFrame(2, BlockMusicInput, 1, false, true))[9], 0x77);
}

TEST_F(DeviceFrameTest, SystemReadOfTheHandshake) {
    // A2 01 00 09 CC 00 00 00 08 00: XOR = A2^01^09^CC^08 = 6E.
    const Bytes expected{0x89, 0x89, 0x89, 0xEE, 0xA2, 0x01, 0x00, 0x09, 0xCC, 0x00, 0x00, 0x00,
                         0x08, 0x00, 0,    0,    0,    0,    0,    0,    0,    0,    0x6E, 0xAA};
    EXPECT_EQ(FrameOf(BuildSystemReadFrame(0xCC, 0)), expected);
    // The second argument travels in the slot byte, with the command in byte 8 as for writes.
    EXPECT_EQ(FrameOf(BuildSystemReadFrame(0, 4))[6], 4);
}

// ---------------------------------------------------------------------------------------------
// Payload sources and lengths

TEST_F(DeviceFrameTest, SystemWritesCarryTheirRecords) {
    // Each record gets its own recognisable values, so a payload taken from the wrong one would
    // differ. 0x0142 must appear as 42 01.
    SystemUnit5.masterVolume.set(0x0142);
    SystemUnit5.masterOn = 1;
    std::memset(&SystemUnit97, 0x97, sizeof SystemUnit97);
    // Counts up from 1 to 66, so a shifted or shortened settings payload is noticed.
    for (std::size_t k = 0; k < SystemSettings.size(); ++k) SystemSettings[k] = k + 1;
    Command98Byte = 0x5C;

    // length is that of the whole frame: 8 payload bytes give 24, and the 66 settings bytes give
    // 82.
    struct Case {
        int command;
        std::size_t length;
        Bytes payload;
    };
    // Records not set above, such as those of commands 2 and 6, are expected with the values the
    // model starts with.
    const Case cases[] = {
        {2, 24, {1, 0, 3, 0, 6, 0, 0, 2}},
        {5, 24, {0x42, 0x01, 0, 55, 0, 0, 1, 0}},
        {6, 24, {6, 12, 15, 18, 22, 23, 0, 0}},
        {7, 24, {0, 0, 0, 0, 0, 0, 0, 0}},
        {65, 24, Bytes(8, 0)},
        {96, 24, Bytes(8, 0)},
        {97, 24, Bytes(8, 0x97)},
        {98, 24, {0x5C, 0, 0, 0, 0, 0, 0, 0}},
        {64, 82, Bytes(SystemSettings.begin(), SystemSettings.end())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Bytes frame = FrameOf(BuildSystemWriteFrame(c.command, 0));
        // Stops before the indexing and iterator arithmetic below if the frame is missing or has
        // the wrong length.
        ASSERT_EQ(frame.size(), c.length);
        EXPECT_EQ(frame[4], 0xA1);
        EXPECT_EQ(frame[7], 9);
        EXPECT_EQ(frame[8], c.command);
        EXPECT_EQ(frame[9], 0);
        EXPECT_EQ(frame[10], 0);
        // The shift binds tighter than the or, so this is low byte plus high byte times 256.
        EXPECT_EQ(frame[12] | frame[13] << 8, static_cast<int>(c.payload.size()));
        EXPECT_EQ(Bytes(frame.begin() + 14, frame.end() - 2), c.payload);
        // This shows that the stored check byte agrees with FrameCheckByte; the frames worked out
        // by hand pin the rule itself.
        EXPECT_EQ(frame[frame.size() - 2], FrameCheckByte(frame));
        EXPECT_EQ(frame.back(), 0xAA);
    }
}

// One unit per block type, each holding a non-zero value set here, so that a payload from the
// wrong place would not match by chance.
TEST_F(DeviceFrameTest, UnitWritesTakeTheUnitOfEachBlockType) {
    CurrentImage.mic.crossover.hpfFrequency.set(0x1234);
    CurrentImage.effect.bands[2].gain.set(0x0258);
    CurrentImage.inputs[3].name[0] = 'Q';
    CurrentImage.outputs[7].limitRelease.set(5);

    struct Case {
        int type, channel, unit;
        std::size_t offset;  // of the unit in the image
    };
    // Offsets are block start, channel and unit added up: unit 35 of output 7 lies at 1448 + 2072
    // + 280 = 3800.
    const Case cases[] = {
        {BlockMic, 0, MicCrossoverUnit, 184 + 80},
        {BlockEffect, 0, 2, 32 + 16},
        {BlockMusicInput, 3, InputNameUnit, 296 + 3 * 288 + 280},
        {BlockOutput, 7, OutputLimiterUnit, 1448 + 7 * 296 + 280},
    };
    const auto image = RecordBytes(CurrentImage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const Bytes frame = FrameOf(BuildUnitWriteFrame(c.type, c.channel, c.unit));
        ASSERT_EQ(frame.size(), 24u);
        // The slot byte is 0, since unit writes address the current image, and the link flag is 0
        // because the fixture puts each output in a group of its own.
        const Bytes header{0x89,
                           0x89,
                           0x89,
                           0xEE,
                           0xA1,
                           1,
                           0,
                           static_cast<std::uint8_t>(c.type),
                           static_cast<std::uint8_t>(c.channel),
                           static_cast<std::uint8_t>(c.unit),
                           0,
                           0,
                           8,
                           0};
        EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 14), header);
        // The payload must equal the image bytes at the computed offset, which ties the frame's
        // unit number to the memory layout.
        EXPECT_EQ(Bytes(frame.begin() + 14, frame.begin() + 22),
                  Bytes(image.begin() + c.offset, image.begin() + c.offset + 8));
        EXPECT_EQ(frame[22], FrameCheckByte(frame));
        EXPECT_EQ(frame[23], 0xAA);
    }
}

TEST_F(DeviceFrameTest, WholeBlockWritesBySourceAndType) {
    // Input 1 differs between the current image and memory 5, so the payload reveals which of the
    // two was read.
    CurrentImage.inputs[1].polarity = 1;
    PresetMemories[4].inputs[1].polarity = 0;
    PresetMemories[4].inputs[1].name[0] = 'M';
    PresetMemories[1].mic.on = 1;
    CurrentImage.effect.bands[11].kind = 4;       // byte 95 of the effect block: still carried
    CurrentImage.effect.crossover.hpfFamily = 2;  // byte 122: beyond the 96 bytes carried
    // Effect presets have their own slot numbers above those of the memories; 23 is one of them,
    // while 20 and 41 are refused further down.
    EffectPreset(23)->effect.bands[0].frequency.set(0x0BB8);

    const auto bytesOf = [](std::span<const std::uint8_t> s) { return Bytes(s.begin(), s.end()); };
    const auto payloadOf = [](const Bytes& frame) {
        return Bytes(frame.begin() + 14, frame.end() - 2);
    };

    // With the fourth argument false the block comes from memory 5, index 4 of the array; 288
    // payload bytes make a frame of 304.
    const Bytes input = FrameOf(BuildBlockWriteFrame(5, BlockMusicInput, 1, false, true));
    ASSERT_EQ(input.size(), 304u);
    EXPECT_EQ(input[6], 5);
    EXPECT_EQ(payloadOf(input), bytesOf(RecordBytes(PresetMemories[4].inputs[1])));
    EXPECT_EQ(PresetEdited.load(), 0) << "a block from a memory is not an edit";

    const Bytes current = FrameOf(BuildBlockWriteFrame(0, BlockMusicInput, 1, true, true));
    EXPECT_EQ(payloadOf(current), bytesOf(RecordBytes(CurrentImage.inputs[1])));
    // Sending a block of the current image marks the preset as edited, even if its content has not
    // changed.
    EXPECT_EQ(PresetEdited.load(), 1);

    const Bytes mic = FrameOf(BuildBlockWriteFrame(2, BlockMic, 0, false, true));
    ASSERT_EQ(mic.size(), 128u);
    EXPECT_EQ(payloadOf(mic), bytesOf(RecordBytes(PresetMemories[1].mic)));

    const Bytes effect = FrameOf(BuildBlockWriteFrame(0, BlockEffect, 0, true, false));
    // 96 payload bytes are the first twelve 8-byte bands; the rest of the 152-byte block is not
    // sent.
    ASSERT_EQ(effect.size(), 112u);
    EXPECT_EQ(effect[12], 96);
    EXPECT_EQ(payloadOf(effect), bytesOf(RecordBytes(CurrentImage.effect).first(96)));

    const Bytes preset = FrameOf(BuildBlockWriteFrame(23, BlockEffect, 0, false, false));
    // An effect preset is cut to the same 96 bytes, and its slot number goes unchanged into byte
    // 6.
    ASSERT_EQ(preset.size(), 112u);
    EXPECT_EQ(preset[6], 23);
    EXPECT_EQ(payloadOf(preset), bytesOf(RecordBytes(EffectPreset(23)->effect).first(96)));

    // Reset because the write from the current image above has set the flag; the check after the
    // output write would otherwise see that old value.
    PresetEdited = 0;
    const Bytes output = FrameOf(BuildBlockWriteFrame(3, BlockOutput, 6, false, true));
    ASSERT_EQ(output.size(), 312u);
    // 296 is 0x0128, the one length here that needs both bytes: 28 in byte 12 and 01 in byte 13.
    EXPECT_EQ(output[12], 0x28);
    EXPECT_EQ(output[13], 0x01);
    EXPECT_EQ(output[9], 0);
    EXPECT_EQ(PresetEdited.load(), 0);
    for (const Bytes& frame : {input, current, mic, effect, preset, output}) {
        EXPECT_EQ(frame[frame.size() - 2], FrameCheckByte(frame));
        EXPECT_EQ(frame.back(), 0xAA);
    }
}

// ---------------------------------------------------------------------------------------------
// Link flag

TEST_F(DeviceFrameTest, LinkFlagMatrix) {
    testGroups = {0, 0, 2, 3, 4, 5, 2, 7};  // outputs 0+1 and 2+6 are linked
    for (int channel = 0; channel < 8; ++channel) {
        // A channel counts as linked when at least one other output has the same group number;
        // here those are 0, 1, 2 and 6.
        const bool linked = channel == 0 || channel == 1 || channel == 2 || channel == 6;
        EXPECT_EQ(IsOutputChannelLinked(channel), linked ? 1 : 0) << channel;
        // Covers all 37 units of an output.
        for (int unit = 0; unit < 37; ++unit) {
            // Bands (0 to 30), the crossover (32) and unit 33 carry the flag. The main unit with
            // on, level and delay (31), unit 34, the limiter (35) and the lock unit (36) do not,
            // even on a linked output.
            const bool carries = unit <= 30 || unit == 32 || unit == 33;
            const Bytes frame = FrameOf(BuildUnitWriteFrame(BlockOutput, channel, unit));
            EXPECT_EQ(frame[10], (linked && carries) ? 1 : 0)
                << "output " << channel << " unit " << unit;
            EXPECT_EQ(frame[22], FrameCheckByte(frame));
        }
        // Whole-block writes carry the flag both from the current image and from a memory, while
        // the read request below leaves byte 10 at zero.
        EXPECT_EQ(FrameOf(BuildBlockWriteFrame(0, BlockOutput, channel, true, true))[10],
                  linked ? 1 : 0);
        EXPECT_EQ(FrameOf(BuildBlockWriteFrame(4, BlockOutput, channel, false, true))[10],
                  linked ? 1 : 0);
        EXPECT_EQ(FrameOf(BuildBlockReadFrame(0, BlockOutput, channel, true, true))[10], 0);
    }
    // Inputs, microphone and effect never carry the flag, whatever the output groups are.
    testGroups = {0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(FrameOf(BuildUnitWriteFrame(BlockMusicInput, 0, 0))[10], 0);
    EXPECT_EQ(FrameOf(BuildUnitWriteFrame(BlockMic, 0, 0))[10], 0);
    EXPECT_EQ(FrameOf(BuildUnitWriteFrame(BlockEffect, 0, 0))[10], 0);
    EXPECT_EQ(FrameOf(BuildBlockWriteFrame(0, BlockMusicInput, 0, true, true))[10], 0);
}

TEST_F(DeviceFrameTest, WithoutALinkGroupReaderNoOutputIsLinked) {
    // Replaces the reader set up by the fixture with null. The builder must still return a frame,
    // with the flag at zero.
    SetLinkGroupReader(nullptr);
    EXPECT_EQ(IsOutputChannelLinked(0), 0);
    EXPECT_EQ(FrameOf(BuildUnitWriteFrame(BlockOutput, 0, 0))[10], 0);
    // Channels outside 0 to 7 are answered with "not linked" and raise no error.
    EXPECT_EQ(IsOutputChannelLinked(-1), 0);
    EXPECT_EQ(IsOutputChannelLinked(8), 0);
}

// ---------------------------------------------------------------------------------------------
// Lock bytes

class LockBytesTest : public DeviceFrameTest {
protected:
    // Bytes #288-#295 of the output-0 block as sent.
    Bytes SentLockUnit(int slot = 0, bool fromCurrent = true) {
        // The two arguments belong together: slot 0 goes with the current image, a memory slot
        // with false. Slot 0 with false yields no frame.
        const Bytes frame = FrameOf(BuildBlockWriteFrame(slot, BlockOutput, 0, fromCurrent, true));
        // Not fatal, because the gtest ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_EQ(frame.size(), 312u);
        // Byte 310 follows the 296 payload bytes. It must match the lock bytes as sent, so the
        // check byte has to be computed after they are filled in.
        EXPECT_EQ(frame[310], FrameCheckByte(frame));
        return Bytes(frame.begin() + 14 + 288, frame.begin() + 14 + 296);
    }
    // The same eight bytes as the image holds them, for comparing what is sent with what is
    // stored.
    Bytes ImageLockUnit(const PresetImage& image) {
        const auto unit = BlockUnit(image.outputs[0], OutputLockUnit);
        return Bytes(unit.begin(), unit.end());
    }
};

// Without a lock flag set, nothing is replaced: marker 32, lock byte 0 and six code bytes of 32.
TEST_F(LockBytesTest, UnlockedStartStateGoesOutAsTheImageHoldsIt) {
    EXPECT_EQ(SentLockUnit(), (Bytes{32, 0, 32, 32, 32, 32, 32, 32}));
}

// While DataLocked is set, the marker is sent as 33 and the code bytes come from LockCode. The
// second byte is the image's own lockByte, 33 here only because this test sets it. The replacement
// happens in the frame, so the stored marker stays 32.
TEST_F(LockBytesTest, LockedBlockCarriesMarkerAndCodeWithoutChangingTheImage) {
    CurrentImage.outputs[0].lockByte = 33;
    DataLocked = 1;
    LockCode.set("AB12cd");
    EXPECT_EQ(SentLockUnit(), (Bytes{33, 33, 'A', 'B', '1', '2', 'c', 'd'}));
    EXPECT_EQ(ImageLockUnit(CurrentImage), (Bytes{32, 33, 32, 32, 32, 32, 32, 32}));
    EXPECT_TRUE(reported.isEmpty());
}

// The code field of the block is six bytes wide. "XYZ" is filled up with three zeros, and nine
// characters lose the last three; neither case raises a message.
TEST_F(LockBytesTest, ShortCodeIsZeroPaddedLongCodeKeepsItsFirstSix) {
    DataLocked = 1;
    LockCode.set("XYZ");
    EXPECT_EQ(SentLockUnit(), (Bytes{33, 0, 'X', 'Y', 'Z', 0, 0, 0}));
    LockCode.set("123456789");
    EXPECT_EQ(SentLockUnit(), (Bytes{33, 0, '1', '2', '3', '4', '5', '6'}));
    EXPECT_TRUE(reported.isEmpty());
}

// A code too long for the text field is not cut to six characters like the nine-character one: all
// code bytes become zero. The marker still says locked, and exactly one message is reported.
TEST_F(LockBytesTest, CodeThatDoesNotFitLeavesZerosAndTellsTheUser) {
    DataLocked = 1;
    LockCode.set("0123456789ABCDEF");  // 16 characters: one more than the field holds
    EXPECT_EQ(SentLockUnit(), (Bytes{33, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0], "Char len error!");
}

// DataUnlocked forces the marker to 32 in the frame only. The code bytes go out as stored, and the
// image keeps its 33.
TEST_F(LockBytesTest, UnlockedMarkerOverridesALockedImage) {
    CurrentImage.outputs[0].lockMarker = 33;
    std::memcpy(CurrentImage.outputs[0].lockCode, "SECRET", 6);
    DataUnlocked = 1;
    EXPECT_EQ(SentLockUnit(), (Bytes{32, 0, 'S', 'E', 'C', 'R', 'E', 'T'}));
    EXPECT_EQ(CurrentImage.outputs[0].lockMarker, 33);
}

// The lock flags affect output 0 of the current image alone. Memory 1 is sent with its own marker
// 32 although DataLocked is set.
TEST_F(LockBytesTest, OtherChannelsAndMemoryBlocksGoOutUnchanged) {
    DataLocked = 1;
    LockCode.set("AB12cd");
    PresetMemories[0].outputs[0].lockMarker = 32;
    std::memset(PresetMemories[0].outputs[0].lockCode, 'm', 6);
    EXPECT_EQ(SentLockUnit(1, false), ImageLockUnit(PresetMemories[0]));

    // 7 is neither of the two marker values, so a replacement on output 1 would be noticed.
    CurrentImage.outputs[1].lockMarker = 7;
    const Bytes frame = FrameOf(BuildBlockWriteFrame(0, BlockOutput, 1, true, true));
    EXPECT_EQ(frame[14 + 288], 7);
}

// ---------------------------------------------------------------------------------------------
// Arguments that address nothing

TEST_F(DeviceFrameTest, ArgumentsOutsideTheImageGiveNoFrame) {
    // Types 0, 5 and 9 have no block in the image. 9 is also the type byte of system frames, but a
    // unit write does not accept it; the status poll has its own type constant.
    EXPECT_EQ(BuildUnitWriteFrame(0, 0, 0), nullptr);
    EXPECT_EQ(BuildUnitWriteFrame(5, 0, 0), nullptr);
    EXPECT_EQ(BuildUnitWriteFrame(9, 0, 0), nullptr);
    EXPECT_EQ(BuildUnitWriteFrame(BlockOutput, 8, 0), nullptr);
    EXPECT_EQ(BuildUnitWriteFrame(BlockOutput, -1, 0), nullptr);
    EXPECT_EQ(BuildUnitWriteFrame(BlockOutput, 0, 37), nullptr);
    EXPECT_EQ(BuildUnitWriteFrame(BlockMusicInput, 0, 36), nullptr);
    EXPECT_EQ(BuildUnitWriteFrame(BlockMusicInput, 4, 0), nullptr);
    EXPECT_EQ(BuildUnitWriteFrame(BlockMic, 1, 0), nullptr);
    EXPECT_EQ(BuildUnitWriteFrame(BlockMic, 0, 14), nullptr);
    EXPECT_EQ(BuildUnitWriteFrame(BlockEffect, 0, 19), nullptr);

    // Slot 7 is past the memories, and slot 0 needs the current image as its source. Slots 20 and
    // 41 lie just outside the effect presets, and 21 is refused for an output because those slots
    // hold effects only.
    EXPECT_EQ(BuildBlockWriteFrame(7, BlockOutput, 0, false, true), nullptr);
    EXPECT_EQ(BuildBlockWriteFrame(0, BlockOutput, 0, false, true), nullptr);
    EXPECT_EQ(BuildBlockWriteFrame(-1, BlockOutput, 0, true, true), nullptr);
    EXPECT_EQ(BuildBlockWriteFrame(1, BlockOutput, 8, false, true), nullptr);
    EXPECT_EQ(BuildBlockWriteFrame(20, BlockEffect, 0, false, false), nullptr);
    EXPECT_EQ(BuildBlockWriteFrame(41, BlockEffect, 0, false, false), nullptr);
    EXPECT_EQ(BuildBlockWriteFrame(21, BlockOutput, 0, false, false), nullptr);
    EXPECT_EQ(BuildBlockWriteFrame(0, 9, 0, true, true), nullptr);

    // A read request copies no block data, yet its slot, type and channel are checked in the same
    // way.
    EXPECT_EQ(BuildBlockReadFrame(7, BlockOutput, 0, true, true), nullptr);
    EXPECT_EQ(BuildBlockReadFrame(0, BlockOutput, 8, true, true), nullptr);
    EXPECT_EQ(BuildBlockReadFrame(0, 9, 0, true, true), nullptr);

    // A command must fit in one byte. Without the check, 256 would be cut to 0 and -1 to 255, and
    // the frame would ask for something else.
    EXPECT_EQ(BuildSystemReadFrame(256, 0), nullptr);
    EXPECT_EQ(BuildSystemReadFrame(-1, 0), nullptr);
    EXPECT_EQ(BuildSystemReadFrame(4, 7), nullptr);

    // Mostly neighbours of the commands that can be written. 0xCC is valid in a system read but
    // has no record to write, so it is refused here.
    for (int command : {1, 3, 4, 8, 51, 53, 63, 66, 95, 99, 0xCC}) {
        EXPECT_EQ(BuildSystemWriteFrame(command, 0), nullptr) << command;
    }
    EXPECT_EQ(BuildSystemWriteFrame(0, 7), nullptr);
    // Some refused calls named the current image as source; none of them may mark the preset as
    // edited.
    EXPECT_EQ(PresetEdited.load(), 0);
}

// ---------------------------------------------------------------------------------------------
// Frame assembly

TEST_F(DeviceFrameTest, CheckByteCoversCommandThroughPayloadOnly) {
    // These three bytes cancel out to zero under XOR, so the expected check byte depends on the
    // header and length alone.
    const Bytes payload{0x11, 0x22, 0x33};
    // The braces give command, slot, type, channel, unit and link flag; the sync bytes, the fixed
    // 01, the zero byte and the length are added by the function.
    Bytes frame = AssembleFrame({0xA1, 0, 9, 0x42, 0, 0}, payload);
    ASSERT_EQ(frame.size(), 19u);
    // A1^01^00^09^42^00^00^00^03^00 = E8; 11^22^33 = 00; so E8.
    EXPECT_EQ(frame[17], 0xE8);
    EXPECT_EQ(frame[18], 0xAA);
    // Sync bytes, the check byte itself and the trailer are not covered.
    frame[0] = frame[3] = 0;
    // The check byte is computed again over the altered frame and must not change.
    frame[18] = 0x55;
    EXPECT_EQ(FrameCheckByte(frame), 0xE8);

    // An empty payload already needs 16 bytes, so 15 cannot hold a frame: the call returns false
    // and leaves the buffer untouched.
    Bytes tooShort(15, 0);
    EXPECT_FALSE(FinishFrame(tooShort));
    EXPECT_EQ(tooShort, Bytes(15, 0));
    // An oversized payload gives an empty frame, and an empty frame gives a null item, so chaining
    // the two calls ends in null.
    EXPECT_TRUE(AssembleFrame({}, Bytes(MaxFramePayload + 1)).empty());
    EXPECT_EQ(MakeSendItem({}), nullptr);
}

// Builders running at once on two threads each produce their own frame intact.
TEST_F(DeviceFrameTest, BuildersAreReentrant) {
    // All writes to the model by this test happen before the threads start.
    for (int o = 0; o < 8; ++o) CurrentImage.outputs[o].on = static_cast<std::uint8_t>(0x10 + o);
    std::memset(&SystemUnit97, 0x61, sizeof SystemUnit97);
    // The expected frames are built one after another on a single thread, as the reference for the
    // loops below.
    const Bytes unit = FrameOf(BuildUnitWriteFrame(BlockOutput, 4, OutputMainUnit));
    const Bytes system = FrameOf(BuildSystemWriteFrame(97, 0));
    const Bytes block = FrameOf(BuildBlockWriteFrame(2, BlockMusicInput, 2, false, true));

    // Atomic because three loops may count at the same time.
    std::atomic<int> mismatches{0};
    auto run = [&](auto build, const Bytes& expected) {
        for (int k = 0; k < 2000; ++k) {
            if (FrameOf(build()) != expected) ++mismatches;
        }
    };
    // std::cref passes a reference where std::thread would copy the vector; that holds because
    // both threads are joined while the vectors still exist.
    std::thread a(
        run, [] { return BuildUnitWriteFrame(BlockOutput, 4, OutputMainUnit); }, std::cref(unit));
    std::thread b(
        run, [] { return BuildSystemWriteFrame(97, 0); }, std::cref(system));
    // The main thread runs a third builder while a and b are still working, so all three can
    // overlap.
    run([] { return BuildBlockWriteFrame(2, BlockMusicInput, 2, false, true); }, block);
    // Joining comes before the count is read, and a thread object destroyed while still joinable
    // would end the program.
    a.join();
    b.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
