// A firmware update as the program's firmware writer sends it: the handshake burst, HEXApply into
// the bootloader, the processor part by address, the controller part, and HEXEnd.
#include "SimBench.h"

#include <gtest/gtest.h>

using simtest::FirmwareFrame;
using simtest::HidBench;
using simtest::TcpBench;

namespace {

std::vector<std::uint8_t> DspChunk(std::uint32_t address, std::vector<std::uint8_t> data) {
    std::vector<std::uint8_t> payload = {
        static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
        static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 24)};
    data.resize(44, 0);
    payload.insert(payload.end(), data.begin(), data.end());
    return FirmwareFrame(0x3B, payload);
}

// Expects the acknowledgement of firmware command `code`: the code in the channel byte, which
// the program's firmware reader looks for in report byte 9.
void ExpectFirmwareAck(const std::optional<simtest::Reply>& reply, std::uint8_t code) {
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->checkOk);
    EXPECT_EQ(reply->command, sim::ReplyAcknowledge);
    EXPECT_EQ(reply->blockType, BlockSystem);
    EXPECT_EQ(reply->channel, code);
    EXPECT_EQ(reply->frame[8], code);
}

std::vector<std::uint8_t> Zeros(std::size_t n) {
    return std::vector<std::uint8_t>(n, 0);
}

}  // namespace

TEST(SimFirmware, FullUpdateOverUsb) {
    HidBench bench;
    // The handshake burst is not a frame: nothing answers it.
    platform::HidReport burst{};
    for (std::size_t i = 1; i < burst.size(); i += 2) {
        burst[i] = 0x43;
        if (i + 1 < burst.size()) burst[i + 1] = 0x11;
    }
    for (int i = 0; i < 200; ++i) bench.device.write(burst);
    EXPECT_EQ(bench.device.pendingReports(), 0u);

    ExpectFirmwareAck(bench.ask(FirmwareFrame(0x36, Zeros(16))), 0x36);
    EXPECT_TRUE(bench.simulator.inBootloader());
    ExpectFirmwareAck(bench.ask(FirmwareFrame(0x3A, Zeros(16))), 0x3A);
    std::vector<std::uint8_t> first(44), second(44);
    for (int i = 0; i < 44; ++i) {
        first[i] = static_cast<std::uint8_t>(i + 1);
        second[i] = static_cast<std::uint8_t>(200 - i);
    }
    ExpectFirmwareAck(bench.ask(DspChunk(0, first)), 0x3B);
    ExpectFirmwareAck(bench.ask(DspChunk(44, second)), 0x3B);
    // The last chunk of a full part runs past its end; the overflow is dropped.
    ExpectFirmwareAck(bench.ask(DspChunk(5957 * 44, std::vector<std::uint8_t>(35, 0x77))), 0x3B);

    const std::vector<std::uint8_t> controller = {1, 2, 3, 4, 5, 6, 7};
    ExpectFirmwareAck(bench.ask(FirmwareFrame(0x37, {1, 2, 3, 4})), 0x37);
    std::vector<std::uint8_t> data = {5, 6, 7};
    data.resize(48, 0xFF);
    ExpectFirmwareAck(bench.ask(FirmwareFrame(0x38, data)), 0x38);
    const std::uint8_t check = 0x12 ^ 5 ^ 6 ^ 7;
    ExpectFirmwareAck(bench.ask(FirmwareFrame(0x39, {check})), 0x39);

    EXPECT_FALSE(bench.simulator.inBootloader());
    const SimFirmwareState fw = bench.simulator.state().firmware;
    EXPECT_EQ(fw.updatesCompleted, 1);
    EXPECT_EQ(fw.processorChunks, 3);
    ASSERT_EQ(fw.processorImage.size(), sim::SimProcessorImageSize);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), fw.processorImage.begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), fw.processorImage.begin() + 44));
    EXPECT_EQ(fw.processorImage[88], 0xFF);  // erased, never written
    EXPECT_EQ(fw.processorImage[5957 * 44 + 34], 0x77);
    EXPECT_EQ(fw.processorImage.back(), 0x77);
    EXPECT_EQ(fw.controllerChunks, 1);
    EXPECT_EQ(fw.controllerImage.size(), 52u);
    EXPECT_EQ(fw.checkByteReceived, check);
    // 45 padding bytes of 0xFF: an odd count, so the processor's own sum differs by 0xFF.
    EXPECT_EQ(fw.checkByteComputed, check ^ 0xFF);

    // Running again: the parameter data answers as before.
    auto version = bench.ask(BuildSystemReadFrame(4, 0));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->payload.size(), 11u);
}

TEST(SimFirmware, BootloaderHasNoParameterData) {
    HidBench bench;
    bench.simulator.enterBootloader();
    // The handshake is answered, so the program goes on to read the version ...
    auto handshake = bench.ask(BuildSystemReadFrame(0xCC, 0));
    ASSERT_TRUE(handshake);
    EXPECT_EQ(handshake->command, sim::ReplyData);
    EXPECT_EQ(handshake->payload, std::vector<std::uint8_t>{0});
    // ... which comes back empty: the program asks the user to update the firmware.
    for (const auto& request : {simtest::FrameOf(BuildSystemReadFrame(4, 0)),
                                simtest::FrameOf(BuildBlockReadFrame(0, BlockOutput, 0, 1, 1))}) {
        auto reply = bench.ask(request);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->command, sim::ReplyData);
        EXPECT_TRUE(reply->payload.empty());
    }
    // Writes are acknowledged and dropped.
    const int volume = bench.simulator.state().unit5.masterVolume.get();
    SystemUnit5.masterVolume.set(static_cast<std::uint16_t>(volume + 1));
    auto ack = bench.ask(BuildSystemWriteFrame(5, 0));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->command, sim::ReplyAcknowledge);
    EXPECT_EQ(bench.simulator.state().unit5.masterVolume.get(), volume);
}

TEST(SimFirmware, UpdateFramesNeedTheBootloader) {
    HidBench bench;
    for (std::uint8_t code : {0x3A, 0x37, 0x38, 0x39}) {
        auto reply = bench.ask(FirmwareFrame(code, Zeros(16)));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->command, sim::ReplyResend) << int(code);
        EXPECT_EQ(reply->channel, code);
    }
    ExpectFirmwareAck(bench.ask(FirmwareFrame(0x36, Zeros(16))), 0x36);
    // Data for the processor part before it was erased, or past its end, is asked for again.
    auto reply = bench.ask(DspChunk(0, Zeros(44)));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, sim::ReplyResend);
    ExpectFirmwareAck(bench.ask(FirmwareFrame(0x3A, Zeros(16))), 0x3A);
    reply = bench.ask(DspChunk(sim::SimProcessorImageSize, Zeros(44)));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, sim::ReplyResend);
}

TEST(SimFirmware, NetworkBlocksWithReportIdBytesAreTaken) {
    TcpBench bench;
    // The network firmware writer sends each frame as a 65-byte block: a 0 byte, then the frame
    // zero padded to 64 bytes.
    const auto send = [&](const std::vector<std::uint8_t>& frame) {
        std::vector<std::uint8_t> block(65, 0);
        std::copy(frame.begin(), frame.end(), block.begin() + 1);
        bench.send(block);
    };
    std::vector<std::uint8_t> burst(65, 0);
    for (std::size_t i = 1; i < burst.size(); ++i) burst[i] = (i % 2) ? 0x43 : 0x11;
    for (int i = 0; i < 50; ++i) bench.send(burst);
    send(FirmwareFrame(0x36, Zeros(16)));
    ExpectFirmwareAck(bench.reply(), 0x36);
    send(FirmwareFrame(0x37, {9, 9, 9, 9}));
    ExpectFirmwareAck(bench.reply(), 0x37);
    send(FirmwareFrame(0x38, std::vector<std::uint8_t>(48, 0xFF)));
    ExpectFirmwareAck(bench.reply(), 0x38);
    send(FirmwareFrame(0x39, {0x12}));
    ExpectFirmwareAck(bench.reply(), 0x39);
    const SimFirmwareState fw = bench.simulator.state().firmware;
    EXPECT_EQ(fw.updatesCompleted, 1);
    EXPECT_EQ(fw.checkByteComputed, 0x12);
    EXPECT_EQ(fw.checkByteReceived, 0x12);
}
