#include "link/BulkTransfer.h"

#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "link/TransferProgress.h"
#include "link/ViewQueueOps.h"
#include "model/ChangeScanFlags.h"
#include "model/DeviceFrame.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/Music_InData.h"
#include "model/ParameterImage.h"
#include "platform/AfxMessageBox.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using Lock = std::lock_guard<platform::CriticalSection>;
using ModelLock = std::lock_guard<std::recursive_mutex>;

constexpr int HandshakeCommand = 0xCC;
constexpr int VersionCommand = 4;
constexpr int NameCommand = 0;
constexpr int InputSettingsCommand = 2;
constexpr int MasterCommand = 5;
constexpr int Speakers1to8Command = 6;
constexpr int CurrentSlotCommand = 52;
constexpr int SlotMarkCommand = 97;
// The system units the start-up read asks for after the six memory names, in this order.
constexpr int StartUpSystemReads[] = {NameCommand, CurrentSlotCommand, InputSettingsCommand,
                                      MasterCommand, Speakers1to8Command};

// A box that closes by itself after 2 s, with the "Prompting" caption.
constexpr int SelfClosingPrompt = 2000;

bool IsSlot(int slot) {
    return slot >= 0 && slot <= PresetMemoryCount;
}

QString UsbLinkLostText() {
    return ChineseUi
               ? QStringLiteral("连接失败  请检查USB线缆是否插好或\n该设备已经连接上了另一软件!")
               : QStringLiteral("Connection failure!");
}

QString NetLinkLostText() {
    return ChineseUi ? QStringLiteral(
                           "连接失败  请检查WIFI是否已连接到设备或\n该设备已经连接上了另一软件!")
                     : QStringLiteral("Connection failure!");
}

// Switches a channel off in the object without marking its main unit (the caller queues the
// unit itself) and returns the on value it had. Under the model lock, so that the I/O worker's
// change scan cannot take the mark between the store and its clearing and queue a main unit of
// its own after the sequence.
template <class Channel>
int SwitchOffUnmarked(Channel& channel) {
    ModelLock model(ModelMutex());
    const int on = channel.GetOn();
    channel.SetOn(0);
    channel.SetMainChanged(0);
    return on;
}

template <class Channel>
void RestoreOnUnmarked(Channel& channel, int on) {
    ModelLock model(ModelMutex());
    channel.SetOn(on);
    channel.SetMainChanged(0);
}

}  // namespace

CBulkTransfer::CBulkTransfer(CViewQueueOps& ops, CKTV_Data& data, const std::atomic<int>& connected,
                             Hooks hooks)
    : m_ops(ops), m_data(data), m_connected(connected), m_hooks(std::move(hooks)) {}

void CBulkTransfer::Queue(std::unique_ptr<CSendData> item) {
    m_ops.SendSequenceFrame(std::move(item));
}

CSendData* CBulkTransfer::Numbered(std::unique_ptr<CSendData> item, bool last) {
    CSendData* queued = item.get();
    if (queued) {
        queued->SetBulk(1);
        queued->SetProgressPos(m_progressCounter);
    }
    // The counter follows the sequence even if a builder refused an item, so the positions of
    // the items after it stay those of the sequence.
    if (!last) ++m_progressCounter;
    Queue(std::move(item));
    return queued;
}

CSendData* CBulkTransfer::WriteSlotMark(int writing, int slot) {
    {
        ModelLock model(ModelMutex());
        SystemUnit97.writing = static_cast<std::uint8_t>(writing);
        SystemUnit97.slot = static_cast<std::uint8_t>(slot);
    }
    std::unique_ptr<CSendData> item = BuildSystemWriteFrame(SlotMarkCommand, 0);
    CSendData* queued = item.get();
    Queue(std::move(item));
    return queued;
}

void CBulkTransfer::KeepForStore(const CSendData* item, bool writeEnd) {
    if (!m_store || !item) return;
    m_store->frames.push_back(
        {std::vector<std::uint8_t>(item->Frame().begin(), item->Frame().end()),
         item->GetProgressPos(), writeEnd});
}

void CBulkTransfer::NoteDropBridged() {
    if (m_store && TransferBusy.load() != 0) m_store->cut = true;
}

int CBulkTransfer::WriteCutStoreAgain() {
    if (!m_store || !m_store->cut || !Connected()) return 0;
    Lock lock(QueueLock());
    m_store->cut = false;
    m_progressCounter = 0;
    for (const KeptFrame& kept : m_store->frames) {
        auto item = std::make_unique<CSendData>();
        item->SetData(kept.frame);
        // Part of a transfer, not an edit of the user's: a later drop does not keep it owed.
        item->SetBulk(1);
        item->SetProgressPos(kept.progressPos);
        item->SetWriteEnd(kept.writeEnd ? 1 : 0);
        m_progressCounter = std::max(m_progressCounter, kept.progressPos);
        Queue(std::move(item));
    }
    // Shown, held and ended as the first pass was: its end says whether it too was cut.
    CommonEnd(true);
    return m_store->memory;
}

void CBulkTransfer::ResetTransferProgress() {
    if (CTransferProgress* window = ProgressWindow.load())
        window->SetProgressRange(0, m_progressCounter);
}

void CBulkTransfer::ShowProgress(int ownerMode) {
    if (CTransferProgress* window = ProgressWindow.load()) window->ShowProgress(ownerMode);
}

void CBulkTransfer::CommonEnd(bool viewBar) {
    if (viewBar && m_hooks.resetViewProgress) m_hooks.resetViewProgress(m_progressCounter);
    ResetTransferProgress();
    TransferBusy = 1;
    ShowProgress(1);
}

// ---------------------------------------------------------------------------------------------
// Reads

void CBulkTransfer::QueueSystemReads(int mode) {
    Lock lock(QueueLock());
    if (mode == 0) {
        HandshakePending = 1;
        Queue(BuildSystemReadFrame(HandshakeCommand, 0));
        Queue(BuildSystemReadFrame(VersionCommand, 0));
    } else if (mode == 1) {
        for (int memory = 1; memory <= PresetMemoryCount; ++memory)
            Numbered(BuildSystemReadFrame(NameCommand, memory));
        for (int command : StartUpSystemReads) Numbered(BuildSystemReadFrame(command, 0));
    }
}

void CBulkTransfer::ReadPresetFromDevice(int slot, bool progressWindow) {
    if (!IsSlot(slot)) return;
    m_store.reset();
    // Nothing may be marked while the editor's data is being replaced, linked or not.
    DeviceOnline = 0;
    if (!Connected()) {
        ShowLinkLostMessage();
        return;
    }
    PresetEdited = 0;
    {
        ModelLock model(ModelMutex());
        CurrentSlotByte = static_cast<std::uint8_t>(slot);
    }
    const bool memory = slot > 0;
    Lock lock(QueueLock());
    if (memory) {
        m_progressCounter = 0;
        m_ops.BracketBulkSend(0);
    }
    // A memory is asked for unit by unit (unit index 0), so its blocks are answered into the
    // current image: the memory is loaded into the editor. The current preset comes whole.
    for (int c = 0; c < InputSlotCount; ++c)
        Numbered(BuildBlockReadFrame(slot, BlockMusicInput, c, true, true));
    for (int c = 0; c < OutputBlockCount; ++c) {
        const bool last = c == OutputBlockCount - 1;
        CSendData* item = Numbered(BuildBlockReadFrame(slot, BlockOutput, c, true, true), last);
        if (last && item) item->SetReadEnd(1);
    }
    ResetTransferProgress();
    TransferBusy = 1;
    if (memory) {
        Numbered(BuildSystemWriteFrame(NameCommand, 0));
        m_ops.BracketBulkSend(1);
        ShowProgress(1);
    } else if (progressWindow) {
        ShowProgress(0);
    }
    PresetEdited = 0;
}

int CBulkTransfer::ReadAllMemoriesFromDevice() {
    if (!Connected()) {
        ShowLinkLostMessage();
        return 0;
    }
    if (!m_hooks.chooseAllPresetsFile || !m_hooks.chooseAllPresetsFile()) return 0;
    Lock lock(QueueLock());
    m_store.reset();
    m_progressCounter = 0;
    for (int memory = 1; memory <= PresetMemoryCount; ++memory) {
        for (int c = 0; c < InputSlotCount; ++c)
            Numbered(BuildBlockReadFrame(memory, BlockMusicInput, c, false, true));
        for (int c = 0; c < OutputBlockCount; ++c) {
            CSendData* item = Numbered(BuildBlockReadFrame(memory, BlockOutput, c, false, true));
            if (item && memory == PresetMemoryCount && c == OutputBlockCount - 1)
                item->SetReadEnd(1);
        }
    }
    CommonEnd(true);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Writes

void CBulkTransfer::WritePresetToDevice(int slot, int full) {
    if (!IsSlot(slot)) return;
    if (!Connected()) {
        if (slot > 0) ShowLinkLostMessage();
        return;
    }
    Lock lock(QueueLock());
    // A store to a memory is kept as its frames go out (the memory's own: its marks, its name
    // and its blocks), in case a bridged drop makes it go again.
    m_store.reset();
    if (slot > 0) m_store = KeptStore{.memory = slot, .frames = {}, .cut = false};
    m_progressCounter = 0;
    if (full)
        m_data.WriteAllToImage();
    else
        m_ops.BracketBulkSend(0);
    {
        ModelLock model(ModelMutex());
        CurrentSlotByte = static_cast<std::uint8_t>(slot);
    }
    // Building a block write from the current image marks the preset edited. The change scan
    // must not see that mark while the sequence is built: it would rename the preset being stored
    // "Custom". So the blocks are built with the model held and the mark cleared before it is
    // let go; they are queued in their place below.
    std::vector<std::unique_ptr<CSendData>> inputs;
    std::vector<std::unique_ptr<CSendData>> outputs;
    {
        ModelLock model(ModelMutex());
        // A band's frequency run under way has only its step in the current image, as the
        // processor's current set is to have it next; a full write keeps what the user set, so
        // its blocks are built from the editor's image, and the current image is left as the
        // run needs it.
        const PresetImage set = CurrentImage;
        if (full) CurrentImage = m_data.EditorImage();
        for (int c = 0; c < InputSlotCount; ++c)
            inputs.push_back(BuildBlockWriteFrame(slot, BlockMusicInput, c, true, false));
        for (int c = 0; c < OutputBlockCount; ++c)
            outputs.push_back(BuildBlockWriteFrame(slot, BlockOutput, c, true, false));
        CurrentImage = set;
        PresetEdited = 0;
    }
    KeepForStore(WriteSlotMark(1, slot));
    KeepForStore(Numbered(BuildSystemWriteFrame(NameCommand, slot)));
    m_ops.SendSpeakerUnits(CViewQueueOps::Writer::Sequence);
    if (full) {
        Numbered(BuildSystemWriteFrame(NameCommand, 0));
        Numbered(BuildSystemWriteFrame(CurrentSlotCommand, 0));
    }
    for (auto& item : inputs) KeepForStore(Numbered(std::move(item)));
    for (int c = 0; c < OutputBlockCount; ++c) {
        const bool last = c == OutputBlockCount - 1;
        CSendData* item = Numbered(std::move(outputs[static_cast<std::size_t>(c)]), last);
        if (last && item) item->SetWriteEnd(1);
        KeepForStore(item, last);
    }
    KeepForStore(WriteSlotMark(0, slot));
    if (!full) m_ops.BracketBulkSend(1);
    PresetEdited = 0;
    CommonEnd(true);
}

void CBulkTransfer::WriteAllMemoriesToDevice() {
    if (!Connected()) return;
    Lock lock(QueueLock());
    m_store.reset();
    m_progressCounter = 0;
    // The bracket keeps the master byte; it comes back before unit 5 is sent at the end.
    m_ops.BracketBulkSend(0);
    WriteSlotMark(1, 0);
    m_ops.SendSpeakerUnits(CViewQueueOps::Writer::Sequence);
    for (int c = 0; c < InputSlotCount; ++c)
        Numbered(BuildBlockWriteFrame(0, BlockMusicInput, c, true, false));
    for (int c = 0; c < OutputBlockCount; ++c)
        Numbered(BuildBlockWriteFrame(0, BlockOutput, c, true, false));
    WriteSlotMark(0, 0);
    for (int memory = 1; memory <= PresetMemoryCount; ++memory) {
        WriteSlotMark(1, memory);
        Numbered(BuildSystemWriteFrame(NameCommand, memory));
        for (int c = 0; c < InputSlotCount; ++c)
            Numbered(BuildBlockWriteFrame(memory, BlockMusicInput, c, false, true));
        for (int c = 0; c < OutputBlockCount; ++c) {
            // The very last block ends the transfer; as in a single preset's write the counter
            // stays on it, so its answer fills the bar.
            const bool last = memory == PresetMemoryCount && c == OutputBlockCount - 1;
            CSendData* item =
                Numbered(BuildBlockWriteFrame(memory, BlockOutput, c, false, true), last);
            if (last && item) item->SetWriteEnd(1);
        }
        WriteSlotMark(0, memory);
    }
    m_ops.EndBracketUnsent();
    // The file's input settings and master volume are the user's change, as its speaker
    // positions are: through the door, so a way back keeps them.
    m_ops.SendSystemCommand(InputSettingsCommand, 0, CViewQueueOps::Writer::Sequence);
    m_ops.SendSystemCommand(MasterCommand, 0, CViewQueueOps::Writer::Sequence);
    PresetEdited = 0;
    CommonEnd(true);
}

// ---------------------------------------------------------------------------------------------
// One channel's block

void CBulkTransfer::SendMusicInputBlock(int input) {
    if (!Connected()) return;
    CMusic_InData* channel = m_data.GetMusicIn(input);
    if (!channel) return;
    Lock lock(QueueLock());
    m_ops.BracketBulkSend(0);
    const int on = SwitchOffUnmarked(*channel);
    Queue(channel->WriteMainUnit(1));
    // The block goes out with the channel off, as the processor has it now.
    channel->WriteAllToImage();
    Queue(BuildBlockWriteFrame(0, BlockMusicInput, input, true, false));
    RestoreOnUnmarked(*channel, on);
    Queue(channel->WriteMainUnit(1));
    m_ops.BracketBulkSend(1);
}

void CBulkTransfer::SendBlocks(const std::vector<std::pair<int, int>>& blocks) {
    for (const auto& [type, channel] : blocks) {
        if (type == BlockMusicInput) SendMusicInputBlock(channel);
        if (type == BlockOutput) SendOutputBlock(channel);
    }
}

void CBulkTransfer::SendOutputBlock(int output) {
    Lock lock(QueueLock());
    SendOutputBlockUnlocked(output);
}

void CBulkTransfer::SendOutputBlockUnlocked(int output) {
    if (!Connected()) return;
    CKTV_OutData* channel = m_data.GetOutput(output);
    if (!channel) return;
    // The panels call this without the lock; taking it (recursively) keeps the three frames
    // together either way.
    Lock lock(QueueLock());
    const int on = SwitchOffUnmarked(*channel);
    Queue(channel->WriteMainUnit(true));
    channel->WriteAllToImage();
    Queue(BuildBlockWriteFrame(0, BlockOutput, output, true, false));
    RestoreOnUnmarked(*channel, on);
    Queue(channel->WriteMainUnit(true));
}

void CBulkTransfer::MuteOutputOnDevice(int output) {
    if (!Connected()) return;
    CKTV_OutData* channel = m_data.GetOutput(output);
    if (!channel) return;
    Lock lock(QueueLock());
    const int on = SwitchOffUnmarked(*channel);
    Queue(channel->WriteMainUnit(true));
    RestoreOnUnmarked(*channel, on);
}

// ---------------------------------------------------------------------------------------------
// Messages

void CBulkTransfer::ShowLinkLostMessage() {
    ShowLinkLostMessage(LinkType.load());
}

void CBulkTransfer::ShowLinkLostMessage(int linkType) {
    QString text;
    switch (linkType) {
        case 1:
            text = UsbLinkLostText();
            break;
        case 2:
            text = NetLinkLostText();
            break;
        default:
            return;
    }
    platform::AfxMessageBox(text, platform::MB_OK, SelfClosingPrompt);
}

void CBulkTransfer::ShowUsbLinkLostMessage() {
    if (FirmwareMode.load()) return;
    platform::AfxMessageBox(UsbLinkLostText(), platform::MB_OK, SelfClosingPrompt);
}
