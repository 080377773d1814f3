// Whole firmware updates against the simulated processor, over the fake HID device and over a
// loopback TCP connection: the image file is read, the firmware cycle runs until the update ends,
// and the processor must hold exactly the image's bytes while the view hears of the end. Then
// the ways an update fails: no answer, refused frames, a device that does not come back, a file
// that is not an image.
//
// No I/O worker is involved: the test runs the firmware cycle itself, as the worker would.
#include "tests/link/EngineTestSupport.h"
#include "tests/link/FirmwareTestSupport.h"
#include "tests/link/NetTestSupport.h"
#include "tests/support/WaitScale.h"

#include "link/FirmwareTransfer.h"
#include "link/IoWorker.h"
#include "link/LinkMessages.h"
#include "link/Net_Socket.h"
#include "platform/FakeHidDevice.h"
#include "tools/sim/Kq715Simulator.h"
#include "tools/sim/SimHidLink.h"
#include "tools/sim/SimTcpServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <thread>

using enginetest::Message;
using enginetest::MessageRecorder;
using namespace firmwaretest;

namespace {

constexpr int kMaxCycles = 20000;

// What the processor was sent, command by command (from the simulator's recent history).
int TimesSent(const sim::Kq715Simulator& simulator, int code) {
    int n = 0;
    for (const sim::SimExchange& e : simulator.history())
        n += e.request.command == 0xA1 && e.request.blockType == BlockSystem &&
             e.request.channel == code;
    return n;
}

// The controller part as the processor keeps it: the 4 start bytes, then whole 48-byte chunks,
// the last one padded with 0xFF.
std::vector<std::uint8_t> ControllerAsReceived(const std::vector<std::uint8_t>& part) {
    std::vector<std::uint8_t> expected = part;
    const std::size_t data = part.size() - 4;
    const std::size_t chunks = std::max<std::size_t>(1, (data + 47) / 48);
    expected.resize(4 + 48 * chunks, 0xFF);
    return expected;
}

int Count(const std::vector<Message>& messages, unsigned msg) {
    return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                          [&](const Message& m) { return m.msg == msg; }));
}

// The parts every update test shares: the engine with the view's stand-in, the dialog's bar
// and tip line, the simulator, the image file and the cycle loop.
class FirmwareUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        engine.SetOwner(view.ref());
        progress.Attach({});
    }

    void MakeTransfer(CFirmwareTransfer::Services services,
                      const LinkTiming& timing = LinkTiming{}) {
        services.suspendWorker = [this] { ++suspends; };
        transfer =
            std::make_unique<CFirmwareTransfer>(engine, progress, std::move(services), timing);
        transfer->SetView(view.ref());
    }

    // Reads the image as the update dialog does and gives its bar the image's range.
    bool Start(const std::vector<std::uint8_t>& file) {
        const QString path = dir.filePath("update.bin");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        f.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size()));
        f.close();
        FirmwareFileName = path;
        if (!transfer->ReadFirmwareImage()) return false;
        progress.SetRange(transfer->GetFirmwareBlockTotal());
        FirmwareMode = 1;
        return true;
    }

    // Runs the firmware cycle until the update is over (or `until` holds).
    int Run(int linkType, const std::function<bool()>& until = {}) {
        int cycles = 0;
        while (cycles < kMaxCycles && !FirmwareDone && !transfer->HasFailed()) {
            if (until && until()) break;
            transfer->RunCycle(linkType);
            ++cycles;
        }
        messages = view.Take();
        return cycles;
    }

    void ExpectFinished() {
        EXPECT_EQ(FirmwareDone, 1);
        EXPECT_EQ(transfer->HasFailed(), 0);
        EXPECT_EQ(Count(messages, WM_LINK_FAILED), 0);
        ASSERT_EQ(Count(messages, WM_FIRMWARE_UPDATED), 1);
        const Message done = *std::find_if(messages.begin(), messages.end(), [](const Message& m) {
            return m.msg == WM_FIRMWARE_UPDATED;
        });
        EXPECT_EQ(done.wParam, 0);
        EXPECT_EQ(done.lParam, 0x39);
        EXPECT_EQ(progress.GetPos(), progress.GetUpper());
        EXPECT_EQ(progress.GetTip(), "Update successfully");
        EXPECT_EQ(engine.GetCount(), 0);
        // Over the network nothing waits for HEXEnd's answer: the processor takes it when its
        // server thread comes to it.
        const auto giveUp = std::chrono::steady_clock::now() +
                            std::chrono::milliseconds(testsupport::ScaledWaitMs(10000));
        while (simulator.state().firmware.updatesCompleted == 0 &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const sim::SimFirmwareState fw = simulator.state().firmware;
        EXPECT_EQ(fw.updatesCompleted, 1);
        EXPECT_EQ(fw.mode, sim::SimFirmwareState::Mode::Running);
    }

    void ExpectFailedOnce() {
        EXPECT_EQ(transfer->HasFailed(), 1);
        EXPECT_EQ(FirmwareDone, 0);
        EXPECT_EQ(Count(messages, WM_FIRMWARE_UPDATED), 0);
        // Cycles after the failure send nothing and report nothing more.
        const int requests = simulator.requestCount();
        for (int i = 0; i < 5; ++i) transfer->RunCycle(LinkType);
        EXPECT_EQ(simulator.requestCount(), requests);
        const std::vector<Message> more = view.Take();
        messages.insert(messages.end(), more.begin(), more.end());
        EXPECT_EQ(Count(messages, WM_LINK_FAILED), 1);
        EXPECT_EQ(simulator.state().firmware.updatesCompleted, 0);
    }

    LinkStateGuard guard;
    QTemporaryDir dir;
    MessageRecorder view;
    CKTVCommand engine;
    CUpgradeProgress progress;
    sim::Kq715Simulator simulator;
    std::unique_ptr<CFirmwareTransfer> transfer;
    std::vector<Message> messages;
    int suspends = 0;
};

// ---- USB ----------------------------------------------------------------------------------------

class UsbUpdate : public FirmwareUpdate {
protected:
    void SetUp() override {
        FirmwareUpdate::SetUp();
        ASSERT_TRUE(device.open(device.path()));
        CFirmwareTransfer::Services services;
        services.hid = &device;
        services.reopenUsb = [this] {
            ++reopens;
            if (replug) replug();
            device.close();
            return reopenWorks && device.open(device.path()) ? 1 : 0;
        };
        MakeTransfer(std::move(services));
        LinkType = 1;
        TransferEnabled = 1;
    }

    int Run(const std::function<bool()>& until = {}) { return FirmwareUpdate::Run(1, until); }

    platform::FakeHidDevice device;
    sim::SimHidLink link{simulator, device};
    int reopens = 0;
    bool reopenWorks = true;
    std::function<void()> replug;  // the device comes back, just before it is opened again
};

TEST_F(UsbUpdate, ControllerImage) {
    const std::vector<std::uint8_t> part = Bytes(4 + 100, 0x31);
    ASSERT_TRUE(Start(ControllerImage(part)));
    Run();
    ExpectFinished();
    const sim::SimFirmwareState fw = simulator.state().firmware;
    EXPECT_EQ(fw.controllerImage, ControllerAsReceived(part));
    EXPECT_EQ(fw.checkByteReceived, CFirmwareImage::ComputeCheckByte(part));
    EXPECT_TRUE(fw.processorImage.empty());
    EXPECT_EQ(reopens, 1);  // after HEXApply
    EXPECT_EQ(suspends, 0);
    EXPECT_EQ(FirmwareCommand, 0x39);
    // The update began with the handshake burst.
    const std::vector<platform::HidReport> written = device.writtenReports();
    ASSERT_FALSE(written.empty());
    HidReport burst;
    FillHandshakeReport(burst);
    EXPECT_TRUE(std::equal(burst.begin(), burst.end(), written.front().begin()));
}

TEST_F(UsbUpdate, FullImage) {
    const std::vector<std::uint8_t> processor = ProcessorPart(0x5C);
    const std::vector<std::uint8_t> controller = Bytes(4 + 49, 0x62);
    ASSERT_TRUE(Start(FullImage(processor, controller)));
    Run();
    ExpectFinished();
    const sim::SimFirmwareState fw = simulator.state().firmware;
    EXPECT_EQ(fw.processorImage, processor);
    EXPECT_EQ(fw.processorChunks, 5958);
    EXPECT_EQ(fw.controllerImage, ControllerAsReceived(controller));
    EXPECT_EQ(fw.checkByteReceived, CFirmwareImage::ComputeCheckByte(controller));
}

TEST_F(UsbUpdate, AnApplyCommandLostInTheRestartIsSentOnceMore) {
    // The processor may restart before it answers HEXApply: after one slice of waiting the device
    // is opened again all the same, and the command goes out a second time.
    simulator.addFault({sim::SimFault::NoReply, 1, 0, 0, BlockSystem, 0x36});
    const std::vector<std::uint8_t> part = Bytes(4 + 10, 0x51);
    ASSERT_TRUE(Start(ControllerImage(part)));
    Run();
    ExpectFinished();
    EXPECT_EQ(TimesSent(simulator, 0x36), 2);
    EXPECT_EQ(reopens, 2);
    EXPECT_EQ(simulator.state().firmware.controllerImage, ControllerAsReceived(part));
}

TEST_F(UsbUpdate, TheDeviceMayVanishWhileItRestarts) {
    // The processor drops off the bus instead of answering HEXApply, and its removal clears
    // TransferEnabled; it is back by the time the device is opened again.
    simulator.addFault({sim::SimFault::DropConnection, 1, 0, 0, BlockSystem, 0x36});
    bool removalSeen = false;
    replug = [&] {
        removalSeen = removalSeen || !device.isPresent();
        device.setPresent(true);
    };
    const std::vector<std::uint8_t> part = Bytes(4 + 10, 0x52);
    ASSERT_TRUE(Start(ControllerImage(part)));
    Run();
    ExpectFinished();
    EXPECT_TRUE(removalSeen);
    EXPECT_EQ(TimesSent(simulator, 0x36), 2);
    EXPECT_EQ(reopens, 2);
    EXPECT_EQ(suspends, 0);
    EXPECT_EQ(simulator.state().firmware.controllerImage, ControllerAsReceived(part));
}

TEST_F(UsbUpdate, EraseIsAskedForAgainUpToFourSends) {
    for (int refused : {3, 4}) {
        SCOPED_TRACE(refused);
        const int before = TimesSent(simulator, 0x3A);
        simulator.clearFaults();
        simulator.addFault({sim::SimFault::Resend, refused, 0, 0, BlockSystem, 0x3A});
        ASSERT_TRUE(Start(FullImage(ProcessorPart(), Bytes(8, 1))));
        Run([&] { return simulator.state().firmware.processorChunks > 0; });
        EXPECT_EQ(TimesSent(simulator, 0x3A) - before, std::min(refused + 1, 4));
        if (refused < 4) {
            EXPECT_EQ(transfer->HasFailed(), 0);
            EXPECT_EQ(Count(messages, WM_LINK_FAILED), 0);
        } else {
            EXPECT_EQ(transfer->HasFailed(), 1);
            EXPECT_EQ(Count(messages, WM_LINK_FAILED), 1);
        }
        EXPECT_EQ(suspends, 0);
        // Start over with a fresh processor for the next round.
        simulator.setState(sim::SimDeviceState::Factory());
        engine.ClearQueue();
        TransferEnabled = 1;
    }
}

TEST_F(UsbUpdate, FailuresEndTheUpdate) {
    const struct {
        const char* name;
        sim::SimFault fault;
        int code;
        bool reopenWorks;
        bool transferStaysEnabled;
    } cases[] = {
        {"no answer to HEXData", sim::SimFault::NoReply, 0x38, true, false},
        {"HEXStart refused", sim::SimFault::Resend, 0x37, true, true},
        {"device gone", sim::SimFault::DropConnection, 0x38, true, true},
        {"device does not come back", sim::SimFault::NoReply, 0x00, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simulator.setState(sim::SimDeviceState::Factory());
        simulator.clearFaults();
        if (c.code) simulator.addFault({c.fault, 1, 0, 0, BlockSystem, c.code});
        device.setPresent(true);
        device.close();
        ASSERT_TRUE(device.open(device.path()));
        engine.ClearQueue();
        TransferEnabled = 1;
        reopenWorks = c.reopenWorks;
        suspends = 0;
        ASSERT_TRUE(Start(ControllerImage(Bytes(4 + 200, 9))));
        Run();
        ExpectFailedOnce();
        EXPECT_EQ(suspends, 1);
        EXPECT_EQ(TransferEnabled != 0, c.transferStaysEnabled);
    }
}

// The same transfer run by the I/O worker on its own thread, as during a real update.
class WorkerUpdate : public UsbUpdate {
protected:
    void StartWorker() {
        CIoWorker::Services services;
        services.hid = &device;
        services.firmwareCycle = transfer->WorkerCycle();
        worker = std::make_unique<CIoWorker>(engine, connected, std::move(services));
        worker->SetView(view.ref());
        FirmwareMode = 1;
        worker->Start();
    }
    void TearDown() override { worker.reset(); }

    bool WaitForMessage(unsigned msg) {
        return QTest::qWaitFor(
            [&] {
                const std::vector<Message> more = view.Take();
                messages.insert(messages.end(), more.begin(), more.end());
                return Count(messages, msg) > 0;
            },
            20000);
    }

    std::atomic<int> connected{0};
    std::unique_ptr<CIoWorker> worker;
};

TEST_F(WorkerUpdate, TheWorkerRunsTheUpdateToItsEnd) {
    const std::vector<std::uint8_t> part = Bytes(4 + 150, 0x2D);
    ASSERT_TRUE(Start(ControllerImage(part)));
    StartWorker();
    ASSERT_TRUE(WaitForMessage(WM_FIRMWARE_UPDATED));
    // Once done, the worker only waits.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !worker->IsEventSet(CIoWorker::FirmwareCycleEvent); }, 5000));
    EXPECT_EQ(worker->Stop(1), 1);
    ExpectFinished();
    EXPECT_EQ(simulator.state().firmware.controllerImage, ControllerAsReceived(part));
}

TEST_F(WorkerUpdate, AFailureSuspendsTheWorkerAfterOneReport) {
    simulator.addFault({sim::SimFault::Resend, 1, 0, 0, BlockSystem, 0x38});
    ASSERT_TRUE(Start(ControllerImage(Bytes(4 + 150, 0x2D))));
    StartWorker();
    ASSERT_TRUE(WaitForMessage(WM_LINK_FAILED));
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker->IsAwake() == 0; }, 5000));
    QTest::qWait(30);
    const std::vector<Message> more = view.Take();
    messages.insert(messages.end(), more.begin(), more.end());
    EXPECT_EQ(Count(messages, WM_LINK_FAILED), 1);
    EXPECT_EQ(Count(messages, WM_FIRMWARE_UPDATED), 0);
    EXPECT_EQ(worker->Stop(1), 1);
    EXPECT_EQ(worker->HasWorker(), false);
}

TEST_F(UsbUpdate, ARefusedFileSendsNothing) {
    EXPECT_FALSE(Start(ControllerImage({1, 2})));
    ASSERT_EQ(guard.Boxes().size(), 1u);
    EXPECT_EQ(guard.Boxes()[0].text, "Update file error!");
    EXPECT_EQ(guard.Boxes()[0].code, -3);
    EXPECT_FALSE(FirmwareFileName.get().isEmpty());  // the choice stays for the user to see
    EXPECT_EQ(transfer->GetFirmwareBlockTotal(), 0);
    for (int i = 0; i < 3; ++i) transfer->RunCycle(1);
    EXPECT_TRUE(device.writtenReports().empty());
    EXPECT_EQ(simulator.requestCount(), 0);

    // A file that cannot be opened: the name is forgotten.
    ChineseUi = 1;
    FirmwareFileName = dir.filePath("missing.bin");
    EXPECT_EQ(transfer->ReadFirmwareImage(), 0);
    ASSERT_EQ(guard.Boxes().size(), 2u);
    EXPECT_EQ(guard.Boxes()[1].text, QString::fromUtf8("更新文件错误!"));
    EXPECT_EQ(guard.Boxes()[1].code, -2);
    EXPECT_TRUE(FirmwareFileName.get().isEmpty());
    transfer->RunCycle(1);
    EXPECT_TRUE(device.writtenReports().empty());
}

// ---- Network ------------------------------------------------------------------------------------

class NetUpdate : public FirmwareUpdate {
protected:
    void SetUp() override {
        FirmwareUpdate::SetUp();
        QString error;
        ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0, &error)) << error.toStdString();
        target =
            std::make_unique<nettest::DeviceTarget>(QStringLiteral("127.0.0.1"), server.port());
        net = std::make_unique<CNet_Socket>(nettest::relaxedTiming(), fakeNet->services(fakeNet));
        net->SetReachable(1);
        ASSERT_EQ(net->Connect(), 1);
        CFirmwareTransfer::Services services;
        services.net = net.get();
        // The kernel's receive time-outs run in real time: long enough that a loopback answer
        // always beats them at the test clock's scale.
        LinkTiming timing;
        for (LinkTiming::FirmwareWait& w : timing.firmwareWaits)
            if (w.netReceiveMs > 0) w.netReceiveMs *= 10;
        MakeTransfer(std::move(services), timing);
        LinkType = 2;
        NetLinkUp = 1;
    }
    void TearDown() override {
        transfer.reset();
        net.reset();
        server.stop();
    }

    int Run() { return FirmwareUpdate::Run(2); }

    sim::SimTcpServer server{simulator};
    std::shared_ptr<nettest::FakeNet> fakeNet = std::make_shared<nettest::FakeNet>();
    std::unique_ptr<nettest::DeviceTarget> target;
    std::unique_ptr<CNet_Socket> net;
};

TEST_F(NetUpdate, ControllerImage) {
    const std::vector<std::uint8_t> part = Bytes(4 + 130, 0x17);
    ASSERT_TRUE(Start(ControllerImage(part)));
    Run();
    ExpectFinished();
    const sim::SimFirmwareState fw = simulator.state().firmware;
    EXPECT_EQ(fw.controllerImage, ControllerAsReceived(part));
    EXPECT_EQ(fw.checkByteReceived, CFirmwareImage::ComputeCheckByte(part));
    EXPECT_EQ(server.clientsAccepted(), 1);
}

TEST_F(NetUpdate, FullImage) {
    const std::vector<std::uint8_t> processor = ProcessorPart(0x29);
    const std::vector<std::uint8_t> controller = Bytes(4 + 96, 0x48);
    ASSERT_TRUE(Start(FullImage(processor, controller)));
    Run();
    ExpectFinished();
    const sim::SimFirmwareState fw = simulator.state().firmware;
    EXPECT_EQ(fw.processorImage, processor);
    EXPECT_EQ(fw.controllerImage, ControllerAsReceived(controller));
    EXPECT_EQ(fw.checkByteReceived, CFirmwareImage::ComputeCheckByte(controller));
}

TEST_F(NetUpdate, ALostAnswerIsSentAgainOnANewConnection) {
    simulator.addFault({sim::SimFault::NoReply, 1, 0, 0, BlockSystem, 0x38});
    const std::vector<std::uint8_t> part = Bytes(4 + 60, 0x33);
    ASSERT_TRUE(Start(ControllerImage(part)));
    Run();
    ExpectFinished();
    EXPECT_EQ(simulator.state().firmware.controllerImage, ControllerAsReceived(part));
    EXPECT_EQ(server.clientsAccepted(), 2);
}

TEST_F(NetUpdate, NoAnswerAfterTwoSendsEndsTheUpdate) {
    simulator.addFault({sim::SimFault::NoReply, -1, 0, 0, BlockSystem, 0x37});
    ASSERT_TRUE(Start(ControllerImage(Bytes(4 + 60, 0x33))));
    Run();
    EXPECT_EQ(TimesSent(simulator, 0x37), 2);
    ExpectFailedOnce();
    EXPECT_EQ(suspends, 0);
}

}  // namespace
