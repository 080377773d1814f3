// Painting: the background, the fixed cells, the scrollable cells and the grid lines, and the
// drawing of one cell. Qt paints only inside paint events, so "repaint this cell now" marks the
// cell and it is drawn in the next paint.
#include "controls/grid/GridCtrl.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

using namespace gridwin;
using platform::COLORREF;
using platform::CPoint;
using platform::CRect;

namespace {

// FillSolidRect: right and bottom exclusive.
void fillSolid(QPainter* dc, const CRect& rect, COLORREF colour) {
    // An empty or inverted rectangle paints nothing. FillBackground relies on this when the
    // clipped cell area turns out to have no width or height.
    if (rect.IsRectEmpty()) return;
    dc->fillRect(rect.toQRect(), platform::toQColor(colour));
}

// A one-pixel solid pen drawing horizontal and vertical lines the way LineTo does: from the
// current point up to, not including, the end point, which becomes the current point.
class LinePen {
public:
    LinePen(QPainter* dc, COLORREF colour) : m_dc(dc), m_colour(platform::toQColor(colour)) {}
    void MoveTo(int x, int y) { m_at = CPoint(x, y); }
    void LineTo(int x, int y) {
        if (x == m_at.x && y != m_at.y) {
            // The start pixel is painted and the end pixel is not, in either direction. Going down
            // from y 2 to 6 fills 2 to 5; going up from 6 to 2 starts at 3 and fills 3 to 6.
            const int top = y > m_at.y ? m_at.y : y + 1;
            m_dc->fillRect(QRect(x, top, 1, std::abs(y - m_at.y)), m_colour);
        } else if (y == m_at.y && x != m_at.x) {
            const int left = x > m_at.x ? m_at.x : x + 1;
            m_dc->fillRect(QRect(left, y, std::abs(x - m_at.x), 1), m_colour);
        }
        // The current point moves even when nothing was drawn, which is the case for a slanted or
        // zero-length line.
        m_at = CPoint(x, y);
    }

private:
    QPainter* m_dc;
    QColor m_colour;
    CPoint m_at;
};

// Rectangle with a one-pixel pen and a hollow brush: the outline of left..right-1, top..bottom-1.
void frameRect(QPainter* dc, const CRect& rect, COLORREF colour) {
    if (rect.IsRectEmpty()) return;
    LinePen pen(dc, colour);
    // Each side leaves out its end pixel and the next side starts on it, so every corner is
    // painted once and the last side closes the outline. For 0, 0, 10, 5 the frame covers x 0 to 9
    // and y 0 to 4.
    pen.MoveTo(rect.left, rect.top);
    pen.LineTo(rect.right - 1, rect.top);
    pen.LineTo(rect.right - 1, rect.bottom - 1);
    pen.LineTo(rect.left, rect.bottom - 1);
    pen.LineTo(rect.left, rect.top);
}

// DrawEdge with a sunken inner border: dark at the top and left, light at the bottom and right.
void sunkenInnerEdge(QPainter* dc, const CRect& rect, COLORREF dark, COLORREF light) {
    if (rect.IsRectEmpty()) return;
    LinePen lt(dc, dark);
    lt.MoveTo(rect.left, rect.bottom - 1);
    lt.LineTo(rect.left, rect.top);
    lt.LineTo(rect.right - 1, rect.top);
    LinePen rb(dc, light);
    // The light line starts on the top right pixel, which the dark line stopped short of.
    rb.MoveTo(rect.right - 1, rect.top);
    rb.LineTo(rect.right - 1, rect.bottom - 1);
    // Ending one pixel left of the rectangle makes the light line include the bottom left corner,
    // painting over the dark pixel there. The light line therefore has to come second.
    rb.LineTo(rect.left - 1, rect.bottom - 1);
}

// GetClipBox: the painter's clip, or the whole device when it has none.
CRect clipBox(QPainter* dc) {
    // The device rectangle is in pixels and the painter's clip in logical coordinates, so the two
    // can be intersected like this only while the painter has no transformation.
    const QRect device(0, 0, dc->device()->width(), dc->device()->height());
    const QRect clip =
        dc->hasClipping() ? dc->clipBoundingRect().toAlignedRect().intersected(device) : device;
    return CRect::fromQRect(clip);
}

CRect intersect(const CRect& a, const CRect& b) {
    const CRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom));
    // Rectangles that do not meet would give inverted coordinates; they are replaced by a default
    // rectangle so that no caller works with those numbers.
    return r.IsRectEmpty() ? CRect() : r;
}

}  // namespace

bool CGridCtrl::IsPrinting(QPainter* pDC) const {
    if (pDC->device() != nullptr && pDC->device()->devType() == QInternal::Printer) return true;
    // A painter writing PDF counts as printing too, whatever its device is. The cell drawing then
    // leaves out the marks that belong to the screen: focus, selection and drop highlight, and the
    // background of fixed cells.
    const QPaintEngine* engine = pDC->paintEngine();
    return engine != nullptr && engine->type() == QPaintEngine::Pdf;
}

// ---- the whole grid -----------------------------------------------------------------------

void CGridCtrl::paintEvent(QPaintEvent* e) {
    OnPaint(CRect::fromQRect(e->rect()));
}

void CGridCtrl::OnPaint(const CRect& updateRect) {
    QPainter painter(this);
    const CRect area = intersect(updateRect, GetClientRect());
    if (area.IsRectEmpty()) return;
    // This clip is what clipBox returns in OnDraw and FillBackground, so it both limits the
    // painting and lets the loops skip cells outside the update area.
    painter.setClipRect(area.toQRect());
    if (m_bDoubleBuffered) {
        // The off-screen picture starts filled with the window's background.
        painter.fillRect(area.toQRect(), palette().color(QPalette::Window));
    }
    OnDraw(&painter);
}

void CGridCtrl::OnDraw(QPainter* pDC) {
    if (pDC == nullptr || !pDC->isActive()) return;
    const CRect clip = clipBox(pDC);

    // The background must come first, because the cells and then the grid lines are painted over
    // it.
    FillBackground(pDC);

    const int fixedHeight = GetFixedRowHeight();
    const int fixedWidth = GetFixedColumnWidth();
    const CCellID topLeft = GetTopLeftScrollCell();
    CRect extent;
    // The range gives the last row and column to draw, while the extent gives the pixel positions
    // at which the shown cells end; the grid lines stop there.
    const CCellRange visible = GetVisibleCellRange(&extent);
    const int minRow = topLeft.row;
    const int maxRow = visible.GetBottomRow();
    const int minCol = topLeft.col;
    const int maxCol = visible.GetRightCol();

    CRect rect;
    // The top-left corner, always drawn.
    rect.bottom = -1;
    for (int row = 0; row < m_nFixedRowCount; ++row) {
        // Cell rectangles here include their right and bottom pixels. Starting from -1, a first
        // row 20 high gets 0 to 19 and the next one starts at 20. The later loops start from the
        // fixed height or width less 1 for the same reason.
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        rect.right = -1;
        for (int col = 0; col < m_nFixedColumnCount; ++col) {
            rect.left = rect.right + 1;
            rect.right = rect.left + GetColumnWidth(col) - 1;
            DrawFixedCell(pDC, row, col, rect);
        }
    }

    // The fixed columns beside the shown rows.
    rect.bottom = fixedHeight - 1;
    for (int row = minRow; row <= maxRow; ++row) {
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        // Rows only move further down, so the first one below the clip ends the loop. A row above
        // the clip is merely skipped, after its height has been added to the running position.
        if (rect.top > clip.bottom) break;
        if (rect.bottom < clip.top) continue;
        rect.right = -1;
        for (int col = 0; col < m_nFixedColumnCount; ++col) {
            rect.left = rect.right + 1;
            rect.right = rect.left + GetColumnWidth(col) - 1;
            if (rect.left > clip.right) break;
            if (rect.right < clip.left) continue;
            DrawFixedCell(pDC, row, col, rect);
        }
    }

    // The fixed rows above the shown columns.
    rect.bottom = -1;
    for (int row = 0; row < m_nFixedRowCount; ++row) {
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        if (rect.top > clip.bottom) break;
        if (rect.bottom < clip.top) continue;
        // The columns restart right after the fixed ones for each row, because the inner loop
        // leaves the right edge wherever it stopped.
        rect.right = fixedWidth - 1;
        for (int col = minCol; col <= maxCol; ++col) {
            rect.left = rect.right + 1;
            rect.right = rect.left + GetColumnWidth(col) - 1;
            if (rect.left > clip.right) break;
            if (rect.right < clip.left) continue;
            DrawFixedCell(pDC, row, col, rect);
        }
    }

    // The scrollable cells.
    rect.bottom = fixedHeight - 1;
    for (int row = minRow; row <= maxRow; ++row) {
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        if (rect.top > clip.bottom) break;
        if (rect.bottom < clip.top) continue;
        rect.right = fixedWidth - 1;
        for (int col = minCol; col <= maxCol; ++col) {
            rect.left = rect.right + 1;
            rect.right = rect.left + GetColumnWidth(col) - 1;
            if (rect.left > clip.right) break;
            if (rect.right < clip.left) continue;
            DrawCell(pDC, row, col, rect);
        }
    }

    // The grid lines, on the right and bottom pixel of every shown cell.
    LinePen pen(pDC, m_crGridLine);
    // The lines come after the cells, since DrawCell fills a cell up to and including the pixels
    // the lines use. With a fixed width of 30 and a first column of 50, x becomes 80 and the line
    // lies at 79, the column's last pixel.
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT) {
        int x = fixedWidth;
        for (int col = minCol; col <= maxCol; ++col) {
            x += GetColumnWidth(col);
            pen.MoveTo(x - 1, fixedHeight);
            pen.LineTo(x - 1, extent.bottom);
        }
    }
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ) {
        int y = fixedHeight;
        for (int row = minRow; row <= maxRow; ++row) {
            y += GetRowHeight(row);
            pen.MoveTo(fixedWidth, y - 1);
            pen.LineTo(extent.right, y - 1);
        }
    }
}

void CGridCtrl::FillBackground(QPainter* pDC) {
    if (pDC == nullptr || !pDC->isActive()) return;
    const CRect clip = clipBox(pDC);
    CRect extent;
    // Only the extent is wanted here: its right and bottom separate the area of the cells from the
    // empty area around them.
    GetVisibleCellRange(&extent);
    const int fixedWidth = GetFixedColumnWidth();
    const int fixedHeight = GetFixedRowHeight();

    // The fixed columns' strip, then the fixed rows' strip.
    if (clip.left < fixedWidth && clip.top < extent.bottom)
        fillSolid(pDC, CRect(clip.left, clip.top, fixedWidth, extent.bottom), m_crFixedBack);
    if (clip.top < fixedHeight && clip.right > fixedWidth && clip.left < extent.right)
        fillSolid(pDC, CRect(fixedWidth - 1, clip.top, extent.right, fixedHeight), m_crFixedBack);

    // The cells.
    const CRect cells = intersect(extent, clip);
    if (!cells.IsRectEmpty()) {
        // Raising the left and top to the fixed sizes keeps the cell colour off the fixed strips.
        // If the clip lies wholly inside a strip, say 0 to 20 with a fixed width of 40, the
        // rectangle runs from 40 to 20 and fillSolid drops it.
        fillSolid(pDC,
                  CRect(std::max(fixedWidth, cells.left), std::max(fixedHeight, cells.top),
                        cells.right, cells.bottom),
                  m_crCellBack);
    }

    // Beyond the last column and below the last row.
    if (extent.right < clip.right)
        fillSolid(pDC, CRect(extent.right, clip.top, clip.right, clip.bottom), m_crGridBack);
    // This strip stops at the extent's right edge, because the fill to the right of the cells
    // already covers the full height of the clip, including the corner.
    if (extent.bottom < clip.bottom && clip.left < extent.right)
        fillSolid(pDC, CRect(clip.left, extent.bottom, extent.right, clip.bottom), m_crGridBack);
}

bool CGridCtrl::RepaintCell(int nRow, int nCol, QPainter* pDC) {
    // False also means that the cell is out of view or redrawing is switched off, not only that
    // drawing failed.
    if (!m_bRedraw || !IsCellVisible(nRow, nCol)) return false;
    CRect rect;
    if (!GetCellRect(nRow, nCol, &rect)) return false;

    if (pDC == nullptr) {
        // GetCellRect's right and bottom belong to the cell, so the area is widened by one pixel
        // each way to take in the last column and row of pixels, where the grid lines lie. True
        // here means that the cell was marked, not that it has been drawn.
        CRect area = rect;
        ++area.right;
        ++area.bottom;
        InvalidateRect(&area);
        return true;
    }

    // Fixed cells draw their own edges and get no grid lines, just as in OnDraw.
    if (nRow < m_nFixedRowCount || nCol < m_nFixedColumnCount)
        return DrawFixedCell(pDC, nRow, nCol, rect, true);

    // Drawing the cell wipes the grid lines on its right and bottom pixels, so they are put back
    // afterwards. The ends are one past the rectangle because LineTo leaves out its end point.
    const bool result = DrawCell(pDC, nRow, nCol, rect, true);
    LinePen pen(pDC, m_crGridLine);
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ) {
        pen.MoveTo(rect.left, rect.bottom);
        pen.LineTo(rect.right + 1, rect.bottom);
    }
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT) {
        pen.MoveTo(rect.right, rect.top);
        pen.LineTo(rect.right, rect.bottom + 1);
    }
    return result;
}

bool CGridCtrl::RepaintRow(int nRow) {
    bool result = true;
    // A cell that fails does not stop the loop, so the visible cells are still marked. A row with
    // even one column out of view therefore returns false.
    for (int col = 0; col < m_nColumnCount; ++col)
        if (!RepaintCell(nRow, col)) result = false;
    return result;
}

bool CGridCtrl::RepaintColumn(int nCol) {
    bool result = true;
    // As in RepaintRow, every row is tried, and one cell out of view is enough for false.
    for (int row = 0; row < m_nRowCount; ++row)
        if (!RepaintCell(row, nCol)) result = false;
    return result;
}

// ---- one cell -----------------------------------------------------------------------------

bool CGridCtrl::DrawFixedCell(QPainter* pDC, int nRow, int nCol, CRect rect, bool bEraseBk) {
    // Printing comes through here as well, so headings reach the paper only while redrawing is
    // switched on.
    if (!m_bRedraw || pDC == nullptr) return false;
    GridItemInfo item;
    item.mask = GIF_TEXT | GIF_FGCLR | GIF_BKCLR | GIF_FORMAT | GIF_IMAGE;
    item.row = nRow;
    item.col = nCol;
    if (!GetItem(&item)) return false;

    // On paper the fixed cells get no background. CLR_DEFAULT in an item stands for the grid's own
    // colour, for the text as well as the background.
    if (!IsPrinting(pDC))
        fillSolid(pDC, rect, item.backColour == CLR_DEFAULT ? m_crFixedBack : item.backColour);
    const COLORREF textColour = item.textColour == CLR_DEFAULT ? m_crFixedText : item.textColour;

    // The painter is shared by all cells of a paint or a page, so font and pen changes are undone
    // at the end. Any return added below this line needs the matching restore.
    pDC->save();
    pDC->setFont(LogFontToQFont(GetItemFont(nRow, nCol)));

    // Fixed cells in the focus cell's row or column look pressed in; the others stand out.
    if (IsValid(m_cellFocus) && (m_cellFocus.row == nRow || m_cellFocus.col == nCol)) {
        CRect edge = rect;
        // sunkenInnerEdge takes right and bottom as exclusive, while this rectangle includes them.
        // Without a valid focus cell, every fixed cell takes the raised branch.
        ++edge.right;
        ++edge.bottom;
        sunkenInnerEdge(pDC, edge, SysColor(COLOR_3DDKSHADOW), SysColor(COLOR_3DLIGHT));
    } else {
        LinePen light(pDC, SysColor(COLOR_3DHIGHLIGHT));
        light.MoveTo(rect.right, rect.top);
        light.LineTo(rect.left, rect.top);
        light.LineTo(rect.left, rect.bottom);
        LinePen dark(pDC, SysColor(COLOR_3DDKSHADOW));
        // The dark line starts on the same top right pixel as the light one and is drawn later, so
        // that corner ends up dark.
        dark.MoveTo(rect.right, rect.top);
        dark.LineTo(rect.right, rect.bottom);
        dark.LineTo(rect.left, rect.bottom);
    }
    // The text area shrinks by the one-pixel edge before the margins are taken off.
    rect.DeflateRect(1, 1);

    rect.left += m_nCellMargin;
    rect.right -= m_nCellMargin;
    // No image list can be attached, so no cell draws an image before its text.
    pDC->setPen(platform::toQColor(textColour));
    platform::drawText(*pDC, rect, item.text, item.format);

    pDC->restore();
    return true;
}

bool CGridCtrl::DrawCell(QPainter* pDC, int nRow, int nCol, CRect rect, bool bEraseBk) {
    if (!m_bRedraw || pDC == nullptr) return false;
    GridItemInfo item;
    item.mask = GIF_TEXT | GIF_FGCLR | GIF_BKCLR | GIF_FORMAT | GIF_IMAGE | GIF_STATE;
    item.row = nRow;
    item.col = nCol;
    if (!GetItem(&item)) return false;

    const COLORREF backColour = item.backColour == CLR_DEFAULT ? m_crCellBack : item.backColour;
    COLORREF textColour = item.textColour == CLR_DEFAULT ? m_crCellText : item.textColour;
    const bool printing = IsPrinting(pDC);
    constexpr COLORREF kBlack = platform::RGB(0, 0, 0);

    pDC->save();
    // The passed rectangle includes its last pixels; the copy for filling is one larger, so that
    // the fill covers the whole cell.
    CRect filled = rect;
    ++filled.right;
    ++filled.bottom;
    // The focus is tested before the selection, so a cell that has both states, as after a left
    // click, shows the frame and not the highlight.
    if ((item.state & GCS_FOCUSED) && !printing) {
        // The focus cell keeps its own colours inside a black frame.
        fillSolid(pDC, filled, backColour);
        // The frame is given the inclusive rectangle, so it ends one pixel short of the cell's
        // right and bottom and leaves those pixels to the grid lines. A cell from 0 to 9 gets its
        // frame at 0 to 8.
        frameRect(pDC, rect, kBlack);
        rect.DeflateRect(1, 1);
    } else if ((item.state & GCS_SELECTED) && !printing) {
        fillSolid(pDC, filled, SysColor(COLOR_HIGHLIGHT));
        // The highlight text colour replaces even a colour set on the item itself, to stay
        // readable on the highlight background.
        textColour = SysColor(COLOR_HIGHLIGHTTEXT);
    } else {
        fillSolid(pDC, filled, backColour);
    }
    // On the focus cell the rectangle has already shrunk by one pixel, so this frame lies inside
    // the focus frame instead of on top of it.
    if ((item.state & GCS_DROPHILITED) && !printing) frameRect(pDC, rect, kBlack);

    pDC->setFont(LogFontToQFont(GetItemFont(nRow, nCol)));
    rect.left += m_nCellMargin;
    rect.right -= m_nCellMargin;
    pDC->setPen(platform::toQColor(textColour));
    platform::drawText(*pDC, rect, item.text, item.format);

    pDC->restore();
    return true;
}

platform::CSize CGridCtrl::GetCellTextExtent(int nRow, int nCol, QPainter* pDC) {
    LOGFONT lf = GetItemFont(nRow, nCol);
    if (nRow < m_nFixedRowCount || nCol < m_nFixedColumnCount) lf.lfWeight = 600;
    const QFont font = LogFontToQFont(lf);
    // The metrics are taken for the painter's device where there is one, as the same font measures
    // differently on a screen and on a printer.
    const QFontMetrics fm = pDC != nullptr && pDC->device() != nullptr
                                ? QFontMetrics(font, pDC->device())
                                : QFontMetrics(font);
    // The text is measured as a single line, whatever its format. A text 50 wide with a margin of
    // 3 gives 50 + 4 * 3 = 62; drawing takes off only two margins, so some room is left over.
    const QString text = GetItemText(nRow, nCol);
    // Without an image list no cell adds an image to its extent.
    return {fm.horizontalAdvance(text) + 4 * m_nCellMargin, fm.height() + 2 * m_nCellMargin};
}

// ---- visibility and redrawing -------------------------------------------------------------

bool CGridCtrl::IsCellVisible(int nRow, int nCol) const {
    if (!m_bHasWindow || !IsValid(nRow, nCol)) return false;

    CCellID topLeft;
    // A cell in the fixed corner does not depend on scrolling. The top left cell then stays unset,
    // and the loops below do not read it.
    if (nCol >= m_nFixedColumnCount || nRow >= m_nFixedRowCount) {
        topLeft = GetTopLeftScrollCell();
        if (nCol >= m_nFixedColumnCount && nCol < topLeft.col) return false;
        if (nRow >= m_nFixedRowCount && nRow < topLeft.row) return false;
    }

    const CRect rect = GetClientRect();
    long long x = nCol < m_nFixedColumnCount ? 0 : GetFixedColumnWidth();
    for (int col = nCol < m_nFixedColumnCount ? 0 : topLeft.col; col <= nCol; ++col) {
        // The test uses the cell's left edge, so a cell cut off by the window still counts as
        // visible. With a client width of 200, a fixed width of 30 and columns of 100, the second
        // scrollable column starts at 130 and is visible; the third starts at 230 and is not.
        if (x >= rect.right) return false;
        x += GetColumnWidth(col);
    }
    long long y = nRow < m_nFixedRowCount ? 0 : GetFixedRowHeight();
    for (int row = nRow < m_nFixedRowCount ? 0 : topLeft.row; row <= nRow; ++row) {
        if (y >= rect.bottom) return false;
        y += GetRowHeight(row);
    }
    return true;
}

void CGridCtrl::EnsureVisible(int nRow, int nCol) {
    // No cell, nothing to bring into view (a huge index would scroll line by line forever).
    if (!IsValid(nRow, nCol)) return;
    // The range is read once, before any scrolling, and the loops below count their steps from it.
    // With column 5 the last one shown, column 8 takes three steps to the right.
    const CCellRange visible = GetVisibleCellRange();
    const auto hScroll = [this](int code) {
        sendMessage(WM_HSCROLL, platform::MAKEWPARAM(static_cast<unsigned>(code), 0), 0);
    };
    const auto vScroll = [this](int code) {
        sendMessage(WM_VSCROLL, platform::MAKEWPARAM(static_cast<unsigned>(code), 0), 0);
    };

    for (int right = nCol - visible.GetRightCol(); right > 0; --right) hScroll(SB_LINERIGHT);
    for (int left = visible.GetLeftCol() - nCol; left > 0; --left) hScroll(SB_LINELEFT);
    for (int down = nRow - visible.GetBottomRow(); down > 0; --down) vScroll(SB_LINEDOWN);
    for (int up = visible.GetTopRow() - nRow; up > 0; --up) vScroll(SB_LINEUP);

    // A cell cut by the right or bottom edge scrolls one more step.
    CRect rectCell;
    // The rectangle has to be read after the loops, as scrolling moves the cell.
    if (!GetCellRect(nRow, nCol, &rectCell)) return;
    const CRect client = GetClientRect();
    // This is a single step and not a loop, so a cell larger than the window cannot keep the grid
    // scrolling.
    if (rectCell.right > client.right) hScroll(SB_LINERIGHT);
    if (rectCell.bottom > client.bottom) vScroll(SB_LINEDOWN);
}

bool CGridCtrl::RedrawCell(int nRow, int nCol) {
    if (!m_bHasWindow || !m_bRedraw) return false;
    if (!IsValid(nRow, nCol) || !IsCellVisible(nRow, nCol)) return false;
    CRect rect;
    if (!GetCellRect(nRow, nCol, &rect)) return false;
    // The right and bottom pixels belong to the cell, so the area is widened to include them. The
    // drawing itself follows in a later paint event.
    ++rect.right;
    ++rect.bottom;
    InvalidateRect(&rect);
    return true;
}

bool CGridCtrl::RedrawRange(const CCellRange& range) {
    // The whole range has to be valid, not just the part in view.
    if (!IsValid(range)) return false;
    if (!m_bHasWindow || !m_bRedraw) return false;
    // Only the part in view is measured and marked.
    const CCellRange cellRange = GetVisibleCellRange().Intersect(range);
    CRect rect;
    if (!GetRangeRect(cellRange, &rect)) return false;
    ++rect.right;
    ++rect.bottom;
    InvalidateRect(&rect);
    return true;
}
