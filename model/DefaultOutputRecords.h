#pragma once
// The default output channels from which the view restores outputs (the data-lock reset): every
// band at its ISO third-octave frequency and flat, level 0 dB, limiter 420/20/20, not locked,
// and per record a speaker type, a crossover and a mix of the inputs. Record r is meant for
// output r; records 8-11 are spares nothing applies.
#include "model/DataDefine.h"

#include <array>

inline constexpr int DefaultOutputRecordCount = 12;

extern const std::array<OutputBlock, DefaultOutputRecordCount> DefaultOutputRecords;

// Record r, or nullptr when r is not 0-11.
const OutputBlock* DefaultOutputRecord(int r) noexcept;

// Copies records 0-7 into outputs 0-7 of the image; nothing else of the image changes.
// The caller holds ModelMutex() when the image is shared.
void ApplyDefaultOutputRecords(PresetImage& image) noexcept;
