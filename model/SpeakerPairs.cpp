#include "model/SpeakerPairs.h"

#include <utility>

#include "model/SpeakerTypeTable.h"

SpeakerPairRecords SpeakerPairTable{};
SpeakerPairRecords LinkPairTable{};

namespace {

// Only the eight outputs take part: channels 8-11 have no output object, and the callers index
// the outputs and the eight-entry link group table with what is found here.
int FindPairs(SpeakerPairRecords& table) {
    ClearSpeakerPairs(table);
    int found = 0;
    for (int i = 0; i < kSpeakerOutputCount - 1; ++i) {
        const int partner = SpeakerTypePartner(GetChannelSpeakerType(i));
        if (partner < 0) continue;
        for (int j = i + 1; j < kSpeakerOutputCount; ++j) {
            if (GetChannelSpeakerType(j) != partner) continue;
            for (auto& rec : table) {
                if (rec.used == 0) {
                    rec = {i, j, 1};
                    found = 1;
                    break;
                }
            }
            break;
        }
    }
    return found;
}

}  // namespace

void ClearSpeakerPairs(SpeakerPairRecords& table) {
    for (auto& rec : table) rec.used = 0;
}

int BuildSpeakerPairs() {
    return FindPairs(SpeakerPairTable);
}

int BuildLinkPairs() {
    if (!FindPairs(LinkPairTable)) return 0;
    for (auto& rec : LinkPairTable) {
        if (rec.used != 0 && GetSpeakerSide(rec.first) == 1) std::swap(rec.first, rec.second);
    }
    return 1;
}
