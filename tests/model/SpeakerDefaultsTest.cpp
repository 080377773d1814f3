/*
 * Checks the speaker defaults against literal tables: the mix row and crossover of each position
 * type, then the state of the global tables after InitParameterModel. The lookup tests work on
 * local blocks and also try types outside 0 to 24. The start-up test first fills globals with
 * stale values, so that a default counts only if start-up wrote it. The lock test changes the
 * shared image and runs start-up before and after itself.
 */
#include "model/SpeakerDefaults.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "model/ChannelSelection.h"
#include "model/ModeRowTable.h"
#include "model/OutputGroupLayout.h"
#include "model/OutputLock.h"
#include "model/SpeakerCrossoverDefaults.h"
#include "model/SpeakerPairs.h"
#include "model/SpeakerTypeTable.h"

namespace {

// Joins the two halves into one row: indexes 0-7 come from mix1 and 8-15 from mix2, so input 11 is
// mix2[2].
std::vector<int> MixOf(const OutputBlock& o) {
    std::vector<int> row(o.mix1, o.mix1 + 8);
    row.insert(row.end(), o.mix2, o.mix2 + 8);
    return row;
}

// Mix rows with the given inputs (1-16) at the level, the rest 0.
std::vector<int> Row(std::initializer_list<int> inputs, int level) {
    std::vector<int> row(16, 0);
    for (int i : inputs) row[i - 1] = level;
    return row;
}

}  // namespace

TEST(SpeakerDefaults, MixRowByPositionType) {
    struct Case {
        int firstType, lastType;
        std::vector<int> row;
    };
    // Both ends of a range are included, and together the ranges cover types 0 to 24 without a
    // gap. Types 19-21 and 24 use the same four inputs, but at 50 and 100.
    const Case cases[] = {
        {0, 0, Row({}, 0)},
        {1, 6, Row({1, 11}, 100)},
        {7, 12, Row({2, 12}, 100)},
        {13, 15, Row({3, 11}, 100)},
        {16, 18, Row({4, 12}, 100)},
        {19, 21, Row({1, 2, 11, 12}, 50)},
        {22, 22, Row({1, 11}, 100)},
        {23, 23, Row({2, 12}, 100)},
        {24, 24, Row({1, 2, 11, 12}, 100)},
    };
    for (const auto& c : cases) {
        for (int type = c.firstType; type <= c.lastType; ++type) {
            OutputBlock output{};
            // No expected row contains 77, so an input that was not written shows up. This also
            // proves that type 0 clears the row instead of leaving it alone.
            std::fill(std::begin(output.mix1), std::end(output.mix1), 77);
            std::fill(std::begin(output.mix2), std::end(output.mix2), 77);
            EXPECT_TRUE(ApplySpeakerDefaultMix(type, output));
            EXPECT_EQ(MixOf(output), c.row) << "type " << type;
        }
    }
    OutputBlock output{};
    // Marks the first and last input of the row. An unknown type must return false and leave both
    // marks, and the zeros between them, as they were.
    output.mix1[0] = 9;
    output.mix2[7] = 8;
    for (int type : {25, 255, -1}) {
        EXPECT_FALSE(ApplySpeakerDefaultMix(type, output));
        EXPECT_EQ(MixOf(output),
                  (std::vector<int>{9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8}));
    }
}

TEST(SpeakerDefaults, CrossoverByPositionType) {
    struct Xo {
        int hpf, hpfFamily, hpfSlope, lpf, lpfFamily, lpfSlope;
        // Compares all six values at once, so one wrong slope or family fails the type.
        bool operator==(const Xo&) const = default;
    };
    const Xo full{20, 2, 2, 20000, 2, 2}, tweeter{2200, 0, 0, 20000, 0, 0},
        mid{600, 2, 2, 1500, 2, 5}, woofer{20, 2, 2, 500, 2, 5}, midTweeter{600, 2, 2, 20000, 2, 2},
        midWoofer{20, 2, 2, 1600, 2, 2}, sideTweeter{2200, 2, 0, 20000, 2, 0},
        sub{20, 2, 2, 150, 2, 2};
    // The index is the position type. Type 13, for example, is sideTweeter, with a high-pass at
    // 2200, and types 22 to 24 share the 150 low-pass of sub.
    const Xo expected[25] = {
        full,   tweeter,     mid,       woofer, midTweeter,  midWoofer, full, tweeter,     mid,
        woofer, midTweeter,  midWoofer, full,   sideTweeter, woofer,    full, sideTweeter, woofer,
        full,   sideTweeter, woofer,    full,   sub,         sub,       sub};
    for (int type = 0; type <= 24; ++type) {
        const auto pair = SpeakerCrossoverDefaults(type);
        // Stops the test here on a missing pair, since the next lines dereference it.
        ASSERT_TRUE(pair.has_value()) << type;
        const Xo got{pair->hpfFrequency.get(), pair->hpfFamily, pair->hpfSlope,
                     pair->lpfFrequency.get(), pair->lpfFamily, pair->lpfSlope};
        EXPECT_EQ(got, expected[type]) << "type " << type;
        // These are exactly the types whose high-pass above is 2200, from either tweeter or
        // sideTweeter; the others, type 0 included, get kind 12.
        const bool tweeterKind = type == 1 || type == 7 || type == 13 || type == 16 || type == 19;
        EXPECT_EQ(SpeakerHpfHandleKind(type), tweeterKind ? 11 : 12) << type;
    }
    EXPECT_FALSE(SpeakerCrossoverDefaults(25).has_value());
    EXPECT_FALSE(SpeakerCrossoverDefaults(-1).has_value());
}

// After start the channel types, their device copies, the availability states, the default
// snapshot, the mix rows, the group layout, the pair tables, the mode rows and the channel
// selection are exactly the start-up defaults.
TEST(SpeakerDefaults, InitParameterModelSetsSpeakerDefaults) {
    // Leave stale state everywhere first.
    SpeakerTypeTable.fill(9);
    SpeakerTypeDefaults.fill(9);
    for (auto& rec : SpeakerPairTable) rec = {1, 2, 1};
    // The stale values differ from those expected below (1 against -1 here, then 2 against 6 and 4
    // against -1), so a field that start-up skipped would fail.
    OutputGroupLayout.centreFlag = 1;
    ModeTableSet.selected = 2;
    ChannelSelection.selected = 4;
    ChannelSelection.flags[3] = 1;

    InitParameterModel();

    const int types[12] = {6, 12, 15, 18, 22, 23, 0, 0, 0, 0, 0, 0};
    for (int c = 0; c < 12; ++c) EXPECT_EQ(GetChannelSpeakerType(c), types[c]) << c;
    // The device copy splits the twelve channels: unit 6 holds channels 0-7 and unit 7 holds
    // channels 8-11, which all have type 0.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(SystemUnit6.speakerType[i], types[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(SystemUnit7.speakerType[i], 0) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(SystemUnit7.zero[i], 0) << i;

    constexpr std::uint8_t B = kSpeakerBlocked, T = kSpeakerTaken, F = kSpeakerFree;
    // The index is the position type. Taken are exactly the types assigned above: 0, 6, 12, 15,
    // 18, 22 and 23. Types 1-5 are blocked beside 6, 7-11 beside 12, 13-14 beside 15 and 16-17
    // beside 18. None of 19-21 is assigned, so that group stays free, while 24 is blocked beside
    // 22 and 23.
    const std::uint8_t states[25] = {T, B, B, B, B, B, T, B, B, B, B, B, T,
                                     B, B, T, B, B, T, F, F, F, T, T, B};
    for (int t = 0; t < 25; ++t) EXPECT_EQ(SpeakerTypeTable[t], states[t]) << "type " << t;
    EXPECT_EQ(SpeakerTypeTable[25], F);

    // The snapshot has 26 state bytes followed by the twelve channel types, so channel 0 is at
    // index 26 and channel 11 at 37. Its states are all free, unlike those of the live table.
    for (int b = 0; b < 26; ++b) EXPECT_EQ(SpeakerTypeDefaults[b], F) << b;
    for (int c = 0; c < 12; ++c) EXPECT_EQ(SpeakerTypeDefaults[26 + c], types[c]) << c;

    // Each row follows from the output's type in the mix table: output 0 has type 6 and gets
    // inputs 1 and 11, output 4 has type 22 and gets the same pair, and outputs 6 and 7 have type
    // 0 and stay silent.
    const std::vector<int> rows[8] = {Row({1, 11}, 100), Row({2, 12}, 100), Row({3, 11}, 100),
                                      Row({4, 12}, 100), Row({1, 11}, 100), Row({2, 12}, 100),
                                      Row({}, 0),        Row({}, 0)};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(MixOf(CurrentImage.outputs[i]), rows[i]) << i;

    // 22 and 23 make a two-member subwoofer group; nothing else groups.
    EXPECT_EQ(OutputGroupLayout.minusFlag, 0);
    // Slots 4 and 5 hold their own output numbers, the two outputs given types 22 and 23.
    EXPECT_EQ(OutputGroupLayout.minusList[4], 4);
    EXPECT_EQ(OutputGroupLayout.minusList[5], 5);
    // In these flags -1 stands for no group, whereas the 0 in minusFlag above goes with a group
    // that exists.
    for (int flag : {OutputGroupLayout.centreFlag, OutputGroupLayout.frontLeftFlag,
                     OutputGroupLayout.frontRightFlag, OutputGroupLayout.rearLeftFlag,
                     OutputGroupLayout.rearRightFlag})
        EXPECT_EQ(flag, -1);

    for (const auto& rec : SpeakerPairTable) EXPECT_EQ(rec.used, 0);

    EXPECT_EQ(ModeTableSet.selected, 6);
    EXPECT_EQ(std::vector<int>(ModeTableSet.currentRow, ModeTableSet.currentRow + 7),
              (std::vector<int>{0, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(ModeTableSet.table2[1][0], 1);
    EXPECT_EQ(ChannelSelection.selected, -1);
    for (int f : ChannelSelection.flags) EXPECT_EQ(f, 0);

    EXPECT_EQ(AnyOutputLocked(), 0);
}

TEST(OutputLock, AnyOutputLockedFollowsTheLockBytes) {
    InitParameterModel();
    EXPECT_EQ(AnyOutputLocked(), 0);
    // One locked output out of all of them is enough for the answer to be 1.
    CurrentImage.outputs[5].lockByte = LockedMark;
    EXPECT_EQ(AnyOutputLocked(), 1);
    // The data-lock marker of output 0 is not a lock byte.
    CurrentImage.outputs[5].lockByte = UnlockedMark;
    // Output 5 is already unlocked again, so only this marker could still make the answer 1.
    CurrentImage.outputs[0].lockMarker = LockedMark;
    EXPECT_EQ(AnyOutputLocked(), 0);

    // Sets every output's lock byte, whatever it held before, and 0 clears them all in the same
    // way.
    SetOutputsLocked(1);
    for (const auto& o : CurrentImage.outputs) EXPECT_EQ(o.lockByte, LockedMark);
    EXPECT_EQ(AnyOutputLocked(), 1);
    SetOutputsLocked(0);
    for (const auto& o : CurrentImage.outputs) EXPECT_EQ(o.lockByte, UnlockedMark);
    EXPECT_EQ(AnyOutputLocked(), 0);
    // The image is shared by the tests of this process, so start-up runs again after it was
    // altered here.
    InitParameterModel();
}
