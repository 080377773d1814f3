// CSerialPort: opening and configuring the port, starting and ending the monitor thread, the
// request on the wire. The monitor thread itself is in SerialPortMonitor.cpp.
#include "link/SerialPort.h"

#include "link/LinkMessages.h"
#include "platform/AfxMessageBox.h"
#include "platform/Clock.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSerialPort>
#include <QThread>

#include <algorithm>

namespace {

// The error icon of a message box.
constexpr unsigned MB_ICONSTOP = 0x10;
// WM_LINK_FAILED's lParam for the serial link.
constexpr platform::LPARAM SerialLinkFailure = 3;

// InitPort passes only letters that BuildCommDcb has accepted, so there the default case means
// 'N'.
QSerialPort::Parity ToParity(char parity) {
    switch (parity) {
        case 'E':
            return QSerialPort::EvenParity;
        case 'O':
            return QSerialPort::OddParity;
        case 'M':
            return QSerialPort::MarkParity;
        case 'S':
            return QSerialPort::SpaceParity;
        default:
            return QSerialPort::NoParity;
    }
}

}  // namespace

CSerialPort::CSerialPort(const Timing& timing) : m_timing(timing) {}

// The monitor thread runs on this object's members, so it has to be ended and joined before they
// are destroyed.
CSerialPort::~CSerialPort() {
    ClosePortAlt();
}

void CSerialPort::SetEngine(CKTVCommand* engine) {
    m_engine = engine;
}

void CSerialPort::SetLinkView(platform::WindowRef view) {
    std::lock_guard lock(m_viewMutex);
    m_view = std::move(view);
}

// Reads "baud=57600 parity=N data=8 stop=1" as 57600, 'N', 8, 1. The dcb is written only once
// every value has passed, so a refused text leaves it as the caller filled it.
bool CSerialPort::BuildCommDcb(const QString& settings, Dcb& dcb) {
    static const QRegularExpression pattern(
        QStringLiteral("^baud=(\\d+) parity=(.) data=(\\d+) stop=(\\d+)$"));
    const QRegularExpressionMatch m = pattern.match(settings);
    if (!m.hasMatch()) return false;
    // A number too large for int comes out of toInt() as 0, which the range check below refuses.
    const int baud = m.captured(1).toInt();
    const char parity = m.captured(2).toUpper().at(0).toLatin1();
    const int data = m.captured(3).toInt();
    const int stop = m.captured(4).toInt();
    if (baud <= 0 || !QByteArrayView("NEOMS").contains(parity) || data < 5 || data > 8 ||
        (stop != 1 && stop != 2))
        return false;
    dcb.baudRate = baud;
    dcb.parity = parity;
    dcb.byteSize = data;
    dcb.stopBits = stop;
    return true;
}

int CSerialPort::InitPort(int owner, const QString& portName, int baud, char parity, int dataBits,
                          int stopBits, unsigned eventMask, int bufferSize) {
    // The monitor has to be gone before the port is closed and deleted, as it may still be using
    // it.
    if (m_monitor) {
        EndMonitor(false);
        qDebug("Thread ended");
    }
    ClosePortHandle();
    // EndMonitor leaves the shutdown event set; without this reset the next monitor would find it
    // and end at once.
    for (auto& event : m_events) event.reset();
    m_replyDone.reset();
    m_failedEvent.reset();
    m_failed = 0;

    platform::CriticalSection::Lock lock(m_cs);
    m_owner = owner;
    m_bufferSize = std::max(bufferSize, 0);
    m_writeBuffer.assign(static_cast<std::size_t>(m_bufferSize), 0);
    m_pendingWrite = 0;
    m_portName = portName;
    m_eventMask = eventMask;

    const QString settings = QStringLiteral("baud=%1 parity=%2 data=%3 stop=%4")
                                 .arg(baud)
                                 .arg(QChar::fromLatin1(parity))
                                 .arg(dataBits)
                                 .arg(stopBits);
    // Created without a parent, because StartMonitoring moves it to the monitor thread and Qt does
    // not move an object that has one.
    auto* port = new QSerialPort(portName);
    // Exclusive: a port another program holds does not open.
    if (!port->open(QIODevice::ReadWrite)) {
        qDebug() << "serial port" << portName << "does not open:" << port->errorString();
        // m_port is still null from ClosePortHandle, so IsOpen() is false and StartMonitoring()
        // returns 0 after a failed open.
        delete port;
        return 0;
    }
    m_port = port;

    // The port's reads are bounded by the monitor's own waits; the time-outs are kept for whoever
    // asks for them.
    m_timeouts = {1000, 1000, 1000, 1000, 1000};
    // Starts from the open port's own baud rate, data bits and stop bits, so these are what m_dcb
    // records when the settings text is refused.
    Dcb dcb;
    dcb.baudRate = static_cast<int>(port->baudRate());
    dcb.byteSize = static_cast<int>(port->dataBits());
    dcb.stopBits = port->stopBits() == QSerialPort::TwoStop ? 2 : 1;
    dcb.rtsEnable = true;
    if (!BuildCommDcb(settings, dcb)) {
        ProcessErrorMessage(QStringLiteral("BuildCommDCB()"));
    } else {
        // The chain stops at the first setter that fails, and the ones after it are not applied.
        const bool set =
            port->setBaudRate(dcb.baudRate) && port->setParity(ToParity(dcb.parity)) &&
            port->setDataBits(static_cast<QSerialPort::DataBits>(dcb.byteSize)) &&
            port->setStopBits(dcb.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
            port->setFlowControl(QSerialPort::NoFlowControl);
        if (!set) ProcessErrorMessage(QStringLiteral("SetCommState()"));
        // A port without modem lines (a pseudo-terminal, some adapters) has no RTS to raise.
        port->setRequestToSend(true);
    }
    m_dcb = dcb;
    port->setReadBufferSize(QueueBytes);
    // Drops bytes that were waiting before the open, so they are not taken for a reply.
    port->clear(QSerialPort::AllDirections);
    return 1;
}

// InitPort calls this while it holds m_cs; taking it again here works because the critical section
// is recursive.
void CSerialPort::ProcessErrorMessage(const QString& callName) {
    QString error;
    QString name;
    {
        platform::CriticalSection::Lock lock(m_cs);
        error = m_port ? m_port->errorString() : QStringLiteral("the port is not open");
        name = m_portName;
    }
    const QString text =
        QStringLiteral("WARNING:  %1 Failed with the following error: \n%2\nPort: %3\n")
            .arg(callName, error, name);
    platform::AfxMessageBox(text, platform::MB_OK | MB_ICONSTOP);
}

// m_monitor stays set until EndMonitor deletes the thread, even if the thread has finished by
// itself, so another start needs a close or InitPort first. Call it on the thread that opened the
// port: Qt lets an object be moved only from the thread it lives in.
int CSerialPort::StartMonitoring() {
    QThread* thread = nullptr;
    {
        platform::CriticalSection::Lock lock(m_cs);
        if (!m_port || m_monitor) return 0;
        thread = QThread::create([this] { CommThread(); });
        if (!thread) return 0;
        thread->setObjectName(QStringLiteral("serial monitor"));
        // From now on only the monitor thread touches the port; it closes it as it ends.
        m_port->moveToThread(thread);
        m_monitor = thread;
    }
    // Outside m_cs: the hold's mutex is never taken under it.
    SetHold(false);
    // Started only after the hold is cleared, so a StopMonitoring() left from before does not keep
    // the new monitor resting.
    thread->start();
    qDebug("Thread started");
    return 1;
}

// The hold is a flag, not a count: one RestartMonitoring() undoes any number of StopMonitoring()
// calls.
void CSerialPort::SetHold(bool held) {
    std::lock_guard hold(m_holdMutex);
    m_suspended = held;
    if (held)
        m_resume.reset();
    else
        m_resume.set();
}

bool CSerialPort::IsHeld() const {
    std::lock_guard hold(m_holdMutex);
    return m_suspended;
}

int CSerialPort::RestartMonitoring() {
    SetHold(false);
    qDebug("Thread resumed");
    return 1;
}

int CSerialPort::StopMonitoring() {
    // Waits for a write under way: the monitor writes only while it holds m_holdMutex.
    SetHold(true);
    qDebug("Thread suspended");
    return 1;
}

// Ends and joins the monitor thread; does nothing when there is none. The hold is let go first,
// since a held monitor rests. With `pause` the loop sleeps closePollMs between looks, otherwise it
// waits at most 1 ms for the thread.
void CSerialPort::EndMonitor(bool pause) {
    if (!m_monitor) return;
    RestartMonitoring();
    while (m_threadAlive.load() || !m_monitor->isFinished()) {
        // Both events are set again on each pass, because the monitor resets the reply event when
        // a reply is in and a single set could be lost.
        m_events[ShutdownEvent].set();
        m_events[ReplyEvent].set();
        if (pause)
            platform::Clock::sleepMs(m_timing.closePollMs);
        else
            m_monitor->wait(1);
    }
    // A QThread must have finished before it is deleted.
    m_monitor->wait();
    delete m_monitor;
    m_monitor = nullptr;
}

void CSerialPort::ClosePortHandle() {
    platform::CriticalSection::Lock lock(m_cs);
    if (!m_port) return;
    m_port->close();
    delete m_port;
    m_port = nullptr;
}

// The order matters: the monitor ends before the port is deleted, and the events are reset after
// EndMonitor has set them. m_failed and m_failedEvent are not touched here; InitPort clears them.
int CSerialPort::ClosePort() {
    EndMonitor(true);
    ClosePortHandle();
    for (auto& event : m_events) event.reset();
    ClearCurrentRequest();
    return 1;
}

int CSerialPort::ClosePortAlt() {
    EndMonitor(false);
    ClosePortHandle();
    for (auto& event : m_events) event.reset();
    ClearCurrentRequest();
    platform::CriticalSection::Lock lock(m_cs);
    // Only the storage goes: m_bufferSize keeps the size given to InitPort, and
    // GetWriteBufferSize() goes on returning it.
    m_writeBuffer.clear();
    m_writeBuffer.shrink_to_fit();
    m_pendingWrite = 0;
    return 1;
}

void CSerialPort::WriteToPort(const QByteArray& text) {
    {
        platform::CriticalSection::Lock lock(m_cs);
        if (!m_port) {
            qWarning("serial port: nothing to write to (the port is not open)");
            return;
        }
        // With a 512-byte buffer a text of 600 bytes is cut to its first 512. The copy begins at
        // the start of the buffer, so a call made before the earlier bytes have gone out replaces
        // them.
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(text.size()), m_writeBuffer.size());
        std::copy_n(text.constData(), n, m_writeBuffer.begin());
        m_pendingWrite = n;
    }
    // Set after the bytes and their count are in place and m_cs is free, so the woken monitor
    // finds them and need not wait for the lock.
    m_events[WriteEvent].set();
}

// The flag and the event are set before the message is posted, so whoever handles it already finds
// IsFailed() true. The view is copied under its mutex and posted to outside it, which keeps
// SetLinkView() from waiting on the post.
void CSerialPort::ReportLinkFailure() {
    m_failed = 1;
    m_failedEvent.set();
    platform::WindowRef view;
    {
        std::lock_guard lock(m_viewMutex);
        view = m_view;
    }
    view.postMessage(WM_LINK_FAILED, 0, SerialLinkFailure);
}

// Copies all it needs from the item before taking the mutex. The caller keeps the item alive for
// the duration of the call, as RunSerialCycle does by holding QueueLock().
void CSerialPort::SetCurrentRequest(const CSendData& item) {
    Request request;
    request.item = &item;
    request.frame.assign(item.Frame().begin(), item.Frame().end());
    request.commandCode = item.GetCommandCode();
    // A mark at index 3 on either the read or the write side makes this the last request of a bulk
    // transfer, which gets the longer reply wait.
    request.endMark = item.GetReadEnd(3) != 0 || item.GetWriteEnd(3) != 0;
    request.attempts = item.GetAttempts();
    std::lock_guard lock(m_requestMutex);
    m_request = std::move(request);
    // A resend still due and a reply already reported belong to the previous request; left set,
    // they would be taken for this one's.
    m_sendAgain = false;
    m_replyDone.reset();
}

// Drops only the port's copy; the item in the queue and the port's events stay as they are.
void CSerialPort::ClearCurrentRequest() {
    std::lock_guard lock(m_requestMutex);
    m_request.reset();
}

bool CSerialPort::HasCurrentRequest() const {
    std::lock_guard lock(m_requestMutex);
    return m_request.has_value();
}

int CSerialPort::CurrentAttempts() const {
    std::lock_guard lock(m_requestMutex);
    return m_request ? m_request->attempts : 0;
}

// The caller gets a snapshot that stays whole if the request is replaced meanwhile. Changing the
// copy's attempts has no effect on m_request; SetAttempts does that.
std::optional<CSerialPort::Request> CSerialPort::CopyRequest() const {
    std::lock_guard lock(m_requestMutex);
    return m_request;
}

// When the request has been cleared in the meantime the count is dropped.
void CSerialPort::SetAttempts(int attempts) {
    std::lock_guard lock(m_requestMutex);
    if (m_request) m_request->attempts = attempts;
}

void CSerialPort::SetSerialEvent(int index) {
    // Checked before the cast, which would turn -1 into a huge unsigned index.
    if (index < 0 || index >= SerialEventCount) return;
    m_events[static_cast<std::size_t>(index)].set();
}

bool CSerialPort::IsSerialEventSet(int index) const {
    if (index < 0 || index >= SerialEventCount) return false;
    return m_events[static_cast<std::size_t>(index)].isSet();
}

CSerialPort::Dcb CSerialPort::GetDCB() const {
    platform::CriticalSection::Lock lock(m_cs);
    return m_dcb;
}

CSerialPort::Timeouts CSerialPort::GetTimeouts() const {
    platform::CriticalSection::Lock lock(m_cs);
    return m_timeouts;
}

int CSerialPort::GetWriteBufferSize() const {
    platform::CriticalSection::Lock lock(m_cs);
    return m_bufferSize;
}

QString CSerialPort::GetPortName() const {
    platform::CriticalSection::Lock lock(m_cs);
    return m_portName;
}

bool CSerialPort::IsOpen() const {
    platform::CriticalSection::Lock lock(m_cs);
    return m_port != nullptr;
}

// Needs both the thread object and its own sign of life, so it can still be false just after
// StartMonitoring() has returned 1. It reads m_monitor without a lock and so belongs on the
// controlling thread.
bool CSerialPort::IsMonitoring() const {
    return m_monitor != nullptr && m_threadAlive.load() != 0;
}
