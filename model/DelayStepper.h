#pragma once
// Stepping a delay in whole centimetres or whole inches, for the delay spin buttons. A delay code
// counts steps of 1/48 ms from 0 to kDelayMaxSteps = 960 (20 ms).

#include "model/Conversions.h"

// The next delay code, moving from `steps` in the direction of `delta`, at which the distance
// shown in whole centimetres changes. From 960 upward or 0 downward the code is returned as it is;
// a direction of 0 returns it too. A code outside 0-960 is taken as the nearest end of that range;
// the result always lies within 0-960.
int DelayStepsStepCm(int steps, int delta);

// The same for whole inches; a code found strictly inside the range is moved to the step that
// best matches the whole inch reached.
int DelayStepsStepInch(int steps, int delta);
