// CLTM372View: the layout of the controls and panels, the menus, and the language of the view.
#include "shell/LTM372View.h"
#include "shell/LoadSaveDlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/ComBoxBtn.h"
#include "controls/skin/EnTabCtrl.h"
#include "controls/skin/GradientProgressCtrl.h"
#include "controls/skin/Show_Link.h"
#include "controls/skin/XPButton.h"
#include "dialogs/Adv_Seting.h"
#include "dialogs/ProgramDlg.h"
#include "link/LinkState.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"
#include "platform/DialogItem.h"
#include "platform/Gdi.h"
#include "platform/QtTranslations.h"
#include "shell/DisplayDlg.h"
#include "shell/ViewGlobals.h"

#include <QLocale>

#include <mutex>

using namespace platform;

namespace {

// Faces of a bitmap button in one language: normal, hover, pressed, then the checked set.
struct ButtonFaces {
    int id;
    std::array<int, 6> chinese;
    std::array<int, 6> english;
};

// The buttons whose faces follow the language. A checked set of 0 takes the unchecked face.
constexpr ButtonFaces kLanguageFaces[] = {
    {CLTM372View::IDC_PAGE_1,
     {4310, 4311, 4312, 4312, 4312, 4312},
     {4300, 4301, 4302, 4302, 4302, 4302}},
    {CLTM372View::IDC_PAGE_0,
     {4313, 4314, 4315, 4315, 4315, 4315},
     {4303, 4304, 4305, 4305, 4305, 4305}},
    {CLTM372View::IDC_PAGE_2,
     {4316, 4317, 4318, 4318, 4318, 4318},
     {4306, 4307, 4308, 4308, 4308, 4308}},
    {CLTM372View::IDC_DATA_LOCK,
     {1125, 1126, 1126, 1127, 1128, 1128},
     {1129, 1130, 1130, 1131, 1275, 1275}},
    {CLTM372View::IDC_RECALL, {1232, 1233, 1234, 0, 0, 0}, {1214, 1217, 1216, 0, 0, 0}},
    {CLTM372View::IDC_STORE, {1235, 1236, 1237, 0, 0, 0}, {1218, 1215, 1219, 0, 0, 0}},
    {CLTM372View::IDC_PAGE_SWITCH,
     {1011, 1010, 1012, 1012, 1016, 1011},
     {1013, 1014, 1015, 1015, 1017, 1013}},
    {CLTM372View::IDC_OUTPUT_MAP, {1166, 1167, 1168, 0, 0, 0}, {1169, 1170, 1171, 0, 0, 0}},
    {CLTM372View::IDC_SPARE_4700,
     {1146, 1150, 1160, 1160, 1161, 1146},
     {1157, 1158, 1162, 1162, 1163, 1157}},
    {CLTM372View::IDC_LR_LINK,
     {1138, 1139, 1238, 1238, 1238, 1138},
     {1142, 1143, 1220, 1220, 1220, 1142}},
};

// The menu buttons: the first face, then the face of the other five states.
struct MenuButtonFaces {
    int id;
    int chinese[2];
    int english[2];
};
constexpr MenuButtonFaces kMenuButtonFaces[] = {
    {CLTM372View::IDC_PRESET_MENU, {8701, 8710}, {8720, 8730}},
    {CLTM372View::IDC_SYSTEM_MENU, {8702, 8711}, {8721, 8731}},
};

// The input-mode selector's entries: input modes 1 and 2.
const QString kModeHighLevelCn = QStringLiteral("高电平");
const QString kModeHighLevel = QStringLiteral("Hi.Level");
const QString kModePhoneCn = QStringLiteral("蓝牙");
const QString kModePhone = QStringLiteral("Phone");

}  // namespace

// ---- layout -----------------------------------------------------------------------------------

void CLTM372View::LayoutControls() {
    // 1. The hidden transfer bar.
    if (m_transferBar) m_transferBar->SetBkColor(RGB(128, 128, 128));

    // 2. The preset-name label (hidden) shows its text over its disabled faces.
    if (CBitButton* label = BitButton(IDC_PRESET_NAME)) {
        label->SetDisabledBitmaps(718, 716);
        label->SetDisabledTextColor(RGB(14, 14, 139));
        label->SetDisabledTextFormat(0);
        label->SetTextIndent(50);
        label->SetWindowText(QString());
    }

    // 3. The two selectors; the language routine gives the input-mode list its entries.
    if (m_cmbInputMode) {
        m_cmbInputMode->SetBitmap(1273, 1274);
        m_cmbInputMode->CreateDropList(this, InputModeListId);
        m_cmbInputMode->ResetContent();
        for (const char16_t* entry : {u"数字", u"蓝牙", u"低电平", u"高电平"})
            m_cmbInputMode->AddString(QString::fromUtf16(entry));
        m_cmbInputMode->EnableMouseMoveNotify(true);
    }
    if (m_cmbInputSource) {
        m_cmbInputSource->SetBitmap(1273, 1274);
        m_cmbInputSource->CreateDropList(this, InputSourceListId);
        m_cmbInputSource->EnableMouseMoveNotify(true);
    }

    // 4. Faces by language, the blinking lamp, minimise and exit.
    SetLanguageBitmaps();
    if (m_lamp) m_lamp->StartBlink();
    if (CBitButton* b = BitButton(IDC_MINIMIZE)) b->SetBitmaps(4946, 4947, 4947);
    if (CBitButton* b = BitButton(IDC_EXIT)) b->SetBitmaps(4948, 4949, 4949);

    // 5. The tab control holds no tabs: it is the frame of the pages.
    if (m_tab) {
        m_tab->SetBkgndColor(RGB(227, 228, 238));
        m_tab->EnableDraw(2);
        CEnTabCtrl::EnableCustomLook(true, 31);
        m_tab->SetItemSize(CSize(-1, -20));
        m_tab->update();
    }

    // 6, 9. The pages inside the tab control; the output panel's delay-unit pop-up.
    LayoutPages();
    CreateDelayUnitPopup();

    // 7. The view's fonts: edit 1002 writes in the first, the preset-name label's disabled
    // caption in the same.
    m_fontNormal = makeFont(QStringLiteral("Arial"), 20, 400);
    m_fontBold = makeFont(QStringLiteral("Arial"), 20, 500);
    if (DialogItem* edit = item(IDC_HIDDEN_EDIT)) edit->setFont(m_fontNormal);
    if (CBitButton* label = BitButton(IDC_PRESET_NAME)) label->SetDisabledFont(&m_fontNormal);

    // 10. The outputs' mix levels from units 33 and 34 of their blocks in the image.
    {
        std::array<std::array<std::uint8_t, 16>, OutputBlockCount> mix{};
        {
            std::lock_guard lock(ModelMutex());
            for (int o = 0; o < OutputBlockCount; ++o) {
                const auto bytes = RecordBytes(CurrentImage.outputs[o]);
                for (int k = 0; k < 16; ++k) mix[o][k] = bytes[264 + k];
            }
        }
        for (int o = 0; o < OutputBlockCount; ++o)
            if (CKTV_OutData* out = m_pKTVData->GetOutput(o))
                for (int k = 0; k < 16; ++k) out->SetMixIn(k + 1, mix[o][k]);
    }

    // 11-13. The master strip's and the route panels' places.
    m_rcMasterStrip = QRect(800, 27, 380, 28);
    LayoutPanels();
    m_rcRouteStrip = QRect(QPoint(8, 66), QPoint(1286 - 1, 114 - 1));

    // 15. The progress window, hidden; the link drives it through ProgressWindow.
    m_progressWindow = new CDisplayDlg(this);
    // The settings windows a long operation disables while they are open.
    m_progressWindow->SetAdvancedPageLookup([]() -> QWidget* { return OpenAdvSetingDialog; });
    m_progressWindow->SetPresetDialogLookup([]() -> QWidget* {
        if (OpenPresetDialog) return OpenPresetDialog;
        return OpenMemoryDialog;
    });
    m_progressWindow->SetHeldBesideLookup([]() -> QWidget* { return OpenMemoryDialog; });
    // A read-back's last answer clears TransferBusy before the editor has taken what was read.
    m_progressWindow->SetTransferPending([this] { return m_cut.ReadBackPending(); });
    // A transfer holds the windows while the processor answers within the link's reply time, and
    // never longer than the quiet hold without a frame.
    m_progressWindow->SetLinkPulse([this] { return m_KTVCommand.LastFrameMs(); },
                                   [this] {
                                       const int reply = LinkType.load() == 2
                                                             ? m_timing.netReceiveTimeoutMs
                                                             : m_timing.replyWaitMs;
                                       return std::min(reply, m_timing.quietHoldMs);
                                   });
    m_FileCommands.SetTransferChecks([this] { return TransfersBegun(); },
                                     [this](unsigned begun) { return RefusedForTransfer(begun); });
    m_progressWindow->create();
    m_progressWindow->HideProgress();
    ProgressWindow = m_progressWindow.data();

    // 16. The menus.
    LoadMenus();

    // 17. A left/right link already on (a view laid out again) shows on its two buttons.
    if (LrLinkMode)
        for (int id : {IDC_LR_LINK, IDC_SPARE_4700})
            if (CBitButton* b = BitButton(id)) b->SetCheck(LrLinkMode);

    update();
}

void CLTM372View::LoadMenus() {
    const Resources& res = Resources::global();
    // The preset menu offers the file commands only: the first four entries (the machine
    // presets and their separator) go.
    m_PresetMenu = res.menu(PresetMenuId);
    if (m_PresetMenu.count() > 0) {
        auto& items = m_PresetMenu.items()[0].items;
        items.erase(items.begin(), items.begin() + std::min<std::size_t>(4, items.size()));
    }
    // The system menu loses its second entry (advanced settings).
    m_SystemMenu = res.menu(SystemMenuId);
    if (m_SystemMenu.count() > 0) {
        auto& items = m_SystemMenu.items()[0].items;
        if (items.size() > 1) items.erase(items.begin() + 1);
    }
    m_LinkMenu = res.menu(LinkMenuId);
    RelabelMenus();
}

void CLTM372View::RelabelMenus() {
    // Every text of the menus exists in both languages; only the language entry's English text
    // depends on the system: "中文" on a Chinese (PRC) system.
    const QLocale system = QLocale::system();
    const bool chineseSystem =
        system.language() == QLocale::Chinese && system.territory() == QLocale::China;
    if (MenuItem* item = m_SystemMenu.findCommand(ID_LANGUAGE)) {
        item->text.cn = QStringLiteral("English");
        item->text.en = chineseSystem ? QStringLiteral("中文") : QStringLiteral("Chinese");
    }
}

// ---- language ---------------------------------------------------------------------------------

void CLTM372View::SetLanguageBitmaps() {
    const bool chinese = ChineseUi != 0;
    for (const ButtonFaces& f : kLanguageFaces) {
        CBitButton* b = BitButton(f.id);
        if (!b) continue;
        const auto& ids = chinese ? f.chinese : f.english;
        b->SetBitmaps(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]);
    }
    for (const MenuButtonFaces& f : kMenuButtonFaces) {
        CXPButton* b = XPButton(f.id);
        if (!b) continue;
        const int* ids = chinese ? f.chinese : f.english;
        b->SetBitmaps(ids[0], ids[1], ids[1], ids[1], ids[1], ids[1]);
    }
    SetLinkLamp(DeviceOnline ? 1 : 0);
}

void CLTM372View::ApplyLanguage() {
    // 1. The page buttons and the lamp stay out of sight.
    for (int id : {IDC_PAGE_1, IDC_PAGE_0, IDC_PAGE_2})
        if (CBitButton* b = BitButton(id)) b->ShowWindow(CButton::SW_HIDE);
    if (m_lamp) m_lamp->hide();

    // 2-3. The stored language name and the faces.
    LanguageSetting = ChineseUi ? QStringLiteral("Chinese") : QStringLiteral("English");
    SetLanguageBitmaps();
    // Qt's own dialogs (files, printing) speak the interface's language too.
    platform::useQtTranslations(ChineseUi != 0);

    // 4. The input-mode selector: modes 1 and 2.
    if (m_cmbInputMode) {
        m_cmbInputMode->ResetContent();
        m_cmbInputMode->AddString(UiText(kModeHighLevelCn, kModeHighLevel));
        m_cmbInputMode->AddString(UiText(kModePhoneCn, kModePhone));
        const int mode = CurrentInputMode();
        if (mode == 1) m_cmbInputMode->SetCurSel(0);
        if (mode == 2) m_cmbInputMode->SetCurSel(1);
    }

    // 5. The lamp's text (SetLinkLamp above); 6. the menus carry both languages.
    RelabelMenus();

    // 7. A "Custom" preset name in the language, and the read-back and incomplete-preset lines.
    RelabelCustomPresetName();
    m_cut.ShowLines();

    // 8-9, 12. The master strip, the route panels and the pages follow.
    ApplyPanelsLanguage();

    // 10. The input sources in the language.
    FillInputSourceList(CurrentInputMode(), 0);

    // 11. The language is stored at every switch.
    SaveDspMcuSettings();
}

void CLTM372View::ToggleLanguage(int flip) {
    if (flip) ChineseUi = ChineseUi ? 0 : 1;
    ApplyLanguage();
    update();
}
