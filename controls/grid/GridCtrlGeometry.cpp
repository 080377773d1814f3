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

namespace {

// One direction of the grid, for what runs the same way down the rows (SB_VERT) and across the
// columns (SB_HORZ): how many lines it has, how many of them are fixed, how long a line is.
struct Axis {
    const CGridCtrl& grid;
    bool rows;

    int Count() const { return rows ? grid.GetRowCount() : grid.GetColumnCount(); }
    int FixedCount() const { return rows ? grid.GetFixedRowCount() : grid.GetFixedColumnCount(); }
    int FixedExtent() const { return rows ? grid.GetFixedRowHeight() : grid.GetFixedColumnWidth(); }
    int Size(int line) const { return rows ? grid.GetRowHeight(line) : grid.GetColumnWidth(line); }
    // A point's coordinate along the axis.
    int Along(CPoint point) const { return rows ? point.y : point.x; }
    // The client area from `from` to `to` along the axis, all of it across.
    CRect Band(const CRect& client, int from, int to) const {
        return rows ? CRect(client.left, from, client.right, to)
                    : CRect(from, client.top, to, client.bottom);
    }
    int End(const CRect& client) const { return rows ? client.bottom : client.right; }
};

Axis AxisOf(const CGridCtrl& grid, int nBar) {
    return {grid, nBar == SB_VERT};
}

// The first scrollable line shown at scroll position `pos`.
int FirstScrolledLine(const Axis& axis, int pos) {
    int line = axis.FixedCount();
    long long end = 0;
    while (end < pos && line < axis.Count() - 1) end += axis.Size(line++);
    return line;
}

// The last line shown from `first` on before `limit`, where the lines up to it end, and whether
// the limit cuts them.
struct LastLine {
    int line;
    long long end;
    bool cut;
};
LastLine LastShownLine(const Axis& axis, int first, int limit) {
    long long end = axis.FixedExtent();
    int line = first;
    for (; line < axis.Count(); ++line) {
        end += axis.Size(line);
        if (end >= limit) return {std::min(line, axis.Count() - 1), end, true};
    }
    return {std::min(line, axis.Count() - 1), end, false};
}

// The same, without a last line the limit cuts.
int LastWholeLine(const Axis& axis, int first, int limit) {
    const LastLine last = LastShownLine(axis, first, limit);
    return last.line > 0 && last.end > limit ? last.line - 1 : last.line;
}

// Where line `line` starts: after the fixed lines before it, or after all the fixed lines and
// the scrolled ones from `first`.
long long LineStart(const Axis& axis, int line, int first) {
    long long at = 0;
    const int fixed = axis.FixedCount();
    for (int i = 0; i < std::min(line, fixed); ++i) at += axis.Size(i);
    if (line >= fixed) {
        for (int i = first; i < line; ++i) at += axis.Size(i);
    }
    return at;
}

// The line under coordinate `at` along the axis, or -1. The fixed lines count only when
// `allowFixed` is set.
int LineAt(const Axis& axis, int at, int first, bool allowFixed) {
    const int fixedExtent = axis.FixedExtent();
    if (at < 0 || (!allowFixed && at < fixedExtent)) return -1;
    const bool inFixed = at < fixedExtent;
    const int last = inFixed ? axis.FixedCount() : axis.Count();
    long long end = inFixed ? 0 : fixedExtent;
    int line = inFixed ? 0 : first;
    for (; line < last; ++line) {
        end += axis.Size(line);
        if (end > at) break;
    }
    return line < last ? line : -1;
}

}  // namespace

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
    return {FirstScrolledLine(AxisOf(*this, SB_VERT), GetScrollPosition(SB_VERT)),
            FirstScrolledLine(AxisOf(*this, SB_HORZ), GetScrollPosition(SB_HORZ))};
}

CCellRange CGridCtrl::GetVisibleCellRange(CRect* pRect) const {
    const CRect rect = GetClientRect();
    const CCellID topLeft = GetTopLeftScrollCell();
    const LastLine row = LastShownLine(AxisOf(*this, SB_VERT), topLeft.row, rect.bottom);
    const LastLine col = LastShownLine(AxisOf(*this, SB_HORZ), topLeft.col, rect.right);
    if (pRect) {
        *pRect = CRect(0, 0, static_cast<int>(col.cut ? rect.right : col.end),
                       static_cast<int>(row.cut ? rect.bottom : row.end));
    }
    return {topLeft.row, topLeft.col, row.line, col.line};
}

CCellRange CGridCtrl::GetFullyVisibleCellRange() const {
    const CRect rect = GetClientRect();
    const CCellID topLeft = GetTopLeftScrollCell();
    return {topLeft.row, topLeft.col,
            LastWholeLine(AxisOf(*this, SB_VERT), topLeft.row, rect.bottom),
            LastWholeLine(AxisOf(*this, SB_HORZ), topLeft.col, rect.right)};
}

bool CGridCtrl::GetCellOrigin(int nRow, int nCol, CPoint* p) const {
    if (!IsValid(nRow, nCol)) return false;

    CCellID topLeft;
    if (nCol >= m_nFixedColumnCount || nRow >= m_nFixedRowCount) {
        topLeft = GetTopLeftScrollCell();
        if (nCol >= m_nFixedColumnCount && nCol < topLeft.col) return false;
        if (nRow >= m_nFixedRowCount && nRow < topLeft.row) return false;
    }

    const long long x = LineStart(AxisOf(*this, SB_HORZ), nCol, topLeft.col);
    const long long y = LineStart(AxisOf(*this, SB_VERT), nRow, topLeft.row);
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
    cell.col = LineAt(AxisOf(*this, SB_HORZ), point.x, topLeft.col, bAllowFixedCellCheck);
    cell.row = LineAt(AxisOf(*this, SB_VERT), point.y, topLeft.row, bAllowFixedCellCheck);
    return cell;
}

bool CGridCtrl::IsOverRowBorder(CPoint point) const {
    return IsOverBorder(point, SB_VERT);
}

bool CGridCtrl::IsOverColumnBorder(CPoint point) const {
    return IsOverBorder(point, SB_HORZ);
}

// Only over the fixed lines across: the headers of the other direction.
bool CGridCtrl::IsOverBorder(CPoint point, int nBar) const {
    const Axis axis = AxisOf(*this, nBar);
    const Axis across = AxisOf(*this, nBar == SB_VERT ? SB_HORZ : SB_VERT);
    if (across.Along(point) >= across.FixedExtent()) return false;
    const CCellID cell = CellFromPoint(point, true);
    CPoint origin;
    if (!GetCellOrigin(cell, &origin)) return false;
    const int line = axis.rows ? cell.row : cell.col;
    const int start = axis.Along(origin);
    const int at = axis.Along(point);
    if (at - start <= m_nResizeZone && line != 0) return true;
    return start + axis.Size(line) - at <= m_nResizeZone;
}

// ---- scrolling ----------------------------------------------------------------------------

void CGridCtrl::OnVScroll(unsigned nSBCode, unsigned nPos) {
    ScrollAlong(SB_VERT, nSBCode);
}

void CGridCtrl::OnHScroll(unsigned nSBCode, unsigned nPos) {
    ScrollAlong(SB_HORZ, nSBCode);
}

// The codes of the two bars share their values (SB_LINEDOWN is SB_LINERIGHT, SB_TOP is SB_LEFT).
void CGridCtrl::ScrollAlong(int nBar, unsigned nSBCode) {
    // Scrolling ends an in-place edit, which closes when it loses the focus.
    TakeFocus();
    HideTitleTip();

    const Axis axis = AxisOf(*this, nBar);
    const int range = axis.rows ? m_nVScrollRange : m_nHScrollRange;
    const int scrollPos = GetScrollPosition(nBar);
    const CCellID topLeft = GetTopLeftScrollCell();
    const int first = axis.rows ? topLeft.row : topLeft.col;
    const CRect rect = GetClientRect();
    const int fixed = axis.FixedExtent();
    const int end = axis.End(rect);
    // The scrolled area: all of the client after the fixed lines.
    const CRect scrolled = axis.Band(rect, fixed, end);
    const int page = axis.rows ? scrolled.Height() : scrolled.Width();
    // The pixels of the scrolled area move within it, by `delta` back along the axis.
    const auto shift = [&](int delta) {
        ScrollWindow(axis.rows ? 0 : -delta, axis.rows ? -delta : 0, scrolled);
    };

    switch (nSBCode) {
        case SB_LINEDOWN:
            if (scrollPos < range) {
                const int delta = axis.Size(first);
                SetScrollPosition(nBar, scrollPos + delta);
                if (GetScrollPosition(nBar) == scrollPos) break;  // the bar refused
                shift(delta);
                const CRect strip = axis.Band(rect, end - delta, end);
                InvalidateRect(&strip);
            }
            break;
        case SB_LINEUP:
            if (scrollPos > 0 && first > axis.FixedCount()) {
                const int delta = axis.Size(first - 1);
                SetScrollPosition(nBar, std::max(0, scrollPos - delta));
                shift(-delta);
                const CRect strip = axis.Band(rect, fixed, fixed + delta);
                InvalidateRect(&strip);
            }
            break;
        case SB_PAGEDOWN:
            if (scrollPos < range) {
                SetScrollPosition(nBar, std::min(range, scrollPos + page));
                InvalidateRect(&scrolled);
            }
            break;
        case SB_PAGEUP:
            if (scrollPos > 0) {
                SetScrollPosition(nBar, std::max(0, scrollPos - page));
                InvalidateRect(&scrolled);
            }
            break;
        case SB_TOP:
            if (scrollPos > 0) {
                SetScrollPosition(nBar, 0);
                InvalidateRect(nullptr);
            }
            break;
        case SB_BOTTOM:
            if (scrollPos < range) {
                SetScrollPosition(nBar, range);
                InvalidateRect(nullptr);
            }
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: {
            // The full 32-bit tracking position, not the 16 bits of the message.
            SetScrollPosition(nBar, GetScrollPosition(nBar, true));
            if (GetTopLeftScrollCell() != topLeft) InvalidateRect(&scrolled);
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

    // Past an edge of the scrolled area the grid moves a line that way, and the selection
    // follows to that edge.
    const auto step = [&](unsigned key, CPoint edge) {
        sendMessage(WM_KEYDOWN, key, 0);
        ExtendSelection(CellFromPoint(edge, true));
    };
    const int x = std::clamp(origPt.x, rect.left, rect.right);
    const int y = std::clamp(origPt.y, rect.top, rect.bottom);
    if (origPt.y > rect.bottom) {
        step(VK_DOWN, CPoint(x, rect.bottom));
    } else if (origPt.y < fixedHeight) {
        step(VK_UP, CPoint(x, fixedHeight + 1));
    }
    if (origPt.x > rect.right) {
        step(VK_RIGHT, CPoint(rect.right, y));
    } else if (origPt.x < fixedWidth) {
        step(VK_LEFT, CPoint(fixedWidth + 1, y));
    }
}
