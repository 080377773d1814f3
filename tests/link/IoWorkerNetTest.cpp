// The I/O worker's normal cycle over TCP, run cycle by cycle on the test's thread against a
// scripted loopback server: the send limit, silent receives, replies that never make a frame,
// a failed send and the network module's factory reset.
#include "tests/link/NetTestSupport.h"
#include "tests/link/WorkerTestSupport.h"

#include "link/Net_Socket.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace workertest;

namespace {

const platform::Adapter OnTheSubnet = nettest::adapter("127.0.0.1", "255.0.0.0");
const platform::Adapter OffTheSubnet = nettest::adapter("192.168.9.9", "255.255.255.0");

class NetCycle : public ::testing::Test {
protected:
    void SetUp() override {
        LinkType = 2;
        NetLinkUp = 1;
        fake->setAdapters({OnTheSubnet});
        target =
            std::make_unique<nettest::DeviceTarget>(QStringLiteral("127.0.0.1"), server.port());
    }

    void TearDown() override {
        worker.reset();
        net.reset();
        for (int fd : clients) ::close(fd);
    }

    // Connects as the view does and builds the worker over the socket.
    void Open(const LinkTiming& timing = LinkTiming{}) {
        net = std::make_unique<CNet_Socket>(timing, fake->services(fake));
        net->SetReachable(1);
        ASSERT_EQ(net->Connect(), 1);
        ASSERT_GE(Accept(), 0);
        engine.SetOwner(view.ref());
        CIoWorker::Services s;
        s.net = net.get();
        worker = std::make_unique<CIoWorker>(engine, connected, std::move(s), timing);
        worker->SetView(view.ref());
    }

    // The next connection the worker made (real ms to wait), or -1.
    int Accept(int timeoutMs = 2000) {
        const int fd = server.accept(timeoutMs);
        if (fd >= 0) clients.push_back(fd);
        return fd;
    }

    // True when bytes (or the end of the connection) wait on fd within ms real milliseconds.
    static bool Readable(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) == 1;
    }

    LinkFlags flags;
    nettest::LoopbackServer server;
    std::shared_ptr<nettest::FakeNet> fake = std::make_shared<nettest::FakeNet>();
    std::unique_ptr<nettest::DeviceTarget> target;
    std::unique_ptr<CNet_Socket> net;
    MessageRecorder view;
    CKTVCommand engine;
    std::atomic<int> connected{1};
    std::unique_ptr<CIoWorker> worker;
    std::vector<int> clients;
};

std::vector<std::uint8_t> FrameOf(const CSendData& item) {
    return {item.Frame().begin(), item.Frame().end()};
}

}  // namespace

TEST_F(NetCycle, AnItemWithoutAReplyIsSentTwiceThenTheLinkFails) {
    Open();
    auto item = BuildSystemReadFrame(4, 0);
    const auto frame = FrameOf(*item);
    engine.Enqueue(std::move(item));

    // Each silent receive reconnects (the PC is on the module's subnet) and the item goes out
    // again on the next connection.
    worker->RunNetCycle();
    ASSERT_GE(Accept(), 0) << "reconnected after the first silent receive";
    worker->RunNetCycle();
    ASSERT_GE(Accept(), 0) << "and after the second";
    EXPECT_TRUE(LinkFailures(view).empty());

    worker->RunNetCycle();
    const auto failures = LinkFailures(view);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].lParam, 0);
    EXPECT_EQ(NetLinkUp.load(), 0);
    EXPECT_EQ(engine.GetCount(), 1);

    EXPECT_EQ(nettest::readExactly(clients[0], frame.size()), frame);
    EXPECT_EQ(nettest::readExactly(clients[1], frame.size()), frame);
    EXPECT_FALSE(Readable(clients[2], 20)) << "no third send";

    worker->RunNetCycle();
    EXPECT_TRUE(LinkFailures(view).empty()) << "the failure is reported once";
}

TEST_F(NetCycle, AHeadThatGetsOnlyOtherRequestsAnswersIsSentAgainThenTheLinkFails) {
    // The module is there (it answers), only never this request: each silence after another
    // request's answer sends it again on the same connection, and its send attempts end the
    // link once. No reconnect, which would start the same cycle over. A write so answered ends
    // it saying so: a link brought back would end the same way at its first write.
    const auto rows = AnsweredElsewhereCases(
        {"a block write acknowledged under another slot",
         [] { return BuildBlockWriteFrame(2, BlockMusicInput, 1, false, true); },
         AcknowledgedAs(6, 3), LinkFailedWriteAnsweredElsewhere});
    for (const AnsweredElsewhere& row : rows) {
        SCOPED_TRACE(row.name);
        worker.reset();
        net.reset();
        engine.ClearQueue();
        Open();
        auto item = row.item();
        const auto frame = FrameOf(*item);
        engine.Enqueue(std::move(item));
        const int fd = clients.back();
        for (int send = 0; send < 2; ++send) {
            SCOPED_TRACE(send);
            ASSERT_EQ(worker->NetSendRequest(), 1);
            EXPECT_EQ(nettest::readExactly(fd, frame.size()), frame);
            nettest::sendAll(fd, row.answer(frame));
            EXPECT_EQ(worker->NetReceiveReply(), 0);
            EXPECT_EQ(engine.GetCount(), 1);
            EXPECT_TRUE(LinkFailures(view).empty());
        }
        EXPECT_LT(Accept(50), 0) << "no reconnect";
        worker->RunNetCycle();
        const auto failures = LinkFailures(view);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].lParam, row.failure);
        EXPECT_FALSE(Readable(fd, 20)) << "no third send";
    }
}

TEST_F(NetCycle, OffTheSubnetASilentReceiveEndsTheLink) {
    fake->setAdapters({OffTheSubnet});
    Open();
    engine.Enqueue(BuildSystemReadFrame(4, 0));
    ASSERT_EQ(worker->NetSendRequest(), 1);
    EXPECT_EQ(worker->NetReceiveReply(), 1);
    const auto failures = LinkFailures(view);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].lParam, 0);
    EXPECT_EQ(NetLinkUp.load(), 0);
    EXPECT_LT(Accept(50), 0) << "no reconnect off the subnet";
}

// Bytes keep coming, but none of them make a frame: the cycle ends at its 4 s limit.
TEST_F(NetCycle, BytesWithoutAValidFrameEndTheCycleAfter4s) {
    for (const bool onSubnet : {true, false}) {
        SCOPED_TRACE(onSubnet ? "on the subnet" : "off the subnet");
        fake->setAdapters({onSubnet ? OnTheSubnet : OffTheSubnet});
        NetLinkUp = 1;
        // A receive time-out far longer than the cycle's limit, so only the limit can end it.
        LinkTiming timing;
        timing.netReceiveTimeoutMs = 100000;
        Open(timing);
        std::atomic<bool> stop{false};
        const int fd = clients.back();
        std::thread trickle([&] {
            const std::vector<std::uint8_t> junk{0x55};
            while (!stop) {
                nettest::sendAll(fd, junk);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        engine.Enqueue(BuildSystemReadFrame(4, 0));
        const double start = platform::Clock::nowMs();
        worker->RunNetCycle();
        const double took = platform::Clock::nowMs() - start;
        stop = true;
        trickle.join();

        EXPECT_GE(took, 4000.0);
        const auto failures = LinkFailures(view);
        if (onSubnet) {
            EXPECT_TRUE(failures.empty());
            EXPECT_GE(Accept(), 0) << "reconnected";
            EXPECT_EQ(NetLinkUp.load(), 1);
        } else {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].lParam, 2);
            EXPECT_EQ(NetLinkUp.load(), 0);
        }
        engine.ClearQueue();
        worker.reset();
        net.reset();
    }
}

TEST_F(NetCycle, AFailedSendReconnectsAndTheItemGoesOutOnTheNewConnection) {
    Open();
    auto item = BuildSystemReadFrame(4, 0);
    const auto frame = FrameOf(*item);
    engine.Enqueue(std::move(item));
    net->Close();  // the connection went bad under the worker

    worker->RunNetCycle();
    const int fd = Accept();
    ASSERT_GE(fd, 0) << "the failed send reconnected";
    EXPECT_EQ(engine.GetCount(), 1);
    EXPECT_TRUE(LinkFailures(view).empty());

    // The module's answer is already on its way when the item goes out again.
    nettest::sendAll(fd,
                     ReplyTo(frame, CKTVCommand::ReplyData, std::vector<std::uint8_t>(11, 'M')));
    worker->RunNetCycle();
    EXPECT_EQ(nettest::readExactly(fd, frame.size()), frame);
    EXPECT_EQ(engine.GetCount(), 0);
    const auto messages = view.Take();
    EXPECT_EQ(CountOf(messages, WM_DEVICE_VERSION), 1);
    EXPECT_EQ(CountOf(messages, WM_LINK_FAILED), 0);
}

TEST_F(NetCycle, TheNetworkModulesResetIsSentOnceAndLeavesTheQueue) {
    Open();
    auto item = BuildSystemWriteFrame(65, 0);
    item->SetLongWait(1);
    const auto frame = FrameOf(*item);
    engine.Enqueue(std::move(item));
    engine.Enqueue(BuildSystemReadFrame(4, 0));
    TransferBusy = 1;

    const double start = platform::Clock::nowMs();
    worker->RunNetCycle();
    EXPECT_GE(platform::Clock::nowMs() - start, 34000.0) << "30 s, then 4 s more";

    EXPECT_EQ(TransferBusy.load(), 0);
    const auto messages = view.Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].msg, WM_WIFI_RESET_RESULT);
    EXPECT_EQ(messages[0].lParam, 0);
    EXPECT_EQ(engine.GetCount(), 1) << "the reset left the queue; the read behind it stays";
    EXPECT_FALSE(net->IsOpen()) << "the restarting module's connection is given up";
    EXPECT_EQ(nettest::readExactly(clients[0], frame.size()), frame);
    EXPECT_EQ(nettest::readExactly(clients[0], 1).size(), 0u) << "sent once, then closed";
}
