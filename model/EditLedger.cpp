#include "model/EditLedger.h"

#include <algorithm>
#include <cstddef>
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

// Calls `f(offset, size)` for each field of system unit `command`.
template <typename F>
void ForEachSystemField(int command, F&& f) {
    std::size_t offset = 0;
    for (int n : FieldSizes(BlockSystem, command)) {
        f(offset, static_cast<std::size_t>(n));
        offset += static_cast<std::size_t>(n);
    }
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

// What a field of the editor's is weighed against: the editor as the window holds it, the same
// without the view's own writes, what the processor was confirmed to hold, and the base.
struct Judged {
    const DeviceImage& editor;
    const DeviceImage& withoutOwn;
    const DeviceImage& confirmed;
    const DeviceImage& base;
};

// The field is the user's change: the base or the confirmed copy lacks it. A field the view wrote
// its own way stands for what it held before that write, but the view sends its settling, so the
// processor may have acknowledged what the view wrote: the confirmed copy holding either is no
// change of the user's.
bool UsersChange(const Judged& j, int type, int channel, std::size_t offset, std::size_t size) {
    const auto ef = Field(j.withoutOwn, type, channel, offset, size);
    const auto cf = Field(j.confirmed, type, channel, offset, size);
    const bool confirmedHolds =
        Equal(ef, cf) || Equal(Field(j.editor, type, channel, offset, size), cf);
    return !confirmedHolds || !Equal(ef, Field(j.base, type, channel, offset, size));
}

// A part of a field: offset and size.
using Part = std::pair<std::size_t, std::size_t>;

// The parts of the field the user set. A band is one change as the user edits it, but its
// frequency, gain, Q, slope and kind are set apart, and the processor may hold one of them
// otherwise without lacking the user's; any other field is one part. A field that is the user's
// change as a whole though no part of it is on its own (an own write undone over a part) is
// taken whole.
std::vector<Part> UsersParts(const Judged& j, int type, int channel, std::size_t offset,
                             std::size_t size) {
    std::vector<Part> parts;
    if (type != BlockSystem && offset / UnitSize < 31 && size == sizeof(BandRecord)) {
        for (const auto& [o, s] :
             {Part{offsetof(BandRecord, frequency), 2}, Part{offsetof(BandRecord, gain), 2},
              Part{offsetof(BandRecord, qCode), 2}, Part{offsetof(BandRecord, slope), 1},
              Part{offsetof(BandRecord, kind), 1}})
            if (UsersChange(j, type, channel, offset + o, s)) parts.emplace_back(offset + o, s);
    }
    if (parts.empty()) parts.emplace_back(offset, size);
    return parts;
}

template <typename V>
void AddOnce(std::vector<V>& list, const V& value) {
    if (std::ranges::find(list, value) == list.end()) list.push_back(value);
}

// A link that keeps dropping before a read-back ends adds a version or two each time; the latest
// are the ones the processor may still hold.
constexpr std::size_t kVersionsKept = 16;

bool SameImage(const DeviceImage& a, const DeviceImage& b) {
    return Equal(RecordBytes(a.preset), RecordBytes(b.preset)) && a.system.bytes == b.system.bytes;
}

void AddVersion(std::vector<DeviceImage>& versions, const DeviceImage& version) {
    if (std::ranges::any_of(versions, [&](const DeviceImage& v) { return SameImage(v, version); }))
        return;
    if (versions.size() == kVersionsKept) versions.erase(versions.begin());
    versions.push_back(version);
}

}  // namespace

void ForEachPresetField(const std::function<void(int, int, std::size_t, std::size_t)>& f) {
    ForEachField(false, f);
}

void ForEachSystemUnitField(int command, const std::function<void(std::size_t, std::size_t)>& f) {
    ForEachSystemField(command, f);
}

void CEditLedger::NoteLinkLost(const std::optional<DeviceImage>& confirmed,
                               const std::optional<DeviceImage>& landed, const std::string& target,
                               const CPendingEdits::Frames& queued) {
    // How far each of the user's changes went by now: the weighing leaves out those the
    // processor may hold in any version, and sends those that never left.
    m_pending.Track(confirmed, queued);
    if (!m_loss) {
        if (!confirmed) return;
        m_loss = Loss{*confirmed, {}, target};
    } else if (confirmed && !SameImage(*confirmed, m_loss->confirmed)) {
        // Lost again before a read-back weighed the first loss: what the processor acknowledged
        // in between (the writes set aside for it, the user's edits sent while it was read back)
        // is a version it may hold as well.
        AddVersion(m_loss->versions, *confirmed);
    }
    if (landed) AddVersion(m_loss->versions, *landed);
}

void CEditLedger::NoteAcknowledgedSinceLoss(const std::optional<DeviceImage>& confirmed) {
    if (m_loss && confirmed && !SameImage(*confirmed, m_loss->confirmed))
        AddVersion(m_loss->versions, *confirmed);
}

bool CEditLedger::WriteWaitsForWeighing(int command) const {
    return m_loss && !SystemUnitsImage{}.Unit(command).empty();
}

void CEditLedger::NoteSystemWrite(int command, const SystemUnitsImage& now) {
    const auto written = now.Unit(command);
    if (written.empty()) return;
    m_pending.NoteSystemSet(command, now);
    const auto seen = m_seenSystem.Unit(command);
    const auto editor = m_editorSystem.Unit(command);
    ForEachSystemField(command, [&](std::size_t offset, std::size_t size) {
        const auto field = written.subspan(offset, size);
        if (Equal(field, seen.subspan(offset, size))) return;
        std::ranges::copy(field, editor.subspan(offset, size).begin());
        if (m_loss) std::ranges::fill(m_writtenSinceRead.Unit(command).subspan(offset, size), 1);
    });
    std::ranges::copy(written, seen.begin());
}

SystemUnitsImage CEditLedger::TakeSystemAnswer(int command, const SystemUnitsImage& read,
                                               SystemUnitsImage editor, bool writeOwed) {
    if (editor.Unit(command).empty()) return editor;
    if (!writeOwed) {
        std::ranges::copy(read.Unit(command), editor.Unit(command).begin());
        // A change the user made while an earlier link's read-back ran, which that link's end
        // cut off before anything sent it, stands over the answer: this link's read-back sends
        // it. While a loss is kept the weighing decides what the editor shows.
        if (!m_loss) editor = m_pending.LaidOverSystemUnit(command, editor);
    }
    std::ranges::copy(editor.Unit(command), m_seenSystem.Unit(command).begin());
    m_pending.NoteSystemShown(m_seenSystem);
    return editor;
}

void CEditLedger::NoteProcessorReport(const SystemUnitsImage& now) {
    // While a loss is kept the report is the processor's side of it, weighed with the read-back.
    if (!m_loss) {
        const DeviceImage reported{{}, now};
        const DeviceImage seen{{}, m_seenSystem};
        DeviceImage editor{{}, m_editorSystem};
        ForEachField(true, [&](int type, int channel, std::size_t offset, std::size_t size) {
            if (Equal(Field(reported, type, channel, offset, size),
                      Field(seen, type, channel, offset, size)))
                return;
            CopyField(m_base, reported, type, channel, offset, size);
            CopyField(editor, reported, type, channel, offset, size);
        });
        m_editorSystem = editor.system;
    }
    m_seenSystem = now;
    m_pending.NoteSystemShown(now);
}

void CEditLedger::NoteSystemRead(const SystemUnitsImage& read, const SystemUnitsImage& taken,
                                 const SystemUnitsImage& settled) {
    m_systemRead = read;
    m_systemReadFresh = true;
    m_settledAtRead = settled;
    m_writtenSinceRead = {};
    // Only this read's own writes count: the system units the editor holds are the ones taken.
    ClearOwn(m_ownBefore, m_ownAfter, true);
    AddOwn(m_ownBefore, m_ownAfter, DeviceImage{{}, taken}, DeviceImage{{}, settled}, true);
    m_seenSystem = settled;
    m_pending.NoteSystemShown(settled);
    // While a loss is kept the user's system units stand until the weighing.
    if (!m_loss) {
        m_pending.SettleReadSystem(read);
        m_base.system = read;
        m_editorSystem = settled;
    }
}

std::optional<SystemUnitsImage> CEditLedger::TakeSystemRead() {
    if (!std::exchange(m_systemReadFresh, false)) return std::nullopt;
    return m_systemRead;
}

void CEditLedger::TakeSystem(const SystemUnitsImage& units) {
    m_editorSystem = units;
    m_seenSystem = units;
    m_pending.NoteSystemShown(units);
}

void CEditLedger::NoteOwnWrite(const PresetImage& before, const PresetImage& after) {
    if (m_loss)
        AddOwn(m_ownBefore, m_ownAfter, DeviceImage{before, {}}, DeviceImage{after, {}}, false);
}

void CEditLedger::NoteLoaded(const PresetImage& from, const PresetImage& loaded, bool weighedKept,
                             const std::optional<PresetImage>& processors) {
    if (!weighedKept) {
        ClearOwn(m_ownBefore, m_ownAfter, false);
        m_base.preset = processors.value_or(from);
        // A loss kept across a recall the processor answered: the preset it holds is the one read.
        if (m_loss) {
            m_loss->confirmed.preset = m_base.preset;
            m_loss->versions.clear();
        }
    }
    AddOwn(m_ownBefore, m_ownAfter, DeviceImage{from, {}}, DeviceImage{loaded, {}}, false);
}

void CEditLedger::SettleReadPreset(const PresetImage& read) {
    if (!m_loss) return m_pending.SettleReadPreset(read);
    const DeviceImage base = m_base;
    m_pending.SettleReadPreset(read, [&](const CPendingEdits::Field& field) {
        return m_pending.Holds(field, FieldBytes(base, field));
    });
}

void CEditLedger::NotePutBack() {
    if (!m_offer) return;
    m_base = m_offer->first;
    TakeSystem(m_offer->second.system);
    m_offer.reset();
}

DeviceImage CEditLedger::WithoutOwn(DeviceImage editor) const {
    ForEachField([&](int type, int channel, std::size_t offset, std::size_t size) {
        const auto before = Field(m_ownBefore, type, channel, offset, size);
        const auto after = Field(m_ownAfter, type, channel, offset, size);
        const auto now = Field(editor, type, channel, offset, size);
        if (Equal(before, after) || !Equal(now, after)) return;
        // The editor may have shown another value since the view's write (a read-back the view
        // kept its write out of) and the user set the view's value again (the output map giving
        // an output the type byte a settings read once cleared): the pending record then holds
        // it as the user's, and the equal bytes are no longer the view's.
        if (m_pending.Holds({type, channel, offset, size}, now)) return;
        CopyField(editor, m_ownBefore, type, channel, offset, size);
    });
    return editor;
}

int CEditLedger::Changes(const DeviceImage& editor, const DeviceImage& confirmed) const {
    const DeviceImage e = WithoutOwn(editor);
    int changes = 0;
    ForEachField([&](int type, int channel, std::size_t offset, std::size_t size) {
        if (UsersChange({editor, e, confirmed, m_base}, type, channel, offset, size)) ++changes;
    });
    return changes;
}

AgreementOutcome CEditLedger::Weigh(const PresetImage& editor, const PresetImage& readBack,
                                    const SystemUnitsImage& systemNow, const std::string& target) {
    AgreementOutcome out;
    if (!m_loss) return out;
    const Loss loss = *std::exchange(m_loss, std::nullopt);
    m_offer.reset();
    out.weighed = true;
    const DeviceImage editorNow{editor, m_editorSystem};
    const DeviceImage e = WithoutOwn(editorNow);
    const DeviceImage r{readBack, m_systemRead};
    const DeviceImage& c = loss.confirmed;
    // The processor's settings as the view settled them (a field the user wrote since the
    // settings read stands for the user, not the processor: its side is what that read settled) ...
    DeviceImage processor{readBack, systemNow};
    const DeviceImage settledAtRead{{}, m_settledAtRead};
    const DeviceImage written{{}, m_writtenSinceRead};
    ForEachField(true, [&](int type, int channel, std::size_t offset, std::size_t size) {
        if (std::ranges::any_of(Field(written, type, channel, offset, size),
                                [](std::uint8_t b) { return b != 0; }))
            CopyField(processor, settledAtRead, type, channel, offset, size);
    });
    if (loss.target.empty() || target.empty())
        out.target = AgreementOutcome::Target::Unknown;
    else if (loss.target != target)
        out.target = AgreementOutcome::Target::Other;
    if (out.target == AgreementOutcome::Target::Other) {
        // Another processor: its settings are no version of the user's, so whatever matches is
        // chance. They are shown and become the base; the window's changes are only counted.
        out.unchanged = false;
        out.changes = Changes(editorNow, c);
        out.show = processor;
        out.putBack = processor;
        m_base = r;
        TakeSystem(processor.system);
        return out;
    }
    // ... with every field of the editor's it lacks (back as it was) ...
    DeviceImage kept = processor;
    std::vector<std::pair<int, int>> keptBlocks;
    int keptCount = 0;
    // ... or with the user's changes it lacks (came back otherwise, should the user put them
    // back); those stay the user's changes over the base.
    DeviceImage putBack = processor;
    DeviceImage putBackBase = r;
    std::vector<std::pair<int, int>> putBackBlocks;
    ForEachField([&](int type, int channel, std::size_t offset, std::size_t size) {
        const auto ef = Field(e, type, channel, offset, size);
        const auto rf = Field(r, type, channel, offset, size);
        const auto cf = Field(c, type, channel, offset, size);
        // A change of the user's the processor has not acknowledged may be there in any of its
        // versions (the old value, a step toward the user's, a write that landed unanswered, one
        // the processor took while the copy of what it holds was read before it): whether the
        // processor kept its settings is asked outside it. A change that never left so never
        // makes the processor look changed; it is sent.
        const auto state = m_pending.StateOf({type, channel, offset, size});
        const bool unconfirmed = state && *state != CPendingEdits::State::Acknowledged;
        const bool known = std::ranges::any_of(loss.versions, [&](const DeviceImage& v) {
            return Equal(rf, Field(v, type, channel, offset, size));
        });
        if (!unconfirmed && !Equal(rf, cf) && !Equal(rf, ef) && !known) out.unchanged = false;
        // A field the user set back to the processor's earlier value, acknowledged, is in the
        // base and the confirmed copy alike, yet the user set it last: while no read the editor
        // took over has brought it, a processor that lacks it lost the user's setting.
        const Judged judged{editorNow, e, c, m_base};
        const bool users = UsersChange(judged, type, channel, offset, size) ||
                           m_pending.Holds({type, channel, offset, size}, ef);
        const std::vector<Part> mine =
            users ? UsersParts(judged, type, channel, offset, size) : std::vector<Part>{};
        if (users) {
            ++out.changes;
            for (const auto& [o, s] : mine) CopyField(putBackBase, m_base, type, channel, o, s);
        }
        if (Equal(ef, rf)) return;
        CopyField(kept, e, type, channel, offset, size);
        ++keptCount;
        AddOnce(keptBlocks, std::pair{type, channel});
        // The processor lacks the change only where it lacks what the user set: a band whose
        // frequency the user moved, held at that frequency by a processor that restarted with
        // another gain, lacks nothing of the user's, and its gain is the processor's.
        const auto lacks = [&](const Part& p) {
            return !Equal(Field(e, type, channel, p.first, p.second),
                          Field(r, type, channel, p.first, p.second));
        };
        if (!std::ranges::any_of(mine, lacks)) return;
        for (const auto& [o, s] : mine) CopyField(putBack, e, type, channel, o, s);
        ++out.missing;
        AddOnce(putBackBlocks, std::pair{type, channel});
    });
    if (out.unchanged) {
        out.show = kept;
        out.missing = keptCount;
        TakeSystem(kept.system);
    } else {
        out.show = processor;
        out.putBack = putBack;
        keptBlocks = putBackBlocks;
        m_offer.emplace(putBackBase, putBack);
        m_base = r;
        TakeSystem(processor.system);
    }
    for (const auto& [type, channel] : keptBlocks) {
        if (type == BlockSystem)
            out.sendSystemUnits.push_back(channel);
        else
            out.sendBlocks.emplace_back(type, channel);
    }
    return out;
}
