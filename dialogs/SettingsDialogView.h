#pragma once
// What the settings dialogs ask of the main view that opens them: the preset transfers, the system
// commands and requests, the view's own source selector and line setting, its connection and its
// language. The view lives above the dialogs (shell/), so it implements this interface and hands
// itself to a dialog as its m_pView before the modal run.
//
// Every operation queues frames only while a link is open; without one it does what the view
// does then (a notice, or nothing). User-interface thread only.
#include <QString>

class CSettingsDialogView {
public:
    virtual ~CSettingsDialogView() = default;

    // ---- the link
    // The view's link-open flag (m_bConnected).
    virtual bool IsConnected() const = 0;
    // The connect button's action: disconnects when a link is open, else tries to open one;
    // returns whether a link is open afterwards.
    virtual bool ToggleConnection() = 0;

    // ---- preset transfers
    // Shows the current name (CurrentImage bytes 0-15) in the view; with 1 also asks the change
    // scan to send it.
    virtual void ShowPresetName(int request) = 0;
    // Queues the reads of slot 0-6 into the live image and shows the progress window.
    virtual void ReadPresetFromDevice(int slot, int unused) = 0;
    // Queues the write of the live preset into slot 0-6 (full: every channel into the image
    // first, and the current name and slot after the slot's name) and shows the progress window.
    virtual void WritePresetToDevice(int slot, int full) = 0;
    // Queues memory `slot`'s name and the select-slot command with slot 0.
    virtual void SendPresetNameAndSelect(int slot) = 0;

    // ---- system settings
    // Queues the system write of `command` for `argument` (2 and 5 the units, 0 a name, 65 the
    // network module's reset as a long operation, 96 the factory reset).
    virtual void SendSystemCommand(int command, int argument) = 0;
    // Asks the change scan to send system unit 5 (or 2) at its next turn; 0 drops the request.
    virtual void RequestSystemUnit5(int on) = 0;
    virtual void RequestSystemUnit2(int on) = 0;
    // Refills the view's own second-source selector from the stored second source.
    virtual void FillInputSourceList(int mainSource, int flag) = 0;

    // ---- the response graph's line setting (registry value Line_Set)
    virtual int GetLineSetting() const = 0;
    // Stores the setting in the registry and redraws the response graph.
    virtual void SaveLineSetting(int setting) = 0;

    // ---- windows of the view
    // Runs the preset-name dialog for memory n (1-6) showing `current`; on IDOK *name holds the
    // text as typed. Returns the dialog's result.
    virtual int RunPresetNameDialog(int n, const QString& current, QString* name) = 0;
    // Sets every text and picture of the view and its panels for the current ChineseUi.
    virtual void ApplyLanguage() = 0;
    // Whether the progress window is showing a transfer.
    virtual bool IsProgressShowing() const = 0;
    // How many transfers have begun so far: a store reads it before its name box, so that one
    // begun while the box was up is told apart.
    virtual unsigned TransfersBegun() const { return 0; }
    // While a transfer runs, or when one has begun since `begunAt` (a TransfersBegun count), a
    // store, recall or delete is refused with a message saying why: true then, and nothing is
    // changed. What a transfer reads replaces the editor, and what it writes must be what the user
    // saw when asking.
    virtual bool RefusedForTransfer(unsigned begunAt) {
        (void)begunAt;
        return false;
    }
    // Closes and deletes the progress window, and forgets it everywhere (ProgressWindow cleared),
    // so that nothing uses it afterwards.
    virtual void CloseProgressWindow() = 0;
};
