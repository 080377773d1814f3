// Editing cells in place: starting an edit by the mouse or by typing, the edit box's keys, its
// limit and widening, and the text reported back and stored.
#include "tests/controls/grid/GridTestSupport.h"

#include "controls/grid/InPlaceEdit.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

// An editable grid: a heading row and a number column, two columns of 80 and rows of 20, in an
// active window; cell (2, 1) holds "abc".
class GridEdit : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(owner.ShowActive(420, 300));
        grid = new TestGrid(7, 3, 1, 1, &owner);
        grid->setCtrlId(1200);
        grid->setGeometry(10, 10, 300, 200);
        for (int row = 0; row < 7; ++row) grid->SetRowHeight(row, 20);
        grid->SetColumnWidth(0, 40);
        grid->SetColumnWidth(1, 80);
        grid->SetColumnWidth(2, 80);
        grid->SubclassWindow();
        for (int row = 1; row < 7; ++row) {
            grid->SetItemText(row, 0, QString::number(row));
            grid->SetItemText(row, 1, QString("r%1c1").arg(row));
            grid->SetItemText(row, 2, QString("r%1c2").arg(row));
        }
        grid->SetItemText(2, 1, "abc");
        grid->show();
        NotifyOwnerWindow::Settle();
    }
    QPoint Centre(int row, int col) const {
        platform::CRect rect;
        grid->GetCellRect(row, col, &rect);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    // Double click as the system delivers it: down, up, double click, up.
    void DoubleClick(int row, int col) {
        const QPoint at = Centre(row, col);
        QTest::mouseClick(grid, Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid, Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid, Qt::LeftButton, {}, at);
        NotifyOwnerWindow::Settle();
    }
    // Focuses a cell and types a key into the grid.
    void TypeInto(int row, int col, int key, const QString& text = QString()) {
        grid->SetFocusCell(row, col);
        grid->setFocus();
        QTest::keyClick(grid, static_cast<Qt::Key>(key), Qt::NoModifier);
        if (!text.isEmpty()) QTest::keyClicks(grid, text);
        NotifyOwnerWindow::Settle();
    }
    CInPlaceEdit* Editor() const { return grid->findChild<CInPlaceEdit*>(); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(Editor(), nullptr);
        QTest::keyClick(Editor(), static_cast<Qt::Key>(key), modifiers);
        NotifyOwnerWindow::Settle();
    }
    void Clear() {
        owner.notes.clear();
        owner.commands.clear();
        grid->ResetRecords();
    }

    NotifyOwnerWindow owner;
    TestGrid* grid = nullptr;  // owned by the owner window
};

}  // namespace

TEST_F(GridEdit, DoubleClickOpensTheBoxOverTheCellWithTheCaretAtTheEnd) {
    Clear();
    DoubleClick(2, 1);
    CInPlaceEdit* edit = Editor();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(owner.CodeCount(GN_BEGINLABELEDIT), 1);
    EXPECT_EQ(edit->text(), "abc");
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_EQ(edit->cursorPosition(), 3);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->GetCtrlId(), unsigned(IDC_INPLACE_EDIT));
    platform::CRect cell;
    grid->GetCellRect(2, 1, &cell);
    EXPECT_EQ(edit->geometry(), cell.toQRect());
    // A right click in the box shows no menu.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                edit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(edit, &menuEvent);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // With the mouse start, Left and Right move the caret.
    Key(Qt::Key_Left);
    EXPECT_EQ(Editor(), edit);
    EXPECT_EQ(edit->cursorPosition(), 2);
    Key(Qt::Key_Right);

    QTest::keyClicks(edit, "d");
    Clear();
    Key(Qt::Key_Return);
    EXPECT_EQ(grid->GetItemText(2, 1), "abcd");
    EXPECT_TRUE(grid->GetModified(2, 1));
    EXPECT_EQ(owner.Codes(), std::vector<int>{GN_ENDLABELEDIT});
    EXPECT_EQ(owner.notes[0].row, 2);
    EXPECT_EQ(owner.notes[0].col, 1);
    // Enter ends the edit where it is; the box has closed and the grid has the focus.
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 1));
    EXPECT_TRUE(grid->hasFocus());
}

TEST_F(GridEdit, TheFirstCharacterDecidesHowTheEditStarts) {
    const struct {
        int key;
        QString text;
        QString expected;
        bool allSelected;
    } cases[] = {
        {Qt::Key_X, "", "x", false},           // typed: replaces the text
        {Qt::Key_Space, "", "abc", true},      // 0x20: selects, inserts nothing
        {Qt::Key_Exclam, "", "abc", true},     // 0x21: the same
        {Qt::Key_Backspace, "", "ab", false},  // deletes the last character
        {Qt::Key_7, "", "7", false},
    };
    for (const auto& c : cases) {
        grid->SetItemText(2, 1, "abc");
        grid->SetModified(false);
        TypeInto(2, 1, c.key);
        CInPlaceEdit* edit = Editor();
        ASSERT_NE(edit, nullptr) << c.key;
        EXPECT_EQ(edit->text(), c.expected) << c.key;
        EXPECT_EQ(edit->hasSelectedText(), c.allSelected) << c.key;
        if (c.allSelected) {
            EXPECT_EQ(edit->selectedText(), "abc");
        }
        Key(Qt::Key_Return);
        EXPECT_EQ(grid->GetItemText(2, 1), c.expected) << c.key;
        EXPECT_EQ(grid->GetModified(2, 1), c.expected != "abc") << c.key;
    }
}

TEST_F(GridEdit, EscapeReportsTheTextTheCellHad) {
    TypeInto(2, 1, Qt::Key_Q);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "q");
    Clear();
    Key(Qt::Key_Escape);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(grid->GetItemText(2, 1), "abc");
    EXPECT_FALSE(grid->GetModified(2, 1));
    EXPECT_EQ(owner.Codes(), std::vector<int>{GN_ENDLABELEDIT});
    // An unchanged text is stored again (the grid redraws) but not marked modified.
    EXPECT_TRUE(grid->wholeInvalidated);
    // Escape in the box never reaches the dialog around the grid.
    EXPECT_TRUE(owner.isVisible());
}

TEST_F(GridEdit, TheBoxTakesEightBytesAndKeepsALongerTextWhole) {
    grid->SetItemText(2, 1, "");
    DoubleClick(2, 1);
    ASSERT_NE(Editor(), nullptr);
    QTest::keyClicks(Editor(), "123456789");
    EXPECT_EQ(Editor()->text(), "12345678");
    Key(Qt::Key_Return);
    EXPECT_EQ(grid->GetItemText(2, 1), "12345678");

    // Double-byte characters count two bytes each.
    grid->SetItemText(2, 1, "");
    DoubleClick(2, 1);
    TypeText(Editor(), "低音人声高");
    EXPECT_EQ(Editor()->text(), "低音人声");
    Key(Qt::Key_Return);

    // A longer text from the cell stays whole: nothing can be added, yet it can shrink.
    grid->SetItemText(2, 1, "0123456789");
    DoubleClick(2, 1);
    QTest::keyClicks(Editor(), "x");
    EXPECT_EQ(Editor()->text(), "0123456789");
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Editor()->text(), "012345678");
    Key(Qt::Key_Escape);
    EXPECT_EQ(grid->GetItemText(2, 1), "0123456789");
}

TEST_F(GridEdit, TypingWidensTheBoxUpToTheGridsEdge) {
    grid->SetItemText(2, 1, "");
    DoubleClick(2, 1);
    CInPlaceEdit* edit = Editor();
    ASSERT_NE(edit, nullptr);
    const int startWidth = edit->width();
    QTest::keyClicks(edit, "WWWWWWWW");
    const int needed = QFontMetrics(edit->font()).horizontalAdvance("WWWWWWWW  ");
    ASSERT_GT(needed, startWidth);
    EXPECT_EQ(edit->width(), needed);
    EXPECT_EQ(edit->x(), 40);
    Key(Qt::Key_Escape);

    // In the last column of a narrow grid the box stops at the grid's client edge.
    grid->resize(220, 200);
    grid->SetItemText(2, 2, "");
    DoubleClick(2, 2);
    edit = Editor();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "WWWWWWWW");
    EXPECT_EQ(edit->geometry().right() + 1, grid->GetClientRect().right);
    Key(Qt::Key_Escape);
}

TEST_F(GridEdit, NavigationKeysEndTheEditAndTypingFlowsOn) {
    // Started by typing: Down ends the edit, stores it and opens the cell below.
    TypeInto(2, 1, Qt::Key_N);
    Clear();
    Key(Qt::Key_Down);
    EXPECT_EQ(grid->GetItemText(2, 1), "n");
    EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 1));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetRow(), 3);
    EXPECT_EQ(Editor()->selectedText(), "r3c1");
    EXPECT_EQ(owner.CodeCount(GN_ENDLABELEDIT), 1);
    EXPECT_EQ(owner.CodeCount(GN_BEGINLABELEDIT), 1);

    // Tab moves to the next column and goes on editing there.
    QTest::keyClicks(Editor(), "t");
    Key(Qt::Key_Tab);
    EXPECT_EQ(grid->GetItemText(3, 1), "t");
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetColumn(), 2);
    Key(Qt::Key_Escape);
    EXPECT_EQ(Editor(), nullptr);

    // Started by the mouse: arrows only end the edit with Ctrl.
    DoubleClick(4, 1);
    Key(Qt::Key_Up);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetRow(), 4);
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(4, 2));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetColumn(), 2);
    Key(Qt::Key_Return);
}

TEST_F(GridEdit, AltCharactersDoNothingInTheBox) {
    DoubleClick(2, 1);
    ASSERT_NE(Editor(), nullptr);
    Key(Qt::Key_X, Qt::AltModifier);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "abc");
    Key(Qt::Key_Escape);
}

TEST_F(GridEdit, AClickOnTheGridEndsTheEdit) {
    DoubleClick(2, 1);
    ASSERT_NE(Editor(), nullptr);
    QTest::keyClicks(Editor(), "!");
    QImage image(owner.size(), QImage::Format_ARGB32);
    owner.render(&image);
    EXPECT_TRUE(image.save(ScreensFolder() + "/grid_inplace_edit.png"));

    Clear();
    QTest::mouseClick(grid, Qt::LeftButton, {}, Centre(5, 2));
    NotifyOwnerWindow::Settle();
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(grid->GetItemText(2, 1), "abc!");
    EXPECT_EQ(grid->GetFocusCell(), CCellID(5, 2));
    EXPECT_EQ(owner.CodeCount(GN_ENDLABELEDIT), 1);
}

TEST_F(GridEdit, CellsThatCannotBeEditedOpenNoBox) {
    grid->SetItemState(2, 1, GCS_READONLY);
    grid->OnEditCell(2, 1, 'x');
    EXPECT_EQ(Editor(), nullptr);
    grid->OnEditCell(-1, -1, 'x');
    grid->OnEditCell(100, 1, 'x');
    grid->OnEditCell(2, 100, 'x');
    EXPECT_EQ(Editor(), nullptr);

    // Not editable, yet still brought into view.
    grid->SetRowCount(40);
    grid->SetItemState(30, 1, GCS_READONLY);
    Clear();
    grid->OnEditCell(30, 1, 'x');
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(grid->IsCellVisible(30, 1));

    grid->SetEditable(false);
    grid->OnEditCell(3, 1, 'x');
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(owner.notes.empty());
}

TEST_F(GridEdit, AGridGoingAwayWithAnOpenBoxHearsNothing) {
    DoubleClick(2, 1);
    ASSERT_NE(Editor(), nullptr);
    delete grid;
    grid = nullptr;
    NotifyOwnerWindow::Settle();
    EXPECT_EQ(owner.CodeCount(GN_ENDLABELEDIT), 0);
}

TEST(GridEditBox, WithoutAGridThereIsNoBox) {
    QPointer<CInPlaceEdit> edit =
        new CInPlaceEdit(nullptr, platform::CRect(0, 0, 50, 20), 0, 8, 1, 1, "abc", 'x');
    EXPECT_TRUE(edit->IsEnded());
    NotifyOwnerWindow::Settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(edit.isNull());
}
