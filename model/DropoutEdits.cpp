/*
 * Compares preset images unit by unit to tell the editor's changes from the processor's own state
 * after a lost link. WeighDropout gathers counts, blocks and units in one verdict, and
 * AsIfReadBack then uses its unit list to correct the loaded image. AddViewSettled and
 * WithoutViewSettled form a second pair: the first records what the view wrote, the second takes
 * those writes out of an editor image.
 */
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
    const long long units = static_cast<long long>(c.size() / UnitSize);
    bool unapplied = false;
    for (long long u = 0; u < units; ++u) {
        const auto eu = UnitOf(e, u);
        const auto ru = UnitOf(r, u);
        // Tested before the skip below, so units the editor never touched count as well. With
        // confirmed 5 and editor 7, a read-back of 5 or 7 leaves the verdict unchanged, while 9
        // clears it.
        if (!Equal(ru, UnitOf(c, u)) && !Equal(ru, eu)) v.unchanged = false;
        if (Equal(eu, UnitOf(l, u))) continue;
        ++v.changes;
        if (Equal(eu, ru)) continue;
        ++v.unapplied;
        unapplied = true;
        v.unappliedUnits.push_back({type, channel, static_cast<int>(u)});
    }
    // Added after the loop, so a block with several unapplied units is listed once.
    if (unapplied) v.differing.emplace_back(type, channel);
}

// Calls `f(type, channel)` for each block a read-back brings.
template <typename F>
void ForEachReadBlock(F&& f) {
    for (int i = 0; i < InputSlotCount; ++i) f(BlockMusicInput, i);
    for (int j = 0; j < OutputBlockCount; ++j) f(BlockOutput, j);
}

}  // namespace

DropoutVerdict WeighDropout(const PresetImage& confirmed, const PresetImage& loaded,
                            const PresetImage& editor, const PresetImage& readBack) {
    DropoutVerdict v;
    for (int i = 0; i < InputSlotCount; ++i)
        WeighBlock(v, BlockMusicInput, i, confirmed, loaded, editor, readBack);
    for (int j = 0; j < OutputBlockCount; ++j)
        WeighBlock(v, BlockOutput, j, confirmed, loaded, editor, readBack);
    return v;
}

PresetImage AsIfReadBack(PresetImage loaded, const DropoutVerdict& verdict,
                         const PresetImage& readBack) {
    for (const auto& [type, channel, unit] : verdict.unappliedUnits) {
        const auto from = ImageUnitBytes(readBack, type, channel, unit);
        const auto to = ImageUnitBytes(loaded, type, channel, unit);
        // An address that yields no bytes, or sizes that differ, is skipped so the copy cannot run
        // past the target.
        if (!from.empty() && to.size() == from.size())
            std::copy(from.begin(), from.end(), to.begin());
    }
    return loaded;
}

void AddViewSettled(ViewSettled& settled, const PresetImage& before, const PresetImage& after) {
    ForEachReadBlock([&](int type, int channel) {
        const auto b = ImageBlockBytes(before, type, channel);
        const auto a = ImageBlockBytes(after, type, channel);
        const auto kb = ImageBlockBytes(settled.before, type, channel);
        const auto ka = ImageBlockBytes(settled.after, type, channel);
        const long long units = static_cast<long long>(b.size() / UnitSize);
        for (long long u = 0; u < units; ++u) {
            if (Equal(UnitOf(b, u), UnitOf(a, u))) continue;
            // Written over the view's own earlier write: the bytes before that one stand.
            const bool overOwn =
                !Equal(UnitOf(kb, u), UnitOf(ka, u)) && Equal(UnitOf(b, u), UnitOf(ka, u));
            // View writes 1 to 2 and then 2 to 3 are kept as before 1, after 3. If the user set 5
            // in between and the view then wrote 6, the pair restarts as before 5, after 6.
            if (!overOwn) std::ranges::copy(UnitOf(b, u), UnitOf(kb, u).begin());
            std::ranges::copy(UnitOf(a, u), UnitOf(ka, u).begin());
        }
    });
}

PresetImage WithoutViewSettled(PresetImage editor, const ViewSettled& settled) {
    ForEachReadBlock([&](int type, int channel) {
        const auto e = ImageBlockBytes(editor, type, channel);
        const auto kb = ImageBlockBytes(settled.before, type, channel);
        const auto ka = ImageBlockBytes(settled.after, type, channel);
        const long long units = static_cast<long long>(e.size() / UnitSize);
        for (long long u = 0; u < units; ++u) {
            const auto kbu = UnitOf(kb, u);
            // An equal pair means no view write is on record, or that the view ended where it
            // began. An editor unit that differs from the view's last bytes was changed since and
            // stays.
            if (Equal(kbu, UnitOf(ka, u)) || !Equal(UnitOf(e, u), UnitOf(ka, u))) continue;
            std::ranges::copy(kbu, UnitOf(e, u).begin());
        }
    });
    return editor;
}
