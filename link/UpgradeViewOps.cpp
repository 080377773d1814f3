/*
 * Switches the link into and out of firmware mode around an update. Each path that starts the
 * worker sets FirmwareMode first, and a failed last attempt over USB, network or serial puts it
 * back to 0. USB and serial answer within the call, while the network takes two steps: one attempt
 * begins the connect, OnNetConnectDone starts the worker, and a later attempt reports 1. A hook
 * left unset counts as 0 or does nothing.
 */
#include "link/UpgradeViewOps.h"

#include "link/FirmwareTexts.h"
#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "model/Globals.h"
#include "platform/AfxMessageBox.h"

namespace {

constexpr FirmwareTextPair UpdateFailedNotice{"固件更新失败!", "The firmware update failed!"};
// The warning caption, closing by itself after 2001 ms.
constexpr int kWarningNoticeCode = 2001;

void ShowUpdateFailed() {
    platform::AfxMessageBox(FirmwareText(UpdateFailedNotice), platform::MB_OK, kWarningNoticeCode);
}

}  // namespace

CUpgradeViewOps::CUpgradeViewOps(CKTVCommand& engine, CUpgradeProgress& progress, Hooks hooks)
    : m_engine(engine), m_progress(progress), m_hooks(std::move(hooks)) {}

void CUpgradeViewOps::SetView(platform::WindowRef view) {
    m_view = std::move(view);
}

void CUpgradeViewOps::ClearQueue() {
    m_engine.ClearQueue();
}

void CUpgradeViewOps::StartFirmwareWorker() {
    ClearQueue();
    FirmwareMode = 1;
    // With FirmwareMode set the worker starts in its firmware cycle.
    Call(m_hooks.startIoWorker);
}

void CUpgradeViewOps::CloseLinkQuietly() {
    if (!Call(m_hooks.isConnected)) return;
    // The worker stops before the link closes, so it is not left running on a closed link.
    Call(m_hooks.stopIoWorker);
    Call(m_hooks.closeByLinkType);
}

int CUpgradeViewOps::OpenUsbForUpdate(const QString& path) {
    if (!m_hooks.isDevicePathFree || !m_hooks.isDevicePathFree(path)) return 0;
    DevicePath = path;
    if (!Call(m_hooks.openUsbDevice)) return 0;
    StartFirmwareWorker();
    return 1;
}

int CUpgradeViewOps::OpenNetForUpdate() {
    if (Call(m_hooks.isNetReachable)) Call(m_hooks.beginNetConnect);
    return 0;
}

// A connect that succeeds after LinkType went from 2 to 1 returns 0 and changes nothing; the
// isConnected test likewise keeps a late completion from starting the worker again on an open
// link.
int CUpgradeViewOps::OnNetConnectDone(int connected) {
    // Still waited for: the update is over the network and no link has been opened meanwhile.
    if (!connected || !UpgradeWaiting || LinkType != 2 || Call(m_hooks.isConnected)) return 0;
    ClearQueue();
    FirmwareMode = 1;
    NetLinkUp = 1;
    Call(m_hooks.startIoWorker);
    return 1;
}

int CUpgradeViewOps::ReopenAfterDeviceReset(int keepTrying) {
    switch (LinkType.load()) {
        case 1:
            return ReopenUsb(keepTrying);
        case 2:
            return ReopenNetwork(keepTrying);
        case 3:
            return ReopenSerial(keepTrying);
        default:
            return 0;
    }
}

int CUpgradeViewOps::ReopenUsb(int keepTrying) {
    if (Call(m_hooks.connectUsb)) {
        StartFirmwareWorker();
        return 1;
    }
    if (keepTrying) {
        m_progress.SetTip(FirmwareText(TipConnectedUsb));
        // The processor comes back as a new device: the old path must not count as in use.
        Call(m_hooks.forgetDevicePath);
        return 0;
    }
    FirmwareMode = 0;
    Call(m_hooks.showLinkLostMessage);
    ClearQueue();
    if (m_progress.IsAttached()) ShowUpdateFailed();
    return 0;
}

// With a 500 ms poll, the attempt at 500 begins the connect and returns 0; if that completes at
// 700, the attempt at 1000 finds the link open and returns 1.
int CUpgradeViewOps::ReopenNetwork(int keepTrying) {
    // Opened by the completion of the connect an earlier attempt began.
    if (FirmwareMode && LinkType == 2 && Call(m_hooks.isConnected)) return 1;
    if (keepTrying) {
        if (Call(m_hooks.isNetReachable)) Call(m_hooks.beginNetConnect);
        m_progress.SetTip(FirmwareText(TipConnectedNetwork));
        return 0;
    }
    // Cancelled before the state is reset: a completion handled later, with UpgradeWaiting still
    // set, would put FirmwareMode back to 1.
    Call(m_hooks.cancelNetConnect);
    FirmwareMode = 0;
    ClearQueue();
    m_progress.SetTip(FirmwareText(UpdateFailed));
    m_view.postMessage(WM_FIRMWARE_FAILED, 0, 0);
    return 0;
}

int CUpgradeViewOps::ReopenSerial(int keepTrying) {
    // Opens no port here: the worker is started and the 1 ends the polling at its first attempt.
    if (keepTrying) {
        FirmwareMode = 1;
        Call(m_hooks.startIoWorker);
        return 1;
    }
    SerialPortName = QStringLiteral("NULL");
    if (Call(m_hooks.openSerialLink)) {
        FirmwareMode = 1;
        Call(m_hooks.startIoWorker);
        return 1;
    }
    FirmwareMode = 0;
    Call(m_hooks.showLinkLostMessage);
    ClearQueue();
    return 0;
}

void CUpgradeViewOps::AbortFirmwareUpdate() {
    if (Call(m_hooks.isConnected)) {
        Call(m_hooks.stopIoWorker);
        Call(m_hooks.closeByLinkType);
    }
    FirmwareMode = 0;
    ShowUpdateFailed();
}
