/*
 * Looks up the starting crossover of a position type in a constant table and chooses the high-pass
 * handle kind by a separate case list. Neither function keeps state.
 */
#include "model/SpeakerCrossoverDefaults.h"

#include <array>

namespace {

struct Crossover {
    std::uint16_t hpfHz;
    std::uint8_t hpfFamily, hpfSlope;
    std::uint16_t lpfHz;
    std::uint8_t lpfFamily, lpfSlope;
};

// Families: 0 Linkwitz-Riley, 1 Butterworth, 2 Bessel.
constexpr Crossover kFull{20, 2, 2, 20000, 2, 2};
constexpr Crossover kTweeter{2200, 0, 0, 20000, 0, 0};
constexpr Crossover kMidrange{600, 2, 2, 1500, 2, 5};
constexpr Crossover kWoofer{20, 2, 2, 500, 2, 5};
constexpr Crossover kMidTweeter{600, 2, 2, 20000, 2, 2};
constexpr Crossover kMidWoofer{20, 2, 2, 1600, 2, 2};
// Same 2200 Hz high-pass corner as kTweeter, but Bessel instead of Linkwitz-Riley.
constexpr Crossover kSideTweeter{2200, 2, 0, 20000, 2, 0};
constexpr Crossover kSubwoofer{20, 2, 2, 150, 2, 2};

// The entry order is the key: type 14 reads the second entry of the 13-15 row, kWoofer. A missing
// entry would still compile and leave zeros at the end.
constexpr std::array<Crossover, 25> kByType = {
    kFull,                                                                 // 0
    kTweeter,     kMidrange,  kWoofer,    kMidTweeter, kMidWoofer, kFull,  // 1-6
    kTweeter,     kMidrange,  kWoofer,    kMidTweeter, kMidWoofer, kFull,  // 7-12
    kSideTweeter, kWoofer,    kFull,                                       // 13-15
    kSideTweeter, kWoofer,    kFull,                                       // 16-18
    kSideTweeter, kWoofer,    kFull,                                       // 19-21
    kSubwoofer,   kSubwoofer, kSubwoofer,                                  // 22-24
};

}  // namespace

std::optional<HpfLpfPair> SpeakerCrossoverDefaults(int type) {
    // Tested before the cast, which would turn a negative type into a huge index.
    if (type < 0 || type >= static_cast<int>(kByType.size())) return std::nullopt;
    const Crossover& c = kByType[static_cast<std::size_t>(type)];
    HpfLpfPair pair{};
    pair.hpfFrequency.set(c.hpfHz);
    pair.hpfFamily = c.hpfFamily;
    pair.hpfSlope = c.hpfSlope;
    pair.lpfFrequency.set(c.lpfHz);
    pair.lpfFamily = c.lpfFamily;
    pair.lpfSlope = c.lpfSlope;
    return pair;
}

// The listed types are exactly those whose table entry has the 2200 Hz high-pass, so the two lists
// go together.
int SpeakerHpfHandleKind(int type) {
    switch (type) {
        case 1:
        case 7:
        case 13:
        case 16:
        case 19:
            return 11;
        default:
            return 12;
    }
}
