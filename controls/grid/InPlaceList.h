#pragma once
// The in-place drop list of the combo grid: a combo box laid over a list-column cell, offering
// the column's texts. Like the in-place edit box it reports the chosen (or typed) text and the
// key that ended the edit to the grid (WM_NOTIFY GN_ENDLABELEDIT with a GridDispInfo) when it
// loses the focus, then closes and deletes itself. With the drop-down style the combo box has
// an edit field (CInPlaceListEdit); with the drop-down-list style only the list.
//
// Tab, Enter and Escape (which restores the cell's text) end the edit when released; the arrow
// and page keys move through the list, and end the edit only with Ctrl held. The grid keeps no
// pointer to the box: it owns itself from construction on.
#include "platform/Gdi.h"
#include "platform/Resources.h"

#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <cstdint>

class CInPlaceList;

// The edit field of the in-place list.
class CInPlaceListEdit : public QLineEdit {
    Q_OBJECT

public:
    // The control id the combo box gives its edit field.
    static constexpr unsigned kEditId = 1001;

    explicit CInPlaceListEdit(QWidget* parent = nullptr);
    ~CInPlaceListEdit() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    CInPlaceList* Owner() const;
};

class CInPlaceList : public QComboBox {
    Q_OBJECT

public:
    using CRect = platform::CRect;

    // Rows the dropped list shows.
    static constexpr int kVisibleRows = 4;

    // Creates the combo box over rect (the grid's client coordinates, as the grid gives cell
    // rectangles) with the style (CBS_DROPDOWN or CBS_DROPDOWNLIST), fills it with the texts,
    // widens it to the widest text when the cell is narrower, selects the first text that
    // begins with the initial text (any letter case; the initial text stays in the edit field
    // when none does), takes the focus and applies the first key: the mouse (1) or Enter put
    // the caret at the end, Backspace deletes the last character, the navigation keys select
    // the whole text, any other character replaces it. rect is widened in place, as the combo
    // box was.
    CInPlaceList(QWidget* pParent, CRect& rect, std::uint32_t dwStyle, unsigned nID, int nRow,
                 int nColumn, const QStringList& Items, const QString& sInitText,
                 unsigned nFirstChar);
    ~CInPlaceList() override;

    // Reports the combo box's text to the grid and closes the box (deleted once closed). Only
    // the first call reports.
    void EndEdit();

    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nCol; }
    int GetEndKey() const { return m_nEndKey; }
    unsigned GetCtrlId() const { return m_nID; }
    bool IsEnded() const { return m_bEnded; }
    // The width the dropped list is given.
    int GetDroppedWidth() const { return m_nDroppedWidth; }
    CInPlaceListEdit* GetEditField() const { return m_pEdit; }

protected:
    // The key handlers of the combo box; true when the key was taken.
    bool OnKeyDown(unsigned nChar, bool bCtrl);
    bool OnKeyUp(unsigned nChar);
    void OnKillFocus(QWidget* pNewWnd);

    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    friend class CInPlaceListEdit;

    // Whether the widget belongs to this combo box (its edit field, its dropped list).
    bool IsPartOf(const QWidget* w) const;
    // Hands the focus back to the grid, which ends the edit.
    void FocusGrid();
    // The typed character as the combo box takes it (WM_CHAR).
    void TypeChar(unsigned nChar);

    CInPlaceListEdit* m_pEdit = nullptr;  // owned by the combo box
    int m_nVisibleRows = kVisibleRows;
    QString m_strInitText;
    int m_nRow = -1;
    int m_nCol = -1;
    int m_nEndKey = 0;
    bool m_bArrowsEnd = false;
    std::uint32_t m_dwStyle = 0;
    unsigned m_nID = 0;
    int m_nDroppedWidth = 0;
    bool m_bEnded = false;
};
