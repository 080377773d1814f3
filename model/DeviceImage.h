#pragma once
// What the program and the processor hold of the settings a read-back brings: the current preset
// and the system units 2 (input mode and source), 5 (master) and 6 (speaker types of outputs
// 1-8). The editor's system units are the records of model/ParameterImage.h.
#include "model/DataDefine.h"

#include <array>
#include <cstdint>
#include <span>

// The system commands whose units a read-back brings, in the order they are kept.
inline constexpr std::array<int, 3> AgreedSystemUnits = {2, 5, 6};

struct SystemUnitsImage {
    std::array<std::uint8_t, AgreedSystemUnits.size() * UnitSize> bytes{};
    // The unit of system command `command`; empty for a command not kept here.
    std::span<std::uint8_t> Unit(int command);
    std::span<const std::uint8_t> Unit(int command) const;
};

struct DeviceImage {
    PresetImage preset{};
    SystemUnitsImage system{};
};

// The processor's system units as its last answers brought them, under ModelMutex(): the
// command engine stores each answer here, never in the editor's records, and the view takes it
// over from here (CEditLedger::TakeSystemAnswer).
extern SystemUnitsImage DeviceSystemUnits;
// A copy of DeviceSystemUnits (takes ModelMutex()).
SystemUnitsImage ProcessorSystemUnits();

// The editor's system units as they stand (takes ModelMutex()).
SystemUnitsImage CurrentSystemUnits();
// Puts `units` into the editor's system units (takes ModelMutex()).
void SetCurrentSystemUnits(const SystemUnitsImage& units);
