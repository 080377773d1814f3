/*
 * Wraps POSIX sockets, the interface list and a child ping process behind small result enums. Both
 * connect and runPing first parse the address and ask the guard, and only then create a socket or
 * a process. Waits that can be cancelled are cut into short poll or process waits, with the flag
 * and the time left checked between them. TcpClient keeps its descriptor, options and last errno
 * between calls; connect replaces the socket and applies the remembered options to the new one.
 */
#include "platform/Net.h"

#include <QElapsedTimer>
#include <QProcess>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// How often a ping in progress looks at its cancel flag (real ms).
constexpr int kPingCancelSliceMs = 10;
// How often a connect, send or receive that waits looks at its cancel flag (real ms).
constexpr int kCancelSliceMs = 20;

NetError errorFromErrno(int err) {
    switch (err) {
        case 0:
            return NetError::Ok;
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        // Compiled only where the two values differ, since a repeated case label is an error.
        case EWOULDBLOCK:
#endif
        // A blocking socket reports its SO_RCVTIMEO / SO_SNDTIMEO expiry as EAGAIN.
        case ETIMEDOUT:
            return NetError::TimedOut;
        case ECONNABORTED:
            return NetError::Aborted;
        case ECONNRESET:
        case EPIPE:
            return NetError::Reset;
        case ECONNREFUSED:
            return NetError::Refused;
        case ENOTCONN:
        case EBADF:
            return NetError::NotConnected;
        default:
            return NetError::Other;
    }
}

// Splits milliseconds into seconds and microseconds: 1500 gives 1 s and 500000 us. 0 gives an
// all-zero value, which the socket time-out options take as no limit.
timeval toTimeval(int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = static_cast<suseconds_t>(ms % 1000) * 1000;
    return tv;
}

// Yields 0 for a missing or non-IPv4 address. The bytes are copied into a real sockaddr_in rather
// than read through a cast pointer.
std::uint32_t hostOrder(const sockaddr* sa) {
    if (sa == nullptr || sa->sa_family != AF_INET) return 0;
    sockaddr_in in{};
    std::memcpy(&in, sa, sizeof in);
    return ntohl(in.sin_addr.s_addr);
}

// Waits until a non-blocking connect has finished; returns the connect's errno (0 on success).
// A set cancel flag ends the wait within a slice, as a time-out.
int awaitConnect(int fd, int timeoutMs, const std::atomic<bool>* cancel) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (cancel != nullptr && cancel->load()) return ETIMEDOUT;
        // -1 makes poll wait without limit; it survives only when there is neither a time-out nor
        // a cancel flag.
        int waitMs = -1;
        if (timeoutMs > 0) {
            // Worked out from the start of the wait on each pass, so interrupted polls and ended
            // slices do not lengthen the limit.
            waitMs = timeoutMs - static_cast<int>(clock.elapsed());
            if (waitMs <= 0) return ETIMEDOUT;
        }
        // With a flag and a 50 ms limit, the polls last about 20, 20 and then 10 ms.
        if (cancel != nullptr && (waitMs < 0 || waitMs > kCancelSliceMs)) waitMs = kCancelSliceMs;
        pollfd pfd{fd, POLLOUT, 0};
        const int r = ::poll(&pfd, 1, waitMs);
        if (r < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (r == 0) {
            if (cancel != nullptr) continue;  // a slice ended: the limit is checked above
            return ETIMEDOUT;
        }
        // A writable socket means only that the attempt is over, not that it succeeded; SO_ERROR
        // holds its outcome.
        int soError = 0;
        socklen_t len = sizeof soError;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) < 0) return errno;
        return soError;
    }
}

}  // namespace

bool loopbackOnly() {
    const char* value = std::getenv("KQ715_LOOPBACK_ONLY");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

std::optional<std::uint32_t> parseIpv4(const QString& text) {
    // inet_pton stops at the first NUL, so without this test text with anything after an embedded
    // NUL would pass as the address before it.
    if (text.isEmpty() || text.contains(QChar(0))) return std::nullopt;
    const QByteArray latin = text.toLatin1();
    in_addr addr{};
    if (::inet_pton(AF_INET, latin.constData(), &addr) != 1) return std::nullopt;
    return ntohl(addr.s_addr);
}

QString ipv4Text(std::uint32_t address) {
    // The highest byte comes first: 0x7F000001 becomes 127.0.0.1.
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

bool guardAllows(std::uint32_t address) {
    return isLoopback(address) || !loopbackOnly();
}

const char* errorText(NetError error) {
    switch (error) {
        case NetError::Ok:
            return "ok";
        case NetError::WouldBlock:
            return "would block";
        case NetError::Aborted:
            return "connection aborted";
        case NetError::Reset:
            return "connection reset";
        case NetError::TimedOut:
            return "timed out";
        case NetError::Closed:
            return "closed by peer";
        case NetError::Refused:
            return "connection refused";
        case NetError::Guarded:
            return "refused by the loopback guard";
        case NetError::BadAddress:
            return "not an IPv4 address";
        case NetError::NotConnected:
            return "not connected";
        case NetError::Cancelled:
            return "cancelled";
        case NetError::Other:
            break;
    }
    return "network error";
}

// ---- TcpClient ----

TcpClient::~TcpClient() {
    close();
}

// Records the errno for systemError() and translates it in one step. Callers that must close the
// socket first save errno beforehand, as close() may change it.
NetError TcpClient::fail(int err) {
    lastErrno_ = err;
    return errorFromErrno(err);
}

NetError TcpClient::connect(const QString& address, std::uint16_t port, int timeoutMs,
                            const std::atomic<bool>* cancel) {
    close();
    const auto target = parseIpv4(address);
    if (!target) {
        // No system call has failed here, so a fitting errno is supplied for systemError().
        lastErrno_ = EINVAL;
        return NetError::BadAddress;
    }
    // The guard acts before a socket exists, so a refused address sees no traffic at all.
    if (!guardAllows(*target)) {
        lastErrno_ = EACCES;
        return NetError::Guarded;
    }

    // Non-blocking, so that connect returns at once and awaitConnect can apply the limit and the
    // flag. Close-on-exec keeps the descriptor out of child processes such as ping.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail(errno);
    // Stored before the options are applied, because applyOptions works on fd_ and close()
    // releases the socket through it.
    fd_ = fd;
    // Done before connecting, because TCP settles its window scaling during the handshake and a
    // receive buffer size set later could not influence it.
    if (!applyOptions()) {
        const int err = errno;
        close();
        return fail(err);
    }

    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(*target);
    int err = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) < 0) {
        // EINPROGRESS is the normal answer of a non-blocking connect. Any other errno is final,
        // and an immediate success leaves err at 0.
        err = errno == EINPROGRESS ? awaitConnect(fd, timeoutMs, cancel) : errno;
    }
    if (err == 0) {
        // Back to blocking: sends and receives wait under SO_SNDTIMEO / SO_RCVTIMEO.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) err = errno;
    }
    if (err != 0) {
        close();
        return fail(err);
    }
    lastErrno_ = 0;
    return NetError::Ok;
}

// The caller chooses the starting point of the time-out: receive passes one instant for its whole
// call, send a new one for each wait. With a 50 ms limit and 45 ms spent, the next poll lasts at
// most 5 ms.
NetError TcpClient::awaitReady(short events, int timeoutMs,
                               std::chrono::steady_clock::time_point since,
                               const std::atomic<bool>& cancel) {
    using namespace std::chrono;
    for (;;) {
        if (cancel.load()) return NetError::Cancelled;
        int waitMs = kCancelSliceMs;
        if (timeoutMs > 0) {
            const auto spent = duration_cast<milliseconds>(steady_clock::now() - since).count();
            const auto left = static_cast<long long>(timeoutMs) - spent;
            if (left <= 0) return fail(EAGAIN);  // what the socket's own time-out reports
            waitMs = static_cast<int>(std::min<long long>(waitMs, left));
        }
        pollfd pfd{fd_, events, 0};
        const int r = ::poll(&pfd, 1, waitMs);
        if (r < 0) {
            // Goes back through the flag and time checks, so repeated signals cannot stretch the
            // wait.
            if (errno == EINTR) continue;
            return fail(errno);
        }
        // Readiness, a hang-up or an error: the send or receive that follows tells which.
        if (r > 0) return NetError::Ok;
    }
}

NetError TcpClient::send(const void* data, std::size_t length, const std::atomic<bool>* cancel) {
    if (fd_ < 0) return fail(ENOTCONN);
    if (cancel != nullptr && cancel->load()) return NetError::Cancelled;
    const auto* p = static_cast<const char*>(data);
    // A zero length skips the loop and succeeds without a system call.
    while (length > 0) {
        // With a cancel flag the wait for room is the poll's (in slices), not the kernel's; each
        // wait has the whole send time-out, as each blocking send call has.
        const int flags = MSG_NOSIGNAL | (cancel != nullptr ? MSG_DONTWAIT : 0);
        const ssize_t n = ::send(fd_, p, length, flags);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (cancel != nullptr && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                const NetError ready =
                    awaitReady(POLLOUT, sendTimeoutMs_, std::chrono::steady_clock::now(), *cancel);
                if (ready != NetError::Ok) return ready;
                continue;
            }
            return fail(errno);
        }
        // The kernel may take only a part: if 600 of 1000 bytes went, the next pass sends the
        // remaining 400.
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    lastErrno_ = 0;
    return NetError::Ok;
}

NetError TcpClient::receive(void* buffer, std::size_t capacity, std::size_t* received, bool wait,
                            const std::atomic<bool>* cancel) {
    *received = 0;
    if (fd_ < 0) return fail(ENOTCONN);
    // A recv of zero bytes can return 0, which would be read below as the peer having closed.
    if (capacity == 0) return NetError::Ok;
    // With a cancel flag the wait is the poll's (in slices), within the receive time-out.
    const bool sliced = wait && cancel != nullptr;
    // Taken once, so retries after an interrupted or empty recv share a single time-out.
    const auto since = std::chrono::steady_clock::now();
    for (;;) {
        if (sliced) {
            const NetError ready = awaitReady(POLLIN, receiveTimeoutMs_, since, *cancel);
            if (ready != NetError::Ok) return ready;
        }
        // Only a wait without a cancel flag may block in the kernel, under SO_RCVTIMEO. After a
        // poll the call must not block, or a set flag would go unnoticed.
        const ssize_t n = ::recv(fd_, buffer, capacity, wait && !sliced ? 0 : MSG_DONTWAIT);
        if (n < 0) {
            const int err = errno;
            if (err == EINTR) continue;
            const bool empty = err == EAGAIN || err == EWOULDBLOCK;
            // The same errno has two meanings: for a non-waiting call it says no data yet, while
            // for a blocking one it says the time-out expired and fail() turns it into TimedOut.
            if (!wait && empty) {
                lastErrno_ = err;
                return NetError::WouldBlock;
            }
            if (sliced && empty) continue;  // announced, yet gone: wait on
            return fail(err);
        }
        lastErrno_ = 0;
        // As capacity is not 0 here, a count of 0 means that the peer ended its side of the
        // stream.
        if (n == 0) return NetError::Closed;
        *received = static_cast<std::size_t>(n);
        return NetError::Ok;
    }
}

bool TcpClient::applyOptions() {
    const timeval snd = toTimeval(sendTimeoutMs_);
    const timeval rcv = toTimeval(receiveTimeoutMs_);
    if (::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &snd, sizeof snd) < 0) return false;
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &rcv, sizeof rcv) < 0) return false;
    // An unset size leaves the kernel's default alone; a set one, even 0, is passed on.
    if (sendBufferBytes_ &&
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &*sendBufferBytes_, sizeof(int)) < 0)
        return false;
    if (receiveBufferBytes_ &&
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &*receiveBufferBytes_, sizeof(int)) < 0)
        return false;
    return true;
}

// A negative value is refused and the earlier one kept. Otherwise the value is stored first, so
// with no socket open it simply waits for the next connect.
bool TcpClient::setSendTimeout(int ms) {
    if (ms < 0) return false;
    sendTimeoutMs_ = ms;
    if (fd_ < 0) return true;
    const timeval tv = toTimeval(ms);
    return ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

bool TcpClient::setReceiveTimeout(int ms) {
    if (ms < 0) return false;
    receiveTimeoutMs_ = ms;
    if (fd_ < 0) return true;
    const timeval tv = toTimeval(ms);
    return ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

// Follows the pattern of the time-outs: remembered for later sockets, and applied at once when one
// is open.
bool TcpClient::setSendBufferSize(int bytes) {
    if (bytes < 0) return false;
    sendBufferBytes_ = bytes;
    return fd_ < 0 || ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0;
}

bool TcpClient::setReceiveBufferSize(int bytes) {
    if (bytes < 0) return false;
    receiveBufferBytes_ = bytes;
    return fd_ < 0 || ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

// May be called repeatedly. Resetting fd_ matters because the system reuses descriptor numbers,
// and a second close could otherwise hit an unrelated file.
void TcpClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// ---- adapters ----

std::vector<Adapter> localAdapters() {
    std::vector<Adapter> adapters;
    ifaddrs* list = nullptr;
    // A failed query looks the same to the caller as a machine without IPv4 adapters: an empty
    // list.
    if (::getifaddrs(&list) != 0) return adapters;
    for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        // The system lists one entry per address, not per adapter, and an entry may carry no
        // address at all.
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
        const QString name = QString::fromLocal8Bit(it->ifa_name);
        bool seen = false;
        for (const Adapter& a : adapters) seen = seen || a.name == name;
        if (seen) continue;  // only the adapter's first address counts
        adapters.push_back({name, hostOrder(it->ifa_addr), hostOrder(it->ifa_netmask)});
    }
    ::freeifaddrs(list);
    return adapters;
}

// ---- ping ----

PingResult runPing(const QString& address, int timeoutMs, const QString& program,
                   const std::atomic<bool>* cancel) {
    const auto target = parseIpv4(address);
    if (!target) return PingResult::BadAddress;
    if (!guardAllows(*target)) return PingResult::Guarded;

    QElapsedTimer clock;
    // One clock covers both starting and running the program, so the two waits below share
    // timeoutMs. A limit of 0 or less means none.
    clock.start();
    const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
    // Waits for the child in short slices, so that a cancel ends it at once; false when the
    // time-out passed or the wait was cancelled.
    const auto await = [&](auto&& step) {
        for (;;) {
            if (cancelled()) return false;
            int slice = kPingCancelSliceMs;
            if (timeoutMs > 0) {
                const int left = timeoutMs - static_cast<int>(clock.elapsed());
                if (left <= 0) return false;
                // With 25 ms left the slices are about 10, 10 and 5 ms.
                slice = std::min(slice, left);
            }
            if (step(slice)) return true;
        }
    };

    if (cancelled()) return PingResult::Cancelled;
    // A local QProcess per call: the watchdog and the link may ping at the same time, and each
    // keeps its own output.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The arguments go as a list, without a shell, and the address is rebuilt from the parsed
    // number instead of passing on the caller's text.
    process.start(program, {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
                            QStringLiteral("1"), ipv4Text(*target)});
    // Waits for the killed child to be gone before the local QProcess is destroyed. The flag is
    // read again because await returns false for a cancel and a time-out alike.
    const auto killed = [&](PingResult timedOut) {
        process.kill();
        process.waitForFinished(-1);
        return cancelled() ? PingResult::Cancelled : timedOut;
    };
    // waitForStarted also returns false when the start failed; the state test then ends the wait
    // instead of letting it run to the time-out.
    if (!await([&](int slice) {
            return process.waitForStarted(slice) || process.state() == QProcess::NotRunning;
        }))
        return killed(PingResult::TimedOut);
    // Not running alone is no failure, since a quick program may already have ended; its output is
    // still read below.
    if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart)
        return PingResult::NotStarted;
    // The child gets end-of-file on its standard input, as nothing will be written to it.
    process.closeWriteChannel();
    if (!await([&](int slice) {
            return process.waitForFinished(slice) || process.state() == QProcess::NotRunning;
        }))
        return killed(PingResult::TimedOut);
    // Lower-casing lets "TTL=64" match as well. The verdict rests on this text alone; the exit
    // code is not consulted.
    const QByteArray output = process.readAll().toLower();
    return output.contains("ttl=") ? PingResult::Answered : PingResult::NotAnswered;
}

}  // namespace platform
