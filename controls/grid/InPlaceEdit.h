#pragma once
// The in-place edit box: laid exactly over a grid cell, it takes the typed text and, when it
// loses the keyboard focus, reports the text and the key that ended the edit to the grid
// (WM_NOTIFY GN_ENDLABELEDIT with a GridDispInfo), then closes and deletes itself. Tab, Enter,
// Escape (which restores the text the cell had) and, with Ctrl or when the edit was not started
// by the mouse, the navigation keys end it; the box takes at most 8 bytes of text (in the
// device's GB2312 encoding) and widens as the text grows, up to the grid's right edge.
//
// The grid keeps no pointer to the box: it owns itself from construction on.
#include "platform/Gdi.h"
#include "platform/Resources.h"

#include <QLineEdit>
#include <QString>

#include <cstdint>

class CInPlaceEdit : public QLineEdit {
    Q_OBJECT

public:
    using CRect = platform::CRect;

    // The most bytes the box takes (EM_LIMITTEXT).
    static constexpr std::size_t kTextLimit = 8;

    // Creates the box over rect (the grid's client coordinates, right and bottom inclusive as
    // the grid gives cell rectangles) as a child of pParent with the id, shows it with the
    // initial text, takes the focus and applies the first character: the mouse (VK_LBUTTON) or
    // Enter put the caret at the end, Backspace deletes the last character, Tab and the
    // characters 0x20 to 0x28 select the whole text, any other character replaces the text.
    CInPlaceEdit(QWidget* pParent, const CRect& rect, std::uint32_t dwStyle, unsigned nID, int nRow,
                 int nColumn, const QString& sInitText, unsigned nFirstChar);
    ~CInPlaceEdit() override;

    // Reports the text to the grid and closes the box (it is deleted once closed). Only the
    // first call reports.
    void EndEdit();

    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nCol; }
    unsigned GetEndKey() const { return m_nEndKey; }
    unsigned GetCtrlId() const { return m_nID; }
    // The box's rectangle in the grid (right and bottom exclusive).
    CRect GetEditRect() const { return CRect::fromQRect(geometry()); }
    bool IsEnded() const { return m_bEnded; }

    // What the dialog manager should pass to the box: every key.
    unsigned OnGetDlgCode() const;

protected:
    // The WM_KEYDOWN and WM_CHAR handlers; true when the key was taken (not passed on to the
    // edit box's own handling).
    bool OnKeyDown(unsigned nChar);
    void OnChar(unsigned nChar);
    void OnKillFocus(QWidget* pNewWnd);

    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // Ends the edit by handing the focus back to the grid.
    void FocusGrid();
    // Grows the box to fit its text and two blanks, no further than the grid's right edge.
    void Widen();
    // Runs an edit of the text and takes it back when it would exceed the byte limit.
    template <typename Edit>
    void Limited(Edit edit);

    int m_nRow = -1;
    int m_nCol = -1;
    QString m_strInitText;
    unsigned m_nEndKey = 0;
    bool m_bArrowsEnd = false;
    CRect m_rcCell;  // right and bottom exclusive
    unsigned m_nID = 0;
    bool m_bCtrlDown = false;
    bool m_bEnded = false;
};
