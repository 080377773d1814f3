#pragma once
// The combo grid: a grid in which a column may carry a list of allowed texts. A cell of such a
// list column (below the fixed rows) only ever holds one of those texts, whichever way a text
// reaches it (the program, an edit, the Delete key, a paste), and editing it opens a drop list
// (CInPlaceList) in place of the edit box. The processor preset dialog's grid is one, with no
// list column.
#include "controls/grid/GridCtrl.h"

#include <QStringList>

#include <vector>

class CComboGridCtrl : public CGridCtrl {
    Q_OBJECT

public:
    explicit CComboGridCtrl(QWidget* parent = nullptr);
    ~CComboGridCtrl() override;

    // Gives the column a list (a copy of the texts, in their order); a later list for the same
    // column replaces it. False for a fixed column. Columns beyond the current count are taken.
    bool SetColumnCombo(int nColIndex, const QStringList& Strings);
    // The combo-box style of the next drop lists: CBS_DROPDOWN (an edit field, the default) or
    // CBS_DROPDOWNLIST.
    void SetComboStyle(std::uint32_t dwStyle) { m_nComboStyle = dwStyle; }
    std::uint32_t GetComboStyle() const { return m_nComboStyle; }

    // Stores the text when the cell may take it: any text in a fixed row or a column without
    // list, else only a text equal (letter case included) to one of the column's texts.
    bool SetItemText(int nRow, int nCol, const QString& str) override;
    // The base setter, whose text passes the same check; a refused text changes nothing of the
    // cell, not even the other fields of the record.
    bool SetItem(const GridItemInfo* pItem) override;
    // Stores the column's text at the index; false without a list or for an index outside it.
    bool SetItemListIndex(int nRow, int nCol, int nIndex);
    // The position of the column's list among the lists, or -1.
    int FindColumnList(int nColIndex) const;
    // The column's texts (empty without a list).
    QStringList GetColumnList(int nColIndex) const;

    void CreateInPlaceEditControl(const CRect& rect, std::uint32_t dwStyle, unsigned nID, int nRow,
                                  int nCol, const QString& text, unsigned nChar) override;

private:
    struct ColumnList {
        int nColIndex = 0;
        QStringList Strings;
    };

    // Whether the cell takes the text by its column's list.
    bool IsTextAllowed(int nRow, int nCol, const QString& str) const;

    std::vector<ColumnList> m_ColumnLists;
    std::uint32_t m_nComboStyle = platform::CBS_DROPDOWN;
};
