#pragma once
// A list that ignores the left mouse button and mouse moves: clicking selects nothing, dragging
// marks nothing. The program changes its selection; the user only looks.
//
// User-interface thread only.
#include <QTreeWidget>

class CJodeListCtrl : public QTreeWidget {
    Q_OBJECT

public:
    explicit CJodeListCtrl(QWidget* parent = nullptr);
    ~CJodeListCtrl() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
