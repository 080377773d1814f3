#pragma once
// The simulated processor's network module: a TCP server that serves one client at a time. Each
// reply goes out in one write of its own. It binds to a loopback address only (127.0.0.0/8):
// the simulator is never reachable from another machine. The drop-connection fault and the
// network module's factory reset (system command 65, after its acknowledgement) close the
// client's connection; the server then waits for the next client. A slow or held reply pauses
// the serving thread: a slow one until its delay has passed, a held one until the simulator
// releases it (its release listener wakes the thread); a stop ends either pause.
#include "tools/sim/Kq715Simulator.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>

namespace sim {

class SimTcpServer {
public:
    explicit SimTcpServer(Kq715Simulator& simulator);
    ~SimTcpServer();
    SimTcpServer(const SimTcpServer&) = delete;
    SimTcpServer& operator=(const SimTcpServer&) = delete;

    // Listens on address:port (port 0: a free port, see port()) and serves on a thread of its
    // own. Refuses, with the reason in *error, an address that is not dotted IPv4 text inside
    // 127.0.0.0/8, a port that cannot be bound, and a server that already runs.
    bool start(const QString& address = QStringLiteral("127.0.0.1"), std::uint16_t port = 0,
               QString* error = nullptr);
    // Closes the client's connection and the listening socket and waits for the thread. The port
    // stays reserved (bound, not listening: a connection is refused as by a closed port) until
    // the next start or the server's end, so that no other program on this machine, another
    // test's simulator among them, takes it while the module is away and answers in its place.
    void stop();

    bool isRunning() const { return thread_.joinable(); }
    std::uint16_t port() const { return port_; }
    // Connections accepted so far.
    int clientsAccepted() const { return accepted_.load(); }
    bool hasClient() const { return clientOpen_.load(); }
    // Closes the current client's connection, as a module that lost it would.
    void dropClient();

private:
    void serve();
    void serveClient(int fd);
    // Waits ms and, with a hold key, until the simulator has released it; false when the server
    // is stopping.
    bool pause(int ms, std::uint64_t holdKey);
    void wake();
    void drainWake();
    void reservePort();
    void releasePort();

    Kq715Simulator& simulator_;
    std::thread thread_;
    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::uint16_t port_ = 0;
    std::uint32_t address_ = 0;  // host order, of the last start
    int reservedFd_ = -1;        // while stopped
    std::atomic<bool> stopping_{false};
    std::atomic<bool> dropRequested_{false};
    std::atomic<bool> clientOpen_{false};
    std::atomic<int> accepted_{0};
    int releaseListener_ = 0;  // while running
};

}  // namespace sim
