#pragma once
// The grid's drop target: registered on the grid's window, it takes Qt's drag events there and
// hands them to the grid's drag handlers (CGridCtrl::OnDragEnter, OnDragOver, OnDragLeave,
// OnDrop), answering the drag with the drop effect they give.
#include "controls/grid/GridNotify.h"
#include "platform/Gdi.h"

#include <QObject>

class CGridCtrl;
class QMimeData;
class QWidget;

class CGridDropTarget : public QObject {
    Q_OBJECT

public:
    using CPoint = platform::CPoint;
    using DROPEFFECT = gridwin::DROPEFFECT;

    CGridDropTarget();
    ~CGridDropTarget() override;
    CGridDropTarget(const CGridDropTarget&) = delete;
    CGridDropTarget& operator=(const CGridDropTarget&) = delete;

    // Makes the grid's window accept drops through this target. False when already registered
    // or without a grid.
    bool Register(CGridCtrl* pGridCtrl);
    // The window takes no more drops.
    void Revoke();
    bool IsRegistered() const { return m_bRegistered; }
    CGridCtrl* GetGrid() const { return m_pGridCtrl; }

    // The drag over pWnd, forwarded to the grid when pWnd is the grid's window.
    DROPEFFECT OnDragEnter(QWidget* pWnd, const QMimeData* pDataObject, unsigned dwKeyState,
                           CPoint point);
    DROPEFFECT OnDragOver(QWidget* pWnd, const QMimeData* pDataObject, unsigned dwKeyState,
                          CPoint point);
    bool OnDrop(QWidget* pWnd, const QMimeData* pDataObject, DROPEFFECT dropEffect, CPoint point);
    void OnDragLeave(QWidget* pWnd);
    // Asked before every move over the window: the grid never scrolls by itself under a drag,
    // so this only says what a drop would do.
    DROPEFFECT OnDragScroll(QWidget* pWnd, unsigned dwKeyState, CPoint point);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    CGridCtrl* m_pGridCtrl = nullptr;
    bool m_bRegistered = false;
    // What the last answer to the drag allowed; a drop after a refusal is refused.
    DROPEFFECT m_lastEffect = gridwin::DROPEFFECT_NONE;
};
