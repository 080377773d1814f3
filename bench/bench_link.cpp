// Starting a link: from the worker's start to the view told that all outputs are read (handshake,
// version, the view's read-back of names, system units, four music inputs and eight outputs),
// against the simulated processor through the fake HID device and over loopback TCP.
//
// The argument is the clock scale in thousandths: 1000 is the field (the worker pauses 5 ms after
// every cycle, which is most of the time), 10 the test scale, which shows what the protocol work
// itself costs. Counters per link start:
//   frames     requests the processor answered
//   reports    65-byte reports written (USB)
//   link_ms    the program's own clock over the start (what the field would take at scale 1000)
//   device_ms  virtual time the fake device spent answering (USB; not part of the CPU time)
// Real time is the wall time of the start; CPU time is the whole process (worker, simulator and
// the user-interface thread).
#include "link/IoWorker.h"
#include "link/KTVCommand.h"
#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/Net_Socket.h"
#include "link/QueueLock.h"
#include "model/DeviceFrame.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"
#include "platform/Clock.h"
#include "platform/FakeHidDevice.h"
#include "platform/Net.h"
#include "platform/Window.h"
#include "tools/sim/Kq715Simulator.h"
#include "tools/sim/SimHidLink.h"
#include "tools/sim/SimTcpServer.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace {

constexpr int HandshakeRead = 0xCC;
constexpr int VersionRead = 4;
constexpr int MemoryCount = 6;

// Windows need an application object; the benchmark main has none.
void EnsureApplication() {
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("KQ715_LOOPBACK_ONLY", "1", 1);
        static int argc = 1;
        static char name[] = "kq_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// The view's part: the read-back once the version is in, and the end when the outputs are.
class Host : public platform::Window {
public:
    CKTVCommand* engine = nullptr;
    bool outputsRead = false;
    bool failed = false;

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM, platform::LPARAM) override {
        if (msg == WM_DEVICE_VERSION) {
            std::lock_guard lock(QueueLock());
            for (int s = 1; s <= MemoryCount; ++s) engine->Enqueue(BuildSystemReadFrame(0, s));
            for (int command : {0, 52, 2, 5, 6}) engine->Enqueue(BuildSystemReadFrame(command, 0));
            for (int c = 0; c < InputSlotCount; ++c)
                engine->Enqueue(BuildBlockReadFrame(0, BlockMusicInput, c, false, true));
            for (int c = 0; c < OutputBlockCount; ++c)
                engine->Enqueue(BuildBlockReadFrame(0, BlockOutput, c, false, true));
        } else if (msg == WM_DEVICE_OUTPUTS_READ) {
            outputsRead = true;
        } else if (msg == WM_LINK_FAILED) {
            failed = true;
        }
        return 0;
    }
};

enum class Transport { Usb, Tcp };

struct Totals {
    double frames = 0;
    double reports = 0;
    double linkMs = 0;
    double deviceMs = 0;
};

// One link start; false when it did not reach the outputs.
bool StartOnce(Transport transport, benchmark::State& state, Totals& totals) {
    state.PauseTiming();
    InitParameterModel();
    for (auto* flag : {&LinkType, &TransferEnabled, &NetLinkUp, &HandshakePending,
                       &FirmwareRequired, &FirmwareMode, &UpdatePaused})
        flag->store(0);

    sim::Kq715Simulator simulator;
    platform::FakeHidDevice device;
    std::unique_ptr<sim::SimHidLink> hidLink;
    sim::SimTcpServer server(simulator);
    std::unique_ptr<CNet_Socket> net;
    Host host;
    CKTVCommand engine;
    host.engine = &engine;
    engine.SetOwner(host.ref());
    CKTV_Data data;
    std::atomic<int> connected{0};

    CIoWorker::Services services;
    services.changeScan = [&data] { return data.SendNextChange(); };
    if (transport == Transport::Usb) {
        hidLink = std::make_unique<sim::SimHidLink>(simulator, device);
        device.open(device.path());
        services.hid = &device;
        services.cycleClockMs = [&device] { return static_cast<double>(device.nowMs()); };
        LinkType = 1;
    } else {
        server.start(QStringLiteral("127.0.0.1"), 0);
        DeviceAddress = QStringLiteral("127.0.0.1");
        DevicePort = server.port();
        CNet_Socket::Services netServices;
        netServices.adapters = [] {
            return std::vector<platform::Adapter>{{QStringLiteral("lo"), 0x7F000001u, 0xFF000000u}};
        };
        netServices.ping = [](const QString&, int, const std::atomic<bool>*) {
            return platform::PingResult::Answered;
        };
        net = std::make_unique<CNet_Socket>(LinkTiming{}, std::move(netServices));
        net->SetReachable(1);
        if (!net->Connect()) {
            state.ResumeTiming();
            return false;
        }
        services.net = net.get();
        LinkType = 2;
        NetLinkUp = 1;
    }
    CIoWorker worker(engine, connected, std::move(services));
    worker.SetView(host.ref());
    {
        std::lock_guard lock(QueueLock());
        HandshakePending = 1;
        engine.Enqueue(BuildSystemReadFrame(HandshakeRead, 0));
        engine.Enqueue(BuildSystemReadFrame(VersionRead, 0));
    }
    const auto deviceStart = device.nowMs();
    const double linkStart = platform::Clock::nowMs();
    state.ResumeTiming();

    worker.Start();
    platform::waitServicingSends(
        [&] {
            QCoreApplication::sendPostedEvents();
            return host.outputsRead || host.failed;
        },
        600000);

    state.PauseTiming();
    totals.linkMs += platform::Clock::nowMs() - linkStart;
    if (transport == Transport::Usb)
        totals.deviceMs += static_cast<double>(device.nowMs() - deviceStart);
    totals.frames += simulator.requestCount();
    totals.reports += static_cast<double>(device.writtenReports().size());
    worker.Stop(1);
    if (net) net->Close();
    server.stop();
    const bool ok = host.outputsRead;
    state.ResumeTiming();
    return ok;
}

void BM_LinkStartToOutputsRead(benchmark::State& state, Transport transport) {
    EnsureApplication();
    const double scale = platform::Clock::scale();
    platform::Clock::setScale(static_cast<double>(state.range(0)) / 1000.0);
    Totals totals;
    for (auto _ : state) {
        if (!StartOnce(transport, state, totals)) {
            state.SkipWithError("the read-back did not complete");
            break;
        }
    }
    platform::Clock::setScale(scale);
    const auto n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["frames"] = totals.frames / n;
        state.counters["reports"] = totals.reports / n;
        state.counters["link_ms"] = totals.linkMs / n;
        state.counters["device_ms"] = totals.deviceMs / n;
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_LinkStartToOutputsRead, FakeHid, Transport::Usb)
    ->Arg(1000)
    ->Arg(10)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LinkStartToOutputsRead, LoopbackTcp, Transport::Tcp)
    ->Arg(1000)
    ->Arg(10)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
