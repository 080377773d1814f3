#pragma once
// The life of the link to the processor between its links: who may connect and when, what a
// connect's end means, and how the program finds a lost processor again. The main view opens and
// closes links and shows what happened; this class decides when a connect is made, makes the
// slow ones, and tells the view (its Host) what to open and what to report.
//
// - Network connects (a fresh ping of the module, then a TCP connect that may wait seconds for a
//   module that takes no connection) run on the connect thread, one at a time, never on the
//   user-interface thread. Each is begun for an asker (the quiet reconnect, the watchdog, the
//   user, the firmware update) and ends with WM_NET_CONNECT_DONE (ticket, connected) posted to
//   the view, which hands the ticket to OnConnectDone: a completion whose connect was cancelled
//   or replaced meanwhile is stale and answers nothing. Cancelling kills a ping's child and cuts
//   a connect's wait at once; a connect cancelled or replaced after it had connected closes its
//   socket (the module's one client slot is not held by a connection nobody uses).
// - After a lost link the processor is looked for again at a steady pace (quietReconnectMs after
//   the last attempt ended), quietly, until a link is back or the user takes over. A link lost
//   once (the processor restarted, the module dropped) is tried again at that pace; only repeated
//   losses part way through the read-back of links the program opened by itself back off: from
//   the second in a row the next attempt waits four times as long as that read-back held the
//   window, four times longer again after each further one, up to quietBackOffMaxMs.
// - Every link the program opens by itself is opened here, so that the state knows it: the USB
//   processor at the start and on its arrival (OpenUsbAtStart, UsbArrived), and the way back's
//   attempts. A link opened while a connect is under way ends that connect: the link in hand is
//   the one kept.
// - After a firmware update the processor restarts: no connect the program makes by itself, USB
//   or network, the pace's or the watchdog's, comes before firmwareSettleMs after the update
//   ended (one deadline, held here). The user's own connect is not held back. The pace timer is
//   precise, and an attempt that comes early all the same waits out the rest.
// - A connect whose fresh ping goes unanswered clears the socket's reachable flag (in
//   CNet_Socket::Connect), so that the watchdog pings the module again and the Connect button no
//   longer offers a module that has gone.
// - Shutdown, at the program's exit before the view goes, ends a connect under way at once and
//   refuses every later one; nothing it began reaches the view afterwards.
//
// clang-format off
// States and transitions (State). "Waiting or Settling": Settling while the settle time of an
// update runs, Waiting after it; in both no connect runs and the pace timer will make the next
// attempt. A link may still be in use there, one the manager holds no state for: the update
// dialog's own, and the updated link itself from FirmwareUpdated (which comes from Open too)
// until the update closes it; the pace holds its attempts while one is (Host::LinkInUse). An
// event not listed for a state leaves it as it is.
//
//   from                 event                                               to
//   Idle, Waiting,       ConnectNetwork: the user, the watchdog, the update  Connecting
//     Settling
//   Open                 ConnectNetwork: the update, whose processor         Connecting
//                          restarted on its own link
//   Connecting           ConnectNetwork: the user or the update replaces the Connecting
//                          connect under way
//   Idle, Waiting,       ConnectNetwork cannot begin: the PC is off the      Waiting or Settling
//     Settling             module's subnet (a failure, reported once)
//   Connecting           ConnectNetwork: the user's replacing connect cannot Waiting or Settling
//                          begin, off the subnet (the connect under way has
//                          ended; a failure, reported once)
//   Idle, Waiting,       NoteLinkOpened: the user's link, a connect's, or    Open
//     Settling,            the USB processor the program opened by itself
//     Connecting           (at the start, on its arrival, at the pace); a
//                          connect under way is cancelled
//   Connecting           completion: connected, nothing else open            Open
//                          (Host::StartLink)
//   Connecting           completion: failed (reported once per outage)       Waiting or Settling
//   Connecting           completion for the update, or while a link the      Waiting or Settling
//                          manager was not told of is in use (a connection   while the pace runs
//                          made is closed); the update's connect given up    (a quiet attempt's
//                          (CancelUpdateConnect)                             end runs it), else
//                                                                            Idle
//   Open                 NoteLinkClosed                                      Idle
//   Open, Idle           LinkLost (reported once per outage)                 Waiting or Settling
//   Open, Idle           LinkRefusedWrite (reported once per outage)         Idle
//   Idle, Open, Waiting, FirmwareUpdated (the updated link, open or not,     Settling
//     Settling             is closed next: from Settling, NoteLinkClosed
//                          leaves it be)
//   Waiting, Settling    pace timer: USB reopened                            Open
//   Waiting, Settling    pace timer: network connect begun                   Connecting
//   Waiting, Settling    pace timer: held (the settle time, a link in use,   Waiting or Settling
//                          the update) or nothing to open
//   Waiting, Settling    UserTakesOver, FirmwareCut                          Idle
//   any                  Shutdown                                            ShutDown (final)
// clang-format on
//
// "Recovering" (Recovering()) qualifies Connecting and Open: the program is bringing a lost link
// back by itself, from the first loss until the processor has answered again (LinkBackOnline) or
// the user takes over.
//
// Threads: every public member runs on the user-interface thread (checked in debug builds). The
// connect thread uses the socket alone while it runs: whoever else touches the socket on that
// thread (closing it, connecting it for the firmware update) ends the connect first (a new
// ConnectNetwork, CancelUpdateConnect, Shutdown). The I/O worker uses the socket only while a
// link is open, when no connect of this class runs.
#include "link/LinkTiming.h"
#include "platform/Sync.h"
#include "platform/Window.h"

#include <QString>
#include <QTimer>

#include <atomic>
#include <optional>
#include <thread>

class CNet_Socket;

// The links the program knows. Serial is opened only by the update dialog.
enum class LinkKind { None = 0, Usb = 1, Network = 2, Serial = 3 };

class CConnectionManager {
public:
    enum class State { Idle, Connecting, Open, Waiting, Settling, ShutDown };

    // Who asked for a connect. The user and the firmware update replace a connect under way;
    // the quiet reconnect and the watchdog leave it be.
    enum class Asker { Quiet, Watchdog, User, Update };
    struct Completion {
        Asker asker;
        int connected;  // 1 when the socket is connected
    };

    // What the manager asks of the view. Called on the user-interface thread only, never from
    // within Shutdown.
    class Host {
    public:
        virtual ~Host() = default;
        // Opens a USB processor (not started yet): the device at path, or any free one on the
        // bus when path is empty; true when one is open.
        virtual bool OpenUsb(const QString& path) = 0;
        // Starts the link just opened (the one start sequence); byUser: the user asked for it.
        // It tells the manager (NoteLinkOpened), which then holds the link open.
        virtual void StartLink(LinkKind kind, bool byUser) = 0;
        // True while a link is open or being opened by the view.
        virtual bool LinkInUse() const = 0;
        // True while the update dialog holds the link (its transfer, or its wait for the
        // processor): nothing else connects meanwhile.
        virtual bool UpdateHoldsLink() const = 0;
        // The update's own connect has ended; true when the update took the connection.
        virtual bool UpdateConnectDone(bool connected) = 0;
        // A network connect failed: told once per outage.
        virtual void ReportConnectFailed() = 0;
    };

    CConnectionManager(CNet_Socket& net, const LinkTiming& timing, Host& host);
    // Shuts down.
    ~CConnectionManager();
    CConnectionManager(const CConnectionManager&) = delete;
    CConnectionManager& operator=(const CConnectionManager&) = delete;

    // The window WM_NET_CONNECT_DONE goes to.
    void SetView(platform::WindowRef view);

    State GetState() const;
    static const char* StateName(State state);

    // ---- network connects ----
    // Begins a ping and connect on the connect thread and returns its ticket; 0 when none was
    // begun: shut down; a link is in use (unless the update asks); the PC is not on the module's
    // subnet (a failure, reported once); or a connect is under way and the asker does not
    // replace it. The update's own connect under way goes on (its ticket again). A connect the
    // program makes by itself waits for the settle time first; the user's does not.
    unsigned ConnectNetwork(Asker asker);
    bool IsConnecting() const;
    Asker ConnectingFor() const;
    // On WM_NET_CONNECT_DONE: ends the connect the ticket names and acts on it (the link starts,
    // the update takes it, a failure is reported once and tried again, or an unwanted connection
    // is closed). Returns how it went; nothing for a stale ticket.
    std::optional<Completion> OnConnectDone(platform::WPARAM ticket);
    // The update dialog no longer waits for its connect: one under way ends at once.
    void CancelUpdateConnect();

    // ---- what the view reports ----
    // A link of kind was opened, by the user or by the program itself; its read-back starts.
    void NoteLinkOpened(LinkKind kind, bool byUser);
    // The link was closed (by the user, a removal, a failure). A removal or a failure is then
    // reported as lost (LinkLost), so that the way back runs.
    void NoteLinkClosed();
    // The link of kind was lost, partWay when its read-back was under way: the next attempt is
    // scheduled. True when this loss is the one to report (the first of an outage).
    bool LinkLost(LinkKind kind, bool partWay);
    // The link ended on a processor that answers but acknowledges a write only under another
    // address: a link brought back would end the same way at its first write, so nothing is
    // brought back by itself (the user's connect tries again). True when this end is the one to
    // report (the first of an outage).
    bool LinkRefusedWrite();
    // The processor answered on a link the program brought back: the outage is over.
    void LinkBackOnline();
    // The user takes over (the connect button, the link menu): nothing is pending any more.
    void UserTakesOver();
    // An update was cut part way: the processor waits in its bootloader for the update dialog;
    // nothing is brought back by itself.
    void FirmwareCut();
    // The update over kind has ended and the processor restarts: that link is brought back by
    // itself once firmwareSettleMs have passed.
    void FirmwareUpdated(LinkKind kind);
    // True when the program may open a link by itself now: not within the settle time of an
    // update, not shut down.
    bool MayConnectByItself() const;
    // The program's start, and a USB device that arrived at path: the processor is opened and
    // its link started (Host::OpenUsb, Host::StartLink) when the program may open a link by
    // itself, no link is in use and the update dialog does not hold the link. A connect under
    // way gives way to it. True when it was opened.
    bool OpenUsbAtStart();
    bool UsbArrived(const QString& path);
    // Clock ms left before the program may connect by itself again; 0 when it may.
    int SettleLeftMs() const;

    // ---- what the view and the tests read ----
    // True from a reported loss until the processor answered again or the user takes over.
    bool Recovering() const;
    // The link to bring back.
    LinkKind LostLink() const;
    // Links the program opened by itself since the loss was reported.
    int Reconnects() const;
    // Network connects begun (for any asker) since the manager was made. The I/O worker's own
    // reconnects, which bridge a silent connection, are not among them.
    int ConnectsBegun() const;
    // When the pace timer fires next (clock ms), -1 when it is off.
    double NextAttemptAtMs() const;

    // ---- exit ----
    void Shutdown();
    bool IsShutDown() const;

private:
    // The pace timer's attempt to bring the lost link back.
    void Attempt();
    // The next attempt after waitMs clock ms (quietReconnectMs when -1), never within the settle
    // time; from now on the program brings the link back by itself.
    void Schedule(int waitMs = -1);
    void StopPace();
    bool OpenUsbByItself(const QString& path);
    unsigned BeginConnect(Asker asker);
    // Ends a connect under way: its completion is stale, and a connection it made is closed. A
    // quiet attempt cut so is followed by the next one at the pace.
    void CancelConnect();
    // Connecting ends with no link of its own: Waiting or Settling while the pace runs (a quiet
    // attempt's end sets it), else Idle.
    void EndedWithoutLink();
    void Join();
    // A network connect failed: the next attempt is scheduled; reported when it is the first.
    void ConnectFailed();
    void SetState(State state);
    // Where the way back rests between attempts: Settling within the settle time, else Waiting.
    State PaceState() const;

    CNet_Socket& m_net;
    const LinkTiming m_timing;
    Host& m_host;
    platform::WindowRef m_view;
    State m_state = State::Idle;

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
    bool m_recovering = false;
    LinkKind m_lost = LinkKind::None;
    int m_reconnects = 0;
    int m_connectsBegun = 0;
    bool m_openedByUser = false;
    int m_partWayFailures = 0;  // losses in a row part way through a read-back, by itself
    double m_linkOpenedMs = 0;  // clock ms
};
