// CLTM372View: the life cycle of the link to the processor. The USB start a moment after the
// window is up, the network start when the watchdog finds the module, the version check and the
// read-back it leads to, the connect button and its menus, lost links, and closing a link. When
// a connect is made, what its end means and how a lost link comes back are the connection
// manager's (m_link), which asks the view (its Host) to open and start links; the view opens a
// link with its one start sequence, closes it with its one close, and shows what happened. What
// the processor is read back and weighed against once a link is back is the way back's
// (m_wayBack, shell/WayBack.h).
#include "shell/LTM372View.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/GradientProgressCtrl.h"
#include "controls/skin/Show_Link.h"
#include "controls/skin/XPButton.h"
#include "dialogs/Adv_Seting.h"
#include "link/ConnectChoice.h"
#include "link/DeviceVersion.h"
#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/QueueLock.h"
#include "link/TransferProgress.h"
#include "model/ChangeScanFlags.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"
#include "platform/AfxMessageBox.h"
#include "platform/Clock.h"
#include "platform/DialogItem.h"
#include "platform/Net.h"
#include "shell/ConnectMenus.h"
#include "shell/LoadSaveDlg.h"
#include "shell/MessageBox.h"
#include "shell/ViewGlobals.h"

#include <QAction>
#include <QDebug>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <mutex>
#include <string>

using namespace platform;

namespace {

// Codes of ShowMessageBox: "Prompting" closing after 2 s, "Warning" closing after 2 s, and the
// fixed warning captions.
constexpr int CodePrompt = 2000;
constexpr int CodeWarning = 2001;
constexpr int CodeWarningCn = -4;
constexpr int CodeWarningEn = -5;

const QString kNothingToConnectCn = QStringLiteral("没有连接可以打开");
const QString kNothingToConnect = QStringLiteral("No connection can be opened");
const QString kFirmwareFailedCn = QStringLiteral("固件更新失败");
const QString kFirmwareFailed = QStringLiteral("The firmware update failed");
const QString kFirmwareRequiredCn = QStringLiteral("设备异常 请更新固件!");
const QString kFirmwareRequired = QStringLiteral("Please Update the Firmware!");

void Show(QWidget* owner, const QString& cn, const QString& en, int code) {
    ShowMessageBox(owner, UiText(cn, en), QString(), MB_OK, 0, code);
}

}  // namespace

// ---- the worker and the queue -----------------------------------------------------------------

int CLTM372View::StartIoWorker() {
    return m_IoWorker.Start();
}

int CLTM372View::StopIoWorker(int forget) {
    return m_IoWorker.Stop(forget);
}

// The window's writes of system units: the user's changes, through the queue operations' door,
// which tells the ledger and holds them while a way back waits for the weighing.
void CLTM372View::SendSystemCommand(int command, int argument) {
    m_QueueOps.SendSystemCommand(command, argument);
}

void CLTM372View::SendSpeakerTypes(int output, int mode) {
    m_QueueOps.SendSpeakerTypes(output, mode);
}

void CLTM372View::BracketBulkSend(int end) {
    m_QueueOps.BracketBulkSend(end);
}

void CLTM372View::RequestSystemUnit5(int on) {
    m_QueueOps.RequestSystemUnit5(on);
}

void CLTM372View::RequestSystemUnit2(int on) {
    m_QueueOps.RequestSystemUnit2(on);
}

void CLTM372View::QueueSystemReads(int mode) {
    m_Bulk.QueueSystemReads(mode);
}

void CLTM372View::ReadPresetFromDevice(int slot) {
    // A recall (or the factory reset's read-back) the user asked for replaces the user's changes
    // to the preset; what the user sets while it runs is laid over what it reads.
    m_ledger.Pending().Replace(m_pKTVData->EditorImage());
    m_Bulk.ReadPresetFromDevice(slot);
    if (m_bConnected) m_cut.NoteReadBackQueued(true);
}

// ---- link start -------------------------------------------------------------------------------

void CLTM372View::StartLink(LinkKind kind, bool byUser) {
    const int linkType = static_cast<int>(kind);
    const bool quiet = m_link.Recovering() && !byUser;
    // A link the user or the start opens shows the processor's settings: what the window held
    // is no change of the user's to it. The program's own way back to a lost one keeps them, as
    // does a loss kept for the weighing.
    if (!quiet && !m_ledger.LossKept()) {
        m_ledger.Pending().Drop();
        m_ledger.Pending().Replace(m_pKTVData->EditorImage());
    }
    m_link.NoteLinkOpened(kind, byUser);
    LinkType = linkType;
    if (linkType == 2) m_KTVCommand.SetOwner(ref());
    m_KTVCommand.ClearQueue();
    m_pKTVData->ClearAllChanges(0);
    m_Bulk.SetProgressCounter(0);
    m_bConnected = 1;
    {
        std::lock_guard lock(QueueLock());
        if (linkType == 2) NetLinkUp = 1;
        QueueSystemReads(0);
    }
    if (linkType == 1) m_IoWorker.InputReport().fill(0);
    // A link the program brings back by itself shows as linked once the processor has answered
    // (OnLinkBackOnline), not while it may fail again.
    if (!quiet) SetLinkLamp(1);
    StartIoWorker();
    if (linkType == 2) postMessage(WM_NET_LINK_UP, 0, 0);
}

void CLTM372View::OnUsbLinkUp() {
    // A USB processor on the bus is opened by the connection manager, as every link the program
    // opens by itself.
    m_link.OpenUsbAtStart();
    // Whether or not a device was found, the network module is looked for from now on.
    m_NetSocket.StartWatch();
}

// ---- what the connection manager asks of the view ----------------------------------------------

bool CLTM372View::UpdateConnectDone(bool connected) {
    return m_UpgradeOps.OnNetConnectDone(connected ? 1 : 0) != 0;
}

void CLTM372View::ReportConnectFailed() {
    qDebug() << "network connect failed:" << platform::errorText(m_NetSocket.LastError());
    Show(this, ConnectFailWifiCn, ConnectFailWifi, CodePrompt);
}

void CLTM372View::OnNetLinkUp() {
    // The watchdog's timer rests while the network link is up; its thread stays.
    m_NetSocket.StopWatch(1);
}

// ---- the version check ------------------------------------------------------------------------

void CLTM372View::ClearVersionText() {
    std::lock_guard lock(ModelMutex());
    DeviceVersionText.fill(' ');
}

void CLTM372View::OnDeviceVersion() {
    // Not for a link closed since: the one open now, if any, is asked again once greeted.
    if (!m_bConnected || HandshakePending != 0) return;
    std::array<char, 8> version{};
    {
        std::lock_guard lock(ModelMutex());
        for (std::size_t i = 0; i < version.size(); ++i)
            version[i] = static_cast<char>(DeviceVersionText[i]);
    }
    const VersionVerdict verdict = CheckDeviceVersion(version);
    if (verdict != VersionVerdict::Accepted) {
        // Another product is closed without a word, another major version with the warning.
        Disconnect();
        m_KTVCommand.ClearQueue();
        m_KTVCommand.ForgetSetAside();
        if (verdict == VersionVerdict::OtherMajor) ShowVersionWarning();
        ClearVersionText();
        return;
    }
    m_wayBack.BeginReadBack();
}

void CLTM372View::ShowVersionWarning() {
    char deviceMajor;
    {
        std::lock_guard lock(ModelMutex());
        deviceMajor = static_cast<char>(DeviceVersionText[7]);
    }
    ShowMessageBox(this, VersionWarningText(deviceMajor, ChineseUi != 0), QString(), MB_OK, 0,
                   ChineseUi ? CodeWarningCn : CodeWarningEn);
}

// ---- the connect button and its menus ---------------------------------------------------------

void CLTM372View::Disconnect() {
    HandshakePending = 0;
    m_link.UserTakesOver();  // what happens now is reported again
    StopIoWorker(1);
    Clock::sleepMs(m_timing.disconnectPauseMs);
    CloseByLinkType();
}

void CLTM372View::OnConnectButton() {
    // A link the program opened by itself to bring a lost one back shows as not linked until its
    // processor has answered the read-back: until then the click connects, as the button says.
    // Its greeting unanswered, the attempt gives way to the user's connect at once (closed as a
    // disconnect, nothing would look for the processor any more); answered, it becomes the
    // user's and goes on. A link shown as linked is closed.
    const bool attempt =
        m_bConnected && m_link.Recovering() && m_link.GetState() == CConnectionManager::State::Open;
    m_link.UserTakesOver();
    if (attempt && HandshakePending == 0) return SetLinkLamp(1);
    if (m_bConnected) {
        Disconnect();
        if (!attempt) return;
    }

    const QPoint at = PopupPointBelow(IDC_CONNECT);
    ConnectPathList.clear();
    EnumerateHidDevices();
    for (const QString& path : HidPathList)
        if (IsDevicePathFree(path)) ConnectPathList << path;
    const int n = static_cast<int>(ConnectPathList.size());

    auto track = [&](const Menu& popup) {
        if (const int command = TrackPopupMenu(popup, at)) RunCommand(command);
    };
    switch (ChooseConnect(n, m_NetSocket.GetReachable() != 0)) {
        case ConnectChoice::UsbOrNetworkMenu: {
            Menu link = m_LinkMenu.subMenu(0);
            link.setText(ID_LINK_NETWORK, LangText(NetworkMenuText));
            track(Menu(LinkMenuId, link.items()));
            break;
        }
        case ConnectChoice::DevicesAndNetworkMenu:
            track(DevicesMenu(LinkMenuId, n, ID_USB_DEVICE_FIRST, ID_LINK_NETWORK));
            break;
        case ConnectChoice::OneUsb:
            if (!ConnectUsbPath(ConnectPathList.front()))
                Show(this, ConnectFailUsbCn, ConnectFailUsb, CodePrompt);
            break;
        case ConnectChoice::DevicesMenu:
            track(DevicesMenu(LinkMenuId, n, ID_USB_DEVICE_FIRST, 0));
            break;
        case ConnectChoice::Network:
            m_link.ConnectNetwork(CConnectionManager::Asker::User);
            break;
        case ConnectChoice::Nothing:
            Show(this, kNothingToConnectCn, kNothingToConnect, CodePrompt);
            break;
    }
}

bool CLTM372View::ToggleConnection() {
    OnConnectButton();
    return m_bConnected.load() != 0;
}

void CLTM372View::OnChooseUsbDevice(int command) {
    const int k = command - ID_USB_DEVICE_FIRST;
    if (k < 0 || k >= ConnectPathList.size()) return;
    if (!ConnectUsbPath(ConnectPathList[k]))
        Show(this, ConnectFailUsbCn, ConnectFailUsb, CodePrompt);
}

void CLTM372View::OnMenuUsb() {
    m_link.UserTakesOver();
    LinkType = 1;
    if (ConnectUsb()) {
        StartLink(LinkKind::Usb, true);
    } else {
        Show(this, ConnectFailUsbCn, ConnectFailUsb, CodePrompt);
        LinkType = 0;
    }
}

void CLTM372View::OnMenuNetwork() {
    m_link.UserTakesOver();
    m_link.ConnectNetwork(CConnectionManager::Asker::User);
}

// ---- lost links and failures ------------------------------------------------------------------

void CLTM372View::OnLinkFailed(int why) {
    if (!m_bConnected) return;
    StopIoWorker(1);
    const bool firmware = FirmwareMode != 0;
    if (firmware) m_UpgradeProgress.SetTip(UiText(kFirmwareFailedCn, kFirmwareFailed));
    FirmwareMode = 0;
    const int lostType = LinkType;
    // The processor answered and failed part way through its read-back.
    const bool partWay = m_cut.ReadBackPending();
    if (!firmware) m_wayBack.NoteDropout();
    const std::string lostTarget = CWayBack::LinkTarget(lostType);
    CloseByLinkType();
    // The user's memory writes still owed wait for the way back; nothing of an update does.
    if (firmware)
        m_KTVCommand.ClearQueue();
    else
        m_wayBack.SetAsideOwed(lostTarget);

    // The messages come last and nothing of the view is used after them: the view may be gone
    // when a box returns (the program may be closed while a box is up).
    if (firmware) {
        // An update cut part way leaves the processor in its bootloader: the user is told once
        // what happened and what to do, and the update dialog, still open, does it. The link
        // stays closed meanwhile (a processor without its program would only ask for one).
        m_link.FirmwareCut();
        ShowFirmwareCutMessage();
        return;
    }
    // One message per lost link: while the program brings a lost link back by itself, the
    // failures of its attempts are not reported again. A processor that acknowledges a write
    // only under another address is not brought back by itself: the link would end again at the
    // first write, with a message each time, and the write would never be applied.
    const bool report = why == LinkFailedWriteAnsweredElsewhere
                            ? m_link.LinkRefusedWrite()
                            : m_link.LinkLost(static_cast<LinkKind>(lostType), partWay);
    QPointer<CLTM372View> alive(this);
    if (report) CBulkTransfer::ShowLinkLostMessage(lostType);
    if (!alive) return;
    ReportUnfinishedStore();
}

// ---- transfers the link cut -------------------------------------------------------------------

void CLTM372View::NoteCutTransfers() {
    const int memory = m_cut.OnLinkClosed();
    // The memory dialog that started a cut store shows the memory for what it is now.
    if (memory != 0 && OpenMemoryDialog) OpenMemoryDialog->ShowMemoryCaption(memory);
}

void CLTM372View::ReportUnfinishedStore() {
    QPointer<CLTM372View> alive(this);
    // A settings file that could not take the mark is told of now, not while the link closed.
    if (m_cut.ReportUnfinishedStore() && alive) NoteSettingsWrite(m_cut.MarksSaved());
}

void CLTM372View::ShowFirmwareCutMessage() {
    Show(this, kFirmwareFailedCn + QLatin1Char('\n') + kFirmwareRequiredCn,
         kFirmwareFailed + QLatin1Char('\n') + kFirmwareRequired, CodeWarning);
}

void CLTM372View::OnLinkBackOnline() {
    // A reply the worker handled just before its link was lost brings nothing back.
    if (!m_bConnected) return;
    m_link.LinkBackOnline();
    SetLinkLamp(1);
}

void CLTM372View::OnFirmwareUpdated(LPARAM lParam) {
    // The processor restarts with its new program; the link comes back by itself once it has
    // had its time to settle.
    if (lParam == CFirmwareFrames::HEXEnd && FirmwareMode)
        m_link.FirmwareUpdated(static_cast<LinkKind>(LinkType.load()));
    m_Firmware.OnFirmwareUpdated(lParam);
}

void CLTM372View::OnFirmwareRequired() {
    if (m_bConnected) {
        StopIoWorker(1);
        CloseByLinkType();
    }
    Show(this, kFirmwareRequiredCn, kFirmwareRequired, CodeWarning);
}

void CLTM372View::OnWifiResetResult(int result) {
    switch (LinkType.load()) {
        case 1:
            TransferBusy = 0;
            if (result == 1) {
                Show(this, WifiResetOkTextCn, WifiResetOkText, CodePrompt);
                if (OpenAdvSetingDialog) {
                    DeviceAddress = QString::fromLatin1(kDefaultDeviceAddress);
                    DevicePort = kDefaultDevicePort;
                    OpenAdvSetingDialog->ShowNetworkAddress();
                }
            } else {
                Show(this, WifiResetFailTextCn, WifiResetFailText, CodePrompt);
            }
            break;
        case 2:
            DeviceAddress = QString::fromLatin1(kDefaultDeviceAddress);
            DevicePort = kDefaultDevicePort;
            OnConnectButton();
            m_NetSocket.SetReachable(0);
            if (OpenAdvSetingDialog) OpenAdvSetingDialog->ShowNetworkAddress();
            Show(this, ConnectFailWifiCn, ConnectFailWifi, CodePrompt);
            break;
        default:
            break;
    }
}

// ---- closing ----------------------------------------------------------------------------------

void CLTM372View::CloseByLinkType() {
    // The next link's read-back says again what the processor holds.
    m_KTVCommand.Confirmed().Forget();
    switch (LinkType.load()) {
        case 1:
        case 2:
            CloseLink(LinkType);
            break;
        case 3:
            NoteCutTransfers();
            m_SerialLink.CloseSerialLink();
            SetLinkLamp(0);
            LinkType = 0;
            m_link.NoteLinkClosed();
            break;
        default:
            break;
    }
}

void CLTM372View::ResetTransferControls() {
    if (m_transferBar) m_transferBar->SetPos(0);
    if (DialogItem* edit = item(IDC_HIDDEN_EDIT)) edit->setText(QString());
    if (CBitButton* label = BitButton(IDC_PRESET_NAME)) {
        label->SetWindowText(QString());
        label->SetCheck(0);
    }
}

int CLTM372View::CloseLink(int linkType) {
    NoteCutTransfers();
    if (linkType == 1) {
        killTimer(LevelTimerId);
        if (m_hid && m_hid->isOpen()) {
            m_hid->close();
            m_IoWorker.InputReport().fill(0);
            m_IoWorker.OutputReport().fill(0);
        }
    } else {
        m_NetSocket.Close();
    }
    m_bConnected = 0;
    TransferBusy = 0;
    DeviceOnline = 0;
    // The next link begins with a read-back of its own; a store the link cut is told of.
    m_wayBack.NoteLinkClosed();
    m_Bulk.NoteLinkClosed();
    ResetTransferControls();
    // The requests of system units 5 and 2 that a USB link left pending go with it.
    if (linkType == 1) {
        PendingSystemUnit5 = 0;
        PendingSystemUnit2 = 0;
    }
    m_pKTVData->ClearAllChanges(0);
    if (CTransferProgress* progress = ProgressWindow.load()) progress->HideProgress();
    SetLinkLamp(0);
    if (linkType == 1) {
        ForgetDevicePath();
        ResetLinkCountersA();
    } else {
        ResetLinkCountersB();
    }
    LinkType = 0;
    m_link.NoteLinkClosed();
    return 1;
}

int CLTM372View::CloseLinkOnRemoval() {
    if (m_bConnected) {
        StopIoWorker(1);
        // A pulled cable loses the link as a silent module does.
        if (!FirmwareMode) m_wayBack.NoteDropout();
        CloseByLinkType();
        if (FirmwareMode) ShowFirmwareCutMessage();
    }
    return 1;
}

void CLTM372View::SetLinkLamp(int linked) {
    const bool chinese = ChineseUi != 0;
    if (m_btnConnect) {
        if (linked)
            m_btnConnect->SetBitmaps(chinese ? 8741 : 8743, chinese ? 8750 : 8752,
                                     chinese ? 8750 : 8752, 0, 0, 0);
        else
            m_btnConnect->SetBitmaps(chinese ? 8751 : 8753, chinese ? 8740 : 8742,
                                     chinese ? 8740 : 8742, 0, 0, 0);
    }
    if (m_lamp) {
        if (linked)
            m_lamp->StopBlink();
        else
            m_lamp->StartBlink();
        m_lamp->SetText(linked ? UiText(ConnectedTextCn, ConnectedText)
                               : UiText(NotConnectedTextCn, NotConnectedText));
    }
}
