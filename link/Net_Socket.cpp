#include "link/Net_Socket.h"

#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/Ping_Net_Thread.h"
#include "model/Globals.h"
#include "platform/Clock.h"

#include <QDebug>

#include <algorithm>

std::array<std::uint8_t, kNetRxBufferSize> NetRxBuffer{};

void ResetLinkCountersB() {
    NetLinkUp = 0;
}

namespace {

// The ping command line once had an 80-byte buffer; an address that would not fit in it was
// refused. Nothing longer than a dotted address passes the address check anyway.
constexpr int kPingCommandCapacity = 80;
const char kPingCommandPrefix[] = "ping.exe -n 1 ";

// Pauses the watchdog; a set halt event ends the pause early.
void pause(int ms, const platform::ManualResetEvent* halt) {
    if (halt != nullptr)
        platform::Clock::sleepMs(ms, *halt);
    else
        platform::Clock::sleepMs(ms);
}

}  // namespace

CNet_Socket::Services CNet_Socket::Services::system() {
    Services s;
    s.adapters = [] { return platform::localAdapters(); };
    s.ping = [](const QString& address, int realTimeoutMs, const std::atomic<bool>* cancel) {
        return platform::runPing(address, realTimeoutMs, QStringLiteral("ping"), cancel);
    };
    return s;
}

CNet_Socket::CNet_Socket(const LinkTiming& timing, Services services)
    : m_timing(timing),
      m_services(std::move(services)),
      m_sendTimeout(timing.netSendTimeoutMs),
      m_receiveTimeout(timing.netReceiveTimeoutMs) {
    m_watchdog = std::make_unique<CPing_Net_Thread>(m_timing);
    m_watchdog->SetSocket(this);
}

CNet_Socket::~CNet_Socket() {
    // The watchdog's probes use this object: end the thread before anything else goes.
    m_watchdog->Quit();
    Close();
}

void CNet_Socket::SetView(platform::WindowRef view) {
    std::lock_guard<std::mutex> lock(m_viewMutex);
    m_view = std::move(view);
}

void CNet_Socket::PostToView(unsigned msg, platform::WPARAM wParam, platform::LPARAM lParam) {
    platform::WindowRef view;
    {
        std::lock_guard<std::mutex> lock(m_viewMutex);
        view = m_view;
    }
    view.postMessage(msg, wParam, lParam);
}

// ---- connection -------------------------------------------------------------------------------

int CNet_Socket::Connect(const std::atomic<bool>* cancel) {
    if (!m_reachable) return 0;
    if (!PingDevice(cancel)) {
        // The module has stopped answering: the watchdog looks for it again, and it is no longer
        // offered. A ping that was cut short says nothing about the module.
        if (cancel == nullptr || !cancel->load()) m_reachable = 0;
        return 0;
    }

    // The smallest kernel buffers, so that a frame leaves at once and no stale reply lingers.
    m_client.setReceiveBufferSize(0);
    m_client.setSendBufferSize(0);
    m_client.setSendTimeout(RealMs(m_sendTimeout));
    m_client.setReceiveTimeout(RealMs(m_receiveTimeout));

    m_lastError = m_client.connect(DeviceAddress.get(), DevicePort.load(),
                                   RealMs(m_timing.netConnectTimeoutMs), cancel);
    return m_lastError == platform::NetError::Ok ? 1 : 0;
}

int CNet_Socket::Close() {
    m_client.close();
    return 1;
}

int CNet_Socket::Send(const void* bytes, int length, const std::atomic<bool>* stop) {
    if (length < 0 || (length > 0 && bytes == nullptr)) return 0;
    m_lastError = m_client.send(bytes, static_cast<std::size_t>(length), stop);
    return m_lastError == platform::NetError::Ok ? 1 : 0;
}

int CNet_Socket::Receive(int* outCount, const std::atomic<bool>* stop) {
    return ReceiveInto(kNetRxBufferSize, outCount, stop);
}

int CNet_Socket::Receive16(int* outCount, const std::atomic<bool>* stop) {
    return ReceiveInto(16, outCount, stop);
}

int CNet_Socket::ReceiveInto(int capacity, int* outCount, const std::atomic<bool>* stop) {
    int count = -1;
    std::size_t received = 0;
    m_lastError = m_client.receive(NetRxBuffer.data(), static_cast<std::size_t>(capacity),
                                   &received, /*wait=*/true, stop);
    int result = 0;
    switch (m_lastError) {
        case platform::NetError::Ok:
            count = static_cast<int>(received);
            result = count;
            break;
        case platform::NetError::Closed:
            // An orderly close is a receive of nothing, not a failure.
            count = 0;
            break;
        case platform::NetError::WouldBlock:
            result = NetErrWouldBlock;
            break;
        case platform::NetError::Aborted:
            result = NetErrAborted;
            break;
        case platform::NetError::Reset:
            result = NetErrReset;
            break;
        case platform::NetError::TimedOut:
            result = NetErrTimedOut;
            break;
        default:
            break;
    }
    if (outCount != nullptr) *outCount = count;
    return result;
}

int CNet_Socket::SetReceiveTimeout(int ms) {
    if (!m_client.isOpen() || ms < 0 || !m_client.setReceiveTimeout(RealMs(ms))) {
        Close();
        return 0;
    }
    // The value belongs to this connection only; Connect sets the usual one again.
    return 1;
}

// ---- probes -----------------------------------------------------------------------------------

int CNet_Socket::CheckSubnet() const {
    const auto device = platform::parseIpv4(DeviceAddress.get());
    if (!device || !m_services.adapters) return 0;
    for (const platform::Adapter& adapter : m_services.adapters()) {
        bool compared = false;
        bool agree = true;
        for (int shift = 24; shift >= 0; shift -= 8) {
            if (((adapter.mask >> shift) & 0xFF) != 0xFF) continue;
            compared = true;
            agree = agree && ((adapter.address >> shift) & 0xFF) == ((*device >> shift) & 0xFF);
        }
        if (compared && agree) return 1;
    }
    return 0;
}

int CNet_Socket::PingDevice(const std::atomic<bool>* cancel) const {
    const QString address = DeviceAddress.get();
    if (address.isEmpty()) {
        qDebug("Target Is NULL\n");
        return 0;
    }
    if (static_cast<int>(sizeof kPingCommandPrefix - 1) + address.toLocal8Bit().size() >=
        kPingCommandCapacity) {
        qDebug("Target Is Too Long\n");
        return 0;
    }
    const auto target = platform::parseIpv4(address);
    // The guard is checked here too, so that no ping function, however it is made, is ever
    // asked about an address outside the loopback range while the guard is on.
    if (!target || !platform::guardAllows(*target) || !m_services.ping) return 0;
    return m_services.ping(address, RealMs(m_timing.pingTimeoutMs), cancel) ==
                   platform::PingResult::Answered
               ? 1
               : 0;
}

int CNet_Socket::CheckReachable(const std::atomic<bool>& running,
                                const platform::ManualResetEvent* halt,
                                const std::atomic<bool>* stop) {
    if (!running) return 0;
    if (!CheckSubnet()) {
        m_reachable = 0;
        pause(m_timing.probePauseMs, halt);
        return 0;
    }
    if (!running) return 0;

    if (!m_reachable) {
        const int answered = PingDevice(stop);
        m_lastPing = answered;
        if (!running) return 0;
        if (answered) {
            // Set before the view hears of it: its handler's Connect asks for the flag.
            m_reachable = 1;
            PostToView(WM_DEVICE_REACHABLE, 0, 0);
        }
        // Written only when a ping was made, so a clear by the view during a probe that did not
        // ping is never undone.
    } else {
        m_lastPing = 1;
    }
    if (!running) return 0;
    pause(m_timing.probePauseMs, halt);
    return m_reachable;
}

// ---- watchdog ---------------------------------------------------------------------------------

void CNet_Socket::StartWatch() {
    m_watchdog->StartTimer(m_timing.watchPeriodMs);
}

void CNet_Socket::StopWatch(int keepThread) {
    m_watchdog->StopTimer();
    if (!keepThread) m_watchdog->Quit();
}
