// The way back to a processor that is away or faulty, as the user lives it: the window never
// waits on the network, the attempts come at a steady pace, a read-back that always fails lets
// go of the window, a lost USB link is the one brought back, and Connect works while the view
// is between two attempts of its own.
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/FullAcceptQueue.h"
#include "tests/support/UiGapMeter.h"

#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "platform/Clock.h"

#include <QThread>

using namespace shelltest;

namespace {

const QString kConnectionFailure = QStringLiteral("Connection failure!");
constexpr int kBlockOutput = 4;

class LinkRetry : public SimViewFixture {
protected:
    void ClickConnect() {
        QTest::mouseClick(view->child(CLTM372View::IDC_CONNECT), Qt::LeftButton, {}, QPoint(5, 5));
    }
};

// Counts the program's "network connect failed" trace lines.
class ConnectTraceCounter {
public:
    ConnectTraceCounter() {
        s_count = 0;
        s_previous = qInstallMessageHandler(&Handle);
    }
    ~ConnectTraceCounter() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.contains(QStringLiteral("network connect failed"))) ++s_count;
        if (s_previous) s_previous(type, context, text);
    }
    static inline std::atomic<int> s_count{0};
    static inline QtMessageHandler s_previous = nullptr;
};

}  // namespace

TEST_F(LinkRetry, TheWindowNeverWaitsForAModuleThatTakesNoConnection) {
    // The module answers its ping, but a connect to it is never answered: each attempt waits
    // for the connect time-out (a second of real time in these tests).
    FullAcceptQueue module;
    ASSERT_TRUE(module.isFull());
    target.reset();
    target = std::make_unique<nettest::DeviceTarget>(QStringLiteral("127.0.0.1"), module.port());
    MessageBoxWatcher boxes;
    StartView(false, true);
    // The first attempt fails and says so; the window's first paint and the box are the
    // window's own work. From then on the view keeps trying, quietly.
    ASSERT_TRUE(waitUntil([&] { return boxes.count(kConnectionFailure) == 1; }, 20000));
    const int pings = fake->pings;
    ASSERT_TRUE(waitUntil([&] { return fake->pings > pings; }, 20000));
    UiGapMeter gaps;
    // Three more attempts, each waiting its connect time-out on the connect thread ...
    ASSERT_TRUE(waitUntil([&] { return fake->pings >= pings + 4; }, 30000));
    EXPECT_FALSE(view->IsConnected());
    // ... and the window went on repainting and taking clicks meanwhile: its longest pause is a
    // small part of the connect time-out it would have waited out.
    EXPECT_LT(gaps.longestMs(), RealMs(viewTiming().netConnectTimeoutMs) / 5);
    EXPECT_EQ(boxes.count(kConnectionFailure), 1) << boxes.texts().join(" | ").toStdString();
}

TEST_F(LinkRetry, AProcessorThatFailsOneBlockOfEveryReadBackLeavesTheWindowToTheUser) {
    // The field's reply waits, on a clock twenty times the field's pace.
    platform::Clock::setScale(0.05);
    LinkTiming timing = viewTiming();
    timing.replyWaitMs = 2000;
    timing.cycleLimitSeconds = 3.0;
    timing.netReceiveTimeoutMs = 1000;
    for (const bool usb : {true, false}) {
        SCOPED_TRACE(usb ? "USB" : "network");
        view.reset();
        document.reset();
        resetProcessState();
        simulator.clearFaults();
        // Every request for one output block goes unanswered, in every read-back.
        simulator.addFault({sim::SimFault::NoReply, -1, 0, 500, kBlockOutput, 3});
        MessageBoxWatcher boxes;
        StartView(usb, !usb, timing);
        ASSERT_TRUE(waitUntil([&] { return boxes.count(kConnectionFailure) == 1; }, 30000));

        // For 200 s of the field's time from the loss, is the window the user's?
        int samples = 0;
        int usable = 0;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            ++samples;
            usable += view->isEnabled() ? 1 : 0;
        });
        sampler.start(RealMs(250));
        QTest::qWait(RealMs(200000));
        sampler.stop();
        // Enough samples to judge by, however seldom a loaded machine runs the sampler.
        ASSERT_GT(samples, 100);
        EXPECT_GT(usable, samples * 7 / 10) << usable << " of " << samples;
        EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
        // The next attempt is a long way off; the user need not wait for it.
        ASSERT_TRUE(waitUntil([&] { return view->isEnabled() && !view->IsConnected(); }, 30000));

        // The processor is mended; the user presses Connect.
        simulator.clearFaults();
        ClickConnect();
        ASSERT_TRUE(WaitOnline(30000));
        EXPECT_EQ(LinkType.load(), usb ? 1 : 2);
        EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
    }
}

TEST_F(LinkRetry, ALostUsbLinkIsReopenedWhileTheNetworkModuleRefuses) {
    StopServer();  // the module's port refuses every connect
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes;
    // The processor asks for every request again: the USB link is lost.
    simulator.addFault({sim::SimFault::Resend, -1});
    view->GetData()->GetOutput(0)->SetLevel(200);
    ASSERT_TRUE(waitUntil([&] { return boxes.count(kConnectionFailure) == 1; }, 20000));
    // Now the network module answers its ping too, and refuses the program's connects. After
    // the watchdog has found it, the program goes on reopening the USB processor (which keeps
    // failing) twice more.
    const int pings = fake->pings;
    fake->answer = platform::PingResult::Answered;
    ASSERT_TRUE(waitUntil([&] { return fake->pings > pings; }, 20000));
    const int reopened = view->QuietReconnects();
    ASSERT_TRUE(waitUntil(
        [&] {
            return view->QuietReconnects() >= reopened + 2 && !view->Connections().IsConnecting();
        },
        20000));
    // The USB processor is well again: it is the link that comes back.
    simulator.clearFaults();
    ASSERT_TRUE(WaitOnline(20000));
    EXPECT_EQ(LinkType.load(), 1);
    EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
}

TEST_F(LinkRetry, ConnectPressedBetweenTwoQuietAttemptsConnects) {
    // A ping takes its time, as over a real network.
    fake->duringPing = [] { QThread::msleep(300); };
    StartView(false, true);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes;
    ASSERT_TRUE(LoseTheNetworkModule(boxes));
    // Two quiet attempts have come and gone.
    const int pings = fake->pings;
    ASSERT_TRUE(waitUntil([&] { return fake->pings >= pings + 2; }, 20000));
    ASSERT_TRUE(view->ReconnectingQuietly());
    // The module is back and answers its ping; the user presses Connect at once.
    RestartServer();
    ClickConnect();
    ASSERT_TRUE(WaitOnline(20000));
    EXPECT_EQ(LinkType.load(), 2);
    EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
}

TEST_F(LinkRetry, TheProcessorIsLookedForAtASteadyPaceAndTracedOnce) {
    platform::Clock::setScale(0.1);
    ConnectTraceCounter traces;
    StartView(false, true);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes;
    ASSERT_TRUE(LoseTheNetworkModule(boxes));

    // Each attempt pings the module once, quietReconnectMs after the last one ended: on the
    // program's clock the attempts are never closer than the pace (no flood), and never far
    // apart (no waits that grow), however long each attempt takes on a busy machine.
    const double pace = viewTiming().quietReconnectMs;
    const std::size_t first = PingTimes().size();
    ASSERT_TRUE(waitUntil([&] { return PingTimes().size() >= first + 12; }, 60000));
    const std::vector<double> at = PingTimes();
    for (std::size_t i = first + 1; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], pace * 0.95) << "attempt " << i - first;
        EXPECT_LE(at[i] - at[i - 1], pace * 3) << "attempt " << i - first;
    }

    // While the update dialog waits for the processor, the attempts pause, and go on after.
    UpgradeWaiting = 1;
    const int paused = fake->pings;
    QTest::qWait(RealMs(static_cast<int>(pace * 3)));
    EXPECT_LE(fake->pings - paused, 1) << "one may have been under way";
    UpgradeWaiting = 0;
    const int afterUpdate = fake->pings;
    ASSERT_TRUE(waitUntil([&] { return fake->pings >= afterUpdate + 3; }, 20000));

    RestartServer();
    ASSERT_TRUE(WaitOnline(20000));
    EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
    // At most one trace line for the whole outage, however many attempts it took.
    EXPECT_LE(traces.count(), 1);
}
