#pragma once
// The network watchdog: a thread of its own that, while its timer is on, runs one probe of its
// CNet_Socket per tick (CNet_Socket::CheckReachable). A probe lasts longer than a tick, so while
// the timer is on the probes run back to back; ticks that fall due during a probe are merged into
// one that fires as soon as the probe ends.
//
// The timer is a loop on the scaled clock, not a system timer, so turning it on and off works from
// any thread. Stopping never hangs: the thread waits on an exit event, and a probe's pauses and
// its ping end as soon as the timer is turned off.
#include "link/LinkTiming.h"
#include "platform/Sync.h"

#include <atomic>
#include <mutex>
#include <thread>

class CNet_Socket;

class CPing_Net_Thread {
public:
    // Starts the thread at once, its timer off.
    explicit CPing_Net_Thread(const LinkTiming& timing = LinkTiming{});
    // Turns the timer off and ends the thread.
    ~CPing_Net_Thread();
    CPing_Net_Thread(const CPing_Net_Thread&) = delete;
    CPing_Net_Thread& operator=(const CPing_Net_Thread&) = delete;

    // The socket whose probe each tick runs. Set before the timer is turned on.
    void SetSocket(CNet_Socket* socket) { m_socket.store(socket); }

    // Turns the timer on with the period (clock ms; the first tick comes one period later) and
    // returns its id. Turning it on while it runs starts it afresh with the new period. Returns 0,
    // and does nothing, once the thread has ended.
    int StartTimer(int periodMs);
    // Turns the timer off. Returns once no probe runs any more; a running probe is told to give
    // up and its pauses end at once.
    void StopTimer();
    // Turns the timer off and ends the thread; waits for it. Later calls do nothing.
    void Quit();
    // The thread its probes run on (the tests tell its pings from a connect's by it).
    std::thread::id ThreadId() const { return m_thread.get_id(); }

    bool IsRunning() const { return m_running.load(); }
    bool IsBusy() const { return m_busy.load() != 0; }
    int TimerId() const { return m_timerId.load(); }
    bool HasEnded() const { return m_ended.isSet(); }

private:
    void Run();
    // One tick of timer id: a probe, when id is the timer that is on.
    void OnTimer(int id);

    const LinkTiming m_timing;
    std::atomic<CNet_Socket*> m_socket{nullptr};

    // m_mutex orders turning the timer off against the start of a probe: a probe either starts
    // before StopTimer has turned the timer off (and StopTimer waits for it) or not at all.
    std::mutex m_mutex;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopPing{true};  // set while the timer is off: ends a probe's ping
    std::atomic<int> m_busy{0};
    std::atomic<int> m_timerId{0};
    int m_periodMs = 0;  // under m_mutex
    int m_nextId = 1;    // under m_mutex

    platform::ManualResetEvent m_exit;        // ends the thread
    platform::ManualResetEvent m_changed;     // the timer was turned on or off
    platform::ManualResetEvent m_halt;        // set while the timer is off: ends a probe's pauses
    platform::ManualResetEvent m_idle{true};  // set while no probe runs
    platform::ManualResetEvent m_ended;

    std::mutex m_quitMutex;
    std::thread m_thread;  // last: it starts in the constructor and uses everything above
};
