#pragma once
// The crossover an output starts with when it is given a speaker position: high-pass and
// low-pass frequency, family and slope by position type.
#include <optional>

#include "model/DataDefine.h"

// The crossover of position type 0-24; nothing for any other type.
std::optional<HpfLpfPair> SpeakerCrossoverDefaults(int type);

// Drag-handle kind of the high-pass for a position type: 11 for the tweeter positions 1, 7, 13,
// 16 and 19, else 12.
int SpeakerHpfHandleKind(int type);
