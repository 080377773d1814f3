// Cell geometry, the scroll bars and scrolling. Fixed rows and columns never scroll; the other
// cells scroll by whole rows and columns, with the scroll positions kept in pixels.
#include "controls/grid/GridCtrl.h"
#include "controls/grid/GridScrollBar.h"

#include <QCursor>
#include <QStyle>

#include <algorithm>

using namespace gridwin;
using platform::CPoint;
using platform::CRect;

// ---- client area and scroll bars ----------------------------------------------------------

GridScrollBar* CGridCtrl::Bar(int nBar) const {
    return nBar == SB_HORZ ? m_pHScroll : m_pVScroll;
}

bool CGridCtrl::IsScrollBarShown(int nBar) const {
    return Bar(nBar)->IsShown();
}

CRect CGridCtrl::GetClientRect() const {
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    CRect rect(0, 0, width(), height());
    if (m_pVScroll->IsShown()) rect.right = std::max(0, rect.right - extent);
    if (m_pHScroll->IsShown()) rect.bottom = std::max(0, rect.bottom - extent);
    return rect;
}

void CGridCtrl::LayoutScrollBars() {
    const CRect client = GetClientRect();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_pVScroll->setGeometry(client.right, 0, extent, client.bottom);
    m_pHScroll->setGeometry(0, client.bottom, client.right, extent);
}

int CGridCtrl::GetScrollPosition(int nBar, bool bGetTrackPos) const {
    const GridScrollBar* bar = Bar(nBar);
    return bGetTrackPos ? bar->GetTrackPos() : bar->GetPos();
}

void CGridCtrl::SetScrollPosition(int nBar, int nPos, bool bRedraw) {
    Bar(nBar)->SetPos(nPos);
}

void CGridCtrl::UpdateScrollBars() {
    if (!m_bRedraw || !m_bHasWindow) return;

    const int fixedWidth = GetFixedColumnWidth();
    const int fixedHeight = GetFixedRowHeight();
    CRect rect = GetClientRect();
    rect.left += fixedWidth;
    rect.top += fixedHeight;
    if (rect.left >= rect.right || rect.top >= rect.bottom) return;

    const CRect visible(fixedWidth, fixedHeight, rect.right, rect.bottom);
    const CRect virtualRect(fixedWidth, fixedHeight, static_cast<int>(GetVirtualWidth()),
                            static_cast<int>(GetVirtualHeight()));

    // Not even one scrollable row and column fit wholly: the bars keep what they had.
    if (!IsValid(GetFullyVisibleCellRange())) return;

    m_pHScroll->SetPage(static_cast<unsigned>(std::max(0, visible.Width())));
    m_pVScroll->SetPage(static_cast<unsigned>(std::max(0, visible.Height())));

    m_nVScrollRange = visible.Height() < virtualRect.Height() ? virtualRect.Height() - 1 : 0;
    m_nHScrollRange = visible.Width() < virtualRect.Width() ? virtualRect.Width() - 1 : 0;

    m_pVScroll->SetRange(0, m_nVScrollRange);
    m_pHScroll->SetRange(0, m_nHScrollRange);
}

// ---- geometry -----------------------------------------------------------------------------

CCellID CGridCtrl::GetTopLeftScrollCell() const {
    const int vertPos = GetScrollPosition(SB_VERT);
    const int horzPos = GetScrollPosition(SB_HORZ);

    int col = m_nFixedColumnCount;
    long long right = 0;
    while (right < horzPos && col < m_nColumnCount - 1) right += GetColumnWidth(col++);

    int row = m_nFixedRowCount;
    long long bottom = 0;
    while (bottom < vertPos && row < m_nRowCount - 1) bottom += GetRowHeight(row++);

    return {row, col};
}

CCellRange CGridCtrl::GetVisibleCellRange(CRect* pRect) const {
    const CRect rect = GetClientRect();
    const CCellID topLeft = GetTopLeftScrollCell();

    long long bottom = GetFixedRowHeight();
    int row = topLeft.row;
    for (; row < m_nRowCount; ++row) {
        bottom += GetRowHeight(row);
        if (bottom >= rect.bottom) {
            bottom = rect.bottom;
            break;
        }
    }
    const int maxRow = std::min(row, m_nRowCount - 1);

    long long right = GetFixedColumnWidth();
    int col = topLeft.col;
    for (; col < m_nColumnCount; ++col) {
        right += GetColumnWidth(col);
        if (right >= rect.right) {
            right = rect.right;
            break;
        }
    }
    const int maxCol = std::min(col, m_nColumnCount - 1);

    if (pRect) *pRect = CRect(0, 0, static_cast<int>(right), static_cast<int>(bottom));
    return {topLeft.row, topLeft.col, maxRow, maxCol};
}

CCellRange CGridCtrl::GetFullyVisibleCellRange() const {
    const CRect rect = GetClientRect();
    const CCellID topLeft = GetTopLeftScrollCell();

    long long bottom = GetFixedRowHeight();
    int row = topLeft.row;
    for (; row < m_nRowCount; ++row) {
        bottom += GetRowHeight(row);
        if (bottom >= rect.bottom) break;
    }
    int maxRow = std::min(row, m_nRowCount - 1);
    // A last row cut by the client edge is not fully visible.
    if (maxRow > 0 && bottom > rect.bottom) --maxRow;

    long long right = GetFixedColumnWidth();
    int col = topLeft.col;
    for (; col < m_nColumnCount; ++col) {
        right += GetColumnWidth(col);
        if (right >= rect.right) break;
    }
    int maxCol = std::min(col, m_nColumnCount - 1);
    if (maxCol > 0 && right > rect.right) --maxCol;

    return {topLeft.row, topLeft.col, maxRow, maxCol};
}

bool CGridCtrl::GetCellOrigin(int nRow, int nCol, CPoint* p) const {
    if (!IsValid(nRow, nCol)) return false;

    CCellID topLeft;
    if (nCol >= m_nFixedColumnCount || nRow >= m_nFixedRowCount) {
        topLeft = GetTopLeftScrollCell();
        if (nCol >= m_nFixedColumnCount && nCol < topLeft.col) return false;
        if (nRow >= m_nFixedRowCount && nRow < topLeft.row) return false;
    }

    long long x = 0;
    if (nCol < m_nFixedColumnCount) {
        for (int col = 0; col < nCol; ++col) x += GetColumnWidth(col);
    } else {
        for (int col = 0; col < m_nFixedColumnCount; ++col) x += GetColumnWidth(col);
        for (int col = topLeft.col; col < nCol; ++col) x += GetColumnWidth(col);
    }

    long long y = 0;
    if (nRow < m_nFixedRowCount) {
        for (int row = 0; row < nRow; ++row) y += GetRowHeight(row);
    } else {
        for (int row = 0; row < m_nFixedRowCount; ++row) y += GetRowHeight(row);
        for (int row = topLeft.row; row < nRow; ++row) y += GetRowHeight(row);
    }

    if (p) {
        p->x = static_cast<int>(std::min<long long>(x, 0x7FFFFFFF));
        p->y = static_cast<int>(std::min<long long>(y, 0x7FFFFFFF));
    }
    return true;
}

bool CGridCtrl::GetCellRect(int nRow, int nCol, CRect* pRect) const {
    CPoint origin;
    if (!GetCellOrigin(nRow, nCol, &origin)) return false;
    if (pRect) {
        pRect->left = origin.x;
        pRect->top = origin.y;
        pRect->right = origin.x + GetColumnWidth(nCol) - 1;
        pRect->bottom = origin.y + GetRowHeight(nRow) - 1;
    }
    return true;
}

bool CGridCtrl::GetCellTextRect(int nRow, int nCol, CRect* pRect) {
    GridItemInfo item;
    item.mask = GIF_IMAGE;
    item.row = nRow;
    item.col = nCol;
    if (!GetItem(&item)) return false;
    if (!GetCellRect(nRow, nCol, pRect)) return false;
    // Cells would make room for their image here; the grid has no image list, so the text
    // rectangle is the cell rectangle.
    return true;
}

bool CGridCtrl::GetRangeRect(const CCellRange& range, CRect* pRect) const {
    CPoint minOrigin;
    CPoint maxOrigin;
    if (!GetCellOrigin(range.GetTopRow(), range.GetLeftCol(), &minOrigin)) return false;
    if (!GetCellOrigin(range.GetBottomRow(), range.GetRightCol(), &maxOrigin)) return false;
    if (pRect) {
        pRect->left = minOrigin.x;
        pRect->top = minOrigin.y;
        pRect->right = maxOrigin.x + GetColumnWidth(range.GetRightCol()) - 1;
        pRect->bottom = maxOrigin.y + GetRowHeight(range.GetBottomRow()) - 1;
    }
    return true;
}

CCellID CGridCtrl::CellFromPoint(CPoint point, bool bAllowFixedCellCheck) const {
    const CCellID topLeft = GetTopLeftScrollCell();
    CCellID cell;

    const int fixedWidth = GetFixedColumnWidth();
    if (point.x < 0 || (!bAllowFixedCellCheck && point.x < fixedWidth)) {
        cell.col = -1;
    } else if (point.x < fixedWidth) {
        long long right = 0;
        int col = 0;
        for (; col < m_nFixedColumnCount; ++col) {
            right += GetColumnWidth(col);
            if (right > point.x) break;
        }
        cell.col = col < m_nFixedColumnCount ? col : -1;
    } else {
        long long right = fixedWidth;
        int col = topLeft.col;
        for (; col < m_nColumnCount; ++col) {
            right += GetColumnWidth(col);
            if (right > point.x) break;
        }
        cell.col = col < m_nColumnCount ? col : -1;
    }

    const int fixedHeight = GetFixedRowHeight();
    if (point.y < 0 || (!bAllowFixedCellCheck && point.y < fixedHeight)) {
        cell.row = -1;
    } else if (point.y < fixedHeight) {
        long long bottom = 0;
        int row = 0;
        for (; row < m_nFixedRowCount; ++row) {
            bottom += GetRowHeight(row);
            if (bottom > point.y) break;
        }
        cell.row = row < m_nFixedRowCount ? row : -1;
    } else {
        long long bottom = fixedHeight;
        int row = topLeft.row;
        for (; row < m_nRowCount; ++row) {
            bottom += GetRowHeight(row);
            if (bottom > point.y) break;
        }
        cell.row = row < m_nRowCount ? row : -1;
    }
    return cell;
}

bool CGridCtrl::IsOverRowBorder(CPoint point) const {
    if (point.x >= GetFixedColumnWidth()) return false;
    const CCellID cell = CellFromPoint(point, true);
    CPoint origin;
    if (!GetCellOrigin(cell, &origin)) return false;
    if (point.y - origin.y <= m_nResizeZone && cell.row != 0) return true;
    return origin.y + GetRowHeight(cell.row) - point.y <= m_nResizeZone;
}

bool CGridCtrl::IsOverColumnBorder(CPoint point) const {
    if (point.y >= GetFixedRowHeight()) return false;
    const CCellID cell = CellFromPoint(point, true);
    CPoint origin;
    if (!GetCellOrigin(cell, &origin)) return false;
    if (point.x - origin.x <= m_nResizeZone && cell.col != 0) return true;
    return origin.x + GetColumnWidth(cell.col) - point.x <= m_nResizeZone;
}

// ---- scrolling ----------------------------------------------------------------------------

void CGridCtrl::OnVScroll(unsigned nSBCode, unsigned nPos) {
    // Scrolling ends an in-place edit, which closes when it loses the focus.
    TakeFocus();
    HideTitleTip();

    const int scrollPos = GetScrollPosition(SB_VERT);
    const CCellID topLeft = GetTopLeftScrollCell();
    const CRect rect = GetClientRect();
    const int fixedHeight = GetFixedRowHeight();
    const CRect below(rect.left, fixedHeight, rect.right, rect.bottom);

    switch (nSBCode) {
        case SB_LINEDOWN:
            if (scrollPos < m_nVScrollRange) {
                const int delta = GetRowHeight(topLeft.row);
                SetScrollPosition(SB_VERT, scrollPos + delta);
                if (GetScrollPosition(SB_VERT) == scrollPos) break;  // the bar refused
                // The pixels of the area under the fixed rows move up within that area.
                ScrollWindow(0, -delta, below);
                const CRect strip(rect.left, rect.bottom - delta, rect.right, rect.bottom);
                InvalidateRect(&strip);
            }
            break;
        case SB_LINEUP:
            if (scrollPos > 0 && topLeft.row > m_nFixedRowCount) {
                const int delta = GetRowHeight(topLeft.row - 1);
                SetScrollPosition(SB_VERT, std::max(0, scrollPos - delta));
                ScrollWindow(0, delta, below);
                const CRect strip(rect.left, fixedHeight, rect.right, fixedHeight + delta);
                InvalidateRect(&strip);
            }
            break;
        case SB_PAGEDOWN:
            if (scrollPos < m_nVScrollRange) {
                SetScrollPosition(SB_VERT, std::min(m_nVScrollRange, scrollPos + below.Height()));
                InvalidateRect(&below);
            }
            break;
        case SB_PAGEUP:
            if (scrollPos > 0) {
                SetScrollPosition(SB_VERT, std::max(0, scrollPos - below.Height()));
                InvalidateRect(&below);
            }
            break;
        case SB_TOP:
            if (scrollPos > 0) {
                SetScrollPosition(SB_VERT, 0);
                InvalidateRect(nullptr);
            }
            break;
        case SB_BOTTOM:
            if (scrollPos < m_nVScrollRange) {
                SetScrollPosition(SB_VERT, m_nVScrollRange);
                InvalidateRect(nullptr);
            }
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: {
            // The full 32-bit tracking position, not the 16 bits of the message.
            SetScrollPosition(SB_VERT, GetScrollPosition(SB_VERT, true));
            if (GetTopLeftScrollCell() != topLeft) InvalidateRect(&below);
            break;
        }
        default:
            break;
    }
}

void CGridCtrl::OnHScroll(unsigned nSBCode, unsigned nPos) {
    TakeFocus();
    HideTitleTip();

    const int scrollPos = GetScrollPosition(SB_HORZ);
    const CCellID topLeft = GetTopLeftScrollCell();
    const CRect rect = GetClientRect();
    const int fixedWidth = GetFixedColumnWidth();
    const CRect right(fixedWidth, rect.top, rect.right, rect.bottom);

    switch (nSBCode) {
        case SB_LINERIGHT:
            if (scrollPos < m_nHScrollRange) {
                const int delta = GetColumnWidth(topLeft.col);
                SetScrollPosition(SB_HORZ, scrollPos + delta);
                if (GetScrollPosition(SB_HORZ) == scrollPos) break;  // the bar refused
                ScrollWindow(-delta, 0, right);
                const CRect strip(rect.right - delta, rect.top, rect.right, rect.bottom);
                InvalidateRect(&strip);
            }
            break;
        case SB_LINELEFT:
            if (scrollPos > 0 && topLeft.col > m_nFixedColumnCount) {
                const int delta = GetColumnWidth(topLeft.col - 1);
                SetScrollPosition(SB_HORZ, std::max(0, scrollPos - delta));
                ScrollWindow(delta, 0, right);
                const CRect strip(fixedWidth, rect.top, fixedWidth + delta, rect.bottom);
                InvalidateRect(&strip);
            }
            break;
        case SB_PAGERIGHT:
            if (scrollPos < m_nHScrollRange) {
                SetScrollPosition(SB_HORZ, std::min(m_nHScrollRange, scrollPos + right.Width()));
                InvalidateRect(&right);
            }
            break;
        case SB_PAGELEFT:
            if (scrollPos > 0) {
                SetScrollPosition(SB_HORZ, std::max(0, scrollPos - right.Width()));
                InvalidateRect(&right);
            }
            break;
        case SB_LEFT:
            if (scrollPos > 0) {
                SetScrollPosition(SB_HORZ, 0);
                InvalidateRect(nullptr);
            }
            break;
        case SB_RIGHT:
            if (scrollPos < m_nHScrollRange) {
                SetScrollPosition(SB_HORZ, m_nHScrollRange);
                InvalidateRect(nullptr);
            }
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: {
            SetScrollPosition(SB_HORZ, GetScrollPosition(SB_HORZ, true));
            if (GetTopLeftScrollCell() != topLeft) InvalidateRect(&right);
            break;
        }
        default:
            break;
    }
}

void CGridCtrl::OnTimer(unsigned nIDEvent) {
    if (nIDEvent != kAutoScrollTimerId) return;

    const QPoint cursor = mapFromGlobal(QCursor::pos());
    const CPoint origPt(cursor.x(), cursor.y());
    const CRect rect = GetClientRect();
    const int fixedHeight = GetFixedRowHeight();
    const int fixedWidth = GetFixedColumnWidth();

    CPoint pt = origPt;
    if (pt.y > rect.bottom) {
        sendMessage(WM_KEYDOWN, VK_DOWN, 0);
        pt.x = std::clamp(pt.x, rect.left, rect.right);
        pt.y = rect.bottom;
        ExtendSelection(CellFromPoint(pt, true));
    } else if (pt.y < fixedHeight) {
        sendMessage(WM_KEYDOWN, VK_UP, 0);
        pt.x = std::clamp(pt.x, rect.left, rect.right);
        pt.y = fixedHeight + 1;
        ExtendSelection(CellFromPoint(pt, true));
    }

    pt = origPt;
    if (pt.x > rect.right) {
        sendMessage(WM_KEYDOWN, VK_RIGHT, 0);
        pt.y = std::clamp(pt.y, rect.top, rect.bottom);
        pt.x = rect.right;
        ExtendSelection(CellFromPoint(pt, true));
    } else if (pt.x < fixedWidth) {
        sendMessage(WM_KEYDOWN, VK_LEFT, 0);
        pt.y = std::clamp(pt.y, rect.top, rect.bottom);
        pt.x = fixedWidth + 1;
        ExtendSelection(CellFromPoint(pt, true));
    }
}
