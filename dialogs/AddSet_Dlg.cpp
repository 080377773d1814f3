/*
 * Runs a captionless window that switches between a cover and a mode view and passes the user's
 * requests to the view behind m_pView. Clicks arrive through onCommand, and news from the device
 * through onMessage; both end in the handlers at the bottom. m_nViewFlag decides the visible
 * buttons as well as the painted background, so a change of it needs ShowControls and a repaint.
 * m_nSelectedMode remembers which mode button was lit last, and the global ChineseUi selects faces
 * and message texts. The dialog ends with IDOK after a login with result 1, and with IDCANCEL when
 * closed.
 */
#include "dialogs/AddSet_Dlg.h"

#include "controls/skin/BitButton.h"
#include "dialogs/Add_PW_Dlg.h"
#include "dialogs/SettingsDialogView.h"
#include "link/LinkMessages.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "platform/AfxMessageBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;

namespace {

// Picture numbers in the order SetBitmaps takes them. The alt three are 0 for buttons that have a
// single set of faces.
struct Faces {
    int normal, hover, pressed, altNormal, altHover, altPressed;
};
// One set serves both languages, because the check state of this button follows ChineseUi.
constexpr Faces kLanguage{878, 879, 880, 881, 882, 883};
constexpr Faces kConnectCn{884, 885, 885, 886, 887, 887};
constexpr Faces kConnectEn{890, 891, 891, 892, 893, 893};
constexpr Faces kReturnCn{888, 889, 889, 0, 0, 0};
constexpr Faces kReturnEn{894, 895, 895, 0, 0, 0};
constexpr Faces kAdvancedCn{924, 925, 926, 0, 0, 0};
constexpr Faces kAdvancedEn{927, 928, 929, 0, 0, 0};
constexpr Faces kModeSelectionCn{930, 931, 931, 0, 0, 0};
constexpr Faces kModeSelectionEn{932, 933, 933, 0, 0, 0};
constexpr Faces kMinimize{934, 935, 935, 0, 0, 0};
constexpr Faces kClose{936, 937, 937, 0, 0, 0};
// Mode button faces: the unlit face, then the lit face for the other five states. Buttons 1-4
// carry words (Chinese 896 + i / 906 + i, English 916 + i / 920 + i); 5 and 6 carry numbers.
constexpr int kModeCn = 896;
constexpr int kModeLitCn = 906;
constexpr int kModeEn = 916;
constexpr int kModeLitEn = 920;
// Also the length of each English run: 916 + 4 is already 920, the first lit face, so the English
// bases take only i = 0 to 3.
constexpr int kWordedModes = 4;

void SetFaces(CBitButton* button, const Faces& f) {
    if (button)
        button->SetBitmaps(f.normal, f.hover, f.pressed, f.altNormal, f.altHover, f.altPressed);
}

void SetModeFaces(CBitButton* button, int normal, int lit) {
    if (button) button->SetBitmaps(normal, lit, lit, lit, lit, lit);
}

}  // namespace

CAddSet_Dlg::CAddSet_Dlg(QWidget* parent)
    : Dialog(IDD, parent, platform::languageFor(ChineseUi != 0)) {}

CAddSet_Dlg::~CAddSet_Dlg() = default;

// Counts from 1, while the array counts from 0. A number out of range gives null, which LightMode
// relies on when it is handed an index without a button.
CBitButton* CAddSet_Dlg::ModeButton(int n) const {
    return n >= 1 && n <= kModeCount ? m_btnMode[static_cast<std::size_t>(n - 1)] : nullptr;
}

// Null when the id belongs to no child or to a child of another class.
CBitButton* CAddSet_Dlg::Button(int id) const {
    return qobject_cast<CBitButton*>(child(id));
}

bool CAddSet_Dlg::onInitDialog() {
    // Members in the template's order of declaration: mode buttons 9 to 3, then 1, 2 and 10.
    for (int n : {9, 8, 7, 6, 5, 4, 3, 1, 2, 10})
        m_btnMode[static_cast<std::size_t>(n - 1)] = bind<CBitButton>(IdFirstMode + n - 1);
    m_btnModeSelection = bind<CBitButton>(IdModeSelection);
    m_btnReturn = bind<CBitButton>(IdReturn);
    m_btnAdvanced = bind<CBitButton>(IdAdvanced);
    m_btnMinimize = bind<CBitButton>(IdMinimize);
    m_btnLanguage = bind<CBitButton>(IdLanguage);
    m_btnConnect = bind<CBitButton>(IdConnect);
    m_btnClose = bind<CBitButton>(IdClose);

    // Both mode views are loaded up front, so a language switch only needs a repaint to exchange
    // them.
    const auto& res = platform::Resources::global();
    m_bmpModeCn = res.bitmap(kModeViewCn, platform::Language::Chinese);
    m_bmpModeEn = res.bitmap(kModeViewEn, platform::Language::English);
    m_bmpCover = res.bitmap(kCover, platform::languageFor(ChineseUi != 0));
    // Stays 0 unless OnAdvanced gets through the login, so it tells how the dialog ended.
    m_nLogin = 0;
    m_nSelectedMode = 0;
    // The Chinese mode view sets the window size for every background; paintEvent draws them
    // unscaled from the top left corner.
    setFixedSize(m_bmpModeCn.size());

    // Must run before ShowControls: it clears the check of every button, and ShowControls then
    // sets the language button's check from ChineseUi. In the other order that check would be
    // lost.
    SetupButtons();
    ApplyStandAloneWindowStyle(this);
    ShowControls();
    setKeyFilter(true);
    return true;
}

void CAddSet_Dlg::SetupButtons() {
    SetFaces(m_btnLanguage, kLanguage);
    SetLanguageFaces();
    // The numbered buttons look the same in both languages, so they get their faces here once:
    // button 5 (i = 4) takes 900 unlit and 910 lit.
    for (int i = kWordedModes; i < kShownModes; ++i)
        SetModeFaces(m_btnMode[static_cast<std::size_t>(i)], kModeCn + i, kModeLitCn + i);
    SetFaces(m_btnMinimize, kMinimize);
    SetFaces(m_btnClose, kClose);
    for (CBitButton* b : {m_btnLanguage, m_btnConnect, m_btnReturn, m_btnAdvanced,
                          m_btnModeSelection, m_btnMinimize, m_btnClose})
        if (b) b->SetCheck(0);
    for (CBitButton* b : m_btnMode)
        if (b) b->SetCheck(0);
}

// Holds just the faces that depend on the language, so that OnLanguage can call it again without
// clearing which mode is lit. Button 2 (i = 1) takes 897 and 907 in Chinese, 917 and 921 in
// English.
void CAddSet_Dlg::SetLanguageFaces() {
    const bool cn = ChineseUi != 0;
    SetFaces(m_btnConnect, cn ? kConnectCn : kConnectEn);
    SetFaces(m_btnReturn, cn ? kReturnCn : kReturnEn);
    for (int i = 0; i < kWordedModes; ++i)
        SetModeFaces(m_btnMode[static_cast<std::size_t>(i)], (cn ? kModeCn : kModeEn) + i,
                     (cn ? kModeLitCn : kModeLitEn) + i);
    SetFaces(m_btnAdvanced, cn ? kAdvancedCn : kAdvancedEn);
    SetFaces(m_btnModeSelection, cn ? kModeSelectionCn : kModeSelectionEn);
}

// The two groups are always opposites: mode buttons and return in the mode view, advanced, mode
// selection and language on the cover. Connect, minimize and close are left alone here, whichever
// view is on.
void CAddSet_Dlg::ShowControls() {
    const int modeView = m_nViewFlag ? CBitButton::SW_SHOW : CBitButton::SW_HIDE;
    const int coverView = m_nViewFlag ? CBitButton::SW_HIDE : CBitButton::SW_SHOW;
    for (int i = 0; i < kShownModes; ++i)
        if (CBitButton* b = m_btnMode[static_cast<std::size_t>(i)]) b->ShowWindow(modeView);
    if (m_btnReturn) m_btnReturn->ShowWindow(modeView);
    for (CBitButton* b : {m_btnAdvanced, m_btnModeSelection, m_btnLanguage})
        if (b) b->ShowWindow(coverView);
    if (m_btnLanguage) m_btnLanguage->SetCheck(ChineseUi);
}

// Takes an index from 0; a negative one only puts the light out. The old button is cleared first,
// so lighting the same mode again ends with it lit. With m_nSelectedMode at 2, LightMode(4) clears
// button 3 and checks button 5. After LightMode(-1) the old index is kept, and clearing that
// button once more changes nothing.
void CAddSet_Dlg::LightMode(int index) {
    if (CBitButton* lit = ModeButton(m_nSelectedMode + 1)) lit->SetCheck(0);
    if (index < 0) return;
    m_nSelectedMode = index;
    if (CBitButton* b = ModeButton(index + 1)) b->SetCheck(1);
}

// ---- messages --------------------------------------------------------------------------------

bool CAddSet_Dlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    // Mode buttons have consecutive ids, the same numbering onInitDialog binds them with:
    // IdFirstMode + 2 is button 3.
    if (id >= static_cast<unsigned>(IdFirstMode) &&
        id < static_cast<unsigned>(IdFirstMode + kModeCount)) {
        OnModeButton(static_cast<int>(id) - IdFirstMode + 1);
        return true;
    }
    switch (id) {
        case IdConnect:
            OnConnect();
            return true;
        case IdMinimize:
            OnMinimize();
            return true;
        case IdClose:
            OnClose();
            return true;
        case IdAdvanced:
            OnAdvanced();
            return true;
        case IdModeSelection:
            OnModeSelection();
            return true;
        case IdReturn:
            OnReturn();
            return true;
        case IdLanguage:
            OnLanguage();
            return true;
        default:
            return Dialog::onCommand(id, code, lParam);
    }
}

void CAddSet_Dlg::onCancel() {
    // The window manager's close acts as the close button does.
    OnClose();
}

LRESULT CAddSet_Dlg::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_DEVICE_OUTPUTS_READ:
            // wParam carries the slot number, counted from 1.
            OnOutputsRead(static_cast<int>(wParam));
            return 0;
        case WM_LINK_FAILED:
            OnLinkFailed();
            return 0;
        default:
            return Dialog::onMessage(msg, wParam, lParam);
    }
}

bool CAddSet_Dlg::preTranslateKey(QKeyEvent* event) {
    return holdDialogKeys(event);
}

void CAddSet_Dlg::paintEvent(QPaintEvent* event) {
    Dialog::paintEvent(event);
    QPainter painter(this);
    // The cover has one picture, while the mode view follows ChineseUi at each repaint.
    const QPixmap& back = m_nViewFlag ? (ChineseUi ? m_bmpModeCn : m_bmpModeEn) : m_bmpCover;
    painter.drawPixmap(0, 0, back);
}

void CAddSet_Dlg::mousePressEvent(QMouseEvent* event) {
    // A press anywhere on the background drags the window, which has no caption.
    if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    Dialog::mousePressEvent(event);
}

// ---- handlers --------------------------------------------------------------------------------

void CAddSet_Dlg::OnModeButton(int n) {
    if (!m_pView || !m_pView->IsConnected()) {
        platform::AfxMessageBox(
            ChineseUi
                ? QStringLiteral("连接失败  请检查USB线缆是否插好或重启计算机和设备后再尝试连接!")
                : QStringLiteral("Connection failure!"),
            platform::MB_OK, 0);
        return;
    }
    // Only memories 1-6 exist; the buttons beyond them (which have no faces) recall nothing.
    if (n < 1 || n > PresetMemoryCount) return;
    // Memories count from 1, LightMode from 0.
    m_pView->ReadPresetFromDevice(n, 0);
    LightMode(n - 1);
}

void CAddSet_Dlg::OnOutputsRead(int slot) {
    // A slot outside the buttons is ignored and leaves the present light as it is, where
    // LightMode(-1) would put it out.
    if (slot < 1 || slot > kModeCount) return;
    LightMode(slot - 1);
}

void CAddSet_Dlg::OnConnect() {
    // The check shows the state ToggleConnection returns, not the click itself, so a failed
    // attempt leaves the button unchecked. Without a view the link counts as down.
    const bool linked = m_pView && m_pView->ToggleConnection();
    if (m_btnConnect) m_btnConnect->SetCheck(linked ? 1 : 0);
    if (!linked) LightMode(-1);
}

// Brings the window to the same state as a disconnect through OnConnect: connect button unchecked
// and no mode lit.
void CAddSet_Dlg::OnLinkFailed() {
    if (m_btnConnect) m_btnConnect->SetCheck(0);
    LightMode(-1);
}

void CAddSet_Dlg::OnMinimize() {
    showMinimized();
}

void CAddSet_Dlg::OnClose() {
    // While the progress window shows, a close request is dropped, also one that comes from the
    // window manager through onCancel.
    if (m_pView && m_pView->IsProgressShowing()) return;
    if (m_pView) m_pView->CloseProgressWindow();
    endDialog(platform::IDCANCEL);
}

void CAddSet_Dlg::OnModeSelection() {
    m_nViewFlag = 1;
    ShowControls();
    // ShowControls changes only the buttons; the repaint brings in the background that belongs to
    // the new flag.
    update();
}

void CAddSet_Dlg::OnReturn() {
    m_nViewFlag = 0;
    ShowControls();
    update();
}

void CAddSet_Dlg::OnLanguage() {
    // Flipped first, because the button check, SetLanguageFaces and the next paint all read it.
    ChineseUi = ChineseUi ? 0 : 1;
    if (m_btnLanguage) m_btnLanguage->SetCheck(ChineseUi);
    SetLanguageFaces();
    if (m_pView) m_pView->ApplyLanguage();
    update();
}

void CAddSet_Dlg::OnAdvanced() {
    CAdd_PW_Dlg login(this);
    login.doModal();
    // Any other result leaves this dialog open as it was.
    if (login.m_nResult != 1) return;
    // Set before endDialog, so the flag is in place when the dialog ends.
    m_nLogin = 1;
    endDialog(platform::IDOK);
}
