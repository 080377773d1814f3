#pragma once
// The user's changes, and what each way back from a lost link does with them.
//
// What the processor is known to hold is CConfirmedImage's (the last read-back with every write
// the processor acknowledged since laid over it, system units 2, 5 and 6 included). The ledger
// keeps, beside it:
//
//   the base     the processor's settings as the editor last took them over (a read-back of the
//                current preset that replaced the editor's, a settings read while no loss is
//                kept). A field the editor holds otherwise is the user's change, however it was
//                made (a control, a dialog, a file) and whether the processor acknowledged it or
//                not; so is a field the processor was not confirmed to hold (a value set back to
//                the loaded one over an acknowledged other).
//   the editor's system units, as the window wrote them: each write of the window is taken in
//                field by field (NoteSystemWrite) when it is made. The processor's answers land
//                in DeviceSystemUnits; the editor takes each (TakeSystemAnswer) unless a write
//                of the unit is still owed, and a read made while a loss is kept never
//                overwrites the user's.
//   own writes   what the editor wrote its own way and nobody touched since: an input with no
//                name on the processor shows its default name, a settings read clears a
//                duplicate speaker type, turns the level simulation off, gives each output its
//                channel's speaker type. Such a field is nobody's change, unless the pending
//                record holds its bytes as the user's (the user set the view's value again after
//                a read-back had shown another).
//   a loss       when a link is lost, or the I/O worker bridges a drop by its own reconnect: what
//                the processor was known to hold then, what it holds if the write on the wire
//                landed without its answer, and which processor it was (the link's target: a USB
//                path, a network address and port; empty when the program cannot tell); kept
//                until a read-back of the current preset weighs it. Lost again before that, the
//                first loss stays, and what the processor had acknowledged by the next one is
//                one more version it may hold.
//
// The weighing compares three things per field: what the processor was confirmed to hold (or a
// version it may hold since: a write in flight that landed, what it acknowledged before a later
// loss), what the editor holds, what the read-back brought. It came back as it
// was when every field read is one of those; the editor then keeps its settings and the blocks
// and system units holding what the processor lacks are sent whole. Otherwise the processor's
// settings are shown and the user is told how many of the user's changes the processor no longer
// holds, and may put them back (NotePutBack) or keep the processor's.
//
// A read-back over a link that reaches another processor than the loss was kept for (another USB
// path, another address or port) is not weighed as a way back: that processor's settings are
// shown, nothing of the user's is offered to it (its settings are no older version of the
// user's), and the user is told how many changes of the window's it did not get. When either
// target is unknown the weighing stands, but the user is not told the processor "came back".
//
// Who touches it: the view, on the user-interface thread only (it hands in copies of what the I/O
// worker writes, taken under ModelMutex()).
//
// The door: every write the view's side makes leaves through CViewQueueOps (link/ViewQueueOps.h).
// A preset block or unit (a control, a reset, a link copy) is written into the editor's image
// first, where the weighing finds it as the user's change, and leaves by the change scan or by
// SendBlock/SendPresetFrame, only over an open link; a bulk sequence's frames (a store, a recall,
// a file to the processor) by SendSequenceFrame. Every write of system units 2, 5, 6 and 7 leaves
// through
// CViewQueueOps::SendSystemCommand (link/ViewQueueOps.h), the speaker positions through its
// SendSpeakerTypes, and the change scan's units 5 and 2 are asked for through its
// RequestSystemUnit5/2: whoever writes (a control, a panel through the view's hooks, the output
// map, a bulk transfer of a loaded file), the door hands the ledger the unit as it stands
// (NoteSystemWrite) before it queues anything, and asks WriteWaitsForWeighing whether to queue
// it at all. Only the view's own writes (a settings read's settling, the master-mute bracket)
// pass it untold.
#include "model/DeviceImage.h"
#include "model/PendingEdits.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Calls `f(type, channel, offset, size)` for each field of a preset's blocks as the user edits
// them: a band is one, an output's level and its delay are two.
void ForEachPresetField(const std::function<void(int, int, std::size_t, std::size_t)>& f);
// Calls `f(offset, size)` for each field of system unit `command` (2, 5 or 6).
void ForEachSystemUnitField(int command, const std::function<void(std::size_t, std::size_t)>& f);

struct AgreementOutcome {
    // Which processor the read-back came from, against the one the loss was kept for.
    enum class Target {
        Same,
        Other,    // another processor: nothing of the user's goes to it
        Unknown,  // the program cannot tell one of the two: weighed, but not said to be the same
    };
    // A loss was kept and this read-back weighed it.
    bool weighed = false;
    Target target = Target::Same;
    // The processor came back with the settings it had when the link was lost.
    bool unchanged = true;
    // What the editor shows from now on (when weighed): back as it was, the editor's settings;
    // otherwise the processor's.
    DeviceImage show{};
    // Came back otherwise: the processor's settings with the user's changes it lacks put back.
    DeviceImage putBack{};
    // What goes to the processor (back as it was, at once; otherwise when the user puts the
    // changes back): blocks (block type, channel) whole, and system units.
    std::vector<std::pair<int, int>> sendBlocks;
    std::vector<int> sendSystemUnits;
    // The user's changes.
    int changes = 0;
    // The fields the processor lacks that go back to it: back as it was, every field of the
    // editor's it lacks, the user's changes or not (sent at once); otherwise only the user's
    // changes it lacks (sent when the user puts them back).
    int missing = 0;
    // Whether the user is told (the window's settings change: the processor came back otherwise,
    // or another processor holding none of the user's changes is shown), and how many of the
    // user's changes the processor no longer holds (another processor: how many the window had).
    bool Tells() const { return weighed && (target == Target::Other ? changes > 0 : !unchanged); }
    int Told() const {
        if (!Tells()) return 0;
        return target == Target::Other ? changes : missing;
    }
};

class CEditLedger {
public:
    // The link was lost or bridged; `confirmed` is what the processor was known to hold (nothing
    // known, nothing is kept), `landed` what it holds if the write on the wire landed, `target`
    // which processor it was (empty: the program cannot tell). A loss while one is kept keeps the
    // first, its processor with it; what the processor confirmed since (`confirmed` now) and the
    // write on the wire are versions it may hold. `queued`: the frames the queue held, the one on
    // the wire first; the pending record follows its changes by them.
    void NoteLinkLost(const std::optional<DeviceImage>& confirmed,
                      const std::optional<DeviceImage>& landed = std::nullopt,
                      const std::string& target = {}, const CPendingEdits::Frames& queued = {});
    bool LossKept() const { return m_loss.has_value(); }
    // A read-back is in: `confirmed` is what the processor acknowledged up to it. Writes it
    // acknowledged after the last loss (a bulk transfer a bridged drop came inside, left to
    // finish) are a version of its settings as much as what it held at the loss.
    void NoteAcknowledgedSinceLoss(const std::optional<DeviceImage>& confirmed);
    // Whether a write of the user's to system unit `command` waits for the weighing rather than
    // going out: a loss is kept (the weighing is owed, its read-back not yet in) and the
    // read-back weighs the unit. Sent before it, it would reach a processor that may have
    // restarted, or be queued behind the read-back and land whatever the user then answers.
    bool WriteWaitsForWeighing(int command) const;
    // The window wrote system unit `command` (the user's edit); `now` is the editor's system
    // units as they stand. Only the fields it changed are taken in.
    void NoteSystemWrite(int command, const SystemUnitsImage& now);
    // The processor reported system fields on its own (its status table): `now` is the editor's
    // system units with them.
    void NoteProcessorReport(const SystemUnitsImage& now);
    // The processor answered system unit `command` (`read`, the processor's units): `editor`,
    // the editor's system units, takes the unit, unless a write of it is still owed to the
    // processor (`writeOwed`: queued, on the wire, or pending for the change scan). Such a write
    // carries the editor's whole unit and goes out after the answer, which is older than it: the
    // editor keeps its unit. Returns the editor's units so taken.
    SystemUnitsImage TakeSystemAnswer(int command, const SystemUnitsImage& read,
                                      SystemUnitsImage editor, bool writeOwed);
    // The system units were read (`read`, the processor's), taken into the editor (`taken`: the
    // user's fields written meanwhile kept), then settled by the view itself (`settled`).
    void NoteSystemRead(const SystemUnitsImage& read, const SystemUnitsImage& taken,
                        const SystemUnitsImage& settled);
    // The system units read since the last call, once.
    std::optional<SystemUnitsImage> TakeSystemRead();
    // The editor's system units, as the window wrote them.
    const SystemUnitsImage& EditorSystem() const { return m_editorSystem; }
    // While a loss is kept: the view settled the editor's preset by itself.
    void NoteOwnWrite(const PresetImage& before, const PresetImage& after);
    // A read-back of the current preset has brought `readBack` over a link to `target` (empty:
    // the program cannot tell); `editor` is the editor's preset and `systemNow` the system units
    // as the view has settled them. A kept loss is weighed (and no longer kept); a loss kept for
    // another processor is only counted, and that processor's settings are shown.
    AgreementOutcome Weigh(const PresetImage& editor, const PresetImage& readBack,
                           const SystemUnitsImage& systemNow, const std::string& target = {});
    // A read-back of the current preset brought `read`: the user's changes it holds leave the
    // pending record, except, while a loss is kept, those that give a field the base's value.
    // The weighing may keep the editor's settings over the base (the processor came back as it
    // was), and then only the record tells such a field is the user's: a processor that later
    // comes back without it has lost the user's setting.
    void SettleReadPreset(const PresetImage& read);
    // The editor has loaded `from` and holds `loaded`; `weighedKept` when `from` was the editor's
    // own settings kept over a weighed loss (its earlier own writes stand, and so does the base).
    // `processors`: what the processor holds, when `from` has the user's edits made while it was
    // read laid over it (those stay the user's changes); else `from` is the processor's.
    void NoteLoaded(const PresetImage& from, const PresetImage& loaded, bool weighedKept,
                    const std::optional<PresetImage>& processors = std::nullopt);
    // The user put back the changes the last weighing found missing: the editor shows its
    // `putBack`, and those fields stay the user's changes.
    void NotePutBack();
    // The user's changes: the fields `editor` holds that the base or `confirmed` does not, own
    // writes aside (`confirmed` may hold what the view wrote: the view sends its settling).
    int Changes(const DeviceImage& editor, const DeviceImage& confirmed) const;

    // The user's changes the processor has not been seen to hold (model/PendingEdits.h).
    CPendingEdits& Pending() { return m_pending; }
    const CPendingEdits& Pending() const { return m_pending; }

private:
    struct Loss {
        DeviceImage confirmed;
        // Other settings the processor may hold: writes on the wire at a loss that landed without
        // their answer, what it had confirmed by a later loss; the latest few.
        std::vector<DeviceImage> versions;
        std::string target;
    };
    DeviceImage WithoutOwn(DeviceImage editor) const;
    void TakeSystem(const SystemUnitsImage& units);

    CPendingEdits m_pending;
    std::optional<Loss> m_loss;
    DeviceImage m_base{};
    SystemUnitsImage m_editorSystem{};
    // The editor's system units as last seen (read, settled or written), to tell which fields a
    // write changed.
    SystemUnitsImage m_seenSystem{};
    SystemUnitsImage m_systemRead{};
    bool m_systemReadFresh = false;
    // The system units as the view settled the last settings read, and which of their fields
    // (bytes not 0) the user wrote since while a loss is kept: the weighing takes the
    // processor's side of those from the read, since the window's records hold the user's.
    SystemUnitsImage m_settledAtRead{};
    SystemUnitsImage m_writtenSinceRead{};
    DeviceImage m_ownBefore{};
    DeviceImage m_ownAfter{};
    // What the last weighing that found other settings offers to put back.
    std::optional<std::pair<DeviceImage, DeviceImage>> m_offer;  // (base, shown)
};
