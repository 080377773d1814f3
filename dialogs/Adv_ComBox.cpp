/*
 * Wraps a QComboBox that serves only as the look of a drop-down: an event filter takes its mouse
 * button, wheel and key presses first, and a left press becomes a WM_COMMAND to the parent window.
 */
#include "dialogs/Adv_ComBox.h"

#include <QComboBox>
#include <QMouseEvent>

CAdv_ComBox::CAdv_ComBox(QWidget* parent) : Window(parent), m_box(new QComboBox(this)) {
    m_box->installEventFilter(this);
    m_box->setFocusPolicy(Qt::NoFocus);
}

CAdv_ComBox::~CAdv_ComBox() = default;

void CAdv_ComBox::OnLButtonDown() {
    if (platform::Window* parent = parentWindow())
        parent->sendMessage(platform::WM_COMMAND,
                            platform::MAKEWPARAM(static_cast<unsigned>(kSourceMenuCommand), 0),
                            reinterpret_cast<platform::LPARAM>(this));
}

bool CAdv_ComBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_box) {
        switch (event->type()) {
            // Other mouse buttons are swallowed without a command. Qt reports the second press of
            // a double click as MouseButtonDblClick, so a double click sends one command.
            case QEvent::MouseButtonPress:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) OnLButtonDown();
                return true;
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
                return true;  // the box's own list never opens
            default:
                break;
        }
    }
    return Window::eventFilter(watched, event);
}

void CAdv_ComBox::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    m_box->setGeometry(rect());
}
