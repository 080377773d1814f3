// CIoWorker: the worker thread, its events, start, stop and suspension.
#include "link/IoWorker.h"

#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "platform/Clock.h"

#include <chrono>
#include <span>
#include <utility>

namespace {

// How long the worker may sit in one call that waits on others (a lock, a message handler) while
// a stop waits for it, before the stop concludes that the worker waits on the stopping thread
// itself. Real time: it is about threads being scheduled, not about the device.
constexpr auto kStuckCallGrace = std::chrono::milliseconds(100);

}  // namespace

thread_local CIoWorker::Run* CIoWorker::s_threadRun = nullptr;
thread_local const CIoWorker* CIoWorker::s_threadOwner = nullptr;

CIoWorker::CIoWorker(CKTVCommand& engine, std::atomic<int>& connected, Services services,
                     const LinkTiming& timing)
    : m_engine(engine),
      m_connected(connected),
      m_services(std::move(services)),
      m_timing(timing),
      m_direct(std::make_unique<Run>()) {}

CIoWorker::~CIoWorker() {
    std::shared_ptr<Run> run;
    {
        std::lock_guard lock(m_runMutex);
        run = std::move(m_run);
    }
    if (run) {
        run->leaving = true;
        run->events[ExitEvent].set();
        run->resume.set();
        WaitForEnd(*run);
        Retire(std::move(run));
    }
    ReapRetired(true);
}

void CIoWorker::SetView(platform::WindowRef view, bool takesReconnects) {
    std::lock_guard lock(m_viewMutex);
    m_view = std::move(view);
    m_viewTakesReconnects = takesReconnects;
}

// ---- life cycle -------------------------------------------------------------------------------

int CIoWorker::Start() {
    FirmwareRequired = 0;
    if (!HasWorker()) {
        Create();
        SetEvent(FirmwareMode ? FirmwareCycleEvent : NormalCycleEvent);
        Resume();
    }
    if (const auto run = Current()) run->failureReported = false;
    TransferEnabled = 1;
    m_connected = 1;
    return 1;
}

int CIoWorker::Stop(int forget) {
    std::shared_ptr<Run> run = Current();
    bool ended = false;
    if (run) {
        run->leaving = true;
        run->events[ExitEvent].set();
        if (run->awake.load() == 0) run->resume.set();
        if (s_threadRun == run.get()) {
            // Stopped from its own thread (a firmware cycle): it cannot wait for itself.
            TryHalt(*run);
        } else {
            ended = WaitForEnd(*run);
        }
        if (ended && run->thread.joinable()) run->thread.join();
    }
    if (!forget) return 0;

    if (run) {
        // The events of a worker that has not left its loop stay as they are: its exit event
        // is what ends it once it gets on.
        if (ended)
            for (auto& event : run->events) event.reset();
        {
            std::lock_guard lock(m_runMutex);
            if (m_run == run) m_run.reset();
        }
        if (!ended) Retire(std::move(run));
    }
    TransferEnabled = 0;
    m_connected = 0;
    if (m_services.restartWatch) m_services.restartWatch();
    return 1;
}

void CIoWorker::Create() {
    if (const auto old = Current()) {
        old->leaving = true;
        old->events[ExitEvent].set();
        old->resume.set();
        const bool ended = WaitForEnd(*old);
        if (ended && old->thread.joinable()) old->thread.join();
        {
            std::lock_guard lock(m_runMutex);
            m_run.reset();
        }
        if (!ended) Retire(old);
    }
    ReapRetired(false);

    auto run = std::make_shared<Run>();
    run->alive = 1;
    run->awake = 0;  // created suspended: it waits for Resume
    Run* const raw = run.get();
    run->thread = std::thread([this, raw] { WorkerProc(*raw); });
    std::lock_guard lock(m_runMutex);
    m_run = std::move(run);
}

void CIoWorker::ReleaseAfterReconnect() {
    if (const auto run = Current()) run->heldAfterReconnect = false;
}

void CIoWorker::Resume() {
    if (const auto run = Current(); run && run->awake.load() == 0) run->resume.set();
}

void CIoWorker::Suspend() {
    SetEvent(SuspendEvent);
}

bool CIoWorker::HasWorker() const {
    std::lock_guard lock(m_runMutex);
    return m_run != nullptr;
}

int CIoWorker::IsAlive() const {
    const auto run = Current();
    return run ? run->alive.load() : 0;
}

int CIoWorker::IsAwake() const {
    const auto run = Current();
    return run ? run->awake.load() : 1;
}

void CIoWorker::SetEvent(Event event) {
    if (s_threadOwner == this && s_threadRun) {
        s_threadRun->events[event].set();
    } else if (const auto run = Current()) {
        run->events[event].set();
    }
}

void CIoWorker::ResetEvent(Event event) {
    if (s_threadOwner == this && s_threadRun) {
        s_threadRun->events[event].reset();
    } else if (const auto run = Current()) {
        run->events[event].reset();
    }
}

std::string CIoWorker::StateText() const {
    const auto run = Current();
    if (!run) return "no worker";
    const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
    return "worker alive " + flag(run->alive.load() != 0) + ", awake " +
           flag(run->awake.load() != 0) + ", held after reconnect " +
           flag(run->heldAfterReconnect.load()) + ", failure reported " +
           flag(run->failureReported.load()) + ", halted " + flag(run->halted.load()) +
           ", waiting on another thread " + std::to_string(run->outside.load()) + " (call " +
           std::to_string(run->callNumber.load()) + "), ended " + flag(run->ended.isSet());
}

bool CIoWorker::IsEventSet(Event event) const {
    if (s_threadOwner == this && s_threadRun) return s_threadRun->events[event].isSet();
    const auto run = Current();
    return run && run->events[event].isSet();
}

std::shared_ptr<CIoWorker::Run> CIoWorker::Current() const {
    std::lock_guard lock(m_runMutex);
    return m_run;
}

CIoWorker::Run& CIoWorker::Context() const {
    if (s_threadOwner == this && s_threadRun) return *s_threadRun;
    return *m_direct;
}

// ---- stopping ---------------------------------------------------------------------------------

bool CIoWorker::WaitForEnd(Run& run) {
    using Steady = std::chrono::steady_clock;
    bool watching = false;
    unsigned seen = 0;
    Steady::time_point since;
    // Keeps the engine's synchronous message flowing while the worker finishes its cycle.
    platform::waitServicingSends([&] {
        if (run.ended.isSet()) return true;
        s_stopLooks.fetch_add(1);
        if (run.outside.load() == 0) {
            watching = false;
            return false;
        }
        // The worker waits on others. If it stays in the same call, what it waits for is held
        // by this thread further up its stack (a handler of the engine's message that stops the
        // worker, or a caller holding the queue or model lock): waiting longer would never end.
        const unsigned number = run.callNumber.load();
        const auto now = Steady::now();
        if (!watching || number != seen) {
            watching = true;
            seen = number;
            since = now;
            return false;
        }
        return now - since >= kStuckCallGrace && TryHalt(run);
    });
    return run.ended.isSet();
}

bool CIoWorker::TryHalt(Run& run) {
    std::unique_lock lock(run.ioMutex, std::try_to_lock);
    if (!lock.owns_lock()) return false;  // a transport call is under way: it will end soon
    run.halted = true;
    return true;
}

void CIoWorker::Retire(std::shared_ptr<Run> run) {
    if (!run || !run->thread.joinable()) return;
    std::lock_guard lock(m_runMutex);
    m_retired.push_back(std::move(run));
}

void CIoWorker::ReapRetired(bool wait) {
    std::vector<std::shared_ptr<Run>> retired;
    {
        std::lock_guard lock(m_runMutex);
        retired.swap(m_retired);
    }
    std::vector<std::shared_ptr<Run>> keep;
    for (auto& run : retired) {
        if (wait && !run->ended.isSet()) platform::waitServicingSends(run->ended);
        if (run->ended.isSet()) {
            run->thread.join();
        } else {
            keep.push_back(std::move(run));
        }
    }
    std::lock_guard lock(m_runMutex);
    for (auto& run : keep) m_retired.push_back(std::move(run));
}

// ---- the worker's loop ------------------------------------------------------------------------

void CIoWorker::WorkerProc(Run& run) {
    s_threadRun = &run;
    s_threadOwner = this;
    WaitWhileSuspended(run);  // created suspended
    std::array<platform::ManualResetEvent*, EventCount> events{};
    for (int i = 0; i < EventCount; ++i) events[static_cast<std::size_t>(i)] = &run.events[i];
    for (;;) {
        run.alive = 1;
        run.awake = 1;
        const int signalled = platform::waitAny(
            std::span<platform::ManualResetEvent* const>(events), m_timing.workerWaitMs);
        if (signalled == ExitEvent) break;
        switch (signalled) {
            case SuspendEvent:
                run.awake = 0;
                WaitWhileSuspended(run);
                break;
            case FirmwareCycleEvent:
                FirmwareStep(run);
                break;
            case NormalCycleEvent:
                NormalStep(run);
                break;
            default:  // the wait timed out
                break;
        }
    }
    run.alive = 0;
    s_threadRun = nullptr;
    s_threadOwner = nullptr;
    run.ended.set();
}

void CIoWorker::WaitWhileSuspended(Run& run) {
    // Exit wins over suspension: a worker that suspended itself just as a stop came still ends.
    if (platform::waitAny({&run.events[ExitEvent], &run.resume}, platform::WaitForever) == 1)
        run.resume.reset();
}

void CIoWorker::NormalStep(Run& run) {
    if (UpdatePaused || FirmwareRequired) {
        // The event stays set: yield briefly instead of spinning on it.
        Pause(run, m_timing.cyclePauseMs);
        return;
    }
    if (run.failureReported) {
        Pause(run, m_timing.transportDownPauseMs);
        return;
    }
    switch (LinkType.load()) {
        case 1:
            RunUsbCycle(run);
            break;
        case 2:
            if (NetLinkUp) {
                RunNetCycle(run);
            } else {
                Pause(run, m_timing.transportDownPauseMs);
            }
            break;
        default:
            break;
    }
    Pause(run, m_timing.cyclePauseMs);
}

void CIoWorker::FirmwareStep(Run& run) {
    if (FirmwareDone) {
        run.events[FirmwareCycleEvent].reset();  // the worker only waits from now on
        return;
    }
    const int linkType = LinkType.load();
    const bool up = (linkType == 1 && TransferEnabled) || (linkType == 2 && NetLinkUp);
    if ((linkType == 1 || linkType == 2) && !up) {
        Pause(run, m_timing.transportDownPauseMs);
    } else if (up && m_services.firmwareCycle) {
        m_services.firmwareCycle(*this, linkType);
    } else {
        Pause(run, m_timing.cyclePauseMs);  // nothing to run: do not spin on the event
    }
}

// ---- shared by both cycles --------------------------------------------------------------------

double CIoWorker::Now() const {
    return m_services.cycleClockMs ? m_services.cycleClockMs() : platform::Clock::nowMs();
}

double CIoWorker::CycleStart() const {
    return Context().cycleStart;
}

HidReport& CIoWorker::OutputReport() {
    return Context().outputReport;
}

HidReport& CIoWorker::InputReport() {
    return Context().inputReport;
}

void CIoWorker::PostLinkFailed(int lParam) {
    PostLinkFailed(Context(), lParam);
}

bool CIoWorker::Pause(int ms) {
    return Pause(Context(), ms);
}

bool CIoWorker::Leaving() const {
    return Leaving(Context());
}

const std::atomic<bool>* CIoWorker::StopFlag() const {
    return &Context().leaving;
}

bool CIoWorker::Pause(Run& run, int ms) {
    return platform::Clock::sleepMs(ms, run.events[ExitEvent]);
}

bool CIoWorker::Leaving(const Run& run) {
    // The flag comes first: a transport call it ended must not be taken for a failure in the
    // moment before the exit event is set.
    return run.leaving.load() || run.events[ExitEvent].isSet() || run.halted.load();
}

void CIoWorker::PostLinkFailed(Run& run, int lParam) {
    std::lock_guard io(run.ioMutex);
    if (run.halted) return;
    run.failureReported = true;
    platform::WindowRef view;
    {
        std::lock_guard lock(m_viewMutex);
        view = m_view;
    }
    // Posted under the transport lock, so that nothing is posted once a stop has halted the run.
    view.postMessage(WM_LINK_FAILED, 0, lParam);
}

void CIoWorker::PostToView(Run& run, unsigned msg, platform::WPARAM wParam,
                           platform::LPARAM lParam) {
    std::lock_guard io(run.ioMutex);
    if (run.halted) return;
    platform::WindowRef view;
    {
        std::lock_guard lock(m_viewMutex);
        view = m_view;
    }
    view.postMessage(msg, wParam, lParam);
}

void CIoWorker::QueueChangeScanFrame(Run& run) {
    if (!m_services.changeScan) return;
    OutsideCall call(run);
    // The frame is built and queued under one hold of the queue lock, and only into a queue that
    // is still empty. A read-back the view queues meanwhile so lies wholly after the frame (the
    // change reaches the processor before it is read) or wholly before the scan (which then waits
    // for the queue to run empty again). Built first and queued behind a read-back, the frame
    // would set the processor after the read had put the old value in the image.
    std::lock_guard queue(QueueLock());
    if (m_engine.GetHead() != nullptr) return;
    if (std::unique_ptr<CSendData> frame = m_services.changeScan())
        m_engine.Enqueue(std::move(frame));
}
