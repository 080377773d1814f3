/*
 * Gives outputs their starting input mix by position type and performs the start-up fill of the
 * position table. The row function does the choosing, and the block function splits its sixteen
 * levels into two units of eight.
 */
#include "model/SpeakerDefaults.h"

#include <algorithm>
#include <mutex>

#include "model/SpeakerTypeTable.h"

static_assert(SpeakerChannelCount == kSpeakerChannelCount);
static_assert(OutputBlockCount == kSpeakerOutputCount);

namespace {

// Inputs are numbered 1-16 here, as the mixer shows them.
void Set(std::span<std::uint8_t, 16> row, std::initializer_list<int> inputs, std::uint8_t level) {
    for (int input : inputs) row[static_cast<std::size_t>(input - 1)] = level;
}

}  // namespace

bool SpeakerDefaultMixRow(int type, std::span<std::uint8_t, 16> row) {
    if (type < 0 || type > kMaxSpeakerType) return false;
    std::fill(row.begin(), row.end(), 0);
    if (type == 0) return true;
    // The chain depends on its order: 22 and 23 are caught here and in the next test, so the final
    // else is left with 24 alone.
    if (type <= 6 || type == 22) {
        Set(row, {1, 11}, 100);  // left
    } else if (type <= 12 || type == 23) {
        Set(row, {2, 12}, 100);  // right
    } else if (type <= 15) {
        Set(row, {3, 11}, 100);
    } else if (type <= 18) {
        Set(row, {4, 12}, 100);
    } else if (type <= 21) {
        Set(row, {1, 2, 11, 12}, 50);  // centre: half of each side
    } else {
        Set(row, {1, 2, 11, 12}, 100);  // one subwoofer for both sides
    }
    return true;
}

bool ApplySpeakerDefaultMix(int type, OutputBlock& output) {
    std::array<std::uint8_t, 16> row{};
    if (!SpeakerDefaultMixRow(type, row)) return false;
    std::copy_n(row.begin(), 8, output.mix1);
    std::copy_n(row.begin() + 8, 8, output.mix2);
    return true;
}

void InitSpeakerPositionDefaults(const std::array<std::uint8_t, SpeakerChannelCount>& types) {
    std::lock_guard lock(ModelMutex());
    // Has to come before the channel types are stored, because it overwrites the channel bytes as
    // well.
    InitSpeakerTypeTable();
    for (int c = 0; c < SpeakerChannelCount; ++c) SetChannelSpeakerType(c, types[c]);
    // An output whose type is outside 0-24 keeps the mix it had.
    for (int i = 0; i < OutputBlockCount; ++i)
        ApplySpeakerDefaultMix(types[i], CurrentImage.outputs[i]);
    SpeakerTypeDefaults = SpeakerTypeTable;
}
