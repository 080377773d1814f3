/*
 * Turns a flat tree widget into a display: left presses, double clicks and mouse moves end here,
 * while other buttons' presses still reach QTreeWidget.
 */
#include "controls/skin/JodeListCtrl.h"

#include <QMouseEvent>

CJodeListCtrl::CJodeListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setMouseTracking(false);
}

CJodeListCtrl::~CJodeListCtrl() = default;

void CJodeListCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Accepted without the base call, the press neither selects nor passes to the parent.
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void CJodeListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CJodeListCtrl::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}
