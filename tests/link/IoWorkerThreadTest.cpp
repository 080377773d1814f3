// The I/O worker's thread: start, stop, suspension, the cycle events and pause flags, one
// failure report per lost link, and stops that must return while the worker is inside the
// engine's synchronous message to the view.
#include "tests/link/WorkerTestSupport.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace workertest;

namespace {

class WorkerThread : public ::testing::Test {
protected:
    void SetUp() override { LinkType = 1; }
    LinkFlags flags;
};

// Unit 6 of the processor's settings: its reply is the message the engine sends synchronously.
std::unique_ptr<CSendData> SpeakerSettingsRead() {
    return BuildSystemReadFrame(6, 0);
}

void AnswerWithSettings(UsbBench& bench) {
    bench.onRequest = [](const std::vector<std::uint8_t>& f, platform::FakeHidDevice& d) {
        QueueReply(d, ReplyTo(f, CKTVCommand::ReplyData, {1, 2, 3, 4, 5, 6, 7, 8}));
    };
}

}  // namespace

TEST_F(WorkerThread, StartRunsTheNormalCycleAndAStopThatForgetsEndsIt) {
    UsbBench bench;
    bench.AnswerEverything();
    EXPECT_FALSE(bench.worker->HasWorker());
    EXPECT_EQ(bench.worker->IsAwake(), 1);

    EXPECT_EQ(bench.worker->Start(), 1);
    EXPECT_TRUE(bench.worker->HasWorker());
    EXPECT_EQ(TransferEnabled.load(), 1);
    EXPECT_EQ(bench.connected.load(), 1);
    EXPECT_TRUE(bench.worker->IsEventSet(CIoWorker::NormalCycleEvent));
    EXPECT_FALSE(bench.worker->IsEventSet(CIoWorker::FirmwareCycleEvent));
    ASSERT_TRUE(WaitFor([&] { return bench.RequestCount() >= 3; })) << "idle status polling runs";
    EXPECT_EQ(bench.worker->IsAlive(), 1);
    EXPECT_EQ(bench.worker->IsAwake(), 1);

    // A second start while the worker exists touches no event.
    bench.worker->ResetEvent(CIoWorker::NormalCycleEvent);
    bench.worker->Start();
    EXPECT_FALSE(bench.worker->IsEventSet(CIoWorker::NormalCycleEvent));
    bench.worker->SetEvent(CIoWorker::NormalCycleEvent);

    EXPECT_EQ(bench.worker->Stop(1), 1);
    EXPECT_FALSE(bench.worker->HasWorker());
    EXPECT_EQ(bench.worker->IsAlive(), 0);
    EXPECT_EQ(bench.worker->IsAwake(), 1);
    EXPECT_EQ(TransferEnabled.load(), 0);
    EXPECT_EQ(bench.connected.load(), 0);
    EXPECT_EQ(bench.watchRestarts.load(), 1);
    const auto sent = bench.device.writtenReports().size();
    Settle(30);
    EXPECT_EQ(bench.device.writtenReports().size(), sent) << "nothing moves after the stop";
    EXPECT_EQ(CountOf(bench.view.Take(), WM_LINK_FAILED), 0);
}

TEST_F(WorkerThread, AStopAtExitKeepsTheWorkerSoNoLaterStartCreatesOne) {
    UsbBench bench;
    bench.AnswerEverything();
    bench.worker->Start();
    ASSERT_TRUE(WaitFor([&] { return bench.scans.load() >= 1; }));
    EXPECT_EQ(bench.worker->Stop(0), 0);
    EXPECT_TRUE(bench.worker->HasWorker());
    EXPECT_EQ(bench.worker->IsAlive(), 0);
    EXPECT_EQ(bench.watchRestarts.load(), 0);
    const int scans = bench.scans.load();
    bench.worker->Start();
    Settle(30);
    EXPECT_EQ(bench.scans.load(), scans);
    EXPECT_EQ(bench.worker->IsAlive(), 0);
}

TEST_F(WorkerThread, InFirmwareModeTheFirmwareCycleRunsUntilTheTransferIsDone) {
    UsbBench bench;
    FirmwareMode = 1;
    bench.worker->Start();
    EXPECT_TRUE(bench.worker->IsEventSet(CIoWorker::FirmwareCycleEvent));
    EXPECT_FALSE(bench.worker->IsEventSet(CIoWorker::NormalCycleEvent));
    ASSERT_TRUE(WaitFor([&] { return bench.firmwareCycles.load() >= 2; }));
    EXPECT_EQ(bench.lastFirmwareLinkType.load(), 1);
    EXPECT_EQ(bench.scans.load(), 0) << "no normal cycle ran";

    FirmwareDone = 1;
    ASSERT_TRUE(WaitFor([&] { return !bench.worker->IsEventSet(CIoWorker::FirmwareCycleEvent); }));
    const int cycles = bench.firmwareCycles.load();
    Settle(30);
    EXPECT_EQ(bench.firmwareCycles.load(), cycles) << "once done, the worker only waits";
    bench.worker->Stop(1);
}

TEST_F(WorkerThread, PauseFlagsHoldEveryTransferUntilTheyClear) {
    // The flag is raised from inside a request, so the cycle under way is the one that sent it,
    // however far the worker has got: nothing may be written after it. (Declared before the
    // bench, whose worker uses them until it is joined.)
    std::atomic<bool> raise{false};
    std::atomic<std::size_t> held{0};
    UsbBench bench;
    bench.AnswerEverything();
    const auto answer = bench.onRequest;
    bench.onRequest = [&, answer](const std::vector<std::uint8_t>& frame,
                                  platform::FakeHidDevice& d) {
        answer(frame, d);
        if (!raise.exchange(false)) return;
        held = d.writtenReports().size();
        FirmwareRequired = 1;
    };
    FirmwareRequired = 1;
    bench.worker->Start();
    EXPECT_EQ(FirmwareRequired.load(), 0) << "a start clears the firmware request";
    ASSERT_TRUE(WaitFor([&] { return bench.RequestCount() >= 1; }));

    raise = true;
    ASSERT_TRUE(WaitFor([&] { return held.load() != 0; }));
    Settle(40);
    EXPECT_EQ(bench.device.writtenReports().size(), held.load());

    // The other flag holds as well (raised first, so that no moment is left without either).
    UpdatePaused = 1;
    FirmwareRequired = 0;
    Settle(40);
    EXPECT_EQ(bench.device.writtenReports().size(), held.load());

    UpdatePaused = 0;
    EXPECT_TRUE(WaitFor([&] { return bench.device.writtenReports().size() > held.load(); }));
    bench.worker->Stop(1);
}

TEST_F(WorkerThread, ASuspendedWorkerStillStops) {
    UsbBench bench;
    bench.AnswerEverything();
    bench.worker->Start();
    ASSERT_TRUE(WaitFor([&] { return bench.scans.load() >= 1; }));
    bench.worker->Suspend();
    ASSERT_TRUE(WaitFor([&] { return bench.worker->IsAwake() == 0; }));
    const auto held = bench.device.writtenReports().size();
    Settle(30);
    EXPECT_EQ(bench.device.writtenReports().size(), held);
    EXPECT_EQ(bench.worker->Stop(1), 1);
    EXPECT_EQ(bench.worker->IsAlive(), 0);

    // One that was created and never resumed.
    bench.worker->Create();
    EXPECT_EQ(bench.worker->IsAwake(), 0);
    EXPECT_EQ(bench.worker->IsAlive(), 1);
    EXPECT_EQ(bench.worker->Stop(1), 1);
    EXPECT_FALSE(bench.worker->HasWorker());
}

TEST_F(WorkerThread, ALostLinkIsReportedOnceHoweverLongTheViewTakes) {
    UsbBench bench;  // nothing answers
    bench.Enqueue(BuildSystemReadFrame(4, 0));
    bench.worker->Start();
    ASSERT_TRUE(WaitFor([&] { return CountOf(bench.view.received, WM_LINK_FAILED) == 1; }));
    Settle(50);  // the view has not reacted yet
    EXPECT_EQ(CountOf(bench.view.Take(), WM_LINK_FAILED), 1);
    EXPECT_EQ(bench.RequestCount(), 1u) << "no transfer after the report";

    // A new start lets transfers run again.
    bench.worker->Start();
    EXPECT_TRUE(WaitFor([&] { return bench.RequestCount() >= 2; }))
        << "the head goes out again, whole";
    bench.worker->Stop(1);
}

TEST_F(WorkerThread, AStopWhileTheSettingsMessageWaitsServicesItAndReturns) {
    UsbBench bench;
    AnswerWithSettings(bench);
    std::atomic<int> handled{0};
    bench.view.handler = [&](const Message& m) {
        if (m.msg != WM_DEVICE_SETTINGS_READ) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a slow handler
        ++handled;
    };
    bench.Enqueue(SpeakerSettingsRead());
    bench.worker->Start();
    // The user-interface thread does not look at its messages until it stops the worker: the
    // reply is read and the worker sits in the synchronous message.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((bench.RequestCount() == 0 || bench.device.pendingReports() != 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(handled.load(), 0);

    EXPECT_EQ(bench.worker->Stop(1), 1);
    EXPECT_EQ(handled.load(), 1) << "the stop delivered the message while it waited";
    EXPECT_FALSE(bench.worker->HasWorker());
    const auto messages = bench.view.Take();
    ASSERT_EQ(CountOf(messages, WM_DEVICE_SETTINGS_READ), 1);
    EXPECT_TRUE(messages[0].sent);
}

TEST_F(WorkerThread, AHandlerOfTheSettingsMessageCanStopTheWorker) {
    UsbBench bench;
    AnswerWithSettings(bench);
    std::atomic<bool> stopReturned{false};
    std::size_t reportsAtStop = 0;
    bench.view.handler = [&](const Message& m) {
        if (m.msg != WM_DEVICE_SETTINGS_READ) return;
        // The worker waits for this handler, and the handler for the worker.
        bench.worker->Stop(1);
        reportsAtStop = bench.device.writtenReports().size();
        stopReturned = true;
    };
    bench.Enqueue(SpeakerSettingsRead());
    bench.Enqueue(SpeakerSettingsRead());
    bench.worker->Start();
    ASSERT_TRUE(WaitFor([&] { return stopReturned.load(); }));
    EXPECT_FALSE(bench.worker->HasWorker());
    EXPECT_EQ(bench.connected.load(), 0);
    Settle(50);
    EXPECT_EQ(bench.device.writtenReports().size(), reportsAtStop)
        << "the stopped worker sends nothing more";
    EXPECT_EQ(CountOf(bench.view.Take(), WM_LINK_FAILED), 0);

    // The link can be started again at once; the old thread is gone by the time the bench is.
    bench.view.handler = nullptr;
    bench.worker->Start();
    EXPECT_TRUE(WaitFor([&] { return bench.device.writtenReports().size() > reportsAtStop; }));
    EXPECT_EQ(bench.worker->Stop(1), 1);
}

TEST_F(WorkerThread, AStopEndsALongReplyWaitSoon) {
    // A reply wait of 50 s of real time (the device's waits follow the program's clock and its
    // scale), which only the stop may cut short.
    LinkTiming timing;
    timing.longReplyWaitMs = static_cast<int>(50000 / platform::Clock::scale());
    UsbBench bench(timing);
    bench.device.setVirtualClock(false);
    auto item = BuildSystemWriteFrame(65, 0);
    item->SetLongWait(1);
    bench.Enqueue(std::move(item));
    bench.worker->Start();
    ASSERT_TRUE(WaitFor([&] { return bench.RequestCount() == 1; }));
    Settle(20);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(bench.worker->Stop(1), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(CountOf(bench.view.Take(), WM_LINK_FAILED), 0) << "a stop is not a lost link";
}

TEST_F(WorkerThread, AStopWithTheQueueLockHeldReturns) {
    UsbBench bench;
    bench.AnswerEverything();
    bench.worker->Start();
    ASSERT_TRUE(WaitFor([&] { return bench.RequestCount() >= 1; }));
    std::size_t reportsAtStop = 0;
    {
        // A caller that stops the link in the middle of queueing a sequence.
        std::lock_guard lock(QueueLock());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the worker waits for it
        EXPECT_EQ(bench.worker->Stop(1), 1);
        reportsAtStop = bench.device.writtenReports().size();
    }
    Settle(30);
    EXPECT_EQ(bench.device.writtenReports().size(), reportsAtStop);
    EXPECT_EQ(CountOf(bench.view.Take(), WM_LINK_FAILED), 0);
}
