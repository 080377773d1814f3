#include "model/DropoutEdits.h"

#include <algorithm>
#include <span>

namespace {

bool Equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void WeighBlock(DropoutVerdict& v, int type, int channel, const PresetImage& confirmed,
                const PresetImage& editor, const PresetImage& readBack) {
    const auto c = ImageBlockBytes(confirmed, type, channel);
    const auto e = ImageBlockBytes(editor, type, channel);
    const auto r = ImageBlockBytes(readBack, type, channel);
    const long long units = static_cast<long long>(c.size() / UnitSize);
    bool differs = false;
    for (long long u = 0; u < units; ++u) {
        const auto cu = UnitOf(c, u);
        const auto eu = UnitOf(e, u);
        const auto ru = UnitOf(r, u);
        if (!Equal(ru, cu) && !Equal(ru, eu)) v.unchanged = false;
        if (!Equal(eu, ru)) differs = true;
        if (Equal(eu, cu)) continue;
        ++v.changes;
        if (!Equal(eu, ru)) ++v.unapplied;
    }
    if (differs) v.differing.emplace_back(type, channel);
}

}  // namespace

DropoutVerdict WeighDropout(const PresetImage& confirmed, const PresetImage& editor,
                            const PresetImage& readBack) {
    DropoutVerdict v;
    for (int i = 0; i < InputSlotCount; ++i)
        WeighBlock(v, BlockMusicInput, i, confirmed, editor, readBack);
    for (int j = 0; j < OutputBlockCount; ++j)
        WeighBlock(v, BlockOutput, j, confirmed, editor, readBack);
    return v;
}
