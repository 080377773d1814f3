/*
 * Keeps the user's unsettled changes as a map from field to value and state, beside m_shown, a
 * copy of what the editor last showed. Changes enter through Take when a field differs from
 * m_shown, and Take updates m_shown too, so the same change is not found twice. Track then moves
 * the states along from the queue and the confirmed copy, the Settle methods remove what a read
 * has brought, and the LaidOver methods put the remaining values on top of the processor's. Preset
 * and system fields share the map and are told apart by BlockSystem.
 */
#include "model/PendingEdits.h"

#include "model/ConfirmedImage.h"
#include "model/EditLedger.h"

#include <algorithm>

namespace {

using Field = CPendingEdits::Field;
using State = CPendingEdits::State;

bool Equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::ranges::equal(a, b);
}

std::span<std::uint8_t> Region(DeviceImage& image, int type, int channel) {
    if (type == BlockSystem) return image.system.Unit(channel);
    return ImageBlockBytes(image.preset, type, channel);
}

template <typename F>
void ForEachSystemField(F&& f) {
    for (int command : AgreedSystemUnits)
        ForEachSystemUnitField(command, [&](std::size_t offset, std::size_t size) {
            f(Field{BlockSystem, command, offset, size});
        });
}

template <typename F>
void ForEachPreset(F&& f) {
    ForEachPresetField([&](int type, int channel, std::size_t offset, std::size_t size) {
        f(Field{type, channel, offset, size});
    });
}

// The system units stay zero here, so such an image is only good for preset fields.
DeviceImage OfPreset(const PresetImage& preset) {
    DeviceImage image{};
    image.preset = preset;
    return image;
}

}  // namespace

// The span points into the image, so writing through it changes the image. A field reaching past
// its block gives an empty span.
std::span<std::uint8_t> FieldBytes(DeviceImage& image, const Field& field) {
    const auto region = Region(image, field.type, field.channel);
    if (field.offset + field.size > region.size()) return {};
    return region.subspan(field.offset, field.size);
}

std::span<const std::uint8_t> FieldBytes(const DeviceImage& image, const Field& field) {
    return FieldBytes(const_cast<DeviceImage&>(image), field);
}

// A field already in the record starts again at NeverSent, even if its old value was on the wire,
// since the new value has not gone yet.
void CPendingEdits::Take(const Field& field, std::span<const std::uint8_t> value) {
    Entry& entry = m_entries[field];
    entry.value.assign(value.begin(), value.end());
    entry.state = State::NeverSent;
    std::ranges::copy(value, FieldBytes(m_shown, field).begin());
}

void CPendingEdits::NoteShown(const DeviceImage& shown) {
    m_shown = shown;
}

void CPendingEdits::NoteShownPreset(const PresetImage& shown) {
    m_shown.preset = shown;
    m_processorUnseen = false;
}

// If a level shown as 10 now reads 12, it is taken as 12; a second call finds no difference and
// leaves its state alone. Setting it back to 10 records 10 as a new change rather than removing
// the entry.
void CPendingEdits::Capture(const PresetImage& editor) {
    const DeviceImage now = OfPreset(editor);
    ForEachPreset([&](const Field& field) {
        const auto value = FieldBytes(now, field);
        if (!Equal(value, FieldBytes(m_shown, field))) Take(field, value);
    });
}

void CPendingEdits::TakeLoaded(const PresetImage& loaded) {
    if (!m_processorUnseen) return Capture(loaded);
    const DeviceImage now = OfPreset(loaded);
    ForEachPreset([&](const Field& field) { Take(field, FieldBytes(now, field)); });
}

void CPendingEdits::NoteOwnWrite(const PresetImage& before, const PresetImage& after) {
    // Has to run before the comparison, or user changes not yet looked at would be lost. Say 10
    // was shown, the user set 12 and the view wrote 15: 12 is captured, then erased below, and 15
    // becomes the shown value.
    Capture(before);
    const DeviceImage b = OfPreset(before);
    const DeviceImage a = OfPreset(after);
    ForEachPreset([&](const Field& field) {
        const auto value = FieldBytes(a, field);
        if (Equal(value, FieldBytes(b, field))) return;
        // The view's write replaces whatever the user had set there: the editor no longer holds
        // it, and nothing of the user's would be sent or shown in its place.
        m_entries.erase(field);
        // Without this the next Capture would take the view's value for the user's.
        std::ranges::copy(value, FieldBytes(m_shown, field).begin());
    });
}

void CPendingEdits::NoteSystemSet(int command, const SystemUnitsImage& now) {
    const DeviceImage image{{}, now};
    ForEachSystemField([&](const Field& field) {
        if (field.channel != command) return;
        const auto value = FieldBytes(image, field);
        if (!Equal(value, FieldBytes(m_shown, field))) Take(field, value);
    });
}

void CPendingEdits::NoteSystemShown(const SystemUnitsImage& now) {
    // An answer taken over a change still owed would have been kept out by the view: what the
    // editor shows of a pending field stays the user's.
    const DeviceImage image{{}, now};
    // m_shown keeps the user's value for a pending field; other fields follow the answer.
    ForEachSystemField([&](const Field& field) {
        if (!m_entries.contains(field))
            std::ranges::copy(FieldBytes(image, field), FieldBytes(m_shown, field).begin());
    });
}

// Works out each state anew from two sources: the confirmed copy, which wins, and the queued
// frames. A frame is laid over an image prepared so that a match can only come from the frame
// itself.
void CPendingEdits::Track(const std::optional<DeviceImage>& confirmed, const Frames& queued) {
    if (m_entries.empty()) return;
    // One probe per frame: every pending field holds the inverse of its value, so a field the
    // frame does not write can never read as written with it.
    DeviceImage inverse{};
    // A pending byte 0x0A is stored as 0xF5. Zeros would not do, as a pending value of 0 would
    // then match every frame.
    for (const auto& [field, entry] : m_entries) {
        auto bytes = FieldBytes(inverse, field);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(~entry.value[i]);
    }
    std::map<Field, State> carried;
    for (std::size_t i = 0; i < queued.size(); ++i) {
        // A fresh copy for each frame, so bytes written by an earlier one do not count for this
        // one.
        DeviceImage probe = inverse;
        // A skipped frame still uses up its index, so the frame after a skipped head counts as
        // Queued, not OnWire.
        if (!CConfirmedImage::LayOver(probe, queued[i])) continue;
        for (const auto& [field, entry] : m_entries) {
            if (!Equal(FieldBytes(probe, field), entry.value)) continue;
            // The head is on the wire; a later frame with the same value is only queued.
            if (!carried.contains(field)) carried[field] = i == 0 ? State::OnWire : State::Queued;
        }
    }
    for (auto& [field, entry] : m_entries) {
        // With no confirmed copy, the queue alone decides.
        if (confirmed && Equal(FieldBytes(*confirmed, field), entry.value)) {
            entry.state = State::Acknowledged;
        } else if (const auto it = carried.find(field); it != carried.end()) {
            entry.state = it->second;
        } else if (entry.state == State::Queued) {
            // Gone from the queue unanswered: dropped before it went (a bridged drop clears what
            // the read-back weighs).
            entry.state = State::NeverSent;
        }
        // OnWire with no frame left: the link was lost on it, and the processor may hold it.
        // Acknowledged and no longer confirmed: a read-back found the processor without it; the
        // change was sent, and is the processor's loss.
    }
}

void CPendingEdits::SettleReadSystem(const SystemUnitsImage& read) {
    const DeviceImage image{{}, read};
    // A field the read brought with another value stays pending.
    std::erase_if(m_entries, [&](const auto& e) {
        return e.first.type == BlockSystem && Equal(FieldBytes(image, e.first), e.second.value);
    });
}

void CPendingEdits::SettleReadPreset(const PresetImage& read) {
    SettleReadPreset(read, {});
}

// An empty keep holds nothing back; it is tested first because calling an empty std::function
// throws.
void CPendingEdits::SettleReadPreset(const PresetImage& read,
                                     const std::function<bool(const Field&)>& keep) {
    const DeviceImage image = OfPreset(read);
    std::erase_if(m_entries, [&](const auto& e) {
        return e.first.type != BlockSystem && Equal(FieldBytes(image, e.first), e.second.value) &&
               !(keep && keep(e.first));
    });
}

// The processor image comes in by value, so the caller's own copy is left as it was.
DeviceImage CPendingEdits::LaidOver(DeviceImage processor) const {
    for (const auto& [field, entry] : m_entries)
        std::ranges::copy(entry.value, FieldBytes(processor, field).begin());
    return processor;
}

PresetImage CPendingEdits::LaidOverPreset(const PresetImage& processor) const {
    DeviceImage image = OfPreset(processor);
    for (const auto& [field, entry] : m_entries)
        if (field.type != BlockSystem)
            std::ranges::copy(entry.value, FieldBytes(image, field).begin());
    return image.preset;
}

// Changes pending in other system units are left out of the result.
SystemUnitsImage CPendingEdits::LaidOverSystemUnit(int command,
                                                   const SystemUnitsImage& units) const {
    DeviceImage image{{}, units};
    for (const auto& [field, entry] : m_entries)
        if (field.type == BlockSystem && field.channel == command)
            std::ranges::copy(entry.value, FieldBytes(image, field).begin());
    return image.system;
}

// Several changed fields in one block yield a single pair, and the map's order makes the pairs
// ascend by type, then channel.
std::vector<std::pair<int, int>> CPendingEdits::Blocks() const {
    std::vector<std::pair<int, int>> blocks;
    for (const auto& [field, entry] : m_entries) {
        const std::pair block{field.type, field.channel};
        if (field.type != BlockSystem && std::ranges::find(blocks, block) == blocks.end())
            blocks.push_back(block);
    }
    return blocks;
}

std::vector<int> CPendingEdits::SystemUnits() const {
    std::vector<int> units;
    for (const auto& [field, entry] : m_entries)
        if (field.type == BlockSystem && std::ranges::find(units, field.channel) == units.end())
            units.push_back(field.channel);
    return units;
}

// Moves every NeverSent entry, whatever its block, so all pending blocks should be handed over
// first. A later Track puts back to NeverSent those it finds neither queued nor confirmed.
void CPendingEdits::NoteSent() {
    for (auto& [field, entry] : m_entries)
        if (entry.state == State::NeverSent) entry.state = State::Queued;
}

// Values are replaced but states kept. The settling comes last because it must compare the new
// values: one put back as 12 leaves if the processor holds 12.
void CPendingEdits::TakePutBack(const PresetImage& putBack, const PresetImage& processor) {
    const DeviceImage image = OfPreset(putBack);
    for (auto& [field, entry] : m_entries)
        if (field.type != BlockSystem) {
            const auto value = FieldBytes(image, field);
            entry.value.assign(value.begin(), value.end());
        }
    SettleReadPreset(processor);
}

// m_shown is kept, so dropped values still standing in the editor are not captured again.
void CPendingEdits::Drop() {
    m_entries.clear();
}

// System unit changes survive. Taking the editor as shown limits later captures to what is set
// from now on, and the flag makes TakeLoaded take a file's every field until NoteShownPreset
// clears it.
void CPendingEdits::Replace(const PresetImage& editor) {
    std::erase_if(m_entries, [](const auto& e) { return e.first.type != BlockSystem; });
    m_shown.preset = editor;
    m_processorUnseen = true;
}

int CPendingEdits::Count(State state) const {
    return static_cast<int>(
        std::ranges::count_if(m_entries, [&](const auto& e) { return e.second.state == state; }));
}

// An empty result means the field has no pending change.
std::optional<State> CPendingEdits::StateOf(const Field& field) const {
    const auto it = m_entries.find(field);
    if (it == m_entries.end()) return std::nullopt;
    return it->second.state;
}

bool CPendingEdits::Holds(const Field& field, std::span<const std::uint8_t> value) const {
    const auto it = m_entries.find(field);
    return it != m_entries.end() && Equal(it->second.value, value);
}
