#include "model/ParameterImage.h"

#include <algorithm>
#include <cstring>

#include "model/ChannelSelection.h"
#include "model/DeviceImage.h"
#include "model/ModeRowTable.h"
#include "model/OutputGroupLayout.h"
#include "model/SpeakerDefaults.h"
#include "model/SpeakerPairs.h"
#include "model/SpeakerTypeTable.h"

PresetImage CurrentImage{};
std::array<PresetImage, PresetMemoryCount> PresetMemories{};
std::array<EffectPresetRecord, EffectPresetCount> EffectPresetTable{};

std::array<std::uint8_t, DeviceVersionTextSize> DeviceVersionText{};
std::array<std::uint8_t, SystemSettingsSize> SystemSettings{};
SystemUnit2Record SystemUnit2{};
SystemUnit5Record SystemUnit5{};
SystemSpeakerUnits SystemSpeakerTypes{};
CurrentSlotRecord CurrentSlotUnit{};
SystemUnit97Record SystemUnit97{};
std::array<std::atomic<int>, SystemStatusTableSize> SystemStatusTable{};
std::array<int, SystemCommandCount> SystemCommandList{};
std::uint8_t Command98Byte = 0;
FrameHeaderRecord FrameHeader{};
std::array<std::uint8_t, 16> DeviceStatusBytes{};

int CurrentPage = 0;
int CurrentOutputIndex = 0;
int SelectedInputMode = 0;
int SelectedInputPage = 0;
int LinkGroupsChanged = 0;
std::array<int, CurveVisibilityCount> CurveVisibilityFlags{};

std::recursive_mutex& ModelMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

PresetImage* PresetMemory(int memory) noexcept {
    if (memory < 1 || memory > PresetMemoryCount) return nullptr;
    return &PresetMemories[static_cast<std::size_t>(memory - 1)];
}

PresetImage* ImageForSlot(int slot) noexcept {
    return slot == 0 ? &CurrentImage : PresetMemory(slot);
}

EffectPresetRecord* EffectPreset(int number) noexcept {
    const int index = number - FirstEffectPreset;
    if (index < 0 || index >= EffectPresetCount) return nullptr;
    return &EffectPresetTable[static_cast<std::size_t>(index)];
}

void ClearDeviceStatusBytes() {
    DeviceStatusBytes.fill(0);
}

namespace {

template <class T>
void Zero(T& record) {
    std::memset(&record, 0, sizeof(T));
}

// A band that has never been given a value: 1000 Hz, flat, Q code 0, slope 0, peaking.
void SetStartBands(std::span<BandRecord> bands) {
    for (BandRecord& band : bands) {
        band.frequency.set(1000);
        band.gain.set(FlatGainField);
        band.qCode.set(0);
        band.slope = 0;
        band.kind = 0;
    }
}

// Speaker positions at start: the position table with the channel types, each output's default
// mix row for its type, and the snapshot `SpeakerTypeDefaults`.
void InitSpeakerPositions(const std::array<std::uint8_t, SpeakerChannelCount>& types) {
    InitSpeakerPositionDefaults(types);
}

// The group layout without a window, the availability rules, and empty speaker pairs.
void ApplySpeakerPositionRules() {
    OutputGroupLayout.Build();
    ApplySpeakerTypeRules();
    ClearSpeakerPairs(SpeakerPairTable);
}

void InitModeRowsAndSelection() {
    ModeTableSet.Fill();
    ChannelSelection.Reset();
}

void ResetAllRecords() {
    Zero(CurrentImage);
    for (PresetImage& memory : PresetMemories) Zero(memory);
    for (EffectPresetRecord& preset : EffectPresetTable) Zero(preset);
    DeviceVersionText.fill(0);
    SystemSettings.fill(0);
    Zero(SystemUnit2);
    Zero(SystemUnit5);
    DeviceSystemUnits = {};
    Zero(SystemSpeakerTypes);
    Zero(CurrentSlotUnit);
    Zero(SystemUnit97);
    for (std::atomic<int>& entry : SystemStatusTable) entry.store(0);
    SystemCommandList.fill(0);
    Command98Byte = 0;
    Zero(FrameHeader);
    DeviceStatusBytes.fill(0);
}

}  // namespace

void InitParameterModel() {
    std::lock_guard lock(ModelMutex());

    // Everything not named below starts as zero (the reserved head bytes, names, bands 10-31 of
    // the outputs, the effect presets, the version text).
    ResetAllRecords();

    // 1. Music inputs: unit 31's unused byte and EQ bypass, the zero tails of units 33 and 34,
    //    and every band at its start value.
    for (InputSlot& input : CurrentImage.inputs) {
        input.unused248 = 0;
        input.eqBypass = 1;
        std::fill(std::begin(input.thresholdZero), std::end(input.thresholdZero), 0);
        std::fill(std::begin(input.limiterZero), std::end(input.limiterZero), 0);
        SetStartBands(input.bands);
    }

    // 2. Microphone.
    MicBlock& mic = CurrentImage.mic;
    std::fill(std::begin(mic.thresholdZero), std::end(mic.thresholdZero), 0);
    std::fill(std::begin(mic.limiterZero), std::end(mic.limiterZero), 0);
    SetStartBands(mic.bands);

    // 3. Outputs: EQ bypass off, limiter tail and the first two lock bytes zero, bands 1-9 at
    //    their start value; bands 10-31 stay zero until the processor is read or the default
    //    output records are applied.
    for (OutputBlock& output : CurrentImage.outputs) {
        output.eqBypass = 0;
        std::fill(std::begin(output.limiterZero), std::end(output.limiterZero), 0);
        output.lockMarker = 0;
        output.lockByte = 0;
        SetStartBands(std::span<BandRecord>(output.bands, 9));
    }

    // 4. Output 0 carries the data-lock marker: not locked, no code.
    OutputBlock& output0 = CurrentImage.outputs[0];
    output0.lockMarker = UnlockedMark;
    output0.lockByte = 0;
    std::fill(std::begin(output0.lockCode), std::end(output0.lockCode), ' ');

    // 5. Effect block: the bytes the effect groups leave unused, and band slots 0-7.
    EffectBlock& effect = CurrentImage.effect;
    effect.levelA = 0;
    effect.group1Zero[0] = 0;
    effect.group1Zero[1] = 0;
    effect.group1Zero2 = 0;
    effect.levelE = 0;
    effect.group2Zero[0] = 0;
    effect.group2Zero[1] = 0;
    SetStartBands(std::span<BandRecord>(effect.bands, 8));

    // 6. Memory names: 15 spaces and a zero.
    for (PresetImage& memory : PresetMemories) {
        std::fill(memory.name, memory.name + PresetNameSize - 1, ' ');
        memory.name[PresetNameSize - 1] = 0;
    }

    // 7. Unit 97 and the settings record are zero (done by the reset above).

    // 8. Input settings, master volume and on.
    SystemUnit2 = {1, 0, 3, 0, 6, 0, 0, 2};
    SystemUnit5.masterVolume.set(60);
    SystemUnit5.setting2 = 0;
    SystemUnit5.setting3 = 55;
    SystemUnit5.inputEditLock = 0;
    SystemUnit5.setting5 = 0;
    SystemUnit5.masterOn = 1;
    SystemUnit5.setting7 = 0;
    std::fill(std::begin(SystemUnit7.zero), std::end(SystemUnit7.zero), 60);  // see step 13

    // 9. View state.
    CurrentPage = 1;
    CurrentOutputIndex = 0;
    SelectedInputMode = SystemUnit2.inputMode;
    SelectedInputPage = 0;

    // 10. Frame sync bytes.
    FrameHeader.sync[0] = 0x89;
    FrameHeader.sync[1] = 0x89;
    FrameHeader.sync[2] = 0x89;
    FrameHeader.sync[3] = 0xEE;

    // 11. Status table zero (reset above); the system commands of the connect sequence.
    SystemCommandList = {0, 52, 2, 5, 6, 7, 4};

    // 12. Speaker positions and their mix rows.
    InitSpeakerPositions(DefaultChannelSpeakerTypes);

    // 13. The device's copies of the channel types.
    for (int i = 0; i < 8; ++i) SystemUnit6.speakerType[i] = DefaultChannelSpeakerTypes[i];
    for (int i = 0; i < 4; ++i) SystemUnit7.speakerType[i] = DefaultChannelSpeakerTypes[8 + i];
    std::fill(std::begin(SystemUnit7.zero), std::end(SystemUnit7.zero), 0);

    // 14. Group layout, availability rules and speaker pairs.
    ApplySpeakerPositionRules();

    // 15. No link groups formed yet.
    LinkGroupsChanged = 0;

    // 16. Mode rows, channel selection and curve visibility.
    InitModeRowsAndSelection();
    CurveVisibilityFlags.fill(0);
}
