// Cell text through the clipboard (tab-separated) and by drag and drop.
#include "tests/controls/grid/GridTestSupport.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

namespace {

using gridwin::DROPEFFECT_COPY;
using gridwin::DROPEFFECT_MOVE;
using gridwin::DROPEFFECT_NONE;

// A grid whose drags end as a test says.
class DragGrid : public TestGrid {
public:
    using TestGrid::TestGrid;
    // The action a drag is to end with; a test sets it before it starts the drag.
    Qt::DropAction dragResult = Qt::MoveAction;
    // Stays empty until a drag has run, which is how a test sees that none was started.
    QString draggedText;

protected:
    // Takes the place of a real drag, which would wait for the mouse, and returns the chosen
    // action at once. The data is owned here and freed on return, so its text is copied out first.
    Qt::DropAction ExecDrag(std::unique_ptr<QMimeData> data, Qt::DropActions allowed) override {
        draggedText = data->text();
        // The grid must already be in its dragging mode when the drag runs; the tests check that
        // it is idle again afterwards.
        EXPECT_EQ(GetMouseMode(), GM_DRAGGING);
        return dragResult;
    }
};

// Seven rows (a heading row) by four columns (a number column), cell (r, c) holding "rc", in a
// shown window.
class GridClipboard : public ::testing::Test {
protected:
    // Also called by a test itself to get a fresh grid for each of its cases, so it must work more
    // than once on the same owner window.
    void SetUp() override {
        ASSERT_TRUE(owner.ShowActive(420, 300));
        grid = new DragGrid(7, 4, 1, 1, &owner);
        grid->setCtrlId(1300);
        grid->setGeometry(10, 10, 300, 200);
        // Seven rows of 20 and four columns of 60 take 240 by 140 pixels, which fits the 300 by
        // 200 grid, so each cell's centre can be reached without scrolling.
        for (int row = 0; row < 7; ++row) grid->SetRowHeight(row, 20);
        for (int col = 0; col < 4; ++col) grid->SetColumnWidth(col, 60);
        grid->SubclassWindow();
        // Row and column are single digits, so each text names its cell: "23" can only have come
        // from row 2, column 3.
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 4; ++col)
                grid->SetItemText(row, col, QString("%1%2").arg(row).arg(col));
        grid->show();
        // Replaces whatever an earlier test left on the clipboard with a known text, so that a
        // copy that must not happen can be told from one that did.
        QApplication::clipboard()->setText("untouched");
        NotifyOwnerWindow::Settle();
    }
    // Drops the old selection, then adds the selected flag to each cell's state, so other flags
    // such as read-only survive. Going cell by cell allows selections with holes, which a range
    // cannot give.
    void Select(std::initializer_list<CCellID> cells) {
        grid->SetSelectedRange(-1, -1, -1, -1);
        for (const CCellID& c : cells)
            grid->SetItemState(c.row, c.col, grid->GetItemState(c.row, c.col) | GCS_SELECTED);
    }
    QString CopiedText() {
        const std::unique_ptr<QMimeData> data = grid->CopyTextFromGrid();
        return data ? data->text() : QString("<none>");
    }
    // Goes through Ctrl+V, the user's own route. The notes are cleared after the focus cell is
    // set, so they hold nothing that moving it may have sent.
    void Paste(const QString& text, CCellID at) {
        QApplication::clipboard()->setText(text);
        grid->SetFocusCell(at.row, at.col);
        owner.notes.clear();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    }
    QPoint Centre(int row, int col) const {
        platform::CRect rect;
        grid->GetCellRect(row, col, &rect);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    NotifyOwnerWindow owner;
    DragGrid* grid = nullptr;  // owned by the owner window
};

}  // namespace

TEST_F(GridClipboard, CopyGivesTheSelectionAsTabSeparatedRows) {
    // Without a selection the result is null, not data with an empty text.
    EXPECT_EQ(grid->CopyTextFromGrid(), nullptr);  // nothing selected

    Select({{2, 1}});
    EXPECT_EQ(CopiedText(), "21");
    Select({{2, 1}, {2, 2}, {2, 3}});
    EXPECT_EQ(CopiedText(), "21\t22\t23");
    Select({{2, 1}, {3, 1}});
    EXPECT_EQ(CopiedText(), "21\n31");
    // Holes inside the bounds are empty fields; an empty selected cell is one blank.
    grid->SetItemText(3, 3, "");
    // The bounds are rows 2 to 3 and columns 1 to 3. Row 2 lacks column 2 and gives "21", nothing,
    // "23"; row 3 lacks column 1 and gives nothing, "32" and a blank for the emptied cell.
    Select({{2, 1}, {2, 3}, {3, 2}, {3, 3}});
    EXPECT_EQ(CopiedText(), "21\t\t23\n\t32\t ");
}

TEST_F(GridClipboard, CtrlCCopiesEvenWithEditingOffAndOnlyWithASelection) {
    grid->SetEditable(false);
    grid->setFocus();
    grid->SetFocusCell(2, 1);
    // Taken away after the focus cell is set, so that cell (2, 1) has the focus but is not
    // selected; the focus alone must not be copied.
    grid->SetSelectedRange(-1, -1, -1, -1);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "untouched");

    grid->SetFocusCell(2, 1);
    Select({{2, 1}, {2, 2}});
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "21\t22");

    // The edit commands of a menu reach the grid too.
    Select({{4, 2}});
    grid->sendMessage(platform::WM_COMMAND, gridwin::ID_EDIT_COPY, 0);
    EXPECT_EQ(QApplication::clipboard()->text(), "42");
    grid->sendMessage(platform::WM_COMMAND, gridwin::ID_EDIT_SELECT_ALL, 0);
    // The heading row and the number column are left out, which makes 18 cells of the 28.
    EXPECT_EQ(grid->GetSelectedCount(), 6 * 3);

    // Paste and cut do nothing while editing is off.
    QApplication::clipboard()->setText("new");
    grid->SetFocusCell(3, 1);
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid->GetItemText(3, 1), "31");
    grid->sendMessage(platform::WM_COMMAND, gridwin::ID_EDIT_CUT, 0);
    EXPECT_EQ(grid->GetItemText(3, 2), "32");
    // The clipboard shows that the refused cut did not even copy, although copying alone works
    // with editing off.
    EXPECT_EQ(QApplication::clipboard()->text(), "new");
}

TEST_F(GridClipboard, PasteSplitsAtTabsCommasAndNewlines) {
    // Most cases also name a neighbour that must keep its text. Two tabs in a row count as one
    // separator, so "b" lands in column 2 and "23" stays; blanks around a field are dropped, and a
    // final newline starts no further row.
    const struct {
        QString text;
        CCellID at;
        std::vector<std::pair<CCellID, QString>> expected;
    } cases[] = {
        {"a,b\tc", {2, 1}, {{{2, 1}, "a"}, {{2, 2}, "b"}, {{2, 3}, "c"}}},
        {"a\t\tb", {2, 1}, {{{2, 1}, "a"}, {{2, 2}, "b"}, {{2, 3}, "23"}}},
        {"x\r\ny\r\n", {2, 1}, {{{2, 1}, "x"}, {{3, 1}, "y"}, {{4, 1}, "41"}}},
        {" p ,q", {2, 2}, {{{2, 2}, "p"}, {{2, 3}, "q"}}},
        // Fields beyond the last column and row are dropped.
        {"p\tq\tr\ns", {6, 2}, {{{6, 2}, "p"}, {{6, 3}, "q"}, {{5, 2}, "52"}}},
        // A blank line empties the first cell of its row.
        {"a\n\nb", {2, 1}, {{{2, 1}, "a"}, {{3, 1}, ""}, {{3, 2}, "32"}, {{4, 1}, "b"}}},
        {"a\n", {2, 1}, {{{2, 1}, "a"}, {{3, 1}, "31"}}},
    };
    for (const auto& c : cases) {
        // Each case needs the original texts back. The old grid is deleted first, which also takes
        // it out of the owner's children, because SetUp overwrites the pointer.
        delete grid;
        SetUp();
        // Comes after SetUp, which puts its own text on the clipboard.
        Paste(c.text, c.at);
        for (const auto& [cell, text] : c.expected)
            EXPECT_EQ(grid->GetItemText(cell.row, cell.col), text)
                << c.text.toStdString() << " at " << cell.row << "," << cell.col;
    }
}

TEST_F(GridClipboard, EveryPastedCellIsNotifiedMarkedAndDeselected) {
    Select({{2, 1}, {2, 2}, {3, 1}});
    grid->SetItemState(2, 2, grid->GetItemState(2, 2) | GCS_READONLY);
    // Fills (2, 1) with "a" and (2, 2) with "b"; the blank line then empties (3, 1). That makes
    // three cells, the read-only (2, 2) among them.
    Paste("a\tb\n\n", {2, 1});
    // The start cell alone is asked whether it may be edited.
    EXPECT_EQ(grid->GetItemText(2, 2), "b");
    EXPECT_EQ(grid->GetItemText(3, 1), "");
    const std::vector<int> pair = {GN_BEGINLABELEDIT, GN_ENDLABELEDIT};
    std::vector<int> expected;
    // One begin and end pair for each of the three cells, six notifications in all.
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), pair.begin(), pair.end());
    EXPECT_EQ(owner.Codes(), expected);
    // Each cell sends two notifications, so index 2 is the first one of the second cell.
    EXPECT_EQ(owner.notes[2].row, 2);
    EXPECT_EQ(owner.notes[2].col, 2);
    for (const CCellID cell : {CCellID(2, 1), CCellID(2, 2), CCellID(3, 1)}) {
        EXPECT_TRUE(grid->GetModified(cell.row, cell.col));
        EXPECT_FALSE(grid->GetItemState(cell.row, cell.col) & GCS_SELECTED);
    }
    EXPECT_TRUE(grid->wholeInvalidated);

    // A read-only start refuses the whole paste; so does data without text.
    Paste("zz", {2, 2});
    EXPECT_EQ(grid->GetItemText(2, 2), "b");
    // The refusal comes before anything is announced to the owner.
    EXPECT_TRUE(owner.notes.empty());
    // Nothing is set on it, so it has no text to offer; a null pointer and the missing row 70 must
    // be refused as well.
    QMimeData noText;
    EXPECT_FALSE(grid->PasteTextToGrid(CCellID(4, 1), &noText));
    EXPECT_FALSE(grid->PasteTextToGrid(CCellID(4, 1), nullptr));
    EXPECT_FALSE(grid->PasteTextToGrid(CCellID(70, 1), &noText));
    EXPECT_EQ(grid->GetItemText(4, 1), "41");
}

// A focus cell of -1, -1 means there is none. The text then goes to (1, 1), the first cell past
// the heading row and the number column.
TEST_F(GridClipboard, PasteWithoutAFocusCellStartsAtTheTopLeftScrollCell) {
    grid->SetFocusCell(-1, -1);
    QApplication::clipboard()->setText("first");
    grid->OnEditPaste();
    EXPECT_EQ(grid->GetItemText(1, 1), "first");
}

// A cut copies the whole selection but empties only what may be edited, so the read-only cell
// appears on the clipboard and still keeps its text.
TEST_F(GridClipboard, CutEmptiesTheEditableSelectedCells) {
    grid->SetItemState(3, 2, GCS_READONLY);
    // Selects four cells, of which (3, 2) is read-only and three can be emptied.
    grid->SetSelectedRange(2, 1, 3, 2);
    owner.notes.clear();
    grid->setFocus();
    grid->SetFocusCell(2, 1);
    // Cleared once more because taking the focus may send notifications of its own, and the counts
    // below are for the cut alone.
    owner.notes.clear();
    QTest::keyClick(grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "21\t22\n31\t32");
    for (const CCellID cell : {CCellID(2, 1), CCellID(2, 2), CCellID(3, 1)}) {
        EXPECT_EQ(grid->GetItemText(cell.row, cell.col), "");
        EXPECT_TRUE(grid->GetModified(cell.row, cell.col));
        EXPECT_FALSE(grid->GetItemState(cell.row, cell.col) & GCS_SELECTED);
    }
    EXPECT_EQ(grid->GetItemText(3, 2), "32");
    // Only emptied cells lose their selection; the one left alone stays selected and unmodified,
    // and no edit is announced for it.
    EXPECT_TRUE(grid->GetItemState(3, 2) & GCS_SELECTED);
    EXPECT_FALSE(grid->GetModified(3, 2));
    EXPECT_EQ(owner.CodeCount(GN_BEGINLABELEDIT), 3);
    EXPECT_EQ(owner.CodeCount(GN_ENDLABELEDIT), 3);

    // Without a selection nothing happens.
    grid->SetSelectedRange(-1, -1, -1, -1);
    QApplication::clipboard()->setText("kept");
    grid->OnEditCut();
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
}

TEST_F(GridClipboard, CommandStates) {
    gridwin::CCmdUI cut, copy, paste, all;
    // Refreshes the same four objects each time, so a state from an earlier round has to be
    // overwritten and not just left as it was.
    const auto update = [&] {
        grid->OnUpdateEditCut(&cut);
        grid->OnUpdateEditCopy(&copy);
        grid->OnUpdateEditPaste(&paste);
        grid->OnUpdateEditSelectAll(&all);
    };
    // With neither a focus cell nor a selection there is nothing to cut or copy and no place to
    // paste; selecting all needs neither.
    grid->SetFocusCell(-1, -1);
    update();
    EXPECT_FALSE(cut.m_bEnabled);
    EXPECT_FALSE(copy.m_bEnabled);
    EXPECT_FALSE(paste.m_bEnabled);
    EXPECT_TRUE(all.m_bEnabled);

    grid->SetFocusCell(2, 1);
    Select({{2, 1}});
    update();
    EXPECT_TRUE(cut.m_bEnabled);
    EXPECT_TRUE(copy.m_bEnabled);
    EXPECT_TRUE(paste.m_bEnabled);

    // Copying stays enabled with editing off and the clipboard empty, as it changes no cell and
    // needs only what is selected already. Select all goes off with selection itself.
    QApplication::clipboard()->clear();
    grid->SetEditable(false);
    grid->EnableSelection(false);
    update();
    EXPECT_FALSE(cut.m_bEnabled);
    EXPECT_TRUE(copy.m_bEnabled);
    EXPECT_FALSE(paste.m_bEnabled);
    EXPECT_FALSE(all.m_bEnabled);
    // Has no check of its own: the call must simply return when given no command.
    grid->OnUpdateEditCut(nullptr);
}

namespace {

// What the event says once the widget has handled it.
struct DragAnswer {
    bool accepted;
    Qt::DropAction action;
};

// Builds the event and sends it straight to the widget, without a real drag. Both copy and move
// are offered, so the answer depends on the grid and the modifiers. Any type other than enter or
// move goes out as a drop.
DragAnswer SendDrag(QWidget* target, QEvent::Type type, QPoint at, const QMimeData* data,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (type == QEvent::DragEnter) {
        QDragEnterEvent e(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(target, &e);
        // An enter event can be accepted and still carry the ignore action; such an answer counts
        // as refused here.
        return {e.isAccepted() && e.dropAction() != Qt::IgnoreAction, e.dropAction()};
    }
    if (type == QEvent::DragMove) {
        QDragMoveEvent e(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(target, &e);
        return {e.isAccepted(), e.dropAction()};
    }
    QDropEvent e(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &e);
    return {e.isAccepted(), e.dropAction()};
}

}  // namespace

// One continuous sequence on one grid: each step starts from the highlight and the drag-over cell
// that the step before left behind.
TEST_F(GridClipboard, DropsGoIntoTheEditableCellUnderThePointer) {
    QMimeData data;
    data.setText("dropped\tsecond");
    const auto hilited = [this](int row, int col) {
        return (grid->GetItemState(row, col) & GCS_DROPHILITED) != 0;
    };

    // Drag and drop off (the default): every drag is refused.
    EXPECT_TRUE(grid->GetDropTarget().IsRegistered());
    EXPECT_FALSE(SendDrag(grid, QEvent::DragEnter, Centre(2, 2), &data).accepted);

    grid->EnableDragAndDrop(true);
    // With Ctrl held the answer is a copy; the move event below comes without it and gets a move.
    DragAnswer answer = SendDrag(grid, QEvent::DragEnter, Centre(2, 2), &data, Qt::ControlModifier);
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.action, Qt::CopyAction);
    EXPECT_TRUE(hilited(2, 2));
    EXPECT_EQ(grid->GetDragOverCell(), CCellID(2, 2));

    answer = SendDrag(grid, QEvent::DragMove, Centre(3, 2), &data);
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.action, Qt::MoveAction);
    // The highlight follows the pointer, so the cell just left must lose it.
    EXPECT_FALSE(hilited(2, 2));
    EXPECT_TRUE(hilited(3, 2));

    // Over a fixed cell or a read-only one nothing can be dropped; the read-only cell leaves
    // the highlight where it was.
    grid->SetItemState(4, 2, GCS_READONLY);
    EXPECT_FALSE(SendDrag(grid, QEvent::DragMove, Centre(4, 2), &data).accepted);
    EXPECT_TRUE(hilited(3, 2));
    // Column 0 is the fixed number column. Unlike the read-only cell it takes the highlight away
    // and resets the drag-over cell, and a drop there is refused too.
    EXPECT_FALSE(SendDrag(grid, QEvent::DragMove, Centre(3, 0), &data).accepted);
    EXPECT_FALSE(hilited(3, 2));
    EXPECT_EQ(grid->GetDragOverCell(), CCellID());
    EXPECT_FALSE(SendDrag(grid, QEvent::Drop, Centre(3, 0), &data).accepted);

    SendDrag(grid, QEvent::DragEnter, Centre(5, 1), &data);
    SendDrag(grid, QEvent::DragMove, Centre(5, 2), &data);
    owner.notes.clear();
    answer = SendDrag(grid, QEvent::Drop, Centre(5, 2), &data);
    EXPECT_TRUE(answer.accepted);
    // The dropped text is split like a pasted one: the tab puts "second" into the next column,
    // which gives two cells and two end notifications.
    EXPECT_EQ(grid->GetItemText(5, 2), "dropped");
    EXPECT_EQ(grid->GetItemText(5, 3), "second");
    EXPECT_FALSE(hilited(5, 2));
    // A drop removes the highlight but keeps the drag-over cell.
    EXPECT_EQ(grid->GetDragOverCell(), CCellID(5, 2));
    EXPECT_EQ(owner.CodeCount(GN_ENDLABELEDIT), 2);

    // Leaving takes the highlight away and keeps the cell.
    SendDrag(grid, QEvent::DragEnter, Centre(1, 1), &data);
    QDragLeaveEvent leave;
    QApplication::sendEvent(grid, &leave);
    EXPECT_FALSE(hilited(1, 1));
    EXPECT_EQ(grid->GetDragOverCell(), CCellID(1, 1));

    // Data without text is refused.
    QMimeData image;
    image.setData("image/png", QByteArray("x"));
    EXPECT_FALSE(SendDrag(grid, QEvent::DragEnter, Centre(2, 2), &image).accepted);
}

TEST_F(GridClipboard, TheDropTargetRegistersOnceAndAnswersForItsGridOnly) {
    CGridDropTarget& target = grid->GetDropTarget();
    // The grid's target is registered by the time SetUp has finished, so a second registration
    // fails and changes nothing.
    EXPECT_FALSE(target.Register(grid));
    EXPECT_EQ(target.GetGrid(), grid);
    QWidget other;
    // The answer follows the key state: copy with Ctrl, move without it, and none for a widget
    // that is not the target's own grid.
    EXPECT_EQ(target.OnDragScroll(grid, gridwin::MK_CONTROL, {}), DROPEFFECT_COPY);
    EXPECT_EQ(target.OnDragScroll(grid, 0, {}), DROPEFFECT_MOVE);
    EXPECT_EQ(target.OnDragScroll(&other, 0, {}), DROPEFFECT_NONE);
    QMimeData data;
    data.setText("t");
    grid->EnableDragAndDrop(true);
    EXPECT_EQ(target.OnDragEnter(&other, &data, 0, {100, 50}), DROPEFFECT_NONE);
    EXPECT_FALSE(target.OnDrop(&other, &data, DROPEFFECT_COPY, {100, 50}));
    // Revoking makes the widget stop accepting drops and frees the target to be registered again,
    // which turns them back on.
    target.Revoke();
    EXPECT_FALSE(grid->acceptDrops());
    EXPECT_TRUE(target.Register(grid));
    EXPECT_TRUE(grid->acceptDrops());
    CGridDropTarget loose;
    EXPECT_FALSE(loose.Register(nullptr));
}

TEST_F(GridClipboard, ADragOutOfTheGridMovesTheSelectionsText) {
    Select({{2, 1}, {2, 2}});
    grid->BeginOleDrag();  // off
    EXPECT_EQ(grid->draggedText, "");

    grid->EnableDragAndDrop(true);
    owner.notes.clear();
    // The copy runs first because it leaves both the texts and the selection in place for the move
    // that follows.
    grid->dragResult = Qt::CopyAction;
    grid->BeginOleDrag();
    EXPECT_EQ(grid->draggedText, "21\t22");
    ASSERT_FALSE(owner.notes.empty());
    EXPECT_EQ(owner.notes[0].code, GN_BEGINDRAG);
    EXPECT_EQ(CCellID(owner.notes[0].row, owner.notes[0].col), CCellID(2, 1));
    EXPECT_EQ(grid->GetItemText(2, 1), "21");
    EXPECT_EQ(grid->GetMouseMode(), GM_IDLE);

    grid->dragResult = Qt::MoveAction;
    grid->BeginOleDrag();
    // After a move the grid empties the cells it gave away; they are no longer selected either,
    // which is why the next attempt starts no drag.
    EXPECT_EQ(grid->GetItemText(2, 1), "");
    EXPECT_EQ(grid->GetItemText(2, 2), "");
    EXPECT_EQ(grid->GetMouseMode(), GM_IDLE);
    grid->BeginOleDrag();  // nothing selected any more: no drag
    // Counts the copy and the move. The attempt with dragging off came before the notes were
    // cleared, and the last one had nothing to drag.
    EXPECT_EQ(owner.CodeCount(GN_BEGINDRAG), 2);
}

// With no rows and columns each command must return without touching the clipboard or telling the
// owner.
TEST(GridClipboardEdges, AnEmptyGridCopiesAndPastesNothing) {
    NotifyOwnerWindow owner;
    auto* grid = new TestGrid(0, 0, 0, 0, &owner);
    grid->SubclassWindow();
    QApplication::clipboard()->setText("a\tb");
    grid->OnEditCopy();
    grid->OnEditCut();
    grid->OnEditPaste();
    grid->EmptySelectedCells();
    grid->OnEditSelectAll();
    EXPECT_EQ(grid->CopyTextFromGrid(), nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(), "a\tb");
    grid->EnableDragAndDrop(true);
    QMimeData data;
    data.setText("x");
    // No cell lies under the point, so the grid refuses the drag although dragging is on and the
    // data has text.
    EXPECT_EQ(grid->OnDragEnter(&data, 0, {5, 5}), DROPEFFECT_NONE);
    EXPECT_EQ(grid->OnDragOver(&data, 0, {5, 5}), DROPEFFECT_NONE);
    EXPECT_FALSE(grid->OnDrop(&data, DROPEFFECT_COPY, {5, 5}));
    grid->OnDragLeave();
    EXPECT_TRUE(owner.notes.empty());
}
