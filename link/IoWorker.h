#pragma once
// The I/O worker: the one background thread per connection that carries all traffic with the
// processor. In its normal cycle it transmits the head of the request queue, reads the reply into
// the command engine and, when the queue is empty, asks the change scan for the next changed unit
// (USB HID: IoWorkerUsb.cpp; TCP: IoWorkerNet.cpp). During a firmware update the same thread runs
// the firmware cycle, which the firmware code hands in.
//
// The worker waits, at most workerWaitMs, on four manual-reset events: exit, suspend, firmware
// cycle and normal cycle; the lowest signalled one wins, and a cycle event stays signalled, so its
// cycle repeats until the event is reset. The main view owns one CIoWorker and delegates its
// worker members to it (StartIoWorker -> Start, StopIoWorker -> Stop, ...).
//
// Threads. Start, Stop, Create, Resume and Suspend belong to the user-interface thread. The cycle
// members run on the worker's thread; called on any other thread (tests) they run in a context of
// their own that no Stop ever halts.
//
// Stopping never hangs and never deadlocks:
//  - exit wins over suspend, also while the worker is suspended;
//  - every wait of the worker ends at the stop: report reads in short slices, pauses and the long
//    wait of the network module's reset at the exit event; network sends, receives (the normal
//    cycle's and every firmware command's) and connects at the stop flag (StopFlag), which they
//    look at every few ms. So a stop waits a few ms for the worker, whatever the processor does;
//    the stopping thread never touches the worker's socket;
//  - Stop services the engine's synchronous messages (WM_DEVICE_UNIT_READ,
//    WM_DEVICE_SETTINGS_READ) while it waits;
//  - when the worker cannot get on because the stopping thread itself holds what it needs (Stop
//    called from the handler of that very message, or with the queue or model lock held), Stop
//    halts the worker's transport instead of waiting: no report, byte or failure message leaves the
//    worker after Stop has returned, and the thread is joined later (by a later Create or by the
//    destructor).
//
// After the worker has reported a lost link (WM_LINK_FAILED) it makes no further transfers until
// it is started again, so one loss gives one message however slowly the view reacts.
#include "link/KTVCommand.h"
#include "link/LinkTiming.h"
#include "model/SendData.h"
#include "platform/HidDevice.h"
#include "platform/Sync.h"
#include "platform/Window.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CNet_Socket;

// Clears the USB link's counters; the USB close code calls it. Nothing reads them any more.
void ResetLinkCountersA();

class CIoWorker {
public:
    // The four events, in the order the worker looks at them.
    enum Event { ExitEvent = 0, SuspendEvent = 1, FirmwareCycleEvent = 2, NormalCycleEvent = 3 };
    static constexpr int EventCount = 4;
    // The exit code the worker's loop ends with.
    static constexpr int ExitCode = 100;

    // The next changed unit as a frame (CKTV_Data::SendNextChange), or null.
    using ChangeScan = std::function<std::unique_ptr<CSendData>()>;
    // One firmware-transfer cycle for link type 1 (USB) or 2 (network); runs on the worker thread,
    // where it may use the cycle members below (FeedUsbReport, SetEvent, PostLinkFailed, Pause,
    // Leaving, ...). Where it waits, it should end the wait once Leaving() is true.
    using FirmwareCycle = std::function<void(CIoWorker& worker, int linkType)>;

    struct Services {
        platform::HidDevice* hid = nullptr;  // the USB transport (the view's device)
        CNet_Socket* net = nullptr;          // the network transport
        ChangeScan changeScan;
        // Opens DevicePath again when the device is found closed as a write is due (the view's
        // OpenUsbDevice); 1 on success. Runs on the worker thread with the transport held, so it
        // must not queue requests or wait on the user-interface thread. Without it the reopen
        // fails.
        std::function<int()> openUsbDevice;
        FirmwareCycle firmwareCycle;
        // Turns the network watchdog on again after a stop that forgets the worker (the view's
        // CNet_Socket::StartWatch).
        std::function<void()> restartWatch;
        // The clock the cycle limits are measured with, in ms (default: platform::Clock::nowMs).
        // A test that runs the USB side on a fake device's virtual clock hands in that clock.
        std::function<double()> cycleClockMs;
    };

    // `connected` is the view's flag that a link is open (CLTM372View::m_bConnected): Start sets
    // it, Stop with forget clears it, and the network cycle reads it.
    CIoWorker(CKTVCommand& engine, std::atomic<int>& connected, Services services,
              const LinkTiming& timing = LinkTiming{});
    // Stops the worker (forgetting it) and joins every thread it started.
    ~CIoWorker();
    CIoWorker(const CIoWorker&) = delete;
    CIoWorker& operator=(const CIoWorker&) = delete;

    // The window told about a lost link and the network module's reset (the view);
    // `takesReconnects`: it answers WM_NET_RECONNECTED with ReleaseAfterReconnect, so the worker
    // holds its sends after its own reconnect until then; it is also told at once when the
    // network worker finds its connection dead and bridges it (WM_NET_QUIET).
    void SetView(platform::WindowRef view, bool takesReconnects = false);

    // ---- Life cycle (user-interface thread) ----

    // FirmwareRequired := 0. Without a worker: creates one, signals the firmware-cycle event when
    // FirmwareMode is set, else the normal-cycle event, and resumes it; with a worker no event is
    // touched. Then TransferEnabled := 1, connected := 1. Returns 1.
    int Start();
    // Ends the worker's loop (see above). forget 0 (program exit): returns 0 and keeps the worker,
    // so a later Start creates none. forget 1: forgets the worker, resets its events, clears
    // TransferEnabled and connected, turns the watchdog on again and returns 1.
    int Stop(int forget);
    // A new worker with four fresh events, created suspended (alive 1, awake 0). A worker that is
    // already there is stopped first.
    void Create();
    // Lets a suspended worker go on (also the first run of a created one).
    void Resume();
    // Sets the suspend event: the worker suspends itself at its next wait. As with the firmware
    // cycle's own use of the event, only a stop ends that state for good (the event stays set).
    void Suspend();

    bool HasWorker() const;
    // 1 while the worker's loop runs (workerAlive); 0 without a worker.
    int IsAlive() const;
    // 0 while the worker is suspended or not yet resumed (workerAwake); 1 without a worker.
    int IsAwake() const;
    // Where the current worker stands, in one line for a failure report: alive, awake, held
    // after its own reconnect, lost link reported, halted, waiting on another thread, ended.
    std::string StateText() const;

    // Events of the worker (on the worker thread: its own; elsewhere: the current worker's).
    // Without a worker they do nothing and read as not set.
    void SetEvent(Event event);
    void ResetEvent(Event event);
    bool IsEventSet(Event event) const;

    // ---- Cycles (worker thread) ----

    // CycleStart := now; UsbWriteRequest; when that returns 1, UsbReadReply.
    void RunUsbCycle();
    // 1 when the head frame went out completely and its reply must be read.
    int UsbWriteRequest();
    // 1 when the reply was taken (or the read timed out and the failure was reported), 0 when
    // the cycle was abandoned.
    int UsbReadReply();
    // Hands the input report to the engine (CKTVCommand::ReceiveUsbReport).
    int FeedUsbReport(int n);

    // CycleStart := now; NetSendRequest; when that returns 1, NetReceiveReply.
    void RunNetCycle();
    // 1 when the head was sent and its reply must be read.
    int NetSendRequest();
    int NetReceiveReply();
    // WM_NET_DATA: lParam bytes of NetRxBuffer to the engine (nothing for 0).
    void OnNetData(platform::LPARAM lParam);

    // The cycle clock at the start of the current cycle, in ms.
    double CycleStart() const;
    // The worker's 65-byte report buffers (byte 0 the report id).
    HidReport& OutputReport();
    HidReport& InputReport();
    // Posts WM_LINK_FAILED (0, lParam) to the view, unless the worker has been halted; the worker
    // then makes no further transfers until it is started again.
    void PostLinkFailed(int lParam);
    // Pauses the worker for ms clock milliseconds; true when the exit event ended the pause.
    bool Pause(int ms);
    // True once the worker has been told to exit or has been halted.
    bool Leaving() const;
    // The flag a stop sets at once, for the calling worker thread's run: every network call the
    // worker makes (its sends and receives, and the reconnects' pings and connects, in the normal
    // and the firmware cycle) is handed it, so that a stop ends the call instead of waiting for
    // it. Written by the stopping thread only; the worker reads it.
    const std::atomic<bool>* StopFlag() const;

    const LinkTiming& Timing() const { return m_timing; }

    // After a drop the worker bridged by its own reconnect (WM_NET_RECONNECTED) it sends nothing
    // until a view that takes reconnects (SetView) has taken the message and queued what goes out
    // first: a processor that
    // restarted meanwhile is read back before any of the editor's changes reach it. The worker
    // sets the hold as it posts the message; the view (user-interface thread) lets go here, and
    // a new worker starts without it.
    void ReleaseAfterReconnect();

    // How many times, in this process so far, a stop has looked for a worker that had not left
    // its loop yet: the stopping thread looks about once a millisecond, so a stop that waits one
    // of the worker's 20 ms slices counts some twenty. Only the stopping thread adds to it (Stop,
    // Create and the destructor, as they wait for the worker); tests read it to bound a stop by
    // what it waited for rather than by real time, which a busy machine stretches (the looks
    // themselves grow no more numerous when the machine is slow, only further apart).
    static long StopLooks() { return s_stopLooks.load(); }

private:
    // One worker thread and everything that belongs to it alone: a stopped worker that could not
    // be joined yet keeps its own events and flags while a new one runs.
    struct Run {
        std::array<platform::ManualResetEvent, EventCount> events;
        platform::ManualResetEvent resume;  // lets a suspended worker go on
        platform::ManualResetEvent ended;   // set as the thread leaves its loop
        std::atomic<int> alive{0};
        std::atomic<int> awake{1};
        // A lost link has been reported: no more transfers until the next Start.
        std::atomic<bool> failureReported{false};
        // Set with the exit event: ends a connect of the worker's at once.
        std::atomic<bool> leaving{false};
        // Set by the worker as it tells the view of its own reconnect; cleared by the view once it
        // has decided what goes out next (ReleaseAfterReconnect).
        std::atomic<bool> heldAfterReconnect{false};

        // Transport calls hold ioMutex and check halted under it; a halt taken under the same
        // lock therefore ends all transport use of this run.
        std::mutex ioMutex;
        std::atomic<bool> halted{false};

        // Set while the worker waits on something another thread may hold (the queue lock, the
        // model lock, a message handler); callNumber tells one such call from the next.
        std::atomic<int> outside{0};
        std::atomic<unsigned> callNumber{0};

        double cycleStart = 0;  // worker thread only
        HidReport outputReport{};
        HidReport inputReport{};
        std::thread thread;
    };
    // Marks a call in which the worker may wait on another thread: the queue lock, the model
    // lock (change scan, reply dispatch) or a message handler the engine sends to.
    class OutsideCall {
    public:
        explicit OutsideCall(Run& run) : m_run(run) {
            m_run.callNumber.fetch_add(1);
            m_run.outside.fetch_add(1);
        }
        ~OutsideCall() { m_run.outside.fetch_sub(1); }
        OutsideCall(const OutsideCall&) = delete;
        OutsideCall& operator=(const OutsideCall&) = delete;

    private:
        Run& m_run;
    };

    static inline std::atomic<long> s_stopLooks{0};
    static thread_local Run* s_threadRun;
    static thread_local const CIoWorker* s_threadOwner;

    // The run the calling thread works in: its own on a worker thread, else m_direct.
    Run& Context() const;
    std::shared_ptr<Run> Current() const;

    void WorkerProc(Run& run);
    void WaitWhileSuspended(Run& run);
    void NormalStep(Run& run);
    void FirmwareStep(Run& run);
    // Waits, servicing sends, until the run has ended or cannot end without the calling thread
    // (then halts its transport). True when it ended.
    bool WaitForEnd(Run& run);
    static bool TryHalt(Run& run);
    void Retire(std::shared_ptr<Run> run);
    void ReapRetired(bool wait);
    double Now() const;

    // USB (IoWorkerUsb.cpp)
    void RunUsbCycle(Run& run);
    int UsbWriteRequest(Run& run);
    int UsbReadReply(Run& run);
    int FeedUsbReport(Run& run, int n);
    enum class ReadOutcome { Report, TimedOut, Failed, Cancelled };
    // Waits up to waitMs for one input report, in short slices so that a stop or a removed
    // device ends the wait soon.
    ReadOutcome ReadReport(Run& run, int waitMs);
    // The processor asked for the head again (and the mark is taken off the head).
    bool TakeResendMark(Run& run);
    // The head had answers meant for other requests since it went out (the engine's count is
    // taken).
    bool TakeStrayAnswers(Run& run);

    // Network (IoWorkerNet.cpp)
    void RunNetCycle(Run& run);
    int NetSendRequest(Run& run);
    int NetReceiveReply(Run& run);
    int NetReconnect(Run& run);
    // Tells a view that takes reconnects that the connection is dead (WM_NET_QUIET).
    void PostQuiet(Run& run);
    void FinishLongWait(Run& run, const CSendData* item, const std::vector<std::uint8_t>& frame);

    void QueueChangeScanFrame(Run& run);
    void PostLinkFailed(Run& run, int lParam);
    void PostToView(Run& run, unsigned msg, platform::WPARAM wParam, platform::LPARAM lParam);
    static bool Pause(Run& run, int ms);
    static bool Leaving(const Run& run);

    CKTVCommand& m_engine;
    std::atomic<int>& m_connected;
    const Services m_services;
    const LinkTiming m_timing;

    mutable std::mutex m_viewMutex;
    platform::WindowRef m_view;
    std::atomic<bool> m_viewTakesReconnects{false};

    // The current worker and the ones stopped without being joined. Changed only by the
    // controlling thread; read under the lock by the others.
    mutable std::mutex m_runMutex;
    std::shared_ptr<Run> m_run;
    std::vector<std::shared_ptr<Run>> m_retired;

    // The context of cycle members called on a thread that is not a worker.
    std::unique_ptr<Run> m_direct;
};
