// The TCP client of the network module against a loopback server, and the probes (subnet test,
// ping, one watchdog probe) with stand-in adapters and ping.
#include "link/LinkMessages.h"
#include "link/Net_Socket.h"
#include "tests/link/NetTestSupport.h"
#include "tests/support/FullAcceptQueue.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <future>
#include <numeric>
#include <thread>

using namespace nettest;

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");

class NetSocketTest : public ::testing::Test {
protected:
    // Socket time-outs the test's own peer thread always beats, however busy the machine: they
    // only end a test whose peer never answers (the kernel counts them in real time, 10 s here).
    // A test of the time-outs themselves passes its own.
    static LinkTiming patientTiming() {
        LinkTiming t = relaxedTiming();
        t.netReceiveTimeoutMs = 1000000;
        t.netSendTimeoutMs = 1000000;
        return t;
    }

    // A socket aimed at the loopback server, with the module known to be reachable.
    std::unique_ptr<CNet_Socket> makeSocket(const LinkTiming& timing = patientTiming()) {
        auto socket = std::make_unique<CNet_Socket>(timing, fake->services(fake));
        socket->SetReachable(1);
        return socket;
    }

    // Receives until count bytes came or a receive returned no byte; returns what came.
    static std::vector<std::uint8_t> receiveBytes(CNet_Socket& socket, std::size_t count) {
        std::vector<std::uint8_t> got;
        while (got.size() < count) {
            int n = -2;
            const int r = socket.Receive(&n);
            if (n <= 0) break;
            EXPECT_EQ(r, n);
            EXPECT_LE(n, kNetRxBufferSize);
            got.insert(got.end(), NetRxBuffer.begin(), NetRxBuffer.begin() + n);
        }
        return got;
    }

    LoopbackServer server;
    DeviceTarget target{kLoopback, server.port()};
    std::shared_ptr<FakeNet> fake = [] {
        auto f = std::make_shared<FakeNet>();
        f->setAdapters({adapter("127.0.0.1", "255.0.0.0")});
        return f;
    }();
};

}  // namespace

// ---- connect ----------------------------------------------------------------------------------

TEST_F(NetSocketTest, ConnectNeedsReachableModuleThatAnswersAFreshPing) {
    auto socket = makeSocket();

    socket->SetReachable(0);
    EXPECT_EQ(socket->Connect(), 0);
    EXPECT_EQ(fake->pings, 0) << "no ping before the watchdog found the module";

    socket->SetReachable(1);
    fake->answer = platform::PingResult::NotAnswered;
    EXPECT_EQ(socket->Connect(), 0);
    EXPECT_EQ(fake->pings, 1);
    EXPECT_FALSE(socket->IsOpen());
    EXPECT_EQ(server.accept(50), -1) << "no connection without a ping answer";
    EXPECT_EQ(socket->GetReachable(), 0) << "a module that stopped answering is looked for again";

    socket->SetReachable(1);
    fake->answer = platform::PingResult::Answered;
    ASSERT_EQ(socket->Connect(), 1);
    EXPECT_TRUE(socket->IsOpen());
    EXPECT_EQ(fake->pings, 2);
    EXPECT_EQ(fake->pingedAddresses().back(), kLoopback);
    const int peer = server.accept();
    EXPECT_GE(peer, 0);
    ::close(peer);
}

TEST_F(NetSocketTest, ConnectFailsWhenNothingListens) {
    std::uint16_t closedPort;
    {
        LoopbackServer gone;
        closedPort = gone.port();
    }
    DevicePort = closedPort;
    auto socket = makeSocket();
    EXPECT_EQ(socket->Connect(), 0);
    EXPECT_EQ(socket->LastError(), platform::NetError::Refused);
    EXPECT_FALSE(socket->IsOpen());
}

// ---- send and receive -------------------------------------------------------------------------

TEST_F(NetSocketTest, SendsWholeFrameAndReceivesReplyIntoTheBuffer) {
    std::vector<std::uint8_t> frame(312);
    std::iota(frame.begin(), frame.end(), std::uint8_t{0x10});
    // A reply longer than the receive buffer, sent in two parts.
    std::vector<std::uint8_t> reply(650);
    for (std::size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<std::uint8_t>(i * 13);

    auto peer = std::async(std::launch::async, [&] {
        const int fd = server.accept();
        auto request = readExactly(fd, frame.size());
        sendAll(fd, {reply.begin(), reply.begin() + 100});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sendAll(fd, {reply.begin() + 100, reply.end()});
        readExactly(fd, 1);  // hold the connection until the client closes
        ::close(fd);
        return request;
    });

    auto socket = makeSocket();
    ASSERT_EQ(socket->Connect(), 1);
    ASSERT_EQ(socket->Send(frame.data(), static_cast<int>(frame.size())), 1);
    EXPECT_EQ(receiveBytes(*socket, reply.size()), reply);
    socket->Close();
    EXPECT_EQ(peer.get(), frame);
}

TEST_F(NetSocketTest, Receive16TakesAtMostSixteenBytes) {
    const std::vector<std::uint8_t> reply(40, 0x5A);
    auto peer = std::async(std::launch::async, [&] {
        const int fd = server.accept();
        sendAll(fd, reply);
        readExactly(fd, 1);
        ::close(fd);
    });
    auto socket = makeSocket();
    ASSERT_EQ(socket->Connect(), 1);
    NetRxBuffer.fill(0);
    std::size_t total = 0;
    while (total < reply.size()) {
        int n = -2;
        ASSERT_EQ(socket->Receive16(&n), n);
        ASSERT_GT(n, 0);
        ASSERT_LE(n, 16);
        total += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(NetRxBuffer[16], 0) << "nothing beyond the sixteen bytes is written";
    socket->Close();
    peer.get();
}

TEST_F(NetSocketTest, SilentModuleTimesOut) {
    std::promise<void> done;
    auto peer = std::async(std::launch::async, [&] {
        const int fd = server.accept();
        done.get_future().wait_for(std::chrono::seconds(10));
        ::close(fd);
    });
    LinkTiming timing = relaxedTiming();
    timing.netReceiveTimeoutMs = 3000;  // 30 ms real at the test scale
    auto socket = makeSocket(timing);
    ASSERT_EQ(socket->Connect(), 1);

    int n = 0;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(socket->Receive(&n), NetErrTimedOut);
    EXPECT_GE(t.elapsed(), 25);  // the kernel waited for the (scaled) time-out
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(socket->IsOpen()) << "a time-out leaves the connection to the caller";

    // The firmware loops set their own time-out on the open connection.
    EXPECT_EQ(socket->SetReceiveTimeout(1000), 1);
    EXPECT_EQ(socket->Receive16(&n), NetErrTimedOut);
    EXPECT_TRUE(socket->IsOpen());

    done.set_value();
    peer.get();
    socket->Close();
    EXPECT_EQ(socket->SetReceiveTimeout(1000), 0) << "no connection to set it on";
}

// A module that drops the connection: the cycle tells a reset from an orderly close, a send into
// the dead connection fails, and a reconnect brings the link back on a new connection.
TEST_F(NetSocketTest, DroppedConnectionIsReportedAndReconnectRecovers) {
    struct Case {
        const char* name;
        bool reset;
        int result;
        int count;
        platform::NetError error;
    };
    const Case cases[] = {
        {"reset", true, NetErrReset, -1, platform::NetError::Reset},
        {"orderly close", false, 0, 0, platform::NetError::Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto socket = makeSocket();
        ASSERT_EQ(socket->Connect(), 1);
        const int dropped = server.accept();
        ASSERT_GE(dropped, 0);
        if (c.reset)
            closeWithReset(dropped);
        else
            ::close(dropped);

        int n = 99;
        EXPECT_EQ(socket->Receive(&n), c.result);
        EXPECT_EQ(n, c.count);
        EXPECT_EQ(socket->LastError(), c.error);
        int sent = 1;
        for (int i = 0; i < 100 && sent == 1; ++i) sent = socket->Send("frame", 5);
        EXPECT_EQ(sent, 0) << "a send into the dropped connection reports the failure";

        auto peer = std::async(std::launch::async, [&] {
            const int fd = server.accept();
            auto request = readExactly(fd, 3);
            sendAll(fd, {0x51, 0xAA});
            readExactly(fd, 1);
            ::close(fd);
            return request;
        });
        socket->Close();
        ASSERT_EQ(socket->Connect(), 1);
        EXPECT_EQ(socket->Send("abc", 3), 1);
        EXPECT_EQ(receiveBytes(*socket, 2), (std::vector<std::uint8_t>{0x51, 0xAA}));
        socket->Close();
        EXPECT_EQ(peer.get(), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    }
}

TEST_F(NetSocketTest, ClosedSocketNeitherSendsNorReceives) {
    auto socket = makeSocket();
    int n = 0;
    EXPECT_EQ(socket->Send("x", 1), 0);
    EXPECT_EQ(socket->Receive(&n), 0);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(socket->LastError(), platform::NetError::NotConnected);
    EXPECT_EQ(socket->Close(), 1);
    EXPECT_EQ(socket->Send(nullptr, 4), 0);
}

// ---- subnet test ------------------------------------------------------------------------------

TEST_F(NetSocketTest, SubnetTestComparesTheOctetsWhereTheMaskIs255) {
    struct Case {
        const char* device;
        const char* address;
        const char* mask;
        int onSubnet;
    };
    const Case cases[] = {
        {"192.168.1.5", "192.168.1.20", "255.255.255.0", 1},
        {"192.168.2.5", "192.168.1.20", "255.255.255.0", 0},
        // Octets of the mask other than 255 are not compared at all.
        {"192.168.3.5", "192.168.2.20", "255.255.254.0", 1},
        {"192.169.3.5", "192.168.2.20", "255.255.254.0", 0},
        {"10.10.100.254", "10.10.100.254", "0.0.0.0", 0},
        {"10.20.30.40", "10.99.99.99", "255.0.0.0", 1},
        {"10.10.100.254", "10.10.100.100", "255.255.255.255", 0},
        {"10.10.100.254", "10.10.100.254", "255.255.255.255", 1},
        {"not an address", "192.168.1.20", "255.255.255.0", 0},
        {"", "0.0.0.0", "255.255.255.0", 0},
    };
    auto socket = makeSocket();
    for (const Case& c : cases) {
        DeviceAddress = QString::fromLatin1(c.device);
        fake->setAdapters({adapter(c.address, c.mask)});
        EXPECT_EQ(socket->CheckSubnet(), c.onSubnet)
            << c.device << " against " << c.address << "/" << c.mask;
    }

    // Any adapter in the list may match; none at all never does.
    DeviceAddress = QStringLiteral("192.168.1.5");
    fake->setAdapters({adapter("0.0.0.0", "0.0.0.0"), adapter("10.0.0.2", "255.255.255.0"),
                       adapter("192.168.1.77", "255.255.255.0")});
    EXPECT_EQ(socket->CheckSubnet(), 1);
    fake->setAdapters({});
    EXPECT_EQ(socket->CheckSubnet(), 0);
}

// ---- ping -------------------------------------------------------------------------------------

TEST_F(NetSocketTest, PingAnswersOnlyForAnAnsweredPingOfTheDeviceAddress) {
    auto socket = makeSocket();
    struct Case {
        platform::PingResult result;
        int answered;
    };
    for (const Case& c :
         {Case{platform::PingResult::Answered, 1}, Case{platform::PingResult::NotAnswered, 0},
          Case{platform::PingResult::TimedOut, 0}, Case{platform::PingResult::NotStarted, 0}}) {
        fake->answer = c.result;
        EXPECT_EQ(socket->PingDevice(), c.answered);
    }
    EXPECT_EQ(fake->pings, 4);
    {
        std::lock_guard<std::mutex> lock(fake->mutex);
        // The ping's limit is the table's, in real time: 3000 clock ms at the test scale.
        EXPECT_EQ(fake->pingTimeouts.front(), RealMs(LinkTiming{}.pingTimeoutMs));
        EXPECT_EQ(fake->pingTimeouts.front(), 30);
    }

    // Addresses that cannot be pinged never reach the ping program.
    fake->answer = platform::PingResult::Answered;
    for (const QString& address :
         {QString(), QStringLiteral("localhost"), QStringLiteral("127.0.0.1 "), QString(90, '1')}) {
        DeviceAddress = address;
        EXPECT_EQ(socket->PingDevice(), 0) << address.toStdString();
    }
    EXPECT_EQ(fake->pings, 4);
}

// ---- the loopback guard -----------------------------------------------------------------------

TEST_F(NetSocketTest, DefaultDeviceAddressIsNeverPingedOrConnectedUnderTheGuard) {
    ASSERT_TRUE(platform::loopbackOnly());
    DeviceAddress = QString::fromLatin1(kDefaultDeviceAddress);
    DevicePort = kDefaultDevicePort;
    // The PC seems to be on the module's subnet, and the stand-in ping would answer anything.
    fake->setAdapters({adapter("10.10.100.20", "255.255.255.0")});
    Recorder view;
    auto socket = makeSocket();
    socket->SetView(&view);

    ASSERT_EQ(socket->CheckSubnet(), 1);
    EXPECT_EQ(socket->PingDevice(), 0);
    EXPECT_EQ(socket->Connect(), 0);
    EXPECT_FALSE(socket->IsOpen());
    socket->SetReachable(0);
    const std::atomic<bool> running{true};
    EXPECT_EQ(socket->CheckReachable(running), 0);
    EXPECT_EQ(socket->GetReachable(), 0);
    EXPECT_EQ(fake->pings, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.count(WM_DEVICE_REACHABLE), 0);

    // The same with the system's own ping and adapters: the platform refuses before any process
    // or socket exists.
    CNet_Socket systemSocket(relaxedTiming());
    systemSocket.SetReachable(1);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(systemSocket.PingDevice(), 0);
    EXPECT_EQ(systemSocket.Connect(), 0);
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_FALSE(systemSocket.IsOpen());
}

// ---- one watchdog probe -----------------------------------------------------------------------

TEST_F(NetSocketTest, ProbeAnnouncesTheModuleOnceAndStopsPinging) {
    Recorder view;
    auto socket = makeSocket();
    socket->SetReachable(0);
    socket->SetView(&view);
    const std::atomic<bool> running{true};

    fake->answer = platform::PingResult::NotAnswered;
    EXPECT_EQ(socket->CheckReachable(running), 0);
    EXPECT_EQ(socket->LastPing(), 0);
    fake->answer = platform::PingResult::Answered;
    EXPECT_EQ(socket->CheckReachable(running), 1);
    EXPECT_EQ(socket->GetReachable(), 1);
    EXPECT_EQ(socket->LastPing(), 1);
    EXPECT_EQ(socket->CheckReachable(running), 1);
    EXPECT_EQ(fake->pings, 2) << "a reachable module is not pinged again";
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.count(WM_DEVICE_REACHABLE) > 0; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(view.received.size(), 1u);
    EXPECT_EQ(view.received[0].wParam, 0u);
    EXPECT_EQ(view.received[0].lParam, 0);

    // Leaving the subnet forgets the module without a ping.
    fake->setAdapters({adapter("192.168.1.20", "255.255.255.0")});
    EXPECT_EQ(socket->CheckReachable(running), 0);
    EXPECT_EQ(socket->GetReachable(), 0);
    EXPECT_EQ(fake->pings, 2);
}

// The settle time of an update is the connection manager's alone: the watchdog announces a
// module that answers at once, and leaves the update's flag as it is.
TEST_F(NetSocketTest, ProbeAfterFirmwareUpdateAnnouncesAtOnce) {
    LinkTiming timing = relaxedTiming();
    timing.firmwareSettleMs = 100'000'000;  // a pause of its own would hold this test for hours
    Recorder view;
    auto socket = makeSocket(timing);
    socket->SetReachable(0);
    socket->SetView(&view);
    const std::atomic<bool> running{true};

    FirmwareDone = 1;
    fake->answer = platform::PingResult::Answered;
    EXPECT_EQ(socket->CheckReachable(running), 1);
    EXPECT_EQ(FirmwareDone, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.count(WM_DEVICE_REACHABLE) == 1; }));
}

TEST_F(NetSocketTest, ProbeThatIsNoLongerWantedDoesNothing) {
    Recorder view;
    auto socket = makeSocket();
    socket->SetReachable(0);
    socket->SetView(&view);
    const std::atomic<bool> stopped{false};
    EXPECT_EQ(socket->CheckReachable(stopped), 0);
    EXPECT_EQ(fake->pings, 0);
    EXPECT_EQ(fake->adapterQueries, 0);

    // Stopped while the ping runs: the answer is not taken up.
    std::atomic<bool> running{true};
    fake->duringPing = [&] { running = false; };
    EXPECT_EQ(socket->CheckReachable(running), 0);
    EXPECT_EQ(fake->pings, 1);
    EXPECT_EQ(socket->GetReachable(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.count(WM_DEVICE_REACHABLE), 0);
}

TEST_F(NetSocketTest, NetworkCloseClearsTheLinkFlag) {
    NetLinkUp = 1;
    ResetLinkCountersB();
    EXPECT_EQ(NetLinkUp, 0);
}
