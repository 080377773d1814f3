/*
 * Runs a loopback TCP server on one thread that feeds received bytes through a SimFrameReader,
 * passes each request to the simulator and sends back its reply. Other threads steer it by setting
 * an atomic flag and then writing to a pipe that the serving thread polls beside its socket, so a
 * blocked wait ends at once. start creates the sockets, the pipe and the thread; stop undoes this
 * in reverse and leaves a bound socket holding the port for the next start.
 */
#include "tools/sim/SimTcpServer.h"

#include "platform/Net.h"
#include "tools/sim/SimFrameReader.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

namespace sim {

namespace {

void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

// send may take only part of the data, so the loop advances until nothing is left. MSG_NOSIGNAL
// turns a write to a closed connection into an error return; otherwise SIGPIPE would end the
// process.
bool SendAll(int fd, const std::uint8_t* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

SimTcpServer::SimTcpServer(Kq715Simulator& simulator) : simulator_(simulator) {}

SimTcpServer::~SimTcpServer() {
    // stop must come first: it reserves the port again, and releasePort then closes that
    // reservation.
    stop();
    releasePort();
}

bool SimTcpServer::start(const QString& address, std::uint16_t port, QString* error) {
    if (isRunning()) {
        SetError(error, QStringLiteral("the server already runs"));
        return false;
    }
    const std::optional<std::uint32_t> ip = platform::parseIpv4(address);
    if (!ip || !platform::isLoopback(*ip)) {
        SetError(
            error,
            QStringLiteral("refusing to listen on %1: only 127.0.0.0/8 is allowed").arg(address));
        return false;
    }
    // The reservation goes only after the address has passed, so a refused address leaves the port
    // held.
    releasePort();
    int fds[2];
    // Non-blocking at both ends: drainWake reads until the pipe is empty, and wake must not stall
    // its caller when the pipe is full.
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        SetError(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetError(error, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(*ip);
    local.sin_port = htons(port);
    socklen_t length = sizeof local;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        SetError(error, QStringLiteral("cannot listen on %1:%2: %3")
                            .arg(address)
                            .arg(port)
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
        ::close(fd);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    listenFd_ = fd;
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    // getsockname has filled local with the bound address, so a request for port 0 yields the port
    // the system picked.
    port_ = ntohs(local.sin_port);
    address_ = *ip;
    stopping_ = false;
    dropRequested_ = false;
    // Registered once wakeWrite_ is valid, since the listener writes to that pipe.
    releaseListener_ = simulator_.addReleaseListener([this](std::uint64_t) { wake(); });
    thread_ = std::thread([this] { serve(); });
    return true;
}

void SimTcpServer::stop() {
    if (!thread_.joinable()) return;
    // The flag is set before the wake, so the thread finds it when poll returns. The descriptors
    // are closed after the join, when the thread no longer polls them, and after the listener is
    // removed, so that a late release cannot write to a closed pipe.
    stopping_ = true;
    wake();
    thread_.join();
    simulator_.removeReleaseListener(releaseListener_);
    ::close(listenFd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
    listenFd_ = wakeRead_ = wakeWrite_ = -1;
    reservePort();
}

// Both sockets carry SO_REUSEADDR, so the server binds again over the reservation (and over
// the connections it closed); a bind for any free port elsewhere never gets a port so held.
void SimTcpServer::reservePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(address_);
    local.sin_port = htons(port_);
    // A failed reservation is silent: reservedFd_ stays -1 and releasePort has nothing to do.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return;
    }
    reservedFd_ = fd;
}

void SimTcpServer::releasePort() {
    if (reservedFd_ < 0) return;
    ::close(reservedFd_);
    reservedFd_ = -1;
}

void SimTcpServer::dropClient() {
    dropRequested_ = true;
    wake();
}

void SimTcpServer::wake() {
    const std::uint8_t byte = 1;
    // The result can be ignored: if the pipe is full, bytes already waiting in it will wake the
    // thread.
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &byte, 1);
}

void SimTcpServer::drainWake() {
    std::uint8_t buffer[64];
    // Unread bytes would make the next poll return immediately, so the pipe is emptied; several
    // wakes merge into one.
    while (::read(wakeRead_, buffer, sizeof buffer) > 0) {
    }
}

bool SimTcpServer::pause(int ms, std::uint64_t holdKey) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
    pollfd p{wakeRead_, POLLIN, 0};
    // A drop request waits for the reply in hand; only a stop cuts the pause short. A release
    // wakes the thread after it is recorded, so a wake drained here is never one still to come.
    while (!stopping_) {
        // Rounded up, so 0.4 ms left polls for 1 ms instead of spinning with a timeout of 0. Once
        // the delay is over but the hold remains, the timeout is -1 and only a wake ends the wait.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        const bool held = holdKey != 0 && !simulator_.isReleased(holdKey);
        if (left <= 0 && !held) return true;
        if (::poll(&p, 1, left > 0 ? static_cast<int>(left) : -1) > 0) drainWake();
    }
    return false;
}

void SimTcpServer::serve() {
    while (!stopping_) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The pipe is handled before the listener. A connection that arrived at the same moment
        // stays in the backlog for the next round.
        if (p[1].revents) {
            drainWake();
            dropRequested_ = false;  // no client to drop
            continue;
        }
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ++accepted_;
        clientOpen_ = true;
        serveClient(fd);
        clientOpen_ = false;
        ::close(fd);
    }
}

// Serves one client until it closes, a fault or a reset drops it, or the server stops.
void SimTcpServer::serveClient(int fd) {
    // Reader and pending repeat belong to this connection, so a half-received frame or an unsent
    // repeat never reaches the next client.
    SimFrameReader reader;
    std::optional<std::vector<std::uint8_t>> repeat;  // a reply that leaves once more
    std::uint8_t buffer[4096];
    // exchange consumes the drop request, so it closes one connection only. It is looked at
    // between reads, after the requests of the last read have been answered.
    while (!stopping_ && !dropRequested_.exchange(false)) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) {
            drainWake();
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0) return;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        // Acknowledge at once: a client that sends a frame in several small writes would
        // otherwise hold the rest back until the kernel's delayed acknowledgement (about 40 ms).
        const int quick = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &quick, sizeof quick);
        for (const SimRequest& request :
             reader.feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)))) {
            const SimResponse response = simulator_.handle(request);
            if (response.dropLink) return;
            if (response.reply) {
                if ((response.delayMs > 0 || response.holdKey != 0) &&
                    !pause(response.delayMs, response.holdKey))
                    return;
                // The pause above comes before the repeat as well, so an old reply sent again
                // shares the delay of the new one.
                if (repeat && !SendAll(fd, repeat->data(), repeat->size())) return;
                repeat.reset();
                if (!SendAll(fd, response.reply->data(), response.reply->size())) return;
                if (response.repeatLater) repeat = response.reply;
            }
            // Tested after the reply has been sent, unlike dropLink, which returns before anything
            // goes out.
            if (response.restartNetModule) return;
        }
    }
}

}  // namespace sim
