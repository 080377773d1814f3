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

#include <algorithm>
#include <vector>

using namespace shelltest;

namespace {

const QString kConnectionFailure = QStringLiteral("Connection failure!");
constexpr int kBlockOutput = 4;

class LinkRetry : public SimViewFixture {
protected:
    void ClickConnect() {
        QTest::mouseClick(view->child(CLTM372View::IDC_CONNECT), Qt::LeftButton, {}, QPoint(5, 5));
    }
    // The program's attempts, as the processor sees them: each one greets it first.
    void CountHandshakes() {
        simulator.setLogger([this](const sim::SimExchange& e) {
            if (e.request.intact && e.request.blockType == BlockSystem &&
                e.request.channel == CKTVCommand::HandshakeCommand)
                ++handshakes;
        });
    }
    std::atomic<int> handshakes{0};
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

// The times at which a widget was enabled and disabled, on the program's clock, from its own
// change events.
class EnabledTime : public QObject {
public:
    explicit EnabledTime(QWidget* widget) : m_widget(widget) {
        m_changes.push_back({platform::Clock::nowMs(), widget->isEnabled()});
        widget->installEventFilter(this);
    }
    ~EnabledTime() override {
        if (m_widget) m_widget->removeEventFilter(this);
    }

    // The clock ms it was enabled in [from, until).
    double enabledBetween(double from, double until) const {
        double ms = 0;
        for (std::size_t i = 0; i < m_changes.size(); ++i) {
            if (!m_changes[i].enabled) continue;
            const double start = std::max(from, m_changes[i].atMs);
            const double end =
                std::min(until, i + 1 < m_changes.size() ? m_changes[i + 1].atMs : until);
            if (end > start) ms += end - start;
        }
        return ms;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_widget && e->type() == QEvent::EnabledChange) {
            const bool now = m_widget->isEnabled();
            if (now != m_changes.back().enabled)
                m_changes.push_back({platform::Clock::nowMs(), now});
        }
        return false;
    }

private:
    struct Change {
        double atMs;
        bool enabled;
    };
    QPointer<QWidget> m_widget;
    std::vector<Change> m_changes;
};

}  // namespace

TEST_F(LinkRetry, TheWindowNeverWaitsForAModuleThatTakesNoConnection) {
    // The module answers its ping, but a connect to it is never answered: each attempt waits
    // for the connect time-out, ten seconds of real time.
    FullAcceptQueue module;
    ASSERT_TRUE(module.isFull());
    target.reset();
    target = std::make_unique<nettest::DeviceTarget>(QStringLiteral("127.0.0.1"), module.port());
    LinkTiming timing = viewTiming();
    timing.netConnectTimeoutMs = 1000000;
    const int connectRealMs = RealMs(timing.netConnectTimeoutMs);
    MessageBoxWatcher boxes;
    StartView(false, true, timing);

    // The attempts begun and ended, as the window's own timer sees them; the window's longest
    // pause is measured from the first attempt's start (its first paint comes before) to the
    // second attempt's end, so one whole attempt and the next one's start lie within it.
    int begun = 0;
    int ended = 0;
    bool connecting = false;
    std::unique_ptr<UiGapMeter> gaps;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const bool now = view->Connections().IsConnecting();
        if (now && !connecting && ++begun == 1) gaps = std::make_unique<UiGapMeter>();
        if (!now && connecting) ++ended;
        connecting = now;
    });
    ticks.start();
    ASSERT_TRUE(waitUntil([&] { return ended >= 2; }, connectRealMs * 4 + 20000))
        << begun << " attempts begun, " << ended << " ended";
    ticks.stop();
    // A window that waited on a connect for most of an attempt, on whichever step, paused for
    // most of its time-out; one that only runs its event loop pauses for a part of it, however
    // busy the machine (painting the whole window takes seconds when every core is busy).
    ASSERT_TRUE(gaps);
    EXPECT_LT(gaps->longestMs(), connectRealMs / 2);
    EXPECT_FALSE(view->IsConnected());
    // The first attempt failed and said so; the next ones are quiet.
    EXPECT_EQ(boxes.count(kConnectionFailure), 1) << boxes.texts().join(" | ").toStdString();
}

TEST_F(LinkRetry, AProcessorThatFailsOneBlockOfEveryReadBackLeavesTheWindowToTheUser) {
    // The field's reply waits, on a clock twenty times the field's pace while the program
    // makes its rounds.
    LinkTiming timing = viewTiming();
    timing.replyWaitMs = 2000;
    timing.cycleLimitSeconds = 3.0;
    timing.netReceiveTimeoutMs = 1000;
    for (const bool usb : {true, false}) {
        SCOPED_TRACE(usb ? "USB" : "network");
        platform::Clock::setScale(0.05);
        view.reset();
        document.reset();
        resetProcessState();
        simulator.clearFaults();
        // Every request for one output block goes unanswered, in every read-back.
        simulator.addFault({sim::SimFault::NoReply, -1, 0, 500, kBlockOutput, 3});
        CountHandshakes();
        MessageBoxWatcher boxes;
        StartView(usb, !usb, timing);
        // The first read-back fails part way; the limit only says that it never did.
        ASSERT_TRUE(waitUntil([&] { return boxes.count(kConnectionFailure) == 1; }, 120000));

        // From the loss on, is the window the user's? Counted on the program's clock from the
        // window's own changes, over whole rounds of the program's attempts: each read-back
        // that fails holds the window (the progress window is up), the wait the program then
        // gives the processor leaves it to the user. The rounds end where the processor is
        // greeted a second time after the loss.
        EnabledTime enabled(view.get());
        const double from = platform::Clock::nowMs();
        const int greeted = handshakes.load();
        double until = 0;
        ASSERT_TRUE(waitUntil(
            [&] {
                if (handshakes.load() < greeted + 2) return false;
                until = platform::Clock::nowMs();
                return true;
            },
            120000))
            << handshakes.load() - greeted << " attempts";
        // A window held through the rounds takes no input for nearly all of them; one left to
        // the user during the waits takes it for most of them. How long each failing read-back
        // runs on the clock grows with the machine's load, so the bound is half.
        const double enabledMs = enabled.enabledBetween(from, until);
        EXPECT_GT(enabledMs, (until - from) * 0.5)
            << enabledMs << " of " << until - from << " clock ms";
        EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
        // The next attempt is a long way off; the user need not wait for it. The attempt under
        // way ends with its failed read-back, which a busy machine makes long: the limit only
        // says that it never ended.
        const int requests = simulator.requestCount();
        const int connections = server.clientsAccepted();
        ASSERT_TRUE(waitUntil([&] { return view->isEnabled() && !view->IsConnected(); }, 120000))
            << LinkStateText(requests, connections);

        // The processor is mended; the user presses Connect, on the field's clock: on the rounds'
        // clock the network's receive time-out is 50 ms of real time, which a busy machine's
        // simulator misses now and then, and the worker bridges each miss by a reconnect whose
        // read-back holds the window again.
        simulator.clearFaults();
        platform::Clock::setScale(1.0);
        ClickConnect();
        ASSERT_TRUE(WaitOnline());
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
    ASSERT_TRUE(WaitOnline());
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
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(LinkType.load(), 2);
    EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
}

TEST_F(LinkRetry, TheProcessorIsLookedForAtASteadyPaceAndTracedOnce) {
    platform::Clock::setScale(0.25);
    ConnectTraceCounter traces;
    StartView(false, true);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes;
    ASSERT_TRUE(LoseTheNetworkModule(boxes));

    // Each attempt pings the module once, quietReconnectMs after the last one ended: on the
    // program's clock the attempts are never closer than the pace (no flood), and they keep the
    // pace (no waits that grow). A busy machine only makes a gap longer now and then: the median
    // gap stays under 1.5 paces, which waits that grow cross at their first doubling, and no gap
    // reaches the 8 paces that three doublings give.
    const double pace = viewTiming().quietReconnectMs;
    const std::size_t first = PingTimes().size();
    ASSERT_TRUE(waitUntil([&] { return PingTimes().size() >= first + 12; }, 60000));
    const std::vector<double> at = PingTimes();
    std::vector<double> gaps;
    for (std::size_t i = first + 1; i < at.size(); ++i) {
        gaps.push_back(at[i] - at[i - 1]);
        EXPECT_GE(gaps.back(), pace * 0.95) << "attempt " << i - first;
        EXPECT_LT(gaps.back(), pace * 8) << "attempt " << i - first;
    }
    std::sort(gaps.begin(), gaps.end());
    EXPECT_LT(gaps[gaps.size() / 2], pace * 1.5);

    // While the update dialog waits for the processor, the attempts pause, and go on after.
    UpgradeWaiting = 1;
    const int paused = fake->pings;
    QTest::qWait(RealMs(static_cast<int>(pace * 3)));
    EXPECT_LE(fake->pings - paused, 1) << "one may have been under way";
    UpgradeWaiting = 0;
    const int afterUpdate = fake->pings;
    ASSERT_TRUE(waitUntil([&] { return fake->pings >= afterUpdate + 3; }, 20000));

    RestartServer();
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
    // At most one trace line for the whole outage, however many attempts it took.
    EXPECT_LE(traces.count(), 1);
}
