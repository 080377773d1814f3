// The focus cell, the selection and the keyboard.
#include "tests/controls/grid/GridTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using gridwin::SB_LINEDOWN;
using gridwin::SB_PAGEDOWN;
using gridwin::SB_TOP;
using gridwin::WM_VSCROLL;

namespace {

// Seven rows of 20 pixels (one fixed) and four columns (a fixed one of 40, three of 50) in a
// window 300 x 110: rows 1 to 4 are wholly shown, row 5 in part.
class GridSelection : public ::testing::Test {
protected:
    void SetUp() override {
        grid = new TestGrid(7, 4, 1, 1, &owner);
        grid->setCtrlId(2724);
        for (int row = 0; row < 7; ++row) grid->SetRowHeight(row, 20);
        grid->SetColumnWidth(0, 40);
        for (int col = 1; col < 4; ++col) grid->SetColumnWidth(col, 50);
        grid->resize(300, 110);
        grid->SubclassWindow();
    }
    void Focus(int row, int col) {
        grid->SetFocusCell(row, col);
        owner.notes.clear();
        grid->ResetRecords();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(grid, key, modifiers);
    }

    NotifyOwnerWindow owner;
    TestGrid* grid = nullptr;  // owned by the owner window
};

}  // namespace

TEST_F(GridSelection, ProgramFocusChangesNotifyBothCells) {
    grid->SetFocusCell(2, 2);
    ASSERT_EQ(owner.notes.size(), 1u);
    EXPECT_EQ(owner.notes[0].code, GN_SELCHANGED);
    EXPECT_EQ(owner.notes[0].row, 2);
    EXPECT_EQ(owner.notes[0].col, 2);
    EXPECT_EQ(grid->GetItemState(2, 2), GCS_FOCUSED);

    owner.notes.clear();
    grid->ResetRecords();
    EXPECT_EQ(grid->SetFocusCell(3, 3), CCellID(2, 2));
    EXPECT_EQ(owner.Codes(), (std::vector<int>{GN_SELCHANGING, GN_SELCHANGED}));
    EXPECT_EQ(owner.notes[0].row, 2);
    EXPECT_EQ(owner.notes[1].row, 3);
    EXPECT_EQ(grid->GetItemState(2, 2), 0u);
    EXPECT_EQ(grid->GetItemState(3, 3), GCS_FOCUSED);
    // The fixed cells of the old and new row and column are redrawn with the cells.
    const auto invalidated = [this](int row, int col) {
        platform::CRect rect;
        grid->GetCellRect(row, col, &rect);
        ++rect.right;
        ++rect.bottom;
        for (const platform::CRect& r : grid->invalidatedRects)
            if (r == rect) return true;
        return false;
    };
    EXPECT_TRUE(invalidated(2, 2));
    EXPECT_TRUE(invalidated(3, 3));
    EXPECT_TRUE(invalidated(0, 2));
    EXPECT_TRUE(invalidated(2, 0));
    EXPECT_TRUE(invalidated(0, 3));
    EXPECT_TRUE(invalidated(3, 0));

    owner.notes.clear();
    grid->SetFocusCell(3, 3);  // the same cell: marked again, nothing sent
    EXPECT_TRUE(owner.notes.empty());
    grid->SetFocusCell(-1, -1);
    EXPECT_EQ(owner.Codes(), std::vector<int>{GN_SELCHANGING});
    EXPECT_EQ(grid->GetFocusCell(), CCellID());
}

TEST_F(GridSelection, KeyboardMoveSelectsTheNewCellWithoutFocusMark) {
    Focus(2, 2);
    Key(Qt::Key_Down);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 2));
    EXPECT_EQ(owner.Codes(), std::vector<int>{GN_SELCHANGING});  // no GN_SELCHANGED
    EXPECT_EQ(owner.notes[0].row, 2);
    EXPECT_EQ(grid->GetItemState(3, 2), GCS_SELECTED);
    EXPECT_EQ(grid->GetItemState(2, 2), 0u);
    EXPECT_EQ(grid->GetSelectedCount(), 1);
    EXPECT_EQ(grid->GetSelectionStart(), CCellID(3, 2));
    EXPECT_EQ(grid->GetMouseMode(), GM_IDLE);

    // In list mode the whole row is selected.
    grid->SetListMode(true);
    Key(Qt::Key_Down);
    EXPECT_EQ(grid->GetSelectionBounds(), CCellRange(4, 1, 4, 3));
}

TEST_F(GridSelection, ArrowKeysWrapVerticallyAndStopAtTheSides) {
    const struct {
        CCellID from;
        Qt::Key key;
        CCellID to;
    } cases[] = {
        {{3, 2}, Qt::Key_Up, {2, 2}},
        {{6, 2}, Qt::Key_Down, {1, 2}},  // from the last row to the first scrollable one
        {{1, 2}, Qt::Key_Up, {6, 2}},    // and back
        {{2, 1}, Qt::Key_Right, {2, 2}},
        {{2, 3}, Qt::Key_Right, {2, 3}},  // the last column: no move
        {{2, 2}, Qt::Key_Left, {2, 1}},
        {{2, 1}, Qt::Key_Left, {2, 1}},  // the first scrollable column: no move
    };
    for (const auto& c : cases) {
        Focus(c.from.row, c.from.col);
        Key(c.key);
        EXPECT_EQ(grid->GetFocusCell(), c.to) << c.from.row << "," << c.from.col << " " << c.key;
        if (c.from == c.to) EXPECT_TRUE(owner.notes.empty());
    }
}

TEST_F(GridSelection, TabWalksTheCellsAndCtrlTabIsLeftToTheDialog) {
    const struct {
        CCellID from;
        Qt::KeyboardModifiers modifiers;
        CCellID to;
    } cases[] = {
        {{2, 1}, Qt::NoModifier, {2, 2}},
        {{2, 3}, Qt::NoModifier, {3, 1}},  // the end of a row: the next row
        {{6, 3}, Qt::NoModifier, {1, 1}},  // the last cell: the first scrollable cell
        {{2, 2}, Qt::ShiftModifier, {2, 1}},
        {{3, 1}, Qt::ShiftModifier, {2, 3}},
        {{1, 1}, Qt::ShiftModifier, {1, 1}},  // the first cell: left to the dialog
        {{2, 1}, Qt::ControlModifier, {2, 1}},
    };
    for (const auto& c : cases) {
        Focus(c.from.row, c.from.col);
        Key(Qt::Key_Tab, c.modifiers);
        EXPECT_EQ(grid->GetFocusCell(), c.to) << c.from.row << "," << c.from.col;
    }
    // A typed Tab never starts an edit.
    EXPECT_TRUE(grid->editsStarted.empty());
}

TEST_F(GridSelection, PageHomeAndEndScrollAndMoveTheFocus) {
    // 120 scrollable pixels, 90 shown: the bar goes down to 30, the top row from 1 to 3.
    Focus(2, 1);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(grid->CountSent(WM_VSCROLL, SB_PAGEDOWN), 1);
    EXPECT_EQ(grid->GetTopLeftScrollCell().row, 3);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(4, 1));
    Key(Qt::Key_PageDown);  // the top row cannot move: to the last row
    EXPECT_EQ(grid->GetFocusCell(), CCellID(6, 1));

    Key(Qt::Key_PageUp);
    EXPECT_EQ(grid->GetTopLeftScrollCell().row, 1);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(4, 1));
    Key(Qt::Key_End);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(6, 1));
    grid->ResetRecords();
    Key(Qt::Key_Home);
    EXPECT_EQ(grid->CountSent(WM_VSCROLL, SB_TOP), 1);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(1, 1));
    EXPECT_EQ(grid->GetScrollPosition(gridwin::SB_VERT), 0);
}

TEST_F(GridSelection, MovingOutOfViewScrollsTheCellInAndOneLineMore) {
    Focus(4, 1);
    Key(Qt::Key_Down);  // row 5 shows in part: visible enough, no scroll
    EXPECT_EQ(grid->GetFocusCell(), CCellID(5, 1));
    EXPECT_TRUE(grid->sent.size() == 1 && grid->sent[0].msg == gridwin::WM_KEYDOWN);

    grid->ResetRecords();
    Key(Qt::Key_Down);  // row 6 is out of view
    EXPECT_EQ(grid->GetFocusCell(), CCellID(6, 1));
    EXPECT_GE(grid->CountSent(WM_VSCROLL, SB_LINEDOWN), 2);
    EXPECT_TRUE(grid->IsCellVisible(6, 1));
    EXPECT_TRUE(grid->wholeInvalidated);
}

TEST_F(GridSelection, DeleteEmptiesTheFocusCellUnlessReadOnly) {
    grid->SetEditable(false);
    grid->SetItemText(2, 2, "Bass");
    grid->SetItemText(3, 2, "Flat");
    grid->SetItemState(3, 2, GCS_READONLY);
    Focus(2, 2);
    Key(Qt::Key_Delete);
    EXPECT_EQ(grid->GetItemText(2, 2), "");
    EXPECT_TRUE(grid->GetModified(2, 2));
    EXPECT_EQ(owner.Codes(), std::vector<int>{GN_DELETEITEM});

    Focus(3, 2);
    Key(Qt::Key_Delete);
    EXPECT_EQ(grid->GetItemText(3, 2), "Flat");
    EXPECT_TRUE(owner.notes.empty());
}

TEST_F(GridSelection, WithoutEditingTheKeyboardMovesTheSelectedCell) {
    grid->SetEditable(false);
    Focus(1, 1);
    EXPECT_EQ(grid->GetItemState(1, 1), GCS_SELECTED);
    Key(Qt::Key_Down);
    EXPECT_EQ(grid->GetItemState(2, 1), GCS_SELECTED);
    EXPECT_EQ(grid->GetItemState(1, 1), 0u);
    EXPECT_EQ(grid->GetSelectedCount(), 1);
}

TEST_F(GridSelection, CtrlShortcuts) {
    Focus(2, 2);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->GetSelectedCount(), 18);
    EXPECT_EQ(grid->GetSelectionBounds(), CCellRange(1, 1, 6, 3));
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 2));
    EXPECT_TRUE(grid->editsStarted.empty());  // Ctrl keeps typed letters from editing
}

TEST_F(GridSelection, TypingStartsAnEditOfTheFocusCell) {
    Focus(2, 3);
    Key(Qt::Key_X);
    ASSERT_EQ(grid->editsStarted.size(), 1u);
    EXPECT_EQ(grid->editsStarted[0], CCellID(2, 3));
    // An editable, visible cell announces the edit to the owner.
    EXPECT_EQ(owner.Codes(), std::vector<int>{GN_BEGINLABELEDIT});

    grid->ResetRecords();
    grid->SetMouseMode(GM_SELECT_CELLS);  // not while a mouse gesture is under way
    Key(Qt::Key_X);
    EXPECT_TRUE(grid->editsStarted.empty());
    grid->SetMouseMode(GM_IDLE);

    owner.notes.clear();
    grid->SetItemState(2, 3, GCS_READONLY);
    Key(Qt::Key_X);
    EXPECT_EQ(grid->editsStarted.size(), 1u);
    EXPECT_TRUE(owner.notes.empty());  // a read-only cell is not edited
}

TEST_F(GridSelection, RangesKeepEarlierCellsUnlessSingleSelection) {
    grid->m_mapPrevSelected[TestGrid::SelectionKey(5, 3)] = CCellID(5, 3);
    grid->SetSelectedRange(1, 1, 2, 2);
    EXPECT_EQ(grid->GetSelectedCount(), 5);
    EXPECT_TRUE(grid->GetItemState(5, 3) & GCS_SELECTED);

    // A range with a negative bound only clears, keeping the earlier cells.
    grid->SetSelectedRange(-1, 1, 2, 2);
    EXPECT_EQ(grid->GetSelectedCount(), 1);

    grid->SetSingleSelection(true);
    grid->SetSelectedRange(1, 1, 2, 2);
    EXPECT_EQ(grid->GetSelectedCount(), 4);
    EXPECT_EQ(grid->GetItemState(5, 3) & GCS_SELECTED, 0u);

    // Out-of-range bounds select nothing; a disabled selection changes nothing.
    grid->SetSelectedRange(1, 1, 7, 2);
    EXPECT_EQ(grid->GetSelectedCount(), 0);
    grid->SetSelectedRange(1, 1, 1, 1);
    grid->EnableSelection(false);
    grid->SetSelectedRange(2, 2, 3, 3);
    EXPECT_EQ(grid->GetSelectionBounds(), CCellRange(1, 1, 1, 1));
}

TEST_F(GridSelection, SpansFromTheAnchor) {
    grid->SetSelectionStart(CCellID(2, 2));
    grid->SelectCellBlock(CCellID(4, 3));
    EXPECT_EQ(grid->GetSelectionBounds(), CCellRange(2, 2, 4, 3));
    grid->SelectCellBlock(CCellID(1, 1));
    EXPECT_EQ(grid->GetSelectionBounds(), CCellRange(1, 1, 2, 2));
    grid->SelectRowSpan(CCellID(4, 3));
    EXPECT_EQ(grid->GetSelectionBounds(), CCellRange(2, 1, 4, 3));
    grid->SelectColumnSpan(CCellID(4, 3));
    EXPECT_EQ(grid->GetSelectionBounds(), CCellRange(1, 2, 6, 3));

    // Fixed or missing cells select nothing new.
    grid->SelectCellBlock(CCellID(0, 2));
    grid->SelectRowSpan(CCellID(0, 2));
    grid->SelectColumnSpan(CCellID(2, 0));
    grid->SelectCellBlock(CCellID(9, 2));
    EXPECT_EQ(grid->GetSelectionBounds(), CCellRange(1, 2, 6, 3));

    grid->SetListMode(true);
    grid->SetSingleSelection(true);
    grid->SelectRowSpan(CCellID(4, 3));
    EXPECT_EQ(grid->GetSelectionBounds(), CCellRange(4, 1, 4, 3));

    const struct {
        int mode;
        CCellRange bounds;
    } modes[] = {{GM_SELECT_ALL, {1, 1, 6, 3}},
                 {GM_SELECT_COLUMNS, {1, 2, 6, 3}},
                 {GM_SELECT_ROWS, {3, 1, 3, 3}},
                 {GM_SELECT_CELLS, {2, 2, 3, 3}}};
    for (const auto& m : modes) {
        grid->SetMouseMode(m.mode);
        grid->ExtendSelection(CCellID(3, 3));
        EXPECT_EQ(grid->GetSelectionBounds(), m.bounds) << m.mode;
    }
    grid->SetMouseMode(GM_PREPARE_EDIT);  // no selection mode: nothing changes
    grid->ExtendSelection(CCellID(6, 1));
    EXPECT_EQ(grid->GetSelectionBounds(), CCellRange(2, 2, 3, 3));

    grid->ClearSelection();
    EXPECT_FALSE(grid->IsValid(grid->GetSelectionBounds()));
    EXPECT_EQ(grid->GetSelectionBounds(), CCellRange(7, 4, -1, -1));
    EXPECT_EQ(grid->GetFocusCell(), CCellID());
}

TEST_F(GridSelection, EndOfAnInPlaceEditStoresMovesOnAndEditsTheNextCell) {
    Focus(2, 2);
    const auto report = [this](int row, int col, const QString& text, unsigned endKey,
                               int id = IDC_INPLACE_EDIT) {
        GridDispInfo info;
        info.hdr.idFrom = static_cast<std::uintptr_t>(id);
        info.hdr.code = GN_ENDLABELEDIT;
        info.item.row = row;
        info.item.col = col;
        info.item.mask = GIF_TEXT | GIF_PARAM;
        info.item.text = text;
        info.item.lParam = static_cast<platform::LPARAM>(endKey);
        grid->sendMessage(gridwin::WM_NOTIFY, static_cast<platform::WPARAM>(id),
                          reinterpret_cast<platform::LPARAM>(&info));
    };

    report(2, 2, "Vocal", gridwin::VK_DOWN);
    EXPECT_EQ(grid->GetItemText(2, 2), "Vocal");
    EXPECT_TRUE(grid->GetModified(2, 2));
    ASSERT_FALSE(owner.notes.empty());
    EXPECT_EQ(owner.notes[0].code, GN_ENDLABELEDIT);
    EXPECT_EQ(owner.notes[0].row, 2);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 2));
    EXPECT_EQ(grid->editsStarted, std::vector<CCellID>{CCellID(3, 2)});

    // Enter ends the edit where it is; an unchanged text is stored but not marked.
    grid->ResetRecords();
    grid->SetModified(false);
    report(3, 2, "", gridwin::VK_RETURN);
    EXPECT_FALSE(grid->GetModified(3, 2));
    EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 2));
    EXPECT_TRUE(grid->editsStarted.empty());

    // A report from another control is not an in-place edit.
    report(3, 2, "Other", gridwin::VK_RETURN, 9);
    EXPECT_EQ(grid->GetItemText(3, 2), "");
}
