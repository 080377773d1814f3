// The USB firmware reader on a bare fake device: only answers that repeat the command on the
// wire reach the engine.
#include "tests/link/EngineTestSupport.h"
#include "tests/link/FirmwareTestSupport.h"

#include "link/FirmwareTransfer.h"
#include "platform/FakeHidDevice.h"

#include <gtest/gtest.h>

using namespace firmwaretest;

namespace {

void QueueFrame(platform::FakeHidDevice& device, const std::vector<std::uint8_t>& frame) {
    for (const HidReport& report : enginetest::AsReports(frame)) device.queueReport(report);
}

TEST(FirmwareUsbReader, AnswersToAnotherCommandAreNotTaken) {
    LinkStateGuard guard;
    platform::FakeHidDevice device;
    device.setVirtualClock(true);
    ASSERT_TRUE(device.open(device.path()));
    CKTVCommand engine;
    CUpgradeProgress progress;
    CFirmwareTransfer::Services services;
    services.hid = &device;
    // The cycle's times on the device's own clock: the reader is called without a cycle start.
    services.clockMs = [&device] { return static_cast<double>(device.nowMs()); };
    CFirmwareTransfer transfer(engine, progress, services);
    progress.SetRange(10);
    TransferEnabled = 1;
    LinkType = 1;

    engine.Enqueue(CFirmwareFrames::MakeFirmwareItem(0x37, std::vector<std::uint8_t>(4), 1));
    engine.Enqueue(CFirmwareFrames::MakeFirmwareItem(0x38, std::vector<std::uint8_t>(48), 2));
    FirmwareCommand = 0x37;
    // A late answer to the previous command, then the answer to this one.
    QueueFrame(device, enginetest::Reply(CKTVCommand::ReplyAcknowledge, 0, BlockSystem, 0x36, 0));
    QueueFrame(device, enginetest::Reply(CKTVCommand::ReplyAcknowledge, 0, BlockSystem, 0x37, 0));
    EXPECT_EQ(transfer.UsbReadFirmwareReply(), 1);
    EXPECT_EQ(device.pendingReports(), 0u);  // both were read ...
    EXPECT_EQ(engine.GetCount(), 1);         // ... and only one answered
    EXPECT_EQ(engine.GetHeadCommandCode(), 0x38);
    EXPECT_EQ(progress.GetPos(), 1);
    EXPECT_EQ(transfer.HasFailed(), 0);
}

}  // namespace
