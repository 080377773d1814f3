#pragma once
// The user's edits made while a read of a preset runs (the read-back of the current preset, a
// recall of a memory). The read writes each block's answer into the shared image, and the editor
// takes the whole of it when the read ends; the windows may take input meanwhile (the transfer's
// hold steps aside while the processor is silent). What the user changed then stands: the editor
// as it was when the read began, against the editor when it ends, tells which fields those are.
// They are laid over what was read, and their blocks go to the processor whole once the editor
// has loaded the result. The editor's data objects hold the user's values throughout; nothing of
// a read is in them before its end.
//
// Who touches it: the view, on the user-interface thread only: Begin when it asks for a read,
// NoteOwnWrite when it settles the editor itself while one runs (a settings read's speaker
// types), TakeEdits when the read has ended.
#include "model/DeviceImage.h"

#include <optional>
#include <utility>
#include <vector>

class CTransferEdits {
public:
    // A read begins; `editor` is the editor's preset now. A read asked for while another runs
    // starts again from here.
    void Begin(const PresetImage& editor);
    // The view changed the editor from `before` to `after` by itself: nobody's edit.
    void NoteOwnWrite(const PresetImage& before, const PresetImage& after);

    struct Edits {
        PresetImage shown{};                      // what the editor takes
        int fields = 0;                           // the user's fields kept
        std::vector<std::pair<int, int>> blocks;  // (block type, channel) to send whole
    };
    // The read has ended with `read`; `editor` is the editor's preset now. The editor takes
    // `read` with the fields the user changed since the read began laid over it. `weighed`: a
    // way back's weighing has already settled `read` against the editor, and it is taken as it
    // is; so is a read no Begin announced.
    Edits TakeEdits(const PresetImage& read, const PresetImage& editor, bool weighed);

private:
    std::optional<PresetImage> m_begin;
};
