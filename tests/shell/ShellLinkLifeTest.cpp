// The link's life between links, in the assembled view against the simulated processor: an
// update over a network module that takes no connection leaves the window live; one loss during
// a read-back is tried again at the pace; nothing connects by itself before a processor that took
// new firmware has settled; the exit ends a connect that pings; the update's connect does not end
// the way back; a module that stops answering is no longer offered, and is found when it is back;
// the program's close, the update dialog's close box and its Quit during the firmware transfer's
// own reconnect end at once; every way out ends at once while the processor leaves a request
// unanswered.
#include "tests/shell/SimAppFixture.h"
#include "tests/shell/UpdateViewFixture.h"
#include "tests/support/FullAcceptQueue.h"
#include "tests/support/UiGapMeter.h"

#include "controls/skin/TransparentStatic.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/Ping_Net_Thread.h"
#include "platform/Clock.h"
#include "platform/ModalLoops.h"
#include "platform/ScriptedAnswers.h"

using namespace shelltest;

namespace {

const QString kConnectionFailure = QStringLiteral("Connection failure!");
const QString kNothingToConnect = QStringLiteral("No connection can be opened");
const QString kUpdateDone = QStringLiteral("Update successfully");
// A stop looks for the worker's end about once a millisecond (CIoWorker::StopLooks), and the
// worker looks at its stop flag between wait slices of 20 ms: a worker that leaves within a few
// of its slices costs a stop some tens of looks, on a quiet or a loaded machine alike (a loaded
// one spaces the looks further apart rather than adding to them). One that looked at its flag
// fifty times less often would cost a thousand.
constexpr long kStopLooksLimit = 10 * 20;

class LinkLife : public UpdateViewFixture {
protected:
    void ClickConnect() {
        QTest::mouseClick(view->child(CLTM372View::IDC_CONNECT), Qt::LeftButton, {}, QPoint(5, 5));
    }

    // Online over the network with an image chosen for an update; a connect waits 40 s of real
    // time (connectRealMs) for its time-out, far longer than a loaded machine ever holds the
    // window or a way out.
    void StartForAnUpdate() {
        LinkTiming timing = viewTiming();
        timing.netConnectTimeoutMs = 4000000;
        connectRealMs = RealMs(timing.netConnectTimeoutMs);
        StartView(false, true, timing);
        ASSERT_TRUE(WaitOnline());
        ChooseImage();
    }
    int connectRealMs = 0;
};

}  // namespace

TEST_F(LinkLife, AnUpdateOverAModuleThatTakesNoConnectionLeavesTheWindowLive) {
    ASSERT_NO_FATAL_FAILURE(StartForAnUpdate());
    // From now on the module answers its ping, and a connect to it waits for its time-out and
    // fails: its one client slot is held by another device.
    FullAcceptQueue module;
    ASSERT_TRUE(module.isFull());
    DevicePort = module.port();

    // Update over the network: the dialog waits its 20 attempts for the module, and gives up.
    MessageBoxWatcher boxes;
    std::unique_ptr<UiGapMeter> gaps;
    bool clicked = false;
    QString tip;
    RunUpdateDialog([&](CUpgradeDlg* d) {
        if (!clicked) {
            if (TransferHolds()) return;
            clicked = true;
            gaps = std::make_unique<UiGapMeter>();
            Click(d, CUpgradeDlg::IDC_UPDATE);
            return;
        }
        if (UpgradeWaiting || FirmwareMode || tip.size()) return;
        tip = d->TipLine()->windowTitle();
        Click(d, CUpgradeDlg::IDC_QUIT);
    });
    ASSERT_TRUE(gaps);
    // The English interface speaks English to the end: the boxes and the tip line after them.
    EXPECT_EQ(tip, QStringLiteral("The firmware update failed"));
    EXPECT_EQ(boxes.texts(), (QStringList{kConnectionFailure, "The firmware update failed"}));
    QStringList captions;
    for (const auto& box : boxes.boxes) captions << box.caption;
    EXPECT_EQ(captions, (QStringList{"Prompting", "Warning"}));
    // The window never waited for a connect: its longest pause is a small part of one.
    EXPECT_LT(gaps->longestMs(), connectRealMs / 5);
    EXPECT_FALSE(view->IsConnected());
}

TEST_F(LinkLife, OneLossDuringAReadBackIsTriedAgainAtThePace) {
    // The field's pace at a twentieth: each reply 30 ms late, so the read-back takes a while.
    platform::Clock::setScale(0.05);
    simulator.addFault({sim::SimFault::SlowReply, -1, 0, 30});
    MessageBoxWatcher boxes;
    StartView(false, true);
    // The processor goes away part way through its read-back ...
    ASSERT_TRUE(waitUntil([&] { return view->IsConnected() && DeviceOnline; }, 20000));
    ASSERT_FALSE(outputsLoaded());
    StopServer();
    ASSERT_TRUE(waitUntil([&] { return boxes.count(kConnectionFailure) == 1; }, 20000));
    // ... and is back 16 s later. The module answered its ping all along: each attempt pings it.
    const int pingsAtLoss = fake->pings;
    QTest::qWait(RealMs(16000));
    EXPECT_FALSE(view->IsConnected());
    EXPECT_GE(fake->pings - pingsAtLoss, 2) << "looked for at the pace through the outage";
    simulator.clearFaults();
    RestartServer();
    const int pingsAtReturn = fake->pings;
    ASSERT_TRUE(waitUntil([&] { return view->IsConnected(); }, 20000));
    EXPECT_LE(fake->pings - pingsAtReturn, 2) << "found at the first attempts after its return";
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
}

TEST_F(LinkLife, NothingConnectsByItselfBeforeAnUpdatedProcessorHasSettled) {
    for (const bool usb : {false, true}) {
        SCOPED_TRACE(usb ? "USB" : "network");
        view.reset();
        document.reset();
        resetProcessState();
        StartView(usb, !usb);
        ASSERT_TRUE(WaitOnline());
        ChooseImage();
        MessageBoxWatcher boxes;
        double updatingAt = 0;  // the last time the update was seen under way (clock ms)
        RunUpdateDialog([&](CUpgradeDlg* d) {
            if (updatingAt == 0 && !FirmwareMode) {
                if (TransferHolds()) return;
                updatingAt = -1;
                Click(d, CUpgradeDlg::IDC_UPDATE);
            } else if (FirmwareMode) {
                updatingAt = platform::Clock::nowMs();
            } else if (boxes.count(kUpdateDone) == 1) {
                Click(d, CUpgradeDlg::IDC_QUIT);
            }
        });
        ASSERT_EQ(boxes.count(kUpdateDone), 1) << boxes.texts().join(" | ").toStdString();
        ASSERT_GT(updatingAt, 0);
        const double settledAt = updatingAt + viewTiming().firmwareSettleMs;
        double connectedAt = 0;
        ASSERT_TRUE(waitUntil(
            [&] {
                if (view->IsConnected() && connectedAt == 0) connectedAt = platform::Clock::nowMs();
                return connectedAt != 0;
            },
            20000));
        EXPECT_GE(connectedAt, settledAt);
        // Over the network each connect pings the module first. The watchdog's own pings are
        // no connect: it may look for the module while it settles (only the connect it would
        // ask for waits).
        if (!usb) {
            std::lock_guard lock(fake->mutex);
            const std::thread::id watchdog = view->NetSocket().Watchdog()->ThreadId();
            for (std::size_t i = 0; i < fake->pingAtMs.size(); ++i)
                if (fake->pingAtMs[i] > updatingAt && fake->pingThread[i] != watchdog) {
                    EXPECT_GE(fake->pingAtMs[i], settledAt) << "a connect pinged early";
                }
        }
        ASSERT_TRUE(WaitOnline());
        EXPECT_EQ(LinkType.load(), usb ? 1 : 2);
    }
}

TEST_F(LinkLife, TheExitEndsAConnectThatPingsAndNothingStartsAfterIt) {
    StartView(false, false);
    // The watchdog found the module (and rests); a ping now is not answered until the test lets
    // it, as a ping program that hangs: the exit comes while the connect's ping is under way,
    // however slow the machine.
    view->NetSocket().StopWatch(1);
    const int pings = fake->pings;
    fake->answer = platform::PingResult::Answered;
    constexpr int kHoldMs = 60000;
    fake->holdPingMs = kHoldMs;
    view->NetSocket().SetReachable(1);
    ClickConnect();
    ASSERT_TRUE(waitUntil([&] { return fake->pings == pings + 1; }, 10000));
    QElapsedTimer exit;
    exit.start();
    QTest::mouseClick(view->child(CLTM372View::IDC_EXIT), Qt::LeftButton, {}, QPoint(5, 5));
    // An exit that waited for the ping would last the whole hold.
    EXPECT_LT(exit.elapsed(), kHoldMs / 4);
    EXPECT_TRUE(view->IsCleanedUp());
    EXPECT_EQ(fake->pingsCancelled, 1);
    // A while after the cancelled ping, nothing was connected or started.
    QTest::qWait(3500);
    EXPECT_FALSE(view->IsConnected());
    EXPECT_EQ(view->IoWorker().IsAlive(), 0);
    EXPECT_EQ(simulator.requestCount(), 0);
}

TEST_F(LinkLife, TheUpdatesConnectDoesNotEndTheWayBack) {
    StartView(false, true);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes;
    ASSERT_TRUE(LoseTheNetworkModule(boxes));
    ChooseImage();
    // Each of the program's own connects pings for a while: the update comes while one is under
    // way, and its own connect takes that one's place.
    const int pings = fake->pings;
    fake->holdPingMs = 300;
    ASSERT_TRUE(waitUntil([&] { return fake->pings > pings; }, 10000));
    bool clicked = false;
    RunUpdateDialog([&](CUpgradeDlg* d) {
        if (!clicked) {
            if (TransferHolds()) return;
            clicked = true;
            Click(d, CUpgradeDlg::IDC_UPDATE);
        } else if (UpgradeWaiting) {
            // The user gives up waiting.
            Click(d, CUpgradeDlg::IDC_QUIT);
        }
    });
    ASSERT_TRUE(clicked);
    // The module is back: the program finds it by itself.
    fake->holdPingMs = 0;
    RestartServer();
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(LinkType.load(), 2);
}

TEST_F(LinkLife, AModuleThatStopsAnsweringIsNotOfferedAndIsFoundWhenBack) {
    StartView(false, true);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes;
    // The module is switched off: no connection, no answer to a ping.
    fake->answer = platform::PingResult::NotAnswered;
    ASSERT_TRUE(LoseTheNetworkModule(boxes));
    // The next attempt finds it gone.
    ASSERT_TRUE(waitUntil([&] { return view->NetSocket().GetReachable() == 0; }, 20000));
    ClickConnect();
    ASSERT_TRUE(waitUntil([&] { return boxes.count(kNothingToConnect) == 1; }, 10000))
        << boxes.texts().join(" | ").toStdString();
    // It is switched on again: the watchdog finds it, and the program connects by itself.
    fake->answer = platform::PingResult::Answered;
    RestartServer();
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(LinkType.load(), 2);
    EXPECT_EQ(boxes.count(kConnectionFailure), 1) << boxes.texts().join(" | ").toStdString();
}

// The firmware transfer loses its module part way and reconnects on the I/O worker, to a module
// that takes no connection (its one client slot held): each way out ends at once, not after the
// connect's time-out, and the window never waits for it.
enum class WayOut { ProgramClose, DialogCloseBox, Quit };

class LinkLifeWayOut : public LinkLife, public ::testing::WithParamInterface<WayOut> {};

TEST_P(LinkLifeWayOut, DuringTheTransfersReconnectEndsAtOnce) {
    const WayOut out = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartForAnUpdate());
    // Part way through the image the module stops answering: the transfer reconnects, and from
    // then on the module's port is held by a listener that takes no connection.
    FullAcceptQueue module;
    ASSERT_TRUE(module.isFull());
    std::atomic<int> pingsAtLoss{-1};
    simulator.addFault({sim::SimFault::NoReply, 1, 10, 0, -1, 0x38});
    simulator.setLogger([&](const sim::SimExchange& e) {
        for (const sim::SimFault f : e.faults)
            if (f == sim::SimFault::NoReply && pingsAtLoss < 0) {
                DevicePort = module.port();
                pingsAtLoss = fake->pings.load();
            }
    });

    std::unique_ptr<UiGapMeter> gaps;
    QElapsedTimer ending;
    long looksAtWayOut = 0;
    bool clicked = false;
    RunUpdateDialog([&](CUpgradeDlg* d) {
        if (!clicked) {
            if (TransferHolds()) return;
            clicked = true;
            Click(d, CUpgradeDlg::IDC_UPDATE);
            return;
        }
        // The transfer's reconnect has pinged the module and waits for its connect.
        if (ending.isValid() || pingsAtLoss < 0 || fake->pings <= pingsAtLoss) return;
        QTest::qWait(50);
        if (!FirmwareMode) return GiveUp("the update ended before its reconnect");
        gaps = std::make_unique<UiGapMeter>();
        ending.start();
        looksAtWayOut = CIoWorker::StopLooks();
        switch (out) {
            case WayOut::ProgramClose:
                platform::ModalLoops::endAll(platform::IDCANCEL);
                break;
            case WayOut::DialogCloseBox:
                platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindMessageBox,
                                                platform::IDYES);
                d->close();
                break;
            case WayOut::Quit:
                platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindMessageBox,
                                                platform::IDYES);
                Click(d, CUpgradeDlg::IDC_QUIT);
                break;
        }
    });
    // The program's close takes the view with it.
    if (out == WayOut::ProgramClose) view.reset();
    simulator.setLogger({});
    platform::ModalLoops::allow();
    ASSERT_TRUE(ending.isValid());
    const long looks = CIoWorker::StopLooks() - looksAtWayOut;
    // The worker left its reconnect within a few of its wait slices of the stop ...
    EXPECT_LE(looks, kStopLooksLimit);
    // ... and neither the way out nor the window waited for the connect.
    EXPECT_LT(ending.elapsed(), connectRealMs / 5);
    EXPECT_LT(gaps->longestMs(), connectRealMs / 5);
    if (view) {
        EXPECT_EQ(FirmwareMode.load(), 0) << "the update was cut";
        EXPECT_EQ(view->IoWorker().IsAlive(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, LinkLifeWayOut,
                         ::testing::Values(WayOut::ProgramClose, WayOut::DialogCloseBox,
                                           WayOut::Quit),
                         [](const ::testing::TestParamInfo<WayOut>& info) {
                             switch (info.param) {
                                 case WayOut::ProgramClose:
                                     return "TheProgramsClose";
                                 case WayOut::DialogCloseBox:
                                     return "TheUpdateDialogsCloseBox";
                                 case WayOut::Quit:
                                     break;
                             }
                             return "TheUpdateDialogsQuit";
                         });

// Every way out while the processor leaves a request unanswered on a connection it keeps: a
// firmware command of each kind that has a reply (the update's), or the normal cycle's request.
// The program waits 40 s of real time for each of those answers; each way out ends in a small
// part of that, however long the wait had left.
namespace {

constexpr int kReplyWaitMs = 40000;  // real time, whatever the clock's pace

enum class Way { WindowClose, Exit, DesktopQuit, UpdateQuit, Disconnect };

struct StopCase {
    const char* name;
    int command;  // the firmware command left unanswered; 0: the normal cycle's request
    Way way;
};
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

// The end of a quit, the application's event loop told to end, is kept from the test process
// (its later modal loops would return at once); the main window's part of it, its close, runs as
// in the program. Installed before the main window, whose own filter therefore sees a quit first.
class QuitKeeper : public QObject {
public:
    QuitKeeper() { qApp->installEventFilter(this); }
    ~QuitKeeper() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return watched == qApp && event->type() == QEvent::Quit;
    }
};

class LinkStop : public UpdateFixture<SimAppFixture>,
                 public ::testing::WithParamInterface<StopCase> {
protected:
    void SetUp() override {
        // The answers' time-outs are handed to the kernel in real time (RealMs).
        const int waitClockMs = static_cast<int>(kReplyWaitMs / platform::Clock::scale());
        ASSERT_GE(RealMs(waitClockMs), kReplyWaitMs);
        LinkTiming timing = viewTiming();
        timing.netReceiveTimeoutMs = waitClockMs;
        for (LinkTiming::FirmwareWait& wait : timing.firmwareWaits)
            if (wait.netReceiveMs > 0) wait.netReceiveMs = waitClockMs;
        ASSERT_NO_FATAL_FAILURE(StartApp(false, timing));
        ASSERT_TRUE(WaitOnline());
    }

    // The processor takes the request and answers nothing from now on (the normal cycle) or
    // leaves the update's first `command` (its fourth of the processor's data) unanswered.
    // The logger is in place before the fault: a request the worker sends in between is seen.
    void LeaveUnanswered(int command) {
        simulator.setLogger([this](const sim::SimExchange& e) {
            for (const sim::SimFault f : e.faults)
                if (f == sim::SimFault::NoReply) unanswered = true;
        });
        if (command == 0) {
            simulator.addFault({sim::SimFault::NoReply, -1});
        } else {
            const int skip = command == CFirmwareFrames::IAP_DSP_DATA ? 3 : 0;
            simulator.addFault({sim::SimFault::NoReply, 1, skip, 0, BlockSystem, command});
        }
    }

    // The way out, taken once the program has waited a while for the answer; returns at once.
    void TakeWayOut(Way way, CUpgradeDlg* dialog) {
        switch (way) {
            case Way::WindowClose:
                app->MainFrame()->close();
                break;
            case Way::Exit:
                QTest::mouseClick(view->child(CLTM372View::IDC_EXIT), Qt::LeftButton, {},
                                  QPoint(5, 5));
                break;
            case Way::DesktopQuit: {
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(qApp, &quit);
                break;
            }
            case Way::UpdateQuit:
                platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindMessageBox,
                                                platform::IDYES);
                Click(dialog, CUpgradeDlg::IDC_QUIT);
                break;
            case Way::Disconnect:
                QTest::mouseClick(view->child(CLTM372View::IDC_CONNECT), Qt::LeftButton, {},
                                  QPoint(5, 5));
                break;
        }
    }

    // True once the processor has been waited for long enough that the wait is under way.
    bool Waiting() {
        if (!unanswered) return false;
        if (!sinceUnanswered.isValid()) sinceUnanswered.start();
        return sinceUnanswered.elapsed() >= 300;
    }

    // The way out: its real time and the stop's looks so far.
    void BeginWayOut() {
        stopping.start();
        looksAtWayOut = CIoWorker::StopLooks();
    }

    std::atomic<bool> unanswered{false};
    QElapsedTimer sinceUnanswered;
    QElapsedTimer stopping;
    long looksAtWayOut = 0;
    QuitKeeper keeper;  // before the program's main window
};

}  // namespace

TEST_P(LinkStop, EndsInASmallPartOfTheProcessorsWait) {
    const StopCase c = GetParam();
    QPointer<CLTM372View> program = view;
    if (c.command == 0) {
        LeaveUnanswered(0);
        ASSERT_TRUE(waitUntil([&] { return Waiting(); }, 20000)) << "nothing left unanswered";
        BeginWayOut();
        TakeWayOut(c.way, nullptr);
    } else {
        ChooseImage(c.command == CFirmwareFrames::IAP_DSP_REQUEST_INFO ||
                    c.command == CFirmwareFrames::IAP_DSP_DATA);
        bool clicked = false;
        RunUpdateDialog(
            [&](CUpgradeDlg* d) {
                if (!clicked) {
                    if (TransferHolds()) return;
                    clicked = true;
                    LeaveUnanswered(c.command);
                    Click(d, CUpgradeDlg::IDC_UPDATE);
                } else if (!stopping.isValid() && Waiting()) {
                    if (!FirmwareMode) return GiveUp("the update ended before the way out");
                    BeginWayOut();
                    TakeWayOut(c.way, d);
                }
            },
            3 * kReplyWaitMs);
        ASSERT_TRUE(stopping.isValid()) << "the dialog closed before the way out";
    }
    // The program's way out ends with the view gone (its worker stopped on the way); the
    // others with the worker stopped and the link closed.
    const bool leaves = c.way != Way::UpdateQuit && c.way != Way::Disconnect;
    ASSERT_TRUE(
        waitUntil([&] { return leaves ? program.isNull() : view->IoWorker().IsAlive() == 0; },
                  2 * kReplyWaitMs));
    const qint64 ms = stopping.elapsed();
    const long looks = CIoWorker::StopLooks() - looksAtWayOut;
    simulator.setLogger({});
    // The worker left within a few of its wait slices of the stop ...
    EXPECT_LE(looks, kStopLooksLimit) << ms << " ms";
    // ... and nothing of the way out waited for the processor: it ended before the wait would
    // have (closing the whole program takes seconds on a machine with every core busy; the
    // looks above count the worker's own promptness).
    EXPECT_LT(ms, kReplyWaitMs);
    if (leaves) {
        view = nullptr;
    } else {
        EXPECT_FALSE(view->IsConnected());
        EXPECT_EQ(FirmwareMode.load(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOutOfEveryWait, LinkStop,
    ::testing::Values(StopCase{"NormalCycle_WindowClose", 0, Way::WindowClose},
                      StopCase{"NormalCycle_Exit", 0, Way::Exit},
                      StopCase{"NormalCycle_DesktopQuit", 0, Way::DesktopQuit},
                      StopCase{"NormalCycle_Disconnect", 0, Way::Disconnect},
                      StopCase{"HexApply_Exit", CFirmwareFrames::HEXApply, Way::Exit},
                      StopCase{"HexApply_UpdateQuit", CFirmwareFrames::HEXApply, Way::UpdateQuit},
                      StopCase{"HexStart_DesktopQuit", CFirmwareFrames::HEXStart, Way::DesktopQuit},
                      StopCase{"HexData_UpdateQuit", CFirmwareFrames::HEXData, Way::UpdateQuit},
                      StopCase{"ProcessorErase_WindowClose", CFirmwareFrames::IAP_DSP_REQUEST_INFO,
                               Way::WindowClose},
                      StopCase{"ProcessorData_Exit", CFirmwareFrames::IAP_DSP_DATA, Way::Exit},
                      StopCase{"ProcessorData_UpdateQuit", CFirmwareFrames::IAP_DSP_DATA,
                               Way::UpdateQuit}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });
