/*
 * Show starts a timer on the hidden window and then blocks in the message box; the tick arrives
 * while the box is open, passes through HiddenWindow to OnTimer and ends in PressEnter. Without a
 * hidden window there is no timer, and the box waits for the user.
 */
#include "controls/value/MsgBox.h"

#include "platform/AfxMessageBox.h"

#include <QApplication>
#include <QKeyEvent>

class CMsgBox::HiddenWindow : public platform::Window {
public:
    HiddenWindow(CMsgBox* owner, QWidget* parent) : Window(parent), m_owner(owner) {
        setObjectName(CMsgBox::kWindowName);
        setCtrlId(CMsgBox::kControlId);
        setGeometry(0, 0, 0, 0);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_DontShowOnScreen);
        hide();
    }
    CMsgBox* m_owner;

protected:
    void onTimer(unsigned id) override { m_owner->OnTimer(id); }
};

CMsgBox::CMsgBox() = default;

CMsgBox::CMsgBox(QWidget* parent) {
    Create(parent);
}

CMsgBox::~CMsgBox() {
    // The parent may have deleted the window already; the QPointer is then null and the delete
    // does nothing.
    delete m_wnd.data();
}

void CMsgBox::Create(QWidget* parent) {
    if (m_bCreated) return;
    // A null parent makes no window but still uses up the one creation.
    if (parent) m_wnd = new HiddenWindow(this, parent);
    m_bCreated = 1;
}

platform::Window* CMsgBox::GetHiddenWindow() const {
    return m_wnd.data();
}

void CMsgBox::Show(QString text) {
    if (m_wnd) m_wnd->setTimer(kTimerId, kDelayMs);
    platform::AfxMessageBox(text, platform::MB_OK, 0);
    // Checked again because the window can go with its parent while the box is open.
    if (m_wnd) m_wnd->killTimer(kTimerId);
}

void CMsgBox::PressEnter() {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeModalWidget();
    if (!target) target = QApplication::activeWindow();
    if (!target) return;
    // The press may close and delete the window it went to.
    const QPointer<QWidget> guard(target);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(target, &press);
    if (!guard) return;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(guard.data(), &release);
}

void CMsgBox::OnTimer(unsigned) {
    // One press per Show: the timer goes with its first tick.
    if (m_wnd) m_wnd->killTimer(kTimerId);
    PressEnter();
}
