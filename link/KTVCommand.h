#pragma once
// The device protocol engine. It owns the request queue and turns the bytes the transports
// receive into reply frames: it hunts for the frame start (89 89 89 EE), collects the frame
// across as many deliveries as it takes (64-byte USB reports, TCP reads of any size, single
// serial bytes), checks its length, check byte and trailer, and acts on it: an acknowledgement
// removes the head request, a resend request rewinds it, a data reply is stored into the
// parameter image (`CurrentImage`, `PresetMemories`, the system records) and announced to the
// view by a window message.
//
// Reply frame, counted from its 0xEE byte (the three 0x89 sync bytes are not part of it):
//
//   F[0] EE, F[1] reply command (51 acknowledge, 52 resend, 53 data), F[2] device address,
//   F[3] slot, F[4] block type, F[5] channel or system command, F[6] unit (77: whole block),
//   F[7] link flag, F[8] 0, F[9..10] payload count (u16 LE), F[11..] payload,
//   F[L-2] XOR of F[1] .. F[L-3], F[L-1] AA, with L = count + 13.
//
// Threads: the receivers run on the thread that reads the transport (the I/O worker). The queue
// operations, ResetReceiver and SetOwner may be called from any thread. The receive state has a
// lock of its own that is held only while bytes are being collected; a complete frame is copied
// out and dispatched with no engine lock held. Stores into the image take ModelMutex() and drop
// it again before any message goes out or the queue is touched (QueueLock() comes before
// ModelMutex(), never after). The synchronous messages, WM_DEVICE_UNIT_READ after system units 2
// and 5 and WM_DEVICE_SETTINGS_READ after 6 and 7, are sent with no lock held at all, so their
// handlers may use the engine, the queue and the model freely; the user-interface thread must
// service them while it waits for the worker (platform::waitServicingSends).
#include "link/SendDataQueue.h"
#include "model/ConfirmedImage.h"
#include "model/SendData.h"
#include "platform/Window.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

// The receive status area: byte 1 is set when a complete frame was collected, byte 5 when a
// frame failed its check, the 16-bit value in bytes 10-11 becomes 1 once a 0x89 byte was seen;
// bytes 12-13 are the serial reader's empty-poll counter. Cleared whenever the head request is
// removed. Only the serial reader reads it.
inline constexpr std::size_t RxFrameStateSize = 14;
extern std::array<std::atomic<std::uint8_t>, RxFrameStateSize> RxFrameState;
void ResetRxFrameState();

class CKTVCommand {
public:
    // Frame bytes the receiver can hold; a reply announcing more is dropped.
    static constexpr int FrameBufferSize = 400;
    // Payload count (F[9..10]) + FrameExtra = L, the frame length counted from F[0].
    static constexpr int FrameExtra = 13;
    static constexpr std::uint8_t ReplyAcknowledge = 0x51;
    static constexpr std::uint8_t ReplyResend = 0x52;
    static constexpr std::uint8_t ReplyData = 0x53;
    // The system command of the handshake read.
    static constexpr std::uint8_t HandshakeCommand = 0xCC;
    // A data reply that is not the whole music-input or output block the head's read asks for
    // (one under the read's own address), or a channel block reply the image has no place for
    // (shorter or longer than the block, a channel or slot that names none, the microphone or the
    // effect), is never stored and never takes the head off; the head is asked for again this many
    // times before such a reply counts as a failed one.
    static constexpr int UnusableReplyRetries = 2;

    // A valid reply frame as the dispatch sees it. The payload is `count` bytes long and lives
    // only for the duration of the dispatch.
    struct ReplyFrame {
        std::uint8_t reply = 0;
        std::uint8_t slot = 0;
        std::uint8_t block = 0;
        std::uint8_t channel = 0;
        std::uint8_t unit = 0;
        int count = 0;
        std::span<const std::uint8_t> payload;
    };

    // Called for every valid frame before it is dispatched (the firmware update's progress and
    // end detection). It runs on the receiving thread with no engine lock held.
    using FirmwareReplyHook = std::function<void(CKTVCommand& engine, const ReplyFrame& frame)>;

    CKTVCommand();
    ~CKTVCommand();
    CKTVCommand(const CKTVCommand&) = delete;
    CKTVCommand& operator=(const CKTVCommand&) = delete;

    // The window that receives the engine's messages (the view). An empty reference silences
    // them; a destroyed window is skipped.
    void SetOwner(platform::WindowRef owner);
    platform::WindowRef GetOwner() const;

    // ---- Receivers: each returns AssembleFrame's result ----

    // One USB input report: bytes 1 to n-1 (at most 64; byte 0 is the report id) are taken and
    // zeroed in the report. n is 65 for a whole report; n <= 0 takes nothing and returns 1, the
    // reader's cue to stop.
    int ReceiveUsbReport(HidReport& report, int n = static_cast<int>(HidReportSize));
    // The first n bytes of the network receive buffer (NetRxBuffer), zeroed as they are taken. A
    // count of 0 or less delivers nothing.
    int ReceiveNetBlock(int n);
    // Bytes from any transport.
    int ReceiveBytes(std::span<const std::uint8_t> bytes);
    // One byte from the serial port.
    int ReceiveSerialByte(std::uint8_t b);

    // Takes a delivery of bytes. Returns 1 when it completed a valid frame other than a resend
    // request (whatever the dispatch then did with it), 0 while the frame is incomplete, when the
    // frame failed its check, for a resend request, for an answer to another request than the
    // head, and for an unusable block reply (which marks the head to be sent again, see
    // UnusableReplyRetries); readers read on until they get 1. Bytes that follow a completed
    // frame in the same delivery are dropped: only one request is on the wire, so nothing that
    // belongs to it can follow its reply. After an answer to another request they are read on:
    // the head's own answer may follow it.
    int AssembleFrame(std::span<const std::uint8_t> bytes);

    // Forgets any partly collected frame and hunts for the next frame start.
    void ResetReceiver();

    // ---- Request queue (each operation takes QueueLock()) ----

    // The queue itself, for the view's queueing operations, which append whole sequences to it
    // while they hold QueueLock().
    CSendDataQueue& Queue() { return m_queue; }
    // Appends the item at the tail; the queue owns it from now on.
    void Enqueue(std::unique_ptr<CSendData> item);
    // The head item or nullptr; valid only while the caller holds QueueLock().
    CSendData* GetHead();
    int GetCount() const;
    // Deletes the head item and clears RxFrameState; nothing on an empty queue.
    void PopHead();
    // Deletes every item and resets the receiver.
    void ClearQueue();
    // Deletes every item `keep` refuses (the rest stay queued in their order, the head sent again
    // from its first byte, each with all its send attempts) and resets the receiver.
    void ClearQueueExcept(const std::function<bool(const CSendData&)>& keep);
    // Deletes every item as ClearQueue does, but first sets aside those `owed` picks (writes the
    // processor is still owed when the link to `target` is lost), each with all its send
    // attempts again; what was set aside for another target goes. They wait outside the queue
    // for the way back: RequeueSetAside appends them at the tail in their order when the link
    // reaches the same target again and returns how many, and deletes them when it reaches
    // another; ForgetSetAside deletes them. ClearQueue leaves them be. The view's thread alone
    // calls these.
    void ClearQueueSettingAside(const std::function<bool(const CSendData&)>& owed,
                                const std::string& target);
    int RequeueSetAside(const std::string& target);
    void ForgetSetAside();
    int SetAsideCount() const;
    // True when the head has had answers meant for other requests since it was last asked about
    // (each call starts the count again): the processor answers, only not this request. The
    // transports then send the head again, within its send attempts, rather than take the
    // silence that follows for a dead link and bridge it, which would start the same cycle over.
    bool TakeStrayAnswers();
    // True when the head is a write whose last wait ended with answers meant for other requests
    // alone (TakeStrayAnswers said so of that wait): the processor is there and answers, but
    // acknowledges this write, if at all, under another address. Sent again, on this link or the
    // next, it only brings the same answers.
    bool HeadWriteAnsweredElsewhere();
    // The head is sent again from its first byte / is marked as asked for again.
    void RewindHead();
    void MarkHeadResend();
    // When the head is a long-wait request (the network module's factory reset): removes it
    // first if ok is 0, posts WM_WIFI_RESET_RESULT (0, ok) to the owner and returns 1. Otherwise,
    // and with an empty queue, returns 0 and does nothing.
    int CompleteLongRequest(int ok);
    // The head's firmware command code, 0 without a head.
    int GetHeadCommandCode();
    // 1 when the head is the firmware apply command (0x36) and has been sent fewer than twice.
    int IsApplyRetryAllowed();

    // ---- Firmware update support ----
    void SetFirmwareReplyHook(FirmwareReplyHook hook);
    // 1 once the first data reply of a firmware part has been seen (kept for the firmware code).
    int GetDataPhase() const { return m_dataPhase.load(); }
    void SetDataPhase(int on) { m_dataPhase.store(on ? 1 : 0); }

    int GetMode() const { return m_mode.load(); }
    void SetMode(int mode) { m_mode.store(mode); }

    // The processor's current preset as its answers vouch for it: the engine takes in every write
    // the processor acknowledges; the view resets it after a read-back (see its header).
    CConfirmedImage& Confirmed() { return m_confirmed; }

    // The last valid frame's reply command, slot, block type, channel, unit and payload count
    // (its payload is not kept: the span is empty).
    ReplyFrame LastReply() const;

    // What has come in, for the progress window and the cut read-backs (any thread reads; the
    // receiving thread alone writes): the clock ms (platform::Clock::nowMs) at which the last
    // valid frame was taken (0 before the first), and how many music-input and output blocks
    // have been written into the editor's image (CurrentImage: the current preset's read-back,
    // a memory recalled into the editor) since the program started.
    double LastFrameMs() const { return m_lastFrameMs.load(); }
    unsigned EditorBlocksRead() const { return m_editorBlocksRead.load(); }

private:
    // Framer state, guarded by m_rxMutex.
    struct Receiver {
        std::array<std::uint8_t, FrameBufferSize> frame{};
        int fill = 0;
        int syncCount = 0;
        bool synced = false;
    };

    void ResetReceiverLocked();
    // Collects bytes into the frame being received. Returns the length of the frame they
    // complete (copied to `complete`, `used` set to the bytes of the delivery it took), else 0.
    int CollectFrame(std::span<const std::uint8_t> bytes,
                     std::array<std::uint8_t, FrameBufferSize>& complete, std::size_t& used);
    // CheckFrame's result for an answer to another request than the head.
    static constexpr int AnsweredOtherRequest = -1;
    int CheckFrame(std::span<const std::uint8_t> frame);
    // True when the frame answers another request than the head (see the rule in the source).
    bool AnswersOtherRequest(const ReplyFrame& frame);
    void NoteStrayAnswer();
    bool IsUnusableBlockReply(const ReplyFrame& frame);
    int OnUnusableReply();
    void OnFirmwareReply(const ReplyFrame& frame);

    // Dispatch (KTVCommandDispatch.cpp). Each runs with no engine lock held.
    int OnDataReply(const ReplyFrame& frame);
    void OnInputSlotReply(const ReplyFrame& frame);
    void OnOutputBlockReply(const ReplyFrame& frame);
    void OnSystemReply(const ReplyFrame& frame);
    void OnTableReply(const ReplyFrame& frame);

    void Post(unsigned msg, platform::WPARAM wParam, platform::LPARAM lParam);
    void Send(unsigned msg, platform::WPARAM wParam, platform::LPARAM lParam);

    CSendDataQueue m_queue;
    // What ClearQueueSettingAside set aside, and for which link's target (under QueueLock()).
    std::deque<std::unique_ptr<CSendData>> m_setAside;
    std::string m_setAsideFor;
    CConfirmedImage m_confirmed;

    mutable std::mutex m_rxMutex;
    Receiver m_rx;

    // Owner and hook are copied out under their lock before use (a shared pointer, so the copy
    // on every frame allocates nothing).
    mutable std::mutex m_ownerMutex;
    platform::WindowRef m_owner;
    std::shared_ptr<const FirmwareReplyHook> m_firmwareHook;

    // Fields of the last valid frame (written by the receiving thread only).
    mutable std::mutex m_lastMutex;
    ReplyFrame m_last;

    // The head that got unusable block replies and how many (under QueueLock()).
    const CSendData* m_unusableReplyHead = nullptr;
    int m_unusableReplies = 0;
    // The head that got answers meant for other requests and how many (under QueueLock()).
    const CSendData* m_strayAnswersHead = nullptr;
    int m_strayAnswers = 0;
    // The head whose last wait ended with answers meant for other requests alone (under
    // QueueLock()).
    const CSendData* m_strayWaitHead = nullptr;

    std::atomic<double> m_lastFrameMs{0};
    std::atomic<unsigned> m_editorBlocksRead{0};
    std::atomic<int> m_mode{1};
    std::atomic<int> m_dataPhase{0};
};
