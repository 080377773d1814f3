/*
 * Asks for a code and ends the dialog with IDOK only when the typed text equals AccessCode.
 * onInitDialog binds the controls, sizes the window to its background picture and puts the focus
 * in the code edit. From there onOK compares the text, records the outcome in m_nResult and either
 * ends the dialog or returns the focus to the edit. The window style is a free function, so
 * another stand-alone panel can share it.
 */
#include "dialogs/Add_PW_Dlg.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/PassWordEdit.h"
#include "model/Globals.h"
#include "platform/AfxMessageBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace {

struct Faces {
    int normal, hover, pressed;
};
constexpr Faces kLoginCn{940, 941, 941};
constexpr Faces kLoginEn{942, 943, 943};
constexpr Faces kMinimize{934, 935, 935};
constexpr Faces kClose{944, 944, 944};

void SetFaces(CBitButton* button, const Faces& f) {
    if (!button) return;
    button->SetBitmaps(f.normal, f.hover, f.pressed);
    button->SetCheck(0);
}

}  // namespace

// setWindowFlags replaces the whole flag set and, in Qt, hides a window that is already visible.
// Call this before the window is shown, or show it again afterwards.
void ApplyStandAloneWindowStyle(QWidget* window) {
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowMaximizeButtonHint);
    window->setWindowTitle(WindowTitle);
}

CAdd_PW_Dlg::CAdd_PW_Dlg(QWidget* parent)
    : Dialog(IDD, parent, platform::languageFor(ChineseUi != 0)) {}

CAdd_PW_Dlg::~CAdd_PW_Dlg() = default;

bool CAdd_PW_Dlg::onInitDialog() {
    m_btnClose = bind<CBitButton>(IdClose);
    m_btnMinimize = bind<CBitButton>(IdMinimize);
    m_edCode = bind<CPassWordEdit>(IdCode);
    m_btnLogin = bind<CBitButton>(IdLogin);

    m_bmpBackground =
        platform::Resources::global().bitmap(kBackground, platform::languageFor(ChineseUi != 0));
    setFixedSize(m_bmpBackground.size());

    m_nResult = 0;
    if (m_edCode) {
        m_edCode->SetLimitText(kCodeLength);
        m_edCode->SetWindowText(QString());
    }
    SetFaces(m_btnLogin, ChineseUi ? kLoginCn : kLoginEn);
    SetFaces(m_btnMinimize, kMinimize);
    SetFaces(m_btnClose, kClose);

    ApplyStandAloneWindowStyle(this);
    setKeyFilter(true);
    if (m_edCode) m_edCode->editControl()->setFocus(Qt::OtherFocusReason);
    return false;
}

void CAdd_PW_Dlg::onOK() {
    const QString code = m_edCode ? m_edCode->GetWindowText() : QString();
    if (code == AccessCode) {
        m_nResult = 1;
        endDialog(platform::IDOK);
        return;
    }
    // A refusal leaves the typed text in the edit and does not call endDialog, so the user can
    // correct the code.
    m_nResult = 0;
    platform::AfxMessageBox(
        ChineseUi ? QStringLiteral("密码错误!") : QStringLiteral("Password error!"),
        platform::MB_OK, 0);
    if (m_edCode) m_edCode->editControl()->setFocus(Qt::OtherFocusReason);
}

bool CAdd_PW_Dlg::onCommand(unsigned id, unsigned code, platform::LPARAM lParam) {
    switch (id) {
        case IdMinimize:
            OnMinimize();
            return true;
        case IdClose:
            OnClose();
            return true;
        // The login button has the id IDOK and is left to the base class here.
        default:
            return Dialog::onCommand(id, code, lParam);
    }
}

void CAdd_PW_Dlg::OnMinimize() {
    showMinimized();
}

void CAdd_PW_Dlg::OnClose() {
    onCancel();
}

bool CAdd_PW_Dlg::preTranslateKey(QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    // The focus sits on the line edit inside the CPassWordEdit, so that inner widget is compared,
    // not the wrapper. With the focus elsewhere, Enter is not taken here.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_edCode &&
        QApplication::focusWidget() == m_edCode->editControl()) {
        onOK();
        return true;
    }
    return false;
}

void CAdd_PW_Dlg::paintEvent(QPaintEvent* event) {
    Dialog::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_bmpBackground);
}
