#pragma once
// Flags that steer the change scan. The user-interface thread sets them, the I/O worker's change
// scan reads and clears them; each is one int written whole.
#include <atomic>

// The current preset differs from what was last read, stored or saved: set by the scan whenever
// it returns a unit frame and by a whole music or output block write from the current image.
extern std::atomic<int> PresetEdited;
// The current preset's name is to be written.
extern std::atomic<int> NameWritePending;
// System units 5 and 2 are to be sent by the next change scan.
extern std::atomic<int> PendingSystemUnit5;
extern std::atomic<int> PendingSystemUnit2;
// The scan looks at an output's mix units (33, 34) before its crossover unit (32).
extern std::atomic<int> MixUnitsFirst;
