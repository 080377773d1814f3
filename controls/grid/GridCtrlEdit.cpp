// Editing a cell in place: starting the edit, making the editor and storing its text.
#include "controls/grid/GridCtrl.h"
#include "controls/grid/InPlaceEdit.h"

using platform::CRect;

void CGridCtrl::OnEditCell(int nRow, int nCol, unsigned nChar) {
    // There is nothing to scroll to without a cell (typing into a grid without a focus cell).
    if (!IsValid(nRow, nCol)) return;
    EnsureVisible(nRow, nCol);
    if (!IsCellEditable(nRow, nCol) || !IsCellVisible(nRow, nCol)) return;

    CRect rect;
    if (!GetCellRect(nRow, nCol, &rect)) return;
    NotifyOwner(nRow, nCol, GN_BEGINLABELEDIT);

    GridItemInfo item;
    item.mask = GIF_TEXT | GIF_FORMAT;
    item.row = nRow;
    item.col = nCol;
    if (!GetItem(&item)) return;

    std::uint32_t style = platform::ES_LEFT;
    if (item.format & platform::DT_RIGHT)
        style = platform::ES_RIGHT;
    else if (item.format & platform::DT_CENTER)
        style = platform::ES_CENTER;
    CreateInPlaceEditControl(rect, style, IDC_INPLACE_EDIT, nRow, nCol, item.text, nChar);
}

void CGridCtrl::CreateInPlaceEditControl(const CRect& rect, std::uint32_t dwStyle, unsigned nID,
                                         int nRow, int nCol, const QString& text, unsigned nChar) {
    // The editor owns itself: it closes and deletes itself once it has reported its text.
    new CInPlaceEdit(this, rect, dwStyle, nID, nRow, nCol, text, nChar);
}

void CGridCtrl::OnEndEditCell(int nRow, int nCol, const QString& str) {
    // An edit of a cell that has gone meanwhile leaves the grid unmodified.
    if (!GetCell(nRow, nCol)) return;
    const bool changed = GetItemText(nRow, nCol) != str;
    // A text the cell refuses (a derived grid's text check) leaves the cell unmodified too.
    if (SetItemText(nRow, nCol, str) && changed) SetModified(true, nRow, nCol);
}
