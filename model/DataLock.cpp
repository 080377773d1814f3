/*
 * Stores the two lock flags, both clear from program start.
 */
#include "model/DataLock.h"

std::atomic<int> DataLocked{0};
std::atomic<int> DataUnlocked{0};
