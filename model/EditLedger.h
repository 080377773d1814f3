#pragma once
// Whether the editor and the processor agree, and what each way back from a lost link does.
//
// What the processor is known to hold is CConfirmedImage's (the last read-back with every write
// the processor acknowledged since laid over it, system units 2, 5 and 6 included). The ledger
// keeps, beside it:
//
//   own writes   what the editor wrote its own way and nobody touched since: an input with no
//                name on the processor shows its default name, a settings read clears a
//                duplicate speaker type, turns the level simulation off, gives each output its
//                channel's speaker type. Such a field is nobody's change.
//   a loss       when a link is lost, or the I/O worker bridges a drop by its own reconnect: what
//                the processor was known to hold then, and the editor's system units as they
//                stood when the reconnect's read-back began (edits made while away included),
//                kept until that read-back has brought the processor's settings.
//
// A change is a field the editor holds that the processor was not confirmed to hold, own writes
// aside: a band is one field, an output's level and its delay are two. The processor came back as
// it was when every field read is the confirmed one or already the editor's (a write whose
// acknowledgement the loss swallowed). Came back as it was, the editor keeps its settings and the
// blocks and system units holding changes the processor lacks are sent whole; otherwise the
// processor's settings are shown and the user is told how many changes were not applied.
//
// Who touches it: the view, on the user-interface thread only (it hands in copies of what the I/O
// worker writes, taken under ModelMutex()).
#include "model/DeviceImage.h"

#include <optional>
#include <utility>
#include <vector>

struct AgreementOutcome {
    // A loss was kept and this read-back weighed it.
    bool weighed = false;
    // The processor came back with the settings it had when the link was lost.
    bool unchanged = true;
    // What the editor shows from now on (when weighed).
    DeviceImage show{};
    // What goes to the processor: blocks (block type, channel) whole, and system units.
    std::vector<std::pair<int, int>> sendBlocks;
    std::vector<int> sendSystemUnits;
    // Fields the editor had changed, and of those the ones the processor does not hold.
    int changes = 0;
    int unapplied = 0;
    // How many changes the user is told were not applied (0: nothing is told).
    int Told() const { return weighed && !unchanged ? unapplied : 0; }
};

class CEditLedger {
public:
    // The link was lost or bridged; `confirmed` is what the processor was known to hold (nothing
    // known, nothing is kept). A loss while one is kept keeps the first: the processor had
    // confirmed nothing since.
    void NoteLinkLost(const std::optional<DeviceImage>& confirmed);
    bool LossKept() const { return m_loss.has_value(); }
    // The reconnect's read-back is about to read the system units; `editor` is the editor's.
    void NoteReadBackStarts(const SystemUnitsImage& editor);
    // The system units were read (`read`), then settled by the view itself (`settled`).
    void NoteSystemRead(const SystemUnitsImage& read, const SystemUnitsImage& settled);
    // The system units read since the last call, once.
    std::optional<SystemUnitsImage> TakeSystemRead();
    // While a loss is kept: the view settled the editor's preset by itself.
    void NoteOwnWrite(const PresetImage& before, const PresetImage& after);
    // A read-back of the current preset has brought `readBack`; `editor` is the editor's preset
    // and `systemNow` the system units as the view has settled them. A kept loss is weighed (and
    // no longer kept).
    AgreementOutcome Weigh(const PresetImage& editor, const PresetImage& readBack,
                           const SystemUnitsImage& systemNow);
    // The editor has loaded `from` and holds `loaded`; `weighedKept` when `from` was the editor's
    // own settings kept over a weighed loss (its earlier own writes stand).
    void NoteLoaded(const PresetImage& from, const PresetImage& loaded, bool weighedKept);
    // The fields `editor` holds that `confirmed` does not, own writes aside.
    int Changes(const DeviceImage& editor, const DeviceImage& confirmed) const;

private:
    struct Loss {
        DeviceImage confirmed;
        std::optional<SystemUnitsImage> editorSystem;
    };
    DeviceImage WithoutOwn(DeviceImage editor) const;

    std::optional<Loss> m_loss;
    SystemUnitsImage m_systemRead{};
    bool m_systemReadFresh = false;
    DeviceImage m_ownBefore{};
    DeviceImage m_ownAfter{};
};
