#pragma once
// A selected channel and eight per-channel flags, reset by the view when outputs are read or a
// preset file is loaded.

constexpr int kSelectionChannels = 8;

class CChannelSelection {
public:
    // selected := -1 (none), every flag := 0.
    void Reset();

    int selected;
    int flags[kSelectionChannels];
};

extern CChannelSelection ChannelSelection;
