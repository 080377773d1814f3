/*
 * Fits a frame to its parent on request and keeps the view at the frame's top left.
 */
#include "shell/ChildFrm.h"

#include "shell/LTM372View.h"

#include <QResizeEvent>

CChildFrame::CChildFrame(QWidget* mainFrame) : platform::Window(mainFrame) {
    setGeometry(0, 0, FrameWidth, FrameHeight);
}

CChildFrame::~CChildFrame() = default;

void CChildFrame::SetView(CLTM372View* view) {
    m_pView = view;
    if (!view) return;
    // Qt hides a widget that gets a new parent, so a view added to a visible frame needs show().
    view->setParent(this);
    view->move(0, 0);
}

void CChildFrame::ShowMaximized() {
    if (QWidget* main = parentWidget()) setGeometry(main->rect());
    show();
}

void CChildFrame::resizeEvent(QResizeEvent* event) {
    platform::Window::resizeEvent(event);
    // The form fills the frame; it never grows beyond its template.
    if (m_pView) m_pView->move(0, 0);
}
