#pragma once
// What the route panels and the master gain strip ask of the main view that hosts them. The view
// lives above the panels (shell/), so it implements this interface: the panels post their
// messages to its window and call these operations, some of which the view hands on to its output
// channel panel or to the joint-debug dialog.
//
// User-interface thread only.
#include "platform/Window.h"

class COutRoute_Dlg;
struct CLinkBookkeeping;

class CRoutePanelView {
public:
    virtual ~CRoutePanelView() = default;

    // The window the panels' messages go to.
    virtual platform::Window* ViewWindow() = 0;

    // ---- the view's own operations
    // Queues system command 98 (restore the default data): a spin refused a stored value and the
    // user chose to restore.
    virtual void SendCommand98() = 0;
    // Asks the change scan to send system unit 5 (1) or drops that request (0).
    virtual void RequestSystemUnit5(int flag) = 0;
    // Copies every setting of output `source` onto output `target` (and queues the target's
    // block while a link is open).
    virtual void CopyOutputChannel(int source, int target) = 0;
    // Channel-button checks of the outputs whose link-group entry is `key`: on when any of them
    // is checked, else off.
    virtual void SyncLinkedRoutePanels(int source, int key) = 0;
    virtual void InvalidateView() = 0;
    // The route panel of output 0-7; null for any other index.
    virtual COutRoute_Dlg* RoutePanel(int output) = 0;
    // The application's link-button bookkeeping.
    virtual CLinkBookkeeping& LinkBookkeeping() = 0;
    // Runs the joint-debug dialog modally over the panel's link masks; returns its result.
    virtual int RunJointDebugDialog(COutRoute_Dlg* panel, int channel, int newGroup, int join,
                                    int groupMark, int linkMask) = 0;

    // ---- the output channel panel, reached through the view
    // on 1: switches every output of `output`'s link mask off (while online) and remembers its
    // on state; on 0: restores them.
    virtual void SwitchGroupOutputs(int output, int on) = 0;
    // Hands `output`'s state to the route panels of the other outputs in `mask` and makes their
    // channel-button checks agree.
    virtual void RefreshLinkMembers(int output, int mask) = 0;
    // Reloads the output panel from the current output; 0 when a value was refused.
    virtual int RefreshOutputChannel() = 0;
    virtual void RedrawResponseGraph() = 0;
    // Gives the keyboard focus to a field of the output panel (delay edit 2817, high-pass
    // frequency edit 1004).
    virtual void FocusOutputField(int controlId) = 0;
};
