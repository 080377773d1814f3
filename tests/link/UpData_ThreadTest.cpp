// The firmware update's poll thread: attempts every period until one reopens the link, at most 20
// and a last one that reports; one result message to the dialog; ticks routed through the timer
// map, so that a stopped timer's ticks reach nobody; a thread whose attempt waits for the
// user-interface thread ends without a deadlock.
#include "tests/link/EngineTestSupport.h"

#include "link/LinkMessages.h"
#include "link/UpData_Thread.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

using enginetest::Message;
using enginetest::MessageRecorder;

namespace {

// Records every attempt's keepTrying and answers from a script (the last entry repeats). While
// held, an attempt waits for the release: a test looks at the running timer before the attempts,
// however late a loaded machine lets it look, can have ended it.
class Attempts {
public:
    explicit Attempts(std::vector<int> answers) : m_answers(std::move(answers)) {}

    int operator()(int keepTrying) {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return !m_held; });
        m_calls.push_back(keepTrying);
        const std::size_t i = std::min(m_calls.size() - 1, m_answers.size() - 1);
        return m_answers[i];
    }
    std::vector<int> Calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void Hold() {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void Release() {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
    std::vector<int> m_answers;
    std::vector<int> m_calls;
};

std::vector<Message> Results(MessageRecorder& view) {
    std::vector<Message> results;
    for (const Message& m : view.Take())
        if (m.msg == WM_UPDATE_POLL_RESULT) results.push_back(m);
    return results;
}

// Waits until the thread's timer has stopped and its result has been posted.
bool WaitForResult(MessageRecorder& view, std::vector<Message>& results) {
    return QTest::qWaitFor(
        [&] {
            for (const Message& m : Results(view)) results.push_back(m);
            return !results.empty();
        },
        10000);
}

}  // namespace

TEST(UpData_Thread, ReopenedAtTheThirdAttempt) {
    auto attempts = std::make_shared<Attempts>(std::vector<int>{0, 0, 1});
    MessageRecorder view;
    CUpData_Thread thread([attempts](int keep) { return (*attempts)(keep); });
    ASSERT_TRUE(thread.CreateThread());
    thread.SetTarget(view.ref());
    const double start = platform::Clock::nowMs();
    attempts->Hold();
    const int id = thread.StartTimer(CUpData_Thread::PollPeriodMs);
    EXPECT_NE(id, 0);
    EXPECT_EQ(FindUpdateTimer(id), &thread);
    EXPECT_EQ(thread.IsRunning(), 1);
    attempts->Release();

    std::vector<Message> results;
    ASSERT_TRUE(WaitForResult(view, results));
    // Three ticks, a period apart, the first a period after the start.
    EXPECT_GE(platform::Clock::nowMs() - start, 3 * CUpData_Thread::PollPeriodMs - 1);
    EXPECT_EQ(attempts->Calls(), (std::vector<int>{1, 1, 1}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].wParam, 0u);
    EXPECT_EQ(results[0].lParam, 1);
    EXPECT_FALSE(results[0].sent);
    EXPECT_EQ(thread.IsRunning(), 0);
    EXPECT_EQ(thread.GetTimerId(), 0);
    EXPECT_EQ(FindUpdateTimer(id), nullptr);
    EXPECT_EQ(thread.GetLastResult(), 1);

    // Nothing further comes.
    QTest::qWait(30);
    EXPECT_TRUE(Results(view).empty());
    EXPECT_EQ(attempts->Calls().size(), 3u);
}

TEST(UpData_Thread, TwentyAttemptsAndALastOne) {
    for (const int lastAnswer : {0, 1}) {
        SCOPED_TRACE(lastAnswer);
        std::vector<int> answers(CUpData_Thread::MaxTicks, 0);
        answers.push_back(lastAnswer);
        auto attempts = std::make_shared<Attempts>(answers);
        MessageRecorder view;
        CUpData_Thread thread([attempts](int keep) { return (*attempts)(keep); });
        ASSERT_TRUE(thread.CreateThread());
        thread.SetTarget(view.ref());
        thread.StartTimer(CUpData_Thread::PollPeriodMs);

        std::vector<Message> results;
        ASSERT_TRUE(WaitForResult(view, results));
        std::vector<int> expected(CUpData_Thread::MaxTicks, 1);
        expected.push_back(0);  // the last attempt reports the failure itself
        EXPECT_EQ(attempts->Calls(), expected);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].lParam, lastAnswer);
        EXPECT_EQ(thread.IsRunning(), 0);
        EXPECT_EQ(UpdateTimerCount(), 0);
        QTest::qWait(20);
        EXPECT_EQ(attempts->Calls().size(), expected.size());
    }
}

TEST(UpData_Thread, AStoppedTimerMakesNoMoreAttempts) {
    auto attempts = std::make_shared<Attempts>(std::vector<int>{0});
    MessageRecorder view;
    CUpData_Thread thread([attempts](int keep) { return (*attempts)(keep); });
    ASSERT_TRUE(thread.CreateThread());
    thread.SetTarget(view.ref());
    const int id = thread.StartTimer(CUpData_Thread::PollPeriodMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return attempts->Calls().size() >= 2; }, 5000));
    thread.StopTimer();
    const std::size_t made = attempts->Calls().size();
    QTest::qWait(30);                               // several periods
    EXPECT_LE(attempts->Calls().size(), made + 1);  // at most the one that was under way
    EXPECT_TRUE(Results(view).empty());

    // Ticks of the old timer, or of a timer nobody owns, reach nobody.
    UpdateTimerProc(id);
    thread.OnTimer(id);
    thread.OnTimer(12345);
    QTest::qWait(10);
    EXPECT_LE(attempts->Calls().size(), made + 1);

    // A new timer starts counting from 0 again.
    thread.StartTimer(CUpData_Thread::PollPeriodMs);
    EXPECT_EQ(thread.GetTickCount(), 0);
    thread.StopTimer();
}

TEST(UpData_Thread, QuitEndsTheLoop) {
    CUpData_Thread thread([](int) { return 0; });
    EXPECT_FALSE(thread.PostThreadMessage(CUpData_Thread::WM_QUIT));  // not started
    ASSERT_TRUE(thread.CreateThread());
    EXPECT_FALSE(thread.CreateThread());
    EXPECT_TRUE(thread.PostThreadMessage(CUpData_Thread::WM_QUIT));
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread.HasEnded(); }, 5000));
    EXPECT_FALSE(thread.PostThreadMessage(CUpData_Thread::WM_TIMER, 1));
}

TEST(UpData_Thread, EndsWhileAnAttemptWaitsForTheUserInterfaceThread) {
    // The attempt sends to a window of this thread, as the update dialog's attempts do; the
    // thread is destroyed here while that send is pending.
    MessageRecorder view;
    std::atomic<int> handled{0};
    view.handler = [&](const Message& m) {
        if (m.msg == platform::WM_USER + 1) ++handled;
    };
    std::atomic<bool> sending{false};
    platform::WindowRef ref = view.ref();
    auto thread = std::make_unique<CUpData_Thread>([&, ref](int) {
        sending = true;
        return static_cast<int>(ref.sendMessage(platform::WM_USER + 1, 0, 0));
    });
    ASSERT_TRUE(thread->CreateThread());
    thread->StartTimer(1);
    // Wait until the attempt is blocked in its send, without servicing it.
    while (!sending) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    thread.reset();
    EXPECT_GE(handled.load(), 1);
    EXPECT_EQ(UpdateTimerCount(), 0);
}
