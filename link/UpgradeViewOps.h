#pragma once
// The main view's operations for the firmware update dialog: closing the link quietly before an
// update starts, opening the chosen interface so that the I/O worker runs its firmware cycle, the
// reopen attempt of the dialog's poll thread while the update waits for its device, and the abort
// when the user quits an update half done.
//
// The view owns one and delegates its members of the same names to it; what belongs to the view
// (its device and registry list, its worker, its network socket, its messages) comes in through
// the hooks. The dialog's tip line is the update progress the firmware transfer writes into: a
// tip is written only while the dialog is attached to it.
//
// Threads: the operations run on the user-interface thread (the update dialog hands the poll
// thread's attempts to it) and never wait for the network: the module is connected on the
// connection manager's thread (beginNetConnect), and the view hands its completion back to
// OnNetConnectDone. Messages are shown through platform::AfxMessageBox, which the program routes
// to its own message box.
#include "link/KTVCommand.h"
#include "link/UpgradeProgress.h"
#include "platform/Window.h"

#include <QString>

#include <functional>

class CUpgradeViewOps {
public:
    struct Hooks {
        std::function<int()> isConnected;       // CLTM372View::m_bConnected
        std::function<void()> stopIoWorker;     // StopIoWorker (1)
        std::function<void()> startIoWorker;    // StartIoWorker (1)
        std::function<void()> closeByLinkType;  // the view's CloseByLinkType
        std::function<int(const QString& path)> isDevicePathFree;
        std::function<int()> openUsbDevice;  // opens DevicePath (OpenUsbDevice)
        std::function<int()> connectUsb;     // ConnectUsb: a free matching device, opened
        std::function<void()> forgetDevicePath;
        std::function<int()> isNetReachable;  // the watchdog's reachable flag
        // Begins the update's network connect off this thread, unless one is under way; 1 when
        // one is under way now. Its end comes back through OnNetConnectDone.
        std::function<int()> beginNetConnect;
        std::function<void()> cancelNetConnect;  // ends the update's connect under way
        std::function<void()> showLinkLostMessage;
        std::function<int()> openSerialLink;  // OpenSerialLink on SerialPortName
    };

    CUpgradeViewOps(CKTVCommand& engine, CUpgradeProgress& progress, Hooks hooks);

    // The view: WM_FIRMWARE_FAILED goes there after the last network attempt.
    void SetView(platform::WindowRef view);

    // While a link is open: stops the worker and closes the link. No message.
    void CloseLinkQuietly();

    // When path is free (no running copy has it open): DevicePath := path; when the device opens,
    // the queue is cleared, FirmwareMode := 1 and the worker starts in its firmware cycle.
    // Returns 1 then, else 0.
    int OpenUsbForUpdate(const QString& path);

    // When the module is reachable its connect is begun; returns 0 (not open yet): the update
    // waits for it as for a processor that restarts, and starts once OnNetConnectDone has the
    // connection.
    int OpenNetForUpdate();
    // The update's network connect has ended. Connected while the update still waits for the
    // module: the queue is cleared, FirmwareMode := 1, NetLinkUp := 1 and the worker starts;
    // returns 1. Otherwise 0 (a connection that is not wanted any more is the caller's to close).
    int OnNetConnectDone(int connected);

    // One reopen attempt for the current LinkType; 1 when the link is open again (the worker then
    // runs the firmware cycle). Over the network an attempt begins a connect, or finds the one
    // under way, and says whether its completion has opened the link. keepTrying 0 is the last
    // attempt: a failure then ends the update (FirmwareMode := 0, the queue cleared; a connect
    // under way is ended) and is reported.
    int ReopenAfterDeviceReset(int keepTrying);

    // The user quit an update half done: the worker stops, the link closes, FirmwareMode := 0,
    // "The firmware update failed!".
    void AbortFirmwareUpdate();

private:
    int ReopenUsb(int keepTrying);
    int ReopenNetwork(int keepTrying);
    int ReopenSerial(int keepTrying);
    void StartFirmwareWorker();
    void ClearQueue();
    int Call(const std::function<int()>& hook) const { return hook ? hook() : 0; }
    void Call(const std::function<void()>& hook) const {
        if (hook) hook();
    }

    CKTVCommand& m_engine;
    CUpgradeProgress& m_progress;
    const Hooks m_hooks;
    platform::WindowRef m_view;
};
