#pragma once
// A report-style list in which every cell can have its own text and background colour. Colours
// are kept as records (row, column, text, background); several may name one cell and the one
// added last wins. Records of a deleted row go with it, while records of later rows keep their
// row numbers (their colours move down one row on screen). The columns cannot be resized by
// dragging the header dividers.
//
// User-interface thread only.
#include "platform/Gdi.h"

#include <QTreeWidget>

#include <vector>

class CColorListCtrl : public QTreeWidget {
    Q_OBJECT

public:
    using COLORREF = platform::COLORREF;

    struct CellColor {
        int item = -1;
        int subItem = -1;
        QColor text;
        QColor background;
    };

    explicit CColorListCtrl(QWidget* parent = nullptr);
    ~CColorListCtrl() override;

    void SetCellColor(int item, int subItem, COLORREF text, COLORREF background);
    // One record per column of the header.
    void SetRowColor(int item, COLORREF text, COLORREF background);
    void ClearColors();
    void DeleteAllRows();
    // True when the row existed; its colour records go with it.
    bool DeleteRow(int item);

    // The colours a cell is drawn with: the system window colours, then every matching record in
    // the order they were added.
    QColor CellTextColor(int item, int subItem) const;
    QColor CellBackground(int item, int subItem) const;
    int ColorRecordCount() const { return static_cast<int>(m_colors.size()); }

private:
    std::vector<CellColor> m_colors;
};
