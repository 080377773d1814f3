// The command engine against the simulated processor: the start-up read-back (handshake, version,
// preset names, current preset, system units, the four music inputs and the eight outputs) over
// the fake HID device and over a loopback TCP connection, built by the real frame builders and
// answered by the simulator, leaves the engine's image equal to the processor's.
//
// No I/O worker is involved: the test itself writes the head's reports (or its whole frame over
// TCP) and hands the replies to the engine, one request on the wire at a time.
#include "tests/link/EngineTestSupport.h"

#include "link/KTVCommand.h"
#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/Net_Socket.h"
#include "link/QueueLock.h"
#include "model/DeviceImage.h"
#include "model/DeviceFrame.h"
#include "model/ParameterImage.h"
#include "platform/FakeHidDevice.h"
#include "platform/Net.h"
#include "tests/support/WaitScale.h"
#include "tools/sim/Kq715Simulator.h"
#include "tools/sim/SimHidLink.h"
#include "tools/sim/SimTcpServer.h"

#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

using enginetest::Message;
using enginetest::MessageRecorder;

namespace {

constexpr std::uint8_t HandshakeRead = 0xCC;
constexpr int VersionRead = 4;
constexpr int WholeMemoryCount = 6;

// A processor whose every byte the read-back carries differs from the program's start-up image,
// memory 3 playing. What the read-back does not carry (the name's last byte, the reserved bytes,
// the microphone and effect blocks) is the program's own, so whole images can be compared.
void GiveTheProcessorDataOfItsOwn(sim::Kq715Simulator& simulator) {
    PresetImage programImage;
    {
        std::lock_guard lock(ModelMutex());
        programImage = CurrentImage;
    }
    simulator.edit([&](sim::SimDeviceState& s) {
        for (int m = 0; m < WholeMemoryCount; ++m) {
            auto& memory = s.memories[static_cast<std::size_t>(m)];
            std::memset(memory.name, 0, sizeof memory.name);
            const std::string name = "Stage " + std::to_string(m + 1) + " mix";
            std::memcpy(memory.name, name.data(), name.size());
        }
        s.currentSlot = 3;
        PresetImage current = programImage;
        std::memcpy(current.name, s.memories[2].name, sizeof current.name);
        for (int c = 0; c < InputSlotCount; ++c) {
            auto bytes = RecordBytes(current.inputs[c]);
            const auto p = enginetest::Pattern(bytes.size(), static_cast<std::uint8_t>(0x40 + c));
            std::copy(p.begin(), p.end(), bytes.begin());
        }
        for (int c = 0; c < OutputBlockCount; ++c) {
            auto bytes = RecordBytes(current.outputs[c]);
            const auto p = enginetest::Pattern(bytes.size(), static_cast<std::uint8_t>(0x80 + c));
            std::copy(p.begin(), p.end(), bytes.begin());
        }
        s.current = current;
        s.unit2 = {2, 1, 3, 4, 7, 5, 6, 7};
        s.unit5.masterVolume.set(51);
        s.unit5.masterOn = 1;
        s.unit5.setting7 = 9;
        s.unit6 = {{3, 9, 12, 15, 18, 21, 22, 24}};
    });
}

// The handshake and the version read, as the link queues them after connecting.
void QueueHandshake(CKTVCommand& engine) {
    std::lock_guard lock(QueueLock());
    HandshakePending.store(1);
    engine.Enqueue(BuildSystemReadFrame(HandshakeRead, 0));
    engine.Enqueue(BuildSystemReadFrame(VersionRead, 0));
}

// The read-back the view queues once the version is accepted: the six memory names, then the
// current preset's name, the current slot and system units 2, 5 and 6, then the four music
// inputs and the eight outputs of the current preset.
void QueueReadBack(CKTVCommand& engine) {
    std::lock_guard lock(QueueLock());
    for (int s = 1; s <= WholeMemoryCount; ++s) engine.Enqueue(BuildSystemReadFrame(0, s));
    for (int command : {0, 52, 2, 5, 6}) engine.Enqueue(BuildSystemReadFrame(command, 0));
    for (int c = 0; c < InputSlotCount; ++c)
        engine.Enqueue(BuildBlockReadFrame(0, BlockMusicInput, c, false, true));
    for (int c = 0; c < OutputBlockCount; ++c)
        engine.Enqueue(BuildBlockReadFrame(0, BlockOutput, c, false, true));
}

bool VersionAccepted() {
    std::lock_guard lock(ModelMutex());
    return std::memcmp(DeviceVersionText.data(), "MDVQ-EV1", 8) == 0;
}

// The engine's image and records against the processor's.
void ExpectTheProcessorsData(const sim::SimDeviceState& s) {
    std::lock_guard lock(ModelMutex());
    EXPECT_EQ(0, std::memcmp(&CurrentImage, &s.current, sizeof(PresetImage)))
        << "the current image equals the processor's";
    for (int c = 0; c < OutputBlockCount; ++c)
        EXPECT_EQ(0,
                  std::memcmp(&CurrentImage.outputs[c], &s.current.outputs[c], sizeof(OutputBlock)))
            << "output " << c;
    for (int m = 0; m < WholeMemoryCount; ++m)
        EXPECT_EQ(0, std::memcmp(PresetMemories[static_cast<std::size_t>(m)].name,
                                 s.memories[static_cast<std::size_t>(m)].name, PresetNameSize))
            << "name of memory " << m + 1;
    EXPECT_EQ(CurrentSlotByte, s.currentSlot);
    // The system units are in the processor's copy, for the view to take over.
    EXPECT_EQ(0, std::memcmp(DeviceSystemUnits.Unit(2).data(), &s.unit2, sizeof s.unit2));
    EXPECT_EQ(0, std::memcmp(DeviceSystemUnits.Unit(5).data(), &s.unit5, sizeof s.unit5));
    EXPECT_EQ(0, std::memcmp(DeviceSystemUnits.Unit(6).data(), &s.unit6, sizeof s.unit6));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(DeviceVersionText.data())),
              sim::Kq715Simulator::DefaultVersionText);
}

void ResetProgram() {
    InitParameterModel();
    HandshakePending.store(0);
    FirmwareRequired.store(0);
}

// ---------------------------------------------------------------------------------------------
// USB: reports through the fake HID device

// One transfer cycle: the head goes out report by report, then reports are read and handed to
// the engine until it has a complete reply. False when the processor stayed silent.
bool UsbCycle(CKTVCommand& engine, platform::FakeHidDevice& device) {
    {
        std::lock_guard lock(QueueLock());
        CSendData* head = engine.GetHead();
        if (!head) return false;
        HidReport report{};
        while (head->NextChunk(report)) device.write(report);
    }
    constexpr int MostReportsOfAReply = 8;
    for (int i = 0; i < MostReportsOfAReply; ++i) {
        platform::HidReport report{};
        if (device.read(report, 2000) != platform::HidResult::Ok) return false;
        if (engine.ReceiveUsbReport(report, 65) == 1) return true;
    }
    return false;
}

TEST(EngineReadBack, OverUsbTheImageEndsEqualToTheProcessors) {
    ResetProgram();
    platform::FakeHidDevice device;
    sim::Kq715Simulator simulator;
    sim::SimHidLink link(simulator, device);
    ASSERT_TRUE(device.open(device.path()));
    GiveTheProcessorDataOfItsOwn(simulator);

    MessageRecorder view;
    CKTVCommand engine;
    engine.SetOwner(view.ref());
    std::atomic<bool> outputsRead{false};
    view.handler = [&](const Message& m) {
        // The view's part: accept the version and queue the read-back; see the outputs arrive.
        if (m.msg == WM_DEVICE_VERSION && VersionAccepted()) QueueReadBack(engine);
        if (m.msg == WM_DEVICE_OUTPUTS_READ) outputsRead = true;
    };

    // The transfers run on a worker thread of their own, as in the program; the test's thread
    // plays the user-interface thread: it takes the posted messages and the sent one.
    QueueHandshake(engine);
    std::atomic<bool> stop{false};
    std::atomic<int> silentCycles{0};
    std::atomic<bool> exited{false};
    std::thread worker([&] {
        while (!stop.load()) {
            if (engine.GetCount() == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (!UsbCycle(engine, device)) ++silentCycles;
        }
        exited = true;
    });
    const bool finished = QTest::qWaitFor([&] { return outputsRead.load(); }, 20000);
    stop = true;
    // The worker may be inside the settings message: keep servicing while it winds down.
    platform::waitServicingSends([&] { return exited.load(); },
                                 testsupport::ScaledWaitClockMs(30000));
    worker.join();

    ASSERT_TRUE(finished) << "the eighth output's reply was announced";
    EXPECT_EQ(silentCycles.load(), 0);
    EXPECT_EQ(engine.GetCount(), 0);
    EXPECT_EQ(HandshakePending.load(), 0);
    ExpectTheProcessorsData(simulator.state());
    // Version, units 2 and 5 (sent), then the settings after unit 6 (sent), then the outputs.
    std::vector<unsigned> order;
    for (const auto& m : view.Take()) order.push_back(m.msg);
    EXPECT_EQ(order, (std::vector<unsigned>{WM_DEVICE_VERSION, WM_DEVICE_UNIT_READ,
                                            WM_DEVICE_UNIT_READ, WM_DEVICE_SETTINGS_READ,
                                            WM_DEVICE_OUTPUTS_READ}));
    EXPECT_EQ(simulator.rejectedCount(), 0);
}

TEST(EngineReadBack, AProcessorWithoutItsProgramAsksForFirmwareAfterTheHandshake) {
    ResetProgram();
    platform::FakeHidDevice device;
    sim::Kq715Simulator simulator;
    sim::SimHidLink link(simulator, device);
    ASSERT_TRUE(device.open(device.path()));
    simulator.enterBootloader();
    MessageRecorder view;
    CKTVCommand engine;
    engine.SetOwner(view.ref());
    QueueHandshake(engine);
    ASSERT_TRUE(UsbCycle(engine, device));
    EXPECT_EQ(HandshakePending.load(), 0);
    ASSERT_TRUE(UsbCycle(engine, device));
    EXPECT_EQ(FirmwareRequired.load(), 1);
    EXPECT_EQ(engine.GetCount(), 1) << "the version read stays queued";
    const auto messages = view.Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].msg, WM_FIRMWARE_REQUIRED);
}

TEST(EngineReadBack, RepliesThatWereLostRefusedOrDamagedAreAskedForAgain) {
    ResetProgram();
    platform::FakeHidDevice device;
    sim::Kq715Simulator simulator;
    sim::SimHidLink link(simulator, device);
    ASSERT_TRUE(device.open(device.path()));
    GiveTheProcessorDataOfItsOwn(simulator);
    simulator.addFault({sim::SimFault::Resend, 1, 0, 0, BlockOutput, 3});
    simulator.addFault({sim::SimFault::BadCheck, 1, 0, 0, BlockOutput, 5});
    simulator.addFault({sim::SimFault::NoReply, 1, 0, 0, BlockMusicInput, 1});
    simulator.addFault({sim::SimFault::BadCheck, 1, 0, 0, BlockSystem, 6});

    MessageRecorder view;
    CKTVCommand engine;
    engine.SetOwner(view.ref());
    QueueHandshake(engine);
    int failed = 0;
    for (int cycles = 0; engine.GetCount() > 0 && cycles < 100; ++cycles) {
        if (UsbCycle(engine, device)) continue;
        // The link's own retry: the head goes out again whole. (A resend reply has already
        // rewound it.)
        ++failed;
        engine.RewindHead();
    }
    ASSERT_TRUE(VersionAccepted());
    view.Take();
    QueueReadBack(engine);
    for (int cycles = 0; engine.GetCount() > 0 && cycles < 100; ++cycles) {
        if (UsbCycle(engine, device)) continue;
        ++failed;
        engine.RewindHead();
    }
    EXPECT_EQ(engine.GetCount(), 0);
    EXPECT_EQ(failed, 4);
    ExpectTheProcessorsData(simulator.state());
    // The damaged unit-6 reply was not announced; its good copy was, once.
    std::vector<unsigned> order;
    for (const auto& m : view.Take()) order.push_back(m.msg);
    EXPECT_EQ(order, (std::vector<unsigned>{WM_DEVICE_UNIT_READ, WM_DEVICE_UNIT_READ,
                                            WM_DEVICE_SETTINGS_READ, WM_DEVICE_OUTPUTS_READ}));
}

TEST(EngineReadBack, AShortBlockReplyIsAskedForAgainAndNeverHalfStored) {
    ResetProgram();
    platform::FakeHidDevice device;
    sim::Kq715Simulator simulator;
    sim::SimHidLink link(simulator, device);
    ASSERT_TRUE(device.open(device.path()));
    GiveTheProcessorDataOfItsOwn(simulator);
    // The first two answers for output 4 carry half the block.
    simulator.addFault({sim::SimFault::ShortPayload, 2, 0, 0, BlockOutput, 4});
    OutputBlock before;
    {
        std::lock_guard lock(ModelMutex());
        before = CurrentImage.outputs[4];
    }
    CKTVCommand engine;
    engine.Enqueue(BuildBlockReadFrame(0, BlockOutput, 4, false, true));
    for (int shortReply = 0; shortReply < 2; ++shortReply) {
        EXPECT_FALSE(UsbCycle(engine, device));
        ASSERT_EQ(engine.GetCount(), 1);
        {
            std::lock_guard queue(QueueLock());
            EXPECT_TRUE(engine.GetHead()->IsResend());
            engine.GetHead()->SetResend(0);
        }
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(0, std::memcmp(&CurrentImage.outputs[4], &before, sizeof before));
    }
    ASSERT_TRUE(UsbCycle(engine, device));
    EXPECT_EQ(engine.GetCount(), 0);
    const auto device4 = simulator.state().current.outputs[4];
    std::lock_guard lock(ModelMutex());
    EXPECT_EQ(0, std::memcmp(&CurrentImage.outputs[4], &device4, sizeof device4));
}

// ---------------------------------------------------------------------------------------------
// Network: whole frames out, replies read in pieces of changing size

class NetCycle {
public:
    explicit NetCycle(std::uint16_t port) {
        EXPECT_EQ(client.connect(QStringLiteral("127.0.0.1"), port, 1000), platform::NetError::Ok);
        client.setReceiveTimeout(2000);
    }

    // Sends the head's whole frame and feeds what comes back to the engine through the network
    // receive buffer, in reads whose size cycles through `sizes`.
    bool Run(CKTVCommand& engine) {
        std::vector<std::uint8_t> frame;
        {
            std::lock_guard lock(QueueLock());
            CSendData* head = engine.GetHead();
            if (!head) return false;
            frame.assign(head->Frame().begin(), head->Frame().end());
        }
        if (client.send(frame.data(), frame.size()) != platform::NetError::Ok) return false;
        for (;;) {
            const std::size_t want = sizes[next++ % std::size(sizes)];
            std::size_t got = 0;
            if (client.receive(NetRxBuffer.data(), want, &got) != platform::NetError::Ok)
                return false;
            reads.push_back(got);
            if (engine.ReceiveNetBlock(static_cast<int>(got)) == 1) return true;
        }
    }

    platform::TcpClient client;
    std::vector<std::size_t> reads;

private:
    static constexpr std::size_t sizes[] = {1, 5, 64, 13, 2, 100, 400, 7, 11, 3};
    std::size_t next = 0;
};

TEST(EngineReadBack, OverTcpTheSameRepliesArriveInReadsOfAnySize) {
    ResetProgram();
    sim::Kq715Simulator simulator;
    sim::SimTcpServer server(simulator);
    QString error;
    ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0, &error)) << error.toStdString();
    GiveTheProcessorDataOfItsOwn(simulator);
    NetCycle net(server.port());

    MessageRecorder view;
    CKTVCommand engine;
    engine.SetOwner(view.ref());

    // Here the test's thread does the transfers itself, so the settings message is handled
    // inside the engine's call, before the next request goes out.
    QueueHandshake(engine);
    int cycles = 0;
    auto drain = [&] {
        while (engine.GetCount() > 0 && cycles < 100) {
            ASSERT_TRUE(net.Run(engine)) << "cycle " << cycles;
            ++cycles;
        }
    };
    drain();
    EXPECT_EQ(cycles, 2);
    auto messages = view.Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].msg, WM_DEVICE_VERSION);
    ASSERT_TRUE(VersionAccepted());

    QueueReadBack(engine);
    drain();
    EXPECT_EQ(cycles, 2 + 11 + 4 + 8);
    ExpectTheProcessorsData(simulator.state());
    messages = view.Take();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], (Message{WM_DEVICE_UNIT_READ, 2, 0, true}));
    EXPECT_EQ(messages[1], (Message{WM_DEVICE_UNIT_READ, 5, 0, true}));
    EXPECT_EQ(messages[2], (Message{WM_DEVICE_SETTINGS_READ, 0, 0, true}));
    EXPECT_EQ(messages[3], (Message{WM_DEVICE_OUTPUTS_READ, 0, 0, false}));
    // Small reads really split the replies.
    EXPECT_GT(std::count(net.reads.begin(), net.reads.end(), std::size_t{1}), 10);
}

}  // namespace
