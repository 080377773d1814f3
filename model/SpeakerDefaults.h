#pragma once
// What a speaker position brings with it at start: the mix of the sixteen inputs that an output
// of that position plays, and the start-up fill of the position table.
#include <array>
#include <cstdint>
#include <span>

#include "model/DataDefine.h"
#include "model/ParameterImage.h"

// Mix levels (inputs 1-16: high-level 1-8, AUX1-AUX4, S/PDIF L/R, Bluetooth L/R) an output of
// the position type starts with. Returns false and leaves the row alone for a type outside 0-24.
bool SpeakerDefaultMixRow(int type, std::span<std::uint8_t, 16> row);
// The same into units 33 (inputs 1-8) and 34 (inputs 9-16) of an output block.
bool ApplySpeakerDefaultMix(int type, OutputBlock& output);

// Start-up: initialises the position table, stores the twelve channel types, writes each output's
// default mix row for its type into CurrentImage and keeps a copy of the table (before any rule
// is applied) as SpeakerTypeDefaults.
void InitSpeakerPositionDefaults(const std::array<std::uint8_t, SpeakerChannelCount>& types);
