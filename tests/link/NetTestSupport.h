#pragma once
// Shared pieces of the network-link tests: a loopback TCP server, stand-ins for the adapter list
// and the ping program, a window that records what is posted to it, and a guard that points the
// link at a test address and puts the global state back afterwards.
#include "link/LinkState.h"
#include "link/Net_Socket.h"
#include "model/Globals.h"
#include "platform/Clock.h"
#include "platform/Net.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nettest {

// A listening socket on 127.0.0.1 with a port the kernel picks.
class LoopbackServer {
public:
    LoopbackServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
            ::listen(fd_, 4) != 0) {
            ADD_FAILURE() << "cannot listen on loopback: " << std::strerror(errno);
            return;
        }
        socklen_t len = sizeof sa;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
    }
    ~LoopbackServer() { ::close(fd_); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }

    // The next connection (real milliseconds), or -1 when none came.
    int accept(int timeoutMs = 5000) {
        pollfd pfd{fd_, POLLIN, 0};
        if (::poll(&pfd, 1, timeoutMs) != 1) return -1;
        return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

inline std::vector<std::uint8_t> readExactly(int fd, std::size_t count) {
    std::vector<std::uint8_t> data(count);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::recv(fd, data.data() + got, count - got, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return data;
}

inline void sendAll(int fd, const std::vector<std::uint8_t>& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// Closes a connection with a reset instead of an orderly close.
inline void closeWithReset(int fd) {
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

// Stand-ins for the system's adapter list and ping, shared with the watchdog thread.
struct FakeNet {
    std::mutex mutex;
    std::vector<platform::Adapter> adapters;  // under mutex
    std::vector<QString> pinged;              // every address a ping was asked for, under mutex
    std::vector<int> pingTimeouts;            // the real-time limit of each, under mutex
    std::atomic<platform::PingResult> answer{platform::PingResult::Answered};
    std::atomic<int> pings{0};
    std::atomic<int> adapterQueries{0};
    std::function<void()> duringPing;  // runs inside each ping when set (set before use)
    // While set, each ping waits this long (real ms) before it answers, as a module far away or
    // a ping program that hangs would; a cancel ends the wait at once.
    std::atomic<int> holdPingMs{0};
    std::atomic<int> pingsCancelled{0};
    std::vector<double> pingAtMs;             // the clock time each ping began, under mutex
    std::vector<std::thread::id> pingThread;  // the thread each ping ran on, under mutex

    void setAdapters(std::vector<platform::Adapter> list) {
        std::lock_guard<std::mutex> lock(mutex);
        adapters = std::move(list);
    }
    std::vector<QString> pingedAddresses() {
        std::lock_guard<std::mutex> lock(mutex);
        return pinged;
    }

    CNet_Socket::Services services(const std::shared_ptr<FakeNet>& self) {
        CNet_Socket::Services s;
        s.adapters = [self] {
            ++self->adapterQueries;
            std::lock_guard<std::mutex> lock(self->mutex);
            return self->adapters;
        };
        s.ping = [self](const QString& address, int realTimeoutMs,
                        const std::atomic<bool>* cancel) {
            {
                std::lock_guard<std::mutex> lock(self->mutex);
                self->pinged.push_back(address);
                self->pingTimeouts.push_back(realTimeoutMs);
                self->pingAtMs.push_back(platform::Clock::nowMs());
                self->pingThread.push_back(std::this_thread::get_id());
            }
            if (self->duringPing) self->duringPing();
            ++self->pings;
            const auto held = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(self->holdPingMs.load());
            while (std::chrono::steady_clock::now() < held) {
                if (cancel != nullptr && cancel->load()) {
                    ++self->pingsCancelled;
                    return platform::PingResult::Cancelled;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return self->answer.load();
        };
        return s;
    }
};

inline platform::Adapter adapter(const char* address, const char* mask) {
    return {QStringLiteral("test0"), *platform::parseIpv4(QString::fromLatin1(address)),
            *platform::parseIpv4(QString::fromLatin1(mask))};
}

// Points DeviceAddress and DevicePort at a test target and restores them (and FirmwareDone,
// NetLinkUp) when the test ends.
class DeviceTarget {
public:
    DeviceTarget(const QString& address, std::uint16_t port)
        : address_(DeviceAddress.get()), port_(DevicePort.load()) {
        DeviceAddress = address;
        DevicePort = port;
        FirmwareDone = 0;
    }
    ~DeviceTarget() {
        DeviceAddress = address_;
        DevicePort = port_;
        FirmwareDone = 0;
        NetLinkUp = 0;
    }
    DeviceTarget(const DeviceTarget&) = delete;
    DeviceTarget& operator=(const DeviceTarget&) = delete;

private:
    QString address_;
    std::uint16_t port_;
};

struct Posted {
    unsigned msg;
    platform::WPARAM wParam;
    platform::LPARAM lParam;
};

// A window that records every message it gets; handlers may be added per message.
class Recorder : public platform::Window {
public:
    std::vector<Posted> received;  // user-interface thread only
    std::function<void(unsigned)> onReceive;

    int count(unsigned msg) const {
        int n = 0;
        for (const Posted& p : received) n += p.msg == msg;
        return n;
    }

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override {
        received.push_back({msg, w, l});
        if (onReceive) onReceive(msg);
        return 0;
    }
};

// Socket time-outs long enough that a loopback reply always beats them at the test clock scale
// (the kernel's time-outs run in real time: 20000 clock ms are 200 ms at a scale of 0.01).
inline LinkTiming relaxedTiming() {
    LinkTiming t;
    t.netReceiveTimeoutMs = 20000;
    t.netSendTimeoutMs = 20000;
    t.netConnectTimeoutMs = 100000;
    return t;
}

}  // namespace nettest
