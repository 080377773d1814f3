#include "model/SpeakerTypeTable.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t B = kSpeakerBlocked;
constexpr std::uint8_t T = kSpeakerTaken;
constexpr std::uint8_t F = kSpeakerFree;

using States = std::array<std::uint8_t, kSpeakerTypeCount>;

States CurrentStates() {
    States s{};
    for (int t = 0; t < kSpeakerTypeCount; ++t) s[t] = SpeakerTypeTable[t];
    return s;
}

std::string Describe(const States& s) {
    std::string out;
    for (int t = 0; t < kSpeakerTypeCount; ++t)
        out += std::to_string(t) + ":" + char('0' + s[t]) + " ";
    return out;
}

// Rebuilds the table from the given output types the way the view does after a device read.
void Rebuild(const std::array<int, kSpeakerChannelCount>& types) {
    InitSpeakerTypeTable();
    for (int c = 0; c < kSpeakerChannelCount; ++c) SetChannelSpeakerType(c, types[c]);
    ApplySpeakerTypeRules();
}

void RebuildOutputs(std::initializer_list<int> outputs) {
    std::array<int, kSpeakerChannelCount> types{};
    int c = 0;
    for (int t : outputs) types[c++] = t;
    Rebuild(types);
}

// Changing one channel's position as the view and the car picture do.
void ChangePosition(int channel, int type) {
    ReleaseSpeakerType(GetChannelSpeakerType(channel), channel);
    SetChannelSpeakerType(channel, type);
    TakeSpeakerType(type, 0);
}

}  // namespace

TEST(SpeakerTypeTable, InitSetsEveryByteFree) {
    SpeakerTypeTable.fill(0);
    InitSpeakerTypeTable();
    for (auto b : SpeakerTypeTable) EXPECT_EQ(b, kSpeakerFree);
}

TEST(SpeakerTypeTable, RuleTablesGiveTheExpectedStates) {
    struct Case {
        const char* name;
        std::array<int, kSpeakerChannelCount> types;
        States expected;
    };
    const Case cases[] = {
        {"start-up defaults", {6, 12, 15, 18, 22, 23, 0, 0}, {T, B, B, B, B, B, T, B, B, B, B, B, T,
                                                              B, B, T, B, B, T, F, F, F, T, T, B}},
        // The right side follows the left side's two-way split (MT over W).
        {"FL midrange tweeter and woofer",
         {4, 3, 0, 0, 0, 0, 0, 0},
         {T, B, B, T, T, B, B, B, B, F, F, B, B, F, F, F, F, F, F, F, F, F, F, F, F}},
        {"FL midrange woofer and tweeter",
         {5, 1, 0, 0, 0, 0, 0, 0},
         {T, T, B, B, B, T, B, F, B, B, B, F, B, F, F, F, F, F, F, F, F, F, F, F, F}},
        {"three-way left mirrored",
         {1, 2, 3, 0, 0, 0, 0, 0},
         {T, T, T, T, B, B, B, F, F, F, B, B, B, F, F, F, F, F, F, F, F, F, F, F, F}},
        {"rear tweeters, centre woofer, one subwoofer",
         {13, 16, 20, 24, 0, 0, 0, 0},
         {T, F, F, F, F, F, F, F, F, F, F, F, F, T, F, B, T, F, B, F, T, B, B, B, T}},
        {"no output without position",
         {6, 12, 15, 18, 19, 20, 22, 23},
         {F, B, B, B, B, B, T, B, B, B, B, B, T, B, B, T, B, B, T, T, T, B, T, T, B}},
    };
    for (const auto& c : cases) {
        Rebuild(c.types);
        EXPECT_EQ(CurrentStates(), c.expected) << c.name << "\n got " << Describe(CurrentStates())
                                               << "\nwant " << Describe(c.expected);
    }
}

TEST(SpeakerTypeTable, FullRangeReleasedWhileOtherSideKeepsItsFullRange) {
    RebuildOutputs({0, 0, 0, 0, 0, 0, 0, 0});
    ChangePosition(0, 6);
    EXPECT_EQ(SpeakerTypeTable[12], F);
    for (int t = 7; t <= 11; ++t) EXPECT_EQ(SpeakerTypeTable[t], B) << t;

    ChangePosition(1, 12);
    ChangePosition(0, 0);
    EXPECT_EQ(SpeakerTypeTable[6], F);
    for (int t = 1; t <= 5; ++t) EXPECT_EQ(SpeakerTypeTable[t], B) << t;
    for (int t = 7; t <= 11; ++t) EXPECT_EQ(SpeakerTypeTable[t], B) << t;

    // Once neither side has its full range, every front position is free again.
    ChangePosition(1, 0);
    for (int t = 1; t <= 12; ++t) EXPECT_EQ(SpeakerTypeTable[t], F) << t;
}

TEST(SpeakerTypeTable, SubwooferPairAndWholeSubwoofer) {
    RebuildOutputs({0, 0, 0, 0, 0, 0, 0, 0});
    ChangePosition(4, 22);
    EXPECT_EQ(SpeakerTypeTable[23], F);
    EXPECT_EQ(SpeakerTypeTable[24], B);

    ChangePosition(5, 23);
    ChangePosition(4, 0);
    EXPECT_EQ(SpeakerTypeTable[22], F);
    EXPECT_EQ(SpeakerTypeTable[24], B);

    ChangePosition(5, 0);
    EXPECT_EQ(SpeakerTypeTable[24], F);
    ChangePosition(6, 24);
    EXPECT_EQ(SpeakerTypeTable[22], B);
    EXPECT_EQ(SpeakerTypeTable[23], B);
    ChangePosition(6, 0);
    for (int t = 22; t <= 24; ++t) EXPECT_EQ(SpeakerTypeTable[t], F) << t;
}

TEST(SpeakerTypeTable, TypeZeroStateFollowsOutputsWithoutPosition) {
    RebuildOutputs({6, 12, 15, 18, 22, 23, 19, 0});
    EXPECT_EQ(SpeakerTypeTable[0], T);
    // Output 7 was the last one without a position.
    ChangePosition(7, 20);
    EXPECT_EQ(SpeakerTypeTable[0], F);
    ChangePosition(7, 0);
    EXPECT_EQ(SpeakerTypeTable[0], T);
    // Releasing type 0 for output 7 while output 6 also has none keeps it taken.
    ChangePosition(6, 0);
    ReleaseSpeakerType(0, 7);
    EXPECT_EQ(SpeakerTypeTable[0], T);
}

TEST(SpeakerTypeTable, TypesAboveTwentyFourChangeNothing) {
    RebuildOutputs({6, 200, 25, 0, 0, 0, 0, 0});
    const auto before = SpeakerTypeTable;
    EXPECT_EQ(SpeakerTypeTable[12], F);  // output 1's type 200 was skipped
    for (int type : {25, 26, 200, 255, -1}) {
        TakeSpeakerType(type, 1);
        ReleaseSpeakerType(type, 1);
    }
    EXPECT_EQ(SpeakerTypeTable, before);
}

TEST(SpeakerTypeTable, ChannelAccessOutsideTwelveChannels) {
    InitSpeakerTypeTable();
    const auto before = SpeakerTypeTable;
    SetChannelSpeakerType(12, 5);
    SetChannelSpeakerType(-1, 5);
    EXPECT_EQ(SpeakerTypeTable, before);
    EXPECT_EQ(GetChannelSpeakerType(12), 0);
    EXPECT_EQ(GetChannelSpeakerType(-1), 0);
    EXPECT_EQ(GetSpeakerSide(40), -1);
}

// Taking any position in an empty car and giving it up again leaves every position free.
TEST(SpeakerTypeTable, TakeThenReleaseRestoresAnEmptyCar) {
    for (int type = 1; type <= kMaxSpeakerType; ++type) {
        RebuildOutputs({0, 0, 0, 0, 0, 0, 0, 0});
        const States empty = CurrentStates();
        ChangePosition(0, type);
        EXPECT_EQ(SpeakerTypeTable[type], T) << type;
        ChangePosition(0, 0);
        EXPECT_EQ(CurrentStates(), empty) << "type " << type << ": " << Describe(CurrentStates());
    }
}

// Giving up a front midrange must not free a band that overlaps a role still taken on the other
// side: with FR-Midrange, FR-Woofer and FL-Tweeter taken, releasing FR-Midrange keeps the
// midrange tweeters (which overlap the tweeters) blocked on both sides.
TEST(SpeakerTypeTable, ReleasingMidrangeKeepsOverlapsOfMirroredRolesBlocked) {
    RebuildOutputs({8, 9, 1, 0, 0, 0, 0, 0});
    ChangePosition(0, 0);
    EXPECT_EQ(SpeakerTypeTable[4], B);
    EXPECT_EQ(SpeakerTypeTable[10], B);
    // Likewise the midrange woofers while a woofer is taken.
    RebuildOutputs({2, 7, 9, 0, 0, 0, 0, 0});
    ChangePosition(0, 0);
    EXPECT_EQ(SpeakerTypeTable[5], B);
    EXPECT_EQ(SpeakerTypeTable[11], B);
}

// Positions chosen one at a time through the menus (only entries shown free, or the channel's
// own) leave the same states as a rebuild from the resulting channel types.
TEST(SpeakerTypeTable, IncrementalChangesAgreeWithRebuild) {
    std::mt19937 rng(715);
    for (int run = 0; run < 500; ++run) {
        RebuildOutputs({0, 0, 0, 0, 0, 0, 0, 0});
        for (int step = 0; step < 30; ++step) {
            const int channel = static_cast<int>(rng() % kSpeakerOutputCount);
            // What the position menu offers this channel: its own type released first.
            const int own = GetChannelSpeakerType(channel);
            ReleaseSpeakerType(own, channel);
            SetChannelSpeakerType(channel, 0);
            TakeSpeakerType(0, 0);
            const auto menu = SpeakerTypeTable;
            ReleaseSpeakerType(0, channel);
            SetChannelSpeakerType(channel, own);
            TakeSpeakerType(own, 0);

            std::vector<int> offered{0};
            for (int t = 1; t <= kMaxSpeakerType; ++t) {
                if (menu[t] == kSpeakerFree) offered.push_back(t);
            }
            const int chosen = offered[rng() % offered.size()];
            ChangePosition(channel, chosen);

            const auto incremental = SpeakerTypeTable;
            std::array<int, kSpeakerChannelCount> types{};
            for (int c = 0; c < kSpeakerOutputCount; ++c) types[c] = GetChannelSpeakerType(c);
            Rebuild(types);
            ASSERT_EQ(CurrentStates(),
                      [&] {
                          States s{};
                          for (int t = 0; t < kSpeakerTypeCount; ++t) s[t] = incremental[t];
                          return s;
                      }())
                << "run " << run << " step " << step;
            SpeakerTypeTable = incremental;
        }
    }
}

TEST(SpeakerTypeTable, RemoveDuplicatesKeepsTheLowestChannel) {
    InitSpeakerTypeTable();
    const int types[kSpeakerChannelCount] = {6, 0, 6, 0, 12, 12, 6, 1, 0, 1, 0, 12};
    for (int c = 0; c < kSpeakerChannelCount; ++c) SetChannelSpeakerType(c, types[c]);
    EXPECT_EQ(RemoveDuplicateSpeakerTypes(), 1);
    const int expected[kSpeakerChannelCount] = {6, 0, 0, 0, 12, 0, 0, 1, 0, 0, 0, 0};
    for (int c = 0; c < kSpeakerChannelCount; ++c)
        EXPECT_EQ(GetChannelSpeakerType(c), expected[c]) << c;
    EXPECT_EQ(RemoveDuplicateSpeakerTypes(), 0);

    // Channels without a position are no duplicates.
    InitSpeakerTypeTable();
    for (int c = 0; c < kSpeakerChannelCount; ++c) SetChannelSpeakerType(c, c < 6 ? c + 1 : 0);
    EXPECT_EQ(RemoveDuplicateSpeakerTypes(), 0);
}

TEST(SpeakerTypeTable, AnyAssignedLooksAtTheOutputsOnly) {
    InitSpeakerTypeTable();
    for (int c = 0; c < kSpeakerChannelCount; ++c) SetChannelSpeakerType(c, 0);
    SetChannelSpeakerType(9, 3);
    EXPECT_EQ(AnySpeakerTypeAssigned(), 0);
    SetChannelSpeakerType(7, 24);
    EXPECT_EQ(AnySpeakerTypeAssigned(), 1);
}

TEST(SpeakerTypeTable, SidesPartnersAndGroups) {
    const int side[kSpeakerTypeCount] = {-1, 0, 0, 0, 0, 0, 0,  1,  1,  1, 1, 1, 1,
                                         0,  0, 0, 1, 1, 1, -1, -1, -1, 0, 1, -1};
    const int partner[kSpeakerTypeCount] = {-1, 7,  8,  9,  10, 11, 12, 1,  2,  3,  4,  5, 6,
                                            16, 17, 18, 13, 14, 15, -1, -1, -1, 23, 22, -1};
    for (int t = 0; t < kSpeakerTypeCount; ++t) {
        EXPECT_EQ(SpeakerTypeSide(t), side[t]) << t;
        EXPECT_EQ(SpeakerTypePartner(t), partner[t]) << t;
    }
    EXPECT_EQ(SpeakerTypeSide(25), -1);
    EXPECT_EQ(SpeakerTypePartner(25), -1);

    InitSpeakerTypeTable();
    const int types[kSpeakerChannelCount] = {1, 5, 6, 7, 19, 20, 21, 13, 14, 22, 23, 0};
    for (int c = 0; c < kSpeakerChannelCount; ++c) SetChannelSpeakerType(c, types[c]);
    EXPECT_EQ(GetSpeakerSide(3), 1);
    EXPECT_EQ(IsSameSpeakerGroup(0, 1), 1);  // 1 and 5
    EXPECT_EQ(IsSameSpeakerGroup(0, 2), 0);  // full range is in no group
    EXPECT_EQ(IsSameSpeakerGroup(0, 3), 0);  // other side
    EXPECT_EQ(IsSameSpeakerGroup(4, 5), 1);  // centre 19, 20
    EXPECT_EQ(IsSameSpeakerGroup(4, 6), 0);
    EXPECT_EQ(IsSameSpeakerGroup(7, 8), 1);   // rear left
    EXPECT_EQ(IsSameSpeakerGroup(9, 10), 0);  // subwoofers are no group
    EXPECT_EQ(IsSameSpeakerGroup(11, 11), 0);
}
