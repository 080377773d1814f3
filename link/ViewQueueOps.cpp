#include "link/ViewQueueOps.h"

#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "model/ChangeScanFlags.h"
#include "model/DeviceFrame.h"
#include "model/DeviceImage.h"
#include "model/DeviceOnline.h"
#include "model/EditLedger.h"
#include "model/ParameterImage.h"

#include <mutex>
#include <utility>

namespace {

constexpr int NetworkFactoryReset = 65;
constexpr int InputSettingsUnit = 2;
constexpr int MasterUnit = 5;
constexpr int Speakers1to8Unit = 6;
constexpr int Speakers9to12Unit = 7;

}  // namespace

CViewQueueOps::CViewQueueOps(CSendDataQueue& queue, const std::atomic<int>& connected, Hooks hooks,
                             CEditLedger* ledger)
    : m_queue(queue), m_connected(connected), m_hooks(std::move(hooks)), m_ledger(ledger) {}

bool CViewQueueOps::WaitsForWeighing(int command) const {
    return m_ledger && m_ledger->WriteWaitsForWeighing(command);
}

void CViewQueueOps::SendSystemCommand(int command, int argument, Writer writer, Via via) {
    std::lock_guard lock(QueueLock());
    // Taken in whether or not a link is open: a change made while the link is away is the
    // user's all the same, and the way back's weighing puts it on the processor.
    if (m_ledger && writer != Writer::View)
        m_ledger->NoteSystemWrite(command, CurrentSystemUnits());
    // Nothing is queued while no link is open, the view's own writes included: the next link
    // starts with its own read-back, and the bulk sequences a bracket belongs to run on this
    // thread under QueueLock(), so a link never opens or closes between a bracket's two writes.
    if (!Connected()) return;
    // Sent now, it would land ahead of the way back's read-back, on a processor that may have
    // restarted meanwhile, and never be counted.
    if (writer == Writer::User && WaitsForWeighing(command)) return;
    if (via == Via::ChangeScan) {
        if (command == MasterUnit) PendingSystemUnit5 = 1;
        if (command == InputSettingsUnit) PendingSystemUnit2 = 1;
        return;
    }
    auto item = BuildSystemWriteFrame(command, argument);
    if (!item) return;
    if (command != NetworkFactoryReset) {
        m_queue.Enqueue(std::move(item));
        return;
    }
    item->SetLongWait(1);
    m_queue.Enqueue(std::move(item));
    TransferBusy = 1;
    if (m_hooks.showLongOperation) m_hooks.showLongOperation();
}

void CViewQueueOps::SendSpeakerUnits(Writer writer) {
    std::lock_guard lock(QueueLock());
    SendSystemCommand(Speakers1to8Unit, 0, writer);
    SendSystemCommand(Speakers9to12Unit, 0, writer);
}

void CViewQueueOps::SendSpeakerTypes(int output, int mode) {
    std::lock_guard lock(QueueLock());
    if (mode != 0 && mode != 1) return;
    if (mode == 0) {
        if (output < 0 || output >= OutputBlockCount) return;
        if (m_hooks.applySpeakerType) m_hooks.applySpeakerType(output);
    }
    if (!Connected() || WaitsForWeighing(Speakers1to8Unit)) {
        // Nothing goes out: the door gives the ledger the positions for the way back, and the
        // crossover is in the editor's preset, which the way back's weighing sends where the
        // processor lacks it.
        SendSystemCommand(Speakers1to8Unit, 0);
        return;
    }
    BracketBulkSend(0);
    SendSpeakerUnits();
    for (int o = 0; o < OutputBlockCount; ++o) {
        if (mode == 0 && o != output) continue;
        if (m_hooks.crossoverUnitFrame) m_queue.Enqueue(m_hooks.crossoverUnitFrame(o));
    }
    BracketBulkSend(1);
}

void CViewQueueOps::SendBlock(int blockType, int channel) {
    SendPresetFrame(BuildBlockWriteFrame(0, blockType, channel, true, false));
}

void CViewQueueOps::SendPresetFrame(std::unique_ptr<CSendData> frame) {
    std::lock_guard lock(QueueLock());
    if (!frame || !Connected()) return;
    m_queue.Enqueue(std::move(frame));
}

void CViewQueueOps::SendSequenceFrame(std::unique_ptr<CSendData> frame) {
    std::lock_guard lock(QueueLock());
    m_queue.Enqueue(std::move(frame));
}

void CViewQueueOps::SendPresetNameAndSelect(int slot) {
    std::lock_guard lock(QueueLock());
    if (!Connected()) return;
    auto name = BuildSystemWriteFrame(0, slot);
    if (!name) return;
    m_queue.Enqueue(std::move(name));
    {
        std::lock_guard model(ModelMutex());
        CurrentSlotByte = 0;
    }
    m_queue.Enqueue(BuildSystemWriteFrame(52, 0));
}

void CViewQueueOps::BracketBulkSend(int end) {
    std::lock_guard lock(QueueLock());
    if (end == 0) {
        std::lock_guard model(ModelMutex());
        if (m_bracketDepth++ == 0) m_savedMasterOn = SystemUnit5.masterOn;
        SystemUnit5.masterOn = 0;
    } else {
        EndBracketUnsent();
    }
    // The bracket's mute is undone at its end: nobody's change.
    SendSystemCommand(MasterUnit, 0, Writer::View);
}

void CViewQueueOps::EndBracketUnsent() {
    std::lock_guard model(ModelMutex());
    if (m_bracketDepth > 0 && --m_bracketDepth == 0) SystemUnit5.masterOn = m_savedMasterOn;
}

void CViewQueueOps::RequestSystemUnit5(int on) {
    PendingSystemUnit5 = 0;
    if (on != 0) SendSystemCommand(MasterUnit, 0, Writer::User, Via::ChangeScan);
}

bool CViewQueueOps::SystemWriteOwed(int command) const {
    if ((command == MasterUnit && PendingSystemUnit5) ||
        (command == InputSettingsUnit && PendingSystemUnit2))
        return true;
    return m_queue.Any([command](const CSendData& item) {
        const std::span<const std::uint8_t> frame = item.Frame();
        if (frame.size() < sizeof(FrameHeaderRecord)) return false;
        const auto* header = reinterpret_cast<const FrameHeaderRecord*>(frame.data());
        return header->command == FrameCommandWrite && header->blockType == BlockSystem &&
               header->channel == command;
    });
}

void CViewQueueOps::RequestSystemUnit2(int on) {
    PendingSystemUnit2 = 0;
    if (on != 0) SendSystemCommand(InputSettingsUnit, 0, Writer::User, Via::ChangeScan);
}
