#pragma once
// The firmware update dialog (template 270): the user picks an image file, presses "Update" and,
// when more than one interface is there, chooses a USB device or the network module from a
// pop-up. The dialog closes the current link, has the image read and opens the chosen interface
// in firmware mode, so that the I/O worker runs the firmware cycle; while the transfer runs the
// reply hook moves the dialog's bar and writes its tip line (through CUpgradeProgress). When the
// interface does not open at once, the poll thread (CUpData_Thread) tries again every 500 ms, 20
// times and a last time, and reports to the dialog with WM_UPDATE_POLL_RESULT. Quitting an update
// half done asks first and then aborts it.
//
// The dialog reaches the main view only through the calls it is given (ViewCalls): the view hands
// in its members, a test hands in a fake. The view's update command runs it with RunModal.
//
// Threads: the dialog and its handlers run on the user-interface thread. The poll thread's
// attempts are sent to the dialog, which makes them on the user-interface thread (the view's
// device list, registry list and worker belong there); bar and tip changes made by the I/O worker
// reach it as a posted message.
#include "link/EnumSerial.h"
#include "link/UpData_Thread.h"
#include "link/UpgradeProgress.h"
#include "platform/Dialog.h"
#include "platform/Gdi.h"
#include "platform/Resources.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class CButtonRadio;
class CGradientProgressCtrl;
class CSxGroupBox;
class CTransparentStatic;
class QComboBox;

class CUpgradeDlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 270;

    // Controls of template 270.
    static constexpr int IDC_COM_LIST = 1898;
    static constexpr int IDC_QUIT = 1891;
    static constexpr int IDC_FILE_GROUP = 1889;
    static constexpr int IDC_INTERFACE_GROUP = 1890;
    static constexpr int IDC_TOOL_LABEL = 1887;
    static constexpr int IDC_TIP = 1886;
    static constexpr int IDC_PROGRESS = 1414;
    static constexpr int IDC_FILE_LABEL = 1878;
    static constexpr int IDC_FILE_PATH = 1882;
    static constexpr int IDC_UPDATE = 1881;
    static constexpr int IDC_BROWSE = 1883;
    static constexpr int IDC_USB = 1798;
    static constexpr int IDC_NETWORK = 1880;
    static constexpr int IDC_COM = 1888;

    // The device menu (menu 114) and the pop-up's commands.
    static constexpr int DeviceMenuId = 114;
    static constexpr int ID_MENU_USB = 732;
    static constexpr int ID_MENU_NETWORK = 733;
    static constexpr int ID_USB_DEVICE_FIRST = 6600;  // 6600 + k: entry k of ConnectPathList
    static constexpr int ID_USB_DEVICE_LAST = 6700;

    // The dialog's size once open (pixels): the groups, the hidden labels, the interface choices
    // and the COM list lie below it.
    static constexpr int ShownWidth = 397;
    static constexpr int ShownHeight = 160;
    // The tip line's red, light enough to read on the dialog's dark ground.
    static constexpr platform::COLORREF TipColor = platform::RGB(255, 110, 100);

    // What the dialog asks of the main view.
    struct ViewCalls {
        // ChooseFirmwareFile: 1 when an image file was chosen (FirmwareFileName holds it).
        std::function<int()> chooseFirmwareFile;
        std::function<void()> closeLinkQuietly;
        // EnumerateHidDevices: fills HidPathList with the matching devices.
        std::function<int()> enumerateHidDevices;
        // The network watchdog's reachable flag.
        std::function<int()> isNetReachable;
        // ReadFirmwareImage and the bar's range of the image read last.
        std::function<int()> readFirmwareImage;
        std::function<int()> firmwareBlockTotal;
        std::function<int(const QString& path)> openUsbForUpdate;
        std::function<int()> openNetForUpdate;
        std::function<int(int keepTrying)> reopenAfterDeviceReset;
        std::function<void()> abortFirmwareUpdate;
        // The serial ports of the (hidden) COM list; the system's when empty.
        SerialPortLister serialPorts;
    };

    CUpgradeDlg(CUpgradeProgress& progress, ViewCalls calls, QWidget* parent = nullptr);
    // Detaches from the progress and ends the poll thread.
    ~CUpgradeDlg() override;

    // The view's update command: the dialog without a parent, run modally, with UpgradeWaiting
    // cleared before and UpgradeWaiting and FirmwareMode cleared after. Returns the end code.
    static int RunModal(CUpgradeProgress& progress, ViewCalls calls);

    // Handlers, as the buttons, the pop-up and the poll thread reach them.
    void OnBrowse();
    void OnUpdate();
    void OnChooseUsbDevice(int command);
    void OnMenuUsb();
    void OnMenuNetwork();
    void OnPollResult(int result);
    void OnQuit();
    void UpdateOverUsb(const QString& path);
    void UpdateOverNetwork();
    void FillComPortList();

    // What tests and the view read.
    CUpData_Thread* PollThread() const { return m_pollThread.get(); }
    CGradientProgressCtrl* ProgressBar() const { return m_progressBar; }
    CTransparentStatic* TipLine() const { return m_tip; }
    QString FilePathText() const;
    QString SelectedComPort() const { return m_strComPort; }
    QStringList ComPortEntries() const;
    const platform::Menu& DeviceMenu() const { return m_deviceMenu; }

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    // Key presses bypass the dialog's keyboard handling: Enter and Escape only give the dialog
    // the focus, Tab moves nothing.
    bool preTranslateKey(QKeyEvent* event) override;
    // The close box is the quit button.
    void closeEvent(QCloseEvent* event) override;
    void onOK() override {}
    void onCancel() override {}

private:
    void ApplyTexts();
    // Shows the pop-up below the update button; the chosen command, 0 for none.
    int TrackDeviceMenu(const platform::Menu& popup, QPoint at);
    void RunMenuCommand(int command);
    // Starts the update over the interface just chosen (LinkType set), or waits for it.
    void StartUpdate(const std::function<int()>& open);
    void SyncProgress();
    void Leave();

    CUpgradeProgress& m_progress;
    const ViewCalls m_calls;

    QComboBox* m_comList = nullptr;
    CSxGroupBox* m_fileGroup = nullptr;
    CSxGroupBox* m_interfaceGroup = nullptr;
    CTransparentStatic* m_toolLabel = nullptr;
    CTransparentStatic* m_tip = nullptr;
    CGradientProgressCtrl* m_progressBar = nullptr;
    CTransparentStatic* m_fileLabel = nullptr;
    CButtonRadio* m_radioUsb = nullptr;
    CButtonRadio* m_radioNetwork = nullptr;
    CButtonRadio* m_radioCom = nullptr;
    QString m_strComPort;
    std::unique_ptr<CUpData_Thread> m_pollThread;
    platform::Menu m_deviceMenu;

    // A bar or tip change is on its way to the user-interface thread.
    std::shared_ptr<std::atomic<bool>> m_syncPending = std::make_shared<std::atomic<bool>>(false);
    bool m_leaving = false;
};
