#pragma once
// The firmware update's poll thread. When the interface chosen for an update cannot be opened at
// once (the processor is still restarting, or another program holds it), the update dialog starts
// this thread's timer: every 500 ms the thread makes one reopen attempt, at most 20 of them, and
// then a last one, which also reports the failure. The decisive result goes to the dialog as
// WM_UPDATE_POLL_RESULT (0, 1 reopened / 0 failed).
//
// The thread runs a small message loop of its own, started by CreateThread and ended by WM_QUIT
// (PostThreadMessage) or the destructor. Its timer is a thread timer with a process-wide id:
// StartTimer enters the id in UpdateTimerMap, and each tick goes through UpdateTimerProc, which
// looks the id up and posts WM_TIMER to the thread that owns it; a tick of a timer stopped
// meanwhile reaches nobody, and OnTimer ignores ids that are not its own. The timer runs on the
// link's clock (platform/Clock.h), as every wait of the link does.
//
// The reopen attempt (the view's ReopenAfterDeviceReset) is handed in and runs on the poll
// thread; it decides itself where the view's work is done (the update dialog sends it to the
// user-interface thread).
//
// Threads: StartTimer, StopTimer, PostThreadMessage and the readers may be called from any
// thread. The destructor waits for the loop to end while it services pending sends, so an
// attempt that is sending to the user-interface thread cannot deadlock it.
#include "platform/Sync.h"
#include "platform/Window.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CUpData_Thread {
public:
    // (keepTrying) -> 1 when the link is open again. keepTrying is 0 for the last attempt, which
    // also reports the failure.
    using ReopenAttempt = std::function<int(int keepTrying)>;

    // Attempts before the last one.
    static constexpr int MaxTicks = 20;
    // The period the update dialog starts the timer with (clock ms).
    static constexpr int PollPeriodMs = 500;
    // The loop's two messages.
    static constexpr unsigned WM_QUIT = 0x0012;
    static constexpr unsigned WM_TIMER = 0x0113;

    explicit CUpData_Thread(ReopenAttempt reopen);
    // Stops a running timer of this thread, ends the loop and waits for it.
    ~CUpData_Thread();
    CUpData_Thread(const CUpData_Thread&) = delete;
    CUpData_Thread& operator=(const CUpData_Thread&) = delete;

    // Starts the loop (the thread runs at once). False when it runs already or has ended.
    bool CreateThread();
    // The window the results are posted to (the update dialog).
    void SetTarget(platform::WindowRef target);

    // running := 1, tick count := 0, a new timer of periodMs (clock ms; the first tick comes one
    // period later) entered in UpdateTimerMap. Returns its id; a timer that ran is replaced.
    int StartTimer(int periodMs);
    // running := 0; the timer is killed and leaves UpdateTimerMap. Safe to call at any time.
    void StopTimer();

    // Queues a message for the loop: WM_TIMER (wParam the timer id) or WM_QUIT. False once the
    // loop has ended (or was never started), when nobody would take it.
    bool PostThreadMessage(unsigned msg, platform::WPARAM wParam = 0, platform::LPARAM lParam = 0);

    // WM_TIMER on the loop's thread: one step of the poll (see UpData_Thread.cpp). Ids other than
    // the running timer's are ignored.
    void OnTimer(int timerId);

    int IsRunning() const { return m_running.load(); }
    int GetTimerId() const { return m_timerId.load(); }
    int GetTickCount() const { return m_tickCount.load(); }
    // The result of the last attempt (-1 before the first).
    int GetLastResult() const { return m_lastResult.load(); }
    bool HasStarted() const { return m_thread.joinable(); }
    bool HasEnded() const { return m_ended.isSet(); }

private:
    struct Message {
        unsigned msg;
        platform::WPARAM wParam;
        platform::LPARAM lParam;
    };

    void Run();
    bool Take(Message& out, int& timerId, int& periodMs);
    void Quit();

    const ReopenAttempt m_reopen;

    std::mutex m_mutex;  // the queue, the timer and the target
    std::deque<Message> m_queue;
    platform::ManualResetEvent m_wake;   // set on every change the loop must look at
    platform::ManualResetEvent m_ended;  // set as the loop ends
    platform::WindowRef m_target;
    int m_periodMs = 0;
    std::atomic<bool> m_accepting{false};

    std::atomic<int> m_running{0};
    std::atomic<int> m_timerId{0};
    std::atomic<int> m_tickCount{0};
    std::atomic<int> m_lastResult{-1};

    std::thread m_thread;
};

// The thread timers of the poll threads: id -> owning thread. Entries come and go with
// StartTimer and StopTimer; ClearUpdateTimerMap empties it (at exit).
CUpData_Thread* FindUpdateTimer(int timerId);
int UpdateTimerCount();
void ClearUpdateTimerMap();

// A tick of thread timer timerId: posts WM_TIMER (timerId, time) to the thread that owns it;
// nothing when no thread owns the id any more.
void UpdateTimerProc(int timerId);
