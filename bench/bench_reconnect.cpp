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
//
// BM_UiGapUpdateOverNetwork: a firmware update over the network while the module answers its
// ping and takes no connection (a listener whose accept queue is full): Update is clicked in the
// update dialog, which waits its 20 attempts (some 10 s) for the module and gives up. Counter:
//   longest_gap_ms  the longest real time the user-interface thread did not run its event loop,
//                   from the click to the dialog's giving up
//
// BM_BackAfterOneLossDuringReadBack: the processor answers every request 300 ms late; it goes
// away 4 s after its link came up (part way through the read-back) and comes back 8 s later.
// Counters, in real ms from its return:
//   reconnect_ms  until the link is open again
//   back_ms       until online again (read-back done, the progress window gone)
//
// BM_EqualAfterBridgedReconnect: online to the simulated module, its connection closes for the
// argument in seconds (the module off and on again, short enough for the I/O worker's own
// reconnect to bridge it) and the processor comes back restarted with other levels and delays.
// Counter, in real ms from the module's return:
//   equal_ms  until the editor's outputs equal the processor's and the window takes input
//             (-1: not within 30 s)
//
// BM_ExitDuringTransferReconnect: a firmware update over the network, online to the simulated
// module; part way through the transfer the module leaves a data frame unanswered and its port is
// taken by a listener whose accept queue is full, so the transfer's own reconnect waits for its
// connect time-out (3 s).
// While it waits, the program is closed as the main window's close does it: every modal loop
// ended, then the view destroyed. Counter:
//   exit_ms  real ms from the close to the view's end (its worker and connects stopped)
//
// BM_ExitDuringFirmwareReplyWait: a firmware update over the network, online to the simulated
// module, which keeps the connection and leaves one firmware command unanswered: the argument is
// the command (0x36 HEXApply, 0x37 HEXStart, 0x38 the eleventh HEXData, 0x3A the erase of the
// processor part, which allows 50 s). 300 ms into the wait for its answer the program is closed
// as the main window's close does it. Counter:
//   exit_ms  real ms from the close to the view's end
//
// The window's holds (HoldMeter), in the cases that count them: the main window takes no input
// while it is disabled or held by a transfer, and while the user-interface thread does not run
// its event loop (a precise 5 ms timer there ticks more than 10 ms late: the window neither
// repaints nor takes a click for the whole gap). Held stretches that touch count as one.
//
// BM_SilentModule: online to the simulated module, which from then on answers nothing while its
// connection still opens (a module whose processor stopped answering). Counters:
//   longest_hold_ms  the longest real time the main window took no input (held, as above), from
//                    the silence on until 2 s after the "Connection failure!" box
//   box_ms           real ms from the silence to the "Connection failure!" box (-1: none in 60 s)
//   failure_boxes    "Connection failure!" boxes shown
//
// BM_FlappingLink: online to the simulated module for a minute, whose connection drops instead
// of answering a request once it has carried the program's requests for 6 s (the worker bridges
// each drop by its own reconnect, and the processor comes back as it was). The next drop is
// counted from the connection's start, not from the last drop: the worker's bridge itself takes
// some 6 s at the field's pace, and drops every 6 s of the clock would fall in step with it,
// each new connection dropped at its first request, so that nothing would flow at all.
// Counters:
//   input_%          share of the minute the main window took input (not held, as above)
//   longest_hold_ms  the longest stretch it took none
//   failure_boxes    "Connection failure!" boxes shown
//   drops            connections dropped in the minute
//   read_backs       read-backs that reached their end in the minute
//
// BM_ModulePaceWayBack: online to the simulated module at a network module's pace: every reply
// leaves the first argument in ms late (15, 40), and for the second argument in seconds (60; set
// KQ715_BENCH_PACE_SECONDS for a shorter run) a status poll's reply is lost every 6 s, so that
// each time the link takes its way back and reads the processor back. Counters:
//   input_%          share of the run the main window took input (not held, as above: the
//                    user-interface thread's stalls while the read-back's answers land count)
//   longest_hold_ms  the longest stretch it took none
//   lost_replies     status replies lost
//   read_backs       read-backs that reached their end in the run
//
// BM_BridgedDropHold: online to the simulated module, its connection closes for 2 s (short
// enough for the worker's own reconnect to bridge it) and the processor comes back as it was.
// Counter:
//   longest_hold_ms  the longest stretch the main window took no input (held, as above), from
//                    the drop until 5 s after it is online again
#include "link/LinkState.h"
#include "model/DataDefine.h"
#include "model/DeviceFrame.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"
#include "platform/Clock.h"
#include "platform/DialogItem.h"
#include "platform/FakeHidDevice.h"
#include "platform/ModalLoops.h"
#include "platform/Net.h"
#include "shell/DisplayDlg.h"
#include "shell/LTM372Doc.h"
#include "shell/LTM372View.h"
#include "shell/MessageBox.h"
#include "shell/UpgradeDlg.h"
#include "tests/link/FirmwareTestSupport.h"
#include "tests/support/FullAcceptQueue.h"
#include "tests/support/UiGapMeter.h"
#include "tools/sim/Kq715Simulator.h"
#include "tools/sim/SimTcpServer.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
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
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<CMessageBox*>(watched)) {
                ++count;
                if (platform::DialogItem* text = box->item(CMessageBox::TextControlId))
                    fprintf(stderr, "box: %s\n", qPrintable(text->text()));
            }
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

// A case's setting: the application and its message box, the clock at the field's pace (put
// back afterwards), no link state left by an earlier case.
class FieldPace {
public:
    FieldPace() : m_scale(platform::Clock::scale()) {
        EnsureApplication();
        InitMessageBox();
        platform::Clock::setScale(1.0);
        ResetLinkState();
    }
    ~FieldPace() { platform::Clock::setScale(m_scale); }

private:
    double m_scale;
};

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

// The simulated processor's network module on a loopback port the program is pointed at from
// its first start; it goes away (Stop) and comes back on the same port (Start).
struct SimulatedModule {
    sim::Kq715Simulator simulator;
    sim::SimTcpServer server{simulator};
    std::uint16_t port = 0;
    std::unique_ptr<LoopbackTarget> target;
    QString error;

    bool Start() {
        if (!server.start(QStringLiteral("127.0.0.1"), port, &error)) return false;
        if (!target) {
            port = server.port();
            target = std::make_unique<LoopbackTarget>(port);
        }
        return true;
    }
    void Stop() { server.stop(); }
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
    FieldPace pace;
    const int outageMs = static_cast<int>(state.range(0)) * 1000;

    SimulatedModule module;
    if (!module.Start()) {
        state.SkipWithError(qPrintable(module.error));
        return;
    }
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
        module.Stop();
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
        if (!module.Start()) {
            state.SkipWithError(qPrintable(module.error));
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
    module.Stop();
}

void BM_EqualAfterBridgedReconnect(benchmark::State& state) {
    FieldPace pace;
    const int outageMs = static_cast<int>(state.range(0)) * 1000;
    SimulatedModule module;
    if (!module.Start()) {
        state.SkipWithError(qPrintable(module.error));
        return;
    }
    auto shown = std::make_unique<ShownView>();
    CLTM372View* view = shown->view.get();
    auto equal = [&] {
        const sim::SimDeviceState s = module.simulator.state();
        const PresetImage e = view->GetData()->EditorImage();
        return view->IsConnected() && DeviceOnline && view->isEnabled() &&
               std::memcmp(&e.outputs, &s.current.outputs, sizeof e.outputs) == 0;
    };
    double equalMs = -1;
    for (auto _ : state) {
        if (!RunUntil(equal, 30000)) {
            state.SkipWithError("not online at the start");
            break;
        }
        module.Stop();
        RunUntil([] { return false; }, outageMs);
        module.simulator.edit([&](sim::SimDeviceState& s) {
            for (int o = 0; o < OutputBlockCount; ++o) {
                s.current.outputs[o].level.set(static_cast<std::uint16_t>(300 + 11 * o));
                s.current.outputs[o].delay.set(static_cast<std::uint16_t>(7 * o + 1));
            }
        });
        if (!module.Start()) {
            state.SkipWithError(qPrintable(module.error));
            break;
        }
        QElapsedTimer back;
        back.start();
        if (RunUntil(equal, 30000)) equalMs = static_cast<double>(back.elapsed());
    }
    state.counters["equal_ms"] = equalMs;
    shown.reset();
    module.Stop();
}

// Whether the main window takes the user's input: enabled, and not held by a transfer.
bool TakesInput(const CLTM372View& view) {
    const auto* progress = dynamic_cast<const CDisplayDlg*>(ProgressWindow.load());
    return view.isEnabled() && !(progress && progress->Hold().IsHolding());
}

// Samples, every 5 ms of the event loop (nested loops of message boxes included), whether the
// main window takes input, and keeps the stretches in which it took none. The time between two
// samples is held when the window was held at the first of them (disabled, or held by a
// transfer), or when the user-interface thread did not come back to its event loop for longer
// than two ticks: its precise timer then ticks late, and for the whole of that gap the window
// neither repaints nor takes a click. Held spans that touch are one stretch.
class HoldMeter : public QObject {
public:
    static constexpr int TickMs = 5;
    static constexpr qint64 StallMs = 2 * TickMs;

    explicit HoldMeter(const CLTM372View& view) : m_view(view) {
        m_since.start();
        m_lastHeld = !TakesInput(m_view);
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(TickMs);
        QObject::connect(&m_tick, &QTimer::timeout, this, [this] { Sample(); });
        m_tick.start();
    }
    void Sample() {
        const qint64 now = m_since.elapsed();
        const bool spanHeld = m_lastHeld || now - m_last > StallMs;
        if (spanHeld && m_heldFrom < 0) m_heldFrom = m_last;
        if (!spanHeld && m_heldFrom >= 0) Close(m_last);
        m_last = now;
        m_lastHeld = !TakesInput(m_view);
    }
    // Ends the measure: a hold still under way counts up to now.
    void Stop() {
        m_tick.stop();
        Sample();
        if (m_heldFrom >= 0) Close(m_last);
    }
    qint64 longestMs() const { return m_longest; }
    qint64 heldMs() const { return m_held; }
    qint64 elapsedMs() const { return m_last; }

private:
    void Close(qint64 end) {
        m_longest = std::max(m_longest, end - m_heldFrom);
        m_held += end - m_heldFrom;
        m_heldFrom = -1;
    }
    const CLTM372View& m_view;
    QElapsedTimer m_since;
    QTimer m_tick;
    qint64 m_last = 0;
    bool m_lastHeld = false;
    qint64 m_heldFrom = -1;
    qint64 m_longest = 0;
    qint64 m_held = 0;
};

// A measured stretch of the running program: the share of it the window took input, its longest
// hold, and the read-backs that ended in it. `each`, when given, runs every `everyMs` of it.
struct Stretch {
    double inputPct = 0;
    double longestMs = 0;
    int readBacks = 0;
};

Stretch MeasureStretch(const CLTM372View& view, int ms, int everyMs,
                       const std::function<void()>& each) {
    HoldMeter holds(view);
    Stretch out;
    QTimer tick;
    tick.setInterval(everyMs);
    if (each) QObject::connect(&tick, &QTimer::timeout, each);
    bool busy = TransferBusy != 0;
    QTimer ends;
    ends.setInterval(5);
    QObject::connect(&ends, &QTimer::timeout, [&] {
        const bool now = TransferBusy != 0;
        if (busy && !now && DeviceOnline) ++out.readBacks;
        busy = now;
    });
    if (each) tick.start();
    ends.start();
    {
        QEventLoop run;
        QTimer::singleShot(ms, &run, &QEventLoop::quit);
        run.exec();
    }
    tick.stop();
    ends.stop();
    holds.Stop();
    out.inputPct = 100.0 * (1.0 - static_cast<double>(holds.heldMs()) /
                                      static_cast<double>(std::max<qint64>(1, holds.elapsedMs())));
    out.longestMs = static_cast<double>(holds.longestMs());
    return out;
}

// Counts the "Connection failure!" boxes and notes when the first one showed.
class FailureBoxes : public QObject {
public:
    FailureBoxes() {
        m_since.start();
        qApp->installEventFilter(this);
    }
    ~FailureBoxes() override { qApp->removeEventFilter(this); }
    int count = 0;
    qint64 firstMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* box = qobject_cast<CMessageBox*>(watched);
        platform::DialogItem* text = box ? box->item(CMessageBox::TextControlId) : nullptr;
        if (text && text->text().contains(QStringLiteral("Connection failure"))) {
            if (++count == 1) firstMs = m_since.elapsed();
        }
        return false;
    }

private:
    QElapsedTimer m_since;
};

bool OnlineAndFree(const CLTM372View& view) {
    return view.IsConnected() && DeviceOnline && TransferBusy == 0 && TakesInput(view);
}

void BM_SilentModule(benchmark::State& state) {
    FieldPace pace;
    SimulatedModule module;
    if (!module.Start()) {
        state.SkipWithError(qPrintable(module.error));
        return;
    }
    double longest = 0;
    double boxMs = -1;
    int failures = 0;
    for (auto _ : state) {
        auto shown = std::make_unique<ShownView>();
        CLTM372View& view = *shown->view;
        if (!RunUntil([&] { return OnlineAndFree(view); }, 30000)) {
            state.SkipWithError("not online at the start");
            break;
        }
        RunUntil([] { return false; }, 1000);
        FailureBoxes boxes;
        HoldMeter holds(view);
        module.simulator.addFault({sim::SimFault::NoReply, -1, 0, 0, -1, -1});
        RunUntil([&] { return boxes.count > 0; }, 60000);
        RunUntil([] { return false; }, 2000);
        holds.Stop();
        longest = static_cast<double>(holds.longestMs());
        boxMs = static_cast<double>(boxes.firstMs);
        failures = boxes.count;
        module.simulator.clearFaults();
        shown.reset();
    }
    state.counters["longest_hold_ms"] = longest;
    state.counters["box_ms"] = boxMs;
    state.counters["failure_boxes"] = failures;
    module.Stop();
}

void BM_FlappingLink(benchmark::State& state) {
    FieldPace pace;
    SimulatedModule module;
    if (!module.Start()) {
        state.SkipWithError(qPrintable(module.error));
        return;
    }
    double inputPct = 0;
    double longest = 0;
    int failures = 0;
    int dropCount = 0;
    int readBacks = 0;
    for (auto _ : state) {
        auto shown = std::make_unique<ShownView>();
        CLTM372View& view = *shown->view;
        if (!RunUntil([&] { return OnlineAndFree(view); }, 30000)) {
            state.SkipWithError("not online at the start");
            break;
        }
        RunUntil([] { return false; }, 1000);
        FailureBoxes boxes;
        // A drop at once, then one on each connection 6 s after it began.
        const auto drop = [&] {
            module.simulator.addFault({sim::SimFault::DropConnection, 1, 0, 0, -1, -1});
            ++dropCount;
        };
        int connections = module.server.clientsAccepted();
        QElapsedTimer sinceConnect;
        sinceConnect.start();
        bool armed = true;
        drop();
        const Stretch minute = MeasureStretch(view, 60000, 20, [&] {
            if (const int now = module.server.clientsAccepted(); now != connections) {
                connections = now;
                sinceConnect.restart();
                armed = false;
            }
            if (!armed && sinceConnect.elapsed() >= 6000) {
                drop();
                armed = true;
            }
        });
        inputPct = minute.inputPct;
        longest = minute.longestMs;
        readBacks = minute.readBacks;
        failures = boxes.count;
        module.simulator.clearFaults();
        shown.reset();
    }
    state.counters["input_%"] = inputPct;
    state.counters["longest_hold_ms"] = longest;
    state.counters["failure_boxes"] = failures;
    state.counters["drops"] = dropCount;
    state.counters["read_backs"] = readBacks;
    module.Stop();
}

void BM_ModulePaceWayBack(benchmark::State& state) {
    FieldPace pace;
    SimulatedModule module;
    const int lateMs = static_cast<int>(state.range(0));
    int seconds = static_cast<int>(state.range(1));
    if (const int shorter = qEnvironmentVariableIntValue("KQ715_BENCH_PACE_SECONDS"); shorter > 0)
        seconds = shorter;
    module.simulator.addFault({sim::SimFault::SlowReply, -1, 0, lateMs});
    if (!module.Start()) {
        state.SkipWithError(qPrintable(module.error));
        return;
    }
    double inputPct = 0;
    double longest = 0;
    int lost = 0;
    int readBacks = 0;
    for (auto _ : state) {
        auto shown = std::make_unique<ShownView>();
        CLTM372View& view = *shown->view;
        if (!RunUntil([&] { return OnlineAndFree(view); }, 60000)) {
            state.SkipWithError("not online at the start");
            break;
        }
        RunUntil([] { return false; }, 1000);
        // The next status poll's reply is lost, now and every 6 s.
        const auto loseOne = [&] {
            module.simulator.addFault(
                {sim::SimFault::NoReply, 1, 0, 0, BlockSystem, StatusPollCommand});
            ++lost;
        };
        loseOne();
        const Stretch run = MeasureStretch(view, seconds * 1000, 6000, loseOne);
        inputPct = run.inputPct;
        longest = run.longestMs;
        readBacks = run.readBacks;
        module.simulator.clearFaults();
        shown.reset();
    }
    state.counters["input_%"] = inputPct;
    state.counters["longest_hold_ms"] = longest;
    state.counters["lost_replies"] = lost;
    state.counters["read_backs"] = readBacks;
    module.Stop();
}

void BM_BridgedDropHold(benchmark::State& state) {
    FieldPace pace;
    SimulatedModule module;
    if (!module.Start()) {
        state.SkipWithError(qPrintable(module.error));
        return;
    }
    double longest = 0;
    for (auto _ : state) {
        auto shown = std::make_unique<ShownView>();
        CLTM372View& view = *shown->view;
        if (!RunUntil([&] { return OnlineAndFree(view); }, 30000)) {
            state.SkipWithError("not online at the start");
            break;
        }
        RunUntil([] { return false; }, 1000);
        HoldMeter holds(view);
        const int accepted = module.server.clientsAccepted();
        module.Stop();
        RunUntil([] { return false; }, 2000);
        if (!module.Start()) {
            state.SkipWithError(qPrintable(module.error));
            break;
        }
        if (!RunUntil(
                [&] { return module.server.clientsAccepted() > accepted && OnlineAndFree(view); },
                30000)) {
            state.SkipWithError("not online again within 30 s");
            break;
        }
        RunUntil([] { return false; }, 5000);
        holds.Stop();
        longest = static_cast<double>(holds.longestMs());
        shown.reset();
    }
    state.counters["longest_hold_ms"] = longest;
    module.Stop();
}

std::atomic<int> logLines{0};

void BM_UiGapWhileRetrying(benchmark::State& state) {
    FieldPace pace;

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
}

// A controller-only image of 60 data chunks (after the processor's part with withProcessorPart),
// written to dir and chosen as the update's file.
bool ChooseFirmwareImage(const QTemporaryDir& dir, bool withProcessorPart = false) {
    const QString path = dir.filePath(QStringLiteral("kq715.bin"));
    const std::vector<std::uint8_t> controller = firmwaretest::Bytes(4 + 48 * 60, 7);
    const std::vector<std::uint8_t> image =
        withProcessorPart ? firmwaretest::FullImage(firmwaretest::ProcessorPart(), controller)
                          : firmwaretest::ControllerImage(controller);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
    FirmwareFileName = path;
    return true;
}

CUpgradeDlg* ShownUpdateDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CUpgradeDlg*>(w); d && d->isVisible()) return d;
    return nullptr;
}

void BM_UiGapUpdateOverNetwork(benchmark::State& state) {
    FieldPace pace;
    FullAcceptQueue busy;
    QTemporaryDir dir;
    if (!busy.isFull() || !dir.isValid()) {
        state.SkipWithError("no full listener or no image file");
        return;
    }
    LoopbackTarget target(busy.port());

    qint64 longest = 0;
    for (auto _ : state) {
        BoxCounter boxes;
        ShownView shown;
        // After the view's start, which takes in the image file remembered in the settings.
        if (!ChooseFirmwareImage(dir)) {
            state.SkipWithError("no image file");
            break;
        }
        // The program's first connect to the module has failed and been told.
        RunUntil([&] { return boxes.count >= 1; }, 30000);
        std::unique_ptr<UiGapMeter> gaps;
        QTimer driver;
        driver.setInterval(5);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            CUpgradeDlg* d = ShownUpdateDialog();
            if (!d) return;
            auto click = [d](int id) {
                if (auto* b = qobject_cast<QAbstractButton*>(d->item(id)->widget())) b->click();
            };
            if (!gaps) {
                gaps = std::make_unique<UiGapMeter>();
                click(CUpgradeDlg::IDC_UPDATE);
            } else if (!UpgradeWaiting && !FirmwareMode && longest == 0) {
                longest = std::max<qint64>(1, gaps->longestMs());
                click(CUpgradeDlg::IDC_QUIT);
            }
        });
        driver.start();
        shown.view->OnFirmwareUpdateCommand();
    }
    state.counters["longest_gap_ms"] = static_cast<double>(longest);
}

void BM_BackAfterOneLossDuringReadBack(benchmark::State& state) {
    FieldPace pace;

    SimulatedModule module;
    module.simulator.addFault({sim::SimFault::SlowReply, -1, 0, 300});
    if (!module.Start()) {
        state.SkipWithError(qPrintable(module.error));
        return;
    }

    double reconnectMs = 0;
    double backMs = 0;
    for (auto _ : state) {
        BoxCounter boxes;
        ShownView shown;
        CLTM372View* view = shown.view.get();
        if (!RunUntil([&] { return view->IsConnected(); }, 30000)) {
            state.SkipWithError("no link at the start");
            break;
        }
        RunUntil([] { return false; }, 4000);
        module.Stop();
        RunUntil([&] { return !view->IsConnected(); }, 60000);
        RunUntil([] { return false; }, 8000);
        module.simulator.clearFaults();
        if (!module.Start()) {
            state.SkipWithError(qPrintable(module.error));
            break;
        }
        QElapsedTimer back;
        back.start();
        if (!RunUntil([&] { return view->IsConnected(); }, 300000)) {
            state.SkipWithError("not reconnected within 300 s");
            break;
        }
        reconnectMs = static_cast<double>(back.elapsed());
        RunUntil(
            [&] {
                return view->IsConnected() && DeviceOnline && TransferBusy == 0 &&
                       view->isEnabled();
            },
            120000);
        backMs = static_cast<double>(back.elapsed());
    }
    state.counters["reconnect_ms"] = reconnectMs;
    state.counters["back_ms"] = backMs;
    module.Stop();
}

// Runs the update dialog: its Update button is clicked, and once `sign` has been set for
// afterMs of real time while the transfer still runs, the window is closed (every modal loop
// ended, as the program's exit does). Returns the timer started at the close, invalid when the
// update ended first.
QElapsedTimer CloseDuringUpdate(CLTM372View& view, const std::atomic<bool>& sign, qint64 afterMs) {
    QElapsedTimer since;
    QElapsedTimer closing;
    bool clicked = false;
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        CUpgradeDlg* d = ShownUpdateDialog();
        if (!d) return;
        if (!clicked) {
            clicked = true;
            if (auto* b =
                    qobject_cast<QAbstractButton*>(d->item(CUpgradeDlg::IDC_UPDATE)->widget()))
                b->click();
        } else if (sign && !since.isValid()) {
            since.start();
        } else if (since.isValid() && !closing.isValid() && since.elapsed() > afterMs &&
                   FirmwareMode) {
            closing.start();
            platform::ModalLoops::endAll(platform::IDCANCEL);
        }
    });
    driver.start();
    view.OnFirmwareUpdateCommand();
    driver.stop();
    return closing;
}

void BM_ExitDuringTransferReconnect(benchmark::State& state) {
    FieldPace pace;
    SimulatedModule module;
    FullAcceptQueue busy;
    QTemporaryDir dir;
    if (!module.Start() || !busy.isFull() || !dir.isValid()) {
        state.SkipWithError("no module, no full listener or no image file");
        return;
    }

    double exitMs = 0;
    for (auto _ : state) {
        auto shown = std::make_unique<ShownView>();
        CLTM372View* view = shown->view.get();
        if (!RunUntil([&] { return view->IsConnected() && DeviceOnline && TransferBusy == 0; },
                      60000) ||
            !ChooseFirmwareImage(dir)) {
            state.SkipWithError("not online at the start, or no image file");
            break;
        }
        // The eleventh data frame is not answered: the transfer reconnects once its 2 s reply
        // time has passed, and from then on the module's port takes no connection.
        std::atomic<bool> lost{false};
        module.simulator.addFault({sim::SimFault::NoReply, 1, 10, 0, -1, 0x38});
        module.simulator.setLogger([&](const sim::SimExchange& e) {
            if (!e.faults.empty() && !lost) {
                DevicePort = busy.port();
                lost = true;
            }
        });
        // Once the reply time is over, the transfer waits for its reconnect (3 s).
        const QElapsedTimer closing = CloseDuringUpdate(*view, lost, 2600);
        if (!closing.isValid()) {
            state.SkipWithError("the update ended before the close");
            break;
        }
        shown.reset();
        exitMs = static_cast<double>(closing.elapsed());
        module.simulator.setLogger({});
        platform::ModalLoops::allow();
        DevicePort = module.port;
    }
    state.counters["exit_ms"] = exitMs;
    module.Stop();
}

void BM_ExitDuringFirmwareReplyWait(benchmark::State& state) {
    FieldPace pace;
    SimulatedModule module;
    QTemporaryDir dir;
    if (!module.Start() || !dir.isValid()) {
        state.SkipWithError("no module or no image file");
        return;
    }
    const int command = static_cast<int>(state.range(0));
    constexpr int kBlockSystem = 9;

    double exitMs = 0;
    for (auto _ : state) {
        auto shown = std::make_unique<ShownView>();
        CLTM372View* view = shown->view.get();
        if (!RunUntil([&] { return view->IsConnected() && DeviceOnline && TransferBusy == 0; },
                      60000) ||
            !ChooseFirmwareImage(dir, command == 0x3A)) {
            state.SkipWithError("not online at the start, or no image file");
            break;
        }
        std::atomic<bool> unanswered{false};
        module.simulator.addFault(
            {sim::SimFault::NoReply, 1, command == 0x38 ? 10 : 0, 0, kBlockSystem, command});
        module.simulator.setLogger([&](const sim::SimExchange& e) {
            if (!e.faults.empty()) unanswered = true;
        });
        const QElapsedTimer closing = CloseDuringUpdate(*view, unanswered, 300);
        if (!closing.isValid()) {
            state.SkipWithError("the update ended before the close");
            break;
        }
        shown.reset();
        exitMs = static_cast<double>(closing.elapsed());
        module.simulator.setLogger({});
        module.simulator.clearFaults();
        platform::ModalLoops::allow();
    }
    state.counters["exit_ms"] = exitMs;
    module.Stop();
}

BENCHMARK(BM_SilentModule)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_FlappingLink)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_ModulePaceWayBack)
    ->Args({15, 60})
    ->Args({40, 60})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_BridgedDropHold)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_ExitDuringFirmwareReplyWait)
    ->Arg(0x36)
    ->Arg(0x37)
    ->Arg(0x38)
    ->Arg(0x3A)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_ExitDuringTransferReconnect)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_UiGapUpdateOverNetwork)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_BackAfterOneLossDuringReadBack)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_UiGapWhileRetrying)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_EqualAfterBridgedReconnect)
    ->Arg(2)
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
