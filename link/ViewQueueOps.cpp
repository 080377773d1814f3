#include "link/ViewQueueOps.h"

#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "model/ChangeScanFlags.h"
#include "model/DeviceFrame.h"
#include "model/ParameterImage.h"

#include <mutex>
#include <utility>

namespace {

constexpr int NetworkFactoryReset = 65;

}  // namespace

CViewQueueOps::CViewQueueOps(CSendDataQueue& queue, const std::atomic<int>& connected, Hooks hooks)
    : m_queue(queue), m_connected(connected), m_hooks(std::move(hooks)) {}

void CViewQueueOps::SendSystemCommand(int command, int argument) {
    std::lock_guard lock(QueueLock());
    if (!Connected()) return;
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

void CViewQueueOps::QueueSpeakerUnits() {
    m_queue.Enqueue(BuildSystemWriteFrame(6, 0));
    m_queue.Enqueue(BuildSystemWriteFrame(7, 0));
}

void CViewQueueOps::SendSpeakerTypes(int output, int mode) {
    std::lock_guard lock(QueueLock());
    if (mode == 0) {
        if (output < 0 || output >= OutputBlockCount) return;
        if (m_hooks.applySpeakerType) m_hooks.applySpeakerType(output);
        if (!Connected()) return;
        BracketBulkSend(0);
        QueueSpeakerUnits();
        if (m_hooks.crossoverUnitFrame) m_queue.Enqueue(m_hooks.crossoverUnitFrame(output));
        BracketBulkSend(1);
    } else if (mode == 1) {
        if (!Connected()) return;
        BracketBulkSend(0);
        QueueSpeakerUnits();
        for (int o = 0; o < OutputBlockCount; ++o) {
            if (m_hooks.crossoverUnitFrame) m_queue.Enqueue(m_hooks.crossoverUnitFrame(o));
        }
        BracketBulkSend(1);
    }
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
    m_queue.Enqueue(BuildSystemWriteFrame(5, 0));
}

void CViewQueueOps::EndBracketUnsent() {
    std::lock_guard model(ModelMutex());
    if (m_bracketDepth > 0 && --m_bracketDepth == 0) SystemUnit5.masterOn = m_savedMasterOn;
}

void CViewQueueOps::RequestSystemUnit5(int on) {
    PendingSystemUnit5 = (on != 0 && Connected()) ? 1 : 0;
}

void CViewQueueOps::RequestSystemUnit2(int on) {
    PendingSystemUnit2 = (on != 0 && Connected()) ? 1 : 0;
}
