#pragma once
// Everything the simulated processor keeps: the preset it plays, its six memories, the effect
// presets, the system units, the settings record, the status bytes of the status poll, and the
// state of its firmware (running or waiting in the bootloader for a new image).
//
// The records are the program's own layouts (model/DataDefine.h), so an image the simulator holds
// is byte for byte what the program reads back.
#include "model/DataDefine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

inline constexpr int SimMemoryCount = 6;
inline constexpr int SimEffectPresetFirst = 21;
inline constexpr int SimEffectPresetCount = 20;
// Bytes of the status poll's reply; byte 14 is the input mode (system unit 2, byte 0).
inline constexpr std::size_t SimStatusSize = 15;
inline constexpr std::size_t SimStatusModeByte = 14;
// Size of the signal processor's program memory, as the firmware file carries it.
inline constexpr std::size_t SimProcessorImageSize = 0x3FFFF;

struct SimFirmwareState {
    enum class Mode {
        Running,     // the normal program answers every request
        Bootloader,  // after HEXApply (0x36): takes firmware frames, has no parameter data
    };
    Mode mode = Mode::Running;
    // Processor part: erased (all 0xFF) by IAP_DSP_REQUEST_INFO (0x3A), then written by the
    // address of each IAP_DSP_DATA (0x3B) chunk.
    std::vector<std::uint8_t> processorImage;
    int processorChunks = 0;
    // Controller part as received: the 4 bytes of HEXStart (0x37), then 48 per HEXData (0x38),
    // the padding of the last chunk included.
    std::vector<std::uint8_t> controllerImage;
    int controllerChunks = 0;
    // The check byte HEXEnd (0x39) carried, and 0x12 XOR every controller byte from index 4 on.
    std::optional<std::uint8_t> checkByteReceived;
    std::uint8_t checkByteComputed = 0x12;
    int updatesCompleted = 0;
};

struct SimDeviceState {
    PresetImage current{};
    std::array<PresetImage, SimMemoryCount> memories{};
    std::array<EffectPresetRecord, SimEffectPresetCount> effectPresets{};
    SystemUnit2Record unit2{};
    SystemUnit5Record unit5{};
    SystemUnit6Record unit6{};
    SystemUnit7Record unit7{};
    SystemUnit97Record unit97{};
    std::uint8_t currentSlot = 0;  // system command 52
    std::array<std::uint8_t, SystemSettingsSize> settings{};
    std::array<std::uint8_t, 8> command98{};
    std::array<std::uint8_t, SimStatusSize> status{};
    SimFirmwareState firmware;
    int factoryResets = 0;    // system command 96
    int netModuleResets = 0;  // system command 65

    // The state of a processor as it leaves the factory: every channel flat and on, the default
    // output channels, six named memories holding the same preset, memory 1 playing.
    static SimDeviceState Factory();

    // The image a slot byte addresses: 0 the current preset, 1-6 a memory; else nullptr.
    PresetImage* imageForSlot(int slot);
    const PresetImage* imageForSlot(int slot) const;
    // Effect preset 21-40, or nullptr.
    EffectPresetRecord* effectPreset(int slot);
};

}  // namespace sim
