#include "model/DropoutEdits.h"

#include <algorithm>
#include <span>

namespace {

bool Equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void WeighBlock(DropoutVerdict& v, int type, int channel, const PresetImage& confirmed,
                const PresetImage& loaded, const PresetImage& editor, const PresetImage& readBack) {
    const auto c = ImageBlockBytes(confirmed, type, channel);
    const auto l = ImageBlockBytes(loaded, type, channel);
    const auto e = ImageBlockBytes(editor, type, channel);
    const auto r = ImageBlockBytes(readBack, type, channel);
    const auto after = ImageBlockBytes(v.loadedAfter, type, channel);
    const long long units = static_cast<long long>(c.size() / UnitSize);
    bool unapplied = false;
    for (long long u = 0; u < units; ++u) {
        const auto eu = UnitOf(e, u);
        const auto ru = UnitOf(r, u);
        if (!Equal(ru, UnitOf(c, u)) && !Equal(ru, eu)) v.unchanged = false;
        if (Equal(eu, UnitOf(l, u))) continue;
        ++v.changes;
        if (Equal(eu, ru)) continue;
        ++v.unapplied;
        unapplied = true;
        std::copy(ru.begin(), ru.end(), UnitOf(after, u).begin());
    }
    if (unapplied) v.differing.emplace_back(type, channel);
}

}  // namespace

DropoutVerdict WeighDropout(const PresetImage& confirmed, const PresetImage& loaded,
                            const PresetImage& editor, const PresetImage& readBack) {
    DropoutVerdict v;
    v.loadedAfter = editor;
    for (int i = 0; i < InputSlotCount; ++i)
        WeighBlock(v, BlockMusicInput, i, confirmed, loaded, editor, readBack);
    for (int j = 0; j < OutputBlockCount; ++j)
        WeighBlock(v, BlockOutput, j, confirmed, loaded, editor, readBack);
    return v;
}
