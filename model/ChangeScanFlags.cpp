/*
 * Defines the change scan's shared flags, which start at 0: nothing pending, nothing held.
 */
#include "model/ChangeScanFlags.h"

std::atomic<int> PresetEdited{0};
std::atomic<int> NameWritePending{0};
std::atomic<int> PendingSystemUnit5{0};
std::atomic<int> PendingSystemUnit2{0};
std::atomic<int> MixUnitsFirst{0};
std::atomic<int> ChangeScanHeld{0};
