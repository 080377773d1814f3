/*
 * Exercises the platform networking code over real sockets on the loopback interface, and its ping
 * code mostly with shell scripts in place of the ping program. Most TCP tests pair a client on the
 * test thread with a peer thread that accepts one connection from the loopback server and plays a
 * role: replying, reading slowly, staying silent or resetting. Where a peer has to hold its
 * connection open, the test fulfils a promise to release it and then collects its future. The
 * guard tests need loopback-only mode to be on. The ping scripts write their arguments to a file
 * in a temporary folder, which shows whether and how they were run.
 */
#include "platform/Net.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// The device's default address: the one address the guard exists for.
const QString kDevice = QStringLiteral("10.10.100.254");

// A listening socket on 127.0.0.1 with a port the kernel picks.
class LoopbackServer {
public:
    // A constructor cannot use a fatal assertion, so a failed bind or listen is recorded as a test
    // failure and leaves port_ at 0. After listen the kernel completes handshakes by itself, so a
    // client's connect can succeed before accept() is called.
    explicit LoopbackServer(int backlog = 4) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = 0;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
            ::listen(fd_, backlog) != 0) {
            ADD_FAILURE() << "cannot listen on loopback: " << std::strerror(errno);
            return;
        }
        // bind was given port 0, so the real port has to be read back from the socket. It comes in
        // network byte order, hence ntohs.
        socklen_t len = sizeof sa;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
    }
    // Closing the listener makes later connects to its port fail; ConnectFailures depends on that.
    ~LoopbackServer() { ::close(fd_); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }

    // The next connection, or -1 when none came within timeoutMs.
    int accept(int timeoutMs = 5000) {
        // poll puts a limit on the wait: a bare accept would block the peer thread for good if the
        // client never connected, and the test would hang on its future. The caller owns the
        // returned descriptor and must close it.
        pollfd pfd{fd_, POLLIN, 0};
        if (::poll(&pfd, 1, timeoutMs) != 1) return -1;
        return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Collects count bytes, since TCP may deliver them in pieces: for count 5 arriving as 2 and 3, got
// goes 0, 2, 5. A close or an error ends the loop early and the result is then shorter than count,
// so callers see a short read by its size.
std::vector<char> readExactly(int fd, std::size_t count) {
    std::vector<char> data(count);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::recv(fd, data.data() + got, count - got, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return data;
}

qint64 msSince(const QElapsedTimer& t) {
    return t.elapsed();
}

}  // namespace

// ---- addresses and the guard ----

TEST(NetAddress, ParsesOnlyDottedIpv4) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    const Case cases[] = {
        {"10.10.100.254", 0x0A0A64FEu},
        {"127.0.0.1", 0x7F000001u},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"0.0.0.0", 0u},
        {"localhost", std::nullopt},
        {"127.1", std::nullopt},
        {" 127.0.0.1", std::nullopt},
        {"127.0.0.1 ", std::nullopt},
        {"256.1.1.1", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"", std::nullopt},
        {"-c", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseIpv4(QString::fromLatin1(c.text)), c.value) << c.text;
        // Accepted texts must also survive the way back, so parsing and formatting are checked as
        // inverses.
        if (c.value) {
            EXPECT_EQ(ipv4Text(*c.value), QString::fromLatin1(c.text));
        }
    }
    EXPECT_EQ(parseIpv4(QStringLiteral("127.0.0.1") + QChar(0) + QStringLiteral("x")),
              std::nullopt);
}

TEST(NetGuard, AllowsOnlyLoopbackWhileOn) {
    ASSERT_TRUE(loopbackOnly());
    // The parse result is dereferenced unchecked, so each text in these two lists must be a valid
    // address.
    for (const char* text : {"127.0.0.1", "127.0.0.2", "127.255.255.254"})
        EXPECT_TRUE(guardAllows(*parseIpv4(QString::fromLatin1(text)))) << text;
    for (const char* text : {"10.10.100.254", "0.0.0.0", "126.255.255.255", "128.0.0.1",
                             "192.168.1.5", "255.255.255.255"})
        EXPECT_FALSE(guardAllows(*parseIpv4(QString::fromLatin1(text)))) << text;
}

TEST(NetGuard, ConnectToDeviceIsRefusedAtOnce) {
    TcpClient client;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(client.connect(kDevice, 8899, 5000), NetError::Guarded);
    // A real attempt would wait for the 5 s time-out or an unreachable network; the guard acts
    // before a socket exists.
    EXPECT_LT(msSince(t), 500);
    EXPECT_FALSE(client.isOpen());
    std::size_t n = 0;
    char byte = 0;
    // The refused connect left no socket behind, so both calls must report that instead of
    // touching a descriptor.
    EXPECT_EQ(client.send("x", 1), NetError::NotConnected);
    EXPECT_EQ(client.receive(&byte, 1, &n), NetError::NotConnected);
}

// "localhost" normally resolves to an address the guard allows. Getting BadAddress rather than
// success or Guarded shows that the text was turned down for its form.
TEST(NetGuard, HostNamesAreNeverResolved) {
    TcpClient client;
    EXPECT_EQ(client.connect(QStringLiteral("localhost"), 8899, 1000), NetError::BadAddress);
    EXPECT_EQ(runPing(QStringLiteral("localhost"), 1000), PingResult::BadAddress);
}

// ---- TCP over loopback ----

TEST(TcpClient, ExchangesFramesWithLoopbackServer) {
    LoopbackServer server;
    // The peer adds 1 to each byte, so "ABCDE" comes back as "BCDEF" and the reply cannot be
    // mistaken for the request. Its close after the reply is what ends the client's receive loop.
    auto peer = std::async(std::launch::async, [&] {
        const int fd = server.accept();
        const std::vector<char> request = readExactly(fd, 5);
        std::string reply(request.begin(), request.end());
        for (char& c : reply) c = static_cast<char>(c + 1);
        ::send(fd, reply.data(), reply.size(), 0);
        ::close(fd);
        return std::string(request.begin(), request.end());
    });

    TcpClient client;
    // The link asks for the smallest kernel buffers and one-second time-outs before connecting.
    EXPECT_TRUE(client.setSendBufferSize(0));
    EXPECT_TRUE(client.setReceiveBufferSize(0));
    EXPECT_TRUE(client.setSendTimeout(1000));
    EXPECT_TRUE(client.setReceiveTimeout(1000));
    ASSERT_EQ(client.connect(QStringLiteral("127.0.0.1"), server.port(), 2000), NetError::Ok);
    EXPECT_TRUE(client.isOpen());
    ASSERT_EQ(client.send("ABCDE", 5), NetError::Ok);

    std::string got;
    char buffer[400];
    std::size_t n = 0;
    // The reply may arrive in several pieces, so they are appended until a result other than Ok
    // comes back.
    NetError e;
    while ((e = client.receive(buffer, sizeof buffer, &n)) == NetError::Ok) got.append(buffer, n);
    EXPECT_EQ(e, NetError::Closed);  // the peer closed after its reply
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(got, "BCDEF");
    EXPECT_EQ(peer.get(), "ABCDE");
    client.close();
    EXPECT_FALSE(client.isOpen());
}

TEST(TcpClient, SendsWholeBufferAcrossPartialSends) {
    LoopbackServer server;
    std::vector<char> data(1024 * 1024);
    // The i * 7 part repeats every 256 bytes; i >> 11 adds 1 for every 2048 bytes, so index 0
    // holds 0 and index 2048 holds 1. Blocks that were swapped or sent twice therefore show up in
    // the comparison.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + (i >> 11));
    auto peer = std::async(std::launch::async, [&] {
        const int fd = server.accept();
        // A slow, steady reader: each send call of the client runs into its time-out with part
        // of the buffer taken, which the client must continue rather than report.
        std::vector<char> received;
        // Reading 1 MiB in chunks of at most 8192 bytes takes at least 128 rounds, and with 2 ms
        // of sleep in each at least 256 ms, longer than the client's 200 ms send time-out.
        char chunk[8192];
        ssize_t n;
        while ((n = ::recv(fd, chunk, sizeof chunk, 0)) > 0) {
            received.insert(received.end(), chunk, chunk + n);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::close(fd);
        return received;
    });

    TcpClient client;
    client.setSendBufferSize(0);
    client.setSendTimeout(200);
    ASSERT_EQ(client.connect(QStringLiteral("127.0.0.1"), server.port(), 2000), NetError::Ok);
    EXPECT_EQ(client.send(data.data(), data.size()), NetError::Ok);
    // The peer reads until end of stream, so the client has to close before peer.get(), which
    // would otherwise wait forever.
    client.close();
    EXPECT_TRUE(peer.get() == data);
}

TEST(TcpClient, ReceiveTimeOutReadsAsTimedOut) {
    LoopbackServer server;
    std::promise<void> done;
    auto peer = std::async(std::launch::async, [&] {
        const int fd = server.accept();
        // Silent peer; it closes after a while so a client that ignored its time-out sees
        // Closed rather than hanging the test.
        done.get_future().wait_for(std::chrono::seconds(5));
        ::close(fd);
    });

    TcpClient client;
    ASSERT_TRUE(client.setReceiveTimeout(100));  // remembered, applied at connect
    ASSERT_EQ(client.connect(QStringLiteral("127.0.0.1"), server.port(), 2000), NetError::Ok);
    char buffer[16];
    // Starts at a value no result here would give, so the later check for 0 proves that receive
    // wrote to it.
    std::size_t n = 99;
    // With wait off, the call reports an empty socket as WouldBlock, kept apart from the TimedOut
    // of a wait that ran its course.
    EXPECT_EQ(client.receive(buffer, sizeof buffer, &n, /*wait=*/false), NetError::WouldBlock);
    EXPECT_EQ(client.receive(buffer, sizeof buffer, &n), NetError::TimedOut);
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(client.systemError() == EAGAIN || client.systemError() == EWOULDBLOCK);
    // Changed on the open socket.
    ASSERT_TRUE(client.setReceiveTimeout(50));
    EXPECT_EQ(client.receive(buffer, sizeof buffer, &n), NetError::TimedOut);
    EXPECT_TRUE(client.isOpen());
    // Releases the peer now; without this, peer.get() would sit out the rest of its 5 seconds.
    done.set_value();
    peer.get();
}

TEST(TcpClient, SendTimeOutWhenPeerDoesNotRead) {
    LoopbackServer server;
    std::promise<void> done;
    auto peer = std::async(std::launch::async, [&] {
        const int fd = server.accept();
        done.get_future().wait_for(std::chrono::seconds(10));
        ::close(fd);
    });
    TcpClient client;
    client.setSendBufferSize(0);
    client.setSendTimeout(100);
    ASSERT_EQ(client.connect(QStringLiteral("127.0.0.1"), server.port(), 2000), NetError::Ok);
    // Must be larger than what the kernel can queue on both ends together. A smaller buffer could
    // be taken whole, and send would then return Ok although the peer reads nothing.
    std::vector<char> data(64 * 1024 * 1024);
    EXPECT_EQ(client.send(data.data(), data.size()), NetError::TimedOut);
    done.set_value();
    peer.get();
}

// A send or receive handed a cancel flag: another thread's setting it ends a wait of 30 s at
// once and leaves the connection usable; left unset, the wait keeps its time-out and its results.
TEST(TcpClient, CancelEndsAWaitingSendOrReceiveAtOnce) {
    constexpr int kLongWaitMs = 30000;
    struct Case {
        const char* name;
        bool send;  // else receive
    };
    for (const Case c : {Case{"receive from a silent peer", false},
                         Case{"send to a peer that reads nothing", true}}) {
        SCOPED_TRACE(c.name);
        LoopbackServer server;
        std::promise<void> done;
        auto peer = std::async(std::launch::async, [&] {
            const int fd = server.accept();
            // Longer than the 300 ms plus 60 s this test may wait for the call, so the peer's
            // close cannot end the wait in place of the flag.
            done.get_future().wait_for(std::chrono::seconds(120));
            ::close(fd);
        });
        TcpClient client;
        client.setSendBufferSize(0);
        client.setReceiveBufferSize(0);
        client.setSendTimeout(kLongWaitMs);
        client.setReceiveTimeout(kLongWaitMs);
        ASSERT_EQ(client.connect(QStringLiteral("127.0.0.1"), server.port(), 2000), NetError::Ok);

        std::atomic<bool> cancel{false};
        // Serves both cases: the source of a send too large to be queued, and the target of a
        // 16-byte receive.
        std::vector<char> data(64 * 1024 * 1024);
        QElapsedTimer waited;
        // The call runs on its own thread so that this one can set the flag. It uses the locals by
        // reference; call is declared after them, so on an early return its destructor waits for
        // the thread before they are destroyed.
        auto call = std::async(std::launch::async, [&] {
            waited.start();
            std::size_t n = 0;
            return c.send ? client.send(data.data(), data.size(), &cancel)
                          : client.receive(data.data(), 16, &n, true, &cancel);
        });
        // Still running after 300 ms is the passing result: it shows that the call is really
        // waiting when the flag is set.
        ASSERT_EQ(call.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
            << "the call did not wait";
        cancel = true;
        QElapsedTimer stopped;
        stopped.start();
        // Twice the call's own time-out, so a call that ignored the flag would end by itself and
        // fail the checks below rather than hang. The limit that follows is 30000 / 10, or 3 s.
        ASSERT_EQ(call.wait_for(std::chrono::milliseconds(kLongWaitMs * 2)),
                  std::future_status::ready);
        EXPECT_LT(stopped.elapsed(), kLongWaitMs / 10);
        EXPECT_EQ(call.get(), NetError::Cancelled);
        EXPECT_TRUE(client.isOpen());
        // A flag already set ends the next call before it waits.
        std::size_t n = 0;
        EXPECT_EQ(client.receive(data.data(), 16, &n, true, &cancel), NetError::Cancelled);

        // Unset, the sliced wait keeps the time-out.
        cancel = false;
        ASSERT_TRUE(client.setReceiveTimeout(100));
        ASSERT_TRUE(client.setSendTimeout(100));
        // The peer has still read and sent nothing, so either call has to wait again, now for 100
        // ms.
        EXPECT_EQ(c.send ? client.send(data.data(), data.size(), &cancel)
                         : client.receive(data.data(), 16, &n, true, &cancel),
                  NetError::TimedOut);
        done.set_value();
        peer.get();
    }
}

// Handed a flag that stays unset, a receive still takes what comes and sees the peer's close.
TEST(TcpClient, ReceiveWithACancelFlagTakesDataAndClose) {
    LoopbackServer server;
    auto peer = std::async(std::launch::async, [&] {
        const int fd = server.accept();
        // The pauses before the data and before the close give the client time to be inside its
        // wait when each arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::send(fd, "ABC", 3, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::close(fd);
    });
    TcpClient client;
    client.setReceiveTimeout(10000);
    ASSERT_EQ(client.connect(QStringLiteral("127.0.0.1"), server.port(), 2000), NetError::Ok);
    std::atomic<bool> cancel{false};
    char buffer[16];
    std::size_t n = 0;
    // One call hands over what has arrived, 3 bytes here, without waiting to fill all 16.
    ASSERT_EQ(client.receive(buffer, sizeof buffer, &n, true, &cancel), NetError::Ok);
    EXPECT_EQ(std::string(buffer, n), "ABC");
    EXPECT_EQ(client.receive(buffer, sizeof buffer, &n, true, &cancel), NetError::Closed);
    peer.get();
}

TEST(TcpClient, PeerResetReadsAsResetWithoutSigpipe) {
    LoopbackServer server;
    // The peer resets only once the client's connect has returned, so the reset is seen by the
    // receive below and never races the connect itself.
    std::promise<void> connected;
    auto peer = std::async(std::launch::async, [&] {
        const int fd = server.accept();
        connected.get_future().wait_for(std::chrono::seconds(10));
        linger hard{1, 0};  // close with RST
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(fd);
    });
    TcpClient client;
    client.setReceiveTimeout(2000);
    const NetError connectResult = client.connect(QStringLiteral("127.0.0.1"), server.port(), 2000);
    // Comes before connectResult is checked, so that a failed connect still releases the peer.
    // Collecting the peer next makes sure the reset has been sent before the client receives.
    connected.set_value();
    peer.get();
    ASSERT_EQ(connectResult, NetError::Ok);
    char buffer[16];
    std::size_t n = 0;
    EXPECT_EQ(client.receive(buffer, sizeof buffer, &n), NetError::Reset);
    // Writing into the dead connection must report an error, not kill the process with SIGPIPE.
    NetError e = NetError::Ok;
    // Early sends may still be accepted by the kernel, so sending goes on until one fails, at most
    // 100 times.
    for (int i = 0; i < 100 && e == NetError::Ok; ++i) e = client.send("frame", 5);
    EXPECT_EQ(e, NetError::Reset);
}

TEST(TcpClient, ConnectFailures) {
    std::uint16_t closedPort;
    {
        // A listener that lives just long enough to be given a port; once it is destroyed, nothing
        // listens there.
        LoopbackServer gone;
        closedPort = gone.port();
    }
    TcpClient client;
    EXPECT_EQ(client.connect(QStringLiteral("127.0.0.1"), closedPort, 2000), NetError::Refused);
    EXPECT_FALSE(client.isOpen());
    // The same client is used again after a refusal, and an address of three numbers is rejected
    // as text.
    EXPECT_EQ(client.connect(QStringLiteral("10.10.100"), 8899, 2000), NetError::BadAddress);
    EXPECT_FALSE(client.isOpen());
}

TEST(TcpClient, ConnectTimesOutWhenNoAnswerComes) {
    // A listener that never accepts, with a backlog of 0: once its queue is full the kernel
    // drops further handshakes, so a connect hears nothing back.
    LoopbackServer server(0);
    // Keeps the clients that did connect alive: destroying them could free places in the queue
    // that the test needs full.
    std::vector<std::unique_ptr<TcpClient>> fillers;
    NetError last = NetError::Ok;
    QElapsedTimer t;
    for (int i = 0; i < 8 && last == NetError::Ok; ++i) {
        fillers.push_back(std::make_unique<TcpClient>());
        // Restarted for each attempt, so the time checked below is that of the last one alone. The
        // bound of 250 ms leaves slack under the 300 ms time-out while ruling out an immediate
        // failure.
        t.start();
        last = fillers.back()->connect(QStringLiteral("127.0.0.1"), server.port(), 300);
    }
    EXPECT_EQ(last, NetError::TimedOut);
    EXPECT_GE(msSince(t), 250);
    EXPECT_FALSE(fillers.back()->isOpen());
}

// ---- adapters ----

TEST(LocalAdapters, ListsLoopbackWithItsMask) {
    const std::vector<Adapter> adapters = localAdapters();
    const Adapter* loopback = nullptr;
    for (const Adapter& a : adapters) {
        // Points into adapters, which stays unchanged for the rest of the test.
        if (a.address == 0x7F000001u) loopback = &a;
        int sameName = 0;
        // Each adapter matches itself once, so a count above 1 means that two entries share a
        // name.
        for (const Adapter& b : adapters) sameName += b.name == a.name;
        EXPECT_EQ(sameName, 1) << a.name.toStdString();
    }
    ASSERT_NE(loopback, nullptr);
    EXPECT_EQ(loopback->addressText(), "127.0.0.1");
    EXPECT_EQ(loopback->maskText(), "255.0.0.0");
    EXPECT_FALSE(loopback->name.isEmpty());
}

// ---- ping ----

class PingTest : public ::testing::Test {
protected:
    // A stand-in for the ping program: records its arguments, then runs body.
    QString standIn(const QString& name, const QString& body) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The two-argument arg() fills both places in one pass, so a percent sign with a digit
        // inside body is left alone.
        f.write(
            QStringLiteral("#!/bin/sh\necho \"$@\" > \"%1\"\n%2\n").arg(argsFile(), body).toUtf8());
        // Closed before anyone runs it, because Linux refuses to execute a file that is still open
        // for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString argsFile() const { return dir_.filePath(QStringLiteral("args")); }
    QByteArray recordedArgs() const {
        QFile f(argsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    }

    // Each test has its own fixture and so its own folder, which keeps one test's recorded
    // arguments out of the next.
    QTemporaryDir dir_;
};

TEST_F(PingTest, GuardRefusesDeviceWithoutStartingAProcess) {
    // This script would count as an answer, so if the guard let the call through, both the result
    // and the arguments file would show it.
    const QString program = standIn("ping", "echo '64 bytes from x: icmp_seq=1 ttl=64'");
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(runPing(kDevice, 3000, program), PingResult::Guarded);
    EXPECT_FALSE(ping(kDevice, 3000));
    EXPECT_LT(msSince(t), 500);
    EXPECT_FALSE(QFile::exists(argsFile()));
    // The same stand-in does run for a loopback address.
    EXPECT_EQ(runPing(QStringLiteral("127.0.0.1"), 3000, program), PingResult::Answered);
    EXPECT_EQ(recordedArgs(), "-c 1 -W 1 127.0.0.1");
}

TEST_F(PingTest, AnswerIsTtlInAnyCase) {
    struct Case {
        const char* output;
        PingResult result;
    };
    // What decides is the text "ttl=" in any case: "TTL=128" counts, "ttl 64" lacks the sign and
    // does not.
    const Case cases[] = {
        {"64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.03 ms", PingResult::Answered},
        {"Reply from 127.0.0.1: bytes=32 time<1ms TTL=128", PingResult::Answered},
        {"Antwort von 127.0.0.1: Bytes=32 Zeit<1ms Ttl=128", PingResult::Answered},
        {"1 packets transmitted, 0 received, 100% packet loss", PingResult::NotAnswered},
        {"ttl 64 without the sign", PingResult::NotAnswered},
    };
    int i = 0;
    for (const Case& c : cases) {
        // The text goes to standard error and the script exits with 1, so an answer must be found
        // on that stream as well and in spite of a failing exit status.
        const QString program =
            standIn(QStringLiteral("ping%1").arg(i++),
                    QStringLiteral("echo '%1' >&2; exit 1").arg(QString::fromLatin1(c.output)));
        EXPECT_EQ(runPing(QStringLiteral("127.0.0.1"), 3000, program), c.result) << c.output;
    }
}

TEST_F(PingTest, HangingProgramIsKilledAfterTimeOut) {
    // exec replaces the shell with sleep, leaving one process to kill. Otherwise sleep would run
    // on as a child of the killed shell and could keep its output open.
    const QString program = standIn("ping", "exec sleep 30");
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(runPing(QStringLiteral("127.0.0.1"), 300, program), PingResult::TimedOut);
    EXPECT_LT(msSince(t), 10000);  // far below the 30 s the program would have run
}

// A program that cannot be started has a result of its own, distinct from one that ran without an
// answer or was stopped by the time-out.
TEST_F(PingTest, MissingProgramIsNotStarted) {
    EXPECT_EQ(runPing(QStringLiteral("127.0.0.1"), 1000, dir_.filePath("no-such-ping")),
              PingResult::NotStarted);
}

TEST(Ping, LoopbackIsAnsweredFromSeveralThreads) {
    // The watchdog and the link may ping at the same time.
    auto a = std::async(std::launch::async, [] { return ping(QStringLiteral("127.0.0.1"), 3000); });
    auto b = std::async(std::launch::async, [] { return ping(QStringLiteral("127.0.0.1"), 3000); });
    EXPECT_TRUE(ping(QStringLiteral("127.0.0.1"), 3000));
    EXPECT_TRUE(a.get());
    EXPECT_TRUE(b.get());
}
