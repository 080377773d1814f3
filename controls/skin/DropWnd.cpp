#include "controls/skin/DropWnd.h"

#include "controls/skin/ControlMessages.h"
#include "controls/skin/DropList.h"
#include "platform/DialogItem.h"

#include <QCoreApplication>
#include <QCursor>
#include <QHideEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <QWheelEvent>

using namespace platform;

CDropWnd::CDropWnd(QWidget* owner)
    : Window(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // It sees the moves over its owner too (for the owner's hover and mouse-over report).
    setMouseTracking(true);
}

CDropWnd::~CDropWnd() = default;

bool CDropWnd::Create(Window* owner, int id) {
    if (owner == nullptr || m_pList != nullptr) return false;
    m_pOwner = owner;
    m_nId = id;
    m_pList = new CDropList(this);
    m_pList->setGeometry(rect());
    m_pList->show();
    // The list is what takes the keyboard while the popup is open.
    setFocusProxy(m_pList);
    connect(m_pList, &CDropList::focusLost, this, [this] {
        // A list that loses the focus hides its popup, unless the popup itself is going away.
        if (isVisible()) HidePopup();
    });
    return true;
}

void CDropWnd::HidePopup() {
    m_nShowStatus = 0;
    hide();
}

void CDropWnd::ShowAt(const QRect& screenRect) {
    setGeometry(screenRect);
    m_nShowStatus = 0;
    show();
    if (m_pList) m_pList->setFocus(Qt::PopupFocusReason);
}

// ---- messages -----------------------------------------------------------------------------------

LRESULT CDropWnd::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && LOWORD(wParam) == static_cast<unsigned>(CDropList::ListId))
        return onCommandFromList(HIWORD(wParam)) ? 1 : 0;
    return Window::onMessage(msg, wParam, lParam);
}

bool CDropWnd::onCommandFromList(unsigned code) {
    if (code != LBN_SELCHANGE || m_pList == nullptr) return false;
    choose();
    return true;
}

void CDropWnd::choose() {
    // A heading only groups the entries below it: choosing it keeps the list open.
    const DropListItem* current = m_pList->CurrentItem();
    if (current != nullptr && current->heading) return;

    // Where the pointer is: for a click, where it was released; for a key, where it stands now.
    const QPoint pointer = m_pList->SelectionPointer().value_or(QCursor::pos());
    const QRect popupRect = frameGeometry();
    HidePopup();

    const int index = m_pList->GetCurSel();
    if (!popupRect.contains(pointer) || index < 0 || index >= m_pList->GetCount()) {
        // Not a choice made at the list: put back what was chosen before.
        m_pList->SetCurSel(m_pList->GetSelIndex());
        return;
    }
    if (m_pOwner) m_pOwner->sendMessage(WM_DROPLIST_SELECT, static_cast<WPARAM>(index), 0);
}

// ---- Qt events ----------------------------------------------------------------------------------

void CDropWnd::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    // The list fills the whole popup.
    if (m_pList) m_pList->setGeometry(rect());
}

void CDropWnd::showEvent(QShowEvent* event) {
    // Shown by the system on behalf of another window (its owner restored, say): remembered, so
    // that a press on the owner only takes it down.
    m_nShowStatus = event->spontaneous() ? 1 : 0;
    Window::showEvent(event);
}

void CDropWnd::hideEvent(QHideEvent* event) {
    m_nShowStatus = event->spontaneous() ? 1 : 0;
    Window::hideEvent(event);
}

void CDropWnd::mousePressEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    if (!rect().contains(event->position().toPoint()) && m_pOwner && m_pOwner->isVisible() &&
        QRect(m_pOwner->mapToGlobal(QPoint(0, 0)), m_pOwner->size()).contains(global)) {
        // A press on the owner is the owner's: it closes the popup itself. Qt is kept from
        // passing the press on once more after the popup has gone.
        setAttribute(Qt::WA_NoMouseReplay);
        QMouseEvent press(QEvent::MouseButtonPress, m_pOwner->mapFromGlobal(global), global,
                          event->button(), event->buttons(), event->modifiers());
        QCoreApplication::sendEvent(m_pOwner.data(), &press);
        return;
    }
    setAttribute(Qt::WA_NoMouseReplay, false);
    // Outside: Qt closes the popup and passes the press on to the window under the pointer.
    Window::mousePressEvent(event);
}

void CDropWnd::mouseMoveEvent(QMouseEvent* event) {
    // While the popup is open it sees every move; those over the owner are the owner's.
    const QPoint global = event->globalPosition().toPoint();
    if (m_pOwner && !rect().contains(event->position().toPoint()) && m_pOwner->isVisible() &&
        QRect(m_pOwner->mapToGlobal(QPoint(0, 0)), m_pOwner->size()).contains(global)) {
        QMouseEvent move(QEvent::MouseMove, m_pOwner->mapFromGlobal(global), global, Qt::NoButton,
                         event->buttons(), event->modifiers());
        QCoreApplication::sendEvent(m_pOwner.data(), &move);
        return;
    }
    Window::mouseMoveEvent(event);
}

void CDropWnd::wheelEvent(QWheelEvent* event) {
    event->accept();
}
