#pragma once
// What the input equaliser page asks of the window that owns it (the main view), and what the
// level-and-delay panel sees of the page. The view lives above the panels and the dialogs, so it
// implements CInPutDlgHost and hands it to the page (CInPutDlg::m_pView); the level-and-delay
// panel reaches the page through CInputSourcePage.
//
// The queueing operations do nothing while no link is open. All calls come on the user-interface
// thread.
#include "platform/Window.h"

// The two pages keep each other's input source in step with these messages.
// (lParam source): re-check the source buttons against the current source; nothing is sent.
inline constexpr unsigned WM_INPUT_SOURCE_RECHECK = 0x658;
// (wParam edit-lock byte, lParam source, both as the sender had them before its change).
inline constexpr unsigned WM_INPUT_SOURCE_SYNC = 0x659;

// The input equaliser page as the level-and-delay panel sees it.
class CInputSourcePage {
public:
    // The page's window: WM_INPUT_SOURCE_SYNC is posted to it.
    virtual platform::Window* PageWindow() = 0;
    // The page selects input source `source` (0-6) in analog channel mode `mode` (0-2).
    virtual void SelectInputSource(int source, int mode) = 0;

protected:
    ~CInputSourcePage() = default;
};

class CInPutDlgHost {
public:
    // The main view's window: the page dispatches its pending messages in the middle of a source
    // or mode change. Null for none.
    virtual platform::Window* ViewWindow() = 0;
    // The level-and-delay panel's window, which hears WM_INPUT_SOURCE_SYNC; null while there is
    // none.
    virtual platform::Window* LevelDelayWindow() = 0;
    // While a link is open: queues the system write of `command` (2 or 5 here).
    virtual void SendSystemCommand(int command, int argument) = 0;
    // While a link is open, under QueueLock: the input's main unit switched off, its whole block
    // written, the main unit restored.
    virtual void SendMusicInputBlock(int input, int unused) = 0;
    // Every band of music input `input` back on its standard frequency with 0.57 octave; while
    // a link is open the input's block is queued. Reloads no panel.
    virtual void ResetInputEqFrequencies(int input) = 0;
    // Queues system command 98 (restore the default data): a stored value was refused.
    virtual void SendCommand98() = 0;

protected:
    ~CInPutDlgHost() = default;
};
