// Sorting rows by a column, and sizing rows and columns to their contents and to the window.
#include "tests/controls/grid/GridTestSupport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A grid with a heading row, a number column and a text column, shown in a window.
class GridSort : public ::testing::Test {
protected:
    // Builds one fixed heading row plus one row per text. Column 0 keeps each row's starting
    // number, so after a sort Column(0) shows where every row came from. The pointer is simply
    // overwritten, so a test that fills twice deletes the earlier grid first.
    void Fill(const QStringList& texts) {
        grid = new TestGrid(static_cast<int>(texts.size()) + 1, 2, 1, 1, &owner);
        grid->resize(300, 200);
        grid->SubclassWindow();
        grid->SetItemText(0, 1, "Name");
        for (int i = 0; i < texts.size(); ++i) {
            grid->SetItemText(i + 1, 0, QString::number(i + 1));
            grid->SetItemText(i + 1, 1, texts[i]);
        }
    }
    QStringList Column(int col = 1) const {
        QStringList texts;
        for (int row = 1; row < grid->GetRowCount(); ++row) texts << grid->GetItemText(row, col);
        return texts;
    }
    // Returns the cell objects themselves, heading row included, so a test can tell whether rows
    // changed places even when their texts are equal.
    std::vector<CGridCellItem*> Cells() const {
        std::vector<CGridCellItem*> cells;
        for (int row = 0; row < grid->GetRowCount(); ++row) cells.push_back(grid->GetCell(row, 1));
        return cells;
    }

    NotifyOwnerWindow owner;
    TestGrid* grid = nullptr;
};

// Sorts by plain number and counts its calls in the int whose address travels in data, so data
// must point to a live int whenever a comparison can run. Comparing instead of subtracting keeps a
// large difference from overflowing or being cut to int.
int CompareParams(platform::LPARAM a, platform::LPARAM b, platform::LPARAM data) {
    ++*reinterpret_cast<int*>(data);
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

// Digits are compared as characters, so "10" comes before "9", and an empty text precedes
// everything. 低 (U+4F4E) sorts before 高 (U+9AD8) by code alone.
TEST_F(GridSort, TextSortsByCharacterCodeBelowTheFixedRows) {
    const struct {
        QStringList texts;
        bool ascending;
        QStringList sorted;
    } cases[] = {
        {{"b", "a", "c"}, false, {"c", "b", "a"}},
        {{"b", "a", "c"}, true, {"a", "b", "c"}},
        {{"a", "B"}, true, {"B", "a"}},  // upper case first
        {{"", "z", "10", "9", "1"}, true, {"", "1", "10", "9", "z"}},
        {{"高", "低", "a"}, true, {"a", "低", "高"}},
    };
    for (const auto& c : cases) {
        // Null on the first pass, where delete does nothing; later passes drop the previous grid,
        // which also takes it out of the owner's children.
        delete grid;
        Fill(c.texts);
        EXPECT_TRUE(grid->SortTextItems(1, c.ascending));
        EXPECT_EQ(Column(), c.sorted) << c.texts.join(",").toStdString();
        EXPECT_EQ(grid->GetItemText(0, 1), "Name");
    }
}

TEST_F(GridSort, OrderedRowsAndEqualTextsAreNeverExchanged) {
    Fill({"a", "b", "b", "c"});
    // Column() would read the same after the two "b" rows were swapped, so the cell pointers are
    // compared instead.
    const auto before = Cells();
    EXPECT_TRUE(grid->SortTextItems(1, true));
    EXPECT_EQ(Cells(), before);

    delete grid;
    Fill({"same", "same", "same"});
    const auto same = Cells();
    EXPECT_TRUE(grid->SortTextItems(1, false));
    EXPECT_EQ(Cells(), same);
}

TEST_F(GridSort, ManyRowsSortLikeTheStandardSort) {
    QStringList texts;
    QRandomGenerator random(715);
    // The fixed seed gives the same texts on every run. Values 0 to 59 in base 36 run from "0" to
    // "1n", so 200 rows must contain many duplicates and texts of different lengths.
    for (int i = 0; i < 200; ++i) texts << QString::number(random.bounded(60), 36);
    Fill(texts);
    QStringList expected = texts;
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(grid->SortTextItems(1, true));
    EXPECT_EQ(Column(), expected);
    // Equal strings cannot be told apart, so the reversed list is the exact descending result.
    // This second sort starts from rows already in ascending order, the opposite of what it must
    // produce.
    std::reverse(expected.begin(), expected.end());
    EXPECT_TRUE(grid->SortTextItems(1, false));
    EXPECT_EQ(Column(), expected);
}

TEST_F(GridSort, WholeRowsMoveWithTheirHeightsAndTheSelectionIsCleared) {
    Fill({"b", "c", "a"});
    grid->SetRowHeight(3, 33);  // the row of "a"
    grid->SetItemState(3, 1, GCS_READONLY);
    // Gives the sort a focus cell and a selection to clear; without them the checks for an empty
    // focus and a zero count would prove nothing.
    grid->SetFocusCell(2, 1);
    grid->SetSelectedRange(1, 1, 2, 1);
    EXPECT_TRUE(grid->SortTextItems(1, true));
    EXPECT_EQ(Column(), (QStringList{"a", "b", "c"}));
    // "a" began in row 3, "b" in row 1 and "c" in row 2, so the number column must read 3, 1, 2 if
    // whole rows move.
    EXPECT_EQ(Column(0), (QStringList{"3", "1", "2"}));
    EXPECT_EQ(grid->GetRowHeight(1), 33);
    EXPECT_EQ(grid->GetItemState(1, 1), unsigned(GCS_READONLY));
    EXPECT_EQ(grid->GetFocusCell(), CCellID());
    EXPECT_EQ(grid->GetSelectedCount(), 0);

    // A column that does not exist sorts nothing, though the selection is cleared first.
    grid->SetSelectedRange(1, 1, 1, 1);
    EXPECT_FALSE(grid->SortTextItems(2, false));
    EXPECT_FALSE(grid->SortTextItems(-1, false));
    EXPECT_EQ(Column(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(grid->GetSelectedCount(), 0);
    // Row ranges outside the grid are refused.
    EXPECT_FALSE(grid->SortTextItems(1, false, 1, 9));
    EXPECT_FALSE(grid->SortTextItems(1, false, -3, 2));
    // Rows 2 to 2 lie inside the grid, but a range of a single row also returns false.
    EXPECT_FALSE(grid->SortTextItems(1, false, 2, 2));
    EXPECT_EQ(Column(), (QStringList{"a", "b", "c"}));
    // An end row of -1 means the last row. Only rows 2 and 3 are sorted, so "b", "c" become "c",
    // "b", while "a" stays on top although descending order would put it last.
    EXPECT_TRUE(grid->SortTextItems(1, false, 2, -1));
    EXPECT_EQ(Column(), (QStringList{"a", "c", "b"}));
}

TEST_F(GridSort, CallersComparisonSortsByTheCellsData) {
    Fill({"x", "y", "z", "w"});
    const platform::LPARAM values[] = {40, 10, 30, 20};
    // The data is 40 for x, 10 for y, 30 for z and 20 for w, so ascending order is y, w, z, x,
    // which differs from the order of the texts.
    for (int row = 1; row <= 4; ++row) grid->SetItemData(row, 1, values[row - 1]);
    int calls = 0;
    EXPECT_TRUE(
        grid->SortItems(CompareParams, 1, true, reinterpret_cast<platform::LPARAM>(&calls)));
    EXPECT_EQ(Column(), (QStringList{"y", "w", "z", "x"}));
    EXPECT_GT(calls, 0);
    EXPECT_TRUE(
        grid->SortItems(CompareParams, 1, false, reinterpret_cast<platform::LPARAM>(&calls)));
    EXPECT_EQ(Column(), (QStringList{"x", "z", "w", "y"}));
    EXPECT_FALSE(grid->SortItems(nullptr, 1, true, 0));
    EXPECT_FALSE(
        grid->SortItems(CompareParams, 5, true, reinterpret_cast<platform::LPARAM>(&calls)));
}

TEST_F(GridSort, AutoSizingFollowsTheWidestAndTallestText) {
    Fill({"short", "a much longer text", ""});
    grid->ResetRecords();
    int widest = 0;
    // Starts at row 0 because the heading's text counts towards the column width too.
    for (int row = 0; row < grid->GetRowCount(); ++row)
        widest = std::max(widest, grid->GetCellTextExtent(row, 1).cx);
    EXPECT_TRUE(grid->AutoSizeColumn(1));
    EXPECT_EQ(grid->GetColumnWidth(1), widest);
    // Not redrawn until the next paint.
    EXPECT_EQ(grid->invalidations, 0);

    LOGFONT big = grid->GetItemFont(2, 1);
    // Only this cell gets the taller font, so row 2 must outgrow row 1, and its height comes from
    // column 1.
    big.lfHeight = 40;
    grid->SetItemFont(2, 1, &big);
    EXPECT_TRUE(grid->AutoSizeRow(2));
    EXPECT_EQ(grid->GetRowHeight(2), grid->GetCellTextExtent(2, 1).cy);
    EXPECT_GT(grid->GetRowHeight(2), grid->GetRowHeight(1));

    EXPECT_FALSE(grid->AutoSizeColumn(2));
    EXPECT_FALSE(grid->AutoSizeColumn(-1));
    EXPECT_FALSE(grid->AutoSizeRow(9));

    // Measures afresh, since the font change has made the earlier widest value out of date.
    const auto widestOf = [this](int col) {
        int width = 0;
        for (int row = 0; row < grid->GetRowCount(); ++row)
            width = std::max(width, grid->GetCellTextExtent(row, col).cx);
        return width;
    };
    // Far larger than the contents need, so AutoSize has to shrink both; the width of 5 set
    // further down tests growing.
    grid->SetColumnWidth(0, 300);
    grid->SetRowHeight(1, 300);
    grid->AutoSize();
    EXPECT_EQ(grid->GetColumnWidth(0), widestOf(0));
    EXPECT_EQ(grid->GetColumnWidth(1), widestOf(1));
    EXPECT_GT(widestOf(1), widest);  // the big font widens its text too
    EXPECT_EQ(grid->GetRowHeight(1), grid->GetCellTextExtent(1, 0).cy);
    EXPECT_EQ(grid->GetRowHeight(2), grid->GetCellTextExtent(2, 1).cy);
    EXPECT_TRUE(grid->wholeInvalidated);

    grid->SetColumnWidth(1, 5);
    grid->AutoSizeColumns();
    grid->AutoSizeRows();
    EXPECT_EQ(grid->GetColumnWidth(1), widestOf(1));
}

// The difference is divided evenly and the remainder goes one pixel at a time from the first
// column. For 157, 7 over three columns is 2 each with 1 left: 53, 52, 52. For 143, -7 gives -2
// each and -1 left: 47, 48, 48.
TEST_F(GridSort, ExpandingSpreadsTheDifferenceFromTheFirstColumn) {
    const struct {
        int clientWidth;
        std::vector<int> widths;
    } cases[] = {
        {157, {53, 52, 52}},  // 7 pixels wider than the columns
        {150, {50, 50, 50}},
        {143, {47, 48, 48}},
        {152, {51, 51, 50}},
    };
    for (const auto& c : cases) {
        // Destroyed at the end of each pass, before the owner, so it leaves the owner's children
        // and is not deleted twice.
        TestGrid g(3, 3, 1, 1, &owner);
        for (int col = 0; col < 3; ++col) g.SetColumnWidth(col, 50);
        for (int row = 0; row < 3; ++row) g.SetRowHeight(row, 20);
        g.resize(c.clientWidth, 100);
        g.SubclassWindow();
        // The expected widths hold only if no frame or scroll bar takes part of the window.
        ASSERT_EQ(g.GetClientRect().Width(), c.clientWidth);
        g.ExpandColumnsToFit();
        std::vector<int> widths;
        for (int col = 0; col < 3; ++col) widths.push_back(g.GetColumnWidth(col));
        EXPECT_EQ(widths, c.widths) << c.clientWidth;
        EXPECT_EQ(g.GetVirtualWidth(), c.clientWidth);
    }

    TestGrid rows(4, 2, 1, 1, &owner);
    for (int row = 0; row < 4; ++row) rows.SetRowHeight(row, 20);
    for (int col = 0; col < 2; ++col) rows.SetColumnWidth(col, 50);
    rows.resize(100, 90);
    rows.SubclassWindow();
    rows.ExpandToFit();
    EXPECT_EQ(rows.GetVirtualHeight(), 90);
    // The rows total 80 of 90 pixels: 10 over four rows is 2 each with 2 left, so rows 0 and 1 get
    // 23 and rows 2 and 3 get 22.
    EXPECT_EQ(rows.GetRowHeight(0), 23);
    EXPECT_EQ(rows.GetRowHeight(3), 22);
    EXPECT_EQ(rows.GetVirtualWidth(), 100);

    // Columns never go below nothing, however narrow the window.
    TestGrid narrow(2, 3, 0, 0, &owner);
    for (int col = 0; col < 3; ++col) narrow.SetColumnWidth(col, 100);
    narrow.resize(10, 100);
    narrow.SubclassWindow();
    narrow.ExpandColumnsToFit();
    for (int col = 0; col < 3; ++col) EXPECT_GE(narrow.GetColumnWidth(col), 0);
}

TEST(GridSortEdges, AnEmptyGridNeitherSortsNorSizes) {
    CGridCtrl grid;
    EXPECT_FALSE(grid.SortTextItems(0, true));
    // Null data is acceptable here only because the sort must refuse before it calls the
    // comparison, which would write through it.
    EXPECT_FALSE(grid.SortItems(CompareParams, 0, true, 0));
    EXPECT_FALSE(grid.AutoSizeColumn(0));
    EXPECT_FALSE(grid.AutoSizeRow(0));
    // These calls have no result to check; they must simply return when there are no rows or
    // columns to measure or share space among.
    grid.AutoSize();
    grid.AutoSizeColumns();
    grid.AutoSizeRows();
    grid.ExpandToFit();
    EXPECT_EQ(grid.GetColumnCount(), 0);
    // Only fixed rows: nothing to sort.
    CGridCtrl fixedOnly(1, 2, 1, 0);
    // Column 1 exists, so the refusal comes from the lack of rows below the heading.
    EXPECT_FALSE(fixedOnly.SortTextItems(1, true));
}
