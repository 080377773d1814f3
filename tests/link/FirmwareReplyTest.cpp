// The reply hook: the progress window and WM_TRANSFER_IDLE during bulk transfers, the update
// dialog's bar and tip line and the end of an update during a firmware transfer, and the view's
// handlers of the update's messages.
#include "tests/link/EngineTestSupport.h"
#include "tests/link/FirmwareTestSupport.h"

#include "link/FirmwareReply.h"
#include "link/FirmwareTransfer.h"
#include "link/LinkMessages.h"

#include <gtest/gtest.h>

using enginetest::Message;
using enginetest::MessageRecorder;
using namespace firmwaretest;

namespace {

// Drives CFirmwareReply through the engine and checks what answers do to the progress displays,
// the global flags and the messages sent to the view. The fixture installs the hook; a test then
// queues an item and feeds answer bytes to ReceiveBytes. Results show up in bar for the progress
// window, in progress for the update dialog and in view for messages. The link flags are globals,
// so LinkStateGuard clears them around each test. The final test calls CFirmwareTransfer's message
// handlers directly, without the hook.
std::vector<std::uint8_t> FirmwareAnswer(std::uint8_t reply, std::uint8_t code) {
    return enginetest::Reply(reply, 0, BlockSystem, code, 0);
}
std::vector<std::uint8_t> Ack(std::uint8_t code) {
    return FirmwareAnswer(CKTVCommand::ReplyAcknowledge, code);
}

// Member order matters: guard is built first and destroyed last, so it clears the flags around the
// engine's whole life, and reply follows the progress and frames it is given.
class FirmwareReplyHook : public ::testing::Test {
protected:
    FirmwareReplyHook() {
        engine.SetOwner(view.ref());
        reply.SetProgressWindowBarHook([this](int pos) { bar.push_back(pos); });
        reply.Install(engine);
        progress.Attach({});
    }

    // Queues the firmware item `code` at position pos and answers it with `answer`.
    void Answer(int code, int pos, const std::vector<std::uint8_t>& answer) {
        // An answer that finds the queue empty moves nothing, so the item goes in first.
        engine.Enqueue(CFirmwareFrames::MakeFirmwareItem(code, std::vector<std::uint8_t>(16), pos));
        engine.ReceiveBytes(answer);
    }
    void Acknowledge(int code, int pos = 1) {
        Answer(code, pos, Ack(static_cast<std::uint8_t>(code)));
    }

    LinkStateGuard guard;
    MessageRecorder view;
    CKTVCommand engine;
    CUpgradeProgress progress;
    CFirmwareFrames frames{engine};
    CFirmwareReply reply{progress, frames};
    std::vector<int> bar;
};

// The bar value is the item's position, and the idle message ends in 1 for a write end and 0 for a
// read end. Position 0 silences both. A block end leaves the bar alone and makes the value 0 even
// with the write end set, as the last case shows.
TEST_F(FirmwareReplyHook, BulkAnswersMoveTheProgressWindowAndEndTheTransfer) {
    LinkType = 1;
    const struct {
        int pos, writeEnd, readEnd, blockEnd;
        std::vector<int> bar;
        std::vector<Message> messages;
    } cases[] = {
        {4, 0, 0, 0, {4}, {}},
        {9, 1, 0, 0, {9}, {{WM_TRANSFER_IDLE, 0, 1}}},
        {9, 0, 1, 0, {9}, {{WM_TRANSFER_IDLE, 0, 0}}},
        {0, 1, 0, 0, {}, {}},  // reports nothing, not even its end
        {5, 1, 0, 1, {}, {{WM_TRANSFER_IDLE, 0, 0}}},
    };
    for (const auto& c : cases) {
        auto item = enginetest::Request(c.pos);
        item->SetWriteEnd(c.writeEnd);
        item->SetReadEnd(c.readEnd);
        item->SetBlockEnd(c.blockEnd);
        engine.Enqueue(std::move(item));
        bar.clear();
        engine.ReceiveBytes(enginetest::Ack());
        EXPECT_EQ(bar, c.bar) << c.pos;
        EXPECT_EQ(view.Take(), c.messages) << c.pos;
        EXPECT_EQ(engine.GetCount(), 0);
    }
}

TEST_F(FirmwareReplyHook, AResendRequestAnswersNothing) {
    LinkType = 1;
    auto item = enginetest::Request(7);
    item->SetWriteEnd(1);
    engine.Enqueue(std::move(item));
    engine.ReceiveBytes(enginetest::Reply(CKTVCommand::ReplyResend, 0, BlockSystem, 5, 0));
    EXPECT_TRUE(bar.empty());
    EXPECT_TRUE(view.Take().empty());

    progress.SetRange(10);
    // An acknowledged 0x39 ends the update, so a resend request for it is where a mistaken finish
    // would show.
    Answer(0x39, 1, FirmwareAnswer(CKTVCommand::ReplyResend, 0x39));
    EXPECT_EQ(FirmwareDone, 0);
    EXPECT_EQ(progress.GetPos(), 0);
    EXPECT_TRUE(view.Take().empty());
}

TEST_F(FirmwareReplyHook, AnEmptyQueueOrTheHandshakeMovesNothing) {
    engine.ReceiveBytes(Ack(0x36));
    Answer(0xFF, 0, Ack(0xFF));
    EXPECT_EQ(progress.GetPos(), 0);
    EXPECT_TRUE(progress.GetTip().isEmpty());
    EXPECT_TRUE(view.Take().empty());
}

// With a range of 8, 0x36 and 0x3A bring the bar to 2. Ten 0x3B answers would make 12 but are held
// at 7, and 0x37 then steps to 8. The data phase goes on with 0x3A and 0x38 and off with 0x37 and
// 0x39.
TEST_F(FirmwareReplyHook, EachFirmwareAnswerMovesTheBarOneStepAndTheEndFillsIt) {
    progress.SetRange(8);
    Acknowledge(0x36);
    EXPECT_EQ(progress.GetPos(), 1);
    EXPECT_EQ(progress.GetTip(), "Firmware update begins Do not interrupt");
    EXPECT_EQ(engine.GetDataPhase(), 0);

    Acknowledge(0x3A);
    EXPECT_EQ(progress.GetTip(), "Programming Do not interrupt");
    EXPECT_EQ(engine.GetDataPhase(), 1);
    for (int i = 0; i < 10; ++i) Acknowledge(0x3B);
    // Data never fills the bar: it stops one short of the end.
    EXPECT_EQ(progress.GetPos(), 7);

    Acknowledge(0x37);
    EXPECT_EQ(engine.GetDataPhase(), 0);
    EXPECT_EQ(progress.GetPos(), 8);
    // The bar is already full, so it is moved back to make the next single step visible and to
    // leave 0x39 something to fill.
    progress.SetPos(3);
    Acknowledge(0x38);
    EXPECT_EQ(engine.GetDataPhase(), 1);
    EXPECT_EQ(progress.GetPos(), 4);
    EXPECT_TRUE(view.Take().empty());
    EXPECT_EQ(FirmwareDone, 0);

    Acknowledge(0x39);
    EXPECT_EQ(progress.GetPos(), 8);
    EXPECT_EQ(progress.GetTip(), "Update successfully");
    EXPECT_EQ(engine.GetDataPhase(), 0);
    EXPECT_EQ(FirmwareDone, 1);
    EXPECT_EQ(view.Take(), (std::vector<Message>{{WM_FIRMWARE_UPDATED, 0, 0x39}}));
    EXPECT_EQ(engine.GetCount(), 0);
}

TEST_F(FirmwareReplyHook, TipsInChinese) {
    ChineseUi = 1;
    progress.SetRange(20);
    const struct {
        int code;
        const char* tip;
    } cases[] = {
        {0x36, "固件更新开始 请勿中断"},
        {0x3A, "数据传输中 请勿中断"},
        {0x39, "更新完成"},
    };
    for (const auto& c : cases) {
        Acknowledge(c.code);
        EXPECT_EQ(progress.GetTip(), QString::fromUtf8(c.tip));
    }
}

// UpdatePaused freezes the bar and the tip, yet an acknowledged 0x39 still sets FirmwareDone and
// notifies the view, so the end of the update is not lost.
TEST_F(FirmwareReplyHook, WhileTheUpdateIsAbortedTheDialogIsLeftAlone) {
    progress.SetRange(8);
    Acknowledge(0x36);
    UpdatePaused = 1;
    Acknowledge(0x3A);
    Acknowledge(0x3B);
    EXPECT_EQ(progress.GetPos(), 1);
    EXPECT_EQ(progress.GetTip(), "Firmware update begins Do not interrupt");
    Acknowledge(0x39);
    EXPECT_EQ(progress.GetPos(), 1);
    EXPECT_EQ(FirmwareDone, 1);
    EXPECT_EQ(view.Take(), (std::vector<Message>{{WM_FIRMWARE_UPDATED, 0, 0x39}}));
}

// A direct call ends the update here, with no answer bytes. It must remove the queued 0x39 itself
// and leave the same state as an acknowledged one. The data phase starts at 1 so that its reset
// can be seen.
TEST_F(FirmwareReplyHook, FinishingANetworkUpdate) {
    progress.SetRange(12);
    engine.Enqueue(CFirmwareFrames::MakeFirmwareItem(0x39, std::vector<std::uint8_t>{0x12}, 2));
    engine.SetDataPhase(1);
    reply.FinishFirmwareUpdate(engine);
    EXPECT_EQ(engine.GetCount(), 0);
    EXPECT_EQ(progress.GetPos(), 12);
    EXPECT_EQ(progress.GetTip(), "Update successfully");
    EXPECT_EQ(engine.GetDataPhase(), 0);
    EXPECT_EQ(FirmwareDone, 1);
    EXPECT_EQ(view.Take(), (std::vector<Message>{{WM_FIRMWARE_UPDATED, 0, 0x39}}));
}

// Detach keeps the tip empty, but the position still counts.
TEST_F(FirmwareReplyHook, TipsNeedAnOpenDialog) {
    progress.Detach();
    progress.SetRange(8);
    Acknowledge(0x36);
    EXPECT_TRUE(progress.GetTip().isEmpty());
    EXPECT_EQ(progress.GetPos(), 1);
}

// The first two hooks record FirmwareMode as they run, so "stop 1" then "close 0" pins the order:
// the worker stops while the mode is on, the mode is cleared, then the link closes. Code 0x38
// triggers none of this. A failure shows its own box and calls only the link-lost hook.
TEST(FirmwareViewHandlers, UpdatedFailedAndIdle) {
    LinkStateGuard guard;
    CKTVCommand engine;
    CUpgradeProgress progress;
    CFirmwareTransfer transfer(engine, progress, {});
    std::vector<std::string> calls;
    CFirmwareTransfer::ViewHooks hooks;
    hooks.stopIoWorker = [&] { calls.push_back("stop " + std::to_string(FirmwareMode.load())); };
    hooks.closeLink = [&] { calls.push_back("close " + std::to_string(FirmwareMode.load())); };
    hooks.showLinkLostMessage = [&] { calls.push_back("lost"); };
    transfer.SetViewHooks(hooks);

    FirmwareMode = 1;
    transfer.OnFirmwareUpdated(0x38);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(guard.Boxes().empty());
    transfer.OnFirmwareUpdated(0x39);
    EXPECT_EQ(calls, (std::vector<std::string>{"stop 1", "close 0"}));
    ASSERT_EQ(guard.Boxes().size(), 1u);
    EXPECT_EQ(guard.Boxes()[0].text, "Update successfully");
    EXPECT_EQ(guard.Boxes()[0].code, 2000);

    calls.clear();
    ChineseUi = 1;
    transfer.OnFirmwareFailed();
    EXPECT_EQ(calls, std::vector<std::string>{"lost"});
    ASSERT_EQ(guard.Boxes().size(), 2u);
    EXPECT_EQ(guard.Boxes()[1].text, QString::fromUtf8("固件更新失败"));
    EXPECT_EQ(guard.Boxes()[1].code, 2001);

    TransferBusy = 1;
    transfer.OnTransferIdle();
    EXPECT_EQ(TransferBusy, 0);
}

}  // namespace
