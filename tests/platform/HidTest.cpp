#include "platform/Clock.h"
#include "platform/FakeHidDevice.h"
#include "platform/HidApiDevice.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <future>
#include <thread>

using namespace platform;

namespace {

constexpr std::uint16_t kVendor = 0x0483;
constexpr std::uint16_t kProduct = 0x5750;
constexpr std::uint16_t kVersion = 0x0200;

HidReport reportOf(std::initializer_list<std::uint8_t> frameBytes) {
    HidReport r{};
    std::size_t i = 1;
    for (std::uint8_t b : frameBytes) r[i++] = b;
    return r;
}

// A fake on the virtual clock, opened, as the link would hold it.
class FakeHid : public ::testing::Test {
protected:
    void SetUp() override {
        device_.setVirtualClock(true);
        ASSERT_TRUE(device_.open(device_.path()));
    }
    FakeHidDevice device_;
};

}  // namespace

TEST_F(FakeHid, RoundTripsReportsThroughResponder) {
    // Answers each request with its first frame byte plus 0x40, as two reports.
    device_.setResponder([](const HidReport& written, FakeHidDevice& dev) {
        dev.queueReport(reportOf({static_cast<std::uint8_t>(written[1] + 0x40), 1}));
        dev.queueReport(reportOf({static_cast<std::uint8_t>(written[1] + 0x40), 2}));
    });
    HidDevice& hid = device_;  // the link sees only the interface
    HidReport out = reportOf({0x11, 0x22});
    out[64] = 0x99;
    ASSERT_EQ(hid.write(out), HidResult::Ok);

    HidReport in;
    in.fill(0xEE);
    ASSERT_EQ(hid.read(in, 2000), HidResult::Ok);
    EXPECT_EQ(in, reportOf({0x51, 1}));  // byte 0 is the report id 0
    ASSERT_EQ(hid.read(in, 2000), HidResult::Ok);
    EXPECT_EQ(in, reportOf({0x51, 2}));
    EXPECT_EQ(hid.read(in, 2000), HidResult::TimedOut);
    EXPECT_EQ(in, reportOf({0x51, 2}));  // untouched by the time-out

    ASSERT_EQ(device_.writtenReports().size(), 1u);
    EXPECT_EQ(device_.writtenReports()[0], out);
}

TEST_F(FakeHid, RefusesReportIdOtherThanZero) {
    HidReport out = reportOf({1});
    out[0] = 2;
    EXPECT_EQ(device_.write(out), HidResult::Failed);
    EXPECT_TRUE(device_.writtenReports().empty());
}

TEST_F(FakeHid, TimeOutsUseVirtualTime) {
    QElapsedTimer real;
    real.start();
    const std::int64_t start = device_.nowMs();
    HidReport in{};
    EXPECT_EQ(device_.read(in, 2000), HidResult::TimedOut);
    EXPECT_EQ(device_.nowMs() - start, 2000);
    EXPECT_EQ(device_.read(in, 50000), HidResult::TimedOut);  // a long-wait request
    EXPECT_EQ(device_.nowMs() - start, 52000);

    // A slow reply: readable 500 ms after it is queued, not before.
    device_.queueReport(reportOf({7}), 500);
    EXPECT_EQ(device_.read(in, 100), HidResult::TimedOut);
    EXPECT_EQ(device_.nowMs() - start, 52100);
    EXPECT_EQ(device_.read(in, 2000), HidResult::Ok);
    EXPECT_EQ(in, reportOf({7}));
    EXPECT_EQ(device_.nowMs() - start, 52500);  // the read ended when the reply came

    device_.advanceClock(1000);
    EXPECT_EQ(device_.nowMs() - start, 53500);
    EXPECT_LT(real.elapsed(), 2000);  // 53.5 virtual seconds passed in next to no real time
}

TEST_F(FakeHid, LaterReportsNeverOvertakeEarlierOnes) {
    device_.queueReport(reportOf({1}), 300);
    device_.queueReport(reportOf({2}), 0);
    HidReport in{};
    ASSERT_EQ(device_.read(in, 1000), HidResult::Ok);
    EXPECT_EQ(in[1], 1);
    ASSERT_EQ(device_.read(in, 0), HidResult::Ok);
    EXPECT_EQ(in[1], 2);
}

TEST_F(FakeHid, DiscardDropsOnlyReportsAlreadyWaiting) {
    device_.queueReport(reportOf({1}));
    device_.queueReport(reportOf({2}));
    device_.queueReport(reportOf({3}), 200);  // still on its way
    device_.discardInput();
    EXPECT_EQ(device_.pendingReports(), 1u);
    HidReport in{};
    ASSERT_EQ(device_.read(in, 2000), HidResult::Ok);
    EXPECT_EQ(in[1], 3);
}

TEST(FakeHidPresence, EnumerateAndOpenFollowThePlug) {
    FakeHidDevice device(QStringLiteral("fake:1"));
    EXPECT_EQ(device.enumerate(kVendor, kProduct, kVersion), QStringList{"fake:1"});
    EXPECT_TRUE(device.enumerate(kVendor, kProduct, 0x0100).isEmpty());
    EXPECT_TRUE(device.enumerate(kVendor, 0x5751, kVersion).isEmpty());
    EXPECT_FALSE(device.open(QStringLiteral("fake:2")));

    device.setPresent(false);
    EXPECT_TRUE(device.enumerate(kVendor, kProduct, kVersion).isEmpty());
    EXPECT_FALSE(device.open(QStringLiteral("fake:1")));
    EXPECT_FALSE(device.isOpen());

    device.setPresent(true);
    ASSERT_TRUE(device.open(QStringLiteral("fake:1")));
    EXPECT_EQ(device.openCount(), 1);
}

TEST(FakeHidPresence, UnplugBreaksTheOpenHandleUntilReopened) {
    FakeHidDevice device;
    ASSERT_TRUE(device.open(device.path()));
    device.queueReport(reportOf({1}));
    device.setPresent(false);
    HidReport in{};
    EXPECT_EQ(device.read(in, 0), HidResult::Failed);
    EXPECT_EQ(device.write(reportOf({1})), HidResult::Failed);
    EXPECT_TRUE(device.isOpen());  // the handle stays until the link closes it
    device.setPresent(true);
    EXPECT_EQ(device.read(in, 0), HidResult::Failed);  // replugging does not revive the handle
    device.close();
    EXPECT_EQ(device.read(in, 0), HidResult::NotOpen);
    EXPECT_EQ(device.write(reportOf({1})), HidResult::NotOpen);
    ASSERT_TRUE(device.open(device.path()));
    EXPECT_EQ(device.read(in, 0), HidResult::TimedOut);  // the report sent before unplug is gone
}

TEST(FakeHidThreads, ReadWaitsInRealTimeForAnotherThread) {
    FakeHidDevice device;
    ASSERT_TRUE(device.open(device.path()));
    auto sender = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        device.queueReport(reportOf({0x42}));
    });
    HidReport in{};
    // Time-outs are the program's clock: a minute of real time whatever its scale.
    EXPECT_EQ(device.read(in, static_cast<int>(60000 / Clock::scale())), HidResult::Ok);
    EXPECT_EQ(in[1], 0x42);
    sender.get();
}

TEST(FakeHidThreads, ARealTimeOutLastsWhatTheProgramsClockSays) {
    // A thousand seconds of the program's clock at a scale of a millionth: a millisecond of real
    // time. Counted in real milliseconds the wait would last a quarter of an hour.
    ASSERT_TRUE(Clock::setScale(1e-6));
    FakeHidDevice device;
    ASSERT_TRUE(device.open(device.path()));
    const double start = Clock::nowMs();
    auto reader = std::async(std::launch::async, [&] {
        HidReport in{};
        return device.read(in, 1'000'000);
    });
    const bool ended = reader.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!ended) device.close();  // wakes the read, so that the test ends
    EXPECT_TRUE(ended) << "the time-out was taken for real milliseconds";
    EXPECT_EQ(reader.get(), ended ? HidResult::TimedOut : HidResult::NotOpen);
    // It waited its whole time-out on the program's clock all the same.
    EXPECT_GE(Clock::nowMs() - start, 1'000'000);
}

TEST(FakeHidThreads, CloseAndUnplugWakeAWaitingRead) {
    FakeHidDevice device;
    device.setVirtualClock(true);  // a read without limit still waits for the other thread
    ASSERT_TRUE(device.open(device.path()));
    HidReport in{};
    auto reader = std::async(std::launch::async, [&] { return device.read(in, -1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    device.close();
    EXPECT_EQ(reader.get(), HidResult::NotOpen);

    ASSERT_TRUE(device.open(device.path()));
    device.setVirtualClock(false);
    auto reader2 = std::async(std::launch::async, [&] {
        return device.read(in, static_cast<int>(60000 / Clock::scale()));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    device.setPresent(false);
    EXPECT_EQ(reader2.get(), HidResult::Failed);
}

TEST(HidApiDevice, WorksWithoutAnyDevice) {
    HidApiDevice device;
    // Whatever is plugged into this machine, enumeration must not crash and lists only paths.
    const QStringList paths = device.enumerate(kVendor, kProduct, kVersion);
    for (const QString& p : paths) EXPECT_FALSE(p.isEmpty());
    EXPECT_FALSE(device.open(QStringLiteral("/nonexistent/hidraw99")));
    EXPECT_FALSE(device.open(QString()));
    EXPECT_FALSE(device.isOpen());
    HidReport report{};
    EXPECT_EQ(device.write(report), HidResult::NotOpen);
    EXPECT_EQ(device.read(report, 10), HidResult::NotOpen);
    report[0] = 1;
    EXPECT_EQ(device.write(report), HidResult::Failed);
    device.discardInput();
    device.close();
}

TEST(HidApiDevice, EnumeratesFromSeveralThreads) {
    HidApiDevice a;
    HidApiDevice b;
    auto other = std::async(std::launch::async, [&] {
        QStringList last;
        for (int i = 0; i < 20; ++i) last = b.enumerate(kVendor, kProduct, kVersion);
        return last;
    });
    QStringList mine;
    for (int i = 0; i < 20; ++i) mine = a.enumerate(kVendor, kProduct, kVersion);
    EXPECT_EQ(other.get(), mine);
}
