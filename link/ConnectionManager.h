#pragma once
// The life of the link to the processor between its links: who may connect and when, and how
// the program finds a lost processor again. The main view opens and closes links and shows what
// happened; this class decides when a connect is made and makes the slow ones.
//
// - Network connects (a fresh ping of the module, then a TCP connect that may wait seconds for a
//   module that takes no connection) run on the connect thread, one at a time, never on the
//   user-interface thread. Each is begun for an asker (the view's quiet reconnect, the watchdog,
//   the user, the firmware update) and ends with WM_NET_CONNECT_DONE (ticket, connected) posted
//   to the view, which hands the ticket back to TakeCompletion: a completion whose connect was
//   cancelled or replaced meanwhile is stale and answers nothing. Cancelling kills a ping's
//   child and cuts a connect's wait at once.
// - After a lost link the processor is looked for again at a steady pace (quietReconnectMs after
//   the last attempt ended), quietly, until a link is back or the user takes over: the pace
//   timer calls the view's attempt. A link lost once (the processor restarted, the module
//   dropped) is tried again at that pace; only repeated losses part way through the read-back of
//   links the program opened by itself back off: from the second in a row the next attempt waits
//   four times as long as that read-back held the window, four times longer again after each
//   further one, up to quietBackOffMaxMs.
// - After a firmware update the processor restarts: no attempt the program makes by itself, USB
//   or network, comes sooner than firmwareSettleMs after the update ended. The user's own
//   connect is not held back.
// - A connect whose fresh ping goes unanswered clears the socket's reachable flag (in
//   CNet_Socket::Connect), so that the watchdog pings the module again and the Connect button no
//   longer offers a module that has gone.
// - Shutdown, at the program's exit before the view goes, ends a connect under way at once and
//   refuses every later one; nothing it began reaches the view afterwards.
//
// Threads: every member is called on the user-interface thread only. The connect thread uses the
// socket alone while it runs: whoever else touches the socket on that thread (closing it,
// connecting it for the firmware update) ends the connect first (CancelConnect, or a new
// BeginNetworkConnect). The I/O worker uses the socket only while a link is open, when no connect
// of this class runs.
#include "link/LinkTiming.h"
#include "platform/Sync.h"
#include "platform/Window.h"

#include <QTimer>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

class CNet_Socket;

class CConnectionManager {
public:
    // Who asked for a connect. The user and the firmware update replace a connect under way;
    // the quiet reconnect and the watchdog leave it be.
    enum class Asker { Quiet, Watchdog, User, Update };
    struct Completion {
        Asker asker;
        int connected;  // 1 when the socket is connected
    };

    // attempt: the view's quiet attempt, called by the pace timer.
    CConnectionManager(CNet_Socket& net, const LinkTiming& timing, std::function<void()> attempt);
    // Shuts down.
    ~CConnectionManager();
    CConnectionManager(const CConnectionManager&) = delete;
    CConnectionManager& operator=(const CConnectionManager&) = delete;

    // The window WM_NET_CONNECT_DONE goes to.
    void SetView(platform::WindowRef view);

    // ---- network connects ----
    // Begins a ping and connect on the connect thread (after the settle time, unless the user
    // asks) and returns its ticket; 0 when none was begun: shut down, or a connect is under way
    // and the asker does not replace it.
    unsigned BeginNetworkConnect(Asker asker);
    bool IsConnecting() const { return m_connector.joinable(); }
    // The asker of the connect under way (meaningful while IsConnecting).
    Asker ConnectingFor() const { return m_asker; }
    // On WM_NET_CONNECT_DONE: ends the connect the ticket names and tells how it went; nothing for
    // a stale ticket.
    std::optional<Completion> TakeCompletion(platform::WPARAM ticket);
    // Ends a connect under way at once; its completion is stale. A quiet attempt cut so is
    // followed by the next one at the pace.
    void CancelConnect();

    // ---- the firmware update's settle time ----
    // The update over link type linkType has ended and the processor restarts: that link is the
    // one to bring back, by itself, once firmwareSettleMs have passed.
    void NoteFirmwareUpdated(int linkType);
    // Clock ms left before the program may connect by itself again; 0 when it may.
    int SettleLeftMs() const;

    // ---- the way back after a loss ----
    // True from a reported loss until a link is back online or the user takes over.
    bool Active() const { return m_active; }
    // The link type to bring back: 1 USB, 2 network.
    int LostLinkType() const { return m_lostType; }
    // Links the program opened by itself since the loss was reported.
    int Reconnects() const { return m_reconnects; }
    // A link has been opened, by the user or by the program itself; its read-back starts now.
    void NoteLinkOpened(bool byUser);
    // The link of type lostType was lost, partWay when its read-back was under way: the next
    // attempt is scheduled. True when this loss is the one to report (the first of an outage).
    bool OnLinkLost(int lostType, bool partWay);
    // A network connect failed: the next attempt is scheduled. True when this failure is the one
    // to report (none was before it; the network is then the link to bring back).
    bool OnNetworkConnectFailed();
    // The next attempt after waitMs clock ms (quietReconnectMs when -1), never within the settle
    // time; from now on the program brings the link back by itself.
    void Schedule(int waitMs = -1);
    // The link is back online, or the user takes over: nothing is pending any more.
    void Forget();
    // When the pace timer fires next (clock ms), -1 when it is off. For tests.
    double NextAttemptAtMs() const;

    // ---- exit ----
    void Shutdown();
    bool IsShutDown() const { return m_shutDown; }

private:
    void Join();

    CNet_Socket& m_net;
    const LinkTiming m_timing;
    platform::WindowRef m_view;

    // The connect under way and its ticket; m_cancel and m_cancelEvent end it.
    std::thread m_connector;
    unsigned m_ticket = 0;
    Asker m_asker = Asker::Quiet;
    std::atomic<int> m_result{0};
    std::atomic<bool> m_cancel{false};
    platform::ManualResetEvent m_cancelEvent;

    double m_settleUntilMs = 0;  // clock ms

    QTimer m_timer;
    double m_nextAttemptAtMs = -1;
    bool m_active = false;
    int m_lostType = 0;
    int m_reconnects = 0;
    bool m_openedByUser = false;
    int m_partWayFailures = 0;  // losses in a row part way through a read-back, by itself
    double m_linkOpenedMs = 0;  // clock ms
    bool m_shutDown = false;
};
