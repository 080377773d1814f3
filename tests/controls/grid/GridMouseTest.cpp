// The mouse: clicks and double clicks on cells, the right click with the machine-preset menu,
// the wheel, and presses on fixed cells.
#include "tests/controls/grid/GridTestSupport.h"

#include "model/Globals.h"
#include "platform/RegKey.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

using gridwin::SB_LINEDOWN;
using gridwin::SB_LINEUP;
using gridwin::SB_PAGEDOWN;
using gridwin::SB_PAGEUP;
using gridwin::WM_VSCROLL;

namespace {

// Control id given to the grid in SetUp. The release test reads it back from the low word of the
// posted command's wParam, so it has to fit in 16 bits.
constexpr int kGridId = 2724;

// The processor preset dialog's grid: seven rows of 20 pixels (a heading row), a number column
// of 40 and a name column of 150, editing off, single selection, in an active window.
class GridMouse : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs with grid still
    // null. The cells cover 190 x 140 pixels of the 250 x 200 widget. The tests use the strip left
    // free below them, at point (60, 180), as a place that belongs to no cell.
    void SetUp() override {
        ASSERT_TRUE(owner.ShowActive());
        grid = new TestGrid(7, 2, 1, 1, &owner);
        grid->setCtrlId(kGridId);
        grid->setGeometry(10, 10, 250, 200);
        for (int row = 0; row < 7; ++row) grid->SetRowHeight(row, 20);
        grid->SetColumnWidth(0, 40);
        grid->SetColumnWidth(1, 150);
        grid->SubclassWindow();
        grid->SetEditable(false);
        grid->SetSingleSelection(true);
        grid->SetListMode(true);
        grid->SetItemText(0, 1, "Name");
        for (int row = 1; row < 7; ++row) {
            grid->SetItemText(row, 0, QString::number(row));
            grid->SetItemText(row, 1, QString("Preset %1").arg(row));
        }
        grid->show();
        NotifyOwnerWindow::Settle();
    }
    // Middle of the cell in the grid's own coordinates, the form QTest expects. It is worked out
    // from the current layout on each call, so it follows changes to row heights, column widths or
    // fixed rows.
    QPoint Centre(int row, int col) const {
        platform::CRect rect;
        grid->GetCellRect(row, col, &rect);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    // Sends press and release together, then settles so that posted commands have reached the
    // owner before the caller checks them. Tests that need the state between press and release
    // call QTest::mousePress themselves.
    void Click(int row, int col, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(grid, button, modifiers, Centre(row, col));
        NotifyOwnerWindow::Settle();
    }
    // Empties the recordings of both the owner and the grid, but leaves focus, selection and mouse
    // mode as they are. A test can therefore prepare a state, clear, and then see only what the
    // next action reports.
    void Clear() {
        owner.notes.clear();
        owner.commands.clear();
        grid->ResetRecords();
    }
    // Walks row by row, then column by column, so expected lists must be written in that order.
    // Fixed cells are looked at too, so a heading or number cell that became selected by mistake
    // would also fail the comparison.
    std::vector<CCellID> Selected() const {
        std::vector<CCellID> cells;
        for (int row = 0; row < grid->GetRowCount(); ++row)
            for (int col = 0; col < grid->GetColumnCount(); ++col)
                if (grid->GetItemState(row, col) & GCS_SELECTED) cells.emplace_back(row, col);
        return cells;
    }

    NotifyOwnerWindow owner;
    TestGrid* grid = nullptr;  // owned by the owner window
};

// Watches for the popup menu the next right click opens: records its items, then chooses the
// item with the command (0: closes the menu without a choice).
class MenuWatcher {
public:
    // Must be constructed before the right click: the zero timer fires on the next pass through
    // the event loop, when the menu is already up. It fires once, so each expected menu needs its
    // own watcher. The callback writes through this, so the watcher has to stay in scope until the
    // click has returned.
    explicit MenuWatcher(int choose) {
        QTimer::singleShot(0, [this, choose] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // No popup at that moment means no menu was opened; shown stays false, which is what
            // the negative tests check.
            if (menu == nullptr) return;
            shown = true;
            for (QAction* action : menu->actions()) {
                texts << action->text();
                commands.push_back(action->data().toInt());
                // Items are recorded before the choice is compared, so the chosen item is in the
                // lists but those after it are not. With 715 chosen from 714, 713, 715 all three
                // are recorded, because it comes last.
                if (choose != 0 && action->data().toInt() == choose) {
                    // A real click on the item closes the menu as a user's choice would, hence the
                    // return without calling close().
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(action).center());
                    return;
                }
            }
            // Reached with choose 0 or when no item matched. Left open, the popup would stay in
            // the way of the steps that follow.
            menu->close();
        });
    }
    bool shown = false;
    QStringList texts;
    std::vector<int> commands;
};

// Restores the global UI language in its destructor, so it is put back even when an ASSERT leaves
// the test early, and later tests don't inherit the Chinese setting.
class LanguageGuard {
public:
    LanguageGuard() : m_saved(ChineseUi) {}
    ~LanguageGuard() { ChineseUi = m_saved; }

private:
    int m_saved;
};

}  // namespace

TEST_F(GridMouse, EveryReleaseOverACellPostsTheGridsCommand) {
    grid->SetFocusCell(2, 1);
    const auto selectedBefore = Selected();
    Clear();

    // The heading row: only the command, no focus or selection change.
    Click(0, 1);
    // ASSERT rather than EXPECT, since the next lines index commands[0].
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(platform::LOWORD(owner.commands[0].wParam), unsigned(kGridId));
    EXPECT_EQ(platform::HIWORD(owner.commands[0].wParam), 0u);
    // A command from the grid itself carries the grid as lParam; a command chosen in its menu
    // arrives with lParam 0, as the preset menu test checks.
    EXPECT_EQ(owner.commands[0].lParam, reinterpret_cast<platform::LPARAM>(grid));
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 1));
    EXPECT_EQ(Selected(), selectedBefore);
    EXPECT_TRUE(owner.notes.empty());
    EXPECT_EQ(grid->GetMouseMode(), GM_IDLE);

    // The number column acts on the name beside it.
    Clear();
    Click(3, 0);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 1));
    EXPECT_EQ(Selected(), (std::vector<CCellID>{{3, 1}}));
    EXPECT_EQ(owner.commands.size(), 1u);
    ASSERT_FALSE(owner.notes.empty());
    EXPECT_EQ(owner.notes.back().code, GN_SELCHANGED);
    EXPECT_EQ(owner.notes.back().row, 3);
    EXPECT_EQ(owner.notes.back().col, 1);
    EXPECT_TRUE(grid->hasFocus());

    // Below the last row: nothing is reported.
    Clear();
    // The rows end at y = 140 and the widget at 200, so this point hits the grid but no cell.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(60, 180));
    NotifyOwnerWindow::Settle();
    EXPECT_TRUE(owner.commands.empty());
    EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 1));
    EXPECT_EQ(grid->GetMouseMode(), GM_IDLE);
}

TEST_F(GridMouse, ShiftAndCtrlPressesExtendTheSelection) {
    grid->SetSingleSelection(false);
    grid->SetListMode(false);
    Click(2, 1);
    Click(4, 1, Qt::LeftButton, Qt::ShiftModifier);
    // Every press focuses and selects exactly the pressed cell; Shift anchors the block at the
    // focus cell before it.
    EXPECT_EQ(Selected(), (std::vector<CCellID>{{2, 1}, {3, 1}, {4, 1}}));
    // Ctrl adds row 6 and leaves row 5 out, which tells adding a cell apart from stretching the
    // block. The plain click after it then drops all four cells for the one it hits.
    Click(6, 1, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<CCellID>{{2, 1}, {3, 1}, {4, 1}, {6, 1}}));
    Click(5, 1);
    EXPECT_EQ(Selected(), (std::vector<CCellID>{{5, 1}}));
}

TEST_F(GridMouse, RightClickOpensThePresetMenuInTheCurrentLanguage) {
    LanguageGuard guard;
    const struct {
        int chinese;
        const char* deleteText;
    } cases[] = {{0, "Delete Machine Preset(&D)"}, {1, "删除 机器预置场景(&D)"}};
    for (const auto& c : cases) {
        ChineseUi = c.chinese;
        Clear();
        // Needed on each pass: the right click moves the focus to (2, 1), and a right click on the
        // focus cell arms editing. Without the reset the second pass would end in GM_PREPARE_EDIT
        // instead of GM_IDLE.
        grid->SetFocusCell(1, 1);  // a right click elsewhere than the focus cell
        MenuWatcher watcher(ID_DELETE_MACHINE_PRESET);
        Click(2, 1, Qt::RightButton);
        ASSERT_TRUE(watcher.shown);
        EXPECT_EQ(watcher.commands, (std::vector<int>{714, 713, 715}));
        ASSERT_EQ(watcher.texts.size(), 3);
        EXPECT_EQ(watcher.texts[2], QString::fromUtf8(c.deleteText));
        EXPECT_FALSE(watcher.texts[0].isEmpty());
        EXPECT_EQ(grid->GetRightClickedCell(), CCellID(2, 1));
        // The chosen command reaches the grid's parent as a menu command.
        ASSERT_EQ(owner.commands.size(), 1u);
        EXPECT_EQ(owner.commands[0].wParam, 715u);
        EXPECT_EQ(owner.commands[0].lParam, 0);
        // The keyboard goes on working after the menu.
        EXPECT_EQ(grid->GetMouseMode(), GM_IDLE);
    }

    // The heading row and the area outside the cells open no menu.
    Clear();
    MenuWatcher none(ID_DELETE_MACHINE_PRESET);
    Click(0, 1, Qt::RightButton);
    QTest::mouseClick(grid, Qt::RightButton, {}, QPoint(60, 180));
    NotifyOwnerWindow::Settle();
    EXPECT_FALSE(none.shown);
    EXPECT_TRUE(owner.commands.empty());
    // Still the cell from the last menu: a right click that opens no menu doesn't overwrite it.
    EXPECT_EQ(grid->GetRightClickedCell(), CCellID(2, 1));
    EXPECT_EQ(grid->GetMouseMode(), GM_IDLE);
}

TEST_F(GridMouse, RightClickSelectsByRowsOrArmsEditingOnTheFocusCell) {
    // Several cells may be selected here, so that the Shift right click has a block to build: from
    // the focus at row 2 to row 5 gives four cells.
    grid->SetSingleSelection(false);
    Click(2, 1);
    {
        MenuWatcher watcher(0);
        Click(4, 1, Qt::RightButton);
        EXPECT_TRUE(watcher.shown);
    }
    // The right-clicked cell is the focus cell now, so the keyboard goes on from it.
    EXPECT_EQ(grid->GetFocusCell(), CCellID(4, 1));
    EXPECT_EQ(Selected(), (std::vector<CCellID>{{4, 1}}));
    EXPECT_EQ(grid->GetRightClickedCell(), CCellID(4, 1));
    // Down from the right-clicked row 4 must land on row 5. Had the focus stayed at row 2, it
    // would land on row 3.
    QTest::keyClick(grid, Qt::Key_Down);
    NotifyOwnerWindow::Settle();
    EXPECT_EQ(grid->GetFocusCell(), CCellID(5, 1));
    EXPECT_EQ(Selected(), (std::vector<CCellID>{{5, 1}}));

    Click(2, 1);
    {
        MenuWatcher watcher(0);
        Click(5, 1, Qt::RightButton, Qt::ShiftModifier);
    }
    EXPECT_EQ(Selected(), (std::vector<CCellID>{{2, 1}, {3, 1}, {4, 1}, {5, 1}}));
    EXPECT_EQ(grid->GetFocusCell(), CCellID(5, 1));

    // On the focus cell: the selection stays and editing waits for the next left release.
    Click(3, 1);
    const auto selected = Selected();
    {
        MenuWatcher watcher(0);
        Click(3, 1, Qt::RightButton);
        EXPECT_TRUE(watcher.shown);
    }
    EXPECT_EQ(Selected(), selected);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 1));
    EXPECT_EQ(grid->GetMouseMode(), GM_PREPARE_EDIT);
}

TEST_F(GridMouse, DoubleClickNotifiesTheOwnerBetweenTheTwoCommands) {
    Clear();
    // As the system delivers it: down, up, double click, up.
    int commandsAtDoubleClick = -1;
    owner.onNote = [&](const NotifyOwnerWindow::Note& note) {
        if (note.code == gridwin::NM_DBLCLK) {
            // The first release's command is posted, so it may still be queued when the
            // notification arrives. Settling inside the callback delivers it, and the count then
            // reads 1; the last release brings the total to 2.
            NotifyOwnerWindow::Settle();
            commandsAtDoubleClick = static_cast<int>(owner.commands.size());
        }
    };
    const QPoint at = Centre(4, 1);
    QTest::mouseClick(grid, Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid, Qt::LeftButton, {}, at);
    QTest::mouseRelease(grid, Qt::LeftButton, {}, at);
    NotifyOwnerWindow::Settle();
    // The callback holds references to locals of this test, while the owner is a fixture member
    // and outlives them.
    owner.onNote = nullptr;

    EXPECT_EQ(owner.CodeCount(gridwin::NM_DBLCLK), 1);
    EXPECT_EQ(commandsAtDoubleClick, 1);
    EXPECT_EQ(owner.commands.size(), 2u);
    for (const auto& note : owner.notes)
        if (note.code == gridwin::NM_DBLCLK) {
            EXPECT_EQ(CCellID(note.row, note.col), CCellID(4, 1));
        }
    EXPECT_EQ(grid->GetFocusCell(), CCellID(4, 1));

    // The number column double-clicked reports that cell; the heading row nothing.
    Clear();
    QTest::mouseClick(grid, Qt::LeftButton, {}, Centre(2, 0));
    QTest::mouseDClick(grid, Qt::LeftButton, {}, Centre(2, 0));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, Centre(2, 0));
    // Drops the number column's notifications, so the zero count at the end speaks for the heading
    // row alone.
    Clear();
    QTest::mouseClick(grid, Qt::LeftButton, {}, Centre(0, 1));
    QTest::mouseDClick(grid, Qt::LeftButton, {}, Centre(0, 1));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, Centre(0, 1));
    NotifyOwnerWindow::Settle();
    EXPECT_EQ(owner.CodeCount(gridwin::NM_DBLCLK), 0);
}

TEST_F(GridMouse, QtsSecondPressOfADoubleClickIsNotAPress) {
    // Qt delivers the second click as a press followed by a double click; only the double
    // click counts, so the double click finds the grid idle and arms editing.
    grid->SetEditable(true);
    const QPoint at = Centre(3, 1);
    // Builds the raw events to control their exact order. The buttons argument is the state after
    // the event, so a release passes NoButton although the left button caused it.
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, grid->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(grid, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    // Checked before the release, because the armed state lasts only until then: the release
    // starts the edit and returns the grid to idle. The list below also proves that the edit
    // started just once.
    EXPECT_EQ(grid->GetMouseMode(), GM_PREPARE_EDIT);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    NotifyOwnerWindow::Settle();
    EXPECT_EQ(grid->GetMouseMode(), GM_IDLE);
    EXPECT_EQ(grid->editsStarted, (std::vector<CCellID>{{3, 1}}));
}

TEST_F(GridMouse, MovingTheMouseChangesNothing) {
    grid->SetSingleSelection(false);
    grid->SetListMode(false);
    Click(2, 1);
    const auto selected = Selected();
    const QPoint from = Centre(2, 1);
    QTest::mousePress(grid, Qt::LeftButton, {}, from);
    // The targets are another cell, the border between the two columns in the heading row (x =
    // 40), the right edge of the name column (x = 190), and a point outside the 250 x 200 widget.
    // The borders are where a drag might resize, so the width and height are checked afterwards.
    for (const QPoint to : {Centre(5, 1), QPoint(40, 10), QPoint(190, 30), QPoint(300, 300)}) {
        QMouseEvent move(QEvent::MouseMove, to, grid->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(grid, &move);
        EXPECT_EQ(Selected(), selected);
        EXPECT_EQ(grid->GetMouseMode(), GM_SELECT_CELLS);
    }
    QTest::mouseRelease(grid, Qt::LeftButton, {}, from);
    // A move with no button held, to show that hovering changes nothing either.
    QTest::mouseMove(grid, Centre(6, 1));
    EXPECT_EQ(Selected(), selected);
    EXPECT_EQ(grid->GetColumnWidth(0), 40);
    EXPECT_EQ(grid->GetRowHeight(1), 20);
    EXPECT_EQ(grid->GetMouseMode(), GM_IDLE);
}

TEST_F(GridMouse, PressesOnFixedRowsSortInListModeOrSelectColumns) {
    // A second fixed row is reachable (the heading row stops every press early).
    grid->SetFixedRowCount(2);
    const QString names[] = {"b", "c", "a", "e", "d"};
    for (int row = 2; row < 7; ++row) grid->SetItemText(row, 1, names[row - 2]);
    const auto column = [this] {
        QStringList texts;
        for (int row = 2; row < 7; ++row) texts << grid->GetItemText(row, 1);
        return texts;
    };

    Click(0, 1);
    EXPECT_EQ(column(), (QStringList{"b", "c", "a", "e", "d"}));
    Click(1, 1);
    EXPECT_EQ(column(), (QStringList{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(grid->GetSortColumn(), 1);
    // A second click on the column that is already sorted reverses the order.
    Click(1, 1);
    EXPECT_EQ(column(), (QStringList{"e", "d", "c", "b", "a"}));
    EXPECT_FALSE(grid->GetSortAscending());

    // The order left by the last sort stays in place: switching the option off neither restores
    // the old order nor lets the click sort again.
    grid->SetSortOnHeaderClick(false);
    Click(1, 1);
    EXPECT_EQ(column(), (QStringList{"e", "d", "c", "b", "a"}));

    // Outside list mode a fixed-row press selects whole columns.
    grid->SetListMode(false);
    grid->SetSingleSelection(false);
    // Press and release are sent apart because the column mode can only be seen while the button
    // is down.
    QTest::mousePress(grid, Qt::LeftButton, {}, Centre(1, 1));
    NotifyOwnerWindow::Settle();
    EXPECT_EQ(grid->GetMouseMode(), GM_SELECT_COLUMNS);
    QTest::mouseRelease(grid, Qt::LeftButton, {}, Centre(1, 1));
    for (int row = 2; row < 7; ++row) EXPECT_TRUE(grid->GetItemState(row, 1) & GCS_SELECTED);
    EXPECT_FALSE(grid->GetItemState(3, 0) & GCS_SELECTED);

    // A cell fixed in both directions, passed straight to the handler: it selects the whole grid
    // instead of a row.
    CCellID corner(1, 0);
    grid->OnFixedColumnClick(corner);
    EXPECT_EQ(grid->GetMouseMode(), GM_SELECT_ALL);
    // Far outside the 7 x 2 grid. Nothing is checked afterwards; the calls only have to return.
    CCellID nowhere(40, 40);
    grid->OnFixedRowClick(nowhere);
    grid->OnFixedColumnClick(nowhere);
}

TEST(GridWheel, NotchesPostScrollStepsByTheUserSetting) {
    // Steps are lines x delta / 120, cut toward zero: 3 x -60 / 120 = -1.5 gives one line down, 3
    // x 30 / 120 = 0.75 gives none. The setting 4294967295, the largest 32-bit unsigned number,
    // scrolls by pages, one per full notch.
    const struct {
        const char* setting;
        int delta;
        int code;
        int count;
    } cases[] = {
        {"3", 120, SB_LINEUP, 3},
        {"3", -60, SB_LINEDOWN, 1},
        {"3", -240, SB_LINEDOWN, 6},
        {"3", 30, SB_LINEUP, 0},
        {"4294967295", 120, SB_PAGEUP, 1},
        {"4294967295", -240, SB_PAGEDOWN, 2},
        {"4294967295", -60, SB_PAGEDOWN, 0},
    };
    platform::RegKey reg;
    ASSERT_TRUE(reg.create("Control Panel\\Desktop"));
    for (const auto& c : cases) {
        ASSERT_TRUE(reg.setStringValue("WheelScrollLines", c.setting));
        // A new grid for each case, so no remainder from one delta can leak into the next.
        NotifyOwnerWindow owner;
        auto* grid = new TestGrid(40, 2, 1, 1, &owner);
        grid->resize(200, 100);
        grid->SubclassWindow();
        QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, c.delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid, &wheel);
        // Nothing may be recorded before the event loop runs; the messages show up only after
        // Settle.
        EXPECT_TRUE(grid->sent.empty()) << "posted, not sent";
        NotifyOwnerWindow::Settle();
        EXPECT_EQ(grid->CountSent(WM_VSCROLL, c.code), c.count) << c.setting << " " << c.delta;
        // The total equals the count for the expected code, so no step went the other way or by
        // the other unit.
        EXPECT_EQ(static_cast<int>(grid->sent.size()), c.count);
    }
    // Takes the setting away again, so tests that run later don't scroll by the last case's value.
    platform::RegKey::deleteKey("Control Panel");
}

// A touchpad's small deltas add up to whole steps; turning back starts afresh.
TEST(GridWheel, SmallDeltasCarryTheirRemainder) {
    // Each delta times the line setting adds to a sum, and 120 of it makes one line. For {50, -10,
    // -10, -10, -10}: 150 gives one line up and leaves 30; the turn drops that 30, and 4 x -30 =
    // -120 gives one line down. Had the 30 been kept, the sum would stop at -90 and no line down
    // would follow.
    const struct {
        const char* setting;
        std::vector<int> deltas;
        int up, down;
    } cases[] = {
        {"3", {10, 10, 10, 10}, 1, 0},  // 4 x 30 line-units = one line
        {"3", {10, 10, 10, 10, 10, 10, 10, 10}, 2, 0},
        {"3", {-30, -30, -30, -30}, 0, 3},      // each 3/4 of a line down
        {"3", {20, -20, 20}, 0, 0},             // each turn drops what was left over
        {"3", {50, -10, -10, -10, -10}, 1, 1},  // 1.25 up, then 4 x 0.25 down
        {"4294967295", {40, 40, 40}, 1, 0},     // pages: three thirds of a notch
        {"4294967295", {-100, -100}, 0, 1},
    };
    platform::RegKey reg;
    ASSERT_TRUE(reg.create("Control Panel\\Desktop"));
    for (const auto& c : cases) {
        ASSERT_TRUE(reg.setStringValue("WheelScrollLines", c.setting));
        NotifyOwnerWindow owner;
        auto* grid = new TestGrid(40, 2, 1, 1, &owner);
        grid->resize(200, 100);
        grid->SubclassWindow();
        for (int delta : c.deltas) {
            QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(grid, &wheel);
        }
        NotifyOwnerWindow::Settle();
        // The first character is enough to tell the two settings in this table apart; a new line
        // count that doesn't start with 3 would be taken for pages.
        const bool pages = c.setting[0] != '3';
        EXPECT_EQ(grid->CountSent(WM_VSCROLL, pages ? SB_PAGEUP : SB_LINEUP), c.up)
            << c.setting << " " << ::testing::PrintToString(c.deltas);
        EXPECT_EQ(grid->CountSent(WM_VSCROLL, pages ? SB_PAGEDOWN : SB_LINEDOWN), c.down)
            << c.setting << " " << ::testing::PrintToString(c.deltas);
    }
    platform::RegKey::deleteKey("Control Panel");
}

TEST(GridMouseEdges, AnEmptyGridAndBadPointsNeverCrash) {
    NotifyOwnerWindow owner;
    ASSERT_TRUE(owner.ShowActive());
    auto* grid = new TestGrid(0, 0, 0, 0, &owner);
    grid->setGeometry(0, 0, 200, 100);
    grid->SubclassWindow();
    grid->show();
    // Closes a menu should one open, so the test fails on shown instead of being held up by the
    // popup.
    MenuWatcher watcher(0);
    for (const QPoint p : {QPoint(5, 5), QPoint(150, 90)}) {
        QTest::mouseClick(grid, Qt::LeftButton, {}, p);
        QTest::mouseClick(grid, Qt::RightButton, {}, p);
        QTest::mouseDClick(grid, Qt::LeftButton, {}, p);
        QTest::mouseRelease(grid, Qt::LeftButton, {}, p);
    }
    // Negative points, passed straight to the handlers, go beyond the clicks above, which all lie
    // inside the widget.
    grid->OnLButtonDown(0, platform::CPoint(-5, -7));
    grid->OnLButtonUp(0, platform::CPoint(-5, -7));
    grid->OnRButtonDown(0, platform::CPoint(-1, 3));
    grid->OnLButtonDblClk(0, platform::CPoint(-1, 3));
    NotifyOwnerWindow::Settle();
    EXPECT_FALSE(watcher.shown);
    EXPECT_TRUE(owner.commands.empty());
    EXPECT_TRUE(owner.notes.empty());
    // A default CCellID stands for no focus cell. With none there is nothing to picture, so
    // CreateDragImage returns null.
    EXPECT_EQ(grid->GetFocusCell(), CCellID());
    platform::CPoint hotSpot(9, 9);
    EXPECT_EQ(grid->CreateDragImage(&hotSpot), nullptr);
}

TEST_F(GridMouse, DragImageIsAPictureOfTheFocusCell) {
    grid->SetFocusCell(2, 1);
    platform::CPoint hotSpot;
    const std::unique_ptr<QPixmap> image = grid->CreateDragImage(&hotSpot);
    ASSERT_NE(image, nullptr);
    // The picture has the size of the cell, column width 150 by row height 20, and the hot spot is
    // its last pixel: 150 - 1 and 20 - 1.
    EXPECT_EQ(image->size(), QSize(150, 20));
    EXPECT_EQ(hotSpot, platform::CPoint(149, 19));
}
