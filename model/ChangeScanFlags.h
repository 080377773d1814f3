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

// While above 0 the change scan sends no unit (pending system and name writes still go). A
// handler that changes many units in one go holds it, so that each unit reaches the processor
// once with its final value rather than half-changed and then again.
extern std::atomic<int> ChangeScanHeld;

// Holds the change scan for its lifetime (user-interface thread).
class ChangeScanHold {
public:
    ChangeScanHold() { ++ChangeScanHeld; }
    ~ChangeScanHold() { --ChangeScanHeld; }
    ChangeScanHold(const ChangeScanHold&) = delete;
    ChangeScanHold& operator=(const ChangeScanHold&) = delete;
};
