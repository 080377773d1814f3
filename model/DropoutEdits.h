#pragma once
// What becomes of the editor's changes when a lost link comes back. Four images of the preset
// are weighed, unit by unit, over the blocks a read-back brings (the four music inputs and the
// eight outputs):
//
//   confirmed  what the processor was known to hold when the link was lost (CConfirmedImage),
//   loaded     the editor's preset as the last read-back left it, before any change (the editor
//              writes a few units its own way: an input with no name on the processor has its
//              default name in the editor, so this, not the processor's bytes, tells a change),
//   editor     what the editor holds now (the changes of before the loss and made offline),
//   readBack   what the processor holds now.
//
// The processor came back as it was when every unit of the read-back is either the confirmed one
// or already the editor's (a write that went out but whose acknowledgement the loss swallowed).
// A change is a unit where the editor differs from what it loaded; of those, the ones the
// processor does not hold are unapplied. Came back as it was, the blocks with unapplied changes
// are the processor's to take; otherwise (restarted with other settings, changed elsewhere) its
// settings stand and the unapplied changes are what the user is told of. Pure functions: any
// thread.
#include "model/DataDefine.h"

#include <array>
#include <utility>
#include <vector>

struct DropoutVerdict {
    // The processor came back with the settings it had when the link was lost.
    bool unchanged = true;
    // Units the editor changed since its last read-back.
    int changes = 0;
    // Of those, the units the processor does not hold.
    int unapplied = 0;
    // The blocks (block type, channel) that hold unapplied changes.
    std::vector<std::pair<int, int>> differing;
    // The units (block type, channel, unit) of the unapplied changes.
    std::vector<std::array<int, 3>> unappliedUnits;
};

DropoutVerdict WeighDropout(const PresetImage& confirmed, const PresetImage& loaded,
                            const PresetImage& editor, const PresetImage& readBack);

// What the view itself writes into the editor while a read-back settles it, before the preset
// arrives: the settings read gives each output the speaker type of its channel, which the
// preset's own bytes then replace. Such a write is nobody's change. Kept unit by unit: the unit
// before the view wrote it and as the view left it last (a write over the view's own earlier one
// keeps the bytes from before that).
struct ViewSettled {
    PresetImage before{};
    PresetImage after{};
};
void AddViewSettled(ViewSettled& settled, const PresetImage& before, const PresetImage& after);
// `editor` with every unit the view wrote, and nobody touched since, back as it was before.
PresetImage WithoutViewSettled(PresetImage editor, const ViewSettled& settled);

// The editor's preset `loaded` as if it had loaded the read-back: the units of the unapplied
// changes as the processor holds them, so that they count again should the link be lost before
// they have gone out.
PresetImage AsIfReadBack(PresetImage loaded, const DropoutVerdict& verdict,
                         const PresetImage& readBack);
