#include "link/ConnectionManager.h"

#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/Net_Socket.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

using platform::Clock;

CConnectionManager::CConnectionManager(CNet_Socket& net, const LinkTiming& timing,
                                       std::function<void()> attempt)
    : m_net(net), m_timing(timing) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this, attempt = std::move(attempt)] {
        m_nextAttemptAtMs = -1;
        if (attempt) attempt();
    });
}

CConnectionManager::~CConnectionManager() {
    Shutdown();
}

void CConnectionManager::SetView(platform::WindowRef view) {
    m_view = std::move(view);
}

// ---- network connects -------------------------------------------------------------------------

unsigned CConnectionManager::BeginNetworkConnect(Asker asker) {
    if (m_shutDown) return 0;
    if (IsConnecting()) {
        if (asker != Asker::User && asker != Asker::Update) return 0;
        CancelConnect();  // replaced: its completion is stale
    }
    const int settleMs = asker == Asker::User ? 0 : SettleLeftMs();
    const unsigned ticket = ++m_ticket;
    m_asker = asker;
    m_result = 0;
    m_cancel = false;
    m_cancelEvent.reset();
    m_connector = std::thread([this, ticket, settleMs] {
        int connected = 0;
        if (settleMs <= 0 || !Clock::sleepMs(settleMs, m_cancelEvent))
            connected = m_cancel ? 0 : m_net.Connect(&m_cancel);
        m_result = connected;
        m_view.postMessage(WM_NET_CONNECT_DONE, ticket, connected);
    });
    return ticket;
}

void CConnectionManager::Join() {
    if (!m_connector.joinable()) return;
    m_cancel = true;
    m_cancelEvent.set();
    m_connector.join();
    ++m_ticket;  // whatever it posted is stale now
}

std::optional<CConnectionManager::Completion> CConnectionManager::TakeCompletion(
    platform::WPARAM ticket) {
    if (m_shutDown || ticket != m_ticket || !m_connector.joinable()) return std::nullopt;
    m_connector.join();  // at most a moment: its last step was the post
    return Completion{m_asker, m_result.load()};
}

void CConnectionManager::CancelConnect() {
    if (!IsConnecting()) return;
    const bool quiet = m_asker == Asker::Quiet;
    Join();
    if (quiet && m_active && !m_shutDown) Schedule();
}

// ---- settle time ------------------------------------------------------------------------------

void CConnectionManager::NoteFirmwareUpdated(int linkType) {
    m_settleUntilMs = Clock::nowMs() + m_timing.firmwareSettleMs;
    m_lostType = linkType;
    Schedule();
}

int CConnectionManager::SettleLeftMs() const {
    return static_cast<int>(std::max(0.0, std::ceil(m_settleUntilMs - Clock::nowMs())));
}

// ---- the way back -----------------------------------------------------------------------------

void CConnectionManager::NoteLinkOpened(bool byUser) {
    m_linkOpenedMs = Clock::nowMs();
    m_openedByUser = byUser;
    if (m_active && !byUser) ++m_reconnects;
    // Whatever settle time an update asked for has been given.
    FirmwareDone = 0;
}

bool CConnectionManager::OnNetworkConnectFailed() {
    const bool first = !m_active;
    if (first) m_lostType = 2;
    Schedule();
    return first;
}

bool CConnectionManager::OnLinkLost(int lostType, bool partWay) {
    const bool first = !m_active;
    m_lostType = lostType;
    if (!partWay || m_openedByUser) {
        // Once is no pattern: a processor that restarted or a module that dropped the link is
        // looked for at the pace.
        m_partWayFailures = 0;
        Schedule();
        return first;
    }
    if (++m_partWayFailures < 2) {
        Schedule();
        return first;
    }
    // The processor answers and fails again and again part way: the window is the user's most
    // of the time, and a processor that has been mended is still found by itself.
    double waitMs = std::max<double>(m_timing.quietReconnectMs, Clock::nowMs() - m_linkOpenedMs);
    for (int i = 1; i < m_partWayFailures && waitMs < m_timing.quietBackOffMaxMs; ++i) waitMs *= 4;
    Schedule(static_cast<int>(std::min<double>(waitMs, m_timing.quietBackOffMaxMs)));
    return first;
}

void CConnectionManager::Schedule(int waitMs) {
    if (m_shutDown) return;
    m_active = true;
    const int ms = std::max(waitMs >= 0 ? waitMs : m_timing.quietReconnectMs, SettleLeftMs());
    m_nextAttemptAtMs = Clock::nowMs() + ms;
    m_timer.start(RealMs(ms));
}

void CConnectionManager::Forget() {
    m_active = false;
    m_reconnects = 0;
    m_partWayFailures = 0;
    m_timer.stop();
    m_nextAttemptAtMs = -1;
}

double CConnectionManager::NextAttemptAtMs() const {
    return m_nextAttemptAtMs;
}

// ---- exit -------------------------------------------------------------------------------------

void CConnectionManager::Shutdown() {
    m_shutDown = true;
    m_timer.stop();
    m_nextAttemptAtMs = -1;
    Join();
}
