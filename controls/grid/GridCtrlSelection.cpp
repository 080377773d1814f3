// The focus cell, the selection and the keyboard. The focus cell is one cell or none; the
// selection is the set of cells whose state has GCS_SELECTED, mirrored in m_mapSelected.
#include "controls/grid/GridCtrl.h"

#include <algorithm>
#include <vector>

using namespace gridwin;

// ---- focus --------------------------------------------------------------------------------

CCellID CGridCtrl::SetFocusCellID(CCellID cell) {
    // The look of the focus cell, which depends on whether cells can be edited.
    const auto markFocused = [this](const CCellID& focus) {
        if (m_bEditEnabled)
            SetItemState(focus.row, focus.col, GetItemState(focus.row, focus.col) | GCS_FOCUSED);
        else  // shown as selected; only what the cell holds (read-only, modified) stays
            SetItemState(focus.row, focus.col,
                         GCS_SELECTED |
                             (GetItemState(focus.row, focus.col) & (GCS_READONLY | GCS_MODIFIED)));
    };
    // Fixed cells draw differently in the focus cell's row and column.
    const auto repaintFixedOfColumn = [this](int col) {
        for (int row = 0; row < m_nFixedRowCount; ++row) RepaintCell(row, col);
    };
    const auto repaintFixedOfRow = [this](int row) {
        for (int col = 0; col < m_nFixedColumnCount; ++col) RepaintCell(row, col);
    };

    // Setting the focus to the cell that already has it marks and repaints that cell and its fixed
    // cells again, but sends the owner no notification.
    if (cell == m_cellFocus) {
        if (IsValid(m_cellFocus)) {
            markFocused(m_cellFocus);
            RepaintCell(m_cellFocus);
            repaintFixedOfColumn(m_cellFocus.col);
            repaintFixedOfRow(m_cellFocus.row);
        }
        return m_cellFocus;
    }

    // The new cell is stored before the owner hears of the change: GN_SELCHANGING names the old
    // cell while m_cellFocus already holds the new one.
    const CCellID prev = m_cellFocus;
    m_cellFocus = cell;

    if (IsValid(prev)) {
        NotifyOwner(prev.row, prev.col, GN_SELCHANGING);
        // Only GCS_FOCUSED is taken away. The GCS_SELECTED that markFocused gives when editing is
        // off is not removed here.
        SetItemState(prev.row, prev.col, GetItemState(prev.row, prev.col) & ~GCS_FOCUSED);
        RepaintCell(prev);
        // Fixed cells are repainted only where the row or column changes. From (3,2) to (5,2) the
        // fixed cells above column 2 are left alone, while those of row 3 are repainted here and
        // those of row 5 below.
        if (prev.col != m_cellFocus.col) repaintFixedOfColumn(prev.col);
        if (prev.row != m_cellFocus.row) repaintFixedOfRow(prev.row);
    }

    if (IsValid(m_cellFocus)) {
        markFocused(m_cellFocus);
        RepaintCell(m_cellFocus);
        if (prev.col != m_cellFocus.col) repaintFixedOfColumn(m_cellFocus.col);
        if (prev.row != m_cellFocus.row) repaintFixedOfRow(m_cellFocus.row);
        NotifyOwner(m_cellFocus.row, m_cellFocus.col, GN_SELCHANGED);
    }
    return prev;
}

// ---- selection ----------------------------------------------------------------------------

void CGridCtrl::SetSelectedRange(const CCellRange& range, bool bForceRepaint) {
    SetSelectedRange(range.GetTopRow(), range.GetLeftCol(), range.GetBottomRow(),
                     range.GetRightCol(), bForceRepaint);
}

// Replaces the selection in three passes: unselect what is selected, select the kept cells again,
// then add the new range. An invalid range, such as all -1, adds nothing, so it serves to clear;
// outside single selection the cells in m_mapPrevSelected still come back.
void CGridCtrl::SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol,
                                 bool bForceRepaint) {
    if (!m_bSelectionEnabled) return;

    // Qt draws only in paint events: a forced repaint marks the cells like any other change.
    const auto repaint = [this](const CCellID& cell) { RedrawCell(cell); };
    // Both ends are inclusive and a range is never clipped. With 10 rows, a bottom row of 9 is
    // valid, while 10 makes the whole range count as invalid.
    const bool validRange = nMinRow >= 0 && nMinCol >= 0 && nMaxRow >= 0 && nMaxCol >= 0 &&
                            nMaxRow < m_nRowCount && nMaxCol < m_nColumnCount &&
                            nMinRow <= nMaxRow && nMinCol <= nMaxCol;
    const auto inNewRange = [&](const CCellID& cell) {
        return validRange && cell.row >= nMinRow && cell.row <= nMaxRow && cell.col >= nMinCol &&
               cell.col <= nMaxCol;
    };

    // Unselect the cells selected when the operation began. SetItemState removes each from the
    // map, so the walk goes over a copy.
    std::vector<CCellID> previous;
    previous.reserve(m_mapSelected.size());
    for (const auto& entry : m_mapSelected) previous.push_back(entry.second);
    for (const CCellID& cell : previous) {
        // A remembered place that is no longer inside the grid has no state to change.
        if (!IsValid(cell)) continue;
        SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) & ~GCS_SELECTED);
        // Cells of the new range are skipped because a later pass selects and repaints them, so
        // they need no repaint in between.
        if (!inNewRange(cell)) repaint(cell);
    }

    // Cells kept from before the current gesture are selected again.
    if (!m_bSingleSelection) {
        std::vector<CCellID> kept;
        kept.reserve(m_mapPrevSelected.size());
        for (const auto& entry : m_mapPrevSelected) kept.push_back(entry.second);
        for (const CCellID& cell : kept) {
            if (!IsValid(cell)) continue;
            SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GCS_SELECTED);
            repaint(cell);
        }
    }

    if (validRange) {
        for (int row = nMinRow; row <= nMaxRow; ++row) {
            for (int col = nMinCol; col <= nMaxCol; ++col) {
                const unsigned state = GetItemState(row, col);
                // Already selected by the kept pass, which has repainted it too.
                if (state & GCS_SELECTED) continue;
                SetItemState(row, col, state | GCS_SELECTED);
                repaint(CCellID(row, col));
            }
        }
    }
}

// The range is invalid on purpose, so the first call only unselects. With selection disabled that
// call returns at once, but the focus is still taken away.
void CGridCtrl::ClearSelection() {
    SetSelectedRange(-1, -1, -1, -1);
    SetFocusCell(-1, -1);
}

// Fixed rows and columns stay out of the selection. If every row is fixed, say 1 of 1, the range
// runs from row 1 to row 0, is invalid and only clears.
void CGridCtrl::SelectAllCells() {
    if (!m_bSelectionEnabled) return;
    SetSelectedRange(m_nFixedRowCount, m_nFixedColumnCount, m_nRowCount - 1, m_nColumnCount - 1);
}

// Selects whole columns between the anchor m_cellSelectionStart and the current cell. The min and
// max let the span grow either way: anchor 5 and current 2 give columns 2 to 5. The current row
// may be a fixed one, since only the column is tested against the fixed count.
void CGridCtrl::SelectColumnSpan(CCellID currentCell) {
    if (!m_bSelectionEnabled) return;
    if (currentCell.col < m_nFixedColumnCount || !IsValid(currentCell)) return;
    SetSelectedRange(m_nFixedRowCount, std::min(m_cellSelectionStart.col, currentCell.col),
                     m_nRowCount - 1, std::max(m_cellSelectionStart.col, currentCell.col));
}

void CGridCtrl::SelectRowSpan(CCellID currentCell) {
    if (!m_bSelectionEnabled) return;
    if (currentCell.row < m_nFixedRowCount || !IsValid(currentCell)) return;
    // A list with single selection ignores the anchor, so the selected row follows the current
    // cell instead of growing into a span.
    if (m_bListMode && m_bSingleSelection) {
        SetSelectedRange(currentCell.row, m_nFixedColumnCount, currentCell.row, m_nColumnCount - 1);
    } else {
        SetSelectedRange(std::min(m_cellSelectionStart.row, currentCell.row), m_nFixedColumnCount,
                         std::max(m_cellSelectionStart.row, currentCell.row), m_nColumnCount - 1);
    }
}

// Selects the rectangle with the anchor and the current cell as opposite corners, whichever comes
// first. An anchor of -1 passes through min into the range and makes it invalid, so that nothing
// new is selected.
void CGridCtrl::SelectCellBlock(CCellID currentCell) {
    if (!m_bSelectionEnabled) return;
    if (currentCell.row < m_nFixedRowCount || currentCell.col < m_nFixedColumnCount ||
        !IsValid(currentCell))
        return;
    SetSelectedRange(std::min(m_cellSelectionStart.row, currentCell.row),
                     std::min(m_cellSelectionStart.col, currentCell.col),
                     std::max(m_cellSelectionStart.row, currentCell.row),
                     std::max(m_cellSelectionStart.col, currentCell.col));
}

// Takes the shape of the selection from m_nMouseMode and its fixed end from m_cellSelectionStart,
// so the caller must set both first. In other modes, GM_IDLE among them, nothing changes.
void CGridCtrl::ExtendSelection(const CCellID& currentCell) {
    if (!m_bSelectionEnabled) return;
    switch (m_nMouseMode) {
        case GM_SELECT_ALL:
            SelectAllCells();
            break;
        case GM_SELECT_COLUMNS:
            SelectColumnSpan(currentCell);
            break;
        case GM_SELECT_ROWS:
            SelectRowSpan(currentCell);
            break;
        case GM_SELECT_CELLS:
            SelectCellBlock(currentCell);
            break;
        default:
            break;
    }
}

// Starts from an inside-out range so that the first cell replaces all four edges. Cells (2,5) and
// (4,1) give rows 2 to 4 and columns 1 to 5, which also covers unselected cells between them. With
// no selection the inside-out range is returned, so callers must check for it.
CCellRange CGridCtrl::GetSelectionBounds() const {
    CCellRange bounds(m_nRowCount, m_nColumnCount, -1, -1);
    for (const auto& entry : m_mapSelected) {
        const CCellID& cell = entry.second;
        bounds.SetTopRow(std::min(bounds.GetTopRow(), cell.row));
        bounds.SetLeftCol(std::min(bounds.GetLeftCol(), cell.col));
        bounds.SetBottomRow(std::max(bounds.GetBottomRow(), cell.row));
        bounds.SetRightCol(std::max(bounds.GetRightCol(), cell.col));
    }
    return bounds;
}

// Unlike SelectAllCells, this counts the fixed cells. A grid without rows gets a bottom row of -1.
CCellRange CGridCtrl::GetAllCellsRange() const {
    return {0, 0, m_nRowCount - 1, m_nColumnCount - 1};
}

// ---- keyboard -----------------------------------------------------------------------------

void CGridCtrl::OnKeyDown(unsigned nChar, unsigned nRepCnt, unsigned nFlags) {
    // Without a valid focus cell there is no starting point, and even the Ctrl shortcuts do
    // nothing.
    if (!IsValid(m_cellFocus)) return;

    CCellID next = m_cellFocus;
    bool bChangeLine = false;
    const int firstRow = m_nFixedRowCount;
    const int firstCol = m_nFixedColumnCount;
    const int lastRow = m_nRowCount - 1;
    const int lastCol = m_nColumnCount - 1;

    // The shortcuts do not return: control goes on to the switch below, so Ctrl with an arrow or
    // paging key still moves the focus.
    if (IsCtrlDown()) {
        switch (nChar) {
            case 'A':
                OnEditSelectAll();
                break;
            case 'C':
                OnEditCopy();
                break;
            case 'V':
                OnEditPaste();
                break;
            case 'X':
                OnEditCut();
                break;
            default:
                break;
        }
    }

    // Scrolls by message, as the scroll bar would. The paging keys read the top left cell right
    // after it, so they rely on the scrolling being done when the call returns.
    const auto vScroll = [this](int code) {
        sendMessage(WM_VSCROLL, platform::MAKEWPARAM(static_cast<unsigned>(code), 0), 0);
    };

    switch (nChar) {
        case VK_DELETE:
            // Emptying a cell does not ask whether editing is on; only a read-only cell refuses.
            if (!(GetItemState(m_cellFocus.row, m_cellFocus.col) & GCS_READONLY)) {
                SetItemText(m_cellFocus.row, m_cellFocus.col, QString());
                SetModified(true, m_cellFocus.row, m_cellFocus.col);
                // Sent after the text is emptied and the cell marked modified, so the owner finds
                // the cell in its new state.
                NotifyOwner(m_cellFocus.row, m_cellFocus.col, GN_DELETEITEM);
                RedrawCell(m_cellFocus);
            }
            break;
        // Tab walks the scrollable cells row by row: with columns 1 to 4 it goes from (2,4) to
        // (3,1). It wraps from the last cell to the first, while Shift+Tab stops at the first.
        // bChangeLine records a change of row for the scrolling at the end.
        case VK_TAB:
            if (IsShiftDown()) {
                if (next.col > firstCol) {
                    --next.col;
                } else if (next.col == firstCol && next.row > firstRow) {
                    --next.row;
                    next.col = lastCol;
                    bChangeLine = true;
                }
            } else {
                if (next.col < lastCol) {
                    ++next.col;
                } else if (next.col == lastCol && next.row < lastRow) {
                    ++next.row;
                    next.col = firstCol;
                    bChangeLine = true;
                } else if (next.col == lastCol && next.row == lastRow) {
                    // From the last cell to the first scrollable one.
                    next.row = firstRow;
                    next.col = firstCol;
                    bChangeLine = true;
                }
            }
            break;
        // Up and Down wrap around within the column, whereas Left and Right stop at its edge
        // cells.
        case VK_DOWN:
            next.row = next.row < lastRow ? next.row + 1 : firstRow;
            break;
        case VK_UP:
            next.row = next.row > firstRow ? next.row - 1 : lastRow;
            break;
        case VK_RIGHT:
            if (next.col < lastCol) ++next.col;
            break;
        case VK_LEFT:
            if (next.col > firstCol) --next.col;
            break;
        // The focus moves by as many rows as the view did, keeping its place on screen: if the top
        // row goes from 5 to 15, focus row 7 becomes 17. If the view could not move, the focus
        // goes to the last row.
        case VK_NEXT: {
            const CCellID oldTopLeft = GetTopLeftScrollCell();
            vScroll(SB_PAGEDOWN);
            const CCellID newTopLeft = GetTopLeftScrollCell();
            const int increment = newTopLeft.row - oldTopLeft.row;
            next.row = increment > 0 ? std::min(lastRow, next.row + increment) : lastRow;
            break;
        }
        case VK_PRIOR: {
            const CCellID oldTopLeft = GetTopLeftScrollCell();
            vScroll(SB_PAGEUP);
            const CCellID newTopLeft = GetTopLeftScrollCell();
            // Negative when the view moved up: top row 15 to 5 gives -10, and focus row 17 becomes
            // 7.
            const int increment = newTopLeft.row - oldTopLeft.row;
            next.row = increment < 0 ? std::max(firstRow, next.row + increment) : firstRow;
            break;
        }
        case VK_HOME:
            vScroll(SB_TOP);
            next.row = firstRow;
            break;
        case VK_END:
            vScroll(SB_BOTTOM);
            next.row = lastRow;
            break;
        default:
            break;
    }

    // Keys that leave the focus where it is end here, with the selection untouched.
    if (next == m_cellFocus) return;

    // A key acts as a one-step selection gesture. The kept cells are dropped so that the old
    // selection does not return, and the anchor is the new cell itself, so ExtendSelection selects
    // that one cell, or its row in list mode. While a mouse gesture is running, focus and
    // selection stay as they are.
    if (m_nMouseMode == GM_IDLE) {
        m_mapPrevSelected.clear();
        m_nMouseMode = m_bListMode ? GM_SELECT_ROWS : GM_SELECT_CELLS;
        m_cellSelectionStart = next;
        // The old cell is told it loses the focus; the new one is selected, not focus-marked.
        SetFocusCell(-1, -1);
        // Assigned directly, and only after the old cell was released; setting it earlier would
        // lose track of which cell to unmark. No GN_SELCHANGED is sent from here.
        m_cellFocus = next;
        ExtendSelection(next);
        // Back to idle, or the next key would no longer move the focus and OnChar would ignore
        // typing.
        m_nMouseMode = GM_IDLE;
    }

    if (IsCellVisible(next)) return;

    EnsureVisible(next);
    const auto hScroll = [this](int code) {
        sendMessage(WM_HSCROLL, platform::MAKEWPARAM(static_cast<unsigned>(code), 0), 0);
    };
    switch (nChar) {
        case VK_RIGHT:
            hScroll(SB_LINERIGHT);
            break;
        case VK_LEFT:
            hScroll(SB_LINELEFT);
            break;
        case VK_DOWN:
            vScroll(SB_LINEDOWN);
            break;
        case VK_UP:
            vScroll(SB_LINEUP);
            break;
        case VK_TAB:
            if (IsShiftDown()) {
                if (bChangeLine) {
                    vScroll(SB_LINEUP);
                    // Going back a row lands in the last column, so the view jumps to the right
                    // end.
                    SetScrollPosition(SB_HORZ, m_nHScrollRange);
                } else {
                    hScroll(SB_LINELEFT);
                }
            } else {
                if (bChangeLine) {
                    vScroll(SB_LINEDOWN);
                    // Going on to another row lands in the first scrollable column, so the view
                    // returns to the left end.
                    SetScrollPosition(SB_HORZ, 0);
                } else {
                    hScroll(SB_LINERIGHT);
                }
            }
            break;
        default:
            break;
    }
    InvalidateRect(nullptr);
}

// Typing opens the focus cell for editing with the typed character. Ctrl combinations belong to
// OnKeyDown, and a tab character is dropped when m_bTabKeyHandled says that Tab moves the focus.
void CGridCtrl::OnChar(unsigned nChar, unsigned nRepCnt, unsigned nFlags) {
    if (!IsCtrlDown() && m_nMouseMode == GM_IDLE && !(nChar == VK_TAB && m_bTabKeyHandled))
        OnEditCell(m_cellFocus.row, m_cellFocus.col, nChar);
}

// Stores the edited text before notifying the owner, so that the owner can read it from the grid.
// The cell comes from the item, not from m_cellFocus, and lParam carries the key that ended the
// edit.
void CGridCtrl::OnEndInPlaceEdit(const GridDispInfo* pDispInfo, platform::LRESULT* pResult) {
    if (!m_bHasWindow || pDispInfo == nullptr) return;
    const GridItemInfo& item = pDispInfo->item;

    OnEndEditCell(item.row, item.col, item.text);
    RedrawCell(item.row, item.col);
    NotifyOwner(item.row, item.col, GN_ENDLABELEDIT);

    const auto endKey = static_cast<unsigned>(item.lParam);
    // The codes from VK_PRIOR to VK_DOWN are contiguous: Page Up, Page Down, End, Home and the
    // four arrows.
    if (endKey == VK_TAB || (endKey >= VK_PRIOR && endKey <= VK_DOWN)) {
        // Typing flows on: the key moves the focus and the next cell opens for editing.
        OnKeyDown(endKey, 0, 0);
        // Runs after OnKeyDown has updated m_cellFocus. If the key could not move, such as Left in
        // the first scrollable column, the same cell opens again.
        OnEditCell(m_cellFocus.row, m_cellFocus.col, endKey);
    }
    if (pResult) *pResult = 0;
}
