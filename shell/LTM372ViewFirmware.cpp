// CLTM372View: the firmware update command of the system menu. The update dialog does the work;
// the view hands it its link: the worker, the transports, the device list and the firmware
// transfer.
#include "shell/LTM372View.h"

#include "link/LinkState.h"
#include "shell/FirmwareFileChoice.h"
#include "shell/UpgradeDlg.h"

int CLTM372View::ChooseFirmwareFile() {
    // The firmware folder is the one the remembered folders keep as their fourth.
    return ::ChooseFirmwareFile(
        m_Folders.Folder(CFileFolders::Firmware),
        [this](const QString& folder) {
            // The file and its folder are remembered at once.
            m_Folders.SetFolder(CFileFolders::Firmware, folder);
            SaveDspMcuSettings();
        },
        this);
}

void CLTM372View::OnFirmwareUpdateCommand() {
    CUpgradeDlg::ViewCalls calls;
    calls.chooseFirmwareFile = [this] { return ChooseFirmwareFile(); };
    calls.closeLinkQuietly = [this] { m_UpgradeOps.CloseLinkQuietly(); };
    calls.enumerateHidDevices = [this] { return EnumerateHidDevices(); };
    calls.isNetReachable = [this] { return m_NetSocket.GetReachable(); };
    calls.readFirmwareImage = [this] { return m_Firmware.ReadFirmwareImage(); };
    calls.firmwareBlockTotal = [this] { return m_Firmware.GetFirmwareBlockTotal(); };
    calls.openUsbForUpdate = [this](const QString& path) {
        return m_UpgradeOps.OpenUsbForUpdate(path);
    };
    calls.openNetForUpdate = [this] { return m_UpgradeOps.OpenNetForUpdate(); };
    calls.reopenAfterDeviceReset = [this](int keepTrying) {
        return m_UpgradeOps.ReopenAfterDeviceReset(keepTrying);
    };
    calls.abortFirmwareUpdate = [this] { m_UpgradeOps.AbortFirmwareUpdate(); };
    QPointer<CLTM372View> alive(this);
    CUpgradeDlg::RunModal(m_UpgradeProgress, std::move(calls));
    if (!alive) return;
    // A connect the update was still waiting for is not wanted any more, and an interface the
    // update chose but never opened is no link: any may be opened again.
    m_link.CancelUpdateConnect();
    if (!m_bConnected) LinkType = 0;
}
