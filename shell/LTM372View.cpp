// CLTM372View: construction, the initial update, pages, refresh, painting, the window drag and
// the keyboard filter.
#include "shell/LTM372View.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/EnTabCtrl.h"
#include "controls/skin/GradientProgressCtrl.h"
#include "controls/skin/Show_Link.h"
#include "controls/skin/XPButton.h"
#include "controls/value/NumSpin.h"
#include "dialogs/InputNoise.h"
#include "dialogs/MixInPutCom.h"
#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "link/TransferProgress.h"
#include "model/DataLock.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/LinkGroupTable.h"
#include "model/OutputGroupLayout.h"
#include "model/ParameterImage.h"
#include "model/SpeakerTypeTable.h"
#include "panels/Encryption.h"
#include "panels/GainDlg.h"
#include "panels/OutRoute_Dlg.h"
#include "panels/OutputDlg.h"
#include "platform/HidApiDevice.h"
#include "shell/LTM372Doc.h"
#include "shell/LockDataDlg.h"
#include "shell/ViewGlobals.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>

#include <mutex>

using namespace platform;

namespace {

// Controls of the template that the view binds as bitmap buttons and as XP buttons, in the order
// of their members.
constexpr std::array<int, 16> kBitButtonIds{CLTM372View::IDC_STORE,
                                            CLTM372View::IDC_RECALL,
                                            CLTM372View::IDC_DATA_LOCK,
                                            CLTM372View::IDC_MIXER,
                                            CLTM372View::IDC_MINIMIZE,
                                            CLTM372View::IDC_EXIT,
                                            CLTM372View::IDC_PRESET_NAME,
                                            CLTM372View::IDC_PAGE_1,
                                            CLTM372View::IDC_PAGE_0,
                                            CLTM372View::IDC_PAGE_2,
                                            CLTM372View::IDC_PAGE_SWITCH,
                                            CLTM372View::IDC_OUTPUT_MAP,
                                            CLTM372View::IDC_LR_LINK,
                                            CLTM372View::IDC_SPARE_4700,
                                            0,
                                            0};
constexpr std::array<int, 9> kXpButtonIds{CLTM372View::IDC_SOUND_FIELD_1 + 3,
                                          CLTM372View::IDC_SOUND_FIELD_1 + 2,
                                          CLTM372View::IDC_SOUND_FIELD_1 + 1,
                                          CLTM372View::IDC_SOUND_FIELD_1,
                                          CLTM372View::IDC_PRESET_MENU,
                                          CLTM372View::IDC_SYSTEM_DIALOG,
                                          CLTM372View::IDC_REPORT,
                                          CLTM372View::IDC_SYSTEM_MENU,
                                          CLTM372View::IDC_CONNECT};

}  // namespace

CLTM372View::CLTM372View(CLTM372Doc* document, QWidget* parent, CLinkServices services)
    : Dialog(IDD, parent, languageFor(ChineseUi != 0)),
      m_pDocument(document),
      m_pKTVData(&document->m_KTVData),
      m_timing(services.timing),
      m_devicePollMs(services.devicePollMs),
      m_ownHid(services.hid ? nullptr : std::make_unique<HidApiDevice>()),
      m_hid(services.hid ? services.hid : m_ownHid.get()),
      m_NetSocket(services.timing,
                  services.net ? std::move(*services.net) : CNet_Socket::Services::system()),
      m_link(m_NetSocket, services.timing, *this),
      m_QueueOps(m_KTVCommand.Queue(), m_bConnected,
                 {[this](int output) {
                      if (CKTV_OutData* out = m_pKTVData->GetOutput(output))
                          out->ApplySpeakerType(GetChannelSpeakerType(output));
                  },
                  [this](int output) -> std::unique_ptr<CSendData> {
                      // The final crossover, with its marks cleared: the change scan has
                      // nothing left to send of it.
                      CKTV_OutData* out = m_pKTVData->GetOutput(output);
                      return out ? out->WriteCrossoverUnitFinal() : nullptr;
                  },
                  [] {
                      if (CTransferProgress* progress = ProgressWindow.load()) {
                          progress->BeginLongOperation();
                          progress->ShowProgress(1);
                      }
                  }},
                 &m_ledger),
      m_Bulk(m_QueueOps, document->m_KTVData, m_bConnected,
             {[this](int upper) {
                  if (m_transferBar) {
                      m_transferBar->SetRange(0, upper);
                      m_transferBar->SetPos(0);
                  }
              },
              [this] { return m_FileCommands.ChooseAllPresetsFile() != 0; }}),
      m_Firmware(m_KTVCommand, m_UpgradeProgress,
                 {m_hid,
                  &m_NetSocket,
                  [this] {
                      ForgetDevicePath();
                      return ReopenUsb();
                  },
                  {},
                  {},
                  {},
                  {},
                  {}},
                 services.timing),
      m_IoWorker(m_KTVCommand, m_bConnected,
                 {m_hid,
                  &m_NetSocket,
                  [this] { return m_pKTVData->SendNextChange(); },
                  [this] { return OpenUsbDevice(); },
                  m_Firmware.WorkerCycle(),
                  [this] { m_NetSocket.StartWatch(); },
                  {}},
                 services.timing),
      m_SerialLink(m_KTVCommand, m_bConnected,
                   {[this] { return m_pKTVData->SendNextChange(); },
                    [this] {
                        killTimer(LevelTimerId);
                        ResetTransferControls();
                        m_pKTVData->ClearAllChanges(0);
                    }}),
      m_UpgradeOps(
          m_KTVCommand, m_UpgradeProgress,
          {[this] { return m_bConnected.load(); }, [this] { StopIoWorker(1); },
           [this] { StartIoWorker(); }, [this] { CloseByLinkType(); },
           [this](const QString& path) { return IsDevicePathFree(path); },
           [this] { return OpenUsbDevice(); }, [this] { return ConnectUsb(); },
           [this] { ForgetDevicePath(); }, [this] { return m_NetSocket.GetReachable(); },
           [this] { return m_link.ConnectNetwork(CConnectionManager::Asker::Update) != 0; },
           [this] { m_link.CancelUpdateConnect(); }, [] { CBulkTransfer::ShowLinkLostMessage(); },
           [this] { return m_SerialLink.OpenSerialLink(); }}),
      m_FileCommands(m_pKTVData, m_Folders, ref(),
                     {[this] { RefreshLinkState(); },
                      [this](int keep) { CheckSpeakerTypes(keep, CViewQueueOps::Writer::User); },
                      [this](const QString& title) { SetPresetNameFromTitle(title); },
                      [this](int, int) { WriteLoadedPreset(); },
                      [this] { m_Bulk.WriteAllMemoriesToDevice(); },
                      [this](int mode) { SetInputMode(mode, 0); },
                      [this] { RefreshPanels(); },
                      [this] {
                          if (m_OutputDlg) m_OutputDlg->SelectAssignedChannel();
                      },
                      [this] { ShowLoadedPresetName(); },
                      {},
                      {},
                      [this] { NoteFileLoaded(); },
                      [this] { m_ledger.Pending().Capture(m_pKTVData->EditorImage()); }}),
      m_wayBack(this, m_ledger, m_KTVCommand, document->m_KTVData, m_QueueOps, m_Bulk, m_IoWorker,
                m_bConnected,
                {[this] { return TransferRunning(); },
                 [this](bool progressWindow) {
                     QueueSystemReads(1);
                     m_Bulk.ReadPresetFromDevice(0, progressWindow);
                     if (m_bConnected) m_cut.NoteReadBackQueued(progressWindow);
                 },
                 [this] {
                     RefreshPanels();
                     SetInputMode(CurrentInputMode(), 0);
                     update();
                 }}) {
    m_Firmware.SetView(ref());
    m_SerialLink.SetView(ref());
    m_UpgradeOps.SetView(ref());
    m_Firmware.SetViewHooks({[this] { StopIoWorker(1); }, [this] { CloseByLinkType(); },
                             [] { CBulkTransfer::ShowLinkLostMessage(); },
                             [this](int upper) {
                                 if (m_transferBar) {
                                     m_transferBar->SetRange(0, upper);
                                     m_transferBar->SetPos(0);
                                 }
                             },
                             [](int upper) {
                                 if (CTransferProgress* p = ProgressWindow.load())
                                     p->SetProgressRange(0, upper);
                             },
                             [](int pos) {
                                 if (CTransferProgress* p = ProgressWindow.load())
                                     p->SetProgressPos(pos);
                             }});
    // The answered requests of a bulk transfer move the progress window's bar.
    m_Firmware.Reply().SetProgressWindowBarHook([](int pos) {
        if (CTransferProgress* p = ProgressWindow.load()) p->SetProgressPos(pos);
    });
    // A remembered folder that cannot be written is told like any other setting.
    m_Folders.SetWriteFailureHandler([this] { NoteSettingsWrite(false); });
    // Memories a cut store left unfinished in an earlier run are unfinished still.
    m_cut.Load(this, &m_fontBold);
    m_cut.SetEditorBlocksRead([this] { return m_KTVCommand.EditorBlocksRead(); });
    // Nothing the editor shows at the start is the user's change.
    m_ledger.Pending().NoteShown({m_pKTVData->EditorImage(), CurrentSystemUnits()});
    m_bitButtonIds = kBitButtonIds;
    m_xpButtonIds = kXpButtonIds;
    // The view paints its whole background itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CLTM372View::~CLTM372View() {
    // A view that goes away without the exit button (the window closed by the system, or simply
    // destroyed) cleans up here, before its members and children go.
    OnDestroy();
    if (MainView == this) MainView = nullptr;
    if (LinkView == this) LinkView = nullptr;
    if (TheCommandEngine == &m_KTVCommand) TheCommandEngine = nullptr;
}

CXPButton* CLTM372View::ConnectButton() const {
    return m_btnConnect;
}

CShow_Link* CLTM372View::LinkLamp() const {
    return m_lamp;
}

CComBoxBtn* CLTM372View::InputModeSelector() const {
    return m_cmbInputMode;
}

CComBoxBtn* CLTM372View::InputSourceSelector() const {
    return m_cmbInputSource;
}

CBitButton* CLTM372View::BitButton(int id) const {
    for (std::size_t i = 0; i < m_bitButtonIds.size(); ++i)
        if (m_bitButtonIds[i] == id && id != 0) return m_bitButtons[i];
    return nullptr;
}

CXPButton* CLTM372View::XPButton(int id) const {
    for (std::size_t i = 0; i < m_xpButtonIds.size(); ++i)
        if (m_xpButtonIds[i] == id) return m_xpButtons[i];
    return nullptr;
}

void CLTM372View::BindControls() {
    m_cmbInputSource = bind<CComBoxBtn>(IDC_INPUT_SOURCE);
    m_cmbInputMode = bind<CComBoxBtn>(IDC_INPUT_MODE);
    m_lamp = bind<CShow_Link>(IDC_LINK_LAMP);
    for (std::size_t i = 0; i < m_bitButtonIds.size(); ++i)
        if (m_bitButtonIds[i] != 0) m_bitButtons[i] = bind<CBitButton>(m_bitButtonIds[i]);
    for (std::size_t i = 0; i < m_xpButtonIds.size(); ++i)
        m_xpButtons[i] = bind<CXPButton>(m_xpButtonIds[i]);
    m_btnConnect = XPButton(IDC_CONNECT);
    m_transferBar = bind<CGradientProgressCtrl>(IDC_TRANSFER_BAR);
    m_tab = bind<CEnTabCtrl>(IDC_TAB);
    // Bound controls take their template style now, so the layout below sees their final look.
    for (const auto& b : m_bitButtons)
        if (b) b->EnsureSubclassed();
    for (const auto& b : m_xpButtons)
        if (b) b->EnsureSubclassed();
    for (CButton* b :
         {static_cast<CButton*>(m_cmbInputSource.data()),
          static_cast<CButton*>(m_cmbInputMode.data()), static_cast<CButton*>(m_lamp.data())})
        if (b) b->EnsureSubclassed();
    if (m_transferBar) m_transferBar->EnsureSubclassed();
    if (m_tab) m_tab->EnsureSubclassed();
}

void CLTM372View::OnInitialUpdate() {
    if (m_bInitialised) return;
    m_bInitialised = true;

    // 1-2. The form's controls; the view answers for the program.
    create();
    BindControls();
    MainView = this;
    m_KTVCommand.SetOwner(ref());
    m_IoWorker.SetView(ref(), true);
    m_NetSocket.SetView(ref());
    m_link.SetView(ref());
    m_pKTVData->SetViewWindow(ref());

    // 3. Backgrounds and the data set.
    const Resources& res = Resources::global();
    m_bmpBackgroundChinese = res.bitmap(BackgroundChinese, Language::Chinese);
    m_bmpBackgroundEnglish = res.bitmap(BackgroundEnglish, Language::English);
    // The data set was bound at construction, before the I/O worker could scan it.

    // 4-7. Folders and help files; every output in its own group.
    ::StartFolder = QDir::currentPath();
    {
        std::lock_guard lock(ModelMutex());
        for (int i = 0; i < OutputBlockCount; ++i) LinkGroupTable.group[i] = i;
    }
    HelpFileChinese = QDir(::StartFolder).filePath(QStringLiteral("CH_Help.chm"));
    HelpFileEnglish = QDir(::StartFolder).filePath(QStringLiteral("EN_Help.chm"));

    // 8. No link yet.
    m_bConnected = 0;

    // 9. The stored language wins over the system's; the first start stores the system's.
    LoadDspMcuSettings();
    if (LanguageSetting.get().isEmpty()) {
        LanguageSetting = ChineseUi ? QStringLiteral("Chinese") : QStringLiteral("English");
        SaveDspMcuSettings();
    } else {
        ChineseUi = LanguageSetting.get() == QLatin1String("Chinese") ? 1 : 0;
    }

    // 10-14. Layout, language, sound field, page and input selectors.
    LayoutControls();
    ToggleLanguage(0);
    SetSoundFieldIndex(CurrentSoundFieldIndex(), 0);
    ShowPage(CurrentPage, 0);
    SetInputMode(CurrentInputMode(), 0);

    // 15-18. Device notifications, the title and the engine as the link finds them.
    RegisterHidNotification();
    UpdateWindowTitle();
    // A change of the desktop's work area (the system's settings change) sets the title again.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::availableGeometryChanged, this, [this] {
            UpdateWindowTitle();
            if (QWidget* main = window()) main->update();
        });
    TheCommandEngine = &m_KTVCommand;
    LinkView = this;

    // 19. The communication log, kept hidden; it goes with the view.
    auto* log = new CLockDataDlg(this);
    log->create();
    log->hide();
    CommLogDialog = log;

    // 20. The self-closing message box's hidden window.
    m_MsgBox.Create(this);

    // 21-24. The DspMcu values again, the registry list of device paths in use, the remembered
    // folders' key and the graph's line setting.
    LoadDspMcuSettings();
    CreateUsbPathKey();
    m_Folders.SaveFileFolder(0);
    LoadLineSetting();

    // 25. The drag area is the view's client area; Enter, Escape and Tab are the view's.
    m_dragArea = rect();
    m_bDragging = false;
    setKeyFilter(true);

    // 26. The USB start, a moment after the window is up.
    setTimer(StartTimerId, StartDelayMs);
}

// ---- pages -------------------------------------------------------------------------------------

void CLTM372View::ShowPage(int page, int uncheckOld) {
    auto check = [this](int id, int state) {
        if (CBitButton* b = BitButton(id)) b->SetCheck(state);
    };
    if (uncheckOld) {
        switch (CurrentPage) {
            case 0:
                check(IDC_PAGE_0, 0);
                break;
            case 1:
                check(IDC_PAGE_1, 0);
                if (m_OutputDlg) m_OutputDlg->ShowPanel(0);
                break;
            case 2:
                check(IDC_PAGE_2, 0);
                break;
            default:
                break;
        }
        CurrentPage = page;
    }
    switch (page) {
        case 0:
            check(IDC_PAGE_0, 1);
            break;
        case 1:
            check(IDC_PAGE_1, 1);
            if (m_OutputDlg) {
                m_OutputDlg->ShowPanel(5);
                m_OutputDlg->RefreshChannel();
            }
            break;
        case 2:
            check(IDC_PAGE_2, 1);
            break;
        default:
            break;
    }
}

int CLTM372View::RefreshPanels() {
    // One load, one question, however many panels meet values out of range.
    CNumSpin::OneQuestion oneQuestion;
    OutputGroupLayout.Build();
    if (m_OutputDlg && m_OutputDlg->RefreshAll() == 0) return 0;
    if (m_MixInPutDlg) {
        const int shown = m_MixInPutDlg->RefreshFromImage();
        if (shown == 0) return 0;
    }
    int master = 0;
    int masterOn = 1;
    {
        std::lock_guard lock(ModelMutex());
        // A master volume beyond the strip's range is a value the processor should never hold;
        // the strip shows, and the program keeps, 60.
        if (SystemUnit5.masterVolume.getSigned() > 66) SystemUnit5.masterVolume.set(60);
        master = SystemUnit5.masterVolume.getSigned();
        masterOn = SystemUnit5.masterOn;
    }
    if (m_GainDlg) {
        m_GainDlg->SetValue(master);
        if (CBitButton* mute = m_GainDlg->MuteButton()) mute->SetCheck(masterOn == 0 ? 1 : 0);
    }
    // An open input-settings dialog shows the new data too.
    if (OpenAdvancedDialog) OpenAdvancedDialog->RefreshFromDevice();
    for (int i = 0; i < RoutePanelCount; ++i) {
        COutRoute_Dlg* panel = RoutePanel(i);
        if (!panel) continue;
        panel->UpdateCaption();
        if (const CKTV_OutData* out = m_pKTVData->GetOutput(i))
            panel->m_nLevel = static_cast<std::uint16_t>(out->GetLevel());
    }
    return 1;
}

void CLTM372View::RefreshLinkState() {
    UnmarkGroupMembers(CurrentOutputIndex);
    m_pKTVData->InitLinkGroups();
    LrLinkMode = DataLocked ? 1 : 0;
    // Locked data keeps its speaker positions.
    for (const auto& panel : m_OutRouteDlg)
        if (panel && panel->PositionButton()) panel->PositionButton()->setEnabled(!DataLocked);
    if (CBitButton* b = BitButton(IDC_LR_LINK)) b->SetCheck(0);
    RedrawGraph();
    for (int i = 0; i < RoutePanelCount; ++i) {
        if (i == CurrentOutputIndex) continue;
        if (COutRoute_Dlg* panel = RoutePanel(i)) {
            panel->SetChecked(0);
            panel->SetSelected(0);
        }
    }
}

void CLTM372View::UpdateWindowTitle() {
    if (ViewMode != 1 && ViewMode != 2) return;
    if (QWidget* main = window(); main && main != this) main->setWindowTitle(WindowTitle);
}

int CLTM372View::LastGroupLevel(int output) const {
    return output >= 0 && output < RoutePanelCount ? m_LastGroupLevel[output] : 0;
}

QRect CLTM372View::RoutePanelRect(int i) const {
    return QRect(20 + 228 * i, 66, 102, 48);
}

QRect CLTM372View::PageRect() const {
    if (!m_tab) return QRect();
    return QRect(m_tab->pos(), m_tab->size());
}

// ---- painting ---------------------------------------------------------------------------------

void CLTM372View::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The 2-pixel margins beside the bitmap lie outside what the main window shows.
    painter.fillRect(rect(), Qt::black);
    const QPixmap& background = ChineseUi ? m_bmpBackgroundChinese : m_bmpBackgroundEnglish;
    painter.drawPixmap(2, 0, background);
}

// ---- the window drag --------------------------------------------------------------------------

void CLTM372View::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_dragArea.contains(event->position().toPoint())) {
        // Qt keeps the mouse with the view while the button is held.
        m_dragPoint = event->position().toPoint();
        m_bDragging = true;
    }
    Dialog::mousePressEvent(event);
}

void CLTM372View::mouseMoveEvent(QMouseEvent* event) {
    if (m_bDragging) {
        if (QWidget* main = window(); main && main != this)
            main->move(event->globalPosition().toPoint() - m_dragPoint);
    }
    Dialog::mouseMoveEvent(event);
}

void CLTM372View::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_bDragging = false;
    Dialog::mouseReleaseEvent(event);
}

// ---- keys -------------------------------------------------------------------------------------

bool CLTM372View::preTranslateKey(QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Never a default or cancel button: the focus goes to the view and the key goes on.
            setFocus(Qt::OtherFocusReason);
            return false;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // The form's own Tab navigation does not run; on the output page the panel puts the
            // focus on its current edit field.
            if (CurrentPage == 1 && m_OutputDlg) m_OutputDlg->EnsureEditFocus();
            return true;
        default:
            return false;
    }
}
