#pragma once
// The data-lock state that travels with whole output blocks to the processor.
//
// While DataLocked is set, every whole output-0 block sent from the current image carries the
// lock marker and the lock code; while DataUnlocked is set it carries the "not locked" marker;
// with neither set the block goes out as the image holds it. The view sets them when locked data
// is loaded or unlocked; the frame builders read them on either thread.
#include <atomic>

extern std::atomic<int> DataLocked;
extern std::atomic<int> DataUnlocked;
