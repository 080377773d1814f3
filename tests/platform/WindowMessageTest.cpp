// Window messages across threads: posted ones arrive in order on the user-interface thread,
// sent ones return the handler's result, and a user-interface wait that services sends cannot
// deadlock with a worker that sends.
#include "platform/Window.h"
#include "tests/support/WaitScale.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;

namespace {

constexpr unsigned WM_PING = WM_USER + 1;
constexpr unsigned WM_DOUBLE = WM_USER + 2;

struct Received {
    unsigned msg;
    WPARAM wParam;
    LPARAM lParam;
    bool onUiThread;
};

class Recorder : public Window {
public:
    using Window::Window;
    std::vector<Received> received;  // touched only on the user-interface thread

protected:
    LRESULT onMessage(unsigned msg, WPARAM w, LPARAM l) override {
        received.push_back({msg, w, l, QThread::currentThread() == qApp->thread()});
        return msg == WM_DOUBLE ? static_cast<LRESULT>(w) * 2 : 0;
    }
};

// After a failed servicing wait a worker would stay blocked in its send for ever; the event
// loop releases it so that the test fails instead of hanging.
template <typename Done>
bool servicedWait(Done done) {
    const bool served = waitServicingSends(done, testsupport::ScaledWaitClockMs(30000));
    if (!served) {
        EXPECT_TRUE(QTest::qWaitFor(done, 10000)) << "the worker stayed blocked";
    }
    return served;
}

template <typename T>
std::function<bool()> isReady(const std::future<T>& f) {
    return [&f] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
}

}  // namespace

TEST(WindowMessages, PostedFromWorkersArriveInOrderOnTheUiThread) {
    Recorder window;
    constexpr int perWorker = 500;
    // Two workers: each one's messages keep their order, whatever the interleaving.
    auto worker = [&](LPARAM who) {
        for (int i = 0; i < perWorker; ++i) EXPECT_TRUE(window.postMessage(WM_PING, i, who));
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    EXPECT_TRUE(window.received.empty()) << "posted messages wait for the event loop";

    ASSERT_TRUE(QTest::qWaitFor([&] { return window.received.size() == 2 * perWorker; }));
    WPARAM next[3] = {0, 0, 0};
    for (const auto& r : window.received) {
        EXPECT_TRUE(r.onUiThread);
        ASSERT_TRUE(r.lParam == 1 || r.lParam == 2);
        EXPECT_EQ(r.wParam, next[r.lParam]++);
    }
}

TEST(WindowMessages, SendOnTheUiThreadRunsTheHandlerAtOnce) {
    Recorder window;
    EXPECT_EQ(window.sendMessage(WM_DOUBLE, 21), 42);
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_TRUE(window.received[0].onUiThread);
}

TEST(WindowMessages, SendFromAWorkerReturnsTheHandlersResult) {
    Recorder window;
    WindowRef ref(&window);
    auto result = std::async(std::launch::async, [ref] { return ref.sendMessage(WM_DOUBLE, 50); });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(result.get(), 100);
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_TRUE(window.received[0].onUiThread);
}

TEST(WindowMessages, SendsAndPostsFromOneWorkerKeepTheirOrder) {
    Recorder window;
    auto done = std::async(std::launch::async, [&] {
        window.postMessage(WM_PING, 1);
        window.postMessage(WM_PING, 2);
        const LRESULT r = window.sendMessage(WM_DOUBLE, 3);
        window.postMessage(WM_PING, 4);
        return r;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.received.size() == 4; }));
    EXPECT_EQ(done.get(), 6);
    for (WPARAM i = 0; i < 4; ++i) EXPECT_EQ(window.received[i].wParam, i + 1);
}

TEST(WindowMessages, ServicingWaitCannotDeadlockWithASendingWorker) {
    Recorder window;
    WindowRef ref(&window);
    ManualResetEvent aboutToSend;
    auto worker = std::async(std::launch::async, [&] {
        aboutToSend.set();
        return ref.sendMessage(WM_DOUBLE, 7);
    });
    ASSERT_TRUE(aboutToSend.wait(WaitForever));
    // The event loop does not run from here on: only the wait itself can serve the send that
    // the worker is blocked in. A plain join would hang.
    EXPECT_TRUE(servicedWait(isReady(worker)));
    EXPECT_EQ(worker.get(), 14);
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_TRUE(window.received[0].onUiThread);
}

TEST(WindowMessages, StoppingAWorkerThatKeepsSendingEnds) {
    // The shape of stopping the link's worker: the user-interface thread sets the exit event
    // and waits for the loop to end while the worker is in the middle of its sends.
    Recorder window;
    WindowRef ref(&window);
    ManualResetEvent exit, running;
    std::atomic<bool> alive{true};
    std::thread worker([&] {
        for (WPARAM i = 0; !exit.isSet(); ++i) {
            EXPECT_EQ(ref.sendMessage(WM_DOUBLE, i), static_cast<LRESULT>(2 * i));
            running.set();
        }
        alive = false;
    });
    EXPECT_TRUE(servicedWait([&] { return running.isSet(); }));
    exit.set();
    EXPECT_TRUE(servicedWait([&] { return !alive; }));
    worker.join();
    for (std::size_t i = 0; i < window.received.size(); ++i) {
        EXPECT_EQ(window.received[i].wParam, i);
    }
}

TEST(WindowMessages, ServicingWaitTimesOutOnTheScaledClock) {
    const double start = Clock::nowMs();
    EXPECT_FALSE(waitServicingSends([] { return false; }, 3000));
    EXPECT_GE(Clock::nowMs() - start, 3000.0 - 0.01);
    EXPECT_EQ(servicePendingSends(), 0u);

    std::promise<void> finished;
    auto future = finished.get_future();
    ManualResetEvent event;
    EXPECT_FALSE(waitServicingSends(future, 100));
    EXPECT_FALSE(waitServicingSends(event, 100));
    finished.set_value();
    event.set();
    EXPECT_TRUE(waitServicingSends(future, 100));
    EXPECT_TRUE(waitServicingSends(event));
}

TEST(WindowMessages, DestroyedWindowDropsPostsAndAnswersSendsWithZero) {
    auto* window = new Recorder;
    WindowRef ref(window);
    EXPECT_TRUE(ref.postMessage(WM_PING, 1));  // queued, never delivered
    EXPECT_TRUE(ref.isAlive());
    delete window;
    QCoreApplication::processEvents();

    EXPECT_FALSE(ref.isAlive());
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_FALSE(ref.postMessage(WM_PING, 2));
    EXPECT_EQ(ref.sendMessage(WM_DOUBLE, 3), 0);
    auto fromWorker = std::async(std::launch::async, [ref] {
        return std::make_pair(ref.postMessage(WM_PING, 4), ref.sendMessage(WM_DOUBLE, 5));
    });
    EXPECT_EQ(fromWorker.get(), std::make_pair(false, LRESULT{0}));
    EXPECT_FALSE(WindowRef().postMessage(WM_PING));
    EXPECT_EQ(WindowRef(nullptr).sendMessage(WM_PING), 0);
}

TEST(WindowMessages, DestroyingAWindowReleasesAWorkerBlockedSendingToIt) {
    auto* window = new Recorder;
    WindowRef ref(window);
    ManualResetEvent aboutToSend;
    auto worker = std::async(std::launch::async, [&] {
        aboutToSend.set();
        return ref.sendMessage(WM_DOUBLE, 9);
    });
    ASSERT_TRUE(aboutToSend.wait(WaitForever));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // most likely blocked by now
    delete window;  // without servicing: the handler must never run
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(worker.get(), 0);
    EXPECT_EQ(servicePendingSends(), 0u);
    QCoreApplication::processEvents();
}

TEST(WindowMessages, ServicingOnAWorkerThreadLeavesUiSendsAlone) {
    Recorder window;
    WindowRef ref(&window);
    ManualResetEvent aboutToSend;
    auto sender = std::async(std::launch::async, [&] {
        aboutToSend.set();
        return ref.sendMessage(WM_DOUBLE, 4);
    });
    ASSERT_TRUE(aboutToSend.wait(WaitForever));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Another thread servicing must not run a handler that belongs to the user-interface thread.
    EXPECT_EQ(std::async(std::launch::async, [] { return servicePendingSends(); }).get(), 0u);
    EXPECT_TRUE(window.received.empty());
    EXPECT_TRUE(servicedWait(isReady(sender)));
    EXPECT_EQ(sender.get(), 8);
}

TEST(WindowMessages, ASendWhoseWakeUpNeverArrivedIsWokenAgain) {
    Recorder window;
    WindowRef ref(&window);
    auto sender = std::async(std::launch::async, [ref] { return ref.sendMessage(WM_DOUBLE, 5); });
    // The send is queued; its wake-up is taken off the window's event queue before the event loop
    // runs, as if it had never been posted (the loop is not run until it has surely been).
    for (int i = 0; i < 30000 && waitingSendCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(waitingSendCount(), 1u);
    for (int i = 0; i < 100; ++i) {
        QCoreApplication::removePostedEvents(&window);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(waitingSendCount(), 1u);
    // Only the event loop runs now, no servicing wait: the send is woken again and taken.
    const bool taken = QTest::qWaitFor(isReady(sender), 30000);
    if (!taken) servicePendingSends();  // releases the sender, so that the test ends
    EXPECT_TRUE(taken) << "the send waited for a wake-up that never came";
    EXPECT_EQ(sender.get(), 10);
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_TRUE(window.received[0].onUiThread);
}
