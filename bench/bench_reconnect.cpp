// Coming back after an outage: the main view online over loopback TCP to the simulated processor,
// the processor's network module goes away (the link is lost and reported), stays away for the
// outage, and comes back; measured is the real time from the module taking connections again to
// the view online again (version accepted, read-back done, the progress window gone). The clock
// runs at the field's pace (scale 1), the watchdog uses the system's adapters and ping program
// (the loopback address always answers its ping, as a module that is powered answers before its
// server is up), and the view's timing is the default one.
//
// The argument is the outage in seconds. Counters:
//   back_ms        real ms from the module's return to online
//   offline_cpu_%  process CPU time over the outage, in percent of one core (idle while offline)
//   boxes          message boxes shown over the whole outage
// Run it alone: each case takes the outage plus a few seconds of real time.
//
// BM_UiGapWhileRetrying: the view started with no processor to take its connect, for 30 s of
// real time at the field's pace, the module's address answering its ping. The argument is what
// listens on the module's port: 0 nothing (a connect is refused at once), 1 a listener whose
// accept queue is full (a connect waits for its time-out, as with a module whose one client slot
// is held). Counter:
//   longest_gap_ms  the longest real time the user-interface thread did not run its event loop,
//                   from a second after the start
//   log_lines_per_min  lines the program wrote to its log (stderr) per minute meanwhile
#include "link/LinkState.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"
#include "platform/Clock.h"
#include "platform/FakeHidDevice.h"
#include "platform/Net.h"
#include "shell/LTM372Doc.h"
#include "shell/LTM372View.h"
#include "shell/MessageBox.h"
#include "tests/support/FullAcceptQueue.h"
#include "tests/support/UiGapMeter.h"
#include "tools/sim/Kq715Simulator.h"
#include "tools/sim/SimTcpServer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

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

// Runs the event loop until done() or the real-time limit.
bool RunUntil(const std::function<bool()>& done, qint64 limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);  // the bench's own loop stays out of the idle figure
    }
    return true;
}

double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Counts the message boxes that show.
class BoxCounter : public QObject {
public:
    BoxCounter() { qApp->installEventFilter(this); }
    ~BoxCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<CMessageBox*>(watched)) ++count;
        return false;
    }
};

// What an earlier case's view left behind in the process's link state goes.
void ResetLinkState() {
    LinkType = 0;
    NetLinkUp = 0;
    TransferBusy = 0;
    DeviceOnline = 0;
    FirmwareMode = 0;
}

// Points the program at 127.0.0.1:port for its lifetime.
class LoopbackTarget {
public:
    explicit LoopbackTarget(std::uint16_t port)
        : m_address(DeviceAddress.get()), m_port(DevicePort.load()) {
        DeviceAddress = QStringLiteral("127.0.0.1");
        DevicePort = port;
    }
    ~LoopbackTarget() {
        DeviceAddress = m_address;
        DevicePort = m_port;
    }

private:
    QString m_address;
    int m_port;
};

// A main view over its own document, without a USB processor, shown.
struct ShownView {
    ShownView() {
        device.setPresent(false);
        CLinkServices services;
        services.hid = &device;
        view = std::make_unique<CLTM372View>(document.get(), nullptr, services);
        view->OnInitialUpdate();
        view->show();
    }
    ~ShownView() { view.reset(); }
    platform::FakeHidDevice device;
    std::unique_ptr<CLTM372Doc> document = std::make_unique<CLTM372Doc>();
    std::unique_ptr<CLTM372View> view;
};

void BM_BackOnlineAfterOutage(benchmark::State& state) {
    EnsureApplication();
    InitMessageBox();
    const double oldScale = platform::Clock::scale();
    platform::Clock::setScale(1.0);
    const int outageMs = static_cast<int>(state.range(0)) * 1000;
    ResetLinkState();

    sim::Kq715Simulator simulator;
    sim::SimTcpServer server{simulator};
    QString error;
    if (!server.start(QStringLiteral("127.0.0.1"), 0, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const std::uint16_t port = server.port();
    LoopbackTarget target(port);
    auto shown = std::make_unique<ShownView>();
    CLTM372View* view = shown->view.get();
    auto online = [&] {
        return view->IsConnected() && DeviceOnline && TransferBusy == 0 && view->isEnabled();
    };

    double backMs = 0;
    double cpuPct = 0;
    int boxes = 0;
    for (auto _ : state) {
        if (!RunUntil(online, 30000)) {
            state.SkipWithError("not online at the start");
            break;
        }
        BoxCounter counter;
        server.stop();
        QElapsedTimer outage;
        outage.start();
        view->GetData()->GetOutput(0)->SetLevel(100 + static_cast<int>(state.iterations()));
        if (!RunUntil([&] { return !view->IsConnected(); }, outageMs + 30000)) {
            state.SkipWithError("the loss was not noticed");
            break;
        }
        const double cpuStart = ProcessCpuMs();
        QElapsedTimer offline;
        offline.start();
        {
            // The rest of the outage in a plain event loop: nothing of the bench polls, so the
            // CPU time is the program's own (watchdog, quiet reconnects, lamp, device poll).
            QEventLoop idle;
            QTimer::singleShot(std::max<qint64>(0, outageMs - outage.elapsed()), &idle,
                               &QEventLoop::quit);
            idle.exec();
        }
        const double cpuMs = ProcessCpuMs() - cpuStart;
        const qint64 offlineMs = offline.elapsed();
        if (!server.start(QStringLiteral("127.0.0.1"), port, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        QElapsedTimer back;
        back.start();
        if (!RunUntil(online, 120000)) {
            state.SkipWithError("not back online within 120 s");
            break;
        }
        backMs = static_cast<double>(back.elapsed());
        cpuPct = offlineMs > 0 ? 100.0 * cpuMs / static_cast<double>(offlineMs) : 0.0;
        boxes = counter.count;
    }
    state.counters["back_ms"] = backMs;
    state.counters["offline_cpu_%"] = cpuPct;
    state.counters["boxes"] = boxes;

    shown.reset();
    server.stop();
    platform::Clock::setScale(oldScale);
}

std::atomic<int> logLines{0};

void BM_UiGapWhileRetrying(benchmark::State& state) {
    EnsureApplication();
    InitMessageBox();
    const double oldScale = platform::Clock::scale();
    platform::Clock::setScale(1.0);
    ResetLinkState();

    std::unique_ptr<FullAcceptQueue> busy;
    std::uint16_t port = 0;
    if (state.range(0) == 1) {
        busy = std::make_unique<FullAcceptQueue>();
        if (!busy->isFull()) {
            state.SkipWithError("the listener's accept queue could not be filled");
            return;
        }
        port = busy->port();
    } else {
        // A port that was just free: nothing listens on it.
        sim::Kq715Simulator simulator;
        sim::SimTcpServer probe{simulator};
        QString error;
        if (!probe.start(QStringLiteral("127.0.0.1"), 0, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        port = probe.port();
        probe.stop();
    }
    LoopbackTarget target(port);

    qint64 longest = 0;
    for (auto _ : state) {
        BoxCounter boxes;  // counted, so that the program's one message is answered by nobody
        ShownView shown;
        // The window's first paint and first message box are the window's own work, not the
        // link's: the gaps are counted from a second after the start.
        UiGapMeter gaps;
        QTimer::singleShot(1000, [&gaps] { gaps.reset(); });
        logLines = 0;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString&) { ++logLines; });
        QEventLoop run;
        QTimer::singleShot(30000, &run, &QEventLoop::quit);
        run.exec();
        qInstallMessageHandler(previous);
        longest = gaps.longestMs();
    }
    state.counters["longest_gap_ms"] = static_cast<double>(longest);
    state.counters["log_lines_per_min"] = logLines * 2.0;
    platform::Clock::setScale(oldScale);
}

BENCHMARK(BM_UiGapWhileRetrying)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_BackOnlineAfterOutage)
    ->Arg(5)
    ->Arg(20)
    ->Arg(45)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
