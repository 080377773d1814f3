#pragma once
// Shared pieces of the I/O worker's tests: the link flags put back around each test, the request
// frames a fake HID device has been written, a USB bench (fake device on a virtual clock, engine,
// recording window, worker) and waits that keep the user-interface thread servicing messages.
#include "tests/link/EngineTestSupport.h"
#include "tests/support/WaitScale.h"

#include "link/IoWorker.h"
#include "link/KTVCommand.h"
#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "model/ChangeScanFlags.h"
#include "model/DeviceFrame.h"
#include "model/DeviceOnline.h"
#include "platform/FakeHidDevice.h"

#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace workertest {

using enginetest::Message;
using enginetest::MessageRecorder;

// Every link flag at 0 before and after a test.
class LinkFlags {
public:
    LinkFlags() { Clear(); }
    ~LinkFlags() { Clear(); }
    LinkFlags(const LinkFlags&) = delete;
    LinkFlags& operator=(const LinkFlags&) = delete;

    static void Clear() {
        for (auto* flag :
             {&LinkType, &TransferEnabled, &NetLinkUp, &TransferBusy, &HandshakePending,
              &FirmwareRequired, &FirmwareMode, &FirmwareDone, &UpdatePaused})
            flag->store(0);
        DeviceOnline = 0;
        PresetEdited = 0;
        NameWritePending = 0;
    }
};

// Request frames put back together from written reports: a frame starts a report with
// 89 89 89 EE and runs for its announced length.
class RequestCollector {
public:
    std::optional<std::vector<std::uint8_t>> Feed(const platform::HidReport& report) {
        if (m_expected == 0) {
            if (report[1] != 0x89 || report[2] != 0x89 || report[3] != 0x89 || report[4] != 0xEE)
                return std::nullopt;
            // Frame bytes 12 and 13 (after the sync bytes, F[9] and F[10]) hold the payload count.
            const std::size_t payload = report[1 + 12] | (report[1 + 13] << 8);
            m_expected = 4 + 13 + payload;
            m_frame.clear();
        }
        const std::size_t take = std::min<std::size_t>(64, m_expected - m_frame.size());
        m_frame.insert(m_frame.end(), report.begin() + 1, report.begin() + 1 + take);
        if (m_frame.size() < m_expected) return std::nullopt;
        m_expected = 0;
        return m_frame;
    }

private:
    std::vector<std::uint8_t> m_frame;
    std::size_t m_expected = 0;
};

// A reply frame that answers request `frame` (same slot, block, channel and unit; the request's
// bytes 6 to 9).
inline std::vector<std::uint8_t> ReplyTo(const std::vector<std::uint8_t>& frame, std::uint8_t reply,
                                         std::vector<std::uint8_t> payload = {}) {
    return enginetest::Reply(reply, frame[6], frame[7], frame[8], frame[9], std::move(payload));
}

// Queues a reply as input reports, the first `delayMs` after now on the device's clock.
inline void QueueReply(platform::FakeHidDevice& device, const std::vector<std::uint8_t>& reply,
                       int delayMs = 0) {
    bool first = true;
    for (const HidReport& r : enginetest::AsReports(reply)) {
        device.queueReport(r, first ? delayMs : 0);
        first = false;
    }
}

// Keeps servicing the user-interface thread's messages until done() or timeoutMs real ms.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    return QTest::qWaitFor(done, testsupport::ScaledWaitMs(timeoutMs));
}

// Lets the user-interface thread run for ms real milliseconds.
inline void Settle(int ms) {
    QTest::qWait(ms);
}

inline int CountOf(const std::vector<Message>& messages, unsigned msg) {
    int n = 0;
    for (const Message& m : messages) n += m.msg == msg;
    return n;
}

// The link failures among the messages the window was sent since it was last looked at.
inline std::vector<Message> LinkFailures(MessageRecorder& view) {
    std::vector<Message> failures;
    for (const Message& m : view.Take())
        if (m.msg == WM_LINK_FAILED) failures.push_back(m);
    return failures;
}

// A head the processor answers only as if another request had been made: its send attempts end
// the link once, with the failure a link brought back would meet again at the same write.
struct AnsweredElsewhere {
    using Bytes = std::vector<std::uint8_t>;
    const char* name;
    std::function<std::unique_ptr<CSendData>()> item;
    std::function<Bytes(Bytes)> answer;  // from the request's frame
    int failure;                         // WM_LINK_FAILED's lParam
};

// The acknowledgement of a request with its frame's byte `at` made `value`: another slot,
// channel or unit than the one asked.
inline std::function<AnsweredElsewhere::Bytes(AnsweredElsewhere::Bytes)> AcknowledgedAs(
    std::size_t at, std::uint8_t value) {
    return [at, value](AnsweredElsewhere::Bytes f) {
        f[at] = value;
        return ReplyTo(f, CKTVCommand::ReplyAcknowledge);
    };
}

// A read acknowledged in place of its data, a unit write acknowledged under another unit, and
// the block write that a link's own test has acknowledged elsewhere.
inline std::vector<AnsweredElsewhere> AnsweredElsewhereCases(AnsweredElsewhere blockWrite) {
    return {
        {"a read acknowledged", [] { return BuildBlockReadFrame(0, BlockOutput, 3, true, true); },
         [](AnsweredElsewhere::Bytes f) { return ReplyTo(f, CKTVCommand::ReplyAcknowledge); }, 0},
        {"a unit write acknowledged under another unit",
         [] { return BuildUnitWriteFrame(BlockOutput, 2, 31); }, AcknowledgedAs(9, 0x77),
         LinkFailedWriteAnsweredElsewhere},
        std::move(blockWrite),
    };
}

// The USB side of a link: a fake device on a virtual clock whose every complete request goes to
// `onRequest`, an engine, a recording window for the view and a worker over all of them. The
// worker's cycle clock is the device's, so reply waits and cycle limits are counted in the same
// virtual time and cost no real time.
struct UsbBench {
    platform::FakeHidDevice device;
    MessageRecorder view;
    CKTVCommand engine;
    std::atomic<int> connected{0};

    // Called on the worker's thread for each complete request frame.
    std::function<void(const std::vector<std::uint8_t>& frame, platform::FakeHidDevice& device)>
        onRequest;
    // The change scan; by default a status poll.
    std::function<std::unique_ptr<CSendData>()> scan = [] { return BuildUnitWriteFrame(7, 0, 0); };
    std::atomic<int> scans{0};
    std::atomic<int> reopens{0};
    std::atomic<int> reopenWorks{1};
    std::atomic<int> watchRestarts{0};
    std::atomic<int> firmwareCycles{0};
    std::atomic<int> lastFirmwareLinkType{0};

    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> requests;  // under mutex

    std::unique_ptr<CIoWorker> worker;

    explicit UsbBench(const LinkTiming& timing = LinkTiming{}) {
        device.setVirtualClock(true);
        device.open(device.path());
        device.setResponder([this](const platform::HidReport& r, platform::FakeHidDevice& d) {
            std::optional<std::vector<std::uint8_t>> frame;
            {
                std::lock_guard lock(mutex);
                frame = m_collector.Feed(r);
                if (frame) requests.push_back(*frame);
            }
            if (frame && onRequest) onRequest(*frame, d);
        });
        engine.SetOwner(view.ref());
        CIoWorker::Services s;
        s.hid = &device;
        s.changeScan = [this] {
            ++scans;
            return scan();
        };
        s.openUsbDevice = [this] {
            ++reopens;
            return reopenWorks.load() && device.open(device.path()) ? 1 : 0;
        };
        s.firmwareCycle = [this](CIoWorker& w, int linkType) {
            ++firmwareCycles;
            lastFirmwareLinkType = linkType;
            w.Pause(5);
        };
        s.restartWatch = [this] { ++watchRestarts; };
        s.cycleClockMs = [this] { return static_cast<double>(device.nowMs()); };
        worker = std::make_unique<CIoWorker>(engine, connected, std::move(s), timing);
        worker->SetView(view.ref());
    }

    ~UsbBench() {
        worker.reset();  // joins the threads before the device and the window go
        device.setResponder({});
    }

    std::size_t RequestCount() {
        std::lock_guard lock(mutex);
        return requests.size();
    }
    std::vector<std::vector<std::uint8_t>> Requests() {
        std::lock_guard lock(mutex);
        return requests;
    }

    void Enqueue(std::unique_ptr<CSendData> item) { engine.Enqueue(std::move(item)); }

    // Every request answered with an acknowledgement, or with data for a read.
    void AnswerEverything() {
        onRequest = [](const std::vector<std::uint8_t>& frame, platform::FakeHidDevice& d) {
            const bool read = frame[4] == 0xA2;
            QueueReply(
                d, ReplyTo(frame, read ? CKTVCommand::ReplyData : CKTVCommand::ReplyAcknowledge,
                           read ? std::vector<std::uint8_t>(8, 1) : std::vector<std::uint8_t>{}));
        };
    }

private:
    RequestCollector m_collector;  // under mutex
};

}  // namespace workertest
