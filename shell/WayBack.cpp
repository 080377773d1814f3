// CWayBack: a lost or bridged link coming back to the processor: the loss kept, the user's
// writes held or set aside for it, the read-back, the weighing and the put-back box.
#include "shell/WayBack.h"

#include "link/BulkTransfer.h"
#include "link/IoWorker.h"
#include "link/KTVCommand.h"
#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "link/ViewQueueOps.h"
#include "model/ConfirmedImage.h"
#include "model/DeviceFrame.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "shell/CutTransfers.h"
#include "shell/ViewGlobals.h"

#include <QPointer>

#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace {

// A queued request still owed to the processor after a drop: a write of the user's outside what
// the read-back brings back and weighs (a memory's name, its deletion, the selected memory).
// Reads go, the read-back asks for what it needs; so do the writes of a transfer (a store cut
// part way is told of, not finished on whatever answers next), the network module's factory
// reset and the firmware's frames.
bool StillOwed(const CSendData& item) {
    const std::span<const std::uint8_t> frame = item.Frame();
    if (frame.size() < FrameOverhead || item.IsBulk() || item.IsLongWait() ||
        item.GetCommandCode() != 0)
        return false;
    const auto* header = reinterpret_cast<const FrameHeaderRecord*>(frame.data());
    return header->command == FrameCommandWrite && !CConfirmedImage::Covers(frame);
}

}  // namespace

CWayBack::CWayBack(QWidget* window, CEditLedger& ledger, CKTVCommand& engine, CKTV_Data& data,
                   CViewQueueOps& queueOps, CBulkTransfer& bulk, CIoWorker& worker,
                   const std::atomic<int>& connected, Hooks hooks)
    : m_window(window),
      m_engine(engine),
      m_data(data),
      m_queueOps(queueOps),
      m_bulk(bulk),
      m_worker(worker),
      m_connected(connected),
      m_hooks(std::move(hooks)),
      m_ledger(ledger) {}

std::string CWayBack::LinkTarget(int linkType) {
    switch (linkType) {
        case 1:
            return "usb " + DevicePath.get().toStdString();
        case 2:
            return "net " + DeviceAddress.get().toStdString() + ":" +
                   std::to_string(DevicePort.load());
        default:
            return "serial";
    }
}

std::string CWayBack::KnownTarget(int linkType) {
    // A USB link without its path, a network link without its address, and a serial link name
    // no processor of their own: the loss and the way back cannot be told apart by them.
    if ((linkType == 1 && DevicePath.get().isEmpty()) ||
        (linkType == 2 && DeviceAddress.get().isEmpty()) || (linkType != 1 && linkType != 2))
        return {};
    return LinkTarget(linkType);
}

// ---- the loss and the read-back ---------------------------------------------------------------

void CWayBack::NoteDropout() {
    // The request on the wire may have landed although its answer was lost; what was queued
    // behind it never left.
    std::vector<std::uint8_t> onWire;
    CPendingEdits::Frames queued;
    {
        std::lock_guard lock(QueueLock());
        if (const CSendData* head = m_engine.GetHead())
            onWire.assign(head->Frame().begin(), head->Frame().end());
        m_engine.Queue().ForEach([&queued](CSendData& item) {
            queued.emplace_back(item.Frame().begin(), item.Frame().end());
        });
    }
    // The record holds the user's changes as they stand at the loss.
    m_ledger.Pending().Capture(m_data.EditorImage());
    m_ledger.NoteLinkLost(m_engine.Confirmed().Known(), m_engine.Confirmed().KnownWith(onWire),
                          KnownTarget(LinkType), queued);
}

void CWayBack::SetAsideOwed(const std::string& target) {
    m_engine.ClearQueueSettingAside(StillOwed, target);
}

void CWayBack::OnNetReconnected() {
    // The worker bridged a drop by its own reconnect and waits: the processor may have restarted
    // meanwhile, so it is read back and weighed as after a lost link. A link whose processor has
    // not answered its version yet is left to the worker, which sends again what the drop cut:
    // its own read-back is still to come.
    struct Release {
        CIoWorker& worker;
        ~Release() { worker.ReleaseAfterReconnect(); }
    } release{m_worker};
    if (!m_connected || LinkType != 2 || FirmwareMode) return;
    if (m_hooks.transferRunning()) {
        // A bulk transfer under way (a store, a recall, a memory read, a read-back) is left to
        // finish: the worker sends again what the drop cut, and the memory or the file gets
        // what it was sent for. What the processor holds is read back once it is done.
        NoteDropout();
        m_data.ClearAllChanges(0);
        m_bulk.NoteDropBridged();
        m_readBackAfterTransfer = true;
        return;
    }
    if (!DeviceOnline) return;
    NoteDropout();
    // What the read-back weighs goes out again only when the processor came back as it was; the
    // frames outside it (a memory's name, its deletion, the selected memory) are still owed.
    m_engine.ClearQueueExcept(StillOwed);
    m_data.ClearAllChanges(0);
    BeginReadBack();
}

void CWayBack::BeginReadBack() {
    // Coming back from a lost or bridged link the window stays the user's while the processor is
    // read back: what the user edits meanwhile is weighed against the kept loss like any other
    // change, so nothing needs the window held.
    const bool wayBack = m_ledger.LossKept();
    // Until the weighing the change scan sends none of the user's edits: queued behind the
    // read-back they would land whatever the user then answers.
    if (wayBack && !m_weighingOwed) m_weighingOwed.emplace();
    {
        std::lock_guard lock(QueueLock());
        // What a lost link left owed goes first, when this link reaches the same processor: the
        // read-back then reads it as it stands.
        m_engine.RequeueSetAside(LinkTarget(LinkType));
        m_hooks.queueReadBack(!wayBack);
    }
    DeviceOnline = 1;
}

bool CWayBack::ReadBackAfterBridgedTransfer() {
    if (!std::exchange(m_readBackAfterTransfer, false) || !m_connected) return false;
    // A store the drop fell inside has gone again whole by now (the view sends it again at its
    // end until a pass ends uncut).
    BeginReadBack();
    return true;
}

// ---- the weighing and the put-back ------------------------------------------------------------

AgreementOutcome CWayBack::TakeReadBack(PresetImage& image, int slot) {
    const std::optional<DeviceImage> known = m_engine.Confirmed().Known();
    if (slot == 0) m_ledger.NoteAcknowledgedSinceLoss(known);
    m_engine.Confirmed().Reset(
        {image, m_ledger.TakeSystemRead().value_or(known ? known->system : CurrentSystemUnits())});
    if (slot != 0) return {};
    AgreementOutcome outcome =
        m_ledger.Weigh(m_data.EditorImage(), image, CurrentSystemUnits(), KnownTarget(LinkType));
    // A weighed read-back keeps the change scan held until FinishDropoutEdits: the user's edits
    // made meanwhile go out whole with the weighing's writes, or not at all when the user keeps
    // the processor's settings.
    if (!outcome.weighed) {
        m_weighingOwed.reset();
        return outcome;
    }
    image = outcome.show.preset;
    SetCurrentSystemUnits(outcome.show.system);
    SelectInputSettingsOfUnit2();
    return outcome;
}

void CWayBack::SendAgreedEdits(const AgreementOutcome& outcome) {
    for (const int command : outcome.sendSystemUnits) m_queueOps.SendSystemCommand(command, 0);
    // Each block whole, as the panels send one: the channel off while its block changes.
    m_bulk.SendBlocks(outcome.sendBlocks);
}

void CWayBack::FinishDropoutEdits(const AgreementOutcome& outcome) {
    if (!outcome.weighed) return;
    if (!ActOnWeighing(outcome)) return;
    // The change scan was held from the read-back to here: the weighing's writes are queued, or
    // the user answered. A loss kept again while the box was up keeps it for its own weighing.
    if (!m_ledger.LossKept()) m_weighingOwed.reset();
}

bool CWayBack::ActOnWeighing(const AgreementOutcome& outcome) {
    if (outcome.target == AgreementOutcome::Target::Other) {
        // Another processor: its settings are shown and nothing of the user's goes to it. The
        // writes set aside stay with the processor they were meant for.
        m_ledger.Pending().Drop();
        if (outcome.Tells()) CCutTransfers::TellOtherProcessor(outcome.Told());
        return true;
    }
    if (outcome.unchanged) {
        SendAgreedEdits(outcome);
        return true;
    }
    // The window now shows the processor's settings: the user is told, and may put back the
    // changes the processor no longer holds. The view, and this with it, may be gone when the
    // box returns (the program may be closed while a box is up).
    QPointer<QObject> alive(m_window);
    const bool putBack = CCutTransfers::AskPutBack(outcome.Told());
    if (!alive) return false;
    if (!putBack) {
        // The user keeps the processor's settings: the changes it lacks are no longer pending.
        m_ledger.Pending().Drop();
        return true;
    }
    m_ledger.NotePutBack();
    SetCurrentSystemUnits(outcome.putBack.system);
    SelectInputSettingsOfUnit2();
    m_data.LoadFromImage(outcome.putBack.preset, 0);
    m_ledger.Pending().TakePutBack(outcome.putBack.preset, outcome.show.preset);
    m_ledger.Pending().NoteShownPreset(m_data.EditorImage());
    m_ledger.NoteLoaded(outcome.putBack.preset, m_data.EditorImage(), true);
    m_hooks.showEditor();
    // The link may have dropped again while the box was up, and the read-back of that way back
    // writes the processor's system units into the records the put-back has just set: they are
    // set again right before they are sent, so the write carries the user's values.
    SetCurrentSystemUnits(outcome.putBack.system);
    SendAgreedEdits(outcome);
    return true;
}
