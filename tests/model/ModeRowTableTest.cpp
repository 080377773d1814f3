/*
 * Exercises the shared ModeTableSet: Fill loads three tables of 0/1 rows with seven entries each,
 * and SelectRow picks a row and tests the selected source against it. Entry 6 is the no-source
 * entry and the fallback for a selection that fails. The object is global, so the tests call Fill
 * before relying on its tables.
 */
#include "model/ModeRowTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Row() {
    return {ModeTableSet.currentRow, ModeTableSet.currentRow + 7};
}

}  // namespace

TEST(ModeRowTable, FillSetsTablesNoSourceAndFirstRow) {
    ModeTableSet = {};
    ModeTableSet.Fill();
    EXPECT_EQ(ModeTableSet.selected, 6);
    EXPECT_EQ(Row(), (std::vector<int>{0, 1, 1, 1, 1, 1, 1}));
    // Spot checks of each table and the always-available no-source entry.
    EXPECT_EQ(std::vector<int>(ModeTableSet.table0[4], ModeTableSet.table0[4] + 7),
              (std::vector<int>{1, 0, 1, 1, 0, 1, 1}));
    EXPECT_EQ(std::vector<int>(ModeTableSet.table1[2], ModeTableSet.table1[2] + 7),
              (std::vector<int>{1, 1, 0, 0, 1, 0, 1}));
    EXPECT_EQ(std::vector<int>(ModeTableSet.table2[3], ModeTableSet.table2[3] + 7),
              (std::vector<int>{1, 0, 0, 0, 0, 0, 1}));
    for (const auto& row : ModeTableSet.table0) EXPECT_EQ(row[6], 1);
    for (const auto& row : ModeTableSet.table1) EXPECT_EQ(row[6], 1);
    for (const auto& row : ModeTableSet.table2) EXPECT_EQ(row[6], 1);
}

TEST(ModeRowTable, SelectRowTestsTheSelectedSource) {
    ModeTableSet.Fill();
    // Entry 0 of row 0 in table 0 is 0, so source 0 is refused: the result is 0 and the selection
    // drops to 6.
    ModeTableSet.selected = 0;
    EXPECT_EQ(ModeTableSet.SelectRow(0, 0), 0);
    EXPECT_EQ(ModeTableSet.selected, 6);

    ModeTableSet.selected = 1;
    EXPECT_EQ(ModeTableSet.SelectRow(0, 0), 1);
    EXPECT_EQ(ModeTableSet.selected, 1);

    // A refused source still changes the row: entry 3 of this row is 0, yet the row becomes
    // current.
    ModeTableSet.selected = 3;
    EXPECT_EQ(ModeTableSet.SelectRow(3, 2), 0);
    EXPECT_EQ(Row(), (std::vector<int>{1, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(ModeTableSet.selected, 6);
}

TEST(ModeRowTable, RowOrTableOutsideLeavesTheCurrentRow) {
    ModeTableSet.Fill();
    ModeTableSet.SelectRow(1, 1);
    const auto before = Row();
    struct Case {
        int row, table;
    };
    for (const Case c : {Case{5, 1}, Case{6, 0}, Case{4, 2}, Case{0, 3}, Case{-1, 0}, Case{0, -1},
                         Case{255, 255}}) {
        ModeTableSet.selected = 2;  // available in row 1 of table 1
        EXPECT_EQ(ModeTableSet.SelectRow(c.row, c.table), 1) << c.row << "," << c.table;
        EXPECT_EQ(Row(), before) << c.row << "," << c.table;
    }
}

TEST(ModeRowTable, SelectedIndexOutsideTheRowIsHeldAtNoSource) {
    ModeTableSet.Fill();
    // Such an index counts as no source, which is available, so the result is 1 rather than 0.
    for (int bad : {7, 254, -1}) {
        ModeTableSet.selected = bad;
        EXPECT_EQ(ModeTableSet.SelectRow(0, 0), 1) << bad;
        EXPECT_EQ(ModeTableSet.selected, 6) << bad;
    }
}
