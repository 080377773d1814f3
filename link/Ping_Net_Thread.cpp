/*
 * Runs a periodic probe on a thread that sleeps on events between ticks. StartTimer and StopTimer
 * change the timer's state under m_mutex and then set m_changed; Run wakes, reads the state again
 * and calls OnTimer when a tick is due. Each start takes a new id, by which a restart is
 * recognised.
 */
#include "link/Ping_Net_Thread.h"

#include "link/Net_Socket.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

CPing_Net_Thread::CPing_Net_Thread(const LinkTiming& timing) : m_timing(timing) {
    m_halt.set();  // the timer starts off
    m_thread = std::thread([this] { Run(); });
}

CPing_Net_Thread::~CPing_Net_Thread() {
    Quit();
}

int CPing_Net_Thread::StartTimer(int periodMs) {
    if (m_exit.isSet()) return 0;
    int id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_nextId++;
        m_periodMs = std::max(1, periodMs);
        m_timerId = id;
        m_running = true;
        m_stopPing = false;
        m_halt.reset();
    }
    m_changed.set();
    return id;
}

void CPing_Net_Thread::StopTimer() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_stopPing = true;
        m_timerId = 0;
        m_halt.set();
    }
    m_changed.set();
    // A probe never stops its own timer; anyone else waits for the probe to give up.
    if (std::this_thread::get_id() != m_thread.get_id()) m_idle.wait();
}

void CPing_Net_Thread::Quit() {
    std::lock_guard<std::mutex> lock(m_quitMutex);
    StopTimer();
    m_exit.set();
    if (m_thread.joinable() && std::this_thread::get_id() != m_thread.get_id()) m_thread.join();
}

void CPing_Net_Thread::OnTimer(int id) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The timer may have been stopped or restarted since Run read the id. m_idle is reset
        // under the same lock, so StopTimer cannot overlook a probe that passed this check.
        if (!m_running || id != m_timerId) return;
        m_busy = 1;
        m_idle.reset();
    }
    if (CNet_Socket* socket = m_socket.load())
        socket->CheckReachable(m_running, &m_halt, &m_stopPing);
    m_busy = 0;
    m_idle.set();
}

void CPing_Net_Thread::Run() {
    using platform::Clock;
    int armedId = 0;
    double nextTick = 0;
    for (;;) {
        int id = 0;
        int period = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_running) id = m_timerId;
            period = m_periodMs;
        }
        if (id == 0) {
            armedId = 0;
            if (platform::waitAny({&m_exit, &m_changed}, platform::WaitForever) == 0) break;
            m_changed.reset();  // before the state is read again, so no change is missed
            continue;
        }
        // A new id means a fresh start: the first tick is counted from now, not from the old
        // schedule.
        if (id != armedId) {
            armedId = id;
            nextTick = Clock::nowMs() + period;
        }
        const double due = nextTick - Clock::nowMs();
        const auto waitMs = static_cast<std::int64_t>(due > 0 ? std::ceil(due) : 0);
        // 0 is the exit event and 1 a changed timer; otherwise the wait ran out and the tick is
        // due.
        const int woken = platform::waitAny({&m_exit, &m_changed}, waitMs);
        if (woken == 0) break;
        if (woken == 1) {
            m_changed.reset();
            continue;
        }
        // With a period of 500, a tick due at 500 whose probe ends at 1700 gives max(1000, 1700) =
        // 1700, so the next one fires at once.
        OnTimer(id);
        // Ticks that fell due during the probe are merged into one that fires at once.
        nextTick = std::max(nextTick + period, Clock::nowMs());
    }
    m_ended.set();
}
