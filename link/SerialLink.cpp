/*
 * Runs the serial port as the view's link, one request at a time. A cycle copies the queue's head
 * into the port; setting the write and reply events then leaves the exchange to the port's monitor
 * thread, while the caller waits for its outcome. The connected flag, set on opening and cleared
 * on closing, gates each cycle.
 */
#include "link/SerialLink.h"

#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"

#include <mutex>

CSerialLink::CSerialLink(CKTVCommand& engine, std::atomic<int>& connected, Hooks hooks,
                         const CSerialPort::Timing& timing)
    : m_engine(engine), m_connected(connected), m_hooks(std::move(hooks)), m_SerialPort(timing) {
    m_SerialPort.SetEngine(&engine);
}

int CSerialLink::OpenSerialLink(const QString&) {
    if (!m_SerialPort.InitPort(0, SerialPortName.get(), BaudRate, Parity, DataBits, StopBits,
                               EventMask, BufferSize))
        return 0;
    m_SerialPort.StartMonitoring();
    m_connected = 1;
    return 1;
}

int CSerialLink::CloseSerialLink() {
    if (!m_SerialPort.ClosePort()) return 0;
    m_connected = 0;
    DeviceOnline = 0;
    if (m_hooks.resetViewAfterClose) m_hooks.resetViewAfterClose();
    TransferBusy = 0;
    return 1;
}

int CSerialLink::RunSerialCycle() {
    if (!m_connected) return 0;
    // Held until SetCurrentRequest has copied the head, since the pointer from GetHead() is good
    // only that long.
    std::lock_guard lock(QueueLock());
    CSendData* head = m_engine.GetHead();
    if (head == nullptr) {
        if (!FirmwareMode && m_hooks.changeScan) {
            if (std::unique_ptr<CSendData> frame = m_hooks.changeScan())
                m_engine.Enqueue(std::move(frame));
        }
        return 0;
    }
    ResetRxFrameState();
    m_SerialPort.SetCurrentRequest(*head);
    return 1;
}

int CSerialLink::TransferOnce(int waitMs) {
    if (!RunSerialCycle()) return 0;
    // Set only after the request is in place, so the monitor does not wake to the previous one.
    m_SerialPort.SetSerialEvent(CSerialPort::WriteEvent);
    m_SerialPort.SetSerialEvent(CSerialPort::ReplyEvent);
    const int woken =
        platform::waitAny({&m_SerialPort.ReplyDoneEvent(), &m_SerialPort.FailedEvent()}, waitMs);
    // ReplyDoneEvent comes first in the list, so index 0 is the reply; a failure and a time-out
    // both give 0.
    return woken == 0 ? 1 : 0;
}
