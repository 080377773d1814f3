// The connection manager against a loopback server, a listener that takes no connection and a
// stand-in ping that can be held: the tickets of its completions, cancelling and shutting down a
// connect that pings or waits, the settle time after an update, the module that stops
// answering, and the pace and back-off of the way back after a loss.
#include "link/ConnectionManager.h"
#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/Net_Socket.h"
#include "platform/Clock.h"
#include "tests/link/NetTestSupport.h"
#include "tests/support/FullAcceptQueue.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

using namespace nettest;
using Asker = CConnectionManager::Asker;

namespace {

class ConnectionManagerTest : public ::testing::Test {
protected:
    ConnectionManagerTest() {
        fake->setAdapters({adapter("127.0.0.1", "255.0.0.0")});
        socket.SetReachable(1);
        manager.SetView(window.ref());
    }

    // The next completion that reached the window and that the manager answers (stale ones are
    // handed back and passed over); nothing when none came within 10 s.
    std::optional<CConnectionManager::Completion> NextCompletion(CConnectionManager& m) {
        std::optional<CConnectionManager::Completion> done;
        QTest::qWaitFor(
            [&] {
                while (!done && !window.received.empty()) {
                    const Posted p = window.received.front();
                    window.received.erase(window.received.begin());
                    if (p.msg == WM_NET_CONNECT_DONE) done = m.TakeCompletion(p.wParam);
                }
                return done.has_value();
            },
            10000);
        return done;
    }
    std::optional<CConnectionManager::Completion> NextCompletion() {
        return NextCompletion(manager);
    }

    LoopbackServer server;
    DeviceTarget target{QStringLiteral("127.0.0.1"), server.port()};
    std::shared_ptr<FakeNet> fake = std::make_shared<FakeNet>();
    LinkTiming timing = relaxedTiming();
    CNet_Socket socket{timing, fake->services(fake)};
    Recorder window;
    int attempts = 0;
    CConnectionManager manager{socket, timing, [this] { ++attempts; }};
};

}  // namespace

// ---- connects, tickets, cancels -----------------------------------------------------------------

TEST_F(ConnectionManagerTest, ACompletionNamesItsConnectAndAReplacedOneIsStale) {
    // A ping that would take a minute: the quiet reconnect's connect is under way.
    fake->holdPingMs = 60000;
    const unsigned quiet = manager.BeginNetworkConnect(Asker::Quiet);
    ASSERT_NE(quiet, 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake->pings == 1; }));
    // The watchdog and the quiet reconnect leave it be ...
    EXPECT_EQ(manager.BeginNetworkConnect(Asker::Watchdog), 0u);
    EXPECT_EQ(manager.BeginNetworkConnect(Asker::Quiet), 0u);
    // ... the user replaces it at once: its ping's child is ended.
    fake->holdPingMs = 0;
    QElapsedTimer replacing;
    replacing.start();
    const unsigned user = manager.BeginNetworkConnect(Asker::User);
    EXPECT_LT(replacing.elapsed(), 5000);
    EXPECT_EQ(fake->pingsCancelled, 1);
    ASSERT_NE(user, 0u);
    EXPECT_NE(user, quiet);
    EXPECT_EQ(manager.ConnectingFor(), Asker::User);

    // The replaced connect's completion, should it have been posted, answers nothing and does
    // not wait for the new connect.
    EXPECT_FALSE(manager.TakeCompletion(quiet).has_value());
    EXPECT_TRUE(manager.IsConnecting());
    const auto done = NextCompletion();
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->asker, Asker::User);
    EXPECT_EQ(done->connected, 1);
    EXPECT_FALSE(manager.IsConnecting());
    EXPECT_TRUE(socket.IsOpen());
    // Taken once.
    EXPECT_FALSE(manager.TakeCompletion(user).has_value());
    const int peer = server.accept();
    EXPECT_GE(peer, 0);
    ::close(peer);
}

// Each way a connect under way is ended at once, whether it pings or waits for a module that
// takes no connection, and whatever it posted afterwards is stale.
TEST_F(ConnectionManagerTest, ACancelOrTheExitEndsAConnectAtOnce) {
    FullAcceptQueue busy;
    ASSERT_TRUE(busy.isFull());
    struct Case {
        const char* name;
        bool holdPing;  // else the connect waits on the full accept queue
        bool shutDown;  // else CancelConnect
    };
    for (const Case c :
         {Case{"cancel while pinging", true, false}, Case{"cancel while connecting", false, false},
          Case{"exit while pinging", true, true}, Case{"exit while connecting", false, true}}) {
        SCOPED_TRACE(c.name);
        LinkTiming slow = relaxedTiming();
        slow.netConnectTimeoutMs = 10000000;  // 100 s of real time
        slow.pingTimeoutMs = 10000000;
        CNet_Socket net(slow, fake->services(fake));
        net.SetReachable(1);
        Recorder view;
        int quietAttempts = 0;
        CConnectionManager m(net, slow, [&] { ++quietAttempts; });
        m.SetView(view.ref());
        m.Schedule(1000000);  // the way back is on: a cut quiet attempt is followed by another
        DevicePort = busy.port();
        fake->holdPingMs = c.holdPing ? 100000 : 0;
        const int pings = fake->pings;
        const unsigned ticket = m.BeginNetworkConnect(Asker::Quiet);
        ASSERT_NE(ticket, 0u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake->pings > pings; }));
        QTest::qWait(30);
        QElapsedTimer ending;
        ending.start();
        if (c.shutDown)
            m.Shutdown();
        else
            m.CancelConnect();
        EXPECT_LT(ending.elapsed(), 2000);
        EXPECT_FALSE(m.IsConnecting());
        EXPECT_FALSE(net.IsOpen());
        // A ping cut short says nothing about the module.
        EXPECT_EQ(net.GetReachable(), 1);
        QTest::qWait(20);
        for (const Posted& p : view.received)
            if (p.msg == WM_NET_CONNECT_DONE) EXPECT_FALSE(m.TakeCompletion(p.wParam));
        if (c.shutDown) {
            EXPECT_EQ(m.BeginNetworkConnect(Asker::User), 0u) << "nothing starts after the exit";
            EXPECT_LT(m.NextAttemptAtMs(), 0);
        } else {
            EXPECT_GT(m.NextAttemptAtMs(), 0) << "the quiet reconnect goes on";
        }
        fake->holdPingMs = 0;
    }
}

TEST_F(ConnectionManagerTest, TheUpdatesConnectReplacesAQuietOneAndTheWayBackGoesOn) {
    std::vector<double> attemptAtMs;
    CConnectionManager m(socket, timing, [&] { attemptAtMs.push_back(platform::Clock::nowMs()); });
    m.SetView(window.ref());
    fake->holdPingMs = 60000;
    m.Schedule(1000000);  // the way back is on; its attempt has fired and made this connect
    ASSERT_NE(m.BeginNetworkConnect(Asker::Quiet), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake->pings == 1; }));
    fake->holdPingMs = 0;
    const double replacedAt = platform::Clock::nowMs();
    ASSERT_NE(m.BeginNetworkConnect(Asker::Update), 0u);
    EXPECT_EQ(fake->pingsCancelled, 1);
    // The quiet attempt that was cut is followed by the next one at the pace.
    EXPECT_TRUE(m.Active());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !attemptAtMs.empty(); }, 10000));
    EXPECT_GE(attemptAtMs[0] - replacedAt, timing.quietReconnectMs * 0.9);
    const auto done = NextCompletion(m);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->asker, Asker::Update);
    const int peer = server.accept();
    if (peer >= 0) ::close(peer);
}

TEST_F(ConnectionManagerTest, AModuleThatStopsAnsweringIsNoLongerReachable) {
    fake->answer = platform::PingResult::NotAnswered;
    ASSERT_NE(manager.BeginNetworkConnect(Asker::Quiet), 0u);
    const auto done = NextCompletion();
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->connected, 0);
    EXPECT_EQ(socket.GetReachable(), 0) << "the watchdog looks for it again";
    // Until the watchdog finds it, no connect pings it.
    const int pings = fake->pings;
    ASSERT_NE(manager.BeginNetworkConnect(Asker::User), 0u);
    ASSERT_TRUE(NextCompletion().has_value());
    EXPECT_EQ(fake->pings, pings);
}

// ---- the settle time after an update ------------------------------------------------------------

TEST_F(ConnectionManagerTest, NothingConnectsByItselfWithinTheSettleTimeOfAnUpdate) {
    timing.firmwareSettleMs = 5000;
    timing.quietReconnectMs = 2000;
    std::vector<double> attemptAtMs;
    CConnectionManager m(socket, timing, [&] { attemptAtMs.push_back(platform::Clock::nowMs()); });
    m.SetView(window.ref());
    const double updatedAt = platform::Clock::nowMs();
    m.NoteFirmwareUpdated(2);
    EXPECT_TRUE(m.Active());
    EXPECT_EQ(m.LostLinkType(), 2);
    // The way back's first attempt, and any schedule meanwhile, wait for the settle time.
    EXPECT_GE(m.NextAttemptAtMs(), updatedAt + 5000);
    m.Schedule(10);
    EXPECT_GE(m.NextAttemptAtMs(), updatedAt + 5000);
    // A connect the watchdog asks for pings once the settle time is over ...
    ASSERT_NE(m.BeginNetworkConnect(Asker::Watchdog), 0u);
    ASSERT_TRUE(NextCompletion(m).has_value());
    {
        std::lock_guard lock(fake->mutex);
        ASSERT_EQ(fake->pingAtMs.size(), 1u);
        EXPECT_GE(fake->pingAtMs[0], updatedAt + 5000);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !attemptAtMs.empty(); }, 10000));
    EXPECT_GE(attemptAtMs[0], updatedAt + 5000);
    int peer = server.accept();
    if (peer >= 0) ::close(peer);
    // ... the user's own does not wait.
    socket.SetReachable(1);
    m.NoteFirmwareUpdated(2);
    const double pressedAt = platform::Clock::nowMs();
    ASSERT_NE(m.BeginNetworkConnect(Asker::User), 0u);
    ASSERT_TRUE(NextCompletion(m).has_value());
    {
        std::lock_guard lock(fake->mutex);
        EXPECT_LT(fake->pingAtMs.back(), pressedAt + 5000);
    }
    peer = server.accept();
    if (peer >= 0) ::close(peer);
}

// ---- the way back: pace and back-off ------------------------------------------------------------

// Losses in a row, each after a link held open for a while (the read-back's time), and the wait
// before the next attempt: the pace, or a multiple of the time the link was held. Only repeated
// losses part way through the read-back of links the program opened by itself back off.
TEST_F(ConnectionManagerTest, OnlyRepeatedPartWayLossesOfItsOwnLinksBackOff) {
    constexpr int kPace = 0;     // the wait is the pace
    constexpr int kCapped = -1;  // the wait is quietBackOffMaxMs
    struct Loss {
        bool byUser;
        bool partWay;
        int heldTimes;  // the wait in times the link was held, or kPace, kCapped
    };
    struct Case {
        const char* name;
        std::vector<Loss> losses;
    };
    const std::vector<Case> cases = {
        {"one loss during a read-back", {{false, true, kPace}}},
        {"losses after the read-back", {{false, false, kPace}, {false, false, kPace}}},
        {"a block that fails every read-back",
         {{false, true, kPace},
          {false, true, 4},
          {false, true, 16},
          {false, true, 64},
          {false, true, kCapped}}},
        {"the user's link does not count",
         {{true, true, kPace}, {false, true, kPace}, {false, true, 4}}},
        {"a loss after the read-back starts the count again",
         {{false, true, kPace}, {false, false, kPace}, {false, true, kPace}}},
    };
    timing.quietReconnectMs = 2000;
    timing.firmwareSettleMs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConnectionManager m(socket, timing, {});
        for (std::size_t i = 0; i < c.losses.size(); ++i) {
            SCOPED_TRACE(i);
            const Loss& loss = c.losses[i];
            const double openedAt = platform::Clock::nowMs();
            m.NoteLinkOpened(loss.byUser);
            const double openedAfter = platform::Clock::nowMs();
            platform::Clock::sleepMs(8000);
            const double lostAt = platform::Clock::nowMs();
            m.OnLinkLost(1, loss.partWay);
            const double after = platform::Clock::nowMs();
            EXPECT_TRUE(m.Active());
            EXPECT_EQ(m.LostLinkType(), 1);
            const double next = m.NextAttemptAtMs();
            if (loss.heldTimes == kPace) {
                EXPECT_GE(next, lostAt + 2000);
                EXPECT_LE(next, after + 2000);
            } else if (loss.heldTimes == kCapped) {
                EXPECT_GE(next, lostAt + timing.quietBackOffMaxMs);
                EXPECT_LE(next, after + timing.quietBackOffMaxMs);
            } else {
                // The link was held from between openedAt and openedAfter to between lostAt
                // and after.
                EXPECT_GE(next, lostAt + loss.heldTimes * (lostAt - openedAfter));
                EXPECT_LE(next, after + loss.heldTimes * (after - openedAt));
            }
        }
        // Back online: nothing pending, and the count starts again.
        m.Forget();
        EXPECT_FALSE(m.Active());
        EXPECT_LT(m.NextAttemptAtMs(), 0);
    }
}
