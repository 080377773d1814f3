#pragma once
// Which of the seven input sources may be chosen in the current input mode. Source 6 is the
// no-source entry and is available in every row. User-interface thread only.

constexpr int kModeSourceCount = 7;
constexpr int kModeNoSource = 6;

class CModeRowTable {
public:
    // Fills the three constant tables, selected := no source, current row := row 0 of table 0.
    void Fill();
    // Copies row `row` of table `table` (0, 1 or 2) into the current row; a row or table outside
    // the tables leaves the current row as it was. Returns 1 when the selected source is available
    // in the current row, else selects no source and returns 0. A selected index outside 0-6
    // means nothing in a seven-entry row and is held at the no-source entry.
    int SelectRow(int row, int table);

    // Public members in this order, as the panels read and write them directly.
    int selected;                      // selected source index 0-6
    int currentRow[kModeSourceCount];  // 1 = available in the current mode
    int table0[6][kModeSourceCount];   // input type 0, mode rows 0-5
    int table1[5][kModeSourceCount];   // input type 1, mode rows 0-4
    int table2[4][kModeSourceCount];   // input type 2, mode rows 0-3
};

// The one instance; zero until start-up fills it.
extern CModeRowTable ModeTableSet;
