#include "link/ConnectionManager.h"

#include "link/LinkMessages.h"
#include "link/Net_Socket.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cassert>
#include <cmath>

using platform::Clock;

namespace {

// Every public member belongs to the user-interface thread: the manager's members are not
// guarded, and its timer lives there.
void AssertUiThread() {
#ifndef NDEBUG
    const QCoreApplication* app = QCoreApplication::instance();
    assert(app == nullptr || QThread::currentThread() == app->thread());
#endif
}

}  // namespace

CConnectionManager::CConnectionManager(CNet_Socket& net, const LinkTiming& timing, Host& host)
    : m_net(net), m_timing(timing), m_host(host) {
    m_timer.setSingleShot(true);
    // Qt's default timer may fire up to 5 % early; an attempt must never come before its time.
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Attempt(); });
}

CConnectionManager::~CConnectionManager() {
    Shutdown();
}

void CConnectionManager::SetView(platform::WindowRef view) {
    AssertUiThread();
    m_view = std::move(view);
}

CConnectionManager::State CConnectionManager::GetState() const {
    AssertUiThread();
    return m_state;
}

const char* CConnectionManager::StateName(State state) {
    switch (state) {
        case State::Idle:
            return "idle";
        case State::Connecting:
            return "connecting";
        case State::Open:
            return "open";
        case State::Waiting:
            return "waiting";
        case State::Settling:
            return "settling";
        case State::ShutDown:
            return "shut down";
    }
    return "?";
}

void CConnectionManager::SetState(State state) {
    if (m_state != State::ShutDown) m_state = state;
}

CConnectionManager::State CConnectionManager::PaceState() const {
    return SettleLeftMs() > 0 ? State::Settling : State::Waiting;
}

// ---- network connects -------------------------------------------------------------------------

unsigned CConnectionManager::ConnectNetwork(Asker asker) {
    AssertUiThread();
    if (m_state == State::ShutDown) return 0;
    const bool update = asker == Asker::Update;
    // One connect under way for the update goes on.
    if (update && m_state == State::Connecting && m_asker == Asker::Update) return m_ticket;
    // The update connects over its own link; nobody else while a link is in use.
    if (!update && m_host.LinkInUse()) return 0;
    if (m_state == State::Connecting) {
        // The quiet reconnect and the watchdog leave a connect under way be; the user and the
        // update replace it (its completion is stale).
        if (asker != Asker::User && !update) return 0;
        CancelConnect();
    }
    if (!update && !m_net.CheckSubnet()) {
        ConnectFailed();
        return 0;
    }
    return BeginConnect(asker);
}

unsigned CConnectionManager::BeginConnect(Asker asker) {
    Join();  // none runs here: every way out of Connecting has ended it
    const double settleUntilMs = asker == Asker::User ? 0 : m_settleUntilMs;
    const unsigned ticket = ++m_ticket;
    ++m_connectsBegun;
    m_asker = asker;
    m_result = 0;
    m_cancel = false;
    m_cancelEvent.reset();
    m_connector = std::thread([this, ticket, settleUntilMs] {
        // The settle time is waited out whole: a wait that wakes a little early waits the rest.
        bool cancelled = false;
        for (double left = settleUntilMs - Clock::nowMs(); left > 0 && !cancelled;
             left = settleUntilMs - Clock::nowMs())
            cancelled = Clock::sleepMs(static_cast<std::int64_t>(std::ceil(left)), m_cancelEvent);
        int connected = 0;
        if (!cancelled && !m_cancel) connected = m_net.Connect(&m_cancel);
        m_result = connected;
        m_view.postMessage(WM_NET_CONNECT_DONE, ticket, connected);
    });
    SetState(State::Connecting);
    return ticket;
}

bool CConnectionManager::IsConnecting() const {
    AssertUiThread();
    return m_state == State::Connecting;
}

CConnectionManager::Asker CConnectionManager::ConnectingFor() const {
    AssertUiThread();
    return m_asker;
}

void CConnectionManager::Join() {
    if (!m_connector.joinable()) return;
    m_cancel = true;
    m_cancelEvent.set();
    m_connector.join();
    ++m_ticket;  // whatever it posted is stale now
    // It may have connected before the cancel came: nobody takes that connection.
    if (m_result.exchange(0) == 1) m_net.Close();
}

void CConnectionManager::CancelConnect() {
    if (m_state != State::Connecting) return;
    Join();
    EndedWithoutLink();
}

void CConnectionManager::EndedWithoutLink() {
    if (m_state != State::Connecting) return;
    // A quiet attempt that gave nothing is followed by the next one at the pace; a connect begun
    // while the pace ran leaves it running.
    const bool next = m_asker == Asker::Quiet && m_recovering;
    SetState(next || m_nextAttemptAtMs >= 0 ? PaceState() : State::Idle);
    if (next) Schedule();
}

void CConnectionManager::CancelUpdateConnect() {
    AssertUiThread();
    if (m_state == State::Connecting && m_asker == Asker::Update) CancelConnect();
}

std::optional<CConnectionManager::Completion> CConnectionManager::OnConnectDone(
    platform::WPARAM ticket) {
    AssertUiThread();
    if (m_state != State::Connecting || ticket != m_ticket || !m_connector.joinable())
        return std::nullopt;
    m_connector.join();  // at most a moment: its last step was the post
    const Completion done{m_asker, m_result.exchange(0)};
    if (done.asker == Asker::Update) {
        // Told last: the update may go on at once over the connection it takes.
        EndedWithoutLink();
        if (!m_host.UpdateConnectDone(done.connected != 0) && done.connected) m_net.Close();
        return done;
    }
    if (m_host.LinkInUse()) {
        // A link the program does not report here (the update's, the serial port) is in use:
        // this connection is not wanted.
        if (done.connected) m_net.Close();
        EndedWithoutLink();
        return done;
    }
    if (!done.connected) {
        SetState(PaceState());  // the next attempt is scheduled now
        ConnectFailed();
        return done;
    }
    // Open once the view has started it (NoteLinkOpened).
    m_host.StartLink(LinkKind::Network, done.asker == Asker::User);
    return done;
}

void CConnectionManager::ConnectFailed() {
    // The module answered its ping but took no connection (it may still be starting), or no
    // longer answers: it is told once, and looked for again at the pace until it is back. A lost
    // USB link stays the one to bring back.
    const bool first = !m_recovering;
    if (first) m_lost = LinkKind::Network;
    Schedule();
    if (first) m_host.ReportConnectFailed();
}

// ---- what the view reports --------------------------------------------------------------------

void CConnectionManager::NoteLinkOpened(LinkKind kind, bool byUser) {
    AssertUiThread();
    (void)kind;
    // A link is in hand: a connect still under way is not wanted (whatever it made is closed,
    // and its completion is stale).
    if (m_state == State::Connecting) Join();
    m_linkOpenedMs = Clock::nowMs();
    m_openedByUser = byUser;
    if (byUser) {
        m_recovering = false;
        m_reconnects = 0;
        m_partWayFailures = 0;
    } else if (m_recovering) {
        ++m_reconnects;
    }
    StopPace();
    SetState(State::Open);
}

void CConnectionManager::NoteLinkClosed() {
    AssertUiThread();
    if (m_state == State::Open) SetState(State::Idle);
}

bool CConnectionManager::LinkLost(LinkKind kind, bool partWay) {
    AssertUiThread();
    const bool first = !m_recovering;
    m_lost = kind;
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

bool CConnectionManager::LinkRefusedWrite() {
    AssertUiThread();
    const bool first = !m_recovering;
    UserTakesOver();
    if (m_state == State::Open) SetState(State::Idle);
    return first;
}

void CConnectionManager::LinkBackOnline() {
    AssertUiThread();
    m_recovering = false;
    m_reconnects = 0;
    m_partWayFailures = 0;
    StopPace();
}

void CConnectionManager::UserTakesOver() {
    AssertUiThread();
    m_recovering = false;
    m_reconnects = 0;
    m_partWayFailures = 0;
    StopPace();
    if (m_state == State::Waiting || m_state == State::Settling) SetState(State::Idle);
}

void CConnectionManager::FirmwareCut() {
    UserTakesOver();
}

void CConnectionManager::FirmwareUpdated(LinkKind kind) {
    AssertUiThread();
    m_settleUntilMs = Clock::nowMs() + m_timing.firmwareSettleMs;
    m_lost = kind;
    Schedule();
}

bool CConnectionManager::MayConnectByItself() const {
    AssertUiThread();
    return m_state != State::ShutDown && SettleLeftMs() == 0;
}

bool CConnectionManager::OpenUsbAtStart() {
    AssertUiThread();
    return OpenUsbByItself(QString());
}

bool CConnectionManager::UsbArrived(const QString& path) {
    AssertUiThread();
    return !path.isEmpty() && OpenUsbByItself(path);
}

bool CConnectionManager::OpenUsbByItself(const QString& path) {
    // Not while a link is open or the update dialog holds it (it opens the processor itself),
    // nor before a processor that took new firmware has settled (the pace opens it then).
    if (m_state == State::ShutDown || m_state == State::Open || !MayConnectByItself() ||
        m_host.LinkInUse() || m_host.UpdateHoldsLink())
        return false;
    if (!m_host.OpenUsb(path)) return false;
    m_host.StartLink(LinkKind::Usb, false);
    return true;
}

int CConnectionManager::SettleLeftMs() const {
    return static_cast<int>(std::max(0.0, std::ceil(m_settleUntilMs - Clock::nowMs())));
}

// ---- the way back -----------------------------------------------------------------------------

void CConnectionManager::Schedule(int waitMs) {
    if (m_state == State::ShutDown) return;
    m_recovering = true;
    const int ms = std::max(waitMs >= 0 ? waitMs : m_timing.quietReconnectMs, SettleLeftMs());
    m_nextAttemptAtMs = Clock::nowMs() + ms;
    m_timer.start(RealMs(ms));
    // A connect under way goes on; the pace runs under it.
    if (m_state != State::Connecting) SetState(PaceState());
}

void CConnectionManager::StopPace() {
    m_timer.stop();
    m_nextAttemptAtMs = -1;
}

void CConnectionManager::Attempt() {
    if (m_state == State::ShutDown || !m_recovering) return;
    // A timer that came early all the same: the rest is waited out.
    const double leftMs = m_nextAttemptAtMs - Clock::nowMs();
    if (leftMs > 0) {
        m_timer.start(RealMs(static_cast<int>(std::ceil(leftMs))));
        return;
    }
    m_nextAttemptAtMs = -1;
    if (SettleLeftMs() > 0) {
        Schedule(0);
        return;
    }
    // A link is open or opening, a connect is under way, or the update dialog holds the link:
    // looked at again later.
    if (m_state == State::Connecting || m_host.LinkInUse() || m_host.UpdateHoldsLink()) {
        Schedule();
        return;
    }
    if (m_lost == LinkKind::Usb) {
        // A USB processor on the bus is opened again: one still there, and one plugged in again
        // whose arrival could not open it (listed a moment before it may be opened).
        if (m_host.OpenUsb(QString()))
            m_host.StartLink(LinkKind::Usb, false);
        else
            Schedule();
        return;
    }
    // While the module does not answer its ping the watchdog looks for it and says when it is
    // back (a watchdog connect).
    if (!m_net.GetReachable()) {
        Schedule();
        return;
    }
    // A connect that cannot begin (the PC is off the module's subnet) is a failure, scheduled
    // again and told (last: the program may be closed while its message is up).
    ConnectNetwork(Asker::Quiet);
}

bool CConnectionManager::Recovering() const {
    AssertUiThread();
    return m_recovering;
}

LinkKind CConnectionManager::LostLink() const {
    AssertUiThread();
    return m_lost;
}

int CConnectionManager::Reconnects() const {
    AssertUiThread();
    return m_reconnects;
}

int CConnectionManager::ConnectsBegun() const {
    AssertUiThread();
    return m_connectsBegun;
}

double CConnectionManager::NextAttemptAtMs() const {
    AssertUiThread();
    return m_nextAttemptAtMs;
}

// ---- exit -------------------------------------------------------------------------------------

void CConnectionManager::Shutdown() {
    AssertUiThread();
    m_state = State::ShutDown;
    StopPace();
    Join();
}

bool CConnectionManager::IsShutDown() const {
    AssertUiThread();
    return m_state == State::ShutDown;
}
