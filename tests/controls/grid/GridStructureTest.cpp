// The cell store: counts, rows and columns, cells, attributes and sizes.
#include "tests/controls/grid/GridTestSupport.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

using platform::DT_CENTER;
using platform::DT_END_ELLIPSIS;
using platform::DT_SINGLELINE;
using platform::DT_VCENTER;

namespace {

// Every row holds a cell for every column and the size arrays match the counts.
void ExpectConsistent(const CGridCtrl& grid) {
    // A grid without rows skips this loop, and one without columns skips the cell check, so both
    // empty shapes pass; the size and fixed-count checks below still run.
    for (int row = 0; row < grid.GetRowCount(); ++row) {
        EXPECT_GE(grid.GetRowHeight(row), 0) << row;
        for (int col = 0; col < grid.GetColumnCount(); ++col)
            EXPECT_NE(grid.GetCell(row, col), nullptr) << row << "," << col;
    }
    for (int col = 0; col < grid.GetColumnCount(); ++col) EXPECT_GE(grid.GetColumnWidth(col), 0);
    // The index equal to the count is the first one past the end, and the getters answer -1 for
    // it. Real sizes are 0 or more, so -1 cannot be mistaken for a hidden row or column.
    EXPECT_EQ(grid.GetRowHeight(grid.GetRowCount()), -1);
    EXPECT_EQ(grid.GetColumnWidth(grid.GetColumnCount()), -1);
    // Fixed rows and columns are part of the counts, not extra to them. The two may be equal, as
    // in a grid with four rows that are all fixed.
    EXPECT_LE(grid.GetFixedRowCount(), grid.GetRowCount());
    EXPECT_LE(grid.GetFixedColumnCount(), grid.GetColumnCount());
}

// Texts "r,c" in every cell, so moved cells can be recognised.
void FillTexts(CGridCtrl& grid) {
    // The text names the position a cell has during this call. If a later delete leaves "3,0" at
    // row 2, the cell has moved up by one. Texts are not updated afterwards, so expected values
    // must be worked out from the old positions.
    for (int row = 0; row < grid.GetRowCount(); ++row)
        for (int col = 0; col < grid.GetColumnCount(); ++col)
            grid.SetItemText(row, col, QString("%1,%2").arg(row).arg(col));
}

}  // namespace

TEST(GridStructure, ConstructorShapesTheGridWithDefaultSizes) {
    // The grid has no window here and was given no font, so it uses the plain starting sizes of 10
    // for a row and 30 for a column, not sizes measured from a font.
    CGridCtrl grid(7, 2, 1, 1);
    EXPECT_EQ(grid.GetRowCount(), 7);
    EXPECT_EQ(grid.GetColumnCount(), 2);
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    EXPECT_EQ(grid.GetFixedColumnCount(), 1);
    ExpectConsistent(grid);
    EXPECT_EQ(grid.GetRowHeight(3), 10);
    EXPECT_EQ(grid.GetColumnWidth(1), 30);
    // The virtual size sums all rows and columns, the fixed ones included: 7 rows of 10 give 70
    // and 2 columns of 30 give 60.
    EXPECT_EQ(grid.GetVirtualHeight(), 70);
    EXPECT_EQ(grid.GetVirtualWidth(), 60);
    EXPECT_EQ(grid.GetFixedRowHeight(), 10);
    EXPECT_EQ(grid.GetFixedColumnWidth(), 30);
    // A default CCellID stands for "no cell"; the other tests use it in the same way for a cleared
    // focus and for a search without a hit.
    EXPECT_EQ(grid.GetFocusCell(), CCellID());

    const CGridCellItem* cell = grid.GetCell(2, 1);
    ASSERT_NE(cell, nullptr);
    // An untouched cell has no state bits, image index -1 and CLR_DEFAULT for both colours, but it
    // already carries the grid's font.
    EXPECT_EQ(cell->state, 0u);
    EXPECT_EQ(cell->image, -1);
    EXPECT_EQ(cell->backColour, CLR_DEFAULT);
    EXPECT_EQ(cell->textColour, CLR_DEFAULT);
    EXPECT_EQ(cell->font, grid.GetLogFont());
    EXPECT_EQ(LogFontFaceName(grid.GetLogFont()), "System");

    // The caller owns the object CreateObject returns, so a unique_ptr holds it and deletes it at
    // the end of the test.
    std::unique_ptr<CGridCtrl> empty(CGridCtrl::CreateObject());
    EXPECT_EQ(empty->GetRowCount(), 0);
    EXPECT_EQ(empty->GetColumnCount(), 0);
}

TEST(GridStructure, CountSettersKeepTheFixedCountsInsideTheGrid) {
    // Two fixed rows and two fixed columns give the smaller counts below something to cut into.
    CGridCtrl grid(5, 4, 2, 2);
    // Lowering the rows below the fixed rows lowers the fixed rows.
    EXPECT_TRUE(grid.SetRowCount(1));
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    // Zero is an accepted count, unlike a negative one, and the fixed columns drop from 2 to 0
    // with it.
    EXPECT_TRUE(grid.SetColumnCount(0));
    EXPECT_EQ(grid.GetFixedColumnCount(), 0);
    ExpectConsistent(grid);

    // Raising the fixed rows above the rows adds rows first.
    EXPECT_TRUE(grid.SetColumnCount(3));
    // One row is left at this point, so asking for four fixed rows has to grow the grid to 4 rows.
    // The fixed columns do the same below, from 3 columns to 5.
    EXPECT_TRUE(grid.SetFixedRowCount(4));
    EXPECT_EQ(grid.GetRowCount(), 4);
    EXPECT_TRUE(grid.SetFixedColumnCount(5));
    EXPECT_EQ(grid.GetColumnCount(), 5);
    ExpectConsistent(grid);

    // Negative counts are refused and change nothing.
    EXPECT_FALSE(grid.SetRowCount(-1));
    EXPECT_FALSE(grid.SetColumnCount(-3));
    EXPECT_FALSE(grid.SetFixedRowCount(-1));
    EXPECT_FALSE(grid.SetFixedColumnCount(-1));
    EXPECT_EQ(grid.GetRowCount(), 4);
    EXPECT_EQ(grid.GetColumnCount(), 5);
    EXPECT_EQ(grid.GetFixedRowCount(), 4);
}

TEST(GridStructure, CountSettersKeepCellsAndTheFocusUnlessRemoved) {
    TestGrid grid(6, 4, 1, 1);
    // TestGrid counts redraws only while it has a window. Without this call the check for no
    // redraws further down would pass whatever the grid did.
    grid.SubclassWindow();
    FillTexts(grid);

    grid.SetFocusCell(3, 2);
    EXPECT_TRUE(grid.SetRowCount(5));  // the focus row stays
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 2));
    // Three columns leave the indexes 0 to 2, so column 3 goes and the focus in column 2 stays.
    EXPECT_TRUE(grid.SetColumnCount(3));
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 2));
    EXPECT_EQ(grid.GetItemText(4, 2), "4,2");  // surviving cells keep their texts

    // Three rows leave the indexes 0 to 2. The focus in row 3 becomes "no cell"; it does not move
    // to the nearest row that is left.
    EXPECT_TRUE(grid.SetRowCount(3));  // the focus row goes
    EXPECT_EQ(grid.GetFocusCell(), CCellID());
    // The focus now sits in a row that stays, so the column cut alone can take it away: two
    // columns leave the indexes 0 and 1.
    grid.SetFocusCell(2, 2);
    EXPECT_TRUE(grid.SetColumnCount(2));
    EXPECT_EQ(grid.GetFocusCell(), CCellID());

    // New rows take the default height and start empty.
    EXPECT_TRUE(grid.SetRowCount(8));
    // Row 7 did not exist when FillTexts ran, so a text here could only come from another cell.
    EXPECT_EQ(grid.GetItemText(7, 1), "");
    EXPECT_EQ(grid.GetRowHeight(7), grid.GetDefaultRowHeight());
    ExpectConsistent(grid);

    // The same count again changes nothing and redraws nothing.
    grid.ResetRecords();
    // Setting the present count succeeds, it just does no work. The records were emptied first
    // because the changes above had already been noted in them.
    EXPECT_TRUE(grid.SetRowCount(8));
    EXPECT_TRUE(grid.SetColumnCount(2));
    EXPECT_EQ(grid.invalidations, 0);
    // A real change redraws.
    EXPECT_TRUE(grid.SetRowCount(9));
    // This flag is set by an invalidation without a rectangle, so a changed count repaints the
    // whole window and not just the new row.
    EXPECT_TRUE(grid.wholeInvalidated);
}

TEST(GridStructure, SelectedCellsLeaveTheSelectionWhenRemoved) {
    CGridCtrl grid(6, 5, 1, 1);
    // Both ends of the range are included: rows 1 to 5 and columns 1 to 4 make 5 * 4 = 20 cells.
    grid.SetSelectedRange(1, 1, 5, 4);
    EXPECT_EQ(grid.GetSelectedCount(), 20);
    grid.SetRowCount(3);
    // Rows 1 and 2 are left of the selection, so 2 * 4 = 8 cells. Cutting to two columns then
    // leaves column 1 alone, 2 * 1 = 2 cells, and the bounds shrink to match.
    EXPECT_EQ(grid.GetSelectedCount(), 8);
    grid.SetColumnCount(2);
    EXPECT_EQ(grid.GetSelectedCount(), 2);
    EXPECT_EQ(grid.GetSelectionBounds(), CCellRange(1, 1, 2, 1));
}

TEST(GridStructure, InsertColumn) {
    // On a grid without rows the heading goes into a new row 0.
    CGridCtrl grid;
    // The result is the index of the new column. Without an index argument the column goes to the
    // end.
    EXPECT_EQ(grid.InsertColumn("No."), 0);
    EXPECT_EQ(grid.GetRowCount(), 1);
    EXPECT_EQ(grid.GetItemText(0, 0), "No.");
    // No format was passed, so this is the one InsertColumn uses by default.
    EXPECT_EQ(grid.GetItemFormat(0, 0), DT_CENTER | DT_VCENTER | DT_SINGLELINE);

    // The width is the heading's bold extent plus twice the margin.
    grid.SetRowCount(3);
    const unsigned format = DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    EXPECT_EQ(grid.InsertColumn("Name of the preset", format), 1);
    // The expected width is measured here from the grid's own font raised to weight 600. It
    // follows the fonts of the machine, so a fixed number would not do.
    LOGFONT bold = grid.GetLogFont();
    bold.lfWeight = 600;
    const QFontMetrics boldMetrics(LogFontToQFont(bold));
    EXPECT_EQ(grid.GetColumnWidth(1),
              boldMetrics.horizontalAdvance("Name of the preset") + 2 * grid.GetCellMargin());
    // The format goes to every row of the new column, not just to the heading in row 0.
    for (int row = 0; row < 3; ++row) EXPECT_EQ(grid.GetItemFormat(row, 1), format);

    // Inserting before column 1 moves it right; an index equal to the count is refused.
    FillTexts(grid);
    // The arguments are heading, format and index. FillTexts gave the old column 1 the texts
    // "r,1", so after the insert they are found in column 2, while column 0 stays where it was.
    EXPECT_EQ(grid.InsertColumn("Mid", 0, 1), 1);
    EXPECT_EQ(grid.GetColumnCount(), 3);
    EXPECT_EQ(grid.GetItemText(0, 1), "Mid");
    EXPECT_EQ(grid.GetItemText(2, 2), "2,1");
    EXPECT_EQ(grid.GetItemText(2, 0), "2,0");
    // There are three columns now, so index 3 equals the count. Appending is done by leaving the
    // index out; naming the end explicitly gives -1 and adds nothing.
    EXPECT_EQ(grid.InsertColumn("Bad", 0, 3), -1);
    EXPECT_EQ(grid.GetColumnCount(), 3);
    ExpectConsistent(grid);
}

TEST(GridStructure, InsertRow) {
    // On a grid without columns one column is made first.
    CGridCtrl grid;
    // The text goes into column 0 of the new row, and the result is that row's index.
    EXPECT_EQ(grid.InsertRow("First"), 0);
    EXPECT_EQ(grid.GetColumnCount(), 1);
    EXPECT_EQ(grid.GetItemText(0, 0), "First");
    // A row made by InsertRow is measured with the font at weight 600, unlike rows added through
    // SetRowCount, which take the default height.
    LOGFONT bold = grid.GetLogFont();
    bold.lfWeight = 600;
    EXPECT_EQ(grid.GetRowHeight(0),
              QFontMetrics(LogFontToQFont(bold)).height() + 2 * grid.GetCellMargin());

    // New cells take the format of the cell above them.
    grid.SetColumnCount(2);
    // The format is set in column 1, away from the inserted text, to show that the whole new row
    // copies from above and not just the cell that receives the text.
    grid.SetItemFormat(0, 1, DT_CENTER);
    EXPECT_EQ(grid.InsertRow("Second"), 1);
    EXPECT_EQ(grid.GetItemFormat(1, 1), DT_CENTER);
    // The rows now read "Before", "First", "Second". A row inserted at 0 has no row above it to
    // copy from, so its cells start with format 0.
    EXPECT_EQ(grid.InsertRow("Before", 0), 0);
    EXPECT_EQ(grid.GetItemText(1, 0), "First");
    EXPECT_EQ(grid.GetItemFormat(0, 1), 0u);  // row 0 starts plain
    // Index 3 equals the row count and is refused, just as InsertColumn refuses the column count.
    EXPECT_EQ(grid.InsertRow("Bad", 3), -1);
    EXPECT_EQ(grid.GetRowCount(), 3);
    ExpectConsistent(grid);
}

TEST(GridStructure, InsertsAndDeletesClearFocusAndSelection) {
    CGridCtrl grid(6, 4, 1, 1);
    // Sets a focus and a selection of 2 * 2 cells again before each operation, because the one
    // before has cleared both. The grid is captured by reference, so every step works on the shape
    // the last one left.
    const auto prime = [&grid] {
        grid.SetFocusCell(2, 2);
        grid.SetSelectedRange(1, 1, 2, 2);
    };
    // The name of the operation goes into the failure message, since all four share these two
    // checks.
    const auto expectCleared = [&grid](const char* what) {
        EXPECT_EQ(grid.GetFocusCell(), CCellID()) << what;
        EXPECT_EQ(grid.GetSelectedCount(), 0) << what;
    };
    prime();
    // The new row is appended as row 6, so neither the focus cell nor a selected cell moves. Both
    // are cleared all the same.
    grid.InsertRow("x");
    expectCleared("InsertRow");
    prime();
    grid.InsertColumn("x");
    expectCleared("InsertColumn");
    prime();
    // Row 4 lies below the focus and the selection, and column 3 further down lies to the right of
    // them. SetRowCount keeps a focus whose row survives; the delete calls drop it in any case.
    grid.DeleteRow(4);
    expectCleared("DeleteRow");
    prime();
    grid.DeleteColumn(3);
    expectCleared("DeleteColumn");
}

TEST(GridStructure, DeleteRowsAndColumns) {
    CGridCtrl grid(6, 5, 2, 2);
    FillTexts(grid);
    // One row and one column get a size of their own, which shows below that sizes move together
    // with their cells.
    grid.SetRowHeight(3, 33);
    grid.SetColumnWidth(3, 44);

    // Rows 0 and 1 are fixed, so row 2 is the first ordinary one and the fixed count stays at 2.
    // The old row 3 moves up to index 2 with its texts and its height of 33.
    EXPECT_TRUE(grid.DeleteRow(2));
    EXPECT_EQ(grid.GetRowCount(), 5);
    EXPECT_EQ(grid.GetItemText(2, 0), "3,0");
    EXPECT_EQ(grid.GetRowHeight(2), 33);
    EXPECT_EQ(grid.GetFixedRowCount(), 2);
    EXPECT_TRUE(grid.DeleteRow(0));  // a fixed row lowers the fixed count
    EXPECT_EQ(grid.GetFixedRowCount(), 1);

    // Column 2 is the first ordinary column. The old column 3 takes its place and brings its width
    // of 44.
    EXPECT_TRUE(grid.DeleteColumn(2));
    EXPECT_EQ(grid.GetColumnWidth(2), 44);
    // The rows left are the old 1, 3, 4 and 5 and the columns left are the old 0, 1, 3 and 4, so
    // cell (1, 2) is the old (3, 3).
    EXPECT_EQ(grid.GetItemText(1, 2), "3,3");
    // Column 1 is fixed, so the fixed count falls from 2 to 1 along with the column count, which
    // falls from 4 to 3.
    EXPECT_TRUE(grid.DeleteColumn(1));
    EXPECT_EQ(grid.GetFixedColumnCount(), 1);
    EXPECT_EQ(grid.GetColumnCount(), 3);

    EXPECT_FALSE(grid.DeleteRow(-1));
    EXPECT_FALSE(grid.DeleteRow(grid.GetRowCount()));
    EXPECT_FALSE(grid.DeleteColumn(grid.GetColumnCount()));
    ExpectConsistent(grid);

    // Only the fixed rows stay, in their order.
    EXPECT_TRUE(grid.DeleteNonFixedRows());
    EXPECT_EQ(grid.GetRowCount(), 1);
    // The old row 0 was deleted above, so the one fixed row still there is the old row 1.
    EXPECT_EQ(grid.GetItemText(0, 0), "1,0");

    // Gives DeleteAllItems a focus to clear. It must also reset both fixed counts, which may not
    // exceed the counts of an empty grid.
    grid.SetFocusCell(0, 0);
    EXPECT_TRUE(grid.DeleteAllItems());
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_EQ(grid.GetFixedRowCount(), 0);
    EXPECT_EQ(grid.GetFixedColumnCount(), 0);
    EXPECT_EQ(grid.GetFocusCell(), CCellID());
    EXPECT_EQ(grid.GetVirtualWidth(), 0);
}

TEST(GridStructure, ItemRecordSetsAndReadsTheMaskedFields) {
    CGridCtrl grid(3, 3, 1, 1);
    // The record carries a cell address, a mask and the fields. The mask says which fields SetItem
    // writes, so a field filled in without its bit has no effect.
    GridItemInfo in;
    in.row = 1;
    in.col = 2;
    in.mask = GIF_TEXT | GIF_IMAGE | GIF_PARAM | GIF_STATE | GIF_BKCLR | GIF_FGCLR | GIF_FORMAT |
              GIF_FONT;
    in.text = "Preset";
    in.image = 4;
    in.lParam = 99;
    in.state = GCS_READONLY | 0x400;
    in.backColour = platform::RGB(1, 2, 3);
    in.textColour = platform::RGB(4, 5, 6);
    in.format = 0x8025;
    // Starting from the system font fills the whole LOGFONT; the changed height then makes it
    // differ from the font the cell had before.
    in.font = SystemLogFont();
    in.font.lfHeight = -13;
    EXPECT_TRUE(grid.SetItem(&in));

    GridItemInfo out;
    out.row = 1;
    out.col = 2;
    // GetItem needs the address and the mask filled in before the call; the other fields are its
    // output.
    out.mask = in.mask;
    EXPECT_TRUE(grid.GetItem(&out));
    EXPECT_EQ(out.text, "Preset");
    EXPECT_EQ(out.image, 4);
    EXPECT_EQ(out.lParam, 99);
    EXPECT_EQ(out.state, GCS_READONLY | 0x400u);  // unknown bits are kept
    EXPECT_EQ(out.backColour, platform::RGB(1, 2, 3));
    EXPECT_EQ(out.textColour, platform::RGB(4, 5, 6));
    EXPECT_EQ(out.format, 0x8025u);
    EXPECT_EQ(out.font, in.font);
    // The GCS_READONLY bit stored through SetItem is enough to block editing of the cell.
    EXPECT_FALSE(grid.IsCellEditable(1, 2));
    // SetItem writes the text alone; SetItemText writes the saved text too.
    EXPECT_EQ(grid.GetItemSavedText(1, 2), "");

    // Only the masked fields move.
    GridItemInfo textOnly;
    textOnly.row = 1;
    textOnly.col = 2;
    textOnly.mask = GIF_TEXT;
    textOnly.text = "Other";
    // GIF_IMAGE is not in the mask, so the cell keeps image 4 and the 77 is ignored.
    textOnly.image = 77;
    EXPECT_TRUE(grid.SetItem(&textOnly));
    EXPECT_EQ(grid.GetItemImage(1, 2), 4);

    // No record or no cell: refused.
    EXPECT_FALSE(grid.SetItem(nullptr));
    EXPECT_FALSE(grid.GetItem(nullptr));
    // The record that worked above is used again with row 3, one past the last row, so the address
    // alone causes the refusal.
    in.row = 3;
    EXPECT_FALSE(grid.SetItem(&in));
    out.col = -1;
    EXPECT_FALSE(grid.GetItem(&out));
}

TEST(GridStructure, GetItemReadsTheTextThroughTheVirtualGetter) {
    // The stored text stays "abc" and just the getter changes it. "ABC" in the record therefore
    // shows that GetItem calls the virtual GetItemText; reading the cell directly would bypass
    // such a subclass.
    class UpperGrid : public CGridCtrl {
    public:
        using CGridCtrl::CGridCtrl;
        QString GetItemText(int nRow, int nCol) const override {
            return CGridCtrl::GetItemText(nRow, nCol).toUpper();
        }
    };
    UpperGrid grid(2, 2);
    grid.SetItemText(1, 1, "abc");
    GridItemInfo info;
    info.row = 1;
    info.col = 1;
    info.mask = GIF_TEXT;
    ASSERT_TRUE(grid.GetItem(&info));
    EXPECT_EQ(info.text, "ABC");
}

TEST(GridStructure, StateThroughSetItemKeepsTheSelectionMapOnlyThroughSetItemState) {
    CGridCtrl grid(4, 4, 1, 1);
    GridItemInfo info;
    info.row = 2;
    info.col = 2;
    info.mask = GIF_STATE;
    info.state = GCS_SELECTED;
    // SetItem writes the state bits into the cell but does not touch the selection map. The count
    // comes from the map, so it stays at 0 although the cell has GCS_SELECTED.
    grid.SetItem(&info);
    EXPECT_EQ(grid.GetSelectedCount(), 0);

    // The cell already holds exactly this state. SetItemState must still add it to the map, so it
    // cannot return early when the state is unchanged.
    EXPECT_TRUE(grid.SetItemState(2, 2, GCS_SELECTED));  // the same state, now mapped
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    EXPECT_TRUE(grid.SetItemState(1, 2, GCS_SELECTED));
    EXPECT_EQ(grid.GetSelectedCount(), 2);
    EXPECT_TRUE(grid.SetItemState(1, 2, 0));
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    // The cell is in the map already and must not be counted twice when it is written again.
    EXPECT_TRUE(grid.SetItemState(2, 2, GCS_SELECTED | GCS_FOCUSED));
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    // The new state replaces the old one whole, so leaving out GCS_SELECTED deselects the cell and
    // takes it out of the map.
    EXPECT_TRUE(grid.SetItemState(2, 2, GCS_FOCUSED));
    EXPECT_EQ(grid.GetSelectedCount(), 0);
    EXPECT_FALSE(grid.SetItemState(4, 0, GCS_SELECTED));
    EXPECT_EQ(grid.GetItemState(4, 0), 0u);
}

TEST(GridStructure, SetItemTextRedrawsOnlyAnExistingCell) {
    TestGrid grid(3, 3, 1, 1);
    grid.SubclassWindow();
    // A saved text that differs from the coming one shows below that SetItemText overwrites it.
    grid.SetItemSavedText(1, 1, "old");
    grid.ResetRecords();
    EXPECT_FALSE(grid.SetItemText(5, 1, "x"));
    EXPECT_EQ(grid.invalidations, 0);
    EXPECT_TRUE(grid.SetItemText(1, 1, "new"));
    EXPECT_TRUE(grid.wholeInvalidated);
    EXPECT_EQ(grid.GetItemSavedText(1, 1), "new");
    // The link runs one way: SetItemText writes both texts, SetItemSavedText leaves the shown text
    // alone.
    EXPECT_TRUE(grid.SetItemSavedText(1, 1, "kept"));
    EXPECT_EQ(grid.GetItemText(1, 1), "new");
    EXPECT_EQ(grid.GetItemSavedText(1, 1), "kept");
}

TEST(GridStructure, BadIndexesGiveNeutralAnswersAndChangeNothing) {
    CGridCtrl grid(3, 3, 1, 1);
    // Most pairs have one bad index beside a good one, so a method that checks just the row or
    // just the column fails here. They cover -1, the count itself and indexes far outside, 1 << 20
    // being 1048576.
    const int bad[][2] = {{-1, 0}, {0, -1}, {3, 0}, {0, 3}, {-5, -5}, {1 << 20, 1}, {1, 1 << 20}};
    LOGFONT lf = SystemLogFont();
    lf.lfHeight = 40;
    for (const auto& rc : bad) {
        const int row = rc[0];
        const int col = rc[1];
        SCOPED_TRACE(testing::Message() << row << "," << col);
        EXPECT_EQ(grid.GetCell(row, col), nullptr);
        EXPECT_FALSE(grid.SetCell(row, col, nullptr));
        EXPECT_FALSE(grid.IsValid(row, col));
        EXPECT_EQ(grid.GetItemText(row, col), "");
        EXPECT_EQ(grid.GetItemSavedText(row, col), "");
        EXPECT_FALSE(grid.SetItemText(row, col, "x"));
        EXPECT_FALSE(grid.SetItemSavedText(row, col, "x"));
        EXPECT_FALSE(grid.SetItemState(row, col, 1));
        EXPECT_EQ(grid.GetItemState(row, col), 0u);
        EXPECT_FALSE(grid.SetItemFormat(row, col, 1));
        EXPECT_EQ(grid.GetItemFormat(row, col), 0u);
        EXPECT_FALSE(grid.SetItemImage(row, col, 1));
        // -1 is also what a cell without an image holds, so this answer does not tell a missing
        // cell from a plain one.
        EXPECT_EQ(grid.GetItemImage(row, col), -1);
        EXPECT_FALSE(grid.SetItemData(row, col, 1));
        EXPECT_EQ(grid.GetItemData(row, col), 0);
        EXPECT_FALSE(grid.SetItemBkColour(row, col, 1));
        EXPECT_EQ(grid.GetItemBkColour(row, col), 0u);
        EXPECT_FALSE(grid.SetItemFgColour(row, col, 1));
        EXPECT_EQ(grid.GetItemFgColour(row, col), 0u);
        EXPECT_FALSE(grid.SetItemFont(row, col, &lf));
        // A font has no neutral value, so the grid's own font is the answer.
        EXPECT_EQ(grid.GetItemFont(row, col), grid.GetLogFont());
        grid.SetModified(true, row, col);
        // A row or column of 0 or less addresses the grid's own flag, so (3, 0) reads back true
        // although row 3 does not exist. (1048576, 1) addresses a cell, finds none and reads
        // false.
        EXPECT_EQ(grid.GetModified(row, col), row <= 0 || col <= 0);
        grid.SetModified(false, row, col);
        EXPECT_FALSE(grid.GetModified());
        EXPECT_FALSE(grid.IsCellVisible(row, col));
        EXPECT_FALSE(grid.RedrawCell(row, col));
        EXPECT_FALSE(grid.RepaintCell(row, col));
        platform::CRect rect;
        EXPECT_FALSE(grid.GetCellRect(row, col, &rect));
        // Nothing is checked on these calls themselves. They have to return, and the checks after
        // the loop look at the selection, the focus and the shape of the grid they leave.
        grid.SetFocusCell(row, col);
        grid.SetSelectedRange(row, col, row, col);
        grid.OnKeyDown(gridwin::VK_DOWN);
        grid.OnEditCell(row, col, 'x');
        grid.OnEndEditCell(row, col, "x");
        grid.EnsureVisible(row, col);
        // One index may be good, so one of the two calls may succeed, but never both. For (0, 3)
        // row 0 does become 5 high and column 3 is refused; for (-1, 0) the column is not even
        // tried.
        EXPECT_FALSE(grid.SetRowHeight(row, 5) && grid.SetColumnWidth(col, 5));
    }
    grid.SetFocusCell(-1, -1);
    // The index is good here and the size is bad: a negative size is refused too.
    EXPECT_FALSE(grid.SetRowHeight(1, -1));
    EXPECT_FALSE(grid.SetColumnWidth(1, -1));
    EXPECT_EQ(grid.GetRowHeight(-1), -1);
    EXPECT_EQ(grid.GetSelectedCount(), 0);
    EXPECT_EQ(grid.InsertRow("x", 7), -1);
    EXPECT_EQ(grid.InsertColumn("x", 0, 7), -1);
    ExpectConsistent(grid);
    EXPECT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(grid.GetColumnCount(), 3);
    EXPECT_EQ(grid.GetFocusCell(), CCellID());
}

TEST(GridStructure, ModifiedFlagsOfGridAndCells) {
    CGridCtrl grid(4, 4, 1, 1);
    // Row or column 0 marks only the grid.
    grid.SetModified(true, 0, 3);
    EXPECT_TRUE(grid.GetModified());
    // The grid has a flag of its own besides the GCS_MODIFIED bit of the cells, and the heading
    // cell's bit stays clear.
    EXPECT_EQ(grid.GetItemState(0, 3) & GCS_MODIFIED, 0u);

    grid.SetModified(true, 2, 3);
    // A second modified cell is needed to tell clearing one cell from clearing them all.
    grid.SetModified(true, 3, 1);
    EXPECT_TRUE(grid.GetModified(2, 3));
    grid.SetModified(false, 2, 3);  // one cell only, the grid stays modified
    EXPECT_FALSE(grid.GetModified(2, 3));
    EXPECT_TRUE(grid.GetModified(3, 1));
    EXPECT_TRUE(grid.GetModified());

    grid.SetModified(false);  // clears the grid and every cell
    EXPECT_FALSE(grid.GetModified());
    EXPECT_FALSE(grid.GetModified(3, 1));
}

TEST(GridStructure, NewSizesFollowTheFontExistingSizesStay) {
    CGridCtrl grid(3, 2, 1, 1);
    // Row 1 has a height of its own and row 2 still has the starting 10. Both have to survive the
    // font change.
    grid.SetRowHeight(1, 25);
    LOGFONT lf = SystemLogFont();
    SetLogFontFaceName(&lf, "Arial");
    lf.lfHeight = 24;
    lf.lfWeight = 400;
    grid.SetFont(lf);

    const QFontMetrics fm(LogFontToQFont(lf));
    // The cell margin is the width of one space in the grid font.
    const int margin = fm.horizontalAdvance(' ');
    EXPECT_EQ(grid.GetCellMargin(), margin);
    // The margin counts twice, once for each side, and a negative leading counts as 0. A default
    // column has room for 12 characters of average width between its margins.
    EXPECT_EQ(grid.GetDefaultRowHeight(), fm.height() + std::max(0, fm.leading()) + 2 * margin);
    EXPECT_EQ(grid.GetDefaultColumnWidth(), 12 * fm.averageCharWidth() + 2 * margin);
    EXPECT_EQ(grid.GetRowHeight(1), 25);
    EXPECT_EQ(grid.GetRowHeight(2), 10);
    // The font itself does reach the existing cells; it is their sizes that stay.
    EXPECT_EQ(grid.GetItemFont(2, 1), lf);
    ASSERT_NE(grid.GetFont(), nullptr);

    grid.SetRowCount(4);
    grid.SetColumnCount(3);
    EXPECT_EQ(grid.GetRowHeight(3), grid.GetDefaultRowHeight());
    EXPECT_EQ(grid.GetColumnWidth(2), grid.GetDefaultColumnWidth());
    EXPECT_EQ(grid.GetItemFont(3, 2), lf);  // new cells take the grid font
}

TEST(GridStructure, SetCellSwapsPointersWithoutDeleting) {
    CGridCtrl grid(3, 2);
    grid.SetItemText(1, 0, "one");
    grid.SetItemText(2, 0, "two");
    CGridCellItem* one = grid.GetCell(1, 0);
    CGridCellItem* two = grid.GetCell(2, 0);
    // After this call both rows hold "two" and the grid no longer holds "one", whose only link is
    // the local pointer. The second call must follow, so that each cell has one place in the grid
    // again.
    EXPECT_TRUE(grid.SetCell(1, 0, two));
    EXPECT_TRUE(grid.SetCell(2, 0, one));
    EXPECT_EQ(grid.GetItemText(1, 0), "two");
    EXPECT_EQ(grid.GetItemText(2, 0), "one");
}

TEST(GridStructure, NextItemWithAState) {
    CGridCtrl grid(5, 4, 1, 1);
    grid.SetItemState(2, 3, GCS_MODIFIED);
    grid.SetItemState(4, 1, GCS_MODIFIED);
    grid.SetItemState(3, 3, GCS_READONLY);
    // The search runs row by row and begins after the given cell, so passing each hit back in
    // walks through them all: (2, 3), (4, 1), then no cell.
    EXPECT_EQ(grid.GetNextItem(CCellID(), GCS_MODIFIED), CCellID(2, 3));
    EXPECT_EQ(grid.GetNextItem(CCellID(2, 3), GCS_MODIFIED), CCellID(4, 1));
    EXPECT_EQ(grid.GetNextItem(CCellID(4, 1), GCS_MODIFIED), CCellID());
    // One of the asked bits is enough: (2, 3) is modified but not read-only and is still found.
    EXPECT_EQ(grid.GetNextItem(CCellID(1, 3), GCS_MODIFIED | GCS_READONLY), CCellID(2, 3));
    // GVNI_ABOVE goes up column 3 from row 4 and meets (3, 3) first. GVNI_TOLEFT goes left along
    // row 4, past the unmarked (4, 2), to (4, 1).
    EXPECT_EQ(grid.GetNextItem(CCellID(4, 3), GCS_READONLY | CGridCtrl::GVNI_ABOVE), CCellID(3, 3));
    EXPECT_EQ(grid.GetNextItem(CCellID(4, 3), GCS_MODIFIED | CGridCtrl::GVNI_TOLEFT),
              CCellID(4, 1));
    EXPECT_EQ(grid.GetNextItem(CCellID(4, 1), GCS_MODIFIED | CGridCtrl::GVNI_TOLEFT),
              CCellID());  // the fixed column is not searched
    // On the way up (3, 3) is passed over, because it is read-only and not modified.
    EXPECT_EQ(grid.GetNextItem(CCellID(4, 3), GCS_MODIFIED | CGridCtrl::GVNI_ABOVE), CCellID(2, 3));
}

TEST(GridStructure, CellRangeRecords) {
    // The arguments are top row, left column, bottom row and right column, with both ends
    // included. Rows 1 to 4 and columns 1 to 3 make the 4 * 3 = 12 cells counted below.
    const CCellRange a(1, 1, 4, 3);
    const CCellRange b(2, 0, 6, 2);
    // The overlap takes the larger top and left and the smaller bottom and right: max(1, 2) = 2,
    // max(1, 0) = 1, min(4, 6) = 4, min(3, 2) = 2.
    EXPECT_EQ(a.Intersect(b), CCellRange(2, 1, 4, 2));
    EXPECT_EQ(a.Count(), 12);
    EXPECT_EQ(a.GetTopLeft(), CCellID(1, 1));
    EXPECT_FALSE(CCellRange().IsValid());
    // Ranges that do not meet give a top of 5 above a bottom of 4, and such an upside-down range
    // is not valid.
    EXPECT_FALSE(a.Intersect(CCellRange(5, 0, 6, 0)).IsValid());

    CGridCtrl grid(5, 4);
    // The bottom row 4 and the right column 3 are the last ones of a 5 by 4 grid, so this range
    // just fits.
    EXPECT_TRUE(grid.IsValid(a));
    EXPECT_FALSE(grid.IsValid(CCellRange(0, 0, 5, 0)));  // bottom beyond the rows
    EXPECT_FALSE(grid.IsValid(CCellRange(2, 0, 1, 0)));  // upside down
    EXPECT_EQ(grid.GetAllCellsRange(), CCellRange(0, 0, 4, 3));
}
