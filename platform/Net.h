#pragma once
// The network services the device link needs: a blocking TCP client with time-outs, the list of
// local IPv4 adapters, and a ping through the system's ping program.
//
// Safety: with KQ715_LOOPBACK_ONLY=1 in the environment every connect and ping to an IPv4 address
// outside 127.0.0.0/8 fails at once, before any socket or process exists. Addresses are dotted
// IPv4 text only; host names are never resolved, so the guard cannot be bypassed through DNS.
#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// True when KQ715_LOOPBACK_ONLY is "1" (read on every call).
bool loopbackOnly();

// Dotted IPv4 text ("10.10.100.254") -> address in host byte order; nullopt for anything else
// (host names, short forms such as "127.1", surrounding spaces).
std::optional<std::uint32_t> parseIpv4(const QString& text);
// Host-order address -> dotted text.
QString ipv4Text(std::uint32_t address);
// True for 127.0.0.0/8.
constexpr bool isLoopback(std::uint32_t address) {
    return (address >> 24) == 127;
}
// True when the guard lets the program contact the address.
bool guardAllows(std::uint32_t address);

// Outcome of a TCP operation. The link tells apart WouldBlock, Aborted, Reset and TimedOut; the
// rest say why nothing could be done.
enum class NetError {
    Ok,
    WouldBlock,    // a non-waiting receive found no data
    Aborted,       // ECONNABORTED
    Reset,         // ECONNRESET, EPIPE: the peer dropped the connection
    TimedOut,      // connect, send or receive time-out (a receive time-out is EAGAIN on Linux)
    Closed,        // the peer closed the connection in order
    Refused,       // nothing listens on the port
    Guarded,       // the loopback guard refused a non-loopback address; nothing was sent
    BadAddress,    // not dotted IPv4 text
    NotConnected,  // the client has no open socket
    Cancelled,     // the caller's cancel flag ended the wait; the connection is left as it is
    Other,
};

// Short English name of the error for traces and test output.
const char* errorText(NetError error);

// A blocking TCP client. Time-outs and buffer sizes may be set before or after connect: they are
// remembered and applied to every socket the client opens. One thread uses a client at a time;
// the link stops its worker before it closes the socket from another thread.
//
// A connect, send or receive handed a cancel flag waits in short slices and looks at the flag
// between them: another thread ends the wait by setting the flag (within a slice), never by
// touching the socket. The flag is the only thing of a call that crosses threads.
class TcpClient {
public:
    TcpClient() = default;
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Closes any open socket, then connects to address:port, waiting at most timeoutMs. When
    // cancel is given, its being set ends the wait early (TimedOut).
    NetError connect(const QString& address, std::uint16_t port, int timeoutMs,
                     const std::atomic<bool>* cancel = nullptr);

    // Sends the whole buffer (several send calls when the kernel takes part of it). Never raises
    // SIGPIPE. On an error some leading bytes may already have gone out. Each wait for room in
    // the kernel's buffer lasts at most the send time-out (TimedOut); a set cancel ends it
    // (Cancelled), as it ends the call before anything is sent.
    NetError send(const void* data, std::size_t length, const std::atomic<bool>* cancel = nullptr);

    // Receives up to capacity bytes into buffer; *received is the count (0 unless Ok). With wait
    // the call blocks for at most the receive time-out (TimedOut when nothing came); without it
    // the call returns WouldBlock at once when no byte is waiting. Closed when the peer has
    // closed the connection. A set cancel ends a wait (Cancelled).
    NetError receive(void* buffer, std::size_t capacity, std::size_t* received, bool wait = true,
                     const std::atomic<bool>* cancel = nullptr);

    // 0 ms: wait without limit. Return false when an open socket refused the option.
    bool setSendTimeout(int ms);
    bool setReceiveTimeout(int ms);
    // Kernel buffer sizes; the kernel rounds them up to its minimum. Results as above.
    bool setSendBufferSize(int bytes);
    bool setReceiveBufferSize(int bytes);

    void close();
    bool isOpen() const { return fd_ >= 0; }

    // errno of the last failed operation (0 after a success); for traces.
    int systemError() const { return lastErrno_; }

private:
    NetError fail(int err);
    bool applyOptions();
    // Waits until the socket is ready for `events` (POLLIN, POLLOUT) or timeoutMs (0: no limit)
    // has passed since `since`, in slices that look at cancel. Ok, TimedOut, Cancelled or a poll
    // failure.
    NetError awaitReady(short events, int timeoutMs, std::chrono::steady_clock::time_point since,
                        const std::atomic<bool>& cancel);

    int fd_ = -1;
    int lastErrno_ = 0;
    int sendTimeoutMs_ = 0;
    int receiveTimeoutMs_ = 0;
    std::optional<int> sendBufferBytes_;
    std::optional<int> receiveBufferBytes_;
};

// One local IPv4 adapter: its first IPv4 address and that address's mask, both in host order.
struct Adapter {
    QString name;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;

    QString addressText() const { return ipv4Text(address); }
    QString maskText() const { return ipv4Text(mask); }
};

// Every adapter that has an IPv4 address, in the system's order.
std::vector<Adapter> localAdapters();

enum class PingResult {
    Answered,     // the output holds "ttl=" (any letter case)
    NotAnswered,  // the program ended without a reply
    TimedOut,     // the program ran past the time-out and was killed
    NotStarted,   // the program could not be started
    BadAddress,   // not dotted IPv4 text
    Guarded,      // refused by the loopback guard; no process was started
    Cancelled,    // cancel was set while the program ran; it was killed at once
};

// Runs `program -c 1 -W 1 ADDRESS` without a window, its output read through a pipe; the child is
// killed when it has not ended within timeoutMs, or as soon as cancel (when given) is set.
// program is the system's ping unless a caller supplies a stand-in.
PingResult runPing(const QString& address, int timeoutMs, const QString& program = "ping",
                   const std::atomic<bool>* cancel = nullptr);

// True when one ping of address was answered within timeoutMs.
inline bool ping(const QString& address, int timeoutMs) {
    return runPing(address, timeoutMs) == PingResult::Answered;
}

}  // namespace platform
