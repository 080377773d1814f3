// The command engine's framer: finding the frame start, collecting a reply across deliveries of
// any size, the length, check byte and trailer tests, and what each reply command does to the
// head of the queue.
#include "EngineTestSupport.h"

#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/Net_Socket.h"
#include "link/QueueLock.h"
#include "model/DeviceImage.h"
#include "model/ParameterImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

using namespace enginetest;

namespace {

class EngineFraming : public ::testing::Test {
protected:
    void SetUp() override {
        InitParameterModel();
        HandshakePending.store(0);
        FirmwareRequired.store(0);
        ResetRxFrameState();
        engine.SetOwner(view.ref());
    }
    void TearDown() override {
        HandshakePending.store(0);
        FirmwareRequired.store(0);
    }

    // Head's tag (progress position), 0 without a head.
    int HeadTag() {
        std::lock_guard lock(QueueLock());
        const CSendData* head = engine.GetHead();
        return head ? head->GetProgressPos() : 0;
    }

    MessageRecorder view;
    CKTVCommand engine;
};

// The frame of `frame` from its 0xEE on: what follows the three sync bytes.
std::vector<std::uint8_t> AfterSync(const std::vector<std::uint8_t>& frame) {
    return {frame.begin() + 3, frame.end()};
}

TEST_F(EngineFraming, OnlyExactlyThreeSyncBytesBeforeEEStartAFrame) {
    const auto body = AfterSync(Ack());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> lead;
        int expected;
    };
    const Case cases[] = {
        {"89 89 89", {0x89, 0x89, 0x89}, 1},
        {"two sync bytes", {0x89, 0x89}, 0},
        {"four sync bytes", {0x89, 0x89, 0x89, 0x89}, 0},
        {"filler first", {0x00, 0x43, 0x11, 0x89, 0x89, 0x89}, 1},
        {"a broken start, then a good one", {0x89, 0x89, 0x12, 0x89, 0x89, 0x89}, 1},
        {"a stray EE first", {0xEE, 0x89, 0x89, 0x89}, 1},
        {"EE after two, then three", {0x89, 0x89, 0xEE, 0x89, 0x89, 0x89}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.ClearQueue();
        engine.Enqueue(Request(1));
        std::vector<std::uint8_t> bytes = c.lead;
        bytes.insert(bytes.end(), body.begin(), body.end());
        EXPECT_EQ(engine.ReceiveBytes(bytes), c.expected);
        EXPECT_EQ(engine.GetCount(), c.expected ? 0 : 1) << "an acknowledgement removes the head";
    }
}

TEST_F(EngineFraming, SyncBytesSplitAcrossDeliveriesStillStartAFrame) {
    engine.Enqueue(Request(1));
    const auto frame = Ack();
    EXPECT_EQ(engine.ReceiveBytes(std::span(frame).first(2)), 0);
    EXPECT_EQ(engine.ReceiveBytes(std::span(frame).subspan(2, 2)), 0);
    EXPECT_EQ(engine.ReceiveBytes(std::span(frame).subspan(4)), 1);
    EXPECT_EQ(engine.GetCount(), 0);
}

TEST_F(EngineFraming, AReplyIsCollectedFromDeliveriesOfAnySize) {
    // A whole output block (L = 309, 312 bytes with the sync) whose payload holds what looks
    // like a frame start and a trailer: while collecting, they are just payload.
    auto payload = Pattern(sizeof(OutputBlock), 3);
    const std::uint8_t fake[] = {0x89, 0x89, 0x89, 0xEE, 0x51, 0xAA};
    std::copy(std::begin(fake), std::end(fake), payload.begin() + 40);
    const auto frame = Data(0, BlockOutput, 2, WholeBlockUnit, payload);
    ASSERT_EQ(frame.size(), 312u);
    for (std::size_t piece : {1u, 2u, 7u, 13u, 14u, 64u, 100u, 311u, 312u, 400u}) {
        SCOPED_TRACE(testing::Message() << "pieces of " << piece);
        std::memset(&CurrentImage.outputs[2], 0, sizeof(OutputBlock));
        engine.Enqueue(Request(1));
        const auto results = FeedInPieces(engine, frame, piece);
        for (std::size_t i = 0; i + 1 < results.size(); ++i) EXPECT_EQ(results[i], 0) << i;
        EXPECT_EQ(results.back(), 1);
        EXPECT_EQ(engine.GetCount(), 0);
        EXPECT_EQ(0, std::memcmp(&CurrentImage.outputs[2], payload.data(), payload.size()));
    }
}

TEST_F(EngineFraming, AnOutputBlockCompletesInTheFifthUsbReport) {
    const auto payload = Pattern(sizeof(OutputBlock), 9);
    auto reports = AsReports(Data(0, BlockOutput, 6, WholeBlockUnit, payload));
    ASSERT_EQ(reports.size(), 5u);
    engine.Enqueue(Request(1));
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(engine.ReceiveUsbReport(reports[i], 65), i == 4 ? 1 : 0) << "report " << i;
        EXPECT_EQ(reports[i], HidReport{}) << "the report's frame bytes are used up";
    }
    EXPECT_EQ(0, std::memcmp(&CurrentImage.outputs[6], payload.data(), payload.size()));
    // No report at all ends the reader's loop; the report id byte never counts as frame data.
    HidReport empty{};
    EXPECT_EQ(engine.ReceiveUsbReport(empty, 0), 1);
}

TEST_F(EngineFraming, NetworkBlocksComeFromTheReceiveBufferAndAreUsedUp) {
    engine.Enqueue(Request(1));
    const auto frame = Ack();
    std::copy(frame.begin(), frame.end(), NetRxBuffer.begin());
    EXPECT_EQ(engine.ReceiveNetBlock(0), 0);
    EXPECT_EQ(engine.ReceiveNetBlock(-1), 0) << "a failed receive delivers nothing";
    EXPECT_EQ(engine.ReceiveNetBlock(static_cast<int>(frame.size())), 1);
    EXPECT_EQ(engine.GetCount(), 0);
    EXPECT_TRUE(std::all_of(NetRxBuffer.begin(), NetRxBuffer.end(), [](auto b) { return b == 0; }));
    // Serial bytes one at a time.
    engine.Enqueue(Request(2));
    int last = 0;
    for (std::uint8_t b : frame) last = engine.ReceiveSerialByte(b);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(engine.GetCount(), 0);
}

TEST_F(EngineFraming, AFrameThatFailsItsCheckIsDroppedAndTheNextGoodCopyTaken) {
    const auto payload = Pattern(8, 1);
    const auto good = Data(0, BlockSystem, 5, 0, payload);
    struct Case {
        const char* name;
        std::size_t position;  // from the end
    };
    for (const Case c : {Case{"check byte", 2}, Case{"trailer", 1}, Case{"a payload byte", 5},
                         Case{"the slot", good.size() - 6}}) {
        SCOPED_TRACE(c.name);
        InitParameterModel();
        ResetRxFrameState();
        engine.ClearQueue();
        engine.Enqueue(Request(1));
        auto bad = good;
        bad[bad.size() - c.position] ^= 0x40;
        const SystemUnitsImage before = DeviceSystemUnits;
        EXPECT_EQ(engine.ReceiveBytes(bad), 0);
        EXPECT_EQ(RxFrameState[5].load(), 1);
        EXPECT_EQ(engine.GetCount(), 1) << "the head stays";
        EXPECT_EQ(DeviceSystemUnits.bytes, before.bytes) << "nothing stored";
        EXPECT_EQ(engine.ReceiveBytes(good), 1);
        EXPECT_EQ(engine.GetCount(), 0);
        EXPECT_EQ(0, std::memcmp(DeviceSystemUnits.Unit(5).data(), payload.data(), payload.size()));
    }
}

TEST_F(EngineFraming, ALengthThatCanNeverFitStartsANewHunt) {
    engine.Enqueue(Request(1));
    // Count 388 makes L = 401: more than the receiver holds.
    std::vector<std::uint8_t> header = {0x89, 0x89, 0x89, 0xEE, 0x53, 1,    0,
                                        4,    0,    0x77, 0,    0,    0x84, 0x01};
    header.resize(60, 0x00);
    EXPECT_EQ(engine.ReceiveBytes(header), 0);
    // The rest of that reply is not collected: the next frame start is.
    EXPECT_EQ(engine.ReceiveBytes(std::vector<std::uint8_t>(300, 0x5A)), 0);
    EXPECT_EQ(engine.ReceiveBytes(Ack()), 1);
    EXPECT_EQ(engine.GetCount(), 0);
    // The largest that fits: L = 400.
    engine.Enqueue(Request(2));
    const auto biggest = Reply(CKTVCommand::ReplyAcknowledge, 0, 9, 99, 0, Pattern(387, 0));
    EXPECT_EQ(engine.ReceiveBytes(biggest), 1);
    EXPECT_EQ(engine.GetCount(), 0);
}

TEST_F(EngineFraming, BytesAfterACompletedFrameInTheSameDeliveryAreNotKept) {
    engine.Enqueue(Request(1));
    engine.Enqueue(Request(2));
    auto two = Ack();
    const auto second = Ack();
    two.insert(two.end(), second.begin(), second.end());
    EXPECT_EQ(engine.ReceiveBytes(two), 1);
    EXPECT_EQ(HeadTag(), 2) << "one reply answers one request";
}

TEST_F(EngineFraming, ReplyCommandsActOnTheHead) {
    // Acknowledgement: the head goes, the status area is cleared.
    engine.Enqueue(Request(1));
    engine.Enqueue(Request(2));
    RxFrameState[10].store(1);
    EXPECT_EQ(engine.ReceiveBytes(Ack()), 1);
    EXPECT_EQ(HeadTag(), 2);
    EXPECT_EQ(RxFrameState[1].load(), 0) << "cleared with the removed head";
    EXPECT_EQ(RxFrameState[10].load(), 0);

    // Resend: the head stays, goes out again from its first byte and is marked; the reader is
    // told to keep reading.
    {
        std::lock_guard lock(QueueLock());
        HidReport report{};
        engine.GetHead()->NextChunk(report);
        EXPECT_GT(engine.GetHead()->GetReadPos(), 0);
    }
    EXPECT_EQ(engine.ReceiveBytes(Reply(CKTVCommand::ReplyResend, 0, 9, 5, 0)), 0);
    {
        std::lock_guard lock(QueueLock());
        ASSERT_NE(engine.GetHead(), nullptr);
        EXPECT_EQ(engine.GetHead()->GetProgressPos(), 2);
        EXPECT_EQ(engine.GetHead()->GetReadPos(), 0);
        EXPECT_EQ(engine.GetHead()->IsResend(), 1);
    }

    // Another reply command: taken as a reply, nothing else happens.
    EXPECT_EQ(engine.ReceiveBytes(Reply(0x60, 0, 9, 5, 0, {1, 2})), 1);
    EXPECT_EQ(HeadTag(), 2);

    // With an empty queue nothing changes and nothing breaks.
    engine.ClearQueue();
    EXPECT_EQ(engine.ReceiveBytes(Ack()), 1);
    EXPECT_EQ(engine.ReceiveBytes(Reply(CKTVCommand::ReplyResend, 0, 9, 5, 0)), 0);
    EXPECT_EQ(engine.GetCount(), 0);
    EXPECT_TRUE(view.Take().empty());
}

TEST_F(EngineFraming, ALongWaitRequestReportsItsOutcome) {
    // Acknowledged: lParam 1, and the request goes.
    engine.Enqueue(Request(1, 1));
    engine.Enqueue(Request(2));
    EXPECT_EQ(engine.ReceiveBytes(Ack()), 1);
    EXPECT_EQ(HeadTag(), 2);
    EXPECT_EQ(view.Take(), (std::vector<Message>{{WM_WIFI_RESET_RESULT, 0, 1, false}}));

    // Asked for again: it is given up (lParam 0); the request behind it is the one marked.
    engine.ClearQueue();
    engine.Enqueue(Request(3, 1));
    engine.Enqueue(Request(4));
    EXPECT_EQ(engine.ReceiveBytes(Reply(CKTVCommand::ReplyResend, 0, 9, 65, 0)), 0);
    EXPECT_EQ(HeadTag(), 4);
    {
        std::lock_guard lock(QueueLock());
        EXPECT_EQ(engine.GetHead()->IsResend(), 1);
    }
    EXPECT_EQ(view.Take(), (std::vector<Message>{{WM_WIFI_RESET_RESULT, 0, 0, false}}));

    // Without a long-wait head CompleteLongRequest does nothing.
    EXPECT_EQ(engine.CompleteLongRequest(1), 0);
    engine.ClearQueue();
    EXPECT_EQ(engine.CompleteLongRequest(0), 0);
    EXPECT_TRUE(view.Take().empty());
}

TEST_F(EngineFraming, ClearingTheQueueForgetsAPartFrame) {
    engine.Enqueue(Request(1));
    const auto frame = Ack();
    EXPECT_EQ(engine.ReceiveBytes(std::span(frame).first(8)), 0);
    engine.ClearQueue();
    EXPECT_EQ(engine.GetCount(), 0);
    engine.Enqueue(Request(2));
    // The rest of the old frame is no frame start; a whole new reply is.
    EXPECT_EQ(engine.ReceiveBytes(std::span(frame).subspan(8)), 0);
    EXPECT_EQ(engine.GetCount(), 1);
    engine.ResetReceiver();
    EXPECT_EQ(engine.ReceiveBytes(frame), 1);
    EXPECT_EQ(engine.GetCount(), 0);
}

// What a lost link sets aside waits out every clear of the queue (the way back's link start
// clears it) and goes out again fresh, after what is queued by then, in its order, to the same
// processor only.
TEST_F(EngineFraming, WritesSetAsideAtALossWaitForTheWayBackWithAllTheirAttempts) {
    for (int tag = 1; tag <= 5; ++tag) {
        auto item = Request(tag);
        item->SetAttempts(3);
        item->SetResend(1);
        engine.Enqueue(std::move(item));
    }
    HidReport report;
    {
        std::lock_guard lock(QueueLock());
        engine.GetHead()->NextChunk(report);
    }
    engine.ClearQueueSettingAside(
        [](const CSendData& item) { return item.GetProgressPos() == 1 || item.GetProgressPos() == 4; },
        "net A");
    EXPECT_EQ(engine.GetCount(), 0);
    EXPECT_EQ(engine.SetAsideCount(), 2);
    engine.Enqueue(Request(9));
    engine.ClearQueue();
    EXPECT_EQ(engine.SetAsideCount(), 2) << "a clear of the queue takes nothing set aside";
    engine.Enqueue(Request(7));
    EXPECT_EQ(engine.RequeueSetAside("net A"), 2);
    EXPECT_EQ(engine.SetAsideCount(), 0);
    for (const int tag : {7, 1, 4}) {
        std::lock_guard lock(QueueLock());
        const CSendData* head = engine.GetHead();
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->GetProgressPos(), tag);
        if (tag != 7) {
            EXPECT_EQ(head->GetAttempts(), 0) << tag;
            EXPECT_EQ(head->GetReadPos(), 0) << tag;
            EXPECT_EQ(head->IsResend(), 0) << tag;
        }
        engine.PopHead();
    }
    EXPECT_EQ(engine.GetCount(), 0);
    // Forgotten, or another processor's way back: nothing comes back.
    const auto all = [](const CSendData&) { return true; };
    engine.Enqueue(Request(2));
    engine.ClearQueueSettingAside(all, "net A");
    engine.ForgetSetAside();
    EXPECT_EQ(engine.RequeueSetAside("net A"), 0);
    engine.Enqueue(Request(3));
    engine.ClearQueueSettingAside(all, "usb B");
    EXPECT_EQ(engine.RequeueSetAside("net A"), 0);
    EXPECT_EQ(engine.SetAsideCount(), 0) << "another processor's way back drops them";
    // Set aside for one processor, then for another: only the last one's are kept.
    engine.Enqueue(Request(4));
    engine.ClearQueueSettingAside(all, "usb B");
    engine.Enqueue(Request(5));
    engine.ClearQueueSettingAside(all, "net A");
    EXPECT_EQ(engine.RequeueSetAside("net A"), 1);
    EXPECT_EQ(HeadTag(), 5);
    engine.ClearQueue();
}

TEST_F(EngineFraming, TheFirmwareHookSeesEveryValidFrameBeforeItsDispatch) {
    struct Seen {
        std::uint8_t reply, channel;
        int count;
        int headTag;
    };
    std::vector<Seen> seen;
    engine.SetFirmwareReplyHook([&](CKTVCommand& e, const CKTVCommand::ReplyFrame& f) {
        std::lock_guard lock(QueueLock());
        const CSendData* head = e.GetHead();
        seen.push_back({f.reply, f.channel, f.count, head ? head->GetProgressPos() : 0});
    });
    engine.Enqueue(Request(7));
    auto bad = Ack();
    bad[bad.size() - 2] ^= 1;
    engine.ReceiveBytes(bad);
    EXPECT_TRUE(seen.empty()) << "a frame that fails its check is not seen";
    engine.ReceiveBytes(Reply(CKTVCommand::ReplyAcknowledge, 0, 9, 0x38, 0, {1, 2, 3}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].reply, CKTVCommand::ReplyAcknowledge);
    EXPECT_EQ(seen[0].channel, 0x38);
    EXPECT_EQ(seen[0].count, 3);
    EXPECT_EQ(seen[0].headTag, 7) << "the head is still in place when the hook runs";
    EXPECT_EQ(engine.GetCount(), 0);
    const auto last = engine.LastReply();
    EXPECT_EQ(last.channel, 0x38);
    EXPECT_EQ(last.count, 3);
}

TEST_F(EngineFraming, FirmwareQueueQueries) {
    EXPECT_EQ(engine.GetHeadCommandCode(), 0);
    EXPECT_EQ(engine.IsApplyRetryAllowed(), 0);
    auto apply = Request(1);
    apply->SetCommandCode(0x36);
    apply->SetAttempts(1);
    engine.Enqueue(std::move(apply));
    EXPECT_EQ(engine.GetHeadCommandCode(), 0x36);
    EXPECT_EQ(engine.IsApplyRetryAllowed(), 1);
    {
        std::lock_guard lock(QueueLock());
        engine.GetHead()->SetAttempts(2);
    }
    EXPECT_EQ(engine.IsApplyRetryAllowed(), 0);
    EXPECT_EQ(engine.GetMode(), 1);
    EXPECT_EQ(engine.GetDataPhase(), 0);
}

}  // namespace
