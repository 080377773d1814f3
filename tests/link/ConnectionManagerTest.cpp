// The connection manager against a loopback server, a listener that takes no connection, a
// stand-in ping that can be held and a stand-in ping program that never answers: the tickets of
// its completions, cancelling and shutting down a connect that pings or waits, the settle time
// after an update (USB and network), a connection nobody takes, the module that stops answering,
// and the pace and back-off of the way back after a loss.
#include "link/ConnectionManager.h"
#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/Net_Socket.h"
#include "platform/Clock.h"
#include "tests/link/NetTestSupport.h"
#include "tests/support/ChildTest.h"
#include "tests/support/FullAcceptQueue.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

using namespace nettest;
using Asker = CConnectionManager::Asker;

namespace {

// The view's side of the manager: what it was asked to open and start, and what it reported.
class FakeHost : public CConnectionManager::Host {
public:
    CConnectionManager* manager = nullptr;  // told of the links started, as the view does
    bool usbPresent = false;                // a USB processor is still on the bus
    bool linkInUse = false;                 // a link the manager was not told of
    bool linkOpen = false;                  // a link it started is open
    bool updateHolds = false;
    bool updateTakes = true;
    int failuresReported = 0;
    std::vector<double> usbOpenAtMs;  // clock ms of each USB open asked for
    std::vector<QString> usbOpenPaths;
    std::vector<std::pair<LinkKind, bool>> started;
    std::vector<bool> updateDone;

    bool OpenUsb(const QString& path) override {
        usbOpenAtMs.push_back(platform::Clock::nowMs());
        usbOpenPaths.push_back(path);
        return usbPresent;
    }
    void StartLink(LinkKind kind, bool byUser) override {
        started.emplace_back(kind, byUser);
        linkOpen = true;
        if (manager) manager->NoteLinkOpened(kind, byUser);
    }
    bool LinkInUse() const override { return linkInUse || linkOpen; }
    bool UpdateHoldsLink() const override { return updateHolds; }
    bool UpdateConnectDone(bool connected) override {
        updateDone.push_back(connected);
        return updateTakes;
    }
    void ReportConnectFailed() override { ++failuresReported; }
};

class ConnectionManagerTest : public ::testing::Test {
protected:
    ConnectionManagerTest() {
        fake->setAdapters({adapter("127.0.0.1", "255.0.0.0")});
        socket.SetReachable(1);
        manager.SetView(window.ref());
        host.manager = &manager;
    }

    // The next completion that reached the window and that the manager answers (stale ones are
    // handed back and passed over); nothing when none came within 10 s.
    std::optional<CConnectionManager::Completion> NextCompletion(CConnectionManager& m,
                                                                 Recorder& view) {
        std::optional<CConnectionManager::Completion> done;
        QTest::qWaitFor(
            [&] {
                while (!done && !view.received.empty()) {
                    const Posted p = view.received.front();
                    view.received.erase(view.received.begin());
                    if (p.msg == WM_NET_CONNECT_DONE) done = m.OnConnectDone(p.wParam);
                }
                return done.has_value();
            },
            10000);
        return done;
    }
    std::optional<CConnectionManager::Completion> NextCompletion(CConnectionManager& m) {
        return NextCompletion(m, window);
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
    FakeHost host;
    CConnectionManager manager{socket, timing, host};
};

using State = CConnectionManager::State;

// Timing whose pace never fires within a test: the way back is on, its attempt far away.
LinkTiming HeldPace(LinkTiming t) {
    t.quietReconnectMs = 100'000'000;
    return t;
}

}  // namespace

// ---- connects, tickets, cancels -----------------------------------------------------------------

TEST_F(ConnectionManagerTest, ACompletionNamesItsConnectAndAReplacedOneIsStale) {
    // A ping that would take a minute: the quiet reconnect's connect is under way.
    fake->holdPingMs = 60000;
    const unsigned quiet = manager.ConnectNetwork(Asker::Quiet);
    ASSERT_NE(quiet, 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake->pings == 1; }));
    EXPECT_EQ(manager.GetState(), CConnectionManager::State::Connecting);
    // The watchdog and the quiet reconnect leave it be ...
    EXPECT_EQ(manager.ConnectNetwork(Asker::Watchdog), 0u);
    EXPECT_EQ(manager.ConnectNetwork(Asker::Quiet), 0u);
    // ... the user replaces it at once: its ping's child is ended.
    fake->holdPingMs = 0;
    QElapsedTimer replacing;
    replacing.start();
    const unsigned user = manager.ConnectNetwork(Asker::User);
    EXPECT_LT(replacing.elapsed(), 5000);
    EXPECT_EQ(fake->pingsCancelled, 1);
    ASSERT_NE(user, 0u);
    EXPECT_NE(user, quiet);
    EXPECT_EQ(manager.ConnectingFor(), Asker::User);

    // The replaced connect's completion, should it have been posted, answers nothing and does
    // not wait for the new connect.
    EXPECT_FALSE(manager.OnConnectDone(quiet).has_value());
    EXPECT_TRUE(manager.IsConnecting());
    const auto done = NextCompletion();
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->asker, Asker::User);
    EXPECT_EQ(done->connected, 1);
    EXPECT_FALSE(manager.IsConnecting());
    EXPECT_TRUE(socket.IsOpen());
    // The user's link starts, and the manager knows it open.
    ASSERT_EQ(host.started.size(), 1u);
    EXPECT_EQ(host.started[0], std::make_pair(LinkKind::Network, true));
    EXPECT_EQ(manager.GetState(), CConnectionManager::State::Open);
    // Taken once.
    EXPECT_FALSE(manager.OnConnectDone(user).has_value());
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
        bool shutDown;  // else the update dialog gives its connect up
    };
    for (const Case c :
         {Case{"cancel while pinging", true, false}, Case{"cancel while connecting", false, false},
          Case{"exit while pinging", true, true}, Case{"exit while connecting", false, true}}) {
        SCOPED_TRACE(c.name);
        LinkTiming slow = HeldPace(relaxedTiming());
        slow.netConnectTimeoutMs = 10000000;  // 100 s of real time
        slow.pingTimeoutMs = 10000000;
        CNet_Socket net(slow, fake->services(fake));
        net.SetReachable(1);
        Recorder view;
        FakeHost side;
        CConnectionManager m(net, slow, side);
        m.SetView(view.ref());
        m.LinkLost(LinkKind::Network, false);  // the way back is on
        DevicePort = busy.port();
        fake->holdPingMs = c.holdPing ? 100000 : 0;
        const int pings = fake->pings;
        const unsigned ticket = m.ConnectNetwork(c.shutDown ? Asker::Quiet : Asker::Update);
        ASSERT_NE(ticket, 0u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake->pings > pings; }));
        QTest::qWait(30);
        QElapsedTimer ending;
        ending.start();
        if (c.shutDown)
            m.Shutdown();
        else
            m.CancelUpdateConnect();
        EXPECT_LT(ending.elapsed(), 2000);
        EXPECT_FALSE(m.IsConnecting());
        EXPECT_FALSE(net.IsOpen());
        // A ping cut short says nothing about the module.
        EXPECT_EQ(net.GetReachable(), 1);
        QTest::qWait(20);
        for (const Posted& p : view.received)
            if (p.msg == WM_NET_CONNECT_DONE) EXPECT_FALSE(m.OnConnectDone(p.wParam));
        EXPECT_TRUE(side.updateDone.empty());
        if (c.shutDown) {
            EXPECT_EQ(m.ConnectNetwork(Asker::User), 0u) << "nothing starts after the exit";
            EXPECT_LT(m.NextAttemptAtMs(), 0);
            EXPECT_EQ(m.GetState(), CConnectionManager::State::ShutDown);
        } else {
            EXPECT_GT(m.NextAttemptAtMs(), 0) << "the quiet reconnect goes on";
            EXPECT_EQ(m.GetState(), CConnectionManager::State::Waiting);
        }
        fake->holdPingMs = 0;
    }
}

TEST_F(ConnectionManagerTest, TheUpdatesConnectReplacesAQuietOneAndTheWayBackGoesOn) {
    Recorder view;
    CConnectionManager m(socket, timing, host);
    m.SetView(view.ref());
    m.LinkLost(LinkKind::Network, false);  // the way back is on; its attempt made this connect
    fake->holdPingMs = 60000;
    EXPECT_EQ(m.GetState(), State::Waiting);
    ASSERT_NE(m.ConnectNetwork(Asker::Quiet), 0u);
    EXPECT_EQ(m.GetState(), State::Connecting);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake->pings == 1; }));
    fake->holdPingMs = 0;
    const double replacedAt = platform::Clock::nowMs();
    const unsigned update = m.ConnectNetwork(Asker::Update);
    ASSERT_NE(update, 0u);
    EXPECT_EQ(m.GetState(), State::Connecting);
    EXPECT_EQ(fake->pingsCancelled, 1);
    // The update's connect under way goes on when asked for again.
    EXPECT_EQ(m.ConnectNetwork(Asker::Update), update);
    // The quiet attempt that was cut is followed by the next one at the pace.
    EXPECT_TRUE(m.Recovering());
    EXPECT_GE(m.NextAttemptAtMs(), replacedAt + timing.quietReconnectMs);
    const auto done = NextCompletion(m, view);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->asker, Asker::Update);
    EXPECT_EQ(host.updateDone, std::vector<bool>{true});
    EXPECT_TRUE(host.started.empty()) << "the update's connection is the update's";
    EXPECT_EQ(m.GetState(), State::Waiting) << "the pace runs on";
    const int peer = server.accept();
    if (peer >= 0) ::close(peer);
}

TEST_F(ConnectionManagerTest, AModuleThatStopsAnsweringIsNoLongerReachable) {
    fake->answer = platform::PingResult::NotAnswered;
    ASSERT_NE(manager.ConnectNetwork(Asker::Quiet), 0u);
    const auto done = NextCompletion();
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->connected, 0);
    EXPECT_EQ(socket.GetReachable(), 0) << "the watchdog looks for it again";
    EXPECT_EQ(host.failuresReported, 1);
    EXPECT_EQ(manager.LostLink(), LinkKind::Network);
    // Until the watchdog finds it, no connect pings it.
    const int pings = fake->pings;
    ASSERT_NE(manager.ConnectNetwork(Asker::User), 0u);
    ASSERT_TRUE(NextCompletion().has_value());
    EXPECT_EQ(fake->pings, pings);
    EXPECT_EQ(host.failuresReported, 1) << "one message per outage";
}

// ---- the link's life: one table of scenarios ----------------------------------------------------

namespace {

// A stand-in `ping` first on PATH that never answers: it writes its process id and sleeps.
class NeverAnsweringPing {
public:
    NeverAnsweringPing() : m_path(qgetenv("PATH")) {
        const QString script = m_dir.filePath(QStringLiteral("ping"));
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(
            QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 600\n").arg(PidFile()).toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", m_dir.path().toUtf8() + ':' + m_path);
    }
    ~NeverAnsweringPing() { qputenv("PATH", m_path); }
    QString PidFile() const { return m_dir.filePath(QStringLiteral("pid")); }
    // The child's process id once it runs, else 0.
    pid_t Pid() const {
        QFile f(PidFile());
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return static_cast<pid_t>(f.readAll().trimmed().toInt());
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

}  // namespace

// A real ping's child, ended at once by a replacing connect and by the exit.
TEST_F(ConnectionManagerTest, ARealPingsChildIsEndedByAReplacingConnectAndByTheExit) {
    if (!testsupport::CanStartChildTests)
        GTEST_SKIP() << "a ThreadSanitizer build cannot start the ping's child from a test "
                        "(tests/support/ChildTest.h); the ordinary build runs it";
    for (const bool exit : {false, true}) {
        SCOPED_TRACE(exit ? "exit" : "replaced");
        NeverAnsweringPing ping;
        LinkTiming t = timing;
        t.pingTimeoutMs = 6'000'000;  // a minute of real time
        CNet_Socket::Services services = fake->services(fake);
        services.ping = CNet_Socket::Services::system().ping;
        CNet_Socket net(t, services);
        net.SetReachable(1);
        Recorder view;
        FakeHost side;
        CConnectionManager m(net, t, side);
        m.SetView(view.ref());
        ASSERT_NE(m.ConnectNetwork(Asker::Quiet), 0u);
        EXPECT_EQ(m.GetState(), State::Connecting);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ping.Pid() > 0; }, 20000));
        const pid_t child = ping.Pid();
        QElapsedTimer ending;
        ending.start();
        if (exit) {
            m.Shutdown();
            EXPECT_EQ(m.GetState(), State::ShutDown);
        } else {
            ASSERT_NE(m.ConnectNetwork(Asker::Update), 0u);
            EXPECT_EQ(m.GetState(), State::Connecting);
        }
        // The child is gone, not left to its minute: a fraction of the ping's time.
        EXPECT_LT(ending.elapsed(), RealMs(t.pingTimeoutMs) / 5);
        EXPECT_EQ(::kill(child, 0), -1) << "the ping's child still runs";
        EXPECT_EQ(net.GetReachable(), 1) << "a ping cut short says nothing";
        m.Shutdown();
    }
}

// The link's life, one sequence of events per row, the state checked after every step.
TEST_F(ConnectionManagerTest, TheLinksLife) {
    struct Scenario {
        const char* name;
        std::function<void()> run;
    };
    // The manager of one row, over the shared socket, with its own window and view side.
    struct Row {
        Row(CNet_Socket& net, const LinkTiming& timing) : m(net, timing, side) {
            side.manager = &m;
            m.SetView(view.ref());
        }
        Recorder view;
        FakeHost side;
        CConnectionManager m;
    };
    // Ends a connection the loopback module took, and the socket's side of it.
    const auto dropConnection = [&] {
        const int peer = server.accept();
        if (peer >= 0) ::close(peer);
        socket.Close();
    };
    const std::vector<Scenario> scenarios = {
        {"a watchdog connect, then a USB processor that arrives and is unplugged",
         [&] {
             Row r(socket, timing);
             fake->holdPingMs = 60000;  // the connect stays in flight
             const unsigned ticket = r.m.ConnectNetwork(Asker::Watchdog);
             ASSERT_NE(ticket, 0u);
             EXPECT_EQ(r.m.GetState(), State::Connecting);
             ASSERT_TRUE(QTest::qWaitFor([&] { return fake->pings > 0; }));
             r.side.usbPresent = true;
             EXPECT_TRUE(r.m.UsbArrived(QStringLiteral("usb-1")));
             EXPECT_EQ(r.side.usbOpenPaths, std::vector<QString>{QStringLiteral("usb-1")});
             EXPECT_EQ(r.m.GetState(), State::Open);
             // The USB link is the one in hand: the connect was not left in flight.
             EXPECT_EQ(fake->pingsCancelled, 1);
             r.side.linkOpen = false;  // unplugged
             r.m.NoteLinkClosed();
             EXPECT_EQ(r.m.GetState(), State::Idle);
             EXPECT_FALSE(r.m.IsConnecting());
             fake->holdPingMs = 0;
             QTest::qWait(20);
             EXPECT_FALSE(r.m.OnConnectDone(ticket).has_value());
             EXPECT_EQ(r.m.GetState(), State::Idle);
             EXPECT_EQ(r.side.started.size(), 1u) << "a network link started after all";
             EXPECT_FALSE(socket.IsOpen());
         }},
        {"a watchdog connect whose completion comes after a USB processor arrived",
         [&] {
             Row r(socket, timing);
             const unsigned ticket = r.m.ConnectNetwork(Asker::Watchdog);
             ASSERT_NE(ticket, 0u);
             EXPECT_EQ(r.m.GetState(), State::Connecting);
             const int peer = server.accept();
             ASSERT_GE(peer, 0);
             ASSERT_TRUE(
                 QTest::qWaitFor([&] { return r.view.count(WM_NET_CONNECT_DONE) == 1; }, 10000));
             EXPECT_EQ(r.m.GetState(), State::Connecting);
             r.side.usbPresent = true;
             EXPECT_TRUE(r.m.UsbArrived(QStringLiteral("usb-1")));
             EXPECT_EQ(r.m.GetState(), State::Open);
             // The completion comes now: the USB link stays the open one.
             EXPECT_FALSE(r.m.OnConnectDone(ticket).has_value());
             EXPECT_EQ(r.m.GetState(), State::Open);
             ASSERT_EQ(r.side.started.size(), 1u);
             EXPECT_EQ(r.side.started[0], std::make_pair(LinkKind::Usb, false));
             // Nobody takes the network connection: the module's client slot is free again.
             pollfd pfd{peer, POLLIN, 0};
             EXPECT_EQ(::poll(&pfd, 1, 5000), 1);
             char byte = 0;
             EXPECT_EQ(::recv(peer, &byte, 1, 0), 0) << "the connection is still open";
             ::close(peer);
             EXPECT_FALSE(socket.IsOpen());
         }},
        {"the program opens a USB processor by itself only when it may",
         [&] {
             LinkTiming t = HeldPace(timing);
             t.firmwareSettleMs = 100'000'000;
             Row r(socket, t);
             // A device that is not there (or is another copy's) opens nothing.
             EXPECT_FALSE(r.m.OpenUsbAtStart());
             EXPECT_EQ(r.m.GetState(), State::Idle);
             // The start opens any free device.
             r.side.usbPresent = true;
             EXPECT_TRUE(r.m.OpenUsbAtStart());
             EXPECT_EQ(r.m.GetState(), State::Open);
             // A link in use, the update dialog's hold, the settle time: a device that arrives
             // is left alone, and the state stays.
             r.side.linkInUse = true;
             EXPECT_FALSE(r.m.UsbArrived(QStringLiteral("usb-2")));
             EXPECT_EQ(r.m.GetState(), State::Open);
             r.side.linkInUse = false;
             r.side.linkOpen = false;
             r.m.NoteLinkClosed();
             EXPECT_EQ(r.m.GetState(), State::Idle);
             r.side.updateHolds = true;
             EXPECT_FALSE(r.m.UsbArrived(QStringLiteral("usb-2")));
             EXPECT_EQ(r.m.GetState(), State::Idle);
             r.side.updateHolds = false;
             r.m.FirmwareUpdated(LinkKind::Usb);
             EXPECT_EQ(r.m.GetState(), State::Settling);
             EXPECT_FALSE(r.m.UsbArrived(QStringLiteral("usb-2")));
             EXPECT_EQ(r.m.GetState(), State::Settling);
             EXPECT_EQ(r.side.usbOpenPaths, (std::vector<QString>{QString(), QString()}))
                 << "a device was opened when it may not";
             r.m.Shutdown();
             EXPECT_FALSE(r.m.UsbArrived(QStringLiteral("usb-2")));
             EXPECT_EQ(r.m.GetState(), State::ShutDown);
         }},
        {"no attempt by itself before the settle deadline, USB and network",
         [&] {
             for (const LinkKind kind : {LinkKind::Usb, LinkKind::Network}) {
                 SCOPED_TRACE(kind == LinkKind::Usb ? "USB" : "network");
                 LinkTiming t = timing;
                 t.firmwareSettleMs = 5000;
                 t.quietReconnectMs = 2000;
                 socket.SetReachable(1);
                 Row r(socket, t);
                 r.side.usbPresent = true;
                 const int pings = fake->pings;
                 const double updatedAt = platform::Clock::nowMs();
                 r.m.FirmwareUpdated(kind);
                 EXPECT_EQ(r.m.GetState(), State::Settling);
                 EXPECT_EQ(r.m.LostLink(), kind);
                 EXPECT_FALSE(r.m.MayConnectByItself());
                 EXPECT_GE(r.m.NextAttemptAtMs(), updatedAt + 5000);
                 // The watchdog's connect waits for the deadline too.
                 if (kind == LinkKind::Network) {
                     ASSERT_NE(r.m.ConnectNetwork(Asker::Watchdog), 0u);
                     EXPECT_EQ(r.m.GetState(), State::Connecting);
                     const auto done = NextCompletion(r.m, r.view);
                     ASSERT_TRUE(done.has_value());
                     EXPECT_EQ(done->connected, 1);
                 } else {
                     ASSERT_TRUE(QTest::qWaitFor([&] { return !r.side.started.empty(); }, 10000));
                 }
                 ASSERT_EQ(r.side.started.size(), 1u);
                 EXPECT_EQ(r.side.started[0], std::make_pair(kind, false));
                 EXPECT_EQ(r.m.GetState(), State::Open);
                 EXPECT_TRUE(r.m.MayConnectByItself());
                 std::lock_guard lock(fake->mutex);
                 for (std::size_t i = pings; i < fake->pingAtMs.size(); ++i)
                     EXPECT_GE(fake->pingAtMs[i], updatedAt + 5000) << "a connect pinged early";
                 for (const double at : r.side.usbOpenAtMs)
                     EXPECT_GE(at, updatedAt + 5000) << "the USB processor was opened early";
                 if (kind == LinkKind::Network) dropConnection();
             }
         }},
        {"the user's own connect is not held by the settle time",
         [&] {
             LinkTiming t = timing;
             t.firmwareSettleMs = 100'000'000;
             Row r(socket, t);
             r.m.FirmwareUpdated(LinkKind::Network);
             EXPECT_EQ(r.m.GetState(), State::Settling);
             const int pings = fake->pings;
             const double pressedAt = platform::Clock::nowMs();
             ASSERT_NE(r.m.ConnectNetwork(Asker::User), 0u);
             EXPECT_EQ(r.m.GetState(), State::Connecting);
             const auto done = NextCompletion(r.m, r.view);
             ASSERT_TRUE(done.has_value());
             EXPECT_EQ(done->connected, 1);
             EXPECT_EQ(r.m.GetState(), State::Open);
             std::lock_guard lock(fake->mutex);
             ASSERT_GT(static_cast<int>(fake->pingAtMs.size()), pings);
             EXPECT_LT(fake->pingAtMs.back(), pressedAt + t.firmwareSettleMs);
             dropConnection();
         }},
        {"a link ended on a write acknowledged elsewhere is not brought back by itself",
         [&] {
             Row r(socket, timing);
             const int pings = fake->pings;
             // Lost while the way back was already on: that outage was told.
             EXPECT_TRUE(r.m.LinkLost(LinkKind::Network, false));
             EXPECT_EQ(r.m.GetState(), State::Waiting);
             EXPECT_FALSE(r.m.LinkRefusedWrite());
             EXPECT_EQ(r.m.GetState(), State::Idle);
             EXPECT_FALSE(r.m.Recovering());
             EXPECT_LT(r.m.NextAttemptAtMs(), 0) << "no attempt scheduled";
             // On a link nothing had lost: the first of its outage, told.
             EXPECT_TRUE(r.m.LinkRefusedWrite());
             EXPECT_EQ(r.m.GetState(), State::Idle);
             QTest::qWait(RealMs(3 * timing.quietReconnectMs) + 50);
             EXPECT_EQ(fake->pings, pings) << "nothing looked for the processor";
             EXPECT_EQ(r.m.GetState(), State::Idle);
         }},
        {"a connect that fails while the way back waits or settles leaves it so",
         [&] {
             for (const bool settling : {false, true}) {
                 SCOPED_TRACE(settling ? "settling" : "waiting");
                 LinkTiming t = HeldPace(timing);
                 t.firmwareSettleMs = 100'000'000;
                 Row r(socket, t);
                 if (settling)
                     r.m.FirmwareUpdated(LinkKind::Network);
                 else
                     r.m.LinkLost(LinkKind::Network, false);
                 const State resting = settling ? State::Settling : State::Waiting;
                 EXPECT_EQ(r.m.GetState(), resting);
                 fake->answer = platform::PingResult::NotAnswered;
                 // The watchdog's connect would wait out the settle time: the user's does not.
                 ASSERT_NE(r.m.ConnectNetwork(settling ? Asker::User : Asker::Watchdog), 0u);
                 EXPECT_EQ(r.m.GetState(), State::Connecting);
                 const auto done = NextCompletion(r.m, r.view);
                 ASSERT_TRUE(done.has_value());
                 EXPECT_EQ(done->connected, 0);
                 EXPECT_EQ(r.m.GetState(), resting);
                 EXPECT_GT(r.m.NextAttemptAtMs(), 0);
                 r.m.UserTakesOver();
                 EXPECT_EQ(r.m.GetState(), State::Idle);
                 fake->answer = platform::PingResult::Answered;
                 socket.SetReachable(1);
             }
         }},
        {"the user's connect that replaces one under way cannot begin off the subnet",
         [&] {
             for (const bool settling : {false, true}) {
                 SCOPED_TRACE(settling ? "settling" : "waiting");
                 LinkTiming t = HeldPace(timing);
                 t.firmwareSettleMs = 100'000'000;
                 Row r(socket, t);
                 if (settling)
                     r.m.FirmwareUpdated(LinkKind::Network);
                 else
                     r.m.LinkLost(LinkKind::Network, false);
                 const State resting = settling ? State::Settling : State::Waiting;
                 // The way back's connect is under way: pinging, or waiting out the settle time.
                 fake->holdPingMs = 60000;
                 const int pings = fake->pings;
                 const unsigned quiet =
                     r.m.ConnectNetwork(settling ? Asker::Watchdog : Asker::Quiet);
                 ASSERT_NE(quiet, 0u);
                 EXPECT_EQ(r.m.GetState(), State::Connecting);
                 if (!settling) {
                     ASSERT_TRUE(QTest::qWaitFor([&] { return fake->pings > pings; }));
                 }
                 // The user presses Connect (taking over, as the view does) with the PC moved
                 // off the module's subnet.
                 fake->setAdapters({adapter("10.0.0.2", "255.255.255.0")});
                 r.m.UserTakesOver();
                 EXPECT_EQ(r.m.GetState(), State::Connecting);
                 EXPECT_EQ(r.m.ConnectNetwork(Asker::User), 0u);
                 EXPECT_EQ(r.m.GetState(), resting);
                 EXPECT_FALSE(r.m.IsConnecting());
                 EXPECT_EQ(fake->pingsCancelled, settling ? 0 : 1);
                 EXPECT_EQ(r.side.failuresReported, 1);
                 EXPECT_GT(r.m.NextAttemptAtMs(), 0) << "nothing tries again";
                 fake->holdPingMs = 0;
                 QTest::qWait(20);
                 EXPECT_FALSE(r.m.OnConnectDone(quiet).has_value());
                 EXPECT_EQ(r.m.GetState(), resting);
                 EXPECT_TRUE(r.side.started.empty());
                 fake->setAdapters({adapter("127.0.0.1", "255.0.0.0")});
                 fake->pingsCancelled = 0;
             }
         }},
        {"an update over the open link settles while that link is still in use",
         [&] {
             for (const bool closedAtOnce : {true, false}) {
                 SCOPED_TRACE(closedAtOnce ? "closed while settling" : "held past the settle");
                 LinkTiming t = timing;
                 t.firmwareSettleMs = 3000;
                 t.quietReconnectMs = 1000;
                 Row r(socket, t);
                 r.side.usbPresent = true;
                 ASSERT_TRUE(r.m.OpenUsbAtStart());
                 EXPECT_EQ(r.m.GetState(), State::Open);
                 const double updatedAt = platform::Clock::nowMs();
                 r.m.FirmwareUpdated(LinkKind::Usb);
                 EXPECT_EQ(r.m.GetState(), State::Settling) << "from Open";
                 if (!closedAtOnce) {
                     // The updated link stays in use past the settle time and three paces: the
                     // way back waits for it, and opens nothing meanwhile.
                     ASSERT_TRUE(QTest::qWaitFor(
                         [&] {
                             return platform::Clock::nowMs() >
                                    updatedAt + t.firmwareSettleMs + 3 * t.quietReconnectMs;
                         },
                         10000));
                     EXPECT_EQ(r.m.GetState(), State::Waiting);
                     EXPECT_EQ(r.side.usbOpenPaths.size(), 1u) << "opened over a link in use";
                 }
                 // The update closes the link it ran over: the way back goes on.
                 r.side.linkOpen = false;
                 r.m.NoteLinkClosed();
                 EXPECT_EQ(r.m.GetState(), closedAtOnce ? State::Settling : State::Waiting);
                 EXPECT_GT(r.m.NextAttemptAtMs(), 0);
                 ASSERT_TRUE(QTest::qWaitFor([&] { return r.side.started.size() == 2; }, 10000));
                 EXPECT_EQ(r.side.started[1], std::make_pair(LinkKind::Usb, false));
                 EXPECT_EQ(r.m.GetState(), State::Open);
                 for (std::size_t i = 1; i < r.side.usbOpenAtMs.size(); ++i)
                     EXPECT_GE(r.side.usbOpenAtMs[i], updatedAt + t.firmwareSettleMs);
             }
         }},
        {"a connect that had connected and is then ended closes its connection",
         [&] {
             enum class End { UpdateGivesUp, UserReplaces, Exit };
             for (const End end : {End::UpdateGivesUp, End::UserReplaces, End::Exit}) {
                 SCOPED_TRACE(static_cast<int>(end));
                 Row r(socket, timing);
                 ASSERT_NE(r.m.ConnectNetwork(Asker::Update), 0u);
                 EXPECT_EQ(r.m.GetState(), State::Connecting);
                 // It has connected and said so; nobody has taken it yet.
                 const int peer = server.accept();
                 ASSERT_GE(peer, 0);
                 ASSERT_TRUE(QTest::qWaitFor([&] { return r.view.count(WM_NET_CONNECT_DONE) == 1; },
                                             10000));
                 if (end == End::UpdateGivesUp) {
                     r.m.CancelUpdateConnect();
                     EXPECT_EQ(r.m.GetState(), State::Idle);
                 }
                 if (end == End::UserReplaces) {
                     fake->answer = platform::PingResult::NotAnswered;
                     ASSERT_NE(r.m.ConnectNetwork(Asker::User), 0u);
                     EXPECT_EQ(r.m.GetState(), State::Connecting);
                 }
                 if (end == End::Exit) {
                     r.m.Shutdown();
                     EXPECT_EQ(r.m.GetState(), State::ShutDown);
                 }
                 // The module's client slot is free again: it sees the connection end.
                 pollfd pfd{peer, POLLIN, 0};
                 EXPECT_EQ(::poll(&pfd, 1, 5000), 1);
                 char byte = 0;
                 EXPECT_EQ(::recv(peer, &byte, 1, 0), 0) << "the connection is still open";
                 ::close(peer);
                 r.m.Shutdown();
                 EXPECT_EQ(r.m.GetState(), State::ShutDown);
                 EXPECT_FALSE(socket.IsOpen());
                 EXPECT_TRUE(r.side.updateDone.empty());
                 fake->answer = platform::PingResult::Answered;
                 socket.SetReachable(1);
             }
         }},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        s.run();
        fake->holdPingMs = 0;
        fake->answer = platform::PingResult::Answered;
        fake->pingsCancelled = 0;
        socket.SetReachable(1);
    }
}

// ---- the way back: pace and back-off ------------------------------------------------------------

// Losses in a row, each after a link held open for a while (the read-back's time), and the wait
// before the next attempt: the pace, or a multiple of the time the link was held, never more than
// quietBackOffMaxMs. Only repeated losses part way through the read-back of links the program
// opened by itself back off.
TEST_F(ConnectionManagerTest, OnlyRepeatedPartWayLossesOfItsOwnLinksBackOff) {
    constexpr int kPace = 0;     // the wait is the pace
    constexpr int kCapped = -1;  // the wait is quietBackOffMaxMs
    struct Loss {
        bool byUser;
        bool partWay;
        int heldTimes;            // the wait in times the link was held, or kPace, kCapped
        bool backOnline = false;  // the processor answered in full before this link was lost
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
        {"coming back online starts the count again",
         {{false, true, kPace}, {false, true, 4}, {false, true, kPace, true}, {false, true, 4}}},
    };
    timing.quietReconnectMs = 2000;
    timing.firmwareSettleMs = 0;
    const double cap = timing.quietBackOffMaxMs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConnectionManager m(socket, timing, host);
        for (std::size_t i = 0; i < c.losses.size(); ++i) {
            SCOPED_TRACE(i);
            const Loss& loss = c.losses[i];
            const double openedAt = platform::Clock::nowMs();
            m.NoteLinkOpened(LinkKind::Usb, loss.byUser);
            const double openedAfter = platform::Clock::nowMs();
            if (loss.backOnline) m.LinkBackOnline();
            platform::Clock::sleepMs(8000);
            const double lostAt = platform::Clock::nowMs();
            m.LinkLost(LinkKind::Usb, loss.partWay);
            const double after = platform::Clock::nowMs();
            EXPECT_TRUE(m.Recovering());
            EXPECT_EQ(m.LostLink(), LinkKind::Usb);
            EXPECT_EQ(m.GetState(), CConnectionManager::State::Waiting);
            const double next = m.NextAttemptAtMs();
            if (loss.heldTimes == kPace) {
                EXPECT_GE(next, lostAt + 2000);
                EXPECT_LE(next, after + 2000);
            } else if (loss.heldTimes == kCapped) {
                EXPECT_GE(next, lostAt + cap);
                EXPECT_LE(next, after + cap);
            } else {
                // The link was held from between openedAt and openedAfter to between lostAt
                // and after; a machine slow enough to hold it longer meets the cap sooner.
                EXPECT_GE(next, lostAt + std::min(cap, loss.heldTimes * (lostAt - openedAfter)));
                EXPECT_LE(next, after + std::min(cap, loss.heldTimes * (after - openedAt)));
            }
        }
        // Back online: nothing pending, and the count starts again.
        m.LinkBackOnline();
        EXPECT_FALSE(m.Recovering());
        EXPECT_LT(m.NextAttemptAtMs(), 0);
    }
}
