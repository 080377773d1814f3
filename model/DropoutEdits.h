#pragma once
// What becomes of the editor's changes when a lost link comes back. Three images of the preset
// are weighed, unit by unit, over the blocks a read-back brings (the four music inputs and the
// eight outputs):
//
//   confirmed  what the processor was known to hold when the link was lost (CConfirmedImage),
//   editor     what the editor holds now (the changes of before the loss and made offline),
//   readBack   what the processor holds now.
//
// The processor came back as it was when every unit of the read-back is either the confirmed one
// or already the editor's (a write that went out but whose acknowledgement the loss swallowed).
// Then the editor's changes are the processor's to take: the blocks where editor and read-back
// differ are to be written. Otherwise the processor was restarted with other settings or changed
// elsewhere: its settings stand, and the changes it does not hold (units where the editor differs
// both from what was confirmed and from what was read) are the ones the user is told were not
// applied. Pure functions: any thread.
#include "model/DataDefine.h"

#include <utility>
#include <vector>

struct DropoutVerdict {
    // The processor came back with the settings it had when the link was lost.
    bool unchanged = true;
    // Units the editor changed since the processor last confirmed its preset.
    int changes = 0;
    // Of those, the units the processor does not hold (counted whether or not it came back
    // unchanged; when it did, they are the ones to send).
    int unapplied = 0;
    // The blocks (block type, channel) where the editor differs from the read-back.
    std::vector<std::pair<int, int>> differing;
};

DropoutVerdict WeighDropout(const PresetImage& confirmed, const PresetImage& editor,
                            const PresetImage& readBack);
