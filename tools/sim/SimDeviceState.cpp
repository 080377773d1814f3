/*
 * Builds the state a simulated processor starts from and finds the record that a slot number
 * means. Factory prepares one preset image, copies it into each memory under that memory's own
 * name, then makes the first memory the current preset. The lookups return pointers into the state
 * object itself, so writing through one changes the state, and the pointer is valid only while
 * that object lives.
 */
#include "tools/sim/SimDeviceState.h"

#include "model/DefaultOutputRecords.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace sim {

namespace {

constexpr std::array<std::uint16_t, 31> IsoThirdOctave = {
    20,  25,   32,   40,   50,   63,   80,   100,  125,  160,  200,  250,   315,   400,   500,  630,
    800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
constexpr std::array<std::uint16_t, 9> MicBandFrequencies = {63,   125,  250,  500,  1000,
                                                             2000, 4000, 8000, 16000};

void FlatBand(BandRecord& band, std::uint16_t frequency) {
    band.frequency.set(frequency);
    band.gain.set(FlatGainField);
    band.qCode.set(DefaultQCode);
    band.slope = 0;
    band.kind = 0;
}

void FullRangeCrossover(HpfLpfPair& pair) {
    pair.hpfFrequency.set(20);
    pair.hpfFamily = 1;
    pair.hpfSlope = 6;
    pair.lpfFrequency.set(20000);
    pair.lpfFamily = 1;
    pair.lpfSlope = 6;
}

// Clears the whole field first, then copies at most size - 1 bytes, so longer text is cut and the
// last byte stays zero. The size must be at least 1, because size - 1 is unsigned and would wrap.
void SetText(std::uint8_t* field, std::size_t size, std::string_view text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

PresetImage FactoryPreset() {
    PresetImage image{};
    for (int i = 0; i < InputSlotCount; ++i) {
        InputSlot& in = image.inputs[i];
        for (std::size_t b = 0; b < IsoThirdOctave.size(); ++b)
            FlatBand(in.bands[b], IsoThirdOctave[b]);
        in.on = 1;
        in.level.set(600);
        FullRangeCrossover(in.crossover);
        in.limitThreshold.set(500);
        // Gives one character per input, '1' for index 0, so the names stay numeric only up to
        // nine inputs.
        const char digit = static_cast<char>('1' + i);
        SetText(in.name, sizeof(in.name), std::string("Music ") + digit);
    }
    MicBlock& mic = image.mic;
    for (std::size_t b = 0; b < MicBandFrequencies.size(); ++b)
        FlatBand(mic.bands[b], MicBandFrequencies[b]);
    mic.on = 1;
    mic.gain.set(400);
    FullRangeCrossover(mic.crossover);
    mic.limitThreshold.set(500);
    SetText(mic.name, sizeof(mic.name), "Mic 1");
    EffectBlock& effect = image.effect;
    // Picks entries 8, 16 and 24 of the third-octave table: 125, 800 and 5000 Hz.
    for (int b = 0; b < 3; ++b) FlatBand(effect.bands[b], IsoThirdOctave[8 + 8 * b]);
    FullRangeCrossover(effect.crossover);
    SetText(effect.name, sizeof(effect.name), "Effect");
    ApplyDefaultOutputRecords(image);
    return image;
}

}  // namespace

SimDeviceState SimDeviceState::Factory() {
    SimDeviceState state;
    const PresetImage preset = FactoryPreset();
    for (int m = 0; m < SimMemoryCount; ++m) {
        state.memories[m] = preset;
        SetText(state.memories[m].name, PresetNameSize,
                std::string("Preset ") + static_cast<char>('1' + m));
    }
    // Copied after the naming loop, so the current preset also carries the name "Preset 1" and
    // agrees with currentSlot.
    state.current = state.memories[0];
    state.currentSlot = 1;
    state.unit2 = {1, 0, 3, 0, 6, 0, 0, 2};
    state.unit5.masterVolume.set(60);
    state.unit5.setting3 = 55;
    state.unit5.masterOn = 1;
    // Taken from the preset's output records, so the system unit and the presets start with the
    // same speaker types.
    for (int i = 0; i < 8; ++i) state.unit6.speakerType[i] = preset.outputs[i].speakerType;
    return state;
}

// Slot 6 gives memories[5]; slot 7 or a negative slot gives nullptr, which callers must check for.
PresetImage* SimDeviceState::imageForSlot(int slot) {
    if (slot == 0) return &current;
    if (slot >= 1 && slot <= SimMemoryCount) return &memories[slot - 1];
    return nullptr;
}

const PresetImage* SimDeviceState::imageForSlot(int slot) const {
    // The cast is sound because the other overload only looks up an address and changes nothing;
    // the result becomes const again on return.
    return const_cast<SimDeviceState*>(this)->imageForSlot(slot);
}

EffectPresetRecord* SimDeviceState::effectPreset(int slot) {
    // Slot 21 maps to index 0 and slot 40 to index 19; 20 and 41 are refused.
    if (slot < SimEffectPresetFirst || slot >= SimEffectPresetFirst + SimEffectPresetCount)
        return nullptr;
    return &effectPresets[slot - SimEffectPresetFirst];
}

}  // namespace sim
