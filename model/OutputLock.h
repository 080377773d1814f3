#pragma once
// The lock bytes of the outputs in CurrentImage (byte #289 of each output block).
#include <QString>

// 1 when the lock byte of any of the eight outputs is 33 (locked), else 0.
int AnyOutputLocked();
// Sets the lock byte of all eight outputs to 33 when flag is non-zero, else to 32.
void SetOutputsLocked(int flag);
// The code the outputs were locked with (output 1's, trimmed).
QString OutputLockCode();
