// The network watchdog: a thread that probes the module every 500 ms while its timer is on,
// announces it to the view once it answers, stops when the view has its link, never hangs when
// stopped, and never reaches beyond the loopback range under the guard.
#include "link/LinkMessages.h"
#include "link/Net_Socket.h"
#include "link/Ping_Net_Thread.h"
#include "tests/link/NetTestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <future>
#include <thread>

using namespace nettest;

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");

class WatchdogTest : public ::testing::Test {
protected:
    std::unique_ptr<CNet_Socket> makeSocket(const LinkTiming& timing = relaxedTiming()) {
        return std::make_unique<CNet_Socket>(timing, fake->services(fake));
    }

    // Lets the watchdog run for at least n more probes (each probe asks for the adapters once).
    void waitProbes(int n) {
        const int target = fake->adapterQueries + n;
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake->adapterQueries >= target; }, 10000));
    }

    LoopbackServer server;
    DeviceTarget target{kLoopback, server.port()};
    std::shared_ptr<FakeNet> fake = [] {
        auto f = std::make_shared<FakeNet>();
        f->setAdapters({adapter("127.0.0.1", "255.0.0.0")});
        return f;
    }();
};

}  // namespace

TEST_F(WatchdogTest, TimerIsOffUntilStarted) {
    auto socket = makeSocket();
    CPing_Net_Thread* watchdog = socket->Watchdog();
    ASSERT_NE(watchdog, nullptr);
    EXPECT_FALSE(watchdog->IsRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // ten periods at the test scale
    EXPECT_EQ(fake->adapterQueries, 0);

    socket->StartWatch();
    EXPECT_TRUE(watchdog->IsRunning());
    EXPECT_NE(watchdog->TimerId(), 0);
    waitProbes(3);
}

TEST_F(WatchdogTest, AnnouncesTheModuleOnceItAnswers) {
    Recorder view;
    auto socket = makeSocket();
    socket->SetView(&view);
    fake->answer = platform::PingResult::NotAnswered;
    socket->StartWatch();
    waitProbes(3);
    EXPECT_GE(fake->pings, 2) << "an unreachable module is pinged on every probe";
    QCoreApplication::processEvents();
    EXPECT_EQ(view.count(WM_DEVICE_REACHABLE), 0);

    fake->answer = platform::PingResult::Answered;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.count(WM_DEVICE_REACHABLE) == 1; }, 10000));
    EXPECT_EQ(socket->GetReachable(), 1);
    const int pings = fake->pings;
    waitProbes(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.count(WM_DEVICE_REACHABLE), 1) << "announced once";
    EXPECT_EQ(fake->pings, pings) << "no ping once the module is known";
    EXPECT_EQ(fake->pingedAddresses().back(), kLoopback);

    // The view forgets the module (after its factory reset): the watchdog looks again.
    socket->SetReachable(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.count(WM_DEVICE_REACHABLE) == 2; }, 10000));
}

// The whole network start: the watchdog finds the module, the view connects on its message and
// then stops the watch, keeping the thread for later.
TEST_F(WatchdogTest, ViewConnectsOnTheAnnouncementAndStopsTheWatch) {
    auto socket = makeSocket();
    Recorder view;
    view.onReceive = [&](unsigned msg) {
        if (msg == WM_DEVICE_REACHABLE && socket->Connect()) view.postMessage(WM_NET_LINK_UP);
        if (msg == WM_NET_LINK_UP) socket->StopWatch(1);
    };
    socket->SetView(&view);
    socket->StartWatch();

    // The view's handlers run in this thread's event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.count(WM_NET_LINK_UP) == 1; }, 10000));
    const int peer = server.accept();
    ASSERT_GE(peer, 0) << "the view connected to the module";
    EXPECT_TRUE(socket->IsOpen());
    EXPECT_FALSE(socket->Watchdog()->IsRunning());
    EXPECT_FALSE(socket->Watchdog()->HasEnded());

    const int queries = fake->adapterQueries;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // a dozen periods
    EXPECT_EQ(fake->adapterQueries, queries) << "no probe while the link is up";

    // The link closes; the worker's stop turns the watch on again.
    socket->Close();
    ::close(peer);
    socket->StartWatch();
    waitProbes(2);
}

TEST_F(WatchdogTest, StopWaitsForTheRunningProbe) {
    auto socket = makeSocket();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> inPing{false};
    std::atomic<int> order{0};
    std::atomic<int> pingEnded{0};
    fake->duringPing = [&] {
        inPing = true;
        released.wait();
        pingEnded = ++order;
    };
    socket->StartWatch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return inPing.load(); }, 10000));

    auto stop = std::async(std::launch::async, [&] {
        socket->StopWatch(1);
        return ++order;
    });
    EXPECT_EQ(stop.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "the stop waits while the ping runs";
    release.set_value();
    const int stopReturned = stop.get();
    EXPECT_LT(pingEnded, stopReturned) << "the stop returned only after the probe";
    EXPECT_FALSE(socket->Watchdog()->IsBusy());
    EXPECT_EQ(socket->GetReachable(), 0) << "a probe told to stop takes no answer up";

    const int pings = fake->pings;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(fake->pings, pings);
}

TEST_F(WatchdogTest, StoppingNeverHangsOnALongPause) {
    // Pauses far longer than any test: the stop must end them, not wait them out.
    LinkTiming timing = relaxedTiming();
    timing.probePauseMs = 100'000'000;
    {
        auto socket = makeSocket(timing);
        socket->StartWatch();
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket->Watchdog()->IsBusy(); }, 10000));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto stop = std::async(std::launch::async, [&] { socket->StopWatch(0); });
        ASSERT_EQ(stop.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_TRUE(socket->Watchdog()->HasEnded());
        EXPECT_EQ(socket->Watchdog()->TimerId(), 0);
        EXPECT_EQ(socket->Watchdog()->StartTimer(500), 0) << "an ended watchdog stays ended";
    }
}

TEST_F(WatchdogTest, DestroyedViewIsSkipped) {
    auto socket = makeSocket();
    {
        Recorder view;
        socket->SetView(&view);
    }
    socket->StartWatch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket->GetReachable() == 1; }, 10000));
    QCoreApplication::processEvents();
    // Destroyed with its timer on and a probe possibly running.
    socket.reset();
}

TEST_F(WatchdogTest, DefaultAddressIsNeverPingedUnderTheGuard) {
    ASSERT_TRUE(platform::loopbackOnly());
    DeviceAddress = QString::fromLatin1(kDefaultDeviceAddress);
    DevicePort = kDefaultDevicePort;
    fake->setAdapters({adapter("10.10.100.20", "255.255.255.0")});  // on the module's subnet
    Recorder view;
    auto socket = makeSocket();
    socket->SetView(&view);
    socket->StartWatch();
    waitProbes(5);
    socket->StopWatch(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(fake->pings, 0);
    EXPECT_TRUE(fake->pingedAddresses().empty());
    EXPECT_EQ(socket->GetReachable(), 0);
    EXPECT_EQ(view.count(WM_DEVICE_REACHABLE), 0);
}

TEST(Watchdog, StandAloneThreadStartsStopsAndEnds) {
    CPing_Net_Thread watchdog;  // no socket: ticks do nothing
    const int first = watchdog.StartTimer(500);
    EXPECT_GT(first, 0);
    const int second = watchdog.StartTimer(500);
    EXPECT_NE(second, first) << "a restart is a new timer";
    EXPECT_EQ(watchdog.TimerId(), second);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    watchdog.StopTimer();
    EXPECT_FALSE(watchdog.IsRunning());
    EXPECT_EQ(watchdog.TimerId(), 0);
    watchdog.StopTimer();  // twice is harmless
    watchdog.Quit();
    EXPECT_TRUE(watchdog.HasEnded());
    watchdog.Quit();
}
