// Sorting the scrollable rows by a column, and sizing rows and columns to their contents or to
// the window. Sorting moves whole rows (their cell pointers and heights), never cell contents.
#include "controls/grid/GridCtrl.h"

#include <algorithm>

// ---- sorting ------------------------------------------------------------------------------

void CGridCtrl::SwapRows(int nRow1, int nRow2) {
    for (int col = 0; col < m_nColumnCount; ++col) {
        CGridCellItem* cell = GetCell(nRow1, col);
        SetCell(nRow1, col, GetCell(nRow2, col));
        SetCell(nRow2, col, cell);
    }
    std::swap(m_arRowHeight[static_cast<std::size_t>(nRow1)],
              m_arRowHeight[static_cast<std::size_t>(nRow2)]);
    // The selection map names cells by place: a selected cell that moved is found at its new
    // place (states travel with the cells).
    for (int col = 0; col < m_nColumnCount; ++col) {
        SetItemState(nRow1, col, GetItemState(nRow1, col));
        SetItemState(nRow2, col, GetItemState(nRow2, col));
    }
}

namespace {

// The quicksort on a copied pivot that both sorts share. key(row) gives a row's sort key and
// compare(a, b) orders two keys; equal keys are never exchanged.
template <typename Key, typename KeyOf, typename Compare, typename Swap>
void quickSortRows(int low, int high, bool ascending, const KeyOf& key, const Compare& compare,
                   const Swap& swapRows) {
    if (high <= low) return;
    const Key pivot = key((low + high) / 2);
    int i = low;
    int j = high;
    while (i <= j) {
        if (ascending) {
            while (i < high && compare(key(i), pivot) < 0) ++i;
            while (j > low && compare(key(j), pivot) > 0) --j;
        } else {
            while (i < high && compare(key(i), pivot) > 0) ++i;
            while (j > low && compare(key(j), pivot) < 0) --j;
        }
        if (i <= j) {
            if (compare(key(i), key(j)) != 0) swapRows(i, j);
            ++i;
            --j;
        }
    }
    if (low < j) quickSortRows<Key>(low, j, ascending, key, compare, swapRows);
    if (i < high) quickSortRows<Key>(i, high, ascending, key, compare, swapRows);
}

// Texts in the order of their character codes, as a byte-wise string comparison of the
// device's text would give for the characters the program shows.
int compareTexts(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseSensitive);
}

}  // namespace

bool CGridCtrl::SortTextItems(int nCol, bool bAscending) {
    ClearSelection();
    SetFocusCell(-1, -1);
    return SortTextItems(nCol, bAscending, m_nFixedRowCount, -1);
}

bool CGridCtrl::SortTextItems(int nCol, bool bAscending, int nLow, int nHigh) {
    if (nCol < 0 || nCol >= m_nColumnCount) return false;
    if (nHigh == -1) nHigh = m_nRowCount - 1;
    // Rows outside the grid would lose their cells in an exchange.
    if (nLow < 0 || nHigh >= m_nRowCount) return false;
    if (nHigh <= nLow) return false;
    quickSortRows<QString>(
        nLow, nHigh, bAscending, [this, nCol](int row) { return GetItemText(row, nCol); },
        compareTexts, [this](int a, int b) { SwapRows(a, b); });
    return true;
}

bool CGridCtrl::SortItems(PFNLVCOMPARE pfnCompare, int nCol, bool bAscending,
                          platform::LPARAM data) {
    ClearSelection();
    SetFocusCell(-1, -1);
    return SortItems(pfnCompare, nCol, bAscending, data, m_nFixedRowCount, -1);
}

bool CGridCtrl::SortItems(PFNLVCOMPARE pfnCompare, int nCol, bool bAscending, platform::LPARAM data,
                          int nLow, int nHigh) {
    if (pfnCompare == nullptr || nCol < 0 || nCol >= m_nColumnCount) return false;
    if (nHigh == -1) nHigh = m_nRowCount - 1;
    if (nLow < 0 || nHigh >= m_nRowCount) return false;
    if (nHigh <= nLow) return false;
    quickSortRows<platform::LPARAM>(
        nLow, nHigh, bAscending, [this, nCol](int row) { return GetItemData(row, nCol); },
        [pfnCompare, data](platform::LPARAM a, platform::LPARAM b) {
            return pfnCompare(a, b, data);
        },
        [this](int a, int b) { SwapRows(a, b); });
    return true;
}

// ---- sizing to the contents ---------------------------------------------------------------

bool CGridCtrl::AutoSizeColumn(int nCol) {
    if (nCol < 0 || nCol >= m_nColumnCount) return false;
    int width = 0;
    for (int row = 0; row < m_nRowCount; ++row)
        width = std::max(width, GetCellTextExtent(row, nCol).cx);
    m_arColumnWidth[static_cast<std::size_t>(nCol)] = static_cast<unsigned>(width);
    UpdateScrollBars();
    return true;
}

bool CGridCtrl::AutoSizeRow(int nRow) {
    if (nRow < 0 || nRow >= m_nRowCount) return false;
    int height = 0;
    for (int col = 0; col < m_nColumnCount; ++col)
        height = std::max(height, GetCellTextExtent(nRow, col).cy);
    m_arRowHeight[static_cast<std::size_t>(nRow)] = static_cast<unsigned>(height);
    UpdateScrollBars();
    return true;
}

void CGridCtrl::AutoSizeColumns() {
    for (int col = 0; col < m_nColumnCount; ++col) AutoSizeColumn(col);
}

void CGridCtrl::AutoSizeRows() {
    for (int row = 0; row < m_nRowCount; ++row) AutoSizeRow(row);
}

void CGridCtrl::AutoSize() {
    std::fill(m_arColumnWidth.begin(), m_arColumnWidth.end(), 0u);
    std::fill(m_arRowHeight.begin(), m_arRowHeight.end(), 0u);
    for (int col = 0; col < m_nColumnCount; ++col) {
        for (int row = 0; row < m_nRowCount; ++row) {
            const CSize size = GetCellTextExtent(row, col);
            auto& width = m_arColumnWidth[static_cast<std::size_t>(col)];
            auto& height = m_arRowHeight[static_cast<std::size_t>(row)];
            width = std::max(width, static_cast<unsigned>(std::max(0, size.cx)));
            height = std::max(height, static_cast<unsigned>(std::max(0, size.cy)));
        }
    }
    if (m_bRedraw) {
        UpdateScrollBars();
        InvalidateRect(nullptr);
    }
}

// ---- sizing to the window -----------------------------------------------------------------

namespace {

// Spreads difference over the sizes: an equal share each, the remainder one pixel each from
// the first. No size goes below 0.
void spread(std::vector<unsigned>& sizes, long long difference) {
    const auto count = static_cast<long long>(sizes.size());
    if (count == 0) return;
    const long long share = difference / count;
    const long long rest = (difference <= 0 ? -difference : difference) % count;
    for (long long i = 0; i < count; ++i) {
        long long size = static_cast<long long>(sizes[static_cast<std::size_t>(i)]) + share;
        if (i < rest) size += difference <= 0 ? -1 : 1;
        sizes[static_cast<std::size_t>(i)] =
            static_cast<unsigned>(std::clamp<long long>(size, 0, 0x7FFFFFFF));
    }
}

}  // namespace

void CGridCtrl::ExpandColumnsToFit() {
    if (m_nColumnCount <= 0) return;
    spread(m_arColumnWidth, static_cast<long long>(GetClientRect().Width()) - GetVirtualWidth());
    if (m_bRedraw) InvalidateRect(nullptr);
}

void CGridCtrl::ExpandRowsToFit() {
    if (m_nRowCount <= 0) return;
    spread(m_arRowHeight, static_cast<long long>(GetClientRect().Height()) - GetVirtualHeight());
    if (m_bRedraw) InvalidateRect(nullptr);
}

void CGridCtrl::ExpandToFit() {
    ExpandColumnsToFit();
    ExpandRowsToFit();
    ExpandColumnsToFit();
}
