// The cell store of the grid: counts, rows and columns, cells, attributes and sizes.
#include "controls/grid/GridCtrl.h"

#include <QFontMetrics>

#include <new>

namespace {

// Pixel totals are summed in 64 bits and brought back into 0 to 2147483647 here: two columns of
// 2000000000 add up to 4000000000 and are reported as 2147483647, where a 32-bit int would have
// wrapped to a negative size.
int clampToInt(long long v) {
    return static_cast<int>(std::clamp<long long>(v, 0, 0x7FFFFFFF));
}

}  // namespace

// ---- counts and structure -----------------------------------------------------------------

bool CGridCtrl::SetRowCount(int nRows) {
    // A negative count is refused, and an unchanged count returns early, so no cell is touched and
    // no repaint is asked for.
    if (nRows < 0) return false;
    if (nRows == m_nRowCount) return true;

    // The fixed rows are part of the row count, so their number must come down with it; later
    // loops over the fixed rows index the rows without asking again.
    if (nRows < m_nFixedRowCount) m_nFixedRowCount = nRows;
    if (m_cellFocus.row >= nRows) SetFocusCell(-1, -1);

    const int addedRows = nRows - m_nRowCount;
    if (addedRows < 0) {
        // Going from 5 rows to 3 destroys rows 3 and 4. This must happen while m_nRowCount still
        // holds the old count: DestroyCell reaches the cell through GetCell, which refuses rows
        // beyond the count, and a selected cell would then keep its entry in the selection map.
        for (int row = nRows; row < m_nRowCount; ++row) {
            for (int col = 0; col < m_nColumnCount; ++col) DestroyAndDelete(row, col);
            m_arRows[static_cast<std::size_t>(row)].reset();
        }
    }

    const int oldRows = m_nRowCount;
    // The count goes up before the new cells are made, because CreateCell looks up the cell above
    // through GetCell. Growing from 2 rows to 5, row 3 takes its format from row 2, which was
    // itself created one pass earlier.
    m_nRowCount = nRows;
    m_arRows.resize(static_cast<std::size_t>(nRows));
    m_arRowHeight.resize(static_cast<std::size_t>(nRows));

    for (int row = oldRows; row < nRows; ++row) {
        m_arRowHeight[static_cast<std::size_t>(row)] = static_cast<unsigned>(m_nDefaultRowHeight);
        auto gridRow = std::unique_ptr<GridRow>(new (std::nothrow) GridRow);
        // When memory runs out the row stays null, still counts as a row and keeps its height.
        // Code that walks m_arRows therefore has to test each pointer before using it.
        if (!gridRow) continue;
        gridRow->SetSize(m_nColumnCount);
        // The plain pointer is taken before the move, since gridRow is empty afterwards.
        GridRow* rowPtr = gridRow.get();
        m_arRows[static_cast<std::size_t>(row)] = std::move(gridRow);
        for (int col = 0; col < m_nColumnCount; ++col) rowPtr->SetAt(col, CreateCell(row, col));
    }

    if (m_bHasWindow && m_bRedraw) {
        UpdateScrollBars();
        InvalidateRect(nullptr);
    }
    return true;
}

bool CGridCtrl::SetColumnCount(int nCols) {
    if (nCols < 0) return false;
    if (nCols == m_nColumnCount) return true;

    if (nCols < m_nFixedColumnCount) m_nFixedColumnCount = nCols;
    if (m_cellFocus.col >= nCols) SetFocusCell(-1, -1);

    // As with rows, the surplus cells are deleted before the count drops and before the rows are
    // shortened; afterwards their pointers could no longer be reached.
    if (nCols < m_nColumnCount) {
        for (int row = 0; row < m_nRowCount; ++row)
            for (int col = nCols; col < m_nColumnCount; ++col) DestroyAndDelete(row, col);
    }

    const int oldCols = m_nColumnCount;
    m_nColumnCount = nCols;
    m_arColumnWidth.resize(static_cast<std::size_t>(nCols));
    for (auto& row : m_arRows)
        if (row) row->SetSize(nCols);

    for (int col = oldCols; col < nCols; ++col)
        m_arColumnWidth[static_cast<std::size_t>(col)] =
            static_cast<unsigned>(m_nDefaultColumnWidth);
    // Rows are filled from the top down, so each new cell finds the new cell above it already in
    // place and takes over its format.
    for (int row = 0; row < m_nRowCount; ++row) {
        GridRow* gridRow = m_arRows[static_cast<std::size_t>(row)].get();
        if (!gridRow) continue;
        for (int col = oldCols; col < nCols; ++col) gridRow->SetAt(col, CreateCell(row, col));
    }

    if (m_bHasWindow && m_bRedraw) {
        UpdateScrollBars();
        InvalidateRect(nullptr);
    }
    return true;
}

bool CGridCtrl::SetFixedRowCount(int nFixedRows) {
    if (nFixedRows < 0) return false;
    // Asking for more fixed rows than there are grows the grid first: 2 fixed rows on an empty
    // grid create 2 rows. If that fails, the old fixed count stays.
    if (nFixedRows > m_nRowCount && !SetRowCount(nFixedRows)) return false;
    // The focus may not rest on a fixed row, so it is dropped when the new fixed area would cover
    // it.
    if (m_cellFocus.row < nFixedRows) SetFocusCell(-1, -1);
    m_nFixedRowCount = nFixedRows;
    if (m_bHasWindow && m_bRedraw) InvalidateRect(nullptr);
    return true;
}

bool CGridCtrl::SetFixedColumnCount(int nFixedCols) {
    if (nFixedCols < 0) return false;
    if (nFixedCols > m_nColumnCount && !SetColumnCount(nFixedCols)) return false;
    if (m_cellFocus.col < nFixedCols) SetFocusCell(-1, -1);
    m_nFixedColumnCount = nFixedCols;
    if (m_bHasWindow && m_bRedraw) InvalidateRect(nullptr);
    return true;
}

// A negative nColumn appends; otherwise it must name an existing column, and the new one goes in
// front of it. With 3 columns, 2 is accepted and 3 is refused. The result is the new index, or -1.
int CGridCtrl::InsertColumn(const QString& strHeading, unsigned nFormat, int nColumn) {
    if (nColumn >= 0 && nColumn >= m_nColumnCount) return -1;

    // The selection map is keyed by row and column, so entries left from before the shift would
    // point at the wrong cells.
    ClearSelection();
    // The heading is stored in row 0, which therefore has to exist.
    if (m_nRowCount < 1) SetRowCount(1);

    // Every row must take the new cell, so a missing row refuses before anything changes.
    for (const auto& row : m_arRows)
        if (!row) return -1;

    const int index = nColumn < 0 ? m_nColumnCount : nColumn;
    // A width of 0 holds the place so that widths and columns stay in step; the measured width
    // replaces it once the heading is stored.
    m_arColumnWidth.insert(m_arColumnWidth.begin() + index, 0u);
    for (int row = 0; row < m_nRowCount; ++row) {
        GridRow* gridRow = m_arRows[static_cast<std::size_t>(row)].get();
        // An empty slot is opened first and then filled, so a cell that could not be allocated
        // leaves a null slot and the row still has the right length.
        gridRow->InsertAt(index, nullptr);
        gridRow->SetAt(index, CreateCell(row, index));
    }
    // The count must rise before the heading and formats are set: for an appended column, index
    // equals the old count, and GetCell would refuse it.
    ++m_nColumnCount;

    SetItemText(0, index, strHeading);
    // This overrides whatever format CreateCell copied from the cell above, so the whole column,
    // heading included, carries nFormat.
    for (int row = 0; row < m_nRowCount; ++row) SetItemFormat(row, index, nFormat);

    m_arColumnWidth[static_cast<std::size_t>(index)] =
        static_cast<unsigned>(std::max(0, GetTextExtent(strHeading, true).cx));
    UpdateScrollBars();
    return index;
}

int CGridCtrl::InsertRow(const QString& strHeading, int nRow) {
    if (nRow >= 0 && nRow >= m_nRowCount) return -1;

    ClearSelection();
    if (m_nColumnCount < 1) SetColumnCount(1);

    // The row is allocated before heights and rows are touched, so a failure here leaves those two
    // vectors matching each other.
    auto gridRow = std::unique_ptr<GridRow>(new (std::nothrow) GridRow);
    if (!gridRow) return -1;
    GridRow* rowPtr = gridRow.get();

    const int index = nRow < 0 ? m_nRowCount : nRow;
    m_arRowHeight.insert(m_arRowHeight.begin() + index, 0u);
    m_arRows.insert(m_arRows.begin() + index, std::move(gridRow));
    // From here on GetCell accepts the new index, which SetItemText needs when the row was
    // appended at the end.
    ++m_nRowCount;

    rowPtr->SetSize(m_nColumnCount);
    // The new cells take their format from row index - 1; a row inserted at 0 has nothing above it
    // and keeps the format a new cell starts with.
    for (int col = 0; col < m_nColumnCount; ++col) rowPtr->SetAt(col, CreateCell(index, col));

    SetItemText(index, 0, strHeading);
    m_arRowHeight[static_cast<std::size_t>(index)] =
        static_cast<unsigned>(std::max(0, GetTextExtent(strHeading, true).cy));
    UpdateScrollBars();
    return index;
}

bool CGridCtrl::DeleteColumn(int nColumn) {
    if (nColumn < 0 || nColumn >= m_nColumnCount) return false;

    ClearSelection();
    // A missing row refuses before any cell is removed, so the rows never disagree on their
    // length.
    for (const auto& row : m_arRows)
        if (!row) return false;

    for (int row = 0; row < m_nRowCount; ++row) {
        // The cell is deleted before RemoveAt closes the gap, since its pointer lives only in that
        // slot. The column count is lowered after the loop, so that the last column still passes
        // GetCell while its cells are being cleared.
        DestroyAndDelete(row, nColumn);
        m_arRows[static_cast<std::size_t>(row)]->RemoveAt(nColumn);
    }
    m_arColumnWidth.erase(m_arColumnWidth.begin() + nColumn);
    --m_nColumnCount;
    // Only a column inside the fixed area shrinks it: with 2 fixed columns, deleting column 1
    // leaves 1, deleting column 2 leaves both.
    if (nColumn < m_nFixedColumnCount) --m_nFixedColumnCount;

    UpdateScrollBars();
    return true;
}

bool CGridCtrl::DeleteRow(int nRow) {
    if (nRow < 0 || nRow >= m_nRowCount) return false;
    if (!m_arRows[static_cast<std::size_t>(nRow)]) return false;

    ClearSelection();
    for (int col = 0; col < m_nColumnCount; ++col) DestroyAndDelete(nRow, col);
    m_arRows.erase(m_arRows.begin() + nRow);
    m_arRowHeight.erase(m_arRowHeight.begin() + nRow);
    --m_nRowCount;
    if (nRow < m_nFixedRowCount) --m_nFixedRowCount;

    UpdateScrollBars();
    return true;
}

// Counting down means that erasing a row does not move the ones still to be visited: with 5 rows
// and 2 fixed, rows 4, 3 and 2 go.
bool CGridCtrl::DeleteNonFixedRows() {
    // From the last row upwards; the first call (the row count itself) is refused.
    for (int row = m_nRowCount; row >= m_nFixedRowCount; --row) DeleteRow(row);
    return true;
}

bool CGridCtrl::DeleteAllItems() {
    ClearSelection();
    m_arColumnWidth.clear();
    m_arRowHeight.clear();
    // The cells are destroyed while rows and counts are still in place, because DestroyCell looks
    // each one up; the counts are zeroed only afterwards.
    for (int row = 0; row < m_nRowCount; ++row) {
        if (!m_arRows[static_cast<std::size_t>(row)]) continue;
        for (int col = 0; col < m_nColumnCount; ++col) DestroyAndDelete(row, col);
    }
    m_arRows.clear();
    m_nRowCount = 0;
    m_nColumnCount = 0;
    m_nFixedRowCount = 0;
    m_nFixedColumnCount = 0;
    UpdateScrollBars();
    return true;
}

void CGridCtrl::DestroyAndDelete(int nRow, int nCol) {
    GridRow* gridRow = nRow >= 0 && nRow < static_cast<int>(m_arRows.size())
                           ? m_arRows[static_cast<std::size_t>(nRow)].get()
                           : nullptr;
    if (!gridRow) return;
    CGridCellItem* cell = gridRow->GetAt(nCol);
    if (!cell) return;
    // The order matters: DestroyCell finds the cell through its slot, so the slot is emptied after
    // it, and the memory is freed last so that no slot is left pointing at a deleted cell.
    DestroyCell(cell, nRow, nCol);
    gridRow->SetAt(nCol, nullptr);
    delete cell;
}

// ---- cells --------------------------------------------------------------------------------

CGridCellItem* CGridCtrl::GetCell(int nRow, int nCol) const {
    // The item getters and setters leave their range check to this method. Null stands alike for a
    // position outside the grid, a row that was never allocated and an empty slot.
    if (nRow < 0 || nRow >= m_nRowCount || nCol < 0 || nCol >= m_nColumnCount) return nullptr;
    const GridRow* gridRow = m_arRows[static_cast<std::size_t>(nRow)].get();
    return gridRow ? gridRow->GetAt(nCol) : nullptr;
}

// The slot takes the pointer without deleting the cell it held, so a caller that replaces a cell
// must release the old one. The new cell must come from new, as DestroyAndDelete later deletes it.
bool CGridCtrl::SetCell(int nRow, int nCol, CGridCellItem* cell) {
    if (nRow < 0 || nRow >= m_nRowCount || nCol < 0 || nCol >= m_nColumnCount) return false;
    GridRow* gridRow = m_arRows[static_cast<std::size_t>(nRow)].get();
    if (!gridRow || nCol >= gridRow->GetSize()) return false;
    gridRow->SetAt(nCol, cell);
    return true;
}

CGridCellItem* CGridCtrl::CreateCell(int nRow, int nCol) {
    auto* cell = new (std::nothrow) CGridCellItem;
    if (!cell) return nullptr;
    // A new cell lines its text up like the cell above it.
    if (nRow > 0 && nCol >= 0 && nCol < m_nColumnCount) {
        if (const CGridCellItem* above = GetCell(nRow - 1, nCol)) cell->format = above->format;
    }
    cell->font = m_logFont;
    return cell;
}

// This only resets the cell; releasing the memory is left to DestroyAndDelete.
void CGridCtrl::DestroyCell(CGridCellItem* cell, int nRow, int nCol) {
    // Through SetItemState, so that a selected cell leaves the selection map.
    SetItemState(nRow, nCol, 0);
    if (cell) cell->text.clear();
}

bool CGridCtrl::IsValid(int nRow, int nCol) const {
    return nRow >= 0 && nRow < m_nRowCount && nCol >= 0 && nCol < m_nColumnCount;
}

bool CGridCtrl::IsValid(const CCellRange& range) const {
    // Besides lying inside the grid, the corners must be in order: a range from row 3 up to row 1
    // is invalid.
    return range.GetTopRow() >= 0 && range.GetLeftCol() >= 0 && range.GetBottomRow() >= 0 &&
           range.GetBottomRow() < m_nRowCount && range.GetRightCol() >= 0 &&
           range.GetRightCol() < m_nColumnCount && range.GetTopRow() <= range.GetBottomRow() &&
           range.GetLeftCol() <= range.GetRightCol();
}

// No range check is made, so row -1 counts as fixed even with no fixed rows; use IsValid when the
// position is in doubt.
bool CGridCtrl::IsCellFixed(int nRow, int nCol) const {
    return nRow < m_nFixedRowCount || nCol < m_nFixedColumnCount;
}

bool CGridCtrl::IsCellEditable(int nRow, int nCol) const {
    return m_bEditEnabled && (GetItemState(nRow, nCol) & GCS_READONLY) == 0;
}

// ---- attributes ---------------------------------------------------------------------------

bool CGridCtrl::SetItem(const GridItemInfo* pItem) {
    if (!pItem) return false;
    // Only the fields named in the mask are written and the others keep their values. Unlike
    // SetItemText, this leaves the saved text alone and asks for no repaint.
    CGridCellItem* cell = GetCell(pItem->row, pItem->col);
    if (!cell) return false;
    // The state is written as it is: the selection map is kept only by SetItemState.
    if (pItem->mask & GIF_TEXT) cell->text = pItem->text;
    if (pItem->mask & GIF_PARAM) cell->lParam = pItem->lParam;
    if (pItem->mask & GIF_IMAGE) cell->image = pItem->image;
    if (pItem->mask & GIF_STATE) cell->state = pItem->state;
    if (pItem->mask & GIF_FORMAT) cell->format = pItem->format;
    if (pItem->mask & GIF_BKCLR) cell->backColour = pItem->backColour;
    if (pItem->mask & GIF_FGCLR) cell->textColour = pItem->textColour;
    if (pItem->mask & GIF_FONT) cell->font = pItem->font;
    return true;
}

// Mirrors SetItem: the caller fills in row, col and mask, and fields outside the mask come back as
// they were passed in.
bool CGridCtrl::GetItem(GridItemInfo* pItem) {
    if (!pItem) return false;
    const CGridCellItem* cell = GetCell(pItem->row, pItem->col);
    if (!cell) return false;
    if (pItem->mask & GIF_TEXT) pItem->text = GetItemText(pItem->row, pItem->col);
    if (pItem->mask & GIF_PARAM) pItem->lParam = cell->lParam;
    if (pItem->mask & GIF_IMAGE) pItem->image = cell->image;
    if (pItem->mask & GIF_STATE) pItem->state = cell->state;
    if (pItem->mask & GIF_FORMAT) pItem->format = cell->format;
    if (pItem->mask & GIF_BKCLR) pItem->backColour = cell->backColour;
    if (pItem->mask & GIF_FGCLR) pItem->textColour = cell->textColour;
    if (pItem->mask & GIF_FONT) pItem->font = cell->font;
    return true;
}

bool CGridCtrl::SetItemText(int nRow, int nCol, const QString& str) {
    CGridCellItem* cell = GetCell(nRow, nCol);
    if (!cell) return false;
    cell->text = str;
    // Setting the text also resets the saved copy, so the two are equal until SetItemSavedText or
    // SetItem changes one of them.
    cell->savedText = str;
    InvalidateRect(nullptr);
    return true;
}

QString CGridCtrl::GetItemText(int nRow, int nCol) const {
    const CGridCellItem* cell = GetCell(nRow, nCol);
    return cell ? cell->text : QString();
}

bool CGridCtrl::SetItemSavedText(int nRow, int nCol, const QString& str) {
    CGridCellItem* cell = GetCell(nRow, nCol);
    if (!cell) return false;
    cell->savedText = str;
    return true;
}

QString CGridCtrl::GetItemSavedText(int nRow, int nCol) const {
    const CGridCellItem* cell = GetCell(nRow, nCol);
    return cell ? cell->savedText : QString();
}

// Row 2, column 1 gives 0x0000000100000002. The cast to 32 unsigned bits comes first because a
// negative row would otherwise be sign-extended over the column half.
std::uint64_t CGridCtrl::SelectionKey(int nRow, int nCol) {
    // Row and column each keep all their 32 bits, so no two cells share a key.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(nCol)) << 32) |
           static_cast<std::uint32_t>(nRow);
}

// The whole state is replaced, not merged. To change one bit, read the state first and pass it
// back with that bit altered, as SetModified does.
bool CGridCtrl::SetItemState(int nRow, int nCol, unsigned state) {
    CGridCellItem* cell = GetCell(nRow, nCol);
    if (!cell) return false;
    const std::uint64_t key = SelectionKey(nRow, nCol);
    // The map follows the new state even when SetItem wrote the selected bit past it before.
    if (state & GCS_SELECTED)
        m_mapSelected[key] = CCellID(nRow, nCol);
    else
        m_mapSelected.erase(key);
    cell->state = state;
    return true;
}

unsigned CGridCtrl::GetItemState(int nRow, int nCol) const {
    const CGridCellItem* cell = GetCell(nRow, nCol);
    return cell ? cell->state : 0;
}

bool CGridCtrl::SetItemFormat(int nRow, int nCol, unsigned nFormat) {
    CGridCellItem* cell = GetCell(nRow, nCol);
    if (!cell) return false;
    cell->format = nFormat;
    return true;
}

unsigned CGridCtrl::GetItemFormat(int nRow, int nCol) const {
    const CGridCellItem* cell = GetCell(nRow, nCol);
    return cell ? cell->format : 0;
}

bool CGridCtrl::SetItemImage(int nRow, int nCol, int image) {
    CGridCellItem* cell = GetCell(nRow, nCol);
    if (!cell) return false;
    cell->image = image;
    return true;
}

int CGridCtrl::GetItemImage(int nRow, int nCol) const {
    const CGridCellItem* cell = GetCell(nRow, nCol);
    // A missing cell reports -1 here, while the other numeric getters report 0.
    return cell ? cell->image : -1;
}

bool CGridCtrl::SetItemData(int nRow, int nCol, platform::LPARAM lParam) {
    CGridCellItem* cell = GetCell(nRow, nCol);
    if (!cell) return false;
    cell->lParam = lParam;
    return true;
}

platform::LPARAM CGridCtrl::GetItemData(int nRow, int nCol) const {
    const CGridCellItem* cell = GetCell(nRow, nCol);
    return cell ? cell->lParam : 0;
}

bool CGridCtrl::SetItemBkColour(int nRow, int nCol, COLORREF cr) {
    CGridCellItem* cell = GetCell(nRow, nCol);
    if (!cell) return false;
    cell->backColour = cr;
    return true;
}

platform::COLORREF CGridCtrl::GetItemBkColour(int nRow, int nCol) const {
    const CGridCellItem* cell = GetCell(nRow, nCol);
    // The 0 for a missing cell is also the value of black, so check with GetCell where the
    // difference matters.
    return cell ? cell->backColour : 0;
}

bool CGridCtrl::SetItemFgColour(int nRow, int nCol, COLORREF cr) {
    CGridCellItem* cell = GetCell(nRow, nCol);
    if (!cell) return false;
    cell->textColour = cr;
    return true;
}

platform::COLORREF CGridCtrl::GetItemFgColour(int nRow, int nCol) const {
    const CGridCellItem* cell = GetCell(nRow, nCol);
    return cell ? cell->textColour : 0;
}

bool CGridCtrl::SetItemFont(int nRow, int nCol, const LOGFONT* lf) {
    CGridCellItem* cell = GetCell(nRow, nCol);
    if (!cell || !lf) return false;
    cell->font = *lf;
    return true;
}

LOGFONT CGridCtrl::GetItemFont(int nRow, int nCol) const {
    const CGridCellItem* cell = GetCell(nRow, nCol);
    return cell ? cell->font : m_logFont;
}

void CGridCtrl::SetModified(bool bModified, int nRow, int nCol) {
    // Only a row and column both above 0 address a single cell; anything else, row 0 and column 0
    // included, addresses the grid as a whole.
    if (nRow > 0 && nCol > 0) {
        // A cell that does not exist changes nothing, not even the grid's flag.
        if (!GetCell(nRow, nCol)) return;
        if (bModified) {
            SetItemState(nRow, nCol, GetItemState(nRow, nCol) | GCS_MODIFIED);
            m_bModified = true;
        } else {
            // Clearing one cell leaves the grid's flag as it was, since other cells may still be
            // modified.
            SetItemState(nRow, nCol, GetItemState(nRow, nCol) & ~GCS_MODIFIED);
        }
    } else {
        m_bModified = bModified;
    }

    // A grid that is not modified may hold no modified cell, so the bit is removed everywhere
    // while the other state bits are kept.
    if (!m_bModified) {
        for (int row = 0; row < m_nRowCount; ++row)
            for (int col = 0; col < m_nColumnCount; ++col)
                SetItemState(row, col, GetItemState(row, col) & ~GCS_MODIFIED);
    }
}

bool CGridCtrl::GetModified(int nRow, int nCol) const {
    if (nRow > 0 && nCol > 0) return (GetItemState(nRow, nCol) & GCS_MODIFIED) != 0;
    return m_bModified;
}

CCellID CGridCtrl::GetNextItem(CCellID start, unsigned nFlags) const {
    // The low eight bits of nFlags name the wanted states, and one shared bit is enough for a
    // match; a mask of 0 matches no cell.
    const unsigned stateBits = nFlags & 0xFF;
    auto matches = [&](int row, int col) { return (GetItemState(row, col) & stateBits) != 0; };
    const int firstRow = m_nFixedRowCount;
    const int firstCol = m_nFixedColumnCount;

    // One direction: walk from beside the start cell to the grid's edge.
    int dRow = 0;
    int dCol = 0;
    // Only one direction is followed; if several flags are given, the first in this chain wins.
    if (nFlags & GVNI_ABOVE)
        dRow = -1;
    else if (nFlags & GVNI_BELOW)
        dRow = 1;
    else if (nFlags & GVNI_TOLEFT)
        dCol = -1;
    else if (nFlags & GVNI_TORIGHT)
        dCol = 1;
    if (dRow != 0 || dCol != 0) {
        if (!IsValid(start)) return {};
        // The start cell itself is not tested. From row 5 upwards with 1 fixed row, rows 4, 3, 2
        // and 1 are tried. Fixed cells end the walk, so going up or down from a fixed column finds
        // nothing.
        for (int row = start.row + dRow, col = start.col + dCol;
             row >= firstRow && row < m_nRowCount && col >= firstCol && col < m_nColumnCount;
             row += dRow, col += dCol)
            if (matches(row, col)) return {row, col};
        return {};
    }

    // No direction: row by row, from the cell after the start (from the first non-fixed cell
    // when the start is no cell of the grid).
    int row = firstRow;
    int col = firstCol;
    if (IsValid(start)) {
        row = std::max(start.row, firstRow);
        // A start above the scrolling rows begins at their first cell: with 1 fixed row and 1
        // fixed column, (0,4) leads to (1,1). From (2,4) in a 5-column grid col becomes 5, the
        // inner loop has nothing to do, and the search goes on at (3,1).
        col = start.row < firstRow ? firstCol : start.col + 1;
        col = std::max(col, firstCol);
    }
    for (; row < m_nRowCount; ++row, col = firstCol)
        for (; col < m_nColumnCount; ++col)
            if (matches(row, col)) return {row, col};
    return {};
}

// ---- sizes --------------------------------------------------------------------------------

int CGridCtrl::GetRowHeight(int nRow) const {
    // The check uses the height vector rather than m_nRowCount, and -1 tells a missing row from
    // one of height 0.
    if (nRow < 0 || nRow >= static_cast<int>(m_arRowHeight.size())) return -1;
    return clampToInt(m_arRowHeight[static_cast<std::size_t>(nRow)]);
}

int CGridCtrl::GetColumnWidth(int nCol) const {
    if (nCol < 0 || nCol >= static_cast<int>(m_arColumnWidth.size())) return -1;
    return clampToInt(m_arColumnWidth[static_cast<std::size_t>(nCol)]);
}

// Only the stored value changes; scroll bars and repainting are not touched here.
bool CGridCtrl::SetRowHeight(int nRow, int height) {
    if (nRow < 0 || nRow >= static_cast<int>(m_arRowHeight.size()) || height < 0) return false;
    m_arRowHeight[static_cast<std::size_t>(nRow)] = static_cast<unsigned>(height);
    return true;
}

bool CGridCtrl::SetColumnWidth(int nCol, int width) {
    if (nCol < 0 || nCol >= static_cast<int>(m_arColumnWidth.size()) || width < 0) return false;
    m_arColumnWidth[static_cast<std::size_t>(nCol)] = static_cast<unsigned>(width);
    return true;
}

int CGridCtrl::GetFixedRowHeight() const {
    long long height = 0;
    for (int row = 0; row < m_nFixedRowCount; ++row) height += GetRowHeight(row);
    return clampToInt(height);
}

int CGridCtrl::GetFixedColumnWidth() const {
    long long width = 0;
    for (int col = 0; col < m_nFixedColumnCount; ++col) width += GetColumnWidth(col);
    return clampToInt(width);
}

// Fixed columns are included. The stored unsigned widths are added directly, and only the total is
// limited.
long CGridCtrl::GetVirtualWidth() const {
    long long width = 0;
    for (const unsigned w : m_arColumnWidth) width += w;
    return clampToInt(width);
}

long CGridCtrl::GetVirtualHeight() const {
    long long height = 0;
    for (const unsigned h : m_arRowHeight) height += h;
    return clampToInt(height);
}

platform::CSize CGridCtrl::GetTextExtent(const QString& str, bool bold) const {
    QFont font;
    if (bold) {
        // The weight is changed on a copy, so measuring a heading does not alter the grid's font.
        LOGFONT lf = m_logFont;
        lf.lfWeight = 600;
        font = LogFontToQFont(lf);
    } else {
        // Before a font was set, the window measures in the system font it starts with.
        font = m_font ? *m_font : LogFontToQFont(SystemLogFont());
    }
    const QFontMetrics fm(font);
    // The margin counts on both sides: an advance of 60 and a font height of 16 with a margin of 3
    // give 66 by 22. The height is that of one line, whatever the text holds.
    return {fm.horizontalAdvance(str) + 2 * m_nCellMargin, fm.height() + 2 * m_nCellMargin};
}
