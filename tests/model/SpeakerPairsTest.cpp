/*
 * Writes speaker types into the shared channel table, lets BuildSpeakerPairs or BuildLinkPairs
 * search it, and compares the used entries of the global record tables with the expected channel
 * pairs. The builders return 1 when a pair was found and 0 otherwise. Types must be set before a
 * build, since the record tables keep the last result.
 */
#include "model/SpeakerPairs.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/SpeakerTypeTable.h"

namespace {

struct Pair {
    int first, second;
    bool operator==(const Pair&) const = default;
};

// Initialising first gives channels beyond the list their start value instead of the previous
// test's types.
void SetChannels(std::initializer_list<int> types) {
    InitSpeakerTypeTable();
    int c = 0;
    for (int t : types) SetChannelSpeakerType(c++, t);
}

std::vector<Pair> Used(const SpeakerPairRecords& table) {
    std::vector<Pair> out;
    for (const auto& rec : table) {
        if (rec.used) out.push_back({rec.first, rec.second});
    }
    return out;
}

}  // namespace

TEST(SpeakerPairs, LinkPairsPutTheLeftChannelFirst) {
    SetChannels({6, 0, 0, 0, 0, 12, 0, 0});
    EXPECT_EQ(BuildSpeakerPairs(), 1);
    EXPECT_EQ(BuildLinkPairs(), 1);
    EXPECT_EQ(Used(SpeakerPairTable), (std::vector<Pair>{{0, 5}}));
    EXPECT_EQ(Used(LinkPairTable), (std::vector<Pair>{{0, 5}}));

    SetChannels({12, 0, 0, 6, 0, 0, 0, 0});
    BuildSpeakerPairs();
    BuildLinkPairs();
    // Type 12 on channel 0 partners type 6 on channel 3: the speaker table keeps the lower channel
    // first, the link table turns the pair to {3, 0} because 6 is the left type.
    EXPECT_EQ(Used(SpeakerPairTable), (std::vector<Pair>{{0, 3}}));
    EXPECT_EQ(Used(LinkPairTable), (std::vector<Pair>{{3, 0}}));
}

TEST(SpeakerPairs, EveryPartnerKindPairsFromTheLowerChannel) {
    // 23 pairs with 22, 16 with 13 and 2 with 8, while 21 and 24 have no partner. Records follow
    // the lower channel of each pair, 0, 1, 2, and each is then turned left side first.
    SetChannels({23, 16, 2, 22, 13, 8, 21, 24});
    EXPECT_EQ(BuildLinkPairs(), 1);
    EXPECT_EQ(Used(LinkPairTable), (std::vector<Pair>{{3, 0}, {4, 1}, {2, 5}}));
}

TEST(SpeakerPairs, NoPairAndStaleRecordsCleared) {
    SetChannels({6, 12, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(BuildSpeakerPairs(), 1);
    ASSERT_EQ(BuildLinkPairs(), 1);
    // 6, 1 and 2 lack their partners 12, 7 and 8 here, so the record {0, 1} of the first build has
    // to disappear.
    SetChannels({6, 19, 20, 21, 24, 0, 1, 2});
    EXPECT_EQ(BuildSpeakerPairs(), 0);
    EXPECT_EQ(BuildLinkPairs(), 0);
    EXPECT_TRUE(Used(SpeakerPairTable).empty());
    EXPECT_TRUE(Used(LinkPairTable).empty());
}

TEST(SpeakerPairs, PairsPastTheSixthAreDropped) {
    // Seven channels of type 1 all match the 7 on channel 7; the seventh candidate, {6, 7}, finds
    // no record left.
    SetChannels({1, 1, 1, 1, 1, 1, 1, 7});
    EXPECT_EQ(BuildSpeakerPairs(), 1);
    EXPECT_EQ(Used(SpeakerPairTable),
              (std::vector<Pair>{{0, 7}, {1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}}));
}

// Channels 8-11 have no output behind them: a caller that stores only the outputs leaves them at
// 3 after initialisation, and even real types there must not yield a pair.
TEST(SpeakerPairs, SearchStaysWithinTheEightOutputs) {
    SetChannels({9, 0, 0, 0, 0, 0, 0, 0});  // channels 8-11 keep 3 (FL-Woofer)
    EXPECT_EQ(BuildSpeakerPairs(), 0);
    EXPECT_EQ(BuildLinkPairs(), 0);

    SetChannels({0, 0, 0, 0, 0, 0, 0, 6, 12, 12, 0, 0});
    EXPECT_EQ(BuildSpeakerPairs(), 0);
}
