// CLTM372View: the routing of window messages and commands, the pop-up menus, the timers, and
// the way out of the program (exit, minimise, the clean-up before the window goes).
#include "shell/LTM372View.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/XPButton.h"
#include "controls/value/ControlMessages.h"
#include "dialogs/MixInPutCom.h"
#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/TransferProgress.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"
#include "panels/OutputDlg.h"
#include "panels/PanelMessages.h"
#include "platform/ModalLoops.h"
#include "shell/DisplayDlg.h"
#include "shell/LoadSaveDlg.h"
#include "shell/MainFrm.h"

#include <QTimer>

#include <mutex>

using namespace platform;

namespace {

// Messages that nothing sends; the view answers them as the panels have always expected.
constexpr unsigned kMsgDefaultMix = 0x4E2;
constexpr unsigned kMsgSwitchPage = 0x235A;
// Messages that nothing sends; the view answers them as the link has always expected.
constexpr unsigned kMsgReloadEffect = 0x477;
// How often a pending exit looks whether the boxes it ended have returned (real ms).
constexpr int kExitRetryMs = 10;

}  // namespace

// ---- messages ---------------------------------------------------------------------------------

LRESULT CLTM372View::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        // The command engine.
        case WM_DEVICE_OUTPUTS_READ:
            OnDeviceOutputsRead(static_cast<int>(wParam));
            return 0;
        case WM_DEVICE_MEMORIES_READ:
            OnDeviceMemoriesRead();
            return 0;
        case WM_DEVICE_UNIT_READ:
            TakeSystemAnswer(static_cast<int>(wParam));
            return 0;
        case WM_DEVICE_SETTINGS_READ:
            OnDeviceSettingsRead(static_cast<int>(wParam));
            return 0;
        case WM_DEVICE_TABLE_READ:
            OnDeviceTableRead(static_cast<int>(lParam));
            return 0;
        case kMsgReloadEffect: {
            EffectBlock effect;
            {
                std::lock_guard lock(ModelMutex());
                effect = CurrentImage.effect;
            }
            m_pKTVData->GetEffectData()->LoadFromImage(&effect);
            return 0;
        }
        case WM_TRANSFER_IDLE:
            // The last block of a store is answered. A drop the worker bridged inside it sends it
            // again whole (a processor that restarted meanwhile lost its start), watched as the
            // first pass was: the memory is still being stored, and a link lost now marks it.
            if (lParam == 1 && m_Bulk.WriteCutStoreAgain() != 0) return 0;
            // The memory holds what was stored.
            if (lParam == 1) NoteSettingsWrite(m_cut.OnStoreDone());
            m_Firmware.OnTransferIdle();
            // A store the worker bridged a drop inside is read back now (a read's end is the
            // data's own message).
            if (lParam == 1) m_wayBack.ReadBackAfterBridgedTransfer();
            return 0;
        case WM_FIRMWARE_UPDATED:
            OnFirmwareUpdated(lParam);
            return 0;
        case WM_FIRMWARE_FAILED:
            m_Firmware.OnFirmwareFailed();
            return 0;
        case WM_NET_DATA:
            m_IoWorker.OnNetData(lParam);
            return 0;

        // Connection management.
        case WM_USB_LINK_UP:
            OnUsbLinkUp();
            return 0;
        case WM_DEVICE_VERSION:
            OnDeviceVersion();
            return 0;
        case WM_DEVICE_REACHABLE:
            // The ping and the connect run off this thread; the manager acts on their end.
            m_link.ConnectNetwork(CConnectionManager::Asker::Watchdog);
            return 0;
        case WM_NET_CONNECT_DONE:
            m_link.OnConnectDone(wParam);
            return 0;
        case WM_NET_LINK_UP:
            OnNetLinkUp();
            return 0;
        case WM_LINK_FAILED:
            OnLinkFailed(static_cast<int>(lParam));
            return 0;
        case WM_NET_RECONNECTED:
            m_wayBack.OnNetReconnected();
            return 0;
        case WM_NET_QUIET:
            if (m_progressWindow) m_progressWindow->NoteLinkQuiet(static_cast<double>(lParam));
            return 0;
        case WM_FIRMWARE_REQUIRED:
            OnFirmwareRequired();
            return 0;
        case WM_WIFI_RESET_RESULT:
            OnWifiResetResult(static_cast<int>(lParam));
            return 0;

        // The panels.
        case WM_OUTPUT_REFRESH:
            ShowPage(2, 1);
            return 0;
        case WM_SELECT_OUTPUT:
        case WM_MIX_SELECT_OUTPUT:
            OnSelectOutput(static_cast<int>(wParam));
            return 0;
        case WM_SPEAKER_POSITION:
            OnSpeakerPosition(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_OUTPUT_LEVEL:
            OnOutputLevel(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_STRIP_VALUE:
            OnStripValue();
            return 0;
        case kMsgSwitchPage:
            SwitchPage(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_MIX_LEVEL_CHANGED:
            OnMixLevelChanged(reinterpret_cast<const MixLevelTarget*>(wParam),
                              static_cast<int>(lParam));
            return 0;
        case WM_DROPLIST_SELECT:
            OnDropListSelect(static_cast<int>(wParam));
            return 0;
        case kMsgDefaultMix:
            if (m_MixInPutDlg)
                m_MixInPutDlg->ApplyDefaultMix(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_OUTPUT_ONOFF:
            if (m_OutputDlg)
                m_OutputDlg->SetChannelOn(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_OUTPUT_POLARITY:
            if (m_OutputDlg)
                m_OutputDlg->SetChannelPolarity(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;

        case WM_PRESET_CUSTOM:
            OnPresetCustom();
            return 0;
        case WM_PRESETS_LOADED:
            OnPresetsLoaded();
            return 0;
        default:
            break;
    }
    if (msg >= WM_SOURCE_TOGGLE && msg <= WM_SOURCE_TOGGLE_LAST) return 0;
    return Dialog::onMessage(msg, wParam, lParam);
}

bool CLTM372View::onCommand(unsigned id, unsigned code, LPARAM) {
    // The recall button's second notification does nothing; every other notification of the
    // view's buttons is a click.
    if (id == IDC_RECALL && code == 1) return true;
    if (code != BN_CLICKED) return false;
    return RunCommand(static_cast<int>(id));
}

bool CLTM372View::RunCommand(int id) {
    if (id >= ID_USB_DEVICE_FIRST && id <= ID_USB_DEVICE_LAST) {
        OnChooseUsbDevice(id);
        return true;
    }
    if (id >= IDC_SOUND_FIELD_1 && id <= IDC_SOUND_FIELD_1 + 3) {
        OnSoundFieldButton(id - IDC_SOUND_FIELD_1);
        return true;
    }
    switch (id) {
        // Buttons.
        case IDC_CONNECT:
            OnConnectButton();
            return true;
        case IDC_PRESET_MENU:
            OnPresetMenuButton();
            return true;
        case IDC_SYSTEM_MENU:
            OnSystemMenuButton();
            return true;
        case IDC_PAGE_1:
        case IDC_PAGE_0:
        case IDC_PAGE_2: {
            const int page = id == IDC_PAGE_1 ? 1 : id == IDC_PAGE_0 ? 0 : 2;
            if (CurrentPage != page) ShowPage(page, 1);
            return true;
        }
        case IDC_MINIMIZE:
            OnMinimizeButton();
            return true;
        case IDC_EXIT:
            OnExitButton();
            return true;
        case IDC_MIXER:
            OnMixerButton();
            return true;
        case IDC_PAGE_SWITCH:
            OnPageButton();
            return true;

        // Menu 114 and the connect button's pop-ups.
        case ID_LINK_USB:
            OnMenuUsb();
            return true;
        case ID_LINK_NETWORK:
            OnMenuNetwork();
            return true;

        // The preset files.
        case ID_FILE_LOAD:
            m_FileCommands.LoadPresetFile();
            return true;
        case ID_ALL_LOAD:
            m_FileCommands.LoadAllPresetsFile();
            return true;
        case ID_FILE_SAVE:
            if (m_cut.ConfirmSaveOfIncompleteImage()) m_FileCommands.SavePresetFile();
            return true;
        case ID_ALL_SAVE:
            // The six memories are read first; the file is written when they have arrived.
            if (m_cut.ConfirmSaveOfIncompleteImage()) m_Bulk.ReadAllMemoriesFromDevice();
            return true;

        // The memories and the machine presets (LTM372ViewMemories.cpp).
        case IDC_RECALL:
            RunMemoryDialog(CLoadSaveDlg::ModeRecall);
            return true;
        case IDC_STORE:
            RunMemoryDialog(CLoadSaveDlg::ModeStore);
            return true;
        case ID_MACHINE_LOAD:
            OnLoadMachinePreset();
            return true;
        case ID_MACHINE_LOAD + 1:
            OnSaveAsMachinePreset();
            return true;
        case ID_MACHINE_LOAD + 2:
            OnDeleteMachinePreset();
            return true;

        // The data lock, the output map and the left/right link (LTM372ViewGroups.cpp).
        case IDC_DATA_LOCK:
            OnLockButton();
            return true;
        case IDC_OUTPUT_MAP:
            OnOutputMapButton();
            return true;
        case IDC_LR_LINK:
            OnLrLinkButton();
            return true;

        // The System dialog and the system menu (LTM372ViewSystem.cpp).
        case IDC_SYSTEM_DIALOG:
            OnSystemButton();
            return true;
        case ID_FIRMWARE:
            OnFirmwareUpdateCommand();
            return true;
        case ID_ADVANCED:
            OnAdvancedSettings();
            return true;
        case ID_LANGUAGE:
            OnLanguageMenu();
            return true;
        case ID_HELP:
            OnHelpMenu();
            return true;
        case ID_ABOUT:
            OnAboutMenu();
            return true;
        case ID_FACTORY_RESET:
            OnFactoryReset();
            return true;
        default:
            return false;
    }
}

// ---- pop-up menus -----------------------------------------------------------------------------

QPoint CLTM372View::PopupPointBelow(int controlId) const {
    const Window* control = child(controlId);
    if (!control) return mapToGlobal(QPoint(0, 0));
    return control->mapToGlobal(QPoint(0, control->height() + 2));
}

int CLTM372View::TrackPopupMenu(const Menu& popup, QPoint at) {
    return popup.track(this, at, languageFor(ChineseUi != 0));
}

void CLTM372View::OnPresetMenuButton() {
    Menu popup = m_PresetMenu.subMenu(0);
    if (!popup.isValid()) return;
    // The two all-presets commands need the processor: greyed while no link is open.
    const bool linked = m_bConnected.load() != 0;
    for (const int command : {ID_ALL_LOAD, ID_ALL_SAVE})
        if (MenuItem* item = popup.findCommand(command)) item->grayed = !linked;
    // Each choice runs its command once.
    if (const int command = TrackPopupMenu(popup, PopupPointBelow(IDC_PRESET_MENU)))
        RunCommand(command);
}

void CLTM372View::OnSystemMenuButton() {
    const Menu popup = m_SystemMenu.subMenu(0);
    if (!popup.isValid()) return;
    if (const int command = TrackPopupMenu(popup, PopupPointBelow(IDC_SYSTEM_MENU)))
        RunCommand(command);
}

// ---- timers -----------------------------------------------------------------------------------

void CLTM372View::onTimer(unsigned id) {
    switch (id) {
        case StartTimerId:
            // Once: the USB start.
            killTimer(StartTimerId);
            postMessage(WM_USB_LINK_UP, 0, 0);
            break;
        case LevelTimerId:
            if (SystemUnit5.inputEditLock != 0)
                SystemStatusTable[14] = static_cast<int>(std::rand() % 6);
            {
                const int r = static_cast<int>(std::rand() % 20);
                for (int i = 6; i <= 13; ++i) SystemStatusTable[i] = r;
            }
            break;
        case DevicePollTimerId:
            PollHidDevices();
            break;
        default:
            break;
    }
    Dialog::onTimer(id);
}

void CLTM372View::SetLevelSimulation(int on) {
    if (on)
        setTimer(LevelTimerId, LevelPeriodMs);
    else
        killTimer(LevelTimerId);
}

// ---- the way out ------------------------------------------------------------------------------

void CLTM372View::OnMinimizeButton() {
    if (auto* main = qobject_cast<Window*>(window()); main && main != this)
        main->postMessage(CMainFrame::WM_SYSCOMMAND, CMainFrame::SC_MINIMIZE, 0);
}

void CLTM372View::OnExitButton() {
    // The program is leaving: from here on nothing waits for the user. Boxes, dialogs, file
    // choosers and pop-up menus that wait already (the update dialog, a message over it) are
    // ended first; the program leaves once their loops have returned, so that nothing still
    // running in them finds the view gone.
    ModalLoops::endAll(IDCANCEL);
    if (ModalLoops::depth() > 0) {
        QTimer::singleShot(kExitRetryMs, this, [this] { OnExitButton(); });
        return;
    }
    CleanUpForExit();
    m_bCleanedUp = true;
    // The main window closes at once; the view goes with it.
    if (auto* main = qobject_cast<Window*>(window()); main && main != this)
        main->sendMessage(CMainFrame::WM_SYSCOMMAND, CMainFrame::SC_CLOSE, 0);
}

void CLTM372View::OnDestroy() {
    if (m_bCleanedUp) return;
    CleanUpForExit();
    m_bCleanedUp = true;
}

void CLTM372View::CleanUpForExit() {
    // The connects first (a ping or connect under way ends at once, and none starts a worker
    // afterwards), then the worker and the watchdog: they post to this view and the progress
    // window, and the worker's replies move the progress bar, so nothing they reach may go
    // before them.
    m_link.Shutdown();
    m_IoWorker.Stop(0);
    ForgetDevicePath();
    m_NetSocket.StopWatch(0);
    killTimer(DevicePollTimerId);
    killTimer(StartTimerId);

    if (ProgressWindow.load() == m_progressWindow.data()) ProgressWindow = nullptr;
    delete m_progressWindow.data();
    if (m_cmbInputMode) m_cmbInputMode->ResetContent();
}
