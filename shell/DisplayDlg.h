#pragma once
// The progress window: a small modeless window with a blinking label and a progress bar, shown
// while a bulk transfer runs (reading or writing presets and memories) or while the network
// module's factory reset runs. It disables the window the operation was started from (and, for a
// transfer of the main window's, the memory dialog open beside it) and hides
// itself once TransferBusy has been cleared (by WM_TRANSFER_IDLE or a link close): at once after a
// transfer, after the full bar has stood for eleven more ticks after the factory reset.
//
// While it shows for a transfer it also holds every window of the program (CTransferHold): none
// takes the user's input until the transfer has ended, whichever window the transfer came from.
// The hold lets go at the transfer's end, not at the hide a tick later.
//
// A hold is only worth what flows: once nothing has come from the processor for the link's reply
// time (a module that stopped answering, a drop the I/O worker is bridging), the window lets
// every window go and steps aside, and the link's own attempts decide what follows (they end the
// link, with its one message, or the data comes again). Data that comes again for the same
// transfer (the bar moves) brings the window and its hold back; a new transfer shows it anew.
// The factory reset, which waits without answers by design, is not watched.
// Where a transfer's end is two messages (the bar's last answer, then the editor loaded with what
// was read), the window stays until the view says the second has come too (SetTransferPending).
//
// The view creates the one window at start-up (template 104, the view as parent), keeps it hidden
// and publishes it as ProgressWindow, through which the device link drives it.
//
// Threads: the window, its timers, its handlers and the quiet state (m_quiet: written on the
// user-interface thread only) belong to the user-interface thread. SetProgressPos may be called
// from any thread (the bar stores the position and repaints on the user-interface thread; while
// the window is quiet it reads m_quiet and posts itself the news that data flows again, once).
// ShowProgress and HideProgress called from another thread are posted to the window;
// SetProgressRange and BeginLongOperation are sent (the caller waits until the user-interface
// thread has carried them out, which it does also while it waits for the worker).
#include "link/TransferProgress.h"
#include "platform/Dialog.h"
#include "platform/Gdi.h"
#include "shell/TransferHold.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>

class CFontStatic;
class CGradientProgressCtrl;

class CDisplayDlg : public platform::Dialog, public CTransferProgress {
    Q_OBJECT

public:
    static constexpr int IDD = 104;
    static constexpr int LabelId = 1433;
    static constexpr int ProgressBarId = 2777;
    static constexpr unsigned BlinkTimerId = 8;
    static constexpr unsigned BlinkPeriodMs = 200;
    static constexpr unsigned QuietTimerId = 9;
    // The bar of the factory reset: 0-110, creeping up to 108 while the reset runs.
    static constexpr int LongOperationUpper = 110;
    // Where ShowProgress first moves the window, before it centres it over its parent.
    static constexpr int ShowX = 500;
    static constexpr int ShowY = 400;
    static constexpr platform::COLORREF BackgroundColor = platform::RGB(229, 229, 229);
    static constexpr platform::COLORREF LabelBackColor = platform::RGB(230, 230, 230);
    static constexpr platform::COLORREF LabelNavy = platform::RGB(0, 0, 128);
    static constexpr platform::COLORREF LabelRed = platform::RGB(255, 0, 0);

    // parent: the view, which owner mode 0 disables.
    explicit CDisplayDlg(QWidget* parent);
    ~CDisplayDlg() override;

    // The settings windows owner mode 1 disables: the advanced settings page during the factory
    // reset, the processor preset dialog otherwise. Each lookup returns the window while it is
    // open, else null (then nothing is disabled).
    using OpenWindowLookup = std::function<QWidget*()>;
    void SetAdvancedPageLookup(OpenWindowLookup lookup) { m_advancedPage = std::move(lookup); }
    void SetPresetDialogLookup(OpenWindowLookup lookup) { m_presetDialog = std::move(lookup); }
    // The window a transfer of the view's (owner mode 0) disables beside the view, a window of its
    // own: the memory dialog while it is open, else null.
    void SetHeldBesideLookup(OpenWindowLookup lookup) { m_heldBeside = std::move(lookup); }
    // Whether the view still waits for part of a transfer (a read-back not yet loaded into the
    // editor) after TransferBusy has been cleared; unset, TransferBusy alone says.
    void SetTransferPending(std::function<bool()> pending) { m_pending = std::move(pending); }
    // The hold of the program's windows, for the paths that refuse what arrives anyway.
    const CTransferHold& Hold() const { return m_hold; }
    // What tells the window whether data flows: the clock ms (platform::Clock::nowMs) at which
    // the link last took a frame from the processor, and the link's reply time in clock ms (how
    // long the link itself waits for an answer). Unset, a transfer holds until it ends.
    void SetLinkPulse(std::function<double()> lastFrameMs, std::function<int()> replyTimeMs) {
        m_lastFrameMs = std::move(lastFrameMs);
        m_replyTimeMs = std::move(replyTimeMs);
    }
    // Nothing flowed for the reply time: the windows are the user's while the transfer waits.
    bool IsQuiet() const { return m_quiet.load(); }
    // The link found its connection dead at clock ms `atMs` and bridges it: nothing will come
    // until it is through, so a transfer's window steps aside now (unless data came since).
    void NoteLinkQuiet(double atMs);

    // ---- CTransferProgress
    // Shows the window (creating it first when needed), with the texts of the operation, over
    // the centre of its parent, on top, and starts the blink timer.
    void ShowProgress(int ownerMode) override;
    // Stops the timer, enables the disabled window again, forgets the mode and hides.
    void HideProgress() override;
    // Factory-reset mode: bar 0-110 at 0.
    void BeginLongOperation() override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPos(int pos) override;

    // Deletes the window (as the one dialog that no command opens does).
    void Close();

    int GetOwnerMode() const { return m_ownerMode; }
    bool IsLongOperation() const { return m_longOperation != 0; }
    int GetBlink() const { return m_blink; }
    CGradientProgressCtrl* GetProgressBar() const { return m_progress.load(); }
    CFontStatic* GetLabel() const { return m_label; }

protected:
    bool onInitDialog() override;
    void onTimer(unsigned id) override;
    // Neither Enter, Escape nor the close box dismisses the window.
    void onOK() override {}
    void onCancel() override {}
    bool preTranslateKey(QKeyEvent* event) override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;

private:
    bool OnUiThread() const;
    // The window the current owner mode and operation disable, or null.
    QWidget* OwnerWindow() const;
    void SetOwnerEnabled(bool enabled);
    void EnableBeside();
    void OnTransferTick();
    void OnLongOperationTick();
    // The transfer is still under way: TransferBusy, or what the view still waits for.
    bool TransferRunning() const;
    // Looks again, at the moment the reply time runs out since the last frame (or the show),
    // whether anything came; lets the windows go when nothing did.
    void WatchForQuiet();
    void OnQuietTimer();
    // Nothing came: the hold and the disabled window let go and the window steps aside.
    void StepAside();
    // Data of the same transfer comes again: the window and its hold come back.
    void ComeBack();

    std::atomic<CGradientProgressCtrl*> m_progress{nullptr};
    CFontStatic* m_label = nullptr;
    QString m_strChinese;
    QString m_strEnglish;
    int m_blink = 0;
    int m_ownerMode = 0;
    int m_longOperation = 0;
    int m_counter = 0;
    // The window ShowProgress disabled, so that HideProgress enables that one even if the
    // lookups have changed meanwhile.
    QPointer<QWidget> m_disabled;
    OpenWindowLookup m_heldBeside;
    // The open memory dialog, disabled beside the view for a transfer of the view's, and the
    // widget that had its focus.
    QPointer<QWidget> m_disabledBeside;
    QPointer<QWidget> m_besideFocus;
    OpenWindowLookup m_advancedPage;
    OpenWindowLookup m_presetDialog;
    std::function<bool()> m_pending;
    std::function<double()> m_lastFrameMs;
    std::function<int()> m_replyTimeMs;
    // When the window last showed (or came back) for a transfer, in clock ms: nothing before it
    // counts as flow.
    double m_watchFromMs = 0;
    std::atomic<bool> m_quiet{false};
    std::atomic<bool> m_comeBackPosted{false};
    CTransferHold m_hold{this, [this] { return TransferRunning(); }};
};
