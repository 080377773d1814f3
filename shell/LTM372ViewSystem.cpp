// CLTM372View: the system menu's commands (language, help, about, factory reset, advanced
// settings), the hidden System button, the settings the view keeps (the firmware file, the
// language, the graph line setting), the delay-unit pop-up of the output panel, and what the
// settings dialogs ask of the view.
#include "shell/LTM372View.h"

#include "dialogs/SaveDlg.h"

#include "controls/skin/BitButton.h"
#include "dialogs/CurSYSDlg.h"
#include "dialogs/DataViewDlg.h"
#include "dialogs/INIT.h"
#include "dialogs/InputNoise.h"
#include "link/QueueLock.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "panels/InPutDlg.h"
#include "panels/OutputDlg.h"
#include "platform/RegKey.h"
#include "shell/DelayDlg.h"
#include "shell/DisplayDlg.h"
#include "shell/HelpFiles.h"
#include "shell/MessageBox.h"
#include "shell/VersionDlg.h"
#include "shell/ViewGlobals.h"

#include <QCoreApplication>
#include <QDir>

#include <mutex>

using namespace platform;

namespace {

const QString kDspMcuKey = QStringLiteral("DspMcu");
const QString kLineSetKey = QStringLiteral("Line_Set");
const QString kNameValue = QStringLiteral("Name");
const QString kPathValue = QStringLiteral("Path");
const QString kLanguageValue = QStringLiteral("Language");
const QString kLineSetValue = QStringLiteral("Line_Set");

const QString kChinese = QStringLiteral("Chinese");
const QString kEnglish = QStringLiteral("English");

const QString kCustomCn = QStringLiteral("自定义");
const QString kCustom = QStringLiteral("Custom");

// The message box's Quit type and the code of a box that neither closes by itself nor takes a
// fixed caption.
constexpr unsigned kQuitBox = 6;
// Fixed captions "警告" / "Warning".
constexpr int kCodeWarningCn = -4;
constexpr int kCodeWarning = -5;

// Where the delay-unit pop-up sits on the output panel (hidden until the panel shows it).
const QRect kDelayPopupRect(13, 241, 130, 211);

}  // namespace

// ---- commands -----------------------------------------------------------------------------------

void CLTM372View::OnSystemButton() {
    CCurSYSDlg dialog(this);
    dialog.m_pKTVData = m_pKTVData;
    dialog.doModal();
}

void CLTM372View::OnAdvancedSettings() {
    CInputNoise dialog(this);
    dialog.m_pView = this;
    dialog.doModal();
}

void CLTM372View::OnLanguageMenu() {
    ToggleLanguage(1);
}

void CLTM372View::OnHelpMenu() {
    // The help file of the language (the start folder's, else the one shipped with the
    // program), opened by the desktop's program for its type.
    const QString file = FindHelpFile(ChineseUi != 0, ChineseUi ? HelpFileChinese : HelpFileEnglish,
                                      QCoreApplication::applicationDirPath());
    const auto tell = [](const QString& cn, const QString& en) {
        CMessageBox box(UiText(cn, en), kQuitBox,
                        UiText(QStringLiteral("帮助"), QStringLiteral("Help")), 0);
        box.DoModal();
    };
    if (file.isEmpty()) {
        tell(QStringLiteral("没有发现帮助文件!"), QStringLiteral("Not find help file!"));
        return;
    }
    // A help file that is there but that nothing on this desktop can show (the opener found no
    // program for its type, or there is no opener): the user is told where it lies, to open it
    // by hand, rather than sent looking for a missing file. The opener answers later, so the
    // message may come after other work.
    const QString where = QDir::toNativeSeparators(file);
    LaunchHelpFile(file, this, [tell, where] {
        tell(QStringLiteral("无法打开帮助文件。帮助文件位于:\n%1").arg(where),
             QStringLiteral("The help file could not be opened. It is here:\n%1").arg(where));
    });
}

void CLTM372View::OnAboutMenu() {
    CVersionDlg dialog(this);
    dialog.doModal();
}

void CLTM372View::OnFactoryReset() {
    if (!RunFactoryResetCommand(*this) || !m_bConnected) return;
    // The processor now holds its factory names, settings and preset: the window reads them back
    // as after connecting, so that it shows what the processor holds. Every memory is the
    // factory's again, none is left unfinished.
    NoteSettingsWrite(m_cut.ClearAllMemories());
    // Nothing of the user's stands over the factory's settings.
    m_ledger.Pending().Drop();
    std::lock_guard lock(QueueLock());
    m_Bulk.SetProgressCounter(0);
    QueueSystemReads(1);
    ReadPresetFromDevice(0);
}

void CLTM372View::OpenDataViewDialog() {
    CDataViewDlg dialog(this);
    dialog.m_pView = this;
    dialog.m_pKTVData = m_pKTVData;
    dialog.doModal();
}

// ---- settings -----------------------------------------------------------------------------------

void CLTM372View::NoteSettingsWrite(bool written) {
    if (written || m_bSettingsWriteFailed) return;
    // Told once: the settings stay in use for this run, and the program goes on.
    m_bSettingsWriteFailed = true;
    const QString where = RegKey::storageLocation();
    ShowMessageBox(this,
                   ChineseUi
                       ? QStringLiteral("无法保存设置到 %1。本次运行仍使用当前设置。").arg(where)
                       : QStringLiteral("The settings could not be saved to %1. They stay in "
                                        "use until the program ends.")
                             .arg(where),
                   WindowTitle, MB_OK, 0, ChineseUi ? kCodeWarningCn : kCodeWarning);
}

int CLTM372View::LoadDspMcuSettings() {
    RegKey key;
    if (!key.open(kDspMcuKey)) {
        bool written = key.create(kDspMcuKey);
        written = key.setStringValue(kNameValue, FirmwareFileName.get()) && written;
        written =
            key.setStringValue(kPathValue, m_Folders.Folder(CFileFolders::Firmware)) && written;
        written = key.setStringValue(kLanguageValue, LanguageSetting.get()) && written;
        NoteSettingsWrite(written);
        return 1;
    }
    QString text;
    if (key.queryStringValue(kNameValue, &text)) FirmwareFileName = text;
    // A folder that is gone is not written back: the next save stores what is in use then.
    if (!key.queryStringValue(kPathValue, &text) || CFileFolders::IsFolderMissing(text))
        text = CFileFolders::DocumentsFolder();
    m_Folders.SetFolder(CFileFolders::Firmware, text);
    if (key.queryStringValue(kLanguageValue, &text)) LanguageSetting = text;
    return 1;
}

int CLTM372View::SaveDspMcuSettings() {
    // A key that has gone (the settings file removed or unreadable) is made again: what is in use
    // is what the next start should find.
    RegKey key;
    if (!key.open(kDspMcuKey) && !key.create(kDspMcuKey)) {
        NoteSettingsWrite(false);
        return 1;
    }
    bool written = key.setStringValue(kNameValue, FirmwareFileName.get());
    written = key.setStringValue(kPathValue, m_Folders.Folder(CFileFolders::Firmware)) && written;
    written = key.setStringValue(kLanguageValue, LanguageSetting.get()) && written;
    NoteSettingsWrite(written);
    return 1;
}

int CLTM372View::LoadLineSetting() {
    RegKey key;
    if (!key.open(kLineSetKey)) {
        const bool written = key.create(kLineSetKey) &&
                             key.setStringValue(kLineSetValue, QString::number(LineSetting));
        NoteSettingsWrite(written);
        return 1;
    }
    // A missing value, or one that is not a number, gives 0.
    QString text;
    bool number = false;
    const int value =
        key.queryStringValue(kLineSetValue, &text) ? text.trimmed().toInt(&number) : 0;
    LineSetting = number ? value : 0;
    return 1;
}

int CLTM372View::SaveLineSetting() {
    RegKey key;
    NoteSettingsWrite((key.open(kLineSetKey) || key.create(kLineSetKey)) &&
                      key.setStringValue(kLineSetValue, QString::number(LineSetting)));
    RedrawGraph();
    return 1;
}

int CLTM372View::GetLineSetting() const {
    return LineSetting;
}

void CLTM372View::SaveLineSetting(int setting) {
    LineSetting = setting;
    SaveLineSetting();
}

// ---- language -----------------------------------------------------------------------------------

void CLTM372View::RelabelCustomPresetName() {
    CBitButton* label = BitButton(IDC_PRESET_NAME);
    if (!label || !DeviceOnline) return;
    {
        std::lock_guard lock(ModelMutex());
        if (CurrentSlotByte != 0) return;
    }
    const QString text = label->GetWindowText();
    if (ChineseUi && text == kCustom) label->SetWindowText(kCustomCn);
    if (!ChineseUi && text == kCustomCn) label->SetWindowText(kCustom);
}

// ---- the output panel's delay-unit pop-up ---------------------------------------------------

void CLTM372View::CreateDelayUnitPopup() {
    if (!m_OutputDlg) return;
    auto* popup = new CDelayDlg(m_OutputDlg);
    popup->create();
    popup->setGeometry(kDelayPopupRect);
    popup->hide();
    popup->SetButton1(1);
    m_OutputDlg->AttachDelayUnitPopup(popup);
    m_DelayUnitDlg = popup;
}

// ---- CSettingsDialogView ------------------------------------------------------------------------

void CLTM372View::ReadPresetFromDevice(int slot, int) {
    ReadPresetFromDevice(slot);
}

void CLTM372View::WritePresetToDevice(int slot, int full) {
    m_Bulk.WritePresetToDevice(slot, full);
    if (slot > 0 && m_bConnected) m_cut.NoteStoreQueued(slot);
}

void CLTM372View::WriteLoadedPreset() {
    using Writer = CViewQueueOps::Writer;
    constexpr int masterUnit = 5;
    constexpr int speakersUnit = 6;
    // While a loss is kept the file is the user's change like any other, weighed on the way
    // back: written now it would reach a processor that may have restarted ahead of the
    // read-back, which would then find the file's settings there and count none of them. The
    // editor holds them; the weighing sends what the processor lacks, or counts it in its box.
    if (m_ledger.LossKept()) {
        m_QueueOps.SendSystemCommand(speakersUnit, 0, Writer::User);
        m_QueueOps.SendSystemCommand(masterUnit, 0, Writer::User);
        return;
    }
    m_Bulk.WritePresetToDevice(0, 0);
    // The master-mute bracket's end carried the file's master volume as the view's own write:
    // through the door it is the user's, so a way back the sequence falls into weighs it.
    m_QueueOps.SendSystemCommand(masterUnit, 0, Writer::Sequence);
}

void CLTM372View::SendPresetNameAndSelect(int slot) {
    m_QueueOps.SendPresetNameAndSelect(slot);
}

int CLTM372View::RunPresetNameDialog(int n, const QString&, QString* name) {
    // The prompt shows the memory's stored name itself.
    return RunSaveDlg(n, name);
}

bool CLTM372View::IsProgressShowing() const {
    return m_progressWindow && m_progressWindow->isVisible();
}

void CLTM372View::CloseProgressWindow() {
    if (!m_progressWindow) return;
    if (ProgressWindow.load() == m_progressWindow.data()) ProgressWindow = nullptr;
    CDisplayDlg* window = m_progressWindow.data();
    m_progressWindow = nullptr;
    window->Close();
}

// ---- CDataViewHost, CLevelDelayView -----------------------------------------------------------

QString CLTM372View::StartFolder() const {
    return ::StartFolder;
}

int CLTM372View::ProductVariant() const {
    return ViewMode;
}

CInputSourcePage* CLTM372View::InputEqPage() {
    // The input equaliser page while its window exists.
    return ::InputEqPage;
}

CDelayDlg* CLTM372View::DelayUnitPopup() const {
    return m_DelayUnitDlg;
}
