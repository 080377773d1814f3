#pragma once
// The serial transport (link type 3): a COM port at 57600 baud, 8N1, carrying the same frames as
// the other transports, byte by byte. No command of the program selects it (the connection dialog
// that could is never opened), so it carries no traffic in the program as shipped; it is kept
// whole so that the view's serial members work when a link of type 3 is set up.
//
// The port is a QSerialPort. A monitor thread owns it once monitoring starts and works the four
// events of the port (SerialEvents, in this order: shutdown, write, port event, reply):
//
//   - write: the current request's frame goes out whole (the port is purged first); after the
//     firmware apply command (0x36) the thread pauses 4 s, as the processor restarts;
//   - port event: bytes arrived; once a request was written they go, one at a time, to the
//     command engine until it has a reply;
//   - nothing within the wait (5000 ms during a firmware update, 2000 ms for the last request of a
//     bulk read or write, 500 ms otherwise): the request is written when it was not yet, else the
//     attempt is counted: the second attempt resets the receiver and writes again, the others
//     read what has come; after the third the link has failed;
//   - reply: set by whoever hands in a request (SetCurrentRequest, then the write and reply
//     events); the thread waits for it between requests and resets it when the reply is in,
//     setting ReplyDoneEvent.
//
// A failed link posts WM_LINK_FAILED (0, 3) to the link view once; the thread then only waits to
// be shut down. A frame that fails its check, and a reply that does not come within 50 looks at
// an empty port, send the request again while it has had fewer than 4 sends.
//
// The request on the wire is a copy of the queue's head (frame, marks, attempts): the queue may
// remove the head at any time, and the copy goes when its reply is in or a new one is handed in.
//
// Threads: InitPort, StartMonitoring and the close calls run on one controlling thread (the view's
// user-interface thread). SetSerialEvent, SetCurrentRequest and the readers may be called from any
// thread. The monitor thread never waits for the user-interface thread, so closing from it never
// deadlocks.
//
// The hold (StopMonitoring until RestartMonitoring) is immediate: once StopMonitoring returns,
// nothing more goes out on the port until monitoring goes on. A write already under way is
// finished first (StopMonitoring waits for it); a write that comes due while held stays due (the
// write event stays set) and goes out once the monitor goes on. A held monitor also counts no
// time-outs: it rests until it is let go on or shut down, and then waits afresh.
#include "link/KTVCommand.h"
#include "model/SendData.h"
#include "platform/Sync.h"
#include "platform/Window.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

class QSerialPort;
class QThread;

// Waits of the monitor thread (clock ms). The port itself runs in real time: a test that
// runs the clock fast hands in waits long enough for a real round trip.
struct SerialTiming {
    int firmwareReplyWaitMs = 5000;
    int markedReplyWaitMs = 2000;  // last request of a bulk read or write
    int replyWaitMs = 500;
    int applyRestartPauseMs = 4000;  // after writing the firmware apply command
    int writePauseMs = 10;
    int portEventPauseMs = 5;
    int readRetryPauseMs = 10;
    int closePollMs = 50;
    int writeLimitMs = 1000;  // the write total constant
};

class CSerialPort {
public:
    // SerialEvents, in the order the monitor thread looks at them.
    enum SerialEvent { ShutdownEvent = 0, WriteEvent = 1, PortEvent = 2, ReplyEvent = 3 };
    static constexpr int SerialEventCount = 4;
    static constexpr int MonitorExitCode = 100;

    // Port events of the event mask (the system's numbering).
    static constexpr unsigned EV_RXCHAR = 0x0001;
    static constexpr unsigned EV_CTS = 0x0008;
    static constexpr unsigned EV_DSR = 0x0010;

    // Waits of the monitor thread.
    using Timing = SerialTiming;
    // Limits of the monitor thread.
    static constexpr int EmptyPollLimit = 50;  // looks at an empty port before sending again
    static constexpr int TimeoutAttempts = 3;  // timed-out attempts; the next fails the link
    static constexpr int ResendAttempts = 4;   // sends before a resend fails the link
    static constexpr int QueueBytes = 10000;   // the port's queue in each direction
    static constexpr int ApplyCommand = 0x36;

    // The port's time-outs (ms), as set at open.
    struct Timeouts {
        int readIntervalTimeout = 0;
        int readTotalTimeoutMultiplier = 0;
        int readTotalTimeoutConstant = 0;
        int writeTotalTimeoutMultiplier = 0;
        int writeTotalTimeoutConstant = 0;
    };
    // The port's line settings.
    struct Dcb {
        int baudRate = 0;
        char parity = 'N';  // N, E, O, M or S
        int byteSize = 8;
        int stopBits = 1;
        bool rtsEnable = false;
    };

    explicit CSerialPort(const Timing& timing = Timing{});
    // Closes the port and ends the monitor thread.
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // The engine that takes the received bytes, and the window told of a failed link.
    void SetEngine(CKTVCommand* engine);
    void SetLinkView(platform::WindowRef view);

    // Opens portName (a name such as "ttyUSB0" or a device path) with the settings; ends a
    // running monitor thread first. A configuration step that fails shows the "Application
    // Error" box and the open goes on; 0 when the port cannot be opened.
    int InitPort(int owner, const QString& portName, int baud = 19200, char parity = 'N',
                 int dataBits = 8, int stopBits = 1, unsigned eventMask = EV_RXCHAR | EV_CTS,
                 int bufferSize = 512);

    // Starts the monitor thread (it owns the port from now on); 0 without an open port or when
    // it runs already; a started monitor is not held. Stop holds it at once (see the hold above)
    // and Restart lets it go on; these two may be called from any thread.
    int StartMonitoring();
    int RestartMonitoring();
    int StopMonitoring();

    // Ends the monitor thread (shutdown and reply events, looking every 50 ms), closes the port
    // and forgets the events. Returns 1. ClosePortAlt does the same without the pause and also
    // frees the write buffer.
    int ClosePort();
    int ClosePortAlt();

    // Copies text into the write buffer (cut to its size) and sets the write event: the bytes go
    // out when no request is on the wire. Nothing without an open port.
    void WriteToPort(const QByteArray& text);

    // failed := 1; WM_LINK_FAILED (0, 3) to the link view.
    void ReportLinkFailure();
    // The "Application Error" box of a failed configuration step.
    void ProcessErrorMessage(const QString& callName);

    // The request on the wire: a copy of the item, with its attempts. Any thread.
    void SetCurrentRequest(const CSendData& item);
    void ClearCurrentRequest();
    bool HasCurrentRequest() const;
    int CurrentAttempts() const;

    // Sets one of the SerialEvents; out-of-range indices are ignored.
    void SetSerialEvent(int index);
    bool IsSerialEventSet(int index) const;
    // Set when the reply to the current request is in.
    platform::ManualResetEvent& ReplyDoneEvent() { return m_replyDone; }
    // Set by a link failure (for whoever waits on the reply).
    platform::ManualResetEvent& FailedEvent() { return m_failedEvent; }

    Dcb GetDCB() const;
    Timeouts GetTimeouts() const;
    unsigned GetCommEvents() const { return m_eventMask.load(); }
    int GetWriteBufferSize() const;
    QString GetPortName() const;
    int GetOwner() const { return m_owner; }
    int IsFailed() const { return m_failed.load(); }
    int IsThreadAlive() const { return m_threadAlive.load(); }
    bool IsOpen() const;
    bool IsMonitoring() const;

    // "baud=%d parity=%c data=%d stop=%d" read into dcb; false when a value is out of range.
    static bool BuildCommDcb(const QString& settings, Dcb& dcb);

private:
    struct Request {
        const CSendData* item = nullptr;  // identity only, never dereferenced
        std::vector<std::uint8_t> frame;
        int commandCode = 0;
        bool endMark = false;  // the last request of a bulk read or write
        int attempts = 0;
    };

    // Monitor thread (SerialPortMonitor.cpp).
    void CommThread();
    // -1: time-out; -2: the monitor was held; else the index of the event that ended the wait.
    int WaitForEvents(int waitMs);
    void OnTimeout();
    void WriteChar();
    void ReceiveChar();
    void ReplyDone();
    void SendAgain();
    std::optional<Request> CopyRequest() const;
    void SetAttempts(int attempts);
    bool Pause(int ms);
    void SetHold(bool held);
    bool IsHeld() const;

    void EndMonitor(bool pause);
    void ClosePortHandle();
    void CountEmptyPoll(bool reset, bool* limitReached);

    const Timing m_timing;
    CKTVCommand* m_engine = nullptr;
    mutable std::mutex m_viewMutex;
    platform::WindowRef m_view;

    std::atomic<int> m_failed{0};
    QThread* m_monitor = nullptr;            // controlling thread only
    mutable platform::CriticalSection m_cs;  // the port and the settings
    std::atomic<int> m_threadAlive{0};
    // The hold. CSerialPort owns it and only SetHold changes it (from StartMonitoring,
    // StopMonitoring and RestartMonitoring; the close lets a held monitor go on to end it):
    // m_suspended and m_resume change together under m_holdMutex. The monitor thread only reads
    // the flag, and writes to the port only while it holds m_holdMutex and has seen the flag
    // clear, so a hold set under the mutex stops every later write.
    // Lock order: m_holdMutex before m_cs and m_requestMutex; never taken under them.
    mutable std::mutex m_holdMutex;
    bool m_suspended = false;             // under m_holdMutex
    platform::ManualResetEvent m_resume;  // set while not held; changed under m_holdMutex
    std::array<platform::ManualResetEvent, SerialEventCount> m_events;
    platform::ManualResetEvent m_replyDone;
    platform::ManualResetEvent m_failedEvent;
    QSerialPort* m_port = nullptr;  // under m_cs; the monitor thread's once it runs
    Timeouts m_timeouts;
    Dcb m_dcb;
    int m_owner = 0;
    QString m_portName;
    std::vector<std::uint8_t> m_writeBuffer;
    std::size_t m_pendingWrite = 0;  // bytes of the write buffer still to go out
    std::atomic<unsigned> m_eventMask{0};
    int m_bufferSize = 0;

    mutable std::mutex m_requestMutex;
    std::optional<Request> m_request;
    // The request on the wire is to be written once more (a resend, a second attempt).
    std::atomic<bool> m_sendAgain{false};
};
