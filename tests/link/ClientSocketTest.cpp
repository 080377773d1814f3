// The view's event-driven client socket, which the program never opens: what it does with bytes
// that arrive (to the engine only while the network link is up), the cancelling of a blocking call
// that waited more than a second, and the send that sends nothing.
#include "tests/link/EngineTestSupport.h"

#include "link/ClientSocket.h"
#include "link/LinkState.h"
#include "link/Net_Socket.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class ClientSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClientSocketReplied = 0;
        NetLinkUp = 0;
        socket.SetReceiver([this](std::uint8_t* buffer, int capacity) {
            const int n = std::min(capacity, static_cast<int>(incoming.size()));
            std::copy_n(incoming.begin(), n, buffer);
            incoming.erase(incoming.begin(), incoming.begin() + n);
            ++receives;
            return n;
        });
        engine.Enqueue(enginetest::Request(1));
    }
    void TearDown() override {
        NetLinkUp = 0;
        ClientSocketReplied = 0;
    }

    CKTVCommand engine;
    CClientSocket socket{&engine};
    std::vector<std::uint8_t> incoming;
    int receives = 0;
};

}  // namespace

TEST_F(ClientSocketTest, RepliesReachTheEngineOnlyWhileTheNetworkLinkIsUp) {
    incoming = enginetest::Ack();
    socket.OnReceive(0);
    EXPECT_EQ(receives, 1);  // read all the same
    EXPECT_EQ(engine.GetCount(), 1);
    EXPECT_EQ(ClientSocketReplied, 0);

    NetLinkUp = 1;
    const std::vector<std::uint8_t> ack = enginetest::Ack();
    incoming.assign(ack.begin(), ack.begin() + 5);
    socket.OnReceive(0);
    EXPECT_EQ(ClientSocketReplied, 0);  // not complete yet
    incoming.assign(ack.begin() + 5, ack.end());
    socket.OnReceive(0);
    EXPECT_EQ(ClientSocketReplied, 1);
    EXPECT_EQ(engine.GetCount(), 0);

    // Nothing there: nothing happens.
    ClientSocketReplied = 0;
    socket.OnReceive(0);
    EXPECT_EQ(ClientSocketReplied, 0);

    // Without an engine the bytes are only read.
    CClientSocket orphan;
    orphan.SetReceiver([](std::uint8_t*, int) { return 3; });
    orphan.OnReceive(0);
    EXPECT_EQ(ClientSocketReplied, 0);
}

TEST_F(ClientSocketTest, ABlockingCallIsCancelledAfterMoreThanOneWholeSecond) {
    EXPECT_TRUE(socket.OnMessagePending(true));  // not timing
    // Just started, on a clock at real speed: at the test scale a second lasts 10 ms, which a busy
    // machine can let pass between two lines.
    const double testScale = platform::Clock::scale();
    ASSERT_TRUE(platform::Clock::setScale(1.0));
    EXPECT_EQ(socket.StartTiming(), CClientSocket::TimingTimerId);
    EXPECT_TRUE(socket.IsTiming());
    EXPECT_TRUE(socket.OnMessagePending(true));
    ASSERT_TRUE(platform::Clock::setScale(testScale));
    platform::Clock::sleepMs(2100);
    EXPECT_TRUE(socket.OnMessagePending(false));  // no timer message waiting
    EXPECT_FALSE(socket.OnMessagePending(true));
    EXPECT_TRUE(socket.WasCancelled());

    // A receive ends the timing.
    socket.StartTiming();
    socket.OnReceive(0);
    EXPECT_FALSE(socket.IsTiming());
    platform::Clock::sleepMs(2100);
    EXPECT_TRUE(socket.OnMessagePending(true));
}

TEST_F(ClientSocketTest, SendSendsNothing) {
    const std::uint8_t report[65] = {};
    EXPECT_EQ(socket.Send(report, 65), 65);
    EXPECT_FALSE(socket.IsOpen());
    incoming = {1, 2, 3};
    EXPECT_EQ(socket.ReceiveIntoBuffer(), 3);
    EXPECT_EQ(NetRxBuffer[0], 1);
    EXPECT_EQ(NetRxBuffer[2], 3);
}
