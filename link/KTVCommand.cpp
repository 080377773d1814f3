#include "link/KTVCommand.h"

#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/Net_Socket.h"
#include "link/QueueLock.h"
#include "model/DataDefine.h"
#include "model/DeviceFrame.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstring>
#include <utility>

std::array<std::atomic<std::uint8_t>, RxFrameStateSize> RxFrameState{};

void ResetRxFrameState() {
    for (auto& b : RxFrameState) b.store(0);
}

namespace {

constexpr std::uint8_t SyncByte = 0x89;
constexpr std::uint8_t StartByte = 0xEE;
constexpr std::uint8_t Trailer = 0xAA;
constexpr int SyncBytesBeforeStart = 3;
// F[0] to F[10]: the payload starts behind them.
constexpr int HeaderBytes = 11;
// Positions in RxFrameState.
constexpr std::size_t RxCollected = 1;
constexpr std::size_t RxCheckFailed = 5;
constexpr std::size_t RxSyncSeenLow = 10;
constexpr std::size_t RxSyncSeenHigh = 11;
// The part of the frame buffer a reset wipes; the rest is only ever read below the fill mark.
constexpr std::size_t WipedFrameBytes = 300;
// The system command of a preset's name, the one system answer stored by its slot.
constexpr std::uint8_t PresetNameCommand = 0;

}  // namespace

CKTVCommand::CKTVCommand() = default;
CKTVCommand::~CKTVCommand() = default;

void CKTVCommand::SetOwner(platform::WindowRef owner) {
    std::lock_guard lock(m_ownerMutex);
    m_owner = std::move(owner);
}

platform::WindowRef CKTVCommand::GetOwner() const {
    std::lock_guard lock(m_ownerMutex);
    return m_owner;
}

void CKTVCommand::SetFirmwareReplyHook(FirmwareReplyHook hook) {
    auto shared = hook ? std::make_shared<const FirmwareReplyHook>(std::move(hook)) : nullptr;
    std::lock_guard lock(m_ownerMutex);
    m_firmwareHook = std::move(shared);
}

void CKTVCommand::Post(unsigned msg, platform::WPARAM wParam, platform::LPARAM lParam) {
    GetOwner().postMessage(msg, wParam, lParam);
}

void CKTVCommand::Send(unsigned msg, platform::WPARAM wParam, platform::LPARAM lParam) {
    // Blocks until the user-interface thread has run the handler. Nothing of the engine, the
    // queue or the model is locked here (the callers have released everything), so the handler
    // may use all of them.
    GetOwner().sendMessage(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Receivers

int CKTVCommand::ReceiveUsbReport(HidReport& report, int n) {
    if (n <= 0) return 1;
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(n - 1), HidReportPayload);
    const std::span<std::uint8_t> bytes(report.data() + 1, count);
    const int result = AssembleFrame(bytes);
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    return result;
}

int CKTVCommand::ReceiveNetBlock(int n) {
    const auto count = static_cast<std::size_t>(std::clamp(n, 0, kNetRxBufferSize));
    const std::span<std::uint8_t> bytes(NetRxBuffer.data(), count);
    const int result = AssembleFrame(bytes);
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    return result;
}

int CKTVCommand::ReceiveBytes(std::span<const std::uint8_t> bytes) {
    return AssembleFrame(bytes);
}

int CKTVCommand::ReceiveSerialByte(std::uint8_t b) {
    return AssembleFrame(std::span(&b, 1));
}

// ---------------------------------------------------------------------------------------------
// Framing

int CKTVCommand::AssembleFrame(std::span<const std::uint8_t> bytes) {
    // The complete frame is copied here and dispatched after the receive lock is released.
    std::array<std::uint8_t, FrameBufferSize> complete;
    while (!bytes.empty()) {
        std::size_t used = 0;
        const int length = CollectFrame(bytes, complete, used);
        if (length == 0) return 0;
        const int result = CheckFrame(
            std::span<const std::uint8_t>(complete.data(), static_cast<std::size_t>(length)));
        if (result != AnsweredOtherRequest) return result;
        // What followed an answer to another request in this delivery may be the head's own.
        bytes = bytes.subspan(used);
    }
    return 0;
}

int CKTVCommand::CollectFrame(std::span<const std::uint8_t> bytes,
                              std::array<std::uint8_t, FrameBufferSize>& complete,
                              std::size_t& used) {
    int length = 0;
    {
        std::lock_guard lock(m_rxMutex);
        std::size_t i = 0;
        if (!m_rx.synced) {
            // Hunt for exactly three 0x89 followed by 0xEE; the count carries over from the
            // previous delivery, so a start split between two reports is still found.
            for (; i < bytes.size(); ++i) {
                const std::uint8_t b = bytes[i];
                if (b == SyncByte) {
                    ++m_rx.syncCount;
                    RxFrameState[RxSyncSeenLow].store(1);
                    RxFrameState[RxSyncSeenHigh].store(0);
                } else if (b == StartByte && m_rx.syncCount == SyncBytesBeforeStart) {
                    m_rx.synced = true;
                    m_rx.syncCount = 0;
                    break;  // the 0xEE is F[0]
                } else {
                    m_rx.syncCount = 0;
                }
            }
            if (!m_rx.synced) return 0;
        }
        const std::size_t start = i;
        const int filled = m_rx.fill;
        for (; i < bytes.size() && m_rx.fill < FrameBufferSize; ++i)
            m_rx.frame[static_cast<std::size_t>(m_rx.fill++)] = bytes[i];
        if (m_rx.fill < FrameExtra) return 0;  // not even an empty frame yet
        const int frameLength = m_rx.frame[9] + 256 * m_rx.frame[10] + FrameExtra;
        if (frameLength > FrameBufferSize) {
            // Can never fit: hunt for the next frame start.
            m_rx.fill = 0;
            m_rx.synced = false;
            return 0;
        }
        if (m_rx.fill < frameLength) return 0;
        length = frameLength;
        std::copy_n(m_rx.frame.begin(), length, complete.begin());
        used = start + static_cast<std::size_t>(length - filled);
        // Whatever the frame turns out to be, the receiver starts over; bytes after it in this
        // delivery are not kept (but for an answer to another request, see AssembleFrame).
        m_rx.fill = 0;
        m_rx.synced = false;
        RxFrameState[RxCollected].store(1);
    }
    return length;
}

int CKTVCommand::CheckFrame(std::span<const std::uint8_t> frame) {
    const std::size_t length = frame.size();  // at least FrameExtra
    std::uint8_t checksum = 0;
    for (std::size_t i = 1; i + 2 < length; ++i) checksum ^= frame[i];
    if (frame[length - 1] != Trailer || frame[length - 2] != checksum) {
        // Dropped; the head request stays and the reader goes on reading.
        RxFrameState[RxCheckFailed].store(1);
        return 0;
    }

    ReplyFrame reply;
    reply.reply = frame[1];
    reply.slot = frame[3];
    reply.block = frame[4];
    reply.channel = frame[5];
    reply.unit = frame[6];
    reply.count = static_cast<int>(length) - FrameExtra;
    reply.payload = frame.subspan(HeaderBytes, static_cast<std::size_t>(reply.count));
    // An answer to another request (a module that repeated an answer): dropped, and the head
    // waits for its own. Taken, it would take the head off unanswered (a read-back whose last
    // read goes so never ends); asked again, the head would have two answers on the way, and the
    // request after it would take the second for its own.
    if (AnswersOtherRequest(reply)) {
        NoteStrayAnswer();
        return AnsweredOtherRequest;
    }
    if (IsUnusableBlockReply(reply)) return OnUnusableReply();
    {
        std::lock_guard lock(m_lastMutex);
        m_last = reply;
        m_last.payload = {};
    }
    m_lastFrameMs.store(platform::Clock::nowMs());

    OnFirmwareReply(reply);

    switch (reply.reply) {
        case ReplyAcknowledge:
            CompleteLongRequest(1);
            {
                // Only one request is on the wire: the acknowledgement is the head's.
                std::lock_guard lock(QueueLock());
                if (const CSendData* head = m_queue.GetHead())
                    m_confirmed.NoteAcknowledged(head->Frame());
            }
            PopHead();
            return 1;
        case ReplyResend:
            ResetReceiver();
            RewindHead();
            CompleteLongRequest(0);
            MarkHeadResend();
            return 0;
        case ReplyData:
            OnDataReply(reply);
            return 1;
        default:
            return 1;
    }
}

bool CKTVCommand::AnswersOtherRequest(const ReplyFrame& f) {
    // An answer names its request by what the dispatch reads of it, no more: the block type and
    // the channel (the system command) always; the slot where the answer is stored by slot (a
    // channel block, a preset name); whether a channel block is a memory's whole block (unit 0x77)
    // or goes to the editor. A write is answered by an acknowledgement under its own address, or
    // one that carries no address at all (a processor may leave it out); never by data. Until
    // the handshake answer is in, its own rule applies; an empty data reply is the bootloader's
    // answer to anything.
    if (HandshakePending.load() || (f.reply == ReplyData && f.count == 0)) return false;
    if (f.reply != ReplyData && f.reply != ReplyAcknowledge) return false;
    std::lock_guard lock(QueueLock());
    const CSendData* head = m_queue.GetHead();
    if (head == nullptr || head->GetCommandCode() != 0 ||
        head->Frame().size() < sizeof(FrameHeaderRecord))
        return false;
    FrameHeaderRecord asked;
    std::memcpy(&asked, head->Frame().data(), sizeof asked);
    const bool sameCommand = f.block == asked.blockType && f.channel == asked.channel;
    const bool noAddress = f.slot == 0 && f.block == 0 && f.channel == 0 && f.unit == 0;
    const bool statusPoll = asked.blockType == BlockSystem && asked.channel == StatusPollCommand;
    if (asked.command == FrameCommandWrite) {
        if (f.reply == ReplyData) return true;
        return !noAddress && (!sameCommand || f.slot != asked.slot || f.unit != asked.unit);
    }
    if (asked.command != FrameCommandRead) return false;
    if (f.reply == ReplyAcknowledge) {
        // A read wants its data: an acknowledgement taken for it would end a read-back without
        // the block. The status poll only asks whether the processor is there, and a processor
        // that acknowledges it has said so.
        return !(statusPoll && (noAddress || sameCommand));
    }
    if (!sameCommand) return true;
    const bool channelBlock = asked.blockType == BlockMusicInput || asked.blockType == BlockOutput;
    const bool storedBySlot =
        channelBlock || (asked.blockType == BlockSystem && asked.channel == PresetNameCommand);
    if (storedBySlot && f.slot != asked.slot) return true;
    return channelBlock && (f.unit == WholeBlockUnit) != (asked.unit == WholeBlockUnit);
}

void CKTVCommand::NoteStrayAnswer() {
    std::lock_guard lock(QueueLock());
    const CSendData* head = m_queue.GetHead();
    if (head != m_strayAnswersHead) {
        m_strayAnswersHead = head;
        m_strayAnswers = 0;
    }
    ++m_strayAnswers;
}

bool CKTVCommand::TakeStrayAnswers() {
    std::lock_guard lock(QueueLock());
    const bool had = m_strayAnswersHead != nullptr && m_strayAnswersHead == m_queue.GetHead() &&
                     m_strayAnswers > 0;
    m_strayWaitHead = had ? m_strayAnswersHead : nullptr;
    m_strayAnswersHead = nullptr;
    m_strayAnswers = 0;
    return had;
}

bool CKTVCommand::HeadWriteAnsweredElsewhere() {
    std::lock_guard lock(QueueLock());
    const CSendData* head = m_queue.GetHead();
    if (head == nullptr || head != m_strayWaitHead || head->GetCommandCode() != 0 ||
        head->Frame().size() < sizeof(FrameHeaderRecord))
        return false;
    FrameHeaderRecord asked;
    std::memcpy(&asked, head->Frame().data(), sizeof asked);
    return asked.command == FrameCommandWrite;
}

bool CKTVCommand::IsUnusableBlockReply(const ReplyFrame& f) {
    // The processor answers a read of a music input or an output with that whole block. A data
    // reply that is not such a block where one is due, or a channel block reply the image has
    // no place for, went wrong on the way: a block of another size (not an empty one: that is
    // the bootloader's answer), a channel or slot that names none, the microphone or the effect
    // (this program never reads them). Taken, it would put foreign bytes in the image, and
    // taking the head off with it would lose the request. Block types that are no channel's
    // leave the head in place anyway (OnDataReply); until the handshake answer is in, no other
    // reply counts at all.
    if (f.reply != ReplyData || f.count == 0 || HandshakePending.load()) return false;
    constexpr int LastMemorySlot = 6;
    const auto fits = [&f](int channels, std::size_t size) {
        return f.channel < channels && f.slot <= LastMemorySlot &&
               f.count == static_cast<int>(size);
    };
    switch (f.block) {
        case BlockMic:
        case BlockEffect:
            return true;
        case BlockMusicInput:
            return !fits(InputSlotCount, sizeof(InputSlot));
        case BlockOutput:
            return !fits(OutputBlockCount, sizeof(OutputBlock));
        default:
            return false;
    }
}

int CKTVCommand::OnUnusableReply() {
    // Stored nowhere and the head stays. The head is asked for again at once, a few times; after
    // that the reply counts as one that failed its check, and the link's own rules for a
    // missing reply take over (the USB reply wait ends the link, the network reconnects and
    // gives up after its send attempts).
    bool askAgain = false;
    {
        std::lock_guard lock(QueueLock());
        const CSendData* head = m_queue.GetHead();
        if (head != m_unusableReplyHead) {
            m_unusableReplyHead = head;
            m_unusableReplies = 0;
        }
        askAgain = head != nullptr && ++m_unusableReplies <= UnusableReplyRetries;
    }
    RxFrameState[RxCheckFailed].store(1);
    if (askAgain) {
        ResetReceiver();
        RewindHead();
        MarkHeadResend();
    }
    return 0;
}

void CKTVCommand::OnFirmwareReply(const ReplyFrame& frame) {
    std::shared_ptr<const FirmwareReplyHook> hook;
    {
        std::lock_guard lock(m_ownerMutex);
        hook = m_firmwareHook;
    }
    if (hook) (*hook)(*this, frame);
}

void CKTVCommand::ResetReceiver() {
    std::lock_guard lock(m_rxMutex);
    ResetReceiverLocked();
}

void CKTVCommand::ResetReceiverLocked() {
    m_rx.fill = 0;
    m_rx.synced = false;
    m_rx.syncCount = 0;
    std::fill_n(m_rx.frame.begin(), WipedFrameBytes, std::uint8_t{0});
}

CKTVCommand::ReplyFrame CKTVCommand::LastReply() const {
    std::lock_guard lock(m_lastMutex);
    return m_last;
}

// ---------------------------------------------------------------------------------------------
// Queue

void CKTVCommand::Enqueue(std::unique_ptr<CSendData> item) {
    m_queue.Enqueue(std::move(item));
}

CSendData* CKTVCommand::GetHead() {
    return m_queue.GetHead();
}

int CKTVCommand::GetCount() const {
    return m_queue.GetCount();
}

void CKTVCommand::PopHead() {
    {
        std::lock_guard lock(QueueLock());
        m_unusableReplyHead = nullptr;
        m_strayAnswersHead = nullptr;
        m_strayWaitHead = nullptr;
    }
    if (m_queue.PopHead()) ResetRxFrameState();
}

void CKTVCommand::ClearQueue() {
    {
        std::lock_guard lock(QueueLock());
        m_unusableReplyHead = nullptr;
        m_strayAnswersHead = nullptr;
        m_strayWaitHead = nullptr;
    }
    m_queue.Clear();
    ResetReceiver();
}

void CKTVCommand::ClearQueueExcept(const std::function<bool(const CSendData&)>& keep) {
    // What goes is destroyed once the queue lock is free again.
    std::deque<std::unique_ptr<CSendData>> dropped;
    {
        std::lock_guard lock(QueueLock());
        m_unusableReplyHead = nullptr;
        m_unusableReplies = 0;
        m_strayAnswersHead = nullptr;
        m_strayWaitHead = nullptr;
        dropped = m_queue.TakeOut([&keep](const CSendData& item) { return !keep(item); });
        m_queue.RewindHead();
        // What stays goes out on a new connection: its sends on the old one, or on none while the
        // module was away, do not count against the new one.
        m_queue.ForEach([](CSendData& item) { item.SetAttempts(0); });
    }
    ResetReceiver();
}

void CKTVCommand::ClearQueueSettingAside(const std::function<bool(const CSendData&)>& owed,
                                         const std::string& target) {
    std::deque<std::unique_ptr<CSendData>> others;
    {
        std::lock_guard lock(QueueLock());
        if (target != m_setAsideFor) others.swap(m_setAside);
        m_setAsideFor = target;
        for (auto& item : m_queue.TakeOut(owed)) {
            item->Rewind();
            item->SetAttempts(0);
            item->SetResend(0);
            m_setAside.push_back(std::move(item));
        }
    }
    ClearQueue();
}

int CKTVCommand::RequeueSetAside(const std::string& target) {
    std::deque<std::unique_ptr<CSendData>> items;
    std::lock_guard lock(QueueLock());
    items.swap(m_setAside);
    if (target != m_setAsideFor) return 0;
    for (auto& item : items) m_queue.Enqueue(std::move(item));
    return static_cast<int>(items.size());
}

void CKTVCommand::ForgetSetAside() {
    std::deque<std::unique_ptr<CSendData>> items;
    std::lock_guard lock(QueueLock());
    items.swap(m_setAside);
}

int CKTVCommand::SetAsideCount() const {
    std::lock_guard lock(QueueLock());
    return static_cast<int>(m_setAside.size());
}

void CKTVCommand::RewindHead() {
    m_queue.RewindHead();
}

void CKTVCommand::MarkHeadResend() {
    m_queue.MarkHeadResend();
}

int CKTVCommand::CompleteLongRequest(int ok) {
    {
        std::lock_guard lock(QueueLock());
        const CSendData* head = m_queue.GetHead();
        if (!head || !head->IsLongWait()) return 0;
        if (ok == 0) PopHead();
    }
    // Posted with the queue lock released: the engine never holds it while telling the view.
    Post(WM_WIFI_RESET_RESULT, 0, ok ? 1 : 0);
    return 1;
}

int CKTVCommand::GetHeadCommandCode() {
    std::lock_guard lock(QueueLock());
    const CSendData* head = m_queue.GetHead();
    return head ? head->GetCommandCode() : 0;
}

int CKTVCommand::IsApplyRetryAllowed() {
    constexpr int ApplyCommand = 0x36;
    constexpr int ApplyAttempts = 2;
    std::lock_guard lock(QueueLock());
    const CSendData* head = m_queue.GetHead();
    return head && head->GetCommandCode() == ApplyCommand && head->GetAttempts() < ApplyAttempts
               ? 1
               : 0;
}
