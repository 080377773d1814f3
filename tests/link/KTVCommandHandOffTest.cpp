// The one synchronous message: the engine, running on a worker thread, sends
// WM_DEVICE_SETTINGS_READ after system units 6 and 7 and waits for the view's handler. The
// user-interface thread services it while it waits for the worker to stop, and the handler finds
// nothing of the engine, the queue or the model locked.
#include "EngineTestSupport.h"

#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "model/DeviceImage.h"
#include "model/ParameterImage.h"
#include "tests/support/WaitScale.h"

#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

using namespace enginetest;

namespace {

TEST(EngineHandOff, SettingsReadIsHandledOnTheUiThreadWhileItWaitsForTheWorker) {
    InitParameterModel();
    HandshakePending.store(0);
    MessageRecorder view;
    CKTVCommand engine;
    engine.SetOwner(view.ref());

    constexpr int Cycles = 40;
    std::atomic<int> handled{0};
    std::atomic<bool> workerSawHandlerFirst{true};
    std::vector<std::string> problems;  // user-interface thread only

    view.handler = [&](const Message& m) {
        if (m.msg != WM_DEVICE_SETTINGS_READ) return;
        if (!m.onUiThread) problems.push_back("handler off the user-interface thread");
        // What the view's handler does: read the units, queue a write, maybe touch the engine.
        if (!QueueLock().try_lock()) {
            problems.push_back("queue lock held during the send");
        } else {
            QueueLock().unlock();
        }
        std::unique_lock model(ModelMutex(), std::try_to_lock);
        if (!model.owns_lock()) {
            problems.push_back("model lock held during the send");
        } else {
            const std::uint8_t want = m.wParam == 0 ? 0x60 : 0x70;
            const std::uint8_t got =
                m.wParam == 0 ? DeviceSystemUnits.Unit(6)[0] : SystemUnit7.speakerType[0];
            if (got != want) problems.push_back("unit not stored before the send");
            model.unlock();
        }
        if (engine.GetCount() == 0) problems.push_back("head removed before the handler ran");
        engine.Enqueue(Request(100));  // the view's name write
        engine.ResetReceiver();
        ++handled;
    };

    std::atomic<bool> finished{false};
    std::thread worker([&] {
        for (int i = 0; i < Cycles; ++i) {
            const std::uint8_t command = i % 2 == 0 ? 6 : 7;
            engine.Enqueue(Request(i + 1));
            const int before = handled.load();
            const auto payload = std::vector<std::uint8_t>(8, command == 6 ? 0x60 : 0x70);
            for (const auto& report : AsReports(Data(0, BlockSystem, command, 0, payload))) {
                HidReport r = report;
                engine.ReceiveUsbReport(r, 65);
            }
            // The send returned: its handler has run.
            if (handled.load() != before + 1) workerSawHandlerFirst = false;
            engine.ClearQueue();
        }
        finished = true;
    });

    // Let the worker get going, then wait for it the way the view stops it: servicing sends.
    QTest::qWait(5);
    const bool done = platform::waitServicingSends([&] { return finished.load(); },
                                                   testsupport::ScaledWaitClockMs(30000));
    if (!done) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished.load(); }, 10000));
    }
    worker.join();
    EXPECT_TRUE(done) << "the wait for the worker ended by itself";
    EXPECT_EQ(handled.load(), Cycles);
    EXPECT_TRUE(workerSawHandlerFirst.load());
    EXPECT_TRUE(problems.empty()) << problems.front();
    // Both units arrive as sent messages with wParam 0 (unit 6) and 1 (unit 7), in turn.
    int i = 0;
    for (const auto& m : view.Take()) {
        ASSERT_EQ(m.msg, WM_DEVICE_SETTINGS_READ);
        EXPECT_EQ(m.wParam, static_cast<platform::WPARAM>(i++ % 2));
    }
    EXPECT_EQ(i, Cycles);
}

TEST(EngineHandOff, AStopRequestedWhileASendIsPendingStillCompletes) {
    InitParameterModel();
    HandshakePending.store(0);
    MessageRecorder view;
    CKTVCommand engine;
    engine.SetOwner(view.ref());
    std::atomic<bool> sending{false};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        engine.Enqueue(Request(1));
        sending = true;
        engine.ReceiveBytes(Data(0, BlockSystem, 7, 0, std::vector<std::uint8_t>(8, 3)));
        finished = true;
    });
    // The user-interface thread only starts waiting once the worker is (about to be) blocked in
    // its send: the send is already pending when the wait begins.
    while (!sending.load()) std::this_thread::yield();
    QThread::msleep(20);
    const bool done = platform::waitServicingSends([&] { return finished.load(); },
                                                   testsupport::ScaledWaitClockMs(30000));
    if (!done) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished.load(); }, 10000));
    }
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(engine.GetCount(), 0);
    ASSERT_EQ(view.received.size(), 1u);
    EXPECT_EQ(view.received[0].msg, WM_DEVICE_SETTINGS_READ);
    EXPECT_EQ(view.received[0].wParam, 1u);
}

}  // namespace
