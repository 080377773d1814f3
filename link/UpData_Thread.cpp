#include "link/UpData_Thread.h"

#include "link/LinkMessages.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

struct TimerMap {
    std::mutex mutex;
    std::map<int, CUpData_Thread*> threads;
    int lastId = 0;
};

TimerMap& timers() {
    static TimerMap map;
    return map;
}

int EnterTimer(CUpData_Thread* thread) {
    TimerMap& map = timers();
    std::lock_guard lock(map.mutex);
    const int id = ++map.lastId;
    map.threads[id] = thread;
    return id;
}

void LeaveTimer(int id) {
    if (id == 0) return;
    TimerMap& map = timers();
    std::lock_guard lock(map.mutex);
    map.threads.erase(id);
}

}  // namespace

CUpData_Thread* FindUpdateTimer(int timerId) {
    TimerMap& map = timers();
    std::lock_guard lock(map.mutex);
    const auto it = map.threads.find(timerId);
    return it == map.threads.end() ? nullptr : it->second;
}

int UpdateTimerCount() {
    TimerMap& map = timers();
    std::lock_guard lock(map.mutex);
    return static_cast<int>(map.threads.size());
}

void ClearUpdateTimerMap() {
    TimerMap& map = timers();
    std::lock_guard lock(map.mutex);
    map.threads.clear();
}

void UpdateTimerProc(int timerId) {
    TimerMap& map = timers();
    // Posted under the map's lock: a thread leaves the map (StopTimer, its destructor) before it
    // goes, so the one found here is alive while the tick is handed over.
    std::lock_guard lock(map.mutex);
    const auto it = map.threads.find(timerId);
    if (it == map.threads.end()) return;
    const auto now = static_cast<platform::LPARAM>(platform::Clock::nowMs());
    it->second->PostThreadMessage(CUpData_Thread::WM_TIMER, static_cast<platform::WPARAM>(timerId),
                                  now);
}

CUpData_Thread::CUpData_Thread(ReopenAttempt reopen) : m_reopen(std::move(reopen)) {}

CUpData_Thread::~CUpData_Thread() {
    StopTimer();
    Quit();
    if (m_thread.joinable()) {
        if (std::this_thread::get_id() == m_thread.get_id()) {
            m_thread.detach();
            return;
        }
        // An attempt may be waiting for the user-interface thread (a message box, the view's
        // work): keep serving it until the loop has ended.
        platform::waitServicingSends(m_ended);
        m_thread.join();
    }
}

bool CUpData_Thread::CreateThread() {
    if (m_thread.joinable() || m_ended.isSet()) return false;
    m_accepting = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CUpData_Thread::SetTarget(platform::WindowRef target) {
    std::lock_guard lock(m_mutex);
    m_target = std::move(target);
}

int CUpData_Thread::StartTimer(int periodMs) {
    StopTimer();
    const int id = EnterTimer(this);
    {
        std::lock_guard lock(m_mutex);
        m_periodMs = std::max(1, periodMs);
        m_tickCount = 0;
        m_timerId = id;
        m_running = 1;
    }
    m_wake.set();
    return id;
}

void CUpData_Thread::StopTimer() {
    int id;
    {
        std::lock_guard lock(m_mutex);
        m_running = 0;
        id = m_timerId.exchange(0);
    }
    LeaveTimer(id);
    m_wake.set();
}

bool CUpData_Thread::PostThreadMessage(unsigned msg, platform::WPARAM wParam,
                                       platform::LPARAM lParam) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_accepting) return false;
        m_queue.push_back({msg, wParam, lParam});
    }
    m_wake.set();
    return true;
}

void CUpData_Thread::Quit() {
    PostThreadMessage(WM_QUIT);
}

void CUpData_Thread::OnTimer(int timerId) {
    if (timerId == 0 || timerId != m_timerId.load() || !m_running) return;
    int result;
    if (m_tickCount == MaxTicks) {
        // The last attempt: it reports the failure itself.
        StopTimer();
        result = m_reopen ? m_reopen(0) : 0;
        m_lastResult = result;
    } else {
        result = m_reopen ? m_reopen(1) : 0;
        m_lastResult = result;
        if (result != 1) {
            ++m_tickCount;
            return;
        }
        StopTimer();
    }
    ++m_tickCount;
    platform::WindowRef target;
    {
        std::lock_guard lock(m_mutex);
        target = m_target;
    }
    target.postMessage(WM_UPDATE_POLL_RESULT, 0, result);
}

bool CUpData_Thread::Take(Message& out, int& timerId, int& periodMs) {
    std::lock_guard lock(m_mutex);
    if (!m_queue.empty()) {
        out = m_queue.front();
        m_queue.pop_front();
        return true;
    }
    // Reset under the lock: whatever changes after this sets the event again.
    m_wake.reset();
    timerId = m_running ? m_timerId.load() : 0;
    periodMs = m_periodMs;
    return false;
}

void CUpData_Thread::Run() {
    using platform::Clock;
    int armedId = 0;
    double nextTick = 0;
    for (;;) {
        Message message{};
        int id = 0;
        int period = 0;
        if (Take(message, id, period)) {
            if (message.msg == WM_QUIT) break;
            if (message.msg == WM_TIMER) OnTimer(static_cast<int>(message.wParam));
            continue;
        }
        if (id == 0) {
            armedId = 0;
            m_wake.wait(platform::WaitForever);
            continue;
        }
        if (id != armedId) {
            armedId = id;
            nextTick = Clock::nowMs() + period;
        }
        const double due = nextTick - Clock::nowMs();
        if (due > 0 && m_wake.wait(static_cast<std::int64_t>(std::ceil(due)))) continue;
        UpdateTimerProc(id);
        // A tick that fell due during a long attempt is not made up for: the next comes a
        // period after this one, or at once when that time has passed too.
        nextTick = std::max(nextTick + period, Clock::nowMs());
    }
    {
        std::lock_guard lock(m_mutex);
        m_accepting = false;
        m_queue.clear();
    }
    m_ended.set();
}
