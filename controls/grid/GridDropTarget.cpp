/*
 * Connects Qt's drag and drop events to the drag handlers of one grid. Register installs the
 * object as an event filter on the grid, and Revoke takes it off again. In between, eventFilter
 * turns each drag event into key flags, a point and a drop effect, and passes them through the
 * On... methods, which forward to the grid only if the window is the registered one. The effect
 * answered last is kept in m_lastEffect, and it decides whether a later drop is carried out and as
 * what.
 */
#include "controls/grid/GridDropTarget.h"

#include "controls/grid/GridCtrl.h"
#include "controls/grid/VirtualKey.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

using namespace gridwin;
using platform::CPoint;

namespace {

// Enter and move events derive from QDropEvent, so this and pointOf serve all three kinds.
unsigned keyState(const QDropEvent* e) {
    return MouseKeyFlags(e->buttons(), e->modifiers());
}

CPoint pointOf(const QDropEvent* e) {
    // Qt gives a fractional position; toPoint rounds it to the nearest pixel, so 10.6 becomes 11.
    const QPoint p = e->position().toPoint();
    return {p.x(), p.y()};
}

Qt::DropAction actionOf(DROPEFFECT effect) {
    // Move wins if both bits are set; an effect with neither bit is ignored.
    if (effect & DROPEFFECT_MOVE) return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY) return Qt::CopyAction;
    return Qt::IgnoreAction;
}

// Tells Qt what the target would do with a drop here.
void answer(QDragMoveEvent* e, DROPEFFECT effect) {
    if (effect == DROPEFFECT_NONE) {
        e->setDropAction(Qt::IgnoreAction);
        e->ignore();
    } else {
        e->setDropAction(actionOf(effect));
        e->accept();
    }
}

}  // namespace

CGridDropTarget::CGridDropTarget() = default;

CGridDropTarget::~CGridDropTarget() {
    Revoke();
}

bool CGridDropTarget::Register(CGridCtrl* pGridCtrl) {
    // One target serves one grid at a time: a second call fails until Revoke.
    if (m_bRegistered || pGridCtrl == nullptr) return false;
    m_pGridCtrl = pGridCtrl;
    // Qt sends drag events only to widgets that accept drops, so without this the filter would see
    // none.
    m_pGridCtrl->setAcceptDrops(true);
    m_pGridCtrl->installEventFilter(this);
    m_bRegistered = true;
    return true;
}

void CGridDropTarget::Revoke() {
    // Makes repeated calls harmless, such as an explicit Revoke followed by the destructor.
    if (!m_bRegistered) return;
    m_bRegistered = false;
    if (m_pGridCtrl != nullptr) {
        m_pGridCtrl->removeEventFilter(this);
        m_pGridCtrl->setAcceptDrops(false);
    }
}

DROPEFFECT CGridDropTarget::OnDragEnter(QWidget* pWnd, const QMimeData* pDataObject,
                                        unsigned dwKeyState, CPoint point) {
    qDebug("In CGridDropTarget::OnDragEnter");
    Q_ASSERT(m_pGridCtrl != nullptr);
    // Q_ASSERT vanishes in release builds, so the null test is repeated here.
    if (m_pGridCtrl == nullptr || pWnd != m_pGridCtrl) return DROPEFFECT_NONE;
    return m_pGridCtrl->OnDragEnter(pDataObject, dwKeyState, point);
}

DROPEFFECT CGridDropTarget::OnDragOver(QWidget* pWnd, const QMimeData* pDataObject,
                                       unsigned dwKeyState, CPoint point) {
    Q_ASSERT(m_pGridCtrl != nullptr);
    if (m_pGridCtrl == nullptr || pWnd != m_pGridCtrl) return DROPEFFECT_NONE;
    return m_pGridCtrl->OnDragOver(pDataObject, dwKeyState, point);
}

bool CGridDropTarget::OnDrop(QWidget* pWnd, const QMimeData* pDataObject, DROPEFFECT dropEffect,
                             CPoint point) {
    qDebug("In CGridDropTarget::OnDrop");
    Q_ASSERT(m_pGridCtrl != nullptr);
    if (m_pGridCtrl == nullptr || pWnd != m_pGridCtrl) return false;
    return m_pGridCtrl->OnDrop(pDataObject, dropEffect, point);
}

void CGridDropTarget::OnDragLeave(QWidget* pWnd) {
    qDebug("In CGridDropTarget::OnDragLeave");
    Q_ASSERT(m_pGridCtrl != nullptr);
    if (m_pGridCtrl != nullptr && pWnd == m_pGridCtrl) m_pGridCtrl->OnDragLeave();
}

// Looks only at the Ctrl key and sets no DROPEFFECT_SCROLL, so eventFilter goes on to ask
// OnDragOver.
DROPEFFECT CGridDropTarget::OnDragScroll(QWidget* pWnd, unsigned dwKeyState, CPoint point) {
    Q_ASSERT(m_pGridCtrl != nullptr);
    if (m_pGridCtrl == nullptr || pWnd != m_pGridCtrl) return DROPEFFECT_NONE;
    return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

// Returning true keeps a drag event from the grid's own Qt handlers; other events pass through.
bool CGridDropTarget::eventFilter(QObject* watched, QEvent* e) {
    if (!m_bRegistered || watched != m_pGridCtrl) return false;
    QWidget* wnd = m_pGridCtrl;
    switch (e->type()) {
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(e);
            m_lastEffect = OnDragEnter(wnd, drag->mimeData(), keyState(drag), pointOf(drag));
            answer(drag, m_lastEffect);
            // The drag stays with the window even where nothing can be dropped yet, so that
            // moves over editable cells follow.
            drag->accept();
            return true;
        }
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(e);
            DROPEFFECT effect = OnDragScroll(wnd, keyState(drag), pointOf(drag));
            if ((effect & DROPEFFECT_SCROLL) == 0)
                effect = OnDragOver(wnd, drag->mimeData(), keyState(drag), pointOf(drag));
            m_lastEffect = effect;
            answer(drag, effect);
            return true;
        }
        case QEvent::DragLeave:
            m_lastEffect = DROPEFFECT_NONE;
            OnDragLeave(wnd);
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(e);
            const DROPEFFECT effect = m_lastEffect;
            // Reset before the drop is handled, so that no effect is carried over into the next
            // drag.
            m_lastEffect = DROPEFFECT_NONE;
            if (effect == DROPEFFECT_NONE) {
                // A refused drop ends the drag for the grid as if the pointer had left.
                OnDragLeave(wnd);
                drop->ignore();
                return true;
            }
            if (OnDrop(wnd, drop->mimeData(), effect, pointOf(drop))) {
                // The drag source learns from this action whether the data was moved or copied.
                drop->setDropAction(actionOf(effect));
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            return false;
    }
}
