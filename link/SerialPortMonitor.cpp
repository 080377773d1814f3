// CSerialPort's monitor thread: it owns the port while it runs, writes the request on the wire,
// hands the reply's bytes to the command engine and counts the attempts.
#include "link/LinkState.h"
#include "link/SerialPort.h"
#include "platform/Clock.h"

#include <QSerialPort>

#include <algorithm>
#include <cmath>

namespace {

// RxFrameState: byte 0 is set once the request was written; bytes 12 and 13 count looks at an
// empty port in a row.
constexpr std::size_t RxWritten = 0;
constexpr std::size_t RxCollected = 1;
constexpr std::size_t RxCheckFailed = 5;
constexpr std::size_t RxEmptyLow = 12;
constexpr std::size_t RxEmptyHigh = 13;

// How long one look at the port for bytes may block, in real ms: short, so that the events are
// seen soon.
constexpr int kPortSliceMs = 2;

// WaitForEvents: the monitor was held while it waited.
constexpr int kHeld = -2;

}  // namespace

bool CSerialPort::Pause(int ms) {
    return platform::Clock::sleepMs(ms, m_events[ShutdownEvent]);
}

void CSerialPort::CommThread() {
    m_threadAlive = 1;
    m_failed = 0;
    {
        platform::CriticalSection::Lock lock(m_cs);
        if (m_port) m_port->clear(QSerialPort::AllDirections);
    }
    for (;;) {
        if (m_failed) {
            // The failure has been reported; nothing more goes out until the link is closed.
            m_events[ShutdownEvent].wait(platform::WaitForever);
            break;
        }
        if (IsHeld())
            platform::waitAny({&m_resume, &m_events[ShutdownEvent]}, platform::WaitForever);

        int waitMs = 0;
        if (const std::optional<Request> request = CopyRequest()) {
            if (FirmwareMode)
                waitMs = m_timing.firmwareReplyWaitMs;
            else
                waitMs = request->endMark ? m_timing.markedReplyWaitMs : m_timing.replyWaitMs;
        }
        const int woken = WaitForEvents(waitMs);
        if (woken == ShutdownEvent) break;
        // Held during the wait: nothing was handled; rest at the top and wait afresh after.
        if (woken == kHeld) continue;
        if (woken == WriteEvent) {
            WriteChar();
        } else if (woken == PortEvent) {
            // Further events of the port: received characters, clear-to-send, data-set-ready.
            m_eventMask = EV_RXCHAR | EV_CTS | EV_DSR;
            if (RxFrameState[RxWritten].load()) ReceiveChar();
            Pause(m_timing.portEventPauseMs);
        } else {
            OnTimeout();
        }
        // Between requests the thread rests until the next one is handed in (or it is shut down).
        platform::waitAny({&m_events[ReplyEvent], &m_events[ShutdownEvent]}, platform::WaitForever);
    }
    m_threadAlive = 0;
    // The port belongs to this thread now: it is closed here.
    platform::CriticalSection::Lock lock(m_cs);
    if (m_port) {
        m_port->close();
        delete m_port;
        m_port = nullptr;
    }
}

int CSerialPort::WaitForEvents(int waitMs) {
    const double deadline = platform::Clock::nowMs() + waitMs;
    for (;;) {
        if (m_events[ShutdownEvent].isSet()) return ShutdownEvent;
        if (IsHeld()) return kHeld;
        if (m_events[WriteEvent].isSet()) return WriteEvent;
        bool arrived = false;
        {
            platform::CriticalSection::Lock lock(m_cs);
            if (m_port) {
                // Bytes already taken in only count once a request waits for them; before that
                // they are purged with the next write.
                arrived = m_port->waitForReadyRead(kPortSliceMs) ||
                          (RxFrameState[RxWritten].load() && m_port->bytesAvailable() > 0);
            }
        }
        if (arrived) return PortEvent;
        if (platform::Clock::nowMs() >= deadline) return -1;
        if (!IsOpen()) Pause(1);
    }
}

void CSerialPort::OnTimeout() {
    const std::optional<Request> request = CopyRequest();
    if (!request) return;
    if (!RxFrameState[RxWritten].load()) {
        SetAttempts(1);
        WriteChar();
        return;
    }
    const int attempts = request->attempts + 1;
    if (attempts > TimeoutAttempts) {
        ReportLinkFailure();
        return;
    }
    SetAttempts(attempts);
    if (attempts == 2) {
        if (m_engine) m_engine->ResetReceiver();
        m_sendAgain = true;
        WriteChar();
    } else {
        Pause(m_timing.readRetryPauseMs);
        ReceiveChar();
    }
}

void CSerialPort::WriteChar() {
    std::optional<Request> request;
    bool ok = true;
    {
        // The hold is looked at and the bytes go out under one holding of m_holdMutex, so a
        // StopMonitoring that returned stops this write, and one that comes now waits for it.
        std::lock_guard hold(m_holdMutex);
        if (m_suspended) {
            // Still due: the write event goes on waiting, and the send again with it.
            m_events[WriteEvent].set();
            return;
        }
        m_events[WriteEvent].reset();
        request = CopyRequest();
        // A request handed in just as a wait ran out is written by the time-out already; the
        // write event that comes with it must not put it on the wire a second time.
        const bool again = m_sendAgain.exchange(false);
        if (request && RxFrameState[RxWritten].load() && !again) return;
        platform::CriticalSection::Lock lock(m_cs);
        if (!m_port) return;
        std::vector<std::uint8_t> bytes;
        if (request) {
            bytes = request->frame;
        } else {
            // Text handed to WriteToPort goes out while no request is on the wire.
            bytes.assign(m_writeBuffer.begin(),
                         m_writeBuffer.begin() + static_cast<std::ptrdiff_t>(m_pendingWrite));
            m_pendingWrite = 0;
        }
        if (bytes.empty()) return;
        m_port->clear(QSerialPort::AllDirections);
        const qint64 n = m_port->write(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<qint64>(bytes.size()));
        ok = n == static_cast<qint64>(bytes.size());
        const double deadline = platform::Clock::nowMs() + m_timing.writeLimitMs;
        while (ok && m_port->bytesToWrite() > 0) {
            if (!m_port->waitForBytesWritten(kPortSliceMs) &&
                (m_port->error() != QSerialPort::NoError &&
                 m_port->error() != QSerialPort::TimeoutError))
                ok = false;
            if (platform::Clock::nowMs() > deadline) ok = false;
        }
    }
    if (!ok) {
        ReportLinkFailure();
        return;
    }
    if (!request) return;
    // The first send of a request is its first attempt.
    if (request->attempts == 0) SetAttempts(1);
    RxFrameState[RxWritten] = 1;
    // After the apply command the processor restarts; give it its time.
    Pause(request->commandCode == ApplyCommand ? m_timing.applyRestartPauseMs
                                               : m_timing.writePauseMs);
}

void CSerialPort::CountEmptyPoll(bool reset, bool* limitReached) {
    if (reset) {
        RxFrameState[RxEmptyLow] = 0;
        RxFrameState[RxEmptyHigh] = 0;
        return;
    }
    int count = RxFrameState[RxEmptyLow].load() | (RxFrameState[RxEmptyHigh].load() << 8);
    ++count;
    if (count >= EmptyPollLimit) {
        *limitReached = true;
        count = 0;
    }
    RxFrameState[RxEmptyLow] = static_cast<std::uint8_t>(count & 0xFF);
    RxFrameState[RxEmptyHigh] = static_cast<std::uint8_t>(count >> 8);
}

void CSerialPort::SendAgain() {
    // Every send counts, so that a processor that keeps sending broken frames cannot keep the
    // link busy for ever.
    const int attempts = CurrentAttempts();
    if (attempts >= ResendAttempts) {
        ReportLinkFailure();
        return;
    }
    SetAttempts(attempts + 1);
    m_sendAgain = true;
    m_events[WriteEvent].set();
}

void CSerialPort::ReplyDone() {
    m_events[ReplyEvent].reset();
    ClearCurrentRequest();
    m_replyDone.set();
}

void CSerialPort::ReceiveChar() {
    for (;;) {
        const bool current = HasCurrentRequest();
        std::uint8_t byte = 0;
        bool got = false;
        bool failed = false;
        bool empty = false;
        {
            platform::CriticalSection::Lock lock(m_cs);
            if (!m_port) return;
            if (m_port->bytesAvailable() == 0) m_port->waitForReadyRead(0);
            if (m_port->bytesAvailable() == 0) {
                empty = true;
            } else {
                char c = 0;
                const qint64 n = m_port->read(&c, 1);
                got = n == 1;
                failed = n < 0;
                byte = static_cast<std::uint8_t>(c);
            }
        }
        if (empty) {
            if (!current) return;
            bool limit = false;
            CountEmptyPoll(false, &limit);
            if (limit) SendAgain();
            return;
        }
        if (failed) {
            ReportLinkFailure();
            return;
        }
        if (!got) return;
        CountEmptyPoll(true, nullptr);
        const int result = m_engine ? m_engine->ReceiveSerialByte(byte) : 0;
        if (result == 1) {
            ReplyDone();
            return;
        }
        if (RxFrameState[RxCollected].load()) {
            if (RxFrameState[RxCheckFailed].load()) {
                if (m_engine) m_engine->ResetReceiver();
                RxFrameState[RxCollected] = 0;
                RxFrameState[RxCheckFailed] = 0;
                SendAgain();
            } else {
                // A resend request: the engine has rewound the head, which the next cycle sends.
                ReplyDone();
            }
            return;
        }
    }
}
