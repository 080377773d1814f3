#include "model/DelayStepper.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/Text.h"

namespace {

// The whole centimetres and inches the delay field shows for a code, as the display formats them
// (346 m/s; 346.4 m/s for the inch value at the 20 ms end).
double ShownWhole(double value) {
    double shown = -1;
    EXPECT_TRUE(platform::parseNumber(platform::formatFixed(value, 0), &shown));
    return shown;
}
double Ms(int s) {
    return s == 960 ? 20.0 : s / 48.0;
}
double ShownCm(int s) {
    return ShownWhole(0.346 * Ms(s) * 100.0);
}
double ShownInch(int s) {
    return ShownWhole((s < 960 ? 0.346 : 0.3464) * Ms(s) * 3.2808 * 12.0);
}

}  // namespace

TEST(DelayStepper, CentimetreSteps) {
    struct Case {
        int steps, delta, expected;
    };
    for (const Case c :
         {Case{100, 1, 101}, Case{100, -1, 99}, Case{958, 1, 960}, Case{959, -1, 957},
          Case{960, 1, 960}, Case{0, -1, 0}, Case{0, 1, 1}, Case{960, -1, 959}}) {
        EXPECT_EQ(DelayStepsStepCm(c.steps, c.delta), c.expected) << c.steps << " " << c.delta;
    }
}

TEST(DelayStepper, InchSteps) {
    struct Case {
        int steps, delta, expected;
    };
    for (const Case c : {Case{0, 1, 4}, Case{100, 1, 102}, Case{100, -1, 95}, Case{958, 1, 960},
                         Case{960, -1, 957}, Case{960, 1, 960}, Case{0, -1, 0}}) {
        EXPECT_EQ(DelayStepsStepInch(c.steps, c.delta), c.expected) << c.steps << " " << c.delta;
    }
}

// Every code, both directions, both units: the result lies in range, moves the way asked (unless
// already at that end) and shows a different whole distance. The centimetre stepper stops at the
// first such code.
TEST(DelayStepper, ExhaustiveWalkNeverSticksOrMovesBack) {
    for (int s = 0; s <= kDelayMaxSteps; ++s) {
        const int up = DelayStepsStepCm(s, 1);
        const int down = DelayStepsStepCm(s, -1);
        if (s < kDelayMaxSteps) {
            ASSERT_GT(up, s) << "cm up from " << s;
            ASSERT_LE(up, kDelayMaxSteps);
            if (up < kDelayMaxSteps) {
                EXPECT_GE(ShownCm(up), ShownCm(s) + 1) << s;
                EXPECT_EQ(ShownCm(up - 1), ShownCm(s)) << s;
            }
        } else {
            EXPECT_EQ(up, s);
        }
        if (s > 0) {
            ASSERT_LT(down, s) << "cm down from " << s;
            ASSERT_GE(down, 0);
            if (down > 0) {
                EXPECT_LE(ShownCm(down), ShownCm(s) - 1) << s;
                EXPECT_EQ(ShownCm(down + 1), ShownCm(s)) << s;
            }
        } else {
            EXPECT_EQ(down, s);
        }

        const int inchUp = DelayStepsStepInch(s, 1);
        const int inchDown = DelayStepsStepInch(s, -1);
        if (s < kDelayMaxSteps) {
            ASSERT_GT(inchUp, s) << "inch up from " << s;
            ASSERT_LE(inchUp, kDelayMaxSteps);
            EXPECT_GT(ShownInch(inchUp), ShownInch(s)) << s;
        } else {
            EXPECT_EQ(inchUp, s);
        }
        if (s > 0) {
            ASSERT_LT(inchDown, s) << "inch down from " << s;
            ASSERT_GE(inchDown, 0);
            if (inchDown > 0) {
                EXPECT_LT(ShownInch(inchDown), ShownInch(s)) << s;
            }
        } else {
            EXPECT_EQ(inchDown, s);
        }
    }
}

// Holding a spin button walks the whole range in both units and in both directions.
TEST(DelayStepper, HeldButtonCrossesTheRange) {
    for (auto step : {DelayStepsStepCm, DelayStepsStepInch}) {
        int s = 0, presses = 0;
        while (s < kDelayMaxSteps && presses++ < 1000) s = step(s, 1);
        EXPECT_EQ(s, kDelayMaxSteps);
        presses = 0;
        while (s > 0 && presses++ < 1000) s = step(s, -1);
        EXPECT_EQ(s, 0);
    }
}

TEST(DelayStepper, BadCodesAndDirections) {
    for (auto step : {DelayStepsStepCm, DelayStepsStepInch}) {
        EXPECT_EQ(step(500, 0), 500);
        EXPECT_EQ(step(1200, 1), kDelayMaxSteps);
        EXPECT_EQ(step(-30, -1), 0);
        EXPECT_EQ(step(-30, 0), 0);
        EXPECT_EQ(step(1200, -1), step(kDelayMaxSteps, -1));
        EXPECT_EQ(step(INT_MAX, INT_MAX), kDelayMaxSteps);
        EXPECT_EQ(step(INT_MIN, INT_MIN), 0);
        EXPECT_EQ(step(0, INT_MAX), kDelayMaxSteps);
        EXPECT_EQ(step(kDelayMaxSteps, INT_MIN), 0);
    }
}
