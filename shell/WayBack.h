#pragma once
// The way back: what the program does when a lost link, or a drop the I/O worker bridged by its
// own reconnect, comes back to the processor.
//
// - At the loss (NoteDropout): what the processor was known to hold, what it holds if the
//   request on the wire landed without its answer, and which processor it was (KnownTarget) go
//   to the ledger. The user's writes still owed
//   outside what the read-back weighs (a memory's name, its deletion, the selected memory) are set
//   aside in the engine for the same processor (SetAsideOwed; LinkTarget names it).
// - The read-back: every way back's begins in BeginReadBack, the version's after a link opened
//   and the bridged drop's (at once, or once a bulk transfer the drop came inside has finished).
//   A way back's (a loss is kept) leaves the window the user's: no progress window holds it (the
//   view's CCutTransfers shows a line while it runs), and what the user edits meanwhile is
//   weighed with the rest. The start's read-back shows the progress window.
// - The weighing (TakeReadBack) of the current preset's read-back against the kept loss, and
//   what follows it (FinishDropoutEdits): back as it was, what the processor lacks goes out;
//   otherwise the user is told and may put back the changes the processor no longer holds. A
//   link to another processor than the loss was kept for (another USB path, address or port)
//   shows that processor's settings, sends it nothing of the user's, and tells the user how many
//   of the window's changes it did not get.
//
// State it owns: whether a drop bridged inside a bulk transfer still owes a read-back once that
// transfer has finished, and the change scan's hold from a way back's read-back to its weighing
// (a user's edit made meanwhile waits for the weighing, which sends it or lets the user drop it).
// The ledger it weighs with (CEditLedger, model/EditLedger.h: the editor and the processor in
// agreement, the kept loss) is the view's, which the system-write door of the queue operations
// (CViewQueueOps::SendSystemCommand) tells too; the writes set aside are the engine's
// (CKTVCommand).
//
// Who touches it: the view owns one; every member runs on the user-interface thread (the link's
// lost, reconnected and data messages reach it through the view), as do the engine's set-aside
// calls it makes. What the I/O worker writes reaches it as copies taken under ModelMutex(); the
// request on the wire is read, and the read-back queued, under QueueLock().
#include "model/ChangeScanFlags.h"
#include "model/EditLedger.h"

#include <QObject>
#include <QWidget>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

class CBulkTransfer;
class CIoWorker;
class CKTVCommand;
class CKTV_Data;
class CSendData;
class CViewQueueOps;

class CWayBack {
public:
    // What the way back asks of the view.
    struct Hooks {
        // A transfer runs: one is queued or under way, or a read-back is not yet in the editor.
        std::function<bool()> transferRunning;
        // Queues the system units' and the current preset's read-back (QueueLock() held), shown
        // in the progress window or not.
        std::function<void(bool progressWindow)> queueReadBack;
        // The editor has taken the put-back settings: the panels and the input mode show them.
        std::function<void()> showEditor;
    };

    // `window` is the view that owns this: the put-back box may return after it has gone.
    CWayBack(QWidget* window, CEditLedger& ledger, CKTVCommand& engine, CKTV_Data& data,
             CViewQueueOps& queueOps, CBulkTransfer& bulk, CIoWorker& worker,
             const std::atomic<int>& connected, Hooks hooks);

    // The processor a link of this type reaches, as far as the program can tell: the USB device's
    // path, or the network module's address and port.
    static std::string LinkTarget(int linkType);
    // The same, empty where the program cannot tell the processor (a USB link without a path, a
    // network link without an address, a serial link): what the kept loss is tied to.
    static std::string KnownTarget(int linkType);

    // The link is lost or bridged (not closed by the user): what the processor was known to hold
    // is kept, so that the editor's changes it had not confirmed outlive the link.
    void NoteDropout();
    // The lost link has closed: its queued writes still owed wait for the way back to `target`.
    void SetAsideOwed(const std::string& target);
    // The I/O worker bridged a drop by its own reconnect: the processor is read back and weighed
    // as after a lost link; when the drop came inside a bulk transfer, once that has finished.
    // The worker is released whatever is decided.
    void OnNetReconnected();
    // Every way back's read-back begins here: the writes a lost link set aside for this same
    // processor go first, then the system units and the current preset are queued; the processor
    // counts as online from now on. With a loss kept the window stays the user's meanwhile.
    void BeginReadBack();
    // A bulk transfer has finished: when a drop was bridged inside it, the processor is read back
    // now (true).
    bool ReadBackAfterBridgedTransfer();
    // A closing link takes with it the read-back a bridged drop still owed: the next link begins
    // with a read-back of its own.
    void NoteLinkClosed() { m_readBackAfterTransfer = false; }

    // A read-back of preset `slot` has come into `image`: it is what the processor holds from now
    // on, whatever the editor then shows (the system units as this read-back read them, else as
    // they were known). The current preset's (slot 0) weighs a kept loss, and `image` becomes
    // what the editor is to show.
    AgreementOutcome TakeReadBack(PresetImage& image, int slot);
    // Sends what the processor lacks; or, when it came back otherwise, tells the user and puts
    // back the user's changes should they choose so (the box comes last).
    void FinishDropoutEdits(const AgreementOutcome& outcome);

private:
    // Sends the blocks and system units a weighing found the processor lacking.
    void SendAgreedEdits(const AgreementOutcome& outcome);
    // FinishDropoutEdits' work; false when the window was closed while the box was up.
    bool ActOnWeighing(const AgreementOutcome& outcome);

    QObject* const m_window;
    CKTVCommand& m_engine;
    CKTV_Data& m_data;
    CViewQueueOps& m_queueOps;
    CBulkTransfer& m_bulk;
    CIoWorker& m_worker;
    const std::atomic<int>& m_connected;
    const Hooks m_hooks;

    CEditLedger& m_ledger;
    // A drop the worker bridged came inside a bulk transfer: once that has finished the
    // processor is read back and weighed. A closing link clears it.
    bool m_readBackAfterTransfer = false;
    // From a way back's read-back until the weighing has been acted on (its writes queued, or
    // the user's answer to its box) the change scan is held.
    std::optional<ChangeScanHold> m_weighingOwed;
};
