/*
 * Paints one of two pictures depending on whether the cell's output is the current one, and
 * handles the mouse and keys a cell receives. The shortcut keys take a round trip: preTranslateKey
 * posts a message to the cell itself, and onMessage ends it there. The picture is chosen at paint
 * time from CurrentOutputIndex, so a change of output shows at the next repaint.
 */
#include "panels/RouteMixCom.h"

#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "panels/RoutePanelMessages.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

CRouteMixCom::CRouteMixCom(QWidget* parent)
    : Dialog(IDD, parent, platform::languageFor(ChineseUi != 0)) {}

CRouteMixCom::~CRouteMixCom() = default;

bool CRouteMixCom::onInitDialog() {
    setKeyFilter(true);
    // False keeps create() from moving the keyboard focus.
    return false;
}

// The language is read at the call, so after a language switch the pictures stay as they were
// until this is called again.
void CRouteMixCom::LoadBitmaps(int normalId, int selectedId) {
    const auto lang = platform::languageFor(ChineseUi != 0);
    m_bmpNormal = platform::Resources::global().bitmap(normalId, lang);
    m_bmpSelected = platform::Resources::global().bitmap(selectedId, lang);
    update();
}

void CRouteMixCom::OnLButtonDown(const QPoint&) {
    if (m_nChannel != CurrentOutputIndex) m_bPressed = 0;
}

bool CRouteMixCom::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                OnLButtonDown(static_cast<QMouseEvent*>(event)->position().toPoint());
                setFocus(Qt::MouseFocusReason);
            }
            break;
        case QEvent::MouseMove:
            if (!m_ToolTip.isEmpty())
                QToolTip::showText(static_cast<QMouseEvent*>(event)->globalPosition().toPoint(),
                                   m_ToolTip, this);
            break;
        default:
            break;
    }
    // Handled events still go to the base class, so its own mouse handling is kept.
    return Dialog::event(event);
}

bool CRouteMixCom::preTranslateKey(QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = event->key();
    if (event->modifiers() & Qt::ControlModifier) {
        if (key == Qt::Key_C) postMessage(WM_COPY_CHANNEL, 0, 0);
        if (key == Qt::Key_V) postMessage(WM_PASTE_CHANNEL, 0, 0);
    }
    // The focus returns to the cell itself, but the key is not consumed: Enter and Escape may go
    // on to the dialog's commands, where the empty onOK and onCancel keep the cell open.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
        key == Qt::Key_Tab)
        setFocus(Qt::OtherFocusReason);
    return false;
}

platform::LRESULT CRouteMixCom::onMessage(unsigned msg, platform::WPARAM wParam,
                                          platform::LPARAM lParam) {
    // Copy and paste of a channel are not offered on the cells.
    if (msg == WM_COPY_CHANNEL || msg == WM_PASTE_CHANNEL) return 0;
    return Dialog::onMessage(msg, wParam, lParam);
}

void CRouteMixCom::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap& picture = m_nChannel == CurrentOutputIndex ? m_bmpSelected : m_bmpNormal;
    // A cell whose picture is not loaded draws nothing.
    if (!picture.isNull()) painter.drawPixmap(0, 0, picture);
}
