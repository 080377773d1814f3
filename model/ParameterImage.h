#pragma once
// The parameter images the program holds (the live `CurrentImage` and the six `PresetMemories`),
// the processor-wide state that the system commands carry, and their start-up defaults.
//
// Locking: the user-interface thread (data objects, view) and the I/O worker (change scan, reply
// dispatch) both touch these records. Every access from either side must hold ModelMutex(); the
// accessors here do not lock, so that a caller can make a whole sequence (pack a unit, copy it
// into a frame) atomic. The mutex is recursive: a helper may take it again under its caller.
// `SystemStatusTable` is the exception: its entries are atomics, so the level lamps may read it
// without the lock.
#include "model/DataDefine.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>

std::recursive_mutex& ModelMutex();

// ---------------------------------------------------------------------------------------------
// Images

// The live image: mirrors the preset the processor is playing.
extern PresetImage CurrentImage;

// The processor's six stored presets; memory m (1-6) is record m - 1 and slot byte m in frames.
inline constexpr int PresetMemoryCount = 6;
extern std::array<PresetImage, PresetMemoryCount> PresetMemories;

// Memory m (1-6), or nullptr for any other number.
PresetImage* PresetMemory(int memory) noexcept;
// The image a frame's slot byte addresses: 0 the current preset, 1-6 a memory, else nullptr.
PresetImage* ImageForSlot(int slot) noexcept;

// Effect presets 21-40 (record n - 21). Nothing fills them; they stay zero.
inline constexpr int FirstEffectPreset = 21;
inline constexpr int EffectPresetCount = 20;
extern std::array<EffectPresetRecord, EffectPresetCount> EffectPresetTable;
// Effect preset n (21-40), or nullptr.
EffectPresetRecord* EffectPreset(int number) noexcept;

// ---------------------------------------------------------------------------------------------
// Processor-wide state (one record each)

// The version reply (system command 4) fills the first 11 bytes.
extern std::array<std::uint8_t, DeviceVersionTextSize> DeviceVersionText;
// The settings record of system command 64, stored as received; the model does not interpret it.
extern std::array<std::uint8_t, SystemSettingsSize> SystemSettings;
extern SystemUnit2Record SystemUnit2;
extern SystemUnit5Record SystemUnit5;
// Units 6 and 7 live in one 16-byte record because preset files carry them as one array.
extern SystemSpeakerUnits SystemSpeakerTypes;
inline SystemUnit6Record& SystemUnit6 = SystemSpeakerTypes.unit6;
inline SystemUnit7Record& SystemUnit7 = SystemSpeakerTypes.unit7;
// System command 52: the memory the processor plays (0: not a stored preset). Preset files carry
// this byte with the seven that follow it.
extern CurrentSlotRecord CurrentSlotUnit;
inline std::uint8_t& CurrentSlotByte = CurrentSlotUnit.slot;
// System command 97: written by the preset writer around each slot.
extern SystemUnit97Record SystemUnit97;
// The status poll's reply (system command 3), one entry per reply byte.
extern std::array<std::atomic<int>, SystemStatusTableSize> SystemStatusTable;
// The system commands the connect sequence reads, in order: 0, 52, 2, 5, 6; then 7 (not read by
// that sequence) and 4 (read alone, right after the handshake).
inline constexpr int SystemCommandCount = 7;
inline constexpr int ConnectReadCommandCount = 5;
extern std::array<int, SystemCommandCount> SystemCommandList;
// The byte system command 98 carries (set by the view when a panel refuses a value).
extern std::uint8_t Command98Byte;
// The request frame header; its sync bytes are set at start, the builders fill the rest.
extern FrameHeaderRecord FrameHeader;
// State bytes of the firmware file reader; cleared whenever a firmware file is read.
extern std::array<std::uint8_t, 16> DeviceStatusBytes;

// ---------------------------------------------------------------------------------------------
// User-interface state that the start-up defaults set (user-interface thread only)

extern int CurrentPage;         // page shown: 1 the output panel
extern int CurrentOutputIndex;  // output being edited, 0-7
extern int SelectedInputMode;   // the view's copy of SystemUnit2.inputMode
extern int SelectedInputPage;   // the view's copy of SystemUnit2.inputPage
extern int LinkGroupsChanged;   // set whenever outputs were linked
inline constexpr int CurveVisibilityCount = 12;
extern std::array<int, CurveVisibilityCount> CurveVisibilityFlags;

// Speaker position types of channels 0-11 at start: outputs 1-6 front left and right full,
// rear left and right full, left and right subwoofer; outputs 7-8 and channels 9-12 none.
inline constexpr int SpeakerChannelCount = 12;
inline constexpr std::array<std::uint8_t, SpeakerChannelCount> DefaultChannelSpeakerTypes = {
    6, 12, 15, 18, 22, 23, 0, 0, 0, 0, 0, 0};

// ---------------------------------------------------------------------------------------------
// Operations

// Puts every record above into its start-up state. Called once by the application start-up
// before any window or thread exists; it takes ModelMutex() itself.
void InitParameterModel();

// Clears DeviceStatusBytes.
void ClearDeviceStatusBytes();
