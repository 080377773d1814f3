/*
 * Checks the frequency grid and the Q table twice each: selected entries against exact values,
 * then the whole table against its formula, rounding and direction. The exact entries catch shifts
 * that the tolerances of the second pass would let through.
 */
#include "model/Tables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct GridPoint {
    int index;
    double hz;
};

TEST(FrequencyGrid, HoldsEveryKnownPoint) {
    const GridPoint known[] = {{0, 19.7},   {1, 20.3},   {2, 20.9},   {10, 26.3},   {24, 39.4},
                               {48, 78.7},  {56, 99.2},  {57, 102},   {58, 105},    {72, 158},
                               {96, 315},   {120, 630},  {135, 972},  {136, 1000},  {137, 1030},
                               {160, 2000}, {168, 2520}, {192, 5000}, {216, 10079}, {239, 19585},
                               {240, 20000}};
    for (const GridPoint& p : known) {
        EXPECT_DOUBLE_EQ(FrequencyGrid[p.index], p.hz) << "index " << p.index;
    }
}

TEST(FrequencyGrid, RisesInTwentyFourthOctavesWithDisplayRounding) {
    for (int i = 0; i < kFrequencyGridSize; ++i) {
        const double f = FrequencyGrid[i];
        if (i > 0) {
            EXPECT_LT(FrequencyGrid[i - 1], f) << "index " << i;
        }
        // One decimal below 100 Hz, whole hertz from 100 Hz on.
        const double scaled = f < 100 ? f * 10 : f;
        // The tolerance only absorbs binary noise: 20.3 times 10 need not be exactly 203.
        EXPECT_NEAR(scaled, std::round(scaled), 1e-9) << "index " << i;
        // Close to the nominal progression everywhere.
        const double nominal = 19.7 * std::pow(2.0, i / 24.0);
        // The last entry sets the scale of this limit: index 240 gives 19.7 * 1024 = 20172.8, and
        // the table's 20000 lies about 0.9 percent below it.
        EXPECT_LT(std::fabs(f / nominal - 1.0), 0.012) << "index " << i;
    }
}

TEST(QTable, HoldsEveryKnownValue) {
    EXPECT_DOUBLE_EQ(QTable[0], 28.852);
    EXPECT_DOUBLE_EQ(QTable[1], 24.043);
    EXPECT_DOUBLE_EQ(QTable[2], 20.608);
    EXPECT_DOUBLE_EQ(QTable[52], 2.515);
    EXPECT_DOUBLE_EQ(QTable[295], 0.404);
}

TEST(QTable, EveryEntryIsTheQOfItsBandwidthToThreeDecimals) {
    for (int i = 0; i < kQTableSize; ++i) {
        // Bandwidth in octaves: index 0 is 0.05 and index 295 is 3.00, where sqrt(8) / 7 gives the
        // 0.404 expected above.
        const double n = 0.05 + 0.01 * i;
        const double q = std::sqrt(std::pow(2.0, n)) / (std::pow(2.0, n) - 1.0);
        // Half a unit of the third decimal, plus a little for floating-point error.
        EXPECT_NEAR(QTable[i], q, 0.0005 + 1e-12) << "index " << i;
        EXPECT_NEAR(QTable[i] * 1000, std::round(QTable[i] * 1000), 1e-6) << "index " << i;
        if (i > 0) {
            EXPECT_LT(QTable[i], QTable[i - 1]) << "index " << i;
        }
    }
}

}  // namespace
