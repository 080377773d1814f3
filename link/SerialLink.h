#pragma once
// The main view's serial link (link type 3): the serial port object the view holds
// (CLTM372View::m_SerialPort), opening and closing it as the view's link, and the serial cycle of
// the earlier worker loop, which hands the queue's head to the port and waits for its reply.
//
// No command selects link type 3, so in the program as shipped only the close runs (the link
// close code calls it for link type 3). The view owns one and delegates its members of the same
// names to it; its own controls come in through the hooks.
//
// Threads: OpenSerialLink and CloseSerialLink on the user-interface thread; RunSerialCycle and
// TransferOnce on the thread that drives the link (never the user-interface thread: the wait for
// the reply blocks).
#include "link/KTVCommand.h"
#include "link/SerialPort.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class CSerialLink {
public:
    // The port's settings for the processor.
    static constexpr int BaudRate = 57600;
    static constexpr char Parity = 'N';
    static constexpr int DataBits = 8;
    static constexpr int StopBits = 1;
    static constexpr unsigned EventMask = CSerialPort::EV_RXCHAR | CSerialPort::EV_CTS;  // 9
    static constexpr int BufferSize = 512;

    struct Hooks {
        // The next changed unit as a frame (CKTV_Data::SendNextChange), or null.
        std::function<std::unique_ptr<CSendData>()> changeScan;
        // What the view resets when the link closes: its transfer bar, the two link status
        // texts, its timer 1 and every change mark of the data set.
        std::function<void()> resetViewAfterClose;
    };

    // `connected` is the view's flag that a link is open.
    CSerialLink(CKTVCommand& engine, std::atomic<int>& connected, Hooks hooks,
                const CSerialPort::Timing& timing = CSerialPort::Timing{});

    CSerialPort& Port() { return m_SerialPort; }
    void SetView(platform::WindowRef view) { m_SerialPort.SetLinkView(std::move(view)); }

    // Opens SerialPortName (57600 8N1) and starts the monitor; the view is linked then. 1 on
    // success. The argument is not used.
    int OpenSerialLink(const QString& unused = QString());
    // Closes the port; the view is unlinked, DeviceOnline and TransferBusy cleared. Returns 1.
    int CloseSerialLink();

    // While linked: takes the queue's head (with an empty queue, and no update running, queues
    // the change scan's frame instead and returns 0), clears RxFrameState and hands the head to
    // the port. 1 when a request is on the wire.
    int RunSerialCycle();
    // RunSerialCycle, then the port's write and reply events, and a wait of at most waitMs clock
    // ms for the reply or the link's failure. 1 when the reply came.
    int TransferOnce(int waitMs);

private:
    CKTVCommand& m_engine;
    std::atomic<int>& m_connected;
    const Hooks m_hooks;
    CSerialPort m_SerialPort;
};
