// The I/O worker's normal cycle over USB HID, run cycle by cycle on the test's thread against a
// fake device on a virtual clock: what goes out as reports, when replies are read, and which
// waits and limits end the cycle with a lost link.
#include "tests/link/WorkerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace workertest;

namespace {

constexpr std::uint8_t Garbage = 0x55;

platform::HidReport GarbageReport() {
    platform::HidReport r{};
    std::fill(r.begin() + 1, r.end(), Garbage);
    return r;
}

std::unique_ptr<CSendData> VersionRead() {
    return BuildSystemReadFrame(4, 0);
}

std::unique_ptr<CSendData> LongWaitItem() {
    auto item = BuildSystemWriteFrame(65, 0);  // the network module's factory reset
    item->SetLongWait(1);
    return item;
}

class UsbCycle : public ::testing::Test {
protected:
    void SetUp() override {
        LinkType = 1;
        TransferEnabled = 1;
    }
    LinkFlags flags;
};

}  // namespace

TEST_F(UsbCycle, AnIdleLinkAlternatesAScanCycleAndATransferCycle) {
    UsbBench bench;
    bench.AnswerEverything();
    const auto t0 = bench.device.nowMs();

    bench.worker->RunUsbCycle();
    EXPECT_EQ(bench.scans.load(), 1);
    EXPECT_EQ(bench.engine.GetCount(), 1) << "the scan's frame is queued";
    EXPECT_TRUE(bench.device.writtenReports().empty()) << "and not sent in the same cycle";
    EXPECT_EQ(bench.device.nowMs(), t0) << "nothing was read";

    bench.worker->RunUsbCycle();
    EXPECT_EQ(bench.scans.load(), 1);
    ASSERT_EQ(bench.RequestCount(), 1u);
    EXPECT_EQ(bench.Requests()[0][8], 3) << "the status poll (system command 3) went out";
    EXPECT_EQ(bench.engine.GetCount(), 0) << "its reply was read and taken";
    EXPECT_EQ(bench.view.Take().size(), 1u) << "the status table was announced";
}

TEST_F(UsbCycle, ABlockWriteGoesOutAsFiveReportsAndOneReplyIsRead) {
    UsbBench bench;
    bench.AnswerEverything();
    auto item = BuildBlockWriteFrame(0, BlockOutput, 2, true, false);
    const std::vector<std::uint8_t> frame(item->Frame().begin(), item->Frame().end());
    bench.Enqueue(std::move(item));

    bench.worker->RunUsbCycle();

    const auto reports = bench.device.writtenReports();
    ASSERT_EQ(reports.size(), 5u);
    std::vector<std::uint8_t> sent;
    for (const auto& r : reports) {
        EXPECT_EQ(r[0], 0) << "report id";
        sent.insert(sent.end(), r.begin() + 1, r.end());
    }
    ASSERT_GE(sent.size(), frame.size());
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), sent.begin()));
    EXPECT_TRUE(std::all_of(sent.begin() + static_cast<long>(frame.size()), sent.end(),
                            [](std::uint8_t b) { return b == 0; }))
        << "the last report is padded with zeros";
    EXPECT_EQ(bench.engine.GetCount(), 0);
    EXPECT_TRUE(LinkFailures(bench.view).empty());
}

// How each reply shape ends one cycle: when the device's clock stands once the cycle is over and
// whether the link was reported lost.
struct TimeLimitCase {
    const char* name;
    bool longWait;
    // What the processor does with the request.
    std::function<void(const std::vector<std::uint8_t>&, platform::FakeHidDevice&)> reply;
    std::int64_t endsAtMs;  // on the device's clock, from the cycle's start
    bool fails;
};

class UsbTimeLimits : public UsbCycle, public ::testing::WithParamInterface<TimeLimitCase> {};

TEST_P(UsbTimeLimits, EndTheCycleWithAtMostOneFailure) {
    const TimeLimitCase& c = GetParam();
    UsbBench bench;
    bench.onRequest = c.reply;
    bench.Enqueue(c.longWait ? LongWaitItem() : VersionRead());
    const auto t0 = bench.device.nowMs();

    bench.worker->RunUsbCycle();

    EXPECT_EQ(bench.device.nowMs() - t0, c.endsAtMs);
    const auto failures = LinkFailures(bench.view);
    if (c.fails) {
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].wParam, 0u);
        EXPECT_EQ(failures[0].lParam, 0);
        EXPECT_EQ(bench.engine.GetCount(), 1) << "the head stays for the failure handler";
    } else {
        EXPECT_TRUE(failures.empty());
        EXPECT_EQ(bench.engine.GetCount(), 0);
    }
}

namespace {

auto Silent() {
    return [](const std::vector<std::uint8_t>&, platform::FakeHidDevice&) {};
}
auto AnswerAfter(int delayMs) {
    return [delayMs](const std::vector<std::uint8_t>& f, platform::FakeHidDevice& d) {
        const bool read = f[4] == 0xA2;
        QueueReply(d,
                   ReplyTo(f, read ? CKTVCommand::ReplyData : CKTVCommand::ReplyAcknowledge,
                           read ? std::vector<std::uint8_t>(11, 'V') : std::vector<std::uint8_t>{}),
                   delayMs);
    };
}
// Reports that never make a frame, `everyMs` apart, and optionally the reply after them.
auto GarbageEvery(int everyMs, int count, bool thenReply = false) {
    return [=](const std::vector<std::uint8_t>& f, platform::FakeHidDevice& d) {
        for (int i = 1; i <= count; ++i) d.queueReport(GarbageReport(), everyMs * i);
        if (thenReply)
            QueueReply(d, ReplyTo(f, CKTVCommand::ReplyData, std::vector<std::uint8_t>(11)),
                       everyMs * (count + 1));
    };
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, UsbTimeLimits,
    ::testing::Values(
        TimeLimitCase{"NoReplyWithin2000ms", false, Silent(), 2000, true},
        TimeLimitCase{"ReplyAt1999ms", false, AnswerAfter(1999), 1999, false},
        TimeLimitCase{"ReplyAt2001ms", false, AnswerAfter(2001), 2000, true},
        // Reports at 1, 2, 3 and 4 s: the check at 4 s finds the cycle past 3.0 s.
        TimeLimitCase{"NoFrameWithin3s", false, GarbageEvery(1000, 10), 4000, true},
        // A reply that completes after 3.0 s is still taken: the limit applies to reads that
        // complete nothing (reports at 1, 2 and 3 s, the reply at 4 s).
        TimeLimitCase{"ReplyCompletingAfter3s", false, GarbageEvery(1000, 3, true), 4000, false},
        TimeLimitCase{"LongWaitReplyAt40s", true, AnswerAfter(40000), 40000, false},
        TimeLimitCase{"LongWaitNoReplyWithin50s", true, Silent(), 50000, true},
        TimeLimitCase{"LongWaitNoFrameWithin50s", true, GarbageEvery(10000, 10), 60000, true}),
    [](const ::testing::TestParamInfo<TimeLimitCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(UsbCycle, AResendRequestSendsTheHeadAgainOnTheNextCycle) {
    UsbBench bench;
    std::atomic<int> seen{0};
    bench.onRequest = [&](const std::vector<std::uint8_t>& f, platform::FakeHidDevice& d) {
        QueueReply(
            d, ReplyTo(f, ++seen == 1 ? CKTVCommand::ReplyResend : CKTVCommand::ReplyAcknowledge));
    };
    bench.Enqueue(BuildBlockWriteFrame(0, BlockOutput, 6, true, false));
    const auto t0 = bench.device.nowMs();

    bench.worker->RunUsbCycle();
    EXPECT_EQ(bench.device.nowMs(), t0) << "no reply time was waited out";
    EXPECT_TRUE(LinkFailures(bench.view).empty());
    {
        std::lock_guard lock(QueueLock());
        ASSERT_NE(bench.engine.GetHead(), nullptr);
        EXPECT_EQ(bench.engine.GetHead()->GetReadPos(), 0) << "rewound";
        EXPECT_EQ(bench.engine.GetHead()->IsResend(), 0) << "the request was acted on";
    }

    bench.worker->RunUsbCycle();
    const auto requests = bench.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], requests[1]) << "the same frame went out again, whole";
    EXPECT_EQ(bench.engine.GetCount(), 0);
    EXPECT_TRUE(LinkFailures(bench.view).empty());
}

TEST_F(UsbCycle, AHeadThatGetsOnlyOtherRequestsAnswersIsSentAgainThenTheLinkFails) {
    // The processor answers, only never this request: each reply wait after another request's
    // answer sends it again, and its send attempts end the link once. A write so answered ends
    // it saying so: a link brought back would end the same way at its first write.
    const auto rows =
        AnsweredElsewhereCases({"a block write acknowledged under another channel",
                                [] { return BuildBlockWriteFrame(0, BlockOutput, 6, true, false); },
                                AcknowledgedAs(8, 5), LinkFailedWriteAnsweredElsewhere});
    for (const AnsweredElsewhere& row : rows) {
        SCOPED_TRACE(row.name);
        UsbBench bench;
        bench.onRequest = [&row](const AnsweredElsewhere::Bytes& f, platform::FakeHidDevice& d) {
            QueueReply(d, row.answer(f));
        };
        bench.Enqueue(row.item());
        const LinkTiming timing;
        for (int send = 0; send < timing.usbSendAttempts; ++send) {
            bench.worker->RunUsbCycle();
            EXPECT_EQ(bench.engine.GetCount(), 1);
            EXPECT_TRUE(LinkFailures(bench.view).empty()) << send;
        }
        bench.worker->RunUsbCycle();
        const auto failures = LinkFailures(bench.view);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].lParam, row.failure);
        EXPECT_EQ(bench.RequestCount(), static_cast<std::size_t>(timing.usbSendAttempts));
    }
}

TEST_F(UsbCycle, AClosedDeviceIsOpenedAgainAndTheFrameGoesOutWhole) {
    UsbBench bench;
    bench.AnswerEverything();
    bench.Enqueue(BuildBlockWriteFrame(0, BlockOutput, 1, true, false));
    {
        // Part of the frame went out before the device was lost.
        std::lock_guard lock(QueueLock());
        HidReport r{};
        bench.engine.GetHead()->NextChunk(r);
    }
    bench.device.close();

    EXPECT_EQ(bench.worker->UsbWriteRequest(), 0);
    EXPECT_EQ(bench.reopens.load(), 1);
    EXPECT_TRUE(bench.device.isOpen());
    EXPECT_TRUE(bench.device.writtenReports().empty()) << "nothing is sent in the reopening cycle";

    bench.worker->RunUsbCycle();
    EXPECT_EQ(bench.device.writtenReports().size(), 5u) << "all of the frame, from its start";
    EXPECT_EQ(bench.engine.GetCount(), 0);
    EXPECT_TRUE(LinkFailures(bench.view).empty());
}

TEST_F(UsbCycle, ADeviceThatCannotBeOpenedAgainEndsTheLink) {
    UsbBench bench;
    bench.reopenWorks = 0;
    bench.Enqueue(VersionRead());
    bench.device.close();
    bench.worker->RunUsbCycle();
    const auto failures = LinkFailures(bench.view);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].lParam, 0);
    EXPECT_EQ(bench.engine.GetCount(), 1);
}

TEST_F(UsbCycle, ADeviceUnpluggedInsteadOfAReplyEndsTheLinkOnce) {
    UsbBench bench;
    bench.onRequest = [](const std::vector<std::uint8_t>&, platform::FakeHidDevice& d) {
        d.setPresent(false);
    };
    bench.Enqueue(VersionRead());
    const auto t0 = bench.device.nowMs();
    bench.worker->RunUsbCycle();
    EXPECT_EQ(LinkFailures(bench.view).size(), 1u);
    EXPECT_EQ(bench.device.nowMs(), t0) << "a failed read does not wait out the reply time";
}

TEST_F(UsbCycle, WithTransfersDisabledNothingMovesAndNothingIsReported) {
    UsbBench bench;
    bench.AnswerEverything();
    bench.Enqueue(VersionRead());
    TransferEnabled = 0;
    bench.worker->RunUsbCycle();
    bench.worker->RunUsbCycle();
    EXPECT_TRUE(bench.device.writtenReports().empty());
    EXPECT_EQ(bench.scans.load(), 0);
    EXPECT_TRUE(bench.view.Take().empty());
    EXPECT_EQ(bench.engine.GetCount(), 1);
}
