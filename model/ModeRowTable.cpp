/*
 * Decides whether the selected input source may stay chosen when the input mode changes. Fill
 * copies the constant tables into the instance and has to run before SelectRow, which reads those
 * copies and not the constants. SelectRow brings the wanted row into the current row, tests the
 * selected source against it and falls back to the no-source entry.
 */
#include "model/ModeRowTable.h"

#include <algorithm>
#include <iterator>

CModeRowTable ModeTableSet{};

namespace {

// Every row of the three tables ends in 1, so the fallback source 6 is available in each mode.
constexpr int kTable0[6][kModeSourceCount] = {
    {0, 1, 1, 1, 1, 1, 1}, {1, 0, 1, 1, 0, 0, 1}, {1, 1, 0, 0, 1, 1, 1},
    {1, 1, 0, 0, 1, 1, 1}, {1, 0, 1, 1, 0, 1, 1}, {1, 0, 1, 1, 1, 0, 1},
};
constexpr int kTable1[5][kModeSourceCount] = {
    {0, 1, 1, 1, 1, 0, 1}, {1, 0, 1, 0, 0, 0, 1}, {1, 1, 0, 0, 1, 0, 1},
    {1, 0, 0, 0, 1, 0, 1}, {1, 0, 1, 1, 0, 0, 1},
};
constexpr int kTable2[4][kModeSourceCount] = {
    {0, 1, 1, 1, 0, 0, 1},
    {1, 0, 1, 0, 0, 0, 1},
    {1, 1, 0, 0, 0, 0, 1},
    {1, 0, 0, 0, 0, 0, 1},
};

template <std::size_t Rows>
bool CopyRow(const int (&table)[Rows][kModeSourceCount], int row, int* dest) {
    if (row < 0 || row >= static_cast<int>(Rows)) return false;
    std::copy(std::begin(table[row]), std::end(table[row]), dest);
    return true;
}

}  // namespace

void CModeRowTable::Fill() {
    std::copy(&kTable0[0][0], &kTable0[0][0] + std::size(kTable0) * kModeSourceCount,
              &table0[0][0]);
    std::copy(&kTable1[0][0], &kTable1[0][0] + std::size(kTable1) * kModeSourceCount,
              &table1[0][0]);
    std::copy(&kTable2[0][0], &kTable2[0][0] + std::size(kTable2) * kModeSourceCount,
              &table2[0][0]);
    selected = kModeNoSource;
    std::copy(std::begin(table0[0]), std::end(table0[0]), currentRow);
}

int CModeRowTable::SelectRow(int row, int table) {
    switch (table) {
        case 0:
            CopyRow(table0, row, currentRow);
            break;
        case 1:
            CopyRow(table1, row, currentRow);
            break;
        case 2:
            CopyRow(table2, row, currentRow);
            break;
        default:
            break;
    }
    // Panels write this member directly, so it is brought into range before it serves as an index.
    if (selected < 0 || selected >= kModeSourceCount) selected = kModeNoSource;
    // With row 1 of table 2 and source 1 selected, the entry is 0: the selection becomes 6 and the
    // result is 0.
    if (currentRow[selected] == 1) return 1;
    selected = kModeNoSource;
    return 0;
}
