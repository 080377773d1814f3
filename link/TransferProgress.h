#pragma once
// What the device link asks of the progress window. The bulk sequences set its bar's range and
// show it, the reply hook moves the bar as requests are answered, the link's close operations
// hide it, and the network module's factory reset switches it to its long-operation look. The
// window itself lives with the shell; the link knows it only through this interface.
//
// Threads: SetProgressPos and SetProgressRange may be called from any thread (the reply hook runs
// on the I/O worker); an implementation hands what it cannot do there to the user-interface
// thread. ShowProgress, HideProgress and BeginLongOperation are meant for the user-interface
// thread; an implementation may accept them from another thread by posting them to itself.
#include <atomic>

class CTransferProgress {
public:
    virtual ~CTransferProgress() = default;

    // The bar's range becomes lower..upper and its position lower.
    virtual void SetProgressRange(int lower, int upper) = 0;
    // The bar's position (clamped to the upper bound by the bar).
    virtual void SetProgressPos(int pos) = 0;
    // Shows the window and disables the window the operation came from: owner mode 0 the view,
    // 1 the settings dialog that is open.
    virtual void ShowProgress(int ownerMode) = 0;
    // Hides the window and enables again what ShowProgress disabled.
    virtual void HideProgress() = 0;
    // The next ShowProgress is the network module's factory reset: its own texts, a bar of 0-110
    // that creeps while the reset runs.
    virtual void BeginLongOperation() = 0;
};

// The view's one progress window: set when the view lays itself out, cleared before the window
// is deleted (after the I/O worker has stopped). Null while there is none; every user checks.
extern std::atomic<CTransferProgress*> ProgressWindow;
