#include "model/EditLedger.h"

#include <algorithm>
#include <initializer_list>
#include <span>

namespace {

using Sizes = std::initializer_list<int>;

// The fields of a unit, as the user edits them: a band is one, an output's level and its delay
// are two.
Sizes FieldSizes(int type, long long unit) {
    static constexpr Sizes whole = {8};
    static constexpr Sizes bytes = {1, 1, 1, 1, 1, 1, 1, 1};
    static constexpr Sizes crossover = {4, 4};
    static constexpr Sizes outputUnit31 = {1, 1, 2, 2, 1, 1};
    static constexpr Sizes outputLimiter = {2, 2, 2, 2};
    static constexpr Sizes inputUnit31 = {1, 1, 1, 1, 2, 2};
    static constexpr Sizes inputLimiter = {2, 1, 1, 4};
    static constexpr Sizes master = {2, 1, 1, 1, 1, 1, 1};
    if (type == BlockSystem) return unit == 5 ? master : bytes;
    if (unit < 31) return whole;
    if (unit == 32) return crossover;
    if (type == BlockOutput) {
        if (unit == 31) return outputUnit31;
        if (unit == 33 || unit == 34) return bytes;
        if (unit == 35) return outputLimiter;
        return whole;
    }
    if (unit == 31) return inputUnit31;
    if (unit == 34) return inputLimiter;
    return whole;
}

std::span<std::uint8_t> Region(DeviceImage& image, int type, int channel) {
    if (type == BlockSystem) return image.system.Unit(channel);
    return ImageBlockBytes(image.preset, type, channel);
}
std::span<const std::uint8_t> Region(const DeviceImage& image, int type, int channel) {
    return Region(const_cast<DeviceImage&>(image), type, channel);
}

// Calls `f(type, channel, offset, size)` for each field a read-back brings; `system` selects the
// system units, else the preset's blocks.
template <typename F>
void ForEachField(bool system, F&& f) {
    auto block = [&](int type, int channel, std::size_t size) {
        for (std::size_t u = 0; u < size / UnitSize; ++u) {
            std::size_t offset = u * UnitSize;
            const int unitIndex = type == BlockSystem ? channel : static_cast<int>(u);
            for (int n : FieldSizes(type, unitIndex)) {
                f(type, channel, offset, static_cast<std::size_t>(n));
                offset += static_cast<std::size_t>(n);
            }
        }
    };
    const DeviceImage probe{};
    if (system) {
        for (int command : AgreedSystemUnits) block(BlockSystem, command, UnitSize);
        return;
    }
    for (int i = 0; i < InputSlotCount; ++i)
        block(BlockMusicInput, i, Region(probe, BlockMusicInput, i).size());
    for (int j = 0; j < OutputBlockCount; ++j)
        block(BlockOutput, j, Region(probe, BlockOutput, j).size());
}

template <typename F>
void ForEachField(F&& f) {
    ForEachField(false, f);
    ForEachField(true, f);
}

std::span<const std::uint8_t> Field(const DeviceImage& image, int type, int channel,
                                    std::size_t offset, std::size_t size) {
    return Region(image, type, channel).subspan(offset, size);
}

bool Equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::ranges::equal(a, b);
}

void CopyField(DeviceImage& to, const DeviceImage& from, int type, int channel, std::size_t offset,
               std::size_t size) {
    std::ranges::copy(Field(from, type, channel, offset, size),
                      Region(to, type, channel).subspan(offset, size).begin());
}

// Records the view's own writes from `before` to `after` over the part `system` selects. A write
// over the view's own earlier one keeps the bytes from before that.
void AddOwn(DeviceImage& ownBefore, DeviceImage& ownAfter, const DeviceImage& before,
            const DeviceImage& after, bool system) {
    ForEachField(system, [&](int type, int channel, std::size_t offset, std::size_t size) {
        const auto b = Field(before, type, channel, offset, size);
        if (Equal(b, Field(after, type, channel, offset, size))) return;
        const bool overOwn = !Equal(Field(ownBefore, type, channel, offset, size),
                                    Field(ownAfter, type, channel, offset, size)) &&
                             Equal(b, Field(ownAfter, type, channel, offset, size));
        if (!overOwn) CopyField(ownBefore, before, type, channel, offset, size);
        CopyField(ownAfter, after, type, channel, offset, size);
    });
}

void ClearOwn(DeviceImage& ownBefore, DeviceImage& ownAfter, bool system) {
    ForEachField(system, [&](int type, int channel, std::size_t offset, std::size_t size) {
        CopyField(ownBefore, ownAfter, type, channel, offset, size);
    });
}

template <typename V>
void AddOnce(std::vector<V>& list, const V& value) {
    if (std::ranges::find(list, value) == list.end()) list.push_back(value);
}

}  // namespace

void CEditLedger::NoteLinkLost(const std::optional<DeviceImage>& confirmed) {
    if (!m_loss && confirmed) m_loss = Loss{*confirmed, std::nullopt};
}

void CEditLedger::NoteReadBackStarts(const SystemUnitsImage& editor) {
    if (m_loss && !m_loss->editorSystem) m_loss->editorSystem = editor;
}

void CEditLedger::NoteSystemRead(const SystemUnitsImage& read, const SystemUnitsImage& settled) {
    m_systemRead = read;
    m_systemReadFresh = true;
    // Only this read's own writes count: the system units the editor holds are the ones read.
    ClearOwn(m_ownBefore, m_ownAfter, true);
    AddOwn(m_ownBefore, m_ownAfter, DeviceImage{{}, read}, DeviceImage{{}, settled}, true);
}

std::optional<SystemUnitsImage> CEditLedger::TakeSystemRead() {
    if (!std::exchange(m_systemReadFresh, false)) return std::nullopt;
    return m_systemRead;
}

void CEditLedger::NoteOwnWrite(const PresetImage& before, const PresetImage& after) {
    if (m_loss)
        AddOwn(m_ownBefore, m_ownAfter, DeviceImage{before, {}}, DeviceImage{after, {}}, false);
}

void CEditLedger::NoteLoaded(const PresetImage& from, const PresetImage& loaded, bool weighedKept) {
    if (!weighedKept) ClearOwn(m_ownBefore, m_ownAfter, false);
    AddOwn(m_ownBefore, m_ownAfter, DeviceImage{from, {}}, DeviceImage{loaded, {}}, false);
}

DeviceImage CEditLedger::WithoutOwn(DeviceImage editor) const {
    ForEachField([&](int type, int channel, std::size_t offset, std::size_t size) {
        const auto before = Field(m_ownBefore, type, channel, offset, size);
        const auto after = Field(m_ownAfter, type, channel, offset, size);
        if (Equal(before, after) || !Equal(Field(editor, type, channel, offset, size), after))
            return;
        CopyField(editor, m_ownBefore, type, channel, offset, size);
    });
    return editor;
}

int CEditLedger::Changes(const DeviceImage& editor, const DeviceImage& confirmed) const {
    const DeviceImage e = WithoutOwn(editor);
    int changes = 0;
    ForEachField([&](int type, int channel, std::size_t offset, std::size_t size) {
        if (!Equal(Field(e, type, channel, offset, size),
                   Field(confirmed, type, channel, offset, size)))
            ++changes;
    });
    return changes;
}

AgreementOutcome CEditLedger::Weigh(const PresetImage& editor, const PresetImage& readBack,
                                    const SystemUnitsImage& systemNow) {
    AgreementOutcome out;
    if (!m_loss) return out;
    const Loss loss = *std::exchange(m_loss, std::nullopt);
    out.weighed = true;
    const DeviceImage e = WithoutOwn({editor, loss.editorSystem.value_or(m_systemRead)});
    const DeviceImage r{readBack, m_systemRead};
    const DeviceImage& c = loss.confirmed;
    // What the editor shows: the processor's settings as the view settled them ...
    out.show = DeviceImage{readBack, systemNow};
    std::vector<std::pair<int, int>> blocks;
    ForEachField([&](int type, int channel, std::size_t offset, std::size_t size) {
        const auto ef = Field(e, type, channel, offset, size);
        const auto rf = Field(r, type, channel, offset, size);
        const auto cf = Field(c, type, channel, offset, size);
        if (!Equal(rf, cf) && !Equal(rf, ef)) out.unchanged = false;
        if (Equal(ef, cf)) return;
        ++out.changes;
        // ... with the changes over them, should the processor take them.
        CopyField(out.show, e, type, channel, offset, size);
        if (Equal(ef, rf)) return;
        ++out.unapplied;
        AddOnce(blocks, std::pair{type, channel});
    });
    for (const auto& [type, channel] : blocks) {
        if (type == BlockSystem)
            out.sendSystemUnits.push_back(channel);
        else
            out.sendBlocks.emplace_back(type, channel);
    }
    if (!out.unchanged) {
        out.show = DeviceImage{readBack, systemNow};
        out.sendBlocks.clear();
        out.sendSystemUnits.clear();
    }
    return out;
}
