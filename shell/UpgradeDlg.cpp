/*
 * Runs a firmware update from a dialog: it settles on a USB or network link, has the image read,
 * opens the link and shows the progress. The outside work is done by the functions in m_calls.
 * OnUpdate leads through UpdateOverUsb or UpdateOverNetwork to StartUpdate; when the link does not
 * open at once, a poll thread asks for further attempts by message and OnPollResult ends the wait.
 * The globals UpgradeWaiting and FirmwareMode decide whether Update may start and how Quit leaves.
 */
#include "shell/UpgradeDlg.h"

#include "controls/skin/ButtonRadio.h"
#include "controls/skin/GradientProgressCtrl.h"
#include "controls/skin/SxGroupBox.h"
#include "controls/skin/TransparentStatic.h"
#include "link/ConnectChoice.h"
#include "link/FirmwareTexts.h"
#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "model/Globals.h"
#include "platform/Theme.h"
#include "shell/ConnectMenus.h"
#include "shell/MessageBox.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>

using namespace platform;

namespace {

// Requests to the dialog from other threads.
constexpr unsigned MsgProgressChanged = WM_USER + 0x3E0;  // 0, 0 (posted)
constexpr unsigned MsgReopenAttempt = WM_USER + 0x3E1;    // keepTrying, 0 (sent by the poll thread)

// Message codes: the prompting caption closing after 2000 ms, the fixed warning captions.
constexpr int kNoticeCode = 2000;
constexpr int kWarningCodeChinese = -4;
constexpr int kWarningCodeEnglish = -5;

// ChineseUi is read at each call, so a text follows the language in force when it is set, not when
// the dialog was built.
QString Text(const char* chinese, const char* english) {
    return QString::fromUtf8(ChineseUi ? chinese : english);
}

}  // namespace

CUpgradeDlg::CUpgradeDlg(CUpgradeProgress& progress, ViewCalls calls, QWidget* parent)
    : Dialog(IDD, parent, languageFor(ChineseUi != 0)),
      m_progress(progress),
      m_calls(std::move(calls)) {}

CUpgradeDlg::~CUpgradeDlg() {
    m_leaving = true;
    // The progress object is the caller's and is held by reference, so the callback given to it in
    // onInitDialog has to be taken back before the dialog goes.
    m_progress.Detach();
    // The poll thread ends with the dialog; an attempt it is making is turned away (m_leaving).
    m_pollThread.reset();
}

int CUpgradeDlg::RunModal(CUpgradeProgress& progress, ViewCalls calls) {
    UpgradeWaiting = 0;
    int code;
    {
        CUpgradeDlg dialog(progress, std::move(calls), nullptr);
        code = dialog.doModal();
    }
    // The block above has already destroyed the dialog and its poll thread, so the flags are
    // cleared after the dialog's last use of them.
    UpgradeWaiting = 0;
    FirmwareMode = 0;
    return code;
}

// ---- opening --------------------------------------------------------------------------------

bool CUpgradeDlg::onInitDialog() {
    Dialog::onInitDialog();
    setKeyFilter(true);

    // A control that is not found leaves its pointer null, which is why later uses test the
    // pointer first.
    if (DialogItem* list = item(IDC_COM_LIST)) m_comList = list->widgetAs<QComboBox>();
    m_fileGroup = bind<CSxGroupBox>(IDC_FILE_GROUP);
    m_interfaceGroup = bind<CSxGroupBox>(IDC_INTERFACE_GROUP);
    m_toolLabel = bind<CTransparentStatic>(IDC_TOOL_LABEL);
    m_tip = bind<CTransparentStatic>(IDC_TIP);
    m_progressBar = bind<CGradientProgressCtrl>(IDC_PROGRESS);
    m_fileLabel = bind<CTransparentStatic>(IDC_FILE_LABEL);
    m_radioUsb = bind<CButtonRadio>(IDC_USB);
    m_radioNetwork = bind<CButtonRadio>(IDC_NETWORK);
    m_radioCom = bind<CButtonRadio>(IDC_COM);
    // The subclassing step takes the template text; the texts of the language come after it.
    for (CSxGroupBox* group : {m_fileGroup, m_interfaceGroup})
        if (group) group->EnsureSubclassed();
    for (CTransparentStatic* label : {m_toolLabel, m_tip, m_fileLabel})
        if (label) label->EnsureSubclassed();
    if (m_progressBar) m_progressBar->EnsureSubclassed();
    // Texts in the skin's colours over the skin's ground.
    const Theme& theme = Theme::current();
    const COLORREF text = fromQColor(theme.text);
    for (CSxGroupBox* group : {m_fileGroup, m_interfaceGroup}) {
        if (!group) continue;
        group->SetTextColor(text, false);
        group->SetLineColors(fromQColor(theme.border), fromQColor(theme.ground), false);
    }
    for (CTransparentStatic* label : {m_toolLabel, m_fileLabel})
        if (label) label->SetTextColor(text);
    for (CButtonRadio* radio : {m_radioUsb, m_radioNetwork, m_radioCom})
        if (radio) radio->SetTextColor(text);

    FillComPortList();
    ApplyTexts();

    m_pollThread = std::make_unique<CUpData_Thread>([dialog = WindowRef(this)](int keepTrying) {
        // The attempt is the view's work: it is made on the user-interface thread. A dialog that
        // has gone answers 0.
        return static_cast<int>(
            dialog.sendMessage(MsgReopenAttempt, static_cast<WPARAM>(keepTrying), 0));
    });
    // The thread is created along with the dialog, but its timer is started only by StartUpdate,
    // when a link did not open at once.
    m_pollThread->CreateThread();
    m_pollThread->SetTarget(WindowRef(this));
    UpgradeWaiting = 0;

    setItemText(IDC_FILE_PATH, FirmwareFileName.get());

    if (m_progressBar) m_progressBar->SetShowPercent(true);
    if (m_tip) {
        m_tip->SetTextColor(TipColor);
        m_tip->SetLabelText(QString());
    }
    // Changes may be reported from another thread, so the callback touches no member of the
    // dialog: it holds only the pending flag and a WindowRef. Of three changes made before the
    // handler runs, the first finds the flag false and posts; the other two find it true and post
    // nothing.
    m_progress.Attach([pending = m_syncPending, dialog = WindowRef(this)] {
        // Many changes, one message: the handler reads the latest values.
        if (!pending->exchange(true)) dialog.postMessage(MsgProgressChanged, 0, 0);
    });
    // Values set before Attach raised no message to this dialog, so the bar and the tip take the
    // current ones once directly.
    SyncProgress();

    // The template's size is fixed; the dialog keeps its place and shows only this much of it.
    setFixedSize(ShownWidth, ShownHeight);
    m_deviceMenu = Resources::global().menu(DeviceMenuId);
    return true;
}

void CUpgradeDlg::ApplyTexts() {
    const bool chinese = ChineseUi != 0;
    if (m_interfaceGroup)
        m_interfaceGroup->SetCaption(Text("通信接口", "Communication interface"), true);
    if (m_fileGroup) m_fileGroup->SetCaption(Text("Hex文件", "Update File"), true);
    if (m_fileLabel) m_fileLabel->SetLabelText(Text("Hex文件", "Hex File"));
    if (m_toolLabel) m_toolLabel->SetLabelText(Text("通信接口", "Communication interface"));
    // In English these two buttons keep the text they already have; the other texts are set in
    // both languages.
    if (chinese) {
        setItemText(IDC_BROWSE, QString::fromUtf8("浏览文件"));
        setItemText(IDC_UPDATE, QString::fromUtf8("更新"));
    }
    setItemText(IDC_QUIT, Text("退出", "Quit"));
    setWindowTitle(Text("设备固件更新", "Device Firmware Update"));
}

// Chooses the port to show in this order: the one remembered in m_strComPort if it is still
// listed, the first USB port, then the first entry. With COM1 and a USB port COM3 listed, an empty
// memory gives COM3, while a remembered COM1 stays COM1. On each path that fills the list,
// m_strComPort ends up naming the selected entry.
void CUpgradeDlg::FillComPortList() {
    std::vector<SerialPortInfo> ports;
    EnumerateSerialPorts(
        ports, false,
        m_calls.serialPorts ? m_calls.serialPorts : SerialPortLister(SystemSerialPorts));
    if (!m_comList) return;
    m_comList->clear();
    // Points into ports, which must therefore not be changed until the selection below is done.
    const SerialPortInfo* firstUsb = nullptr;
    for (const SerialPortInfo& port : ports) {
        if (port.portName.isEmpty()) continue;
        m_comList->addItem(port.portName);
        if (port.usb && !firstUsb) firstUsb = &port;
    }
    // The list is given a placeholder entry rather than left empty. The placeholder is remembered
    // too, but it is not among real port names at the next filling, so the choice then falls
    // through to a USB port or the first entry.
    if (m_comList->count() == 0) {
        m_comList->addItem(QStringLiteral("NULL"));
        m_strComPort = QStringLiteral("NULL");
        m_comList->setCurrentIndex(0);
        return;
    }
    const int remembered = m_comList->findText(m_strComPort);
    if (!m_strComPort.isEmpty() && remembered >= 0) {
        m_comList->setCurrentIndex(remembered);
    } else if (firstUsb) {
        m_strComPort = firstUsb->portName;
        m_comList->setCurrentIndex(m_comList->findText(m_strComPort));
    } else {
        m_comList->setCurrentIndex(0);
        m_strComPort = m_comList->itemText(0);
    }
}

QStringList CUpgradeDlg::ComPortEntries() const {
    QStringList entries;
    if (m_comList)
        for (int i = 0; i < m_comList->count(); ++i) entries << m_comList->itemText(i);
    return entries;
}

QString CUpgradeDlg::FilePathText() const {
    return itemText(IDC_FILE_PATH);
}

// ---- commands and messages ------------------------------------------------------------------

bool CUpgradeDlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    if (code != BN_CLICKED) return Dialog::onCommand(id, code, lParam);
    switch (id) {
        case IDC_BROWSE:
            OnBrowse();
            return true;
        case IDC_UPDATE:
            OnUpdate();
            return true;
        case IDC_QUIT:
            OnQuit();
            return true;
        default:
            return Dialog::onCommand(id, code, lParam);
    }
}

LRESULT CUpgradeDlg::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_UPDATE_POLL_RESULT:
            OnPollResult(static_cast<int>(lParam));
            return 0;
        case MsgProgressChanged:
            SyncProgress();
            return 0;
        case MsgReopenAttempt:
            // An attempt that arrives as the dialog goes must not open anything any more.
            if (m_leaving || !m_calls.reopenAfterDeviceReset) return 0;
            return m_calls.reopenAfterDeviceReset(static_cast<int>(wParam));
        default:
            return Dialog::onMessage(msg, wParam, lParam);
    }
}

void CUpgradeDlg::SyncProgress() {
    // Cleared before the values are read, so a change that comes in during the reading posts a new
    // message. Cleared afterwards, such a change would find the flag still set, post nothing, and
    // stay unseen until a later one.
    m_syncPending->store(false);
    if (m_progressBar) {
        const int upper = m_progress.GetUpper();
        if (m_progressBar->GetUpper() != upper || m_progressBar->GetLower() != 0)
            m_progressBar->SetRange(0, upper);
        m_progressBar->SetPos(m_progress.GetPos());
    }
    if (m_tip) m_tip->SetLabelText(m_progress.GetTip());
}

// Returning true uses the key up: Enter does not press a button, Escape does not get past the
// question in OnQuit, and Tab does not move the focus.
bool CUpgradeDlg::preTranslateKey(QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            setFocus();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return true;
        default:
            return false;
    }
}

void CUpgradeDlg::closeEvent(QCloseEvent* event) {
    // The close is refused and turned into a press of Quit, so the close box goes through the same
    // checks as the button. The command is posted, not called, so any question comes up after this
    // event has returned; a dialog that has already ended posts nothing.
    event->ignore();
    if (!isEnded()) postMessage(WM_COMMAND, MAKEWPARAM(IDC_QUIT, BN_CLICKED), 0);
}

// ---- the handlers ---------------------------------------------------------------------------

void CUpgradeDlg::OnBrowse() {
    if (m_calls.chooseFirmwareFile) m_calls.chooseFirmwareFile();
    // The chooser's outcome is taken from FirmwareFileName, so the item shows whatever that holds
    // afterwards, whether or not a new file was chosen.
    setItemText(IDC_FILE_PATH, FirmwareFileName.get());
}

int CUpgradeDlg::TrackDeviceMenu(const Menu& popup, QPoint at) {
    return popup.track(this, at, languageFor(ChineseUi != 0));
}

void CUpgradeDlg::RunMenuCommand(int command) {
    if (command >= ID_USB_DEVICE_FIRST && command <= ID_USB_DEVICE_LAST)
        OnChooseUsbDevice(command);
    else if (command == ID_MENU_USB)
        OnMenuUsb();
    else if (command == ID_MENU_NETWORK)
        OnMenuNetwork();
}

void CUpgradeDlg::OnUpdate() {
    HandshakePending = 0;
    // A press while an update runs or a link is still being waited for does nothing, which keeps a
    // second update from starting over the first.
    if (FirmwareMode || UpgradeWaiting) return;

    QPoint at = mapToGlobal(QPoint(0, 0));
    if (Window* button = child(IDC_UPDATE))
        at = button->mapToGlobal(QPoint(0, button->height() + 2));
    // The link is closed before any choice is offered, and a menu left without a choice does not
    // open it again.
    if (m_calls.closeLinkQuietly) m_calls.closeLinkQuietly();
    ConnectPathList.clear();
    if (m_calls.enumerateHidDevices) m_calls.enumerateHidDevices();
    // Every matching device is offered, also one another copy of the program has open.
    ConnectPathList = HidPathList;
    const int n = static_cast<int>(ConnectPathList.size());
    const bool reachable = m_calls.isNetReachable && m_calls.isNetReachable();

    auto track = [&](const Menu& popup) {
        if (const int command = TrackDeviceMenu(popup, at)) RunMenuCommand(command);
    };
    switch (ChooseConnect(n, reachable)) {
        case ConnectChoice::UsbOrNetworkMenu:
            // The menu is loaded once in onInitDialog, so the address is written into it at each
            // use to show the current one.
            m_deviceMenu.setText(ID_MENU_NETWORK, LangText(DeviceAddress.get()));
            track(m_deviceMenu.subMenu(0));
            break;
        case ConnectChoice::DevicesAndNetworkMenu:
            track(DevicesMenu(DeviceMenuId, n, ID_USB_DEVICE_FIRST, ID_MENU_NETWORK));
            break;
        case ConnectChoice::OneUsb:
            UpdateOverUsb(ConnectPathList.front());
            break;
        case ConnectChoice::DevicesMenu:
            track(DevicesMenu(DeviceMenuId, n, ID_USB_DEVICE_FIRST, 0));
            break;
        case ConnectChoice::Network:
            UpdateOverNetwork();
            break;
        case ConnectChoice::Nothing:
            ShowMessageBox(this, Text("没有连接可以打开", "No connection can be opened"), QString(),
                           MB_OK, 0, kNoticeCode);
            break;
    }
}

void CUpgradeDlg::OnChooseUsbDevice(int command) {
    // The menu numbers the devices from ID_USB_DEVICE_FIRST, so that id plus 2 gives k = 2, the
    // third path. The id range can be wider than the list, hence the check against its size.
    const int k = command - ID_USB_DEVICE_FIRST;
    if (k < 0 || k >= ConnectPathList.size()) return;
    UpdateOverUsb(ConnectPathList[k]);
}

void CUpgradeDlg::OnMenuUsb() {
    if (ConnectPathList.isEmpty()) return;
    UpdateOverUsb(ConnectPathList.front());
}

void CUpgradeDlg::OnMenuNetwork() {
    UpdateOverNetwork();
}

// A nonzero answer from open means the link is up, and nothing is left to wait for. Zero, or no
// function at all, starts the poll timer and sets UpgradeWaiting, which blocks further presses of
// Update until a poll result arrives.
void CUpgradeDlg::StartUpdate(const std::function<int()>& open) {
    // The bar gets its range before the worker starts, so that no answer can come before it.
    m_progress.SetRange(m_calls.firmwareBlockTotal ? m_calls.firmwareBlockTotal() : 0);
    if (open && open()) return;
    // Not open yet: the poll thread keeps trying.
    if (m_pollThread) m_pollThread->StartTimer(CUpData_Thread::PollPeriodMs);
    // Poll results are handled by onMessage on this same thread, so none can clear the flag before
    // it is set here.
    UpgradeWaiting = 1;
}

void CUpgradeDlg::UpdateOverUsb(const QString& path) {
    UpdatePaused = 0;
    UpgradeWaiting = 0;
    // readFirmwareImage takes no argument, so the path shown in the dialog has to be in the global
    // before the call. If the image cannot be read, the update ends before LinkType changes or a
    // link is opened.
    FirmwareFileName = FilePathText();
    if (!m_calls.readFirmwareImage || !m_calls.readFirmwareImage()) return;
    if (m_calls.closeLinkQuietly) m_calls.closeLinkQuietly();
    // 1 is USB; UpdateOverNetwork sets 2 for the network.
    LinkType = 1;
    StartUpdate(
        [this, path] { return m_calls.openUsbForUpdate ? m_calls.openUsbForUpdate(path) : 0; });
}

void CUpgradeDlg::UpdateOverNetwork() {
    UpdatePaused = 0;
    UpgradeWaiting = 0;
    FirmwareFileName = FilePathText();
    if (!m_calls.readFirmwareImage || !m_calls.readFirmwareImage()) return;
    if (m_calls.closeLinkQuietly) m_calls.closeLinkQuietly();
    LinkType = 2;
    StartUpdate([this] { return m_calls.openNetForUpdate ? m_calls.openNetForUpdate() : 0; });
}

// Any result ends the wait, so Update can be pressed again. A 1 also sets the bar's range anew and
// stops the polling, a 0 shows the failure text, and another value does nothing more.
void CUpgradeDlg::OnPollResult(int result) {
    if (result == 1) {
        m_progress.SetRange(m_calls.firmwareBlockTotal ? m_calls.firmwareBlockTotal() : 0);
        if (m_pollThread) m_pollThread->StopTimer();
    }
    UpgradeWaiting = 0;
    // The tip goes through m_progress because SyncProgress copies the label from there; a text set
    // on the label directly would be overwritten at the next change.
    if (result == 0) m_progress.SetTip(FirmwareText(UpdateFailed));
}

void CUpgradeDlg::Leave() {
    // Set before endDialog, so a reopen attempt handled while the dialog is closing is answered
    // with 0.
    m_leaving = true;
    endDialog(IDCANCEL);
}

// Leaves in one of three ways: a running update is cut only after a YES, a wait for the link has
// its polling stopped first, and an idle dialog simply closes.
void CUpgradeDlg::OnQuit() {
    if (FirmwareMode) {
        const int answer =
            ChineseUi ? ShowMessageBox(
                            this, QString::fromUtf8("更新未完成，强行退出会损坏设备，是否退出?"),
                            QString(), MB_YESNO, 0, kWarningCodeChinese)
                      : ShowMessageBox(this,
                                       QStringLiteral("Update is not completed, will be forced to "
                                                      "exit the damaged equipment, whether to "
                                                      "exit?"),
                                       QString(), MB_YESNO, 0, kWarningCodeEnglish);
        // Only YES cuts the update. A box ended without an answer (the program leaving while it
        // was up) is no YES: the program's own clean-up stops the transfer on its way out.
        if (answer != IDYES) return;
        // Answers still arriving while the worker stops must not write the tip or the bar.
        UpdatePaused = 1;
        if (m_calls.abortFirmwareUpdate) m_calls.abortFirmwareUpdate();
        UpdatePaused = 0;
        Leave();
        return;
    }
    if (UpgradeWaiting) {
        if (m_pollThread) {
            // No new attempts are timed, and the thread is asked to end. An attempt already sent
            // is not served until this handler returns, and by then Leave has set m_leaving, so it
            // opens nothing.
            m_pollThread->StopTimer();
            m_pollThread->PostThreadMessage(CUpData_Thread::WM_QUIT);
        }
        Leave();
        return;
    }
    Leave();
}
