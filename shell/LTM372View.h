#pragma once
// The main view: the one form of the program (template 101), filling the child frame. It lays out
// every panel and strip of the window, owns the command engine, the I/O worker, the network
// transport with its watchdog and the view's queueing operations, keeps the pointer to the
// document's preset data set, routes button and menu commands and the link's window messages to
// their handlers, paints the skinned background, lets the user drag the whole main window by its
// background, and minimises or closes the program.
//
// The class is split by concern over several files:
//   LTM372View.cpp          construction, initial update, painting, drag, keys, pages, refresh
//   LTM372ViewLayout.cpp    the layout of the controls and panels, the language of the view
//   LTM372ViewCommands.cpp  the message and command routing, menus, exit and minimise
//   LTM372ViewLink.cpp      opening, starting, checking and closing the link to the processor
//   LTM372ViewUsb.cpp       the HID devices, their paths in the registry, arrival and removal
//   LTM372ViewEvents.cpp    what the view does when data arrives and panels report edits
//   LTM372ViewPanels.cpp    the pages, the route panels and the master strip, link groups
//   LTM372ViewFirmware.cpp  the firmware update command
//   LTM372ViewSystem.cpp    the system menu and the System button, the settings the view keeps,
//                           what the settings dialogs ask of the view
//
// Threads: the view is a window of the user-interface thread; every member runs there, except
// OpenUsbDevice, which the I/O worker also calls (with the transport held) when it finds the
// device closed as a write is due. Shutdown stops the worker and the watchdog before anything they
// post to is destroyed (the exit button, or the destructor when the window goes away otherwise).
#include "controls/value/MsgBox.h"
#include "dialogs/DataViewHost.h"
#include "dialogs/JointDebugHost.h"
#include "dialogs/LevelDelayView.h"
#include "dialogs/MixPageView.h"
#include "dialogs/SettingsDialogView.h"
#include "link/BulkTransfer.h"
#include "link/ConnectionManager.h"
#include "link/FirmwareTransfer.h"
#include "link/IoWorker.h"
#include "link/KTVCommand.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/Net_Socket.h"
#include "link/SerialLink.h"
#include "link/UpgradeProgress.h"
#include "link/UpgradeViewOps.h"
#include "link/UsbPathList.h"
#include "link/ViewQueueOps.h"
#include "panels/InPutDlg.h"
#include "panels/LinkBookkeeping.h"
#include "panels/OutputPanelHost.h"
#include "panels/RoutePanelMessages.h"
#include "panels/RoutePanelView.h"
#include "platform/Dialog.h"
#include "platform/HidDevice.h"
#include "platform/Resources.h"
#include "shell/CutTransfers.h"
#include "shell/FileFolders.h"
#include "shell/PresetFileCommands.h"
#include "shell/WayBack.h"

#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class CBitButton;
class CEncryption;
class CGainDlg;
class COutputDlg;
class CMixInPutCom;
class COutRoute_Dlg;
class CComBoxBtn;
class CDelayDlg;
class CDisplayDlg;
class CEnTabCtrl;
class CGradientProgressCtrl;
class CKTV_Data;
class CKTV_OutData;
class CLTM372Doc;
class CShow_Link;
class CXPButton;
class QMenu;
class QTimer;

// What the view's link is built on. Tests hand in a fake HID device, stand-ins for the adapter
// list and the ping, and their own timing.
struct CLinkServices {
    // The USB transport (borrowed). Null: the system's HID devices through hidapi.
    platform::HidDevice* hid = nullptr;
    // The adapters and the ping of the network watchdog. Empty: the system's.
    std::optional<CNet_Socket::Services> net;
    LinkTiming timing;
    // How often the view looks for HID devices that arrived or went away, in real ms.
    int devicePollMs = 1000;
};

class CLTM372View : public platform::Dialog,
                    public CRoutePanelView,
                    public CMixPageView,
                    public CJointDebugHost,
                    public COutputPanelHost,
                    public CSettingsDialogView,
                    public CDataViewHost,
                    public CLevelDelayView,
                    private CConnectionManager::Host {
    Q_OBJECT

public:
    static constexpr int IDD = 101;

    // Controls of template 101.
    static constexpr int IDC_CONNECT = 1413;
    static constexpr int IDC_TAB = 1368;
    static constexpr int IDC_PRESET_MENU = 8801;
    static constexpr int IDC_SYSTEM_DIALOG = 8803;
    static constexpr int IDC_REPORT = 8804;
    static constexpr int IDC_TRANSFER_BAR = 1414;
    static constexpr int IDC_HIDDEN_EDIT = 1002;
    static constexpr int IDC_SYSTEM_MENU = 8802;
    static constexpr int IDC_SOUND_FIELD_1 = 2066;  // 2066-2069
    static constexpr int IDC_PAGE_1 = 2561;
    static constexpr int IDC_PAGE_0 = 2562;
    static constexpr int IDC_PAGE_2 = 2563;
    static constexpr int IDC_PRESET_NAME = 2770;
    static constexpr int IDC_MINIMIZE = 2772;
    static constexpr int IDC_EXIT = 2773;
    static constexpr int IDC_LINK_LAMP = 2776;
    static constexpr int IDC_MIXER = 2819;
    static constexpr int IDC_DATA_LOCK = 1415;
    static constexpr int IDC_PAGE_SWITCH = 2823;
    static constexpr int IDC_OUTPUT_MAP = 4702;
    static constexpr int IDC_SPARE_4700 = 4700;
    static constexpr int IDC_LR_LINK = 4701;
    static constexpr int IDC_RECALL = 4703;
    static constexpr int IDC_STORE = 4704;
    static constexpr int IDC_INPUT_MODE = 4705;
    static constexpr int IDC_INPUT_SOURCE = 4706;
    // The notification ids of the two selectors' lists.
    static constexpr int InputModeListId = 2820;
    static constexpr int InputSourceListId = 1310;

    // Menu commands.
    static constexpr int ID_MACHINE_LOAD = 720;  // 720-722: removed from the preset menu
    static constexpr int ID_FILE_LOAD = 723;
    static constexpr int ID_ALL_LOAD = 724;
    static constexpr int ID_FILE_SAVE = 725;
    static constexpr int ID_ALL_SAVE = 726;
    static constexpr int ID_FIRMWARE = 727;
    static constexpr int ID_ADVANCED = 728;
    static constexpr int ID_LANGUAGE = 729;
    static constexpr int ID_HELP = 730;
    static constexpr int ID_ABOUT = 731;
    static constexpr int ID_LINK_USB = 732;
    static constexpr int ID_LINK_NETWORK = 733;
    static constexpr int ID_FACTORY_RESET = 32775;
    static constexpr int ID_USB_DEVICE_FIRST = 6600;  // 6600-6700: the connect pop-up's devices
    static constexpr int ID_USB_DEVICE_LAST = 6700;

    // Menus of the resources.
    static constexpr int PresetMenuId = 112;
    static constexpr int SystemMenuId = 113;
    static constexpr int LinkMenuId = 114;

    // Timers: the start-up connection, the level simulation, and the look for arriving or
    // departing HID devices.
    static constexpr unsigned StartTimerId = 1024;
    static constexpr unsigned StartDelayMs = 300;
    static constexpr unsigned LevelTimerId = 1;
    static constexpr unsigned LevelPeriodMs = 200;
    static constexpr unsigned DevicePollTimerId = 1025;

    // Background bitmaps (1280 x 730), drawn at x 2, y 0.
    static constexpr int BackgroundChinese = 285;
    static constexpr int BackgroundEnglish = 284;

    // Device-change events of OnDeviceChange.
    static constexpr unsigned DBT_DEVICEARRIVAL = 0x8000;
    static constexpr unsigned DBT_DEVICEREMOVECOMPLETE = 0x8004;

    // The processor's HID identity.
    static constexpr std::uint16_t UsbVendorId = 0x0483;
    static constexpr std::uint16_t UsbProductId = 0x5750;
    static constexpr std::uint16_t UsbReleaseNumber = 0x0200;
    // The registry key (below the program's own) of the device paths running copies have open.
    static inline const QString UsbPathKey = UsbPathList::KeyName;

    // The route-strip area and the route panels' places.
    static constexpr int RoutePanelCount = 8;
    static constexpr int VisibleRoutePanels = 6;

    CLTM372View(CLTM372Doc* document, QWidget* parent, CLinkServices services = {});
    ~CLTM372View() override;

    // ---- the view itself ----------------------------------------------------------------------

    CLTM372Doc* GetDocument() const { return m_pDocument; }
    CKTV_Data* GetData() const { return m_pKTVData; }

    // Builds the controls of the template and runs the view's initial update: layout, language,
    // page, selectors, device notifications, registry keys, the drag area and the start-up timer.
    void OnInitialUpdate();
    void LayoutControls();
    // The hidden page buttons' switch: page 0, 1 (the output panel) or 2.
    void ShowPage(int page, int uncheckOld);
    // Reloads every panel from the data objects and the image; 0 when a panel refused.
    int RefreshPanels();
    // Every output back in its own group; the link marks and the lock-dependent buttons follow.
    void RefreshLinkState();
    void UpdateWindowTitle();
    // Switches the language when flip is set; then relabels the view and repaints it.
    void ToggleLanguage(int flip);
    void ApplyLanguage() override;

    // ---- connection -------------------------------------------------------------------------

    // The registry list of device paths in use.
    static void CreateUsbPathKey();
    static void ResetUsbPathKey();
    int IsDevicePathFree(const QString& path) const;
    int RememberDevicePath();
    int ForgetDevicePath();

    // The HID devices: arrival and removal are looked for every devicePollMs.
    void RegisterHidNotification();
    int EnumerateHidDevices();
    int SelectDevicePath();
    int OpenUsbDevice();
    int ConnectUsb();
    // Opens the device at path when no running copy has it open (not started yet).
    int OpenUsbPath(const QString& path);
    // Opens the device the user chose and starts its link.
    int ConnectUsbPath(const QString& path);
    int ReopenUsb();
    // Always returns true.
    bool OnDeviceChange(unsigned event, const QString& interfaceName);

    // Link start and stop.
    void OnUsbLinkUp();
    // Closes by LinkType (1 USB, 2 network; 3, the serial link, has nothing to close here).
    void CloseByLinkType();
    int CloseLinkOnRemoval();
    void SetLinkLamp(int linked);
    bool ToggleConnection() override;

    // User commands.
    void Disconnect();  // the user's: nothing brings the link back by itself
    void OnConnectButton();
    void OnChooseUsbDevice(int command);
    void OnMenuUsb();
    void OnMenuNetwork();

    // Link messages.
    void OnDeviceVersion();
    void ShowVersionWarning();
    void OnNetLinkUp();
    // WM_LINK_FAILED's lParam says why (LinkFailedWriteAnsweredElsewhere or another).
    void OnLinkFailed(int why);
    void OnFirmwareRequired();
    void OnWifiResetResult(int result);
    void OnFirmwareUpdated(platform::LPARAM lParam);
    // A read from the processor has completed: a link that was lost is back.
    void OnLinkBackOnline();
    // An update cut part way: what happened and what to do, in one message.
    void ShowFirmwareCutMessage();
    // Reconnects the program made by itself since the last lost link was reported.
    int QuietReconnects() const { return m_link.Reconnects(); }
    // True while the program brings a lost link back by itself.
    bool ReconnectingQuietly() const { return m_link.Recovering(); }

    // The worker (delegated to CIoWorker).
    int StartIoWorker();
    int StopIoWorker(int forget);

    // ---- queueing (delegated to the view's queue operations and bulk sequences) --------------

    void SendSystemCommand(int command, int argument) override;
    void SendSpeakerTypes(int output, int mode) override;
    void BracketBulkSend(int end);
    void RequestSystemUnit5(int on) override;
    void RequestSystemUnit2(int on) override;
    void QueueSystemReads(int mode);
    void ReadPresetFromDevice(int slot);
    void ReadPresetFromDevice(int slot, int unused) override;
    void SendCommand98() override;

    // ---- events -----------------------------------------------------------------------------

    void OnDeviceOutputsRead(int slot);
    void OnDeviceMemoriesRead();
    // The system units holding a change of the user's the processor lacks, sent after a read-back.
    void SendPendingSystemUnits();
    // A preset file is in the editor: all of it the user's change.
    void NoteFileLoaded();
    void OnDeviceSettingsRead(int which);
    void TakeSystemAnswer(int command);
    void OnDeviceTableRead(int count);
    void SetInputMode(int mode, int send);
    void FillInputSourceList(int ignored1 = 0, int ignored2 = 0) override;
    void OnDropListSelect(int listId);
    void OnSelectOutput(int output);
    void OnSpeakerPosition(int output, int type);
    void OnOutputLevel(int output, int level);
    void OnStripValue();
    void OnMixLevelChanged(const MixLevelTarget* target, int level);
    void SwitchPage(int ignored, int mixer);
    void OnPageButton();
    void OnMixerButton();
    void CheckSpeakerTypes(int keepLrLink, CViewQueueOps::Writer clearedBy);
    void SetSoundFieldIndex(int index, int change);
    void SelectSoundField(int index);
    void SyncOutputSpeakerTypes();
    void SetLevelSimulation(int on);
    void SetRouteMode(int mode);
    void OnDestroy();

    // The current preset's name on the (hidden) name label: as read, or "Custom" once edited.
    void ShowPresetName(int send) override;
    void RefreshPresetName();
    void OnPresetCustom();
    void ShowLoadedPresetName();
    // The title of a saved or loaded preset file as the preset's name: shown whole, sent as its
    // single-byte characters only ("Custom" when none is left).
    void SetPresetNameFromTitle(const QString& title);
    // After a preset file was loaded: locked data keeps its code; the panels show the data.
    void OnPresetsLoaded();
    // A preset file loaded into the editor goes to the processor's current preset, its master
    // volume as the user's change; while a loss is kept it waits for the way back's weighing.
    void WriteLoadedPreset();

    // ---- link groups of the route panels ------------------------------------------------------

    // Output b takes output a's equaliser, crossover and level; while linked its whole block is
    // queued (the caller holds QueueLock() when it queues more).
    void CopyOutputChannel(int source, int target) override;
    // The same with a tweeter target's crossover corrected, the send bracketed under QueueLock().
    void CopyOutputChannelChecked(int source, int target) override;
    // Every band of the current output and of its group back on its standard frequency.
    void ResetEqFrequencies() override;
    void SyncLinkedRoutePanels(int source, int key) override;
    // The other members of output n's group marked (or unmarked) as the current output is.
    void MarkGroupMembers(int output);
    void UnmarkGroupMembers(int output);
    // Freezes (LrLinkMode set) or frees the speaker-position buttons of the route panels.
    void ApplyLrLinkMode();
    // The left/right copy of the used speaker pairs; 1 when anything was copied.
    int CopyLinkPairs(int direction);

    // ---- CRoutePanelView: what the route panels and the master strip ask of the view --------

    platform::Window* ViewWindow() override { return this; }
    void InvalidateView() override { update(); }
    COutRoute_Dlg* RoutePanel(int output) override;
    CLinkBookkeeping& LinkBookkeeping() override { return m_LinkBookkeeping; }
    int RunJointDebugDialog(COutRoute_Dlg* panel, int channel, int newGroup, int join,
                            int groupMark, int linkMask) override;
    void SwitchGroupOutputs(int output, int on) override;
    void RefreshLinkMembers(int output, int mask) override;
    int RefreshOutputChannel() override;
    void RedrawResponseGraph() override;
    void FocusOutputField(int controlId) override;

    // ---- CJointDebugHost: the joint-debug dialog over the route panels' link masks ------------

    int RouteLinkMask(int output) override;
    void SetRouteLinkMask(int output, int mask) override;
    void PostLinkGroupsChanged(int output, int join) override;

    // ---- COutputPanelHost: what the output panel asks of the view ----------------------------

    void MuteOutputOnDevice(int output) override;
    void SendOutputBlockUnlocked(int output) override;
    void SendOutputBlock(int output) override;
    void EnqueueFrame(std::unique_ptr<CSendData> frame) override;
    void SetRouteChecked(int output, int on) override;
    void SetRouteSelected(int output, int on) override;
    void SetRouteMarks(int output, int on) override;
    int IsRouteChannelChecked(int output) override;
    void SetRouteChannelChecked(int output, int on) override;
    void SetRouteSourceState(int output, int input, int on) override;
    void InvalidateOutputSelection() override;
    void MarkEditedSinceLink(int output) override;
    void FocusMasterStrip() override;

    // ---- the firmware update (the system menu's command) --------------------------------------

    // Runs the update dialog over the view's link.
    void OnFirmwareUpdateCommand();
    // Chooses the image file, starting in the firmware folder; 1 when one was chosen.
    int ChooseFirmwareFile();

    // ---- the memories and the machine presets (LTM372ViewMemories.cpp) -----------------------

    // Recall (1) or store (0) memory 1-6. A store asks for the name first; returns the name
    // stored, else empty (nothing stored, a recall, or no processor data to work on).
    QString StoreOrRecallMemory(int recall, int memory);
    // Asks, then empties memory 1-6's name here and on the processor; 0 when the user said no.
    int DeleteMemory(const QString& name, int memory);
    void OnSoundFieldButton(int entry);
    void OnLoadMachinePreset();
    void OnSaveAsMachinePreset();
    void OnDeleteMachinePreset();

    // ---- transfers the link cut part way (shell/CutTransfers.h) ---------------------------------

    bool IsMemoryUnfinished(int memory) const { return m_cut.IsMemoryUnfinished(memory); }
    static QString UnfinishedMemoryMark() { return CCutTransfers::UnfinishedMemoryMark(); }
    // The editor and the processor: what the processor is known to hold, the changes since.

    // ---- the data lock, the output map and the left/right link (LTM372ViewGroups.cpp) -------

    void OnLockButton();
    // Lock (non-zero) the current data with a code the user sets, or unlock it with the code
    // (a wrong code changes nothing; the dialog's reset replaces the outputs by the defaults).
    void LockOrUnlockData(int lock);
    // Every speaker position emptied or restored to the start-up positions, every link removed.
    void OnOutputMapButton();
    // Links the left and right outputs of every speaker pair after copying one side onto the
    // other; pressed while any link exists, it removes every link.
    void OnLrLinkButton();
    // The output's default mix for a speaker position, applied through the mixer page.
    void ApplyDefaultMix(int output, int type);
    // Every output's car-picture button released and hidden.
    // Every band of music input `input` back on its standard frequency; while linked the input's
    // whole block is sent. The input equaliser page refreshes itself.
    void ResetInputEqFrequencies(int input);

    // ---- the System dialog and the system menu (LTM372ViewSystem.cpp) ------------------------

    void OnSystemButton();
    void OnAdvancedSettings();
    void OnLanguageMenu();
    void OnHelpMenu();
    void OnAboutMenu();
    void OnFactoryReset();
    // The parameter table dialog over the view's data (no command reaches it).
    void OpenDataViewDialog();

    // The settings of the DspMcu key (firmware file "Name" and folder "Path", "Language") and of
    // the Line_Set key. A load creates a missing key with the values held now.
    int LoadDspMcuSettings();
    int SaveDspMcuSettings();
    int LoadLineSetting();
    int SaveLineSetting();

    // ---- CSettingsDialogView: what the settings dialogs ask of the view ----------------------

    void WritePresetToDevice(int slot, int full) override;
    void SendPresetNameAndSelect(int slot) override;
    int GetLineSetting() const override;
    void SaveLineSetting(int setting) override;
    int RunPresetNameDialog(int n, const QString& current, QString* name) override;
    bool IsProgressShowing() const override;
    unsigned TransfersBegun() const override;
    bool RefusedForTransfer(unsigned begunAt) override;
    // A transfer runs: one is queued or under way, or a read-back is not yet in the editor.
    bool TransferRunning() const;
    void CloseProgressWindow() override;

    // ---- CDataViewHost, CLevelDelayView ------------------------------------------------------

    QString StartFolder() const override;
    int ProductVariant() const override;
    CInputSourcePage* InputEqPage() override;

    // ---- what the rest of the program and the tests read -------------------------------------

    CKTVCommand& Engine() { return m_KTVCommand; }
    CMsgBox& MsgBox() { return m_MsgBox; }
    CIoWorker& IoWorker() { return m_IoWorker; }
    CNet_Socket& NetSocket() { return m_NetSocket; }
    CConnectionManager& Connections() { return m_link; }
    CBulkTransfer& Bulk() { return m_Bulk; }
    CFirmwareTransfer& Firmware() { return m_Firmware; }
    CUpgradeProgress& UpgradeProgress() { return m_UpgradeProgress; }
    CFileFolders& Folders() { return m_Folders; }
    const LinkTiming& Timing() const { return m_timing; }
    bool IsConnected() const override { return m_bConnected.load() != 0; }
    bool IsCleanedUp() const { return m_bCleanedUp; }
    bool IsDragging() const { return m_bDragging; }

    const platform::Menu& PresetMenu() const { return m_PresetMenu; }
    const platform::Menu& SystemMenu() const { return m_SystemMenu; }
    const platform::Menu& LinkMenu() const { return m_LinkMenu; }
    // The place each route panel takes (all eight; the panels themselves come with their class).
    QRect RoutePanelRect(int i) const;
    QRect RouteStripRect() const { return m_rcRouteStrip; }
    QRect MasterStripRect() const { return m_rcMasterStrip; }
    // The page area of the tab control, where the output panel, mixer and locked page go.
    QRect PageRect() const;

    int ModeChangePending() const { return m_ModeChangePending; }
    int LastGroupLevel(int output) const;
    CGainDlg* MasterStrip() const;
    CMixInPutCom* MixerPage() const;
    COutputDlg* OutputPanel() const;
    CEncryption* LockedPage() const;
    CDelayDlg* DelayUnitPopup() const;

    CXPButton* ConnectButton() const;
    CShow_Link* LinkLamp() const;
    CComBoxBtn* InputModeSelector() const;
    CComBoxBtn* InputSourceSelector() const;
    CBitButton* BitButton(int id) const;
    CXPButton* XPButton(int id) const;

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    void onTimer(unsigned id) override;
    // Enter and Escape never end the form.
    void onOK() override {}
    void onCancel() override {}
    bool preTranslateKey(QKeyEvent* event) override;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // ---- set-up (LTM372View.cpp, LTM372ViewLayout.cpp)
    void BindControls();
    void LayoutPanels();
    void LayoutPages();
    // Shows the mixer page (and hides the output panel) or the reverse; the locked-data page
    // is hidden either way.
    void ShowMixerPage(bool mixer);
    // Shows the locked-data page in place of both.
    void ShowLockedPage();
    void RedrawGraph();
    void ApplyPanelsLanguage();
    // The preset-name label's "Custom" in the language now shown.
    void RelabelCustomPresetName();
    // Creates the output panel's delay-unit pop-up, hidden, and hands it to the panel.
    void CreateDelayUnitPopup();
    // A settings write that failed is told to the user once; the program goes on.
    void NoteSettingsWrite(bool written);
    void LoadMenus();
    void SetLanguageBitmaps();
    void RelabelMenus();

    // ---- commands (LTM372ViewCommands.cpp)
    // Shows a pop-up at the point (screen coordinates) and returns the chosen command, 0 for
    // none. The pop-up's left edge is at the point, which is the pop-up's top-left corner.
    int TrackPopupMenu(const platform::Menu& popup, QPoint at);
    // Where a button's pop-up opens: its left edge, 2 pixels below its bottom edge.
    QPoint PopupPointBelow(int controlId) const;
    // Runs a command of a menu or a button; false for an id the view does not know.
    bool RunCommand(int id);
    void OnExitButton();
    void OnMinimizeButton();
    void OnPresetMenuButton();
    void OnSystemMenuButton();
    void CleanUpForExit();

    // ---- link (LTM372ViewLink.cpp)
    // The one close of a link of type 1 or 2.
    int CloseLink(int linkType);
    // CConnectionManager::Host. StartLink is the one start of a link just opened (USB or
    // network): queue and marks cleared, handshake and version queued, lamp on (unless the
    // program brings the link back by itself), worker started. byUser: the user opened it.
    bool OpenUsb(const QString& path) override {
        return (path.isEmpty() ? ConnectUsb() : OpenUsbPath(path)) != 0;
    }
    void StartLink(LinkKind kind, bool byUser) override;
    bool LinkInUse() const override { return LinkType != 0 || m_bConnected; }
    bool UpdateHoldsLink() const override { return FirmwareMode || UpgradeWaiting; }
    bool UpdateConnectDone(bool connected) override;
    void ReportConnectFailed() override;
    void ResetTransferControls();
    static void ClearVersionText();

    // ---- USB (LTM372ViewUsb.cpp)
    void PollHidDevices();

    // ---- memories (LTM372ViewMemories.cpp)
    // The memory dialog in recall (1) or store (0) mode, modal.
    void RunMemoryDialog(int mode);

    // ---- transfers the link cut part way (LTM372ViewLink.cpp)
    // The link is closing: a store or a read-back still on its way is cut.
    void NoteCutTransfers();
    // After the link-lost message: which memory the cut store left unfinished.
    void ReportUnfinishedStore();

    // The document and its preset data set, bound once at construction: the I/O worker's change
    // scan reads the pointer without a lock.
    CLTM372Doc* const m_pDocument;
    CKTV_Data* const m_pKTVData;
    const LinkTiming m_timing;
    const int m_devicePollMs;

    // The link. The engine comes first: the worker and the queue operations refer to it.
    std::unique_ptr<platform::HidDevice> m_ownHid;
    platform::HidDevice* m_hid = nullptr;
    std::atomic<int> m_bConnected{0};
    CKTVCommand m_KTVCommand;
    CNet_Socket m_NetSocket;
    // The link's life: when connects are made, the slow ones made off this thread, what their
    // end means, and the way back to a lost processor. Ended first at exit.
    CConnectionManager m_link;
    // The editor and the processor in agreement, and the record of the user's pending changes
    // (CEditLedger::Pending): every system write the queue operations make for the user is taken
    // in here, and the way back weighs its read-backs with it.
    CEditLedger m_ledger;
    CViewQueueOps m_QueueOps;
    CBulkTransfer m_Bulk;
    // The firmware transfer's reply hook drives the progress window during bulk transfers too;
    // the worker runs its cycle, so it comes before the worker.
    CUpgradeProgress m_UpgradeProgress;
    CFirmwareTransfer m_Firmware;
    CIoWorker m_IoWorker;
    // The serial link (no command opens it; the close by link type and the update dialog's COM
    // choice reach it) and the view's side of the firmware update.
    CSerialLink m_SerialLink;
    CUpgradeViewOps m_UpgradeOps;
    // The preset files: remembered folders and the file commands with their codec.
    CFileFolders m_Folders;
    CPresetFileCommands m_FileCommands;
    QStringList m_presentHidPaths;  // what the last look for HID devices found

    // Controls of the template.
    QPointer<CComBoxBtn> m_cmbInputSource;          // 4706 (hidden)
    QPointer<CComBoxBtn> m_cmbInputMode;            // 4705
    QPointer<CShow_Link> m_lamp;                    // 2776
    QPointer<CXPButton> m_btnConnect;               // 1413
    QPointer<CGradientProgressCtrl> m_transferBar;  // 1414 (hidden)
    QPointer<CEnTabCtrl> m_tab;                     // 1368
    std::array<QPointer<CBitButton>, 16> m_bitButtons{};
    std::array<int, 16> m_bitButtonIds{};
    std::array<QPointer<CXPButton>, 9> m_xpButtons{};
    std::array<int, 9> m_xpButtonIds{};

    QPixmap m_bmpBackgroundChinese;
    QPixmap m_bmpBackgroundEnglish;
    QFont m_fontNormal;  // Arial 20 px, weight 400
    QFont m_fontBold;    // Arial 20 px, weight 500

    platform::Menu m_PresetMenu;
    platform::Menu m_SystemMenu;
    platform::Menu m_LinkMenu;

    std::array<QRect, RoutePanelCount> m_rcOutput{};  // nothing fills them
    QRect m_rcRouteStrip;
    QRect m_rcMasterStrip;

    QPointer<CDisplayDlg> m_progressWindow;
    std::array<QPointer<COutRoute_Dlg>, RoutePanelCount> m_OutRouteDlg{};
    QPointer<CGainDlg> m_GainDlg;
    QPointer<CMixInPutCom> m_MixInPutDlg;
    QPointer<COutputDlg> m_OutputDlg;
    QPointer<CEncryption> m_EncryptionDlg;
    // The output panel's delay-unit pop-up (a hidden child of the panel).
    QPointer<CDelayDlg> m_DelayUnitDlg;
    // The settings file could not be written once already (the user has been told).
    bool m_bSettingsWriteFailed = false;
    // The input equaliser page: held with the view, its window never created.
    CInPutDlg m_InPutDlg;
    CLinkBookkeeping m_LinkBookkeeping;

    // Stores and read-backs the link cut part way, and the line that shows the latter.
    CCutTransfers m_cut;
    // What a lost or bridged link does when it comes back.
    CWayBack m_wayBack;

    // Events.
    int m_ModeChangePending = 0;
    std::array<int, RoutePanelCount> m_LastGroupLevel{};
    int m_LevelDelta = 0;

    // Drag and exit.
    QRect m_dragArea;
    bool m_bDragging = false;
    QPoint m_dragPoint;
    bool m_bCleanedUp = false;
    bool m_bInitialised = false;
    CMsgBox m_MsgBox;  // the self-closing message box; its window is made at start
};
