// The I/O worker against the simulated processor, over the fake HID device and over loopback TCP:
// the start of a link (handshake, version, read-back) and the idle status polling after it, and
// each of the simulator's faults, which the link survives as it is meant to (read on, send
// again, reconnect, or report the link lost once) without a foreign byte in the image.
//
// The test's thread plays the view: it queues the read-back when the version is accepted, closes
// the link when it is refused or lost, and takes the engine's synchronous message.
#include "tests/link/NetTestSupport.h"
#include "tests/link/WorkerTestSupport.h"

#include "link/Net_Socket.h"
#include "model/DeviceImage.h"
#include "model/KTVEQ.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"
#include "tools/sim/Kq715Simulator.h"
#include "tools/sim/SimHidLink.h"
#include "tools/sim/SimTcpServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

using namespace workertest;

namespace {

constexpr int WholeMemoryCount = 6;
constexpr std::uint8_t CommandRead = 0xA2;

enum class Transport { Usb, Tcp };

const char* NameOf(Transport t) {
    return t == Transport::Usb ? "Usb" : "Tcp";
}

// The socket time-outs run in real time: half a second, so that a loopback reply never misses
// them however busy the machine is, while the cycle's own limits follow the test clock.
LinkTiming SimTiming() {
    LinkTiming t;
    t.netReceiveTimeoutMs = 50000;
    t.netSendTimeoutMs = 50000;
    t.netConnectTimeoutMs = 100000;
    return t;
}

bool VersionAccepted() {
    std::lock_guard lock(ModelMutex());
    return std::memcmp(DeviceVersionText.data(), "MDVQ-EV1", 8) == 0;
}

// The processor's music inputs and outputs differ from the program's start-up image in every
// byte the read-back carries.
void GiveTheProcessorDataOfItsOwn(sim::Kq715Simulator& simulator) {
    simulator.edit([](sim::SimDeviceState& s) {
        for (int c = 0; c < InputSlotCount; ++c) {
            auto bytes = RecordBytes(s.current.inputs[c]);
            const auto p = enginetest::Pattern(bytes.size(), static_cast<std::uint8_t>(0x40 + c));
            std::copy(p.begin(), p.end(), bytes.begin());
        }
        for (int c = 0; c < OutputBlockCount; ++c) {
            auto bytes = RecordBytes(s.current.outputs[c]);
            const auto p = enginetest::Pattern(bytes.size(), static_cast<std::uint8_t>(0x80 + c));
            std::copy(p.begin(), p.end(), bytes.begin());
        }
        s.unit6 = {{3, 9, 12, 15, 18, 21, 22, 24}};
    });
}

// A link as the view runs it, over one transport, to its own simulated processor.
class SimLink {
public:
    explicit SimLink(Transport transport) : m_transport(transport) {
        InitParameterModel();
        m_before = CurrentImage;
        data = std::make_unique<CKTV_Data>();
        GiveTheProcessorDataOfItsOwn(simulator);

        CIoWorker::Services s;
        s.changeScan = [this] {
            std::unique_ptr<CSendData> frame = data->SendNextChange();
            if (afterScan) afterScan(*frame);
            return frame;
        };
        if (transport == Transport::Usb) {
            hidLink = std::make_unique<sim::SimHidLink>(simulator, device);
            s.hid = &device;
            s.openUsbDevice = [this] { return device.open(device.path()) ? 1 : 0; };
            s.cycleClockMs = [this] { return static_cast<double>(device.nowMs()); };
        } else {
            QString error;
            EXPECT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0, &error))
                << error.toStdString();
            target =
                std::make_unique<nettest::DeviceTarget>(QStringLiteral("127.0.0.1"), server.port());
            fake->setAdapters({nettest::adapter("127.0.0.1", "255.0.0.0")});
            net = std::make_unique<CNet_Socket>(SimTiming(), fake->services(fake));
            s.net = net.get();
        }
        engine.SetOwner(view.ref());
        worker = std::make_unique<CIoWorker>(engine, connected, std::move(s), SimTiming());
        worker->SetView(view.ref());
        view.handler = [this](const Message& m) { OnMessage(m); };
        simulator.setLogger([this](const sim::SimExchange& e) {
            const sim::SimRequest& r = e.request;
            if (r.blockType == BlockOutput && r.channel == OutputBlockCount - 1)
                m_afterReadBack = true;
            if (m_afterReadBack && r.command == CommandRead && r.blockType == BlockSystem &&
                r.channel == 3)
                ++m_polls;
        });
    }

    ~SimLink() {
        view.handler = nullptr;
        worker.reset();
        if (net) net->Close();
        server.stop();
        hidLink.reset();
        simulator.setLogger({});
    }

    // Opens the transport and starts the link: queue cleared, handshake and version read
    // queued, worker started.
    void Connect() {
        if (m_transport == Transport::Usb) {
            ASSERT_TRUE(device.open(device.path()));
            LinkType = 1;
        } else {
            LinkType = 2;
            net->SetReachable(1);
            ASSERT_EQ(net->Connect(), 1);
        }
        engine.ClearQueue();
        {
            std::lock_guard lock(QueueLock());
            if (m_transport == Transport::Tcp) NetLinkUp = 1;
            HandshakePending = 1;
            engine.Enqueue(BuildSystemReadFrame(0xCC, 0));
            engine.Enqueue(BuildSystemReadFrame(4, 0));
        }
        worker->Start();
    }

    // The status polls the processor has seen since the read-back. Counted as they come: the
    // simulator's history keeps only its last requests, and an idle link over the virtual clock
    // polls hundreds of times while a loaded machine runs the test's next step.
    int StatusPolls() const { return m_polls.load(); }

    // Each music input and output block holds the processor's bytes or the program's own:
    // a fault may leave a block unread, never written with bytes from elsewhere. A block that
    // came back with half its payload is asked for again, never half stored.
    void ExpectNoForeignBytes() {
        const sim::SimDeviceState s = simulator.state();
        std::lock_guard lock(ModelMutex());
        for (int c = 0; c < InputSlotCount; ++c) {
            const bool fromDevice =
                std::memcmp(&CurrentImage.inputs[c], &s.current.inputs[c], sizeof(InputSlot)) == 0;
            const bool own =
                std::memcmp(&CurrentImage.inputs[c], &m_before.inputs[c], sizeof(InputSlot)) == 0;
            EXPECT_TRUE(fromDevice || own) << "music input " << c;
        }
        for (int c = 0; c < OutputBlockCount; ++c) {
            const auto* now = reinterpret_cast<const std::uint8_t*>(&CurrentImage.outputs[c]);
            const auto* device = reinterpret_cast<const std::uint8_t*>(&s.current.outputs[c]);
            const auto* own = reinterpret_cast<const std::uint8_t*>(&m_before.outputs[c]);
            const std::size_t size = sizeof(OutputBlock);
            EXPECT_TRUE(std::memcmp(now, device, size) == 0 || std::memcmp(now, own, size) == 0)
                << "output " << c;
        }
    }

    bool OutputsFromTheDevice() {
        const sim::SimDeviceState s = simulator.state();
        std::lock_guard lock(ModelMutex());
        for (int c = 0; c < OutputBlockCount; ++c)
            if (std::memcmp(&CurrentImage.outputs[c], &s.current.outputs[c], sizeof(OutputBlock)))
                return false;
        for (int c = 0; c < InputSlotCount; ++c)
            if (std::memcmp(&CurrentImage.inputs[c], &s.current.inputs[c], sizeof(InputSlot)))
                return false;
        return true;
    }

    sim::Kq715Simulator simulator;
    platform::FakeHidDevice device;
    std::unique_ptr<sim::SimHidLink> hidLink;
    sim::SimTcpServer server{simulator};
    std::shared_ptr<nettest::FakeNet> fake = std::make_shared<nettest::FakeNet>();
    std::unique_ptr<nettest::DeviceTarget> target;
    std::unique_ptr<CNet_Socket> net;
    MessageRecorder view;
    CKTVCommand engine;
    std::atomic<int> connected{0};
    std::unique_ptr<CKTV_Data> data;
    // Runs on the worker after each scan, with the frame it built (set before Connect).
    std::function<void(const CSendData&)> afterScan;

    std::atomic<bool> outputsRead{false};
    std::atomic<bool> versionRefused{false};
    std::atomic<int> linksLost{0};

    std::unique_ptr<CIoWorker> worker;  // last: it goes first

private:
    std::atomic<bool> m_afterReadBack{false};
    std::atomic<int> m_polls{0};

    // What the view does on the messages this test is about.
    void OnMessage(const Message& m) {
        switch (m.msg) {
            case WM_DEVICE_VERSION:
                if (VersionAccepted()) {
                    std::lock_guard lock(QueueLock());
                    for (int s = 1; s <= WholeMemoryCount; ++s)
                        engine.Enqueue(BuildSystemReadFrame(0, s));
                    for (int command : {0, 52, 2, 5, 6})
                        engine.Enqueue(BuildSystemReadFrame(command, 0));
                    for (int c = 0; c < InputSlotCount; ++c)
                        engine.Enqueue(BuildBlockReadFrame(0, BlockMusicInput, c, false, true));
                    for (int c = 0; c < OutputBlockCount; ++c)
                        engine.Enqueue(BuildBlockReadFrame(0, BlockOutput, c, false, true));
                } else {
                    versionRefused = true;
                    Close();
                }
                break;
            case WM_DEVICE_OUTPUTS_READ:
                outputsRead = true;
                break;
            case WM_LINK_FAILED:
                if (connected) {
                    ++linksLost;
                    Close();
                }
                break;
            default:
                break;
        }
    }

    void Close() {
        worker->Stop(1);
        if (net) net->Close();
        if (m_transport == Transport::Usb) device.close();
        engine.ClearQueue();
        LinkType = 0;
        NetLinkUp = 0;
    }

    const Transport m_transport;
    PresetImage m_before;
};

class WorkerAgainstSimulator : public ::testing::TestWithParam<Transport> {
protected:
    LinkFlags flags;
};

}  // namespace

TEST_P(WorkerAgainstSimulator, StartReadsBackThenPollsTheStatusWhileIdle) {
    SimLink link(GetParam());
    link.Connect();
    ASSERT_TRUE(WaitFor([&] { return link.outputsRead.load(); })) << "the read-back arrived";
    ASSERT_TRUE(WaitFor([&] { return link.StatusPolls() >= 3; })) << "the idle link polls";
    EXPECT_EQ(link.worker->Stop(1), 1);

    EXPECT_TRUE(link.OutputsFromTheDevice());
    EXPECT_EQ(HandshakePending.load(), 0);
    EXPECT_EQ(link.linksLost.load(), 0);
    EXPECT_EQ(link.simulator.rejectedCount(), 0);
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(DeviceVersionText.data())),
                  sim::Kq715Simulator::DefaultVersionText);
        const auto unit6 = link.simulator.state().unit6;
        EXPECT_EQ(0, std::memcmp(DeviceSystemUnits.Unit(6).data(), &unit6, sizeof unit6));
    }
    // The worker polls the status whenever its queue runs empty, also while the view has yet to
    // queue the read-back: the status tables come between the others.
    std::vector<Message> others;
    int tables = 0;
    for (const Message& m : link.view.Take()) {
        if (m.msg == WM_DEVICE_TABLE_READ) {
            ++tables;
        } else {
            others.push_back(m);
        }
    }
    EXPECT_GE(tables, 3);
    ASSERT_EQ(others.size(), 5u);
    EXPECT_EQ(others[0].msg, WM_DEVICE_VERSION);
    EXPECT_EQ(others[1].msg, WM_DEVICE_UNIT_READ);
    EXPECT_EQ(others[1].wParam, 2);
    EXPECT_EQ(others[2].msg, WM_DEVICE_UNIT_READ);
    EXPECT_EQ(others[2].wParam, 5);
    EXPECT_EQ(others[3].msg, WM_DEVICE_SETTINGS_READ);
    EXPECT_EQ(others[4].msg, WM_DEVICE_OUTPUTS_READ);
    // Every request after the read-back was a status poll.
    const auto history = link.simulator.history();
    bool after = false;
    for (const sim::SimExchange& e : history) {
        if (after) {
            EXPECT_EQ(e.request.channel, 3);
            EXPECT_EQ(e.request.blockType, BlockSystem);
        }
        after = after ||
                (e.request.blockType == BlockOutput && e.request.channel == OutputBlockCount - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, WorkerAgainstSimulator,
                         ::testing::Values(Transport::Usb, Transport::Tcp),
                         [](const ::testing::TestParamInfo<Transport>& info) {
                             return std::string(NameOf(info.param));
                         });

// A read-back the view queues while the worker's scan is building the frame of a change cannot
// come between the frame and the queue: the change goes out first and the read brings it back,
// so the image and the processor agree afterwards. (Queued behind the read, the change would set
// the processor after the read had put the old value in the image.)
TEST(ChangeScanAgainstReadBack, AReadBackQueuedDuringTheScanNeverOvertakesItsFrame) {
    LinkFlags flags;
    SimLink link(Transport::Usb);
    std::atomic<bool> armed{false};
    std::thread viewThread;
    std::atomic<bool> readBackQueued{false};
    link.afterScan = [&](const CSendData& frame) {
        const auto bytes = frame.Frame();
        const bool change = bytes.size() > 8 && bytes[4] == FrameCommandWrite &&
                            bytes[7] == BlockMusicInput && bytes[8] == 1;
        if (!change || !armed.exchange(false)) return;
        // The view queues the read-back of the music inputs now, between the scan's build and
        // its queueing of the frame.
        viewThread = std::thread([&] {
            std::lock_guard lock(QueueLock());
            for (int c = 0; c < InputSlotCount; ++c)
                link.engine.Enqueue(BuildBlockReadFrame(0, BlockMusicInput, c, false, true));
            readBackQueued = true;
        });
        // Long enough for the view's thread to queue it whenever the lock lets it.
        QElapsedTimer waited;
        waited.start();
        while (!readBackQueued && waited.elapsed() < 300) std::this_thread::yield();
    };
    link.Connect();
    ASSERT_TRUE(WaitFor([&] { return link.outputsRead.load(); })) << "the read-back arrived";
    {
        PresetImage image;
        {
            std::lock_guard lock(ModelMutex());
            image = CurrentImage;
        }
        link.data->LoadFromImage(image, 0);
    }
    DeviceOnline = 1;
    armed = true;
    {
        std::lock_guard lock(ModelMutex());
        CFilter* band = link.data->GetMusicIn(1)->GetBand(3);
        band->SetGainCode(band->GetGainCode() == 260 ? 140 : 260);
    }
    ASSERT_TRUE(WaitFor([&] { return readBackQueued.load(); })) << "the view queued the read";
    viewThread.join();
    // Everything queued has gone out.
    ASSERT_TRUE(WaitFor([&] { return link.engine.GetCount() == 0; }));
    const int polls = link.StatusPolls();
    ASSERT_TRUE(WaitFor([&] { return link.StatusPolls() >= polls + 2; }));
    EXPECT_EQ(link.worker->Stop(1), 1);

    const sim::SimDeviceState s = link.simulator.state();
    std::lock_guard lock(ModelMutex());
    EXPECT_EQ(std::memcmp(&CurrentImage.inputs[1], &s.current.inputs[1], sizeof(InputSlot)), 0)
        << "the image and the processor differ";
    EXPECT_EQ(link.data->GetMusicIn(1)->GetBand(3)->IsChanged(), 0);
    // The processor has the change (it was not read back over).
    BandRecord sent = s.current.inputs[1].bands[3];
    CKTVEQ check;
    check.BuildInputBands(30, 32, 20000);
    check.UnpackBand(sent, 3);
    EXPECT_EQ(check.GetAt(3)->GetGainCode(), link.data->GetMusicIn(1)->GetBand(3)->GetGainCode());
}

// ---------------------------------------------------------------------------------------------
// Faults

namespace {

enum class Outcome {
    ReadBack,        // the read-back completes (read on, sent again or reconnected)
    LinkLost,        // one WM_LINK_FAILED (0, 0); the view closes the link
    VersionRefused,  // the view refuses the version and closes the link
};

struct FaultCase {
    const char* name;
    Transport transport;
    sim::SimFault fault;
    int delayMs;  // SlowReply: virtual ms over USB, real ms over TCP
    Outcome outcome;
    int count = 1;        // requests the fault acts on; -1: all of them (a processor that stays
                          // faulty)
    int connections = 0;  // TCP connections the link should take (0: not checked)
};

class SimulatorFaults : public ::testing::TestWithParam<FaultCase> {
protected:
    LinkFlags flags;
};

constexpr int FaultyOutput = 5;

}  // namespace

TEST_P(SimulatorFaults, AreSurvivedWithoutAForeignByteInTheImage) {
    const FaultCase& c = GetParam();
    SimLink link(c.transport);
    sim::FaultSpec spec;
    spec.fault = c.fault;
    spec.count = c.count;
    spec.delayMs = c.delayMs;
    if (c.fault != sim::SimFault::WrongVersion) {
        spec.blockType = BlockOutput;
        spec.channel = FaultyOutput;
    }
    link.simulator.addFault(spec);
    link.Connect();

    switch (c.outcome) {
        case Outcome::ReadBack:
            ASSERT_TRUE(WaitFor([&] { return link.outputsRead.load(); }));
            EXPECT_EQ(link.linksLost.load(), 0);
            break;
        case Outcome::LinkLost:
            ASSERT_TRUE(WaitFor([&] { return link.linksLost.load() > 0; }));
            Settle(50);
            EXPECT_EQ(link.linksLost.load(), 1);
            EXPECT_FALSE(link.outputsRead.load());
            break;
        case Outcome::VersionRefused:
            ASSERT_TRUE(WaitFor([&] { return link.versionRefused.load(); }));
            Settle(50);
            EXPECT_FALSE(link.outputsRead.load());
            EXPECT_FALSE(VersionAccepted());
            break;
    }
    link.worker->Stop(1);
    const auto messages = link.view.Take();
    EXPECT_LE(CountOf(messages, WM_LINK_FAILED), 1);
    for (const Message& m : messages) {
        if (m.msg == WM_LINK_FAILED) {
            EXPECT_EQ(m.lParam, 0);
        }
    }
    link.ExpectNoForeignBytes();
    if (c.outcome == Outcome::ReadBack) {
        EXPECT_TRUE(link.OutputsFromTheDevice());
    }
    if (c.connections > 0) {
        EXPECT_EQ(link.server.clientsAccepted(), c.connections);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimulatorFaults,
    ::testing::Values(
        // USB: a reply that does not come, or comes damaged, ends the link after the reply wait;
        // a resend request sends the request again; a reply within the wait is taken.
        FaultCase{"UsbNoReply", Transport::Usb, sim::SimFault::NoReply, 0, Outcome::LinkLost},
        FaultCase{"UsbBadCheck", Transport::Usb, sim::SimFault::BadCheck, 0, Outcome::LinkLost},
        FaultCase{"UsbResend", Transport::Usb, sim::SimFault::Resend, 0, Outcome::ReadBack},
        FaultCase{"UsbSlowReply", Transport::Usb, sim::SimFault::SlowReply, 1500,
                  Outcome::ReadBack},
        FaultCase{"UsbTooSlowReply", Transport::Usb, sim::SimFault::SlowReply, 2500,
                  Outcome::LinkLost},
        FaultCase{"UsbDropConnection", Transport::Usb, sim::SimFault::DropConnection, 0,
                  Outcome::LinkLost},
        // A block reply shorter than its block is asked for again, a few times; one that stays
        // short ends the link like a damaged reply.
        FaultCase{"UsbShortPayload", Transport::Usb, sim::SimFault::ShortPayload, 0,
                  Outcome::ReadBack},
        FaultCase{"UsbShortPayloadTwice", Transport::Usb, sim::SimFault::ShortPayload, 0,
                  Outcome::ReadBack, 2},
        FaultCase{"UsbShortPayloadAlways", Transport::Usb, sim::SimFault::ShortPayload, 0,
                  Outcome::LinkLost, -1},
        // So is one longer than its block; taken, it would have lost the request with it.
        FaultCase{"UsbLongPayload", Transport::Usb, sim::SimFault::LongPayload, 0,
                  Outcome::ReadBack},
        FaultCase{"UsbLongPayloadAlways", Transport::Usb, sim::SimFault::LongPayload, 0,
                  Outcome::LinkLost, -1},
        FaultCase{"UsbPartialReply", Transport::Usb, sim::SimFault::PartialReply, 0,
                  Outcome::LinkLost},
        FaultCase{"UsbBadCheckAlways", Transport::Usb, sim::SimFault::BadCheck, 0,
                  Outcome::LinkLost, -1},
        // A processor that asks for every request again is asked a few times, not forever.
        FaultCase{"UsbResendAlways", Transport::Usb, sim::SimFault::Resend, 0, Outcome::LinkLost,
                  -1},
        FaultCase{"UsbWrongVersion", Transport::Usb, sim::SimFault::WrongVersion, 0,
                  Outcome::VersionRefused},
        // TCP, on the module's subnet: a silent or damaged reply reconnects and sends again.
        FaultCase{"TcpNoReply", Transport::Tcp, sim::SimFault::NoReply, 0, Outcome::ReadBack},
        FaultCase{"TcpBadCheck", Transport::Tcp, sim::SimFault::BadCheck, 0, Outcome::ReadBack},
        FaultCase{"TcpResend", Transport::Tcp, sim::SimFault::Resend, 0, Outcome::ReadBack},
        FaultCase{"TcpSlowReply", Transport::Tcp, sim::SimFault::SlowReply, 700, Outcome::ReadBack},
        FaultCase{"TcpDropConnection", Transport::Tcp, sim::SimFault::DropConnection, 0,
                  Outcome::ReadBack},
        FaultCase{"TcpShortPayload", Transport::Tcp, sim::SimFault::ShortPayload, 0,
                  Outcome::ReadBack, 1, 1},
        FaultCase{"TcpShortPayloadAlways", Transport::Tcp, sim::SimFault::ShortPayload, 0,
                  Outcome::LinkLost, -1},
        FaultCase{"TcpLongPayload", Transport::Tcp, sim::SimFault::LongPayload, 0,
                  Outcome::ReadBack, 1, 1},
        FaultCase{"TcpLongPayloadAlways", Transport::Tcp, sim::SimFault::LongPayload, 0,
                  Outcome::LinkLost, -1},
        // Half a reply and then silence: one reconnect, and the reply to the request sent again
        // is read whole (nothing of the half is kept across the reconnect).
        FaultCase{"TcpPartialReply", Transport::Tcp, sim::SimFault::PartialReply, 0,
                  Outcome::ReadBack, 1, 2},
        FaultCase{"TcpNoReplyAlways", Transport::Tcp, sim::SimFault::NoReply, 0, Outcome::LinkLost,
                  -1},
        FaultCase{"TcpResendAlways", Transport::Tcp, sim::SimFault::Resend, 0, Outcome::LinkLost,
                  -1},
        FaultCase{"TcpWrongVersion", Transport::Tcp, sim::SimFault::WrongVersion, 0,
                  Outcome::VersionRefused}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });
