// Start-up defaults of the parameter model, checked byte for byte against an image assembled
// here from absolute offsets (independently of the record structs).
#include "model/DefaultOutputRecords.h"
#include "model/ParameterImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

template <class T>
Bytes BytesOf(const T& record) {
    auto span = RecordBytes(record);
    return Bytes(span.begin(), span.end());
}

// Uses at(), so an offset past the end throws instead of writing outside the vector.
void Put(Bytes& bytes, std::size_t offset, std::initializer_list<std::uint8_t> values) {
    for (std::uint8_t v : values) bytes.at(offset++) = v;
}

// A band at its start value: 1000 Hz, gain field 600, Q code 0, slope 0, peaking.
void PutStartBands(Bytes& image, std::size_t blockOffset, int count) {
    // Fields are stored low byte first: 1000 = 0x03E8 gives 0xE8 0x03 and 600 = 0x0258 gives 0x58
    // 0x02.
    for (int n = 0; n < count; ++n)
        Put(image, blockOffset + 8 * n, {0xE8, 0x03, 0x58, 0x02, 0, 0, 0, 0});
}

Bytes ExpectedCurrentImage() {
    // The size is the input end plus eight output blocks: 1448 + 8 * 296 = 3816. Starting from
    // zero means that whatever is not put below is expected to be 0.
    Bytes image(3816, 0);
    PutStartBands(image, 32, 8);   // effect band slots 0-7
    PutStartBands(image, 184, 9);  // microphone bands 1-9
    for (int i = 0; i < 4; ++i) {
        const std::size_t base = 296 + 288 * i;
        PutStartBands(image, base, 31);
        Put(image, base + 250, {1});  // EQ bypass
    }
    for (int j = 0; j < 8; ++j) PutStartBands(image, 1448 + 296 * j, 9);
    // Mix rows (units 33-34, inputs 1-16) of the default speaker positions 6, 12, 15, 18, 22, 23.
    const std::vector<std::vector<int>> mixInputs = {{1, 11}, {2, 12}, {3, 11},
                                                     {4, 12}, {1, 11}, {2, 12}};
    // Covers six of the eight outputs; the last two have speaker type 0 and keep empty mix rows.
    // Inputs count from 1, so input 11 of output 0 is byte 1448 + 264 + 10 = 1722.
    for (std::size_t j = 0; j < mixInputs.size(); ++j) {
        for (int input : mixInputs[j]) image.at(1448 + 296 * j + 264 + (input - 1)) = 100;
    }
    // Offset 288 is unit 36 of output 0; the other outputs keep zeros there.
    Put(image, 1448 + 288, {32, 0, 32, 32, 32, 32, 32, 32});
    return image;
}

Bytes ExpectedMemory() {
    Bytes image(3816, 0);
    // Fifteen blanks, with byte 15 left at 0 as the end of the text.
    for (int k = 0; k < 15; ++k) image[k] = ' ';
    return image;
}

// Puts garbage everywhere InitParameterModel is responsible for.
void Scribble() {
    // Globals start zeroed, so a default of 0 that is never assigned would pass unnoticed without
    // this garbage. The fill values differ mostly so that a leftover byte points to its record.
    std::memset(&CurrentImage, 0xA5, sizeof CurrentImage);
    for (PresetImage& m : PresetMemories) std::memset(&m, 0x5A, sizeof m);
    for (EffectPresetRecord& e : EffectPresetTable) std::memset(&e, 0x11, sizeof e);
    DeviceVersionText.fill(0x22);
    SystemSettings.fill(0x33);
    std::memset(&SystemUnit2, 0x44, sizeof SystemUnit2);
    std::memset(&SystemUnit5, 0x55, sizeof SystemUnit5);
    std::memset(&SystemSpeakerTypes, 0x66, sizeof SystemSpeakerTypes);
    std::memset(&CurrentSlotUnit, 0x77, sizeof CurrentSlotUnit);
    std::memset(&SystemUnit97, 0x88, sizeof SystemUnit97);
    for (auto& entry : SystemStatusTable) entry = -3;
    SystemCommandList.fill(99);
    Command98Byte = 0x99;
    std::memset(&FrameHeader, 0xBB, sizeof FrameHeader);
    DeviceStatusBytes.fill(0xCC);
    CurrentPage = 7;
    CurrentOutputIndex = 5;
    SelectedInputMode = 9;
    SelectedInputPage = 9;
    LinkGroupsChanged = 1;
    CurveVisibilityFlags.fill(1);
}

// The order matters: garbage first, then initialisation, so each test sees what InitParameterModel
// itself wrote and not leftovers from a previous test.
class ParameterModelDefaults : public ::testing::Test {
protected:
    void SetUp() override {
        Scribble();
        InitParameterModel();
    }
};

}  // namespace

TEST_F(ParameterModelDefaults, CurrentImageIsExactlyTheStartImage) {
    const Bytes actual = BytesOf(CurrentImage);
    const Bytes expected = ExpectedCurrentImage();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Stops at the first difference, whose offset identifies the field; one shifted block
        // would otherwise report thousands of bytes.
        ASSERT_EQ(actual[i], expected[i]) << "byte " << i;
    }
}

TEST_F(ParameterModelDefaults, OutputsStartWithNineBandsAndTheUnlockedMarkerOnOutputZero) {
    for (int j = 0; j < OutputBlockCount; ++j) {
        const OutputBlock& out = CurrentImage.outputs[j];
        for (int n = 0; n < 9; ++n) {
            EXPECT_EQ(out.bands[n].frequency.get(), 1000) << j << "/" << n;
            EXPECT_EQ(out.bands[n].gain.get(), 600) << j << "/" << n;
        }
        // Bands 9-30 have room in the record but are all zero, not at the 1000 Hz start value.
        for (int n = 9; n < 31; ++n) {
            const auto band = RecordBytes(out.bands[n]);
            EXPECT_EQ(Bytes(band.begin(), band.end()), Bytes(8, 0)) << j << "/" << n;
        }
        const auto lockUnit = BlockUnit(out, OutputLockUnit);
        const Bytes expected = j == 0 ? Bytes{32, 0, 32, 32, 32, 32, 32, 32} : Bytes(8, 0);
        EXPECT_EQ(Bytes(lockUnit.begin(), lockUnit.end()), expected) << "output " << j;
    }
}

TEST_F(ParameterModelDefaults, MemoriesHoldOnlyBlankNames) {
    const Bytes expected = ExpectedMemory();
    // Memories are numbered from 1, because slot 0 is the current image.
    for (int m = 1; m <= PresetMemoryCount; ++m) {
        EXPECT_EQ(BytesOf(*PresetMemory(m)), expected) << "memory " << m;
    }
    for (const EffectPresetRecord& e : EffectPresetTable) EXPECT_EQ(BytesOf(e), Bytes(168, 0));
}

TEST_F(ParameterModelDefaults, SystemRecords) {
    EXPECT_EQ(BytesOf(SystemUnit2), (Bytes{1, 0, 3, 0, 6, 0, 0, 2}));
    EXPECT_EQ(BytesOf(SystemUnit5), (Bytes{60, 0, 0, 55, 0, 0, 1, 0}));
    EXPECT_EQ(SystemUnit5.masterVolume.get(), 60);
    // Units 6 and 7 take the default channel types; bytes 4-7 of unit 7 end as 0, not 60.
    EXPECT_EQ(BytesOf(SystemUnit6), (Bytes{6, 12, 15, 18, 22, 23, 0, 0}));
    EXPECT_EQ(BytesOf(SystemUnit7), Bytes(8, 0));
    EXPECT_EQ(BytesOf(SystemSpeakerTypes),
              (Bytes{6, 12, 15, 18, 22, 23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(BytesOf(SystemUnit97), Bytes(8, 0));
    EXPECT_EQ(BytesOf(CurrentSlotUnit), Bytes(8, 0));
    EXPECT_EQ(CurrentSlotByte, 0);
    EXPECT_EQ(Bytes(SystemSettings.begin(), SystemSettings.end()), Bytes(66, 0));
    EXPECT_EQ(Bytes(DeviceVersionText.begin(), DeviceVersionText.end()), Bytes(12, 0));
    // The entries are atomic, hence the explicit load.
    for (const auto& entry : SystemStatusTable) EXPECT_EQ(entry.load(), 0);
    EXPECT_EQ(SystemCommandList, (std::array<int, 7>{0, 52, 2, 5, 6, 7, 4}));
    EXPECT_EQ(Command98Byte, 0);
    EXPECT_EQ(BytesOf(FrameHeader), (Bytes{0x89, 0x89, 0x89, 0xEE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(DeviceStatusBytes.begin(), DeviceStatusBytes.end()), Bytes(16, 0));
}

TEST_F(ParameterModelDefaults, ViewStateAndFlags) {
    EXPECT_EQ(CurrentPage, 1);
    EXPECT_EQ(CurrentOutputIndex, 0);
    EXPECT_EQ(SelectedInputMode, 1);  // the input mode of unit 2
    EXPECT_EQ(SelectedInputPage, 0);
    EXPECT_EQ(LinkGroupsChanged, 0);
    for (int flag : CurveVisibilityFlags) EXPECT_EQ(flag, 0);
}

TEST_F(ParameterModelDefaults, UnitsSixAndSevenAreOneSixteenByteRun) {
    // Preset files read 16 bytes into unit 6 "and on into unit 7".
    auto run = RecordBytes(SystemSpeakerTypes);
    // Byte 8 of the run is the first byte of unit 7 and byte 15 its last. This holds only while
    // the two units lie next to each other without padding.
    run[8] = 3;
    run[15] = 9;
    EXPECT_EQ(SystemUnit7.speakerType[0], 3);
    EXPECT_EQ(SystemUnit7.zero[3], 9);
    EXPECT_EQ(&SystemUnit6, &SystemSpeakerTypes.unit6);
    // CurrentSlotByte is another name for the first byte of CurrentSlotUnit, so writing either
    // changes both.
    CurrentSlotByte = 4;
    EXPECT_EQ(RecordBytes(CurrentSlotUnit)[0], 4);
}

TEST_F(ParameterModelDefaults, ReservedHeadBytesSurviveEverythingButAWholeImageCopy) {
    for (int k = 0; k < 16; ++k) PresetMemories[2].reserved[k] = static_cast<std::uint8_t>(k + 1);
    CurrentImage = PresetMemories[2];  // a memory copied into the editor carries them
    // Neither call may touch the reserved bytes, so the values brought in by the copy must still
    // be there afterwards.
    ApplyDefaultOutputRecords(CurrentImage);
    ClearDeviceStatusBytes();
    for (int k = 0; k < 16; ++k) EXPECT_EQ(CurrentImage.reserved[k], k + 1);
}

TEST(ParameterImage, SlotsAndEffectPresetsAreCheckedIndices) {
    EXPECT_EQ(ImageForSlot(0), &CurrentImage);
    for (int m = 1; m <= 6; ++m) {
        EXPECT_EQ(ImageForSlot(m), &PresetMemories[m - 1]);
        EXPECT_EQ(PresetMemory(m), &PresetMemories[m - 1]);
    }
    for (int bad : {-1, 7, 21, 255}) {
        EXPECT_EQ(ImageForSlot(bad), nullptr) << bad;
        EXPECT_EQ(PresetMemory(bad), nullptr) << bad;
    }
    // Slot 0 is where the two lookups differ: ImageForSlot gives the current image, while
    // PresetMemory has no memory 0.
    EXPECT_EQ(PresetMemory(0), nullptr);
    // Effect presets are numbered 21-40, and number n is table entry n - 21. The neighbours 20 and
    // 41 give null, so callers have to check the result.
    EXPECT_EQ(EffectPreset(21), &EffectPresetTable[0]);
    EXPECT_EQ(EffectPreset(40), &EffectPresetTable[19]);
    EXPECT_EQ(EffectPreset(20), nullptr);
    EXPECT_EQ(EffectPreset(41), nullptr);
    EXPECT_EQ(EffectPreset(0), nullptr);
}

TEST(ParameterImage, ClearDeviceStatusBytes) {
    DeviceStatusBytes.fill(0xEE);
    ClearDeviceStatusBytes();
    for (std::uint8_t b : DeviceStatusBytes) EXPECT_EQ(b, 0);
}

TEST(ParameterImage, ModelMutexIsOneRecursiveLock) {
    std::recursive_mutex& mutex = ModelMutex();
    EXPECT_EQ(&mutex, &ModelMutex());
    std::lock_guard outer(mutex);
    std::lock_guard inner(ModelMutex());  // a helper may lock again under its caller
    bool otherThreadGotIt = true;
    // A second thread is needed because a recursive mutex would let its owner lock again. It uses
    // try_lock, since a blocking lock would wait for this thread while this thread waits in join.
    std::thread other([&] {
        otherThreadGotIt = ModelMutex().try_lock();
        // A lock that was obtained has to be released by the same thread before it ends.
        if (otherThreadGotIt) ModelMutex().unlock();
    });
    // The join also makes it valid to read otherThreadGotIt here without a data race.
    other.join();
    EXPECT_FALSE(otherThreadGotIt);
}
