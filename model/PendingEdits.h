#pragma once
// The user's changes the processor has not been seen to hold: one record, outliving every
// transfer and every loss of the link.
//
// What it keeps: for each field the user set (a band is one field, an output's level and its
// delay two; the current preset's blocks and system units 2, 5 and 6), the value the user asked
// for (a band's target frequency, not a step of the run the change scan sends toward it), and
// how far it has gone:
//   NeverSent     nothing carrying it has left (the change scan still owes it, or the frame was
//                 dropped from the queue before it went);
//   Queued        a frame carrying it waits in the queue;
//   OnWire        the frame carrying it was the one on the wire, and no answer came (the link
//                 was lost on it: the processor may hold it or not);
//   Acknowledged  the processor acknowledged it (the confirmed copy holds it).
// A field leaves the record when a read of the processor brings it (SettleRead*: the processor
// holds it), when the user drops it (Drop: the weighing's No, another processor), or when a
// recall or a fresh link's read-back the user asked for replaces it (Replace): what the user sets
// after that began is captured afterwards, and stays.
//
// How it learns: the preset's fields are taken from the editor as it stands (Capture), against
// what the editor showed when last looked at: a field that differs is the user's, whoever set it
// (a control, a dialog, a remap, a file). The view looks before anything loads the editor (a
// read's end, a recall's start, a link's start), and the view's own settling is told apart
// (NoteOwnWrite). A system unit's fields come in from the one door of system writes
// (NoteSystemSet), since the processor's answers land in the same records. The states follow the
// queue and the acknowledgements (Track).
//
// Who writes it: the edit ledger owns it (CEditLedger::Pending); the view, the way back and the
// system-write door use it through the ledger, on the user-interface thread only. What the I/O
// worker writes (the queue, the confirmed copy) comes in as copies taken under its locks.
#include "model/DeviceImage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

class CPendingEdits {
public:
    enum class State { NeverSent, Queued, OnWire, Acknowledged };
    // A field: block type (BlockSystem for a system unit), channel (the system command), and the
    // field's offset and size in the block or unit.
    struct Field {
        int type = 0;
        int channel = 0;
        std::size_t offset = 0;
        std::size_t size = 0;
        auto operator<=>(const Field&) const = default;
    };
    struct Entry {
        std::vector<std::uint8_t> value;
        State state = State::NeverSent;
    };
    using Frames = std::vector<std::vector<std::uint8_t>>;

    // The editor shows `shown` and nothing of it is the user's beyond what the record holds (the
    // view has loaded it).
    void NoteShown(const DeviceImage& shown);
    void NoteShownPreset(const PresetImage& shown);
    // The editor's preset is `editor` (band frequencies at their targets): every field it holds
    // other than the editor last showed is the user's, with that value.
    void Capture(const PresetImage& editor);
    // The user loaded `loaded` from a file. Until the editor has shown the processor's preset
    // after a recall or a fresh link began, what it shows says nothing of the processor: every
    // field of the file is the user's, those equal to what the window held before as well.
    // Otherwise what the file changed is (Capture).
    void TakeLoaded(const PresetImage& loaded);
    // The view changed the editor's preset from `before` to `after` by itself: what the user set
    // before it is captured, and what the view wrote is nobody's change.
    void NoteOwnWrite(const PresetImage& before, const PresetImage& after);
    // The user wrote system unit `command`; `now` is the editor's system units with it.
    void NoteSystemSet(int command, const SystemUnitsImage& now);
    // The view took a processor's answer into the editor's system units `now`: nobody's change.
    void NoteSystemShown(const SystemUnitsImage& now);

    // Follows each change: `confirmed` is what the processor is known to hold, `queued` the
    // frames waiting in the queue, its head (the one on the wire) first.
    void Track(const std::optional<DeviceImage>& confirmed, const Frames& queued);
    // A read of the processor brought `read`: what it holds leaves the record.
    void SettleReadPreset(const PresetImage& read);
    // The same, but a change `keep` names stays.
    void SettleReadPreset(const PresetImage& read, const std::function<bool(const Field&)>& keep);
    void SettleReadSystem(const SystemUnitsImage& read);
    // `processor` with every change laid over: what the editor shows.
    DeviceImage LaidOver(DeviceImage processor) const;
    PresetImage LaidOverPreset(const PresetImage& processor) const;
    // `units` with the changes of system unit `command` laid over.
    SystemUnitsImage LaidOverSystemUnit(int command, const SystemUnitsImage& units) const;
    // The preset's blocks (block type, channel) holding a change, and the system units.
    std::vector<std::pair<int, int>> Blocks() const;
    std::vector<int> SystemUnits() const;
    // The blocks and units just handed to the queue: their changes are queued.
    void NoteSent();

    // The user put the changes a processor lacked back over its settings `processor`: each
    // change of the preset is now what `putBack` holds (a band keeps the processor's part of it
    // where the user set another), and those the processor holds so leave the record.
    void TakePutBack(const PresetImage& putBack, const PresetImage& processor);
    // Forgets every change (the user dropped them, or another processor took the link).
    void Drop();
    // A recall or a fresh link's read-back the user asked for replaces the changes; `editor` is
    // the editor's preset as it begins, so only what is set afterwards is the user's.
    void Replace(const PresetImage& editor);

    bool Empty() const { return m_entries.empty(); }
    int Count() const { return static_cast<int>(m_entries.size()); }
    int Count(State state) const;
    const std::map<Field, Entry>& Entries() const { return m_entries; }
    std::optional<State> StateOf(const Field& field) const;
    // Whether the record holds `field` with the value `value`.
    bool Holds(const Field& field, std::span<const std::uint8_t> value) const;

private:
    void Take(const Field& field, std::span<const std::uint8_t> value);

    std::map<Field, Entry> m_entries;
    DeviceImage m_shown{};
    // A recall or a fresh link's read-back replaced the changes, and the editor has not shown
    // what it read yet: m_shown is not the processor's.
    bool m_processorUnseen = false;
};

// The bytes of `field` in `image`.
std::span<const std::uint8_t> FieldBytes(const DeviceImage& image,
                                         const CPendingEdits::Field& field);
std::span<std::uint8_t> FieldBytes(DeviceImage& image, const CPendingEdits::Field& field);
