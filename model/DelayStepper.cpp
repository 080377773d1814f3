#include "model/DelayStepper.h"

#include <algorithm>

#include "platform/Text.h"

namespace {

// The distances assume a fixed cabin temperature, not the temperature of an edit.
constexpr double kTemperature = 75.0;
constexpr double kMetresToInches = 3.2808 * 12.0;
constexpr double kInchesPerMetre = 39.3696;

// 346 m/s; the inch value of the 20 ms point is taken at 346.4 m/s.
double SoundSpeed() {
    return 331.0 + 0.6 * (kTemperature - 50.0);
}
double SoundSpeedAtFull() {
    return 331.4 + 0.6 * (kTemperature - 50.0);
}

// The whole number the delay field shows ("%0.0f"), so that a step always changes what is shown.
double Shown(double value) {
    double shown = 0.0;
    platform::parseNumber(platform::formatFixed(value, 0), &shown);
    return shown;
}

double ShownCm(int steps) {
    return Shown(SoundSpeed() / 1000.0 * DelayCodeToMs(steps) * 100.0);
}

double ShownInch(int steps) {
    const double speed = steps < kDelayMaxSteps ? SoundSpeed() : SoundSpeedAtFull();
    return Shown(speed / 1000.0 * DelayCodeToMs(steps) * kMetresToInches);
}

// Walks from steps in the direction of delta to the first code whose shown distance differs from
// the starting one by a whole unit; stops at the ends of the range.
int Walk(int steps, int delta, double (*shown)(int)) {
    const double start = shown(steps);
    int s = steps + delta;
    for (;;) {
        const double diff = shown(s) - start;
        if ((delta > 0 && diff >= 1.0) || (delta < 0 && diff <= -1.0)) return s;
        s += delta;
        if (s >= kDelayMaxSteps) return kDelayMaxSteps;
        if (s < 0) return 0;
    }
}

// Bad codes from the device or a file are taken at the nearest end; a huge delta cannot overflow.
bool Prepare(int* steps, int* delta) {
    *steps = std::clamp(*steps, 0, kDelayMaxSteps);
    *delta = std::clamp(*delta, -kDelayMaxSteps, kDelayMaxSteps);
    if (*delta == 0) return false;
    if (*delta > 0 && *steps == kDelayMaxSteps) return false;
    if (*delta < 0 && *steps == 0) return false;
    return true;
}

}  // namespace

int DelayStepsStepCm(int steps, int delta) {
    if (!Prepare(&steps, &delta)) return steps;
    return std::clamp(Walk(steps, delta, ShownCm), 0, kDelayMaxSteps);
}

int DelayStepsStepInch(int steps, int delta) {
    if (!Prepare(&steps, &delta)) return steps;
    int s = Walk(steps, delta, ShownInch);
    if (s > 0 && s < kDelayMaxSteps) {
        // Land on the step that best matches the whole inch, at the speed of the 20 ms point.
        s = DelayMsToCode(ShownInch(s) / kInchesPerMetre * 1000.0 / SoundSpeedAtFull());
    }
    return std::clamp(s, 0, kDelayMaxSteps);
}
