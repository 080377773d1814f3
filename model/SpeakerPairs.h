#pragma once
// Left/right pairs of channels that carry mirror-image speaker positions, for left/right linked
// editing. The tables are rebuilt on each use, on the user-interface thread.
#include <array>
#include <cstdint>

struct SpeakerPair {
    std::int32_t first;
    std::int32_t second;
    std::int32_t used;  // 0 or 1
};

constexpr int kSpeakerPairCount = 6;
using SpeakerPairRecords = std::array<SpeakerPair, kSpeakerPairCount>;

// Pairs as found, lower channel first; serves the test whether any pair exists.
extern SpeakerPairRecords SpeakerPairTable;
// The same pairs with the left channel first; serves the left/right copy.
extern SpeakerPairRecords LinkPairTable;

// Sets the used flag of every record to 0.
void ClearSpeakerPairs(SpeakerPairRecords& table);
// Fill their table from the channel types of the eight outputs; return 1 when a pair was found.
// Pairs past the sixth are dropped.
int BuildSpeakerPairs();
int BuildLinkPairs();
