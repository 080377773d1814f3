#pragma once
// A cell address and a rectangular block of cells of the grid. Both are plain values; whether
// they lie inside a particular grid is the grid's question (CGridCtrl::IsValid).
#include <algorithm>

// Row then column; (-1, -1) is no cell.
class CCellID {
public:
    int row = -1;
    int col = -1;

    constexpr CCellID() = default;
    constexpr CCellID(int nRow, int nCol) : row(nRow), col(nCol) {}

    // Both members 0 or more; whether the cell exists in a grid is the grid's IsValid.
    constexpr bool IsValid() const { return row >= 0 && col >= 0; }
    constexpr bool operator==(const CCellID& other) const {
        return row == other.row && col == other.col;
    }
    constexpr bool operator!=(const CCellID& other) const { return !(*this == other); }
};

// Top row, left column, bottom row, right column, all inclusive; all -1 is no range.
class CCellRange {
public:
    constexpr CCellRange() = default;
    constexpr CCellRange(int minRow, int minCol, int maxRow, int maxCol)
        : m_nMinRow(minRow), m_nMinCol(minCol), m_nMaxRow(maxRow), m_nMaxCol(maxCol) {}

    constexpr void Set(int minRow = -1, int minCol = -1, int maxRow = -1, int maxCol = -1) {
        m_nMinRow = minRow;
        m_nMinCol = minCol;
        m_nMaxRow = maxRow;
        m_nMaxCol = maxCol;
    }

    constexpr int GetTopRow() const { return m_nMinRow; }
    constexpr int GetLeftCol() const { return m_nMinCol; }
    constexpr int GetBottomRow() const { return m_nMaxRow; }
    constexpr int GetRightCol() const { return m_nMaxCol; }
    constexpr void SetTopRow(int v) { m_nMinRow = v; }
    constexpr void SetLeftCol(int v) { m_nMinCol = v; }
    constexpr void SetBottomRow(int v) { m_nMaxRow = v; }
    constexpr void SetRightCol(int v) { m_nMaxCol = v; }

    // Ordered and not negative; the grid adds the test against its counts.
    constexpr bool IsValid() const {
        return m_nMinRow >= 0 && m_nMinCol >= 0 && m_nMaxRow >= 0 && m_nMaxCol >= 0 &&
               m_nMinRow <= m_nMaxRow && m_nMinCol <= m_nMaxCol;
    }
    constexpr bool InRange(int row, int col) const {
        return row >= m_nMinRow && row <= m_nMaxRow && col >= m_nMinCol && col <= m_nMaxCol;
    }
    constexpr bool InRange(const CCellID& cell) const { return InRange(cell.row, cell.col); }

    constexpr int Count() const {
        return (m_nMaxRow - m_nMinRow + 1) * (m_nMaxCol - m_nMinCol + 1);
    }
    constexpr CCellID GetTopLeft() const { return {m_nMinRow, m_nMinCol}; }

    // The common part: larger top and left, smaller bottom and right (not valid when the two
    // do not overlap).
    constexpr CCellRange Intersect(const CCellRange& rhs) const {
        return {std::max(m_nMinRow, rhs.m_nMinRow), std::max(m_nMinCol, rhs.m_nMinCol),
                std::min(m_nMaxRow, rhs.m_nMaxRow), std::min(m_nMaxCol, rhs.m_nMaxCol)};
    }

    constexpr bool operator==(const CCellRange&) const = default;

private:
    int m_nMinRow = -1;
    int m_nMinCol = -1;
    int m_nMaxRow = -1;
    int m_nMaxCol = -1;
};
