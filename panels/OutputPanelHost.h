#pragma once
// What the output channel panel asks of the main view. The view lives above the panels (shell/),
// so the panel knows it only through this interface, which the view implements and hands to the
// panel (COutputDlg::m_pView). Messages for the view (WM_OUTPUT_LEVEL, WM_OUTPUT_ONOFF, ...) are
// posted to ViewWindow().
//
// The queueing operations do nothing while no link is open; SendOutputBlock takes QueueLock
// itself, the others append without it (the caller holds it where a sequence must stay whole).
// All calls come on the user-interface thread.
#include "model/SendData.h"
#include "platform/Window.h"

#include <memory>

class COutputPanelHost {
public:
    // The window the panel posts its messages to (the main view); null for none.
    virtual platform::Window* ViewWindow() = 0;

    // ---- device operations of the view
    // Queues system command 98 (restore the default data) without QueueLock.
    virtual void SendCommand98() = 0;
    // While a link is open: the output's unit 31 sent with the on byte 0, the byte restored in
    // the object only.
    virtual void MuteOutputOnDevice(int output) = 0;
    // While a link is open: the output muted, its whole block written and sent, the on byte
    // restored and sent. The first without QueueLock, the second under it.
    virtual void SendOutputBlockUnlocked(int output) = 0;
    virtual void SendOutputBlock(int output) = 0;
    // Every band of the current output and of its link group back on its standard centre
    // frequency with 0.57 octave, the blocks queued, then COutputDlg::LoadChannel.
    virtual void ResetEqFrequencies() = 0;
    // All settings of output `source` onto output `target`; while a link is open the target's
    // block is queued. The checked form also corrects a tweeter target's crossover and brackets
    // the send under QueueLock.
    virtual void CopyOutputChannel(int source, int target) = 0;
    virtual void CopyOutputChannelChecked(int source, int target) = 0;
    // Applies the output's speaker type (or all eight with all 1) and queues units 6 and 7 and
    // the crossover units, through the view's one door for system writes: the edit ledger takes
    // the positions in as the user's change, so a way back neither undoes nor drops them.
    virtual void SendSpeakerTypes(int output, int all) = 0;
    // Appends a frame to the command engine's request queue (the caller holds QueueLock).
    virtual void EnqueueFrame(std::unique_ptr<CSendData> frame) = 0;

    // ---- the view's eight route panels (output 0-7)
    // The link mask of the output's route panel: bit j for every output j of its group.
    virtual int RouteLinkMask(int output) = 0;
    // The checked look of the panel's link button and the selected look of its position button.
    virtual void SetRouteChecked(int output, int on) = 0;
    virtual void SetRouteSelected(int output, int on) = 0;
    // The marks of a linked panel.
    virtual void SetRouteMarks(int output, int on) = 0;
    // The check of the panel's channel button.
    virtual int IsRouteChannelChecked(int output) = 0;
    virtual void SetRouteChannelChecked(int output, int on) = 0;
    // Source indicator `input` (1-16) of the panel on or off.
    virtual void SetRouteSourceState(int output, int input, int on) = 0;
    // Repaints the area the view repaints when it selects an output itself.
    virtual void InvalidateOutputSelection() = 0;

    // ---- other view state
    // The application's per-output "edited since the last link" mark (set to 1 after each band,
    // crossover or level edit; the route panels' link button reads and clears it).
    virtual void MarkEditedSinceLink(int output) = 0;
    // The keyboard focus onto the master gain strip's value edit (the navigation ring goes on
    // there after the delay edit).
    virtual void FocusMasterStrip() = 0;

protected:
    ~COutputPanelHost() = default;
};
