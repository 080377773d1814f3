// Cell geometry, scroll ranges and scrolling.
#include "tests/controls/grid/GridTestSupport.h"

#include "controls/grid/GridScrollBar.h"

#include <gtest/gtest.h>

using gridwin::SB_BOTTOM;
using gridwin::SB_HORZ;
using gridwin::SB_LINEDOWN;
using gridwin::SB_LINELEFT;
using gridwin::SB_LINERIGHT;
using gridwin::SB_LINEUP;
using gridwin::SB_PAGEDOWN;
using gridwin::SB_PAGEUP;
using gridwin::SB_TOP;
using gridwin::SB_VERT;
using gridwin::WM_HSCROLL;
using gridwin::WM_VSCROLL;
using platform::CPoint;
using platform::CRect;

namespace {

// Ten rows of 20 pixels (one fixed), five columns: a fixed one of 40 and four of 50 pixels.
// Scrollable area: 180 pixels high, 200 wide.
class GridGeometry : public ::testing::Test {
protected:
    void MakeWindow(int width, int height) {
        for (int row = 0; row < grid.GetRowCount(); ++row) grid.SetRowHeight(row, 20);
        grid.SetColumnWidth(0, 40);
        for (int col = 1; col < grid.GetColumnCount(); ++col) grid.SetColumnWidth(col, 50);
        grid.resize(width, height);
        grid.SubclassWindow();
        grid.ResetRecords();
    }
    void Scroll(unsigned msg, int code) {
        grid.sendMessage(msg, platform::MAKEWPARAM(static_cast<unsigned>(code), 0), 0);
    }
    GridScrollBar* Bar(Qt::Orientation orientation) {
        for (GridScrollBar* bar : grid.findChildren<GridScrollBar*>())
            if (bar->orientation() == orientation) return bar;
        return nullptr;
    }

    TestGrid grid{10, 5, 1, 1};
};

}  // namespace

TEST_F(GridGeometry, CellRectanglesIncludeTheirGridLinePixels) {
    MakeWindow(300, 110);
    CRect rect;
    ASSERT_TRUE(grid.GetCellRect(0, 0, &rect));
    EXPECT_EQ(rect, CRect(0, 0, 39, 19));
    ASSERT_TRUE(grid.GetCellRect(1, 1, &rect));
    EXPECT_EQ(rect, CRect(40, 20, 89, 39));
    ASSERT_TRUE(grid.GetCellRect(3, 4, &rect));
    EXPECT_EQ(rect, CRect(190, 60, 239, 79));
    ASSERT_TRUE(grid.GetCellRect(0, 3, &rect));  // a fixed-row cell above a scrollable column
    EXPECT_EQ(rect, CRect(140, 0, 189, 19));
    // Cells below the client area still have their origin beyond it.
    ASSERT_TRUE(grid.GetCellRect(9, 1, &rect));
    EXPECT_EQ(rect.top, 180);
    EXPECT_FALSE(grid.GetCellRect(10, 1, &rect));

    ASSERT_TRUE(grid.GetRangeRect(CCellRange(1, 1, 2, 3), &rect));
    EXPECT_EQ(rect, CRect(40, 20, 189, 59));
}

TEST_F(GridGeometry, CellFromPoint) {
    MakeWindow(300, 110);
    const struct {
        CPoint point;
        bool allowFixed;
        CCellID cell;
    } cases[] = {
        {{45, 25}, false, {1, 1}},
        {{40, 20}, false, {1, 1}},  // the first pixel of the cell
        {{89, 39}, false, {1, 1}},  // its grid-line pixel
        {{90, 40}, false, {2, 2}},
        {{10, 10}, false, {-1, -1}},  // the corner with fixed cells
                                      // not allowed
        {{10, 10}, true, {0, 0}},
        {{10, 25}, false, {1, -1}},  // a fixed column: only the column
                                     // is refused
        {{45, 5}, false, {-1, 1}},
        {{45, 5}, true, {0, 1}},
        {{-1, 25}, true, {1, -1}},
        {{45, 200}, false, {-1, 1}},  // beyond the last row
        {{240, 25}, false, {1, -1}},  // beyond the last column
        {{239, 199}, false, {9, 4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grid.CellFromPoint(c.point, c.allowFixed), c.cell)
            << c.point.x << "," << c.point.y << " fixed " << c.allowFixed;
    }
}

TEST_F(GridGeometry, BorderZones) {
    MakeWindow(300, 110);
    EXPECT_FALSE(grid.IsOverRowBorder({10, 0}));  // the top edge of row 0
    EXPECT_FALSE(grid.IsOverRowBorder({10, 2}));
    EXPECT_TRUE(grid.IsOverRowBorder({10, 17}));  // within 3 pixels of row 0's bottom
    EXPECT_TRUE(grid.IsOverRowBorder({10, 22}));  // within 3 pixels of row 1's top
    EXPECT_FALSE(grid.IsOverRowBorder({10, 30}));
    EXPECT_FALSE(grid.IsOverRowBorder({45, 17}));  // only beside the fixed columns

    EXPECT_FALSE(grid.IsOverColumnBorder({1, 5}));
    EXPECT_TRUE(grid.IsOverColumnBorder({38, 5}));
    EXPECT_TRUE(grid.IsOverColumnBorder({42, 5}));
    EXPECT_FALSE(grid.IsOverColumnBorder({60, 5}));
    EXPECT_FALSE(grid.IsOverColumnBorder({38, 25}));
}

TEST_F(GridGeometry, PartlyShownLastRowIsVisibleButNotFullyVisible) {
    MakeWindow(300, 110);
    EXPECT_TRUE(grid.IsScrollBarShown(SB_VERT));
    EXPECT_FALSE(grid.IsScrollBarShown(SB_HORZ));
    const CRect client = grid.GetClientRect();
    EXPECT_EQ(client.bottom, 110);
    EXPECT_LT(client.right, 300);

    CRect extent;
    EXPECT_EQ(grid.GetVisibleCellRange(&extent), CCellRange(1, 1, 5, 4));
    EXPECT_EQ(extent, CRect(0, 0, 240, 110));  // the last row clipped to the client
    EXPECT_EQ(grid.GetFullyVisibleCellRange(), CCellRange(1, 1, 4, 4));

    // The scroll range covers the scrollable rows, less one; the columns fit.
    EXPECT_EQ(grid.GetVScrollRange(), 179);
    EXPECT_EQ(grid.GetHScrollRange(), 0);
    EXPECT_EQ(grid.GetTopLeftScrollCell(), CCellID(1, 1));
}

TEST_F(GridGeometry, LineScrollingMovesWholeRows) {
    MakeWindow(300, 110);
    Scroll(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(grid.GetScrollPosition(SB_VERT), 20);
    EXPECT_EQ(grid.GetTopLeftScrollCell(), CCellID(2, 1));
    EXPECT_EQ(grid.GetVisibleCellRange(), CCellRange(2, 1, 6, 4));
    ASSERT_EQ(grid.invalidatedRects.size(), 1u);  // only the uncovered strip
    EXPECT_EQ(grid.invalidatedRects[0], CRect(0, 90, grid.GetClientRect().right, 110));

    // A scrolled-out row has no rectangle and is not visible, though it would fit.
    CRect rect;
    EXPECT_FALSE(grid.GetCellRect(1, 1, &rect));
    EXPECT_FALSE(grid.IsCellVisible(1, 1));
    EXPECT_TRUE(grid.IsCellVisible(0, 1));  // the fixed row stays
    ASSERT_TRUE(grid.GetCellRect(2, 1, &rect));
    EXPECT_EQ(rect.top, 20);

    Scroll(WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(grid.GetScrollPosition(SB_VERT), 0);
    grid.ResetRecords();
    // Line up at the first scrollable row: nothing.
    Scroll(WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(grid.GetScrollPosition(SB_VERT), 0);
    EXPECT_EQ(grid.invalidations, 0);
}

TEST_F(GridGeometry, LineDownAtTheEndScrollsNothing) {
    MakeWindow(300, 110);
    Scroll(WM_VSCROLL, SB_BOTTOM);
    // The bar stops where the last page starts: 180 - 90.
    EXPECT_EQ(grid.GetScrollPosition(SB_VERT), 90);
    EXPECT_EQ(grid.GetTopLeftScrollCell(), CCellID(6, 1));
    EXPECT_EQ(grid.GetVisibleCellRange(), CCellRange(6, 1, 9, 4));
    grid.ResetRecords();
    Scroll(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(grid.GetScrollPosition(SB_VERT), 90);
    EXPECT_EQ(grid.invalidations, 0);

    Scroll(WM_VSCROLL, SB_TOP);
    EXPECT_EQ(grid.GetScrollPosition(SB_VERT), 0);
    EXPECT_TRUE(grid.wholeInvalidated);
}

TEST_F(GridGeometry, PageScrolling) {
    MakeWindow(300, 110);
    Scroll(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(grid.GetScrollPosition(SB_VERT), 90);
    ASSERT_FALSE(grid.invalidatedRects.empty());
    EXPECT_EQ(grid.invalidatedRects.back(), CRect(0, 20, grid.GetClientRect().right, 110));
    Scroll(WM_VSCROLL, SB_PAGEUP);
    EXPECT_EQ(grid.GetScrollPosition(SB_VERT), 0);
    grid.ResetRecords();
    Scroll(WM_VSCROLL, SB_PAGEUP);
    EXPECT_EQ(grid.invalidations, 0);
}

TEST_F(GridGeometry, ThumbDragShowsTheRowAfterAPositionInsideARow) {
    MakeWindow(300, 110);
    GridScrollBar* bar = Bar(Qt::Vertical);
    ASSERT_NE(bar, nullptr);
    bar->setSliderDown(true);
    bar->setSliderPosition(25);  // inside row 2
    EXPECT_EQ(grid.CountSent(WM_VSCROLL, gridwin::SB_THUMBTRACK), 1);
    EXPECT_EQ(grid.GetScrollPosition(SB_VERT), 25);
    EXPECT_EQ(grid.GetTopLeftScrollCell(), CCellID(3, 1));
    bar->setSliderDown(false);
    EXPECT_EQ(grid.CountSent(WM_VSCROLL, gridwin::SB_THUMBPOSITION), 1);
    EXPECT_EQ(grid.CountSent(WM_VSCROLL, gridwin::SB_ENDSCROLL), 1);
    EXPECT_EQ(bar->value(), 25);

    // A click in the bar's track pages, as the grid decides.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(grid.CountSent(WM_VSCROLL, SB_PAGEDOWN), 1);
    EXPECT_EQ(grid.GetScrollPosition(SB_VERT), 90);
    EXPECT_EQ(bar->value(), 90);
}

TEST_F(GridGeometry, ColumnsScrollWhenTheyDoNotFit) {
    MakeWindow(150, 110);
    ASSERT_TRUE(grid.IsScrollBarShown(SB_HORZ));
    const CRect client = grid.GetClientRect();
    EXPECT_LT(client.bottom, 110);
    EXPECT_EQ(grid.GetHScrollRange(), 199);
    EXPECT_EQ(grid.GetVisibleCellRange().GetRightCol(), 2);  // column 2 is cut
    EXPECT_EQ(grid.GetFullyVisibleCellRange().GetRightCol(), 1);

    Scroll(WM_HSCROLL, SB_LINERIGHT);
    EXPECT_EQ(grid.GetTopLeftScrollCell(), CCellID(1, 2));
    CRect rect;
    ASSERT_TRUE(grid.GetCellRect(1, 3, &rect));
    EXPECT_EQ(rect.left, 90);
    Scroll(WM_HSCROLL, SB_LINELEFT);
    EXPECT_EQ(grid.GetTopLeftScrollCell(), CCellID(1, 1));

    // A position inside a column shows the following column first.
    grid.SetScrollPosition(SB_HORZ, 10);
    EXPECT_EQ(grid.GetTopLeftScrollCell(), CCellID(1, 2));
}

TEST_F(GridGeometry, EnsureVisibleScrollsOnlyForCellsNotWhollyShown) {
    MakeWindow(150, 110);
    grid.EnsureVisible(1, 1);
    EXPECT_TRUE(grid.sent.empty());

    grid.EnsureVisible(1, 2);  // cut by the right edge: one step right
    EXPECT_EQ(grid.CountSent(WM_HSCROLL, SB_LINERIGHT), 1);
    EXPECT_EQ(grid.sent.size(), 1u);

    grid.ResetRecords();
    grid.EnsureVisible(9, 4);
    EXPECT_GE(grid.CountSent(WM_VSCROLL, SB_LINEDOWN), 4);
    EXPECT_GE(grid.CountSent(WM_HSCROLL, SB_LINERIGHT), 2);
    EXPECT_TRUE(grid.IsCellVisible(9, 4));

    grid.ResetRecords();
    grid.EnsureVisible(1, 1);
    EXPECT_EQ(grid.GetTopLeftScrollCell(), CCellID(1, 1));
    EXPECT_GT(grid.CountSent(WM_VSCROLL, SB_LINEUP), 0);
    EXPECT_GT(grid.CountSent(WM_HSCROLL, SB_LINELEFT), 0);
}

TEST_F(GridGeometry, BarsKeepTheirSettingsWhenNotOneRowFitsWholly) {
    MakeWindow(300, 110);
    grid.resize(300, 35);  // 15 pixels below the fixed row: no 20-pixel row fits
    grid.OnSize();
    EXPECT_EQ(grid.GetVScrollRange(), 179);
    EXPECT_TRUE(grid.IsScrollBarShown(SB_VERT));

    // With room again the range follows the cells.
    grid.resize(300, 400);
    grid.OnSize();
    EXPECT_EQ(grid.GetVScrollRange(), 0);
    EXPECT_FALSE(grid.IsScrollBarShown(SB_VERT));
}

TEST(GridGeometryFixedOnly, NoScrollableCellsLeaveTheBarsAlone) {
    TestGrid grid(2, 2, 2, 2);
    grid.resize(100, 100);
    grid.SubclassWindow();
    EXPECT_FALSE(grid.IsScrollBarShown(SB_VERT));
    EXPECT_EQ(grid.GetVScrollRange(), 0);
    EXPECT_FALSE(grid.GetFullyVisibleCellRange().IsValid());
    EXPECT_EQ(grid.CellFromPoint({5, 5}, true), CCellID(0, 0));
    EXPECT_EQ(grid.CellFromPoint({5, 5}, false), CCellID(-1, -1));
}

TEST(GridGeometryNoWindow, GeometryWorksBeforeTheWindowExists) {
    CGridCtrl grid(7, 2, 1, 1);
    grid.SetColumnWidth(1, 262);
    grid.resize(320, 200);
    CRect rect;
    ASSERT_TRUE(grid.GetCellRect(6, 1, &rect));
    EXPECT_EQ(rect, CRect(30, 60, 291, 69));
    EXPECT_EQ(grid.CellFromPoint({100, 35}), CCellID(3, 1));
    // No window: nothing is visible and no scroll range is kept.
    EXPECT_FALSE(grid.IsCellVisible(1, 1));
    grid.UpdateScrollBars();
    EXPECT_EQ(grid.GetVScrollRange(), 0);
}
