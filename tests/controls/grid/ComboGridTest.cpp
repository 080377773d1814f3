// The combo grid: list columns that take only their texts, whichever way a text arrives, and
// the drop list that edits them.
#include "tests/controls/grid/GridTestSupport.h"

#include "controls/grid/ComboGridCtrl.h"
#include "controls/grid/InPlaceEdit.h"
#include "controls/grid/InPlaceList.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

// A combo grid that records the end-of-edit reports of its editors.
class TestComboGrid : public CComboGridCtrl {
public:
    using CComboGridCtrl::CComboGridCtrl;
    // Holds copies of what the notification carried, so a test can still read them once the editor
    // that sent it is gone.
    struct Report {
        int row;
        int col;
        QString text;
        platform::LPARAM endKey;
    };
    // In order of arrival, refused texts included. Each test has its own fixture and grid, so the
    // list starts empty.
    std::vector<Report> reports;

protected:
    // Records before the base class handles the message, so a report holds the text as the editor
    // sent it, even when the grid then refuses to store it.
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override {
        if (msg == gridwin::WM_NOTIFY) {
            // lParam is read as a record's address only for this message; the code is then checked
            // because other notifications arrive by the same route.
            const auto* info = reinterpret_cast<const GridDispInfo*>(lParam);
            if (info->hdr.code == GN_ENDLABELEDIT)
                reports.push_back(
                    {info->item.row, info->item.col, info->item.text, info->item.lParam});
        }
        return CComboGridCtrl::onMessage(msg, wParam, lParam);
    }
};

// The order matters to the tests: "Mid", the text the cells start with, has index 1, so one step
// down gives "High" and one step up gives "Low".
const QStringList kLevels = {"Low", "Mid", "High"};

// Six rows of 20 pixels under a heading row, a number column of 40, a list column (1) of 90
// offering Low, Mid and High and a free column (2) of 90, in an active window.
class ComboGrid : public ::testing::Test {
protected:
    // Builds the grid inside a shown window. The assertion on the window comes first, and when it
    // fails googletest skips the test body, so no test runs on a null grid.
    void SetUp() override {
        ASSERT_TRUE(owner.ShowActive(420, 300));
        grid = new TestComboGrid(&owner);
        grid->setCtrlId(2724);
        grid->setGeometry(10, 10, 320, 200);
        grid->SubclassWindow();
        grid->SetRowCount(7);
        grid->SetColumnCount(3);
        grid->SetFixedRowCount(1);
        grid->SetFixedColumnCount(1);
        // Seven rows of 20 make 140 pixels and the columns make 40 + 90 + 90 = 220, which fits the
        // 320 by 200 grid, so clicks at cell centres need no scrolling.
        for (int row = 0; row < 7; ++row) grid->SetRowHeight(row, 20);
        grid->SetColumnWidth(0, 40);
        grid->SetColumnWidth(1, 90);
        grid->SetColumnWidth(2, 90);
        // The list is in place before the cells are filled, so each "Mid" below goes through the
        // list's check; the heading "Level" is not in the list and passes because of its row.
        EXPECT_TRUE(grid->SetColumnCombo(1, kLevels));
        grid->SetItemText(0, 1, "Level");
        for (int row = 1; row < 7; ++row) {
            grid->SetItemText(row, 0, QString::number(row));
            grid->SetItemText(row, 1, "Mid");
            grid->SetItemText(row, 2, QString("free %1").arg(row));
        }
        grid->show();
        NotifyOwnerWindow::Settle();
    }
    // Gives the point in the grid's own coordinates, which the mouse calls of QTest take. The cell
    // must exist, as the result of GetCellRect is not looked at.
    QPoint Centre(int row, int col) const {
        platform::CRect rect;
        grid->GetCellRect(row, col, &rect);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    // Sends a plain click before the double click and a release after it, the order in which a
    // real double click reaches a widget.
    void DoubleClick(int row, int col) {
        const QPoint at = Centre(row, col);
        QTest::mouseClick(grid, Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid, Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid, Qt::LeftButton, {}, at);
        NotifyOwnerWindow::Settle();
    }
    // Starts an edit from the keyboard: the focus cell says which cell is meant, and the key goes
    // to the grid itself, as no editor is open yet.
    void TypeInto(int row, int col, int key) {
        grid->SetFocusCell(row, col);
        grid->setFocus();
        QTest::keyClick(grid, static_cast<Qt::Key>(key));
        NotifyOwnerWindow::Settle();
    }
    // Looks the editor up among the grid's children on each call, so null means that none exists,
    // not merely that it is hidden.
    CInPlaceList* List() const { return grid->findChild<CInPlaceList*>(); }
    // Sends the key to whichever widget has the focus, because during an edit that is the editor
    // or its text field and not the grid. A failed assertion leaves only this helper; the calling
    // test goes on.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
        NotifyOwnerWindow::Settle();
    }
    int ScrollBarExtent() const {
        return grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    }

    // Its notes gather the notifications that reach the owner; tests clear them just before the
    // step whose notifications they count.
    NotifyOwnerWindow owner;
    TestComboGrid* grid = nullptr;  // owned by the owner window
};

}  // namespace

TEST_F(ComboGrid, ListColumnsTakeOnlyTheirTexts) {
    // The cases run in order on one grid: the first turns cell (2, 1) from "Mid" into "High", and
    // the refusals after it must leave that "High" standing.
    const struct {
        int row;
        int col;
        QString text;
        bool stored;
    } cases[] = {
        {2, 1, "High", true},     {2, 1, "high", false},  // letter case counts
        {2, 1, "Higher", false},  {2, 1, "", false},
        {0, 1, "Anything", true},  // the heading row takes any text
        {2, 2, "anything", true},  // a column without list too
        {2, 5, "Low", false},      // no such cell
    };
    for (const auto& c : cases) {
        // Read anew for each case, since an earlier case may have changed the cell. For the
        // missing cell (2, 5) it only has to read the same before and after.
        const QString before = grid->GetItemText(c.row, c.col);
        EXPECT_EQ(grid->SetItemText(c.row, c.col, c.text), c.stored) << c.text.toStdString();
        EXPECT_EQ(grid->GetItemText(c.row, c.col), c.stored ? c.text : before);
    }

    EXPECT_FALSE(grid->SetColumnCombo(0, {"x"}));  // the fixed column
    EXPECT_TRUE(grid->SetColumnCombo(9, {"x"}));   // beyond the columns: kept for later
    // Lists are numbered in the order they were added: column 1 got 0 in SetUp and column 9 gets
    // 1. The refused column 0 took no number, and -1 means no list.
    EXPECT_EQ(grid->FindColumnList(1), 0);
    EXPECT_EQ(grid->FindColumnList(9), 1);
    EXPECT_EQ(grid->FindColumnList(2), -1);
    // A later list for a column replaces its first.
    EXPECT_TRUE(grid->SetColumnCombo(1, {"A", "B"}));
    // The replacement keeps the old number 0, so the column has one list and not two; "High",
    // valid before, is now refused.
    EXPECT_EQ(grid->FindColumnList(1), 0);
    EXPECT_FALSE(grid->SetItemText(3, 1, "High"));
    EXPECT_TRUE(grid->SetItemText(3, 1, "B"));
}

// Checks that a record goes in whole or not at all. Each field gets a value unlike the cell's
// present one, so any field written before the text is refused would show.
TEST_F(ComboGrid, SetItemRefusesTheWholeRecordForATextNotInTheList) {
    GridItemInfo item;
    item.row = 3;
    item.col = 1;
    // Names each field filled in below, so that none can stay unchanged merely for not having been
    // asked for.
    item.mask = GIF_TEXT | GIF_PARAM | GIF_IMAGE | GIF_STATE | GIF_FORMAT | GIF_BKCLR | GIF_FGCLR |
                GIF_FONT;
    // Differs from the list's "Mid" in letter case alone, which is enough for a refusal.
    item.text = "mid";
    item.lParam = 99;
    item.image = 4;
    item.state = GCS_READONLY;
    item.format = platform::DT_RIGHT;
    item.backColour = platform::RGB(1, 2, 3);
    item.textColour = platform::RGB(4, 5, 6);
    item.font.lfHeight = 33;
    // The starting format and font are read from the grid instead of being written out here; the
    // other fields are compared with fixed starting values, such as -1 for the image.
    const unsigned formatBefore = grid->GetItemFormat(3, 1);
    const LOGFONT fontBefore = grid->GetItemFont(3, 1);
    EXPECT_FALSE(grid->SetItem(&item));
    EXPECT_EQ(grid->GetItemText(3, 1), "Mid");
    EXPECT_EQ(grid->GetItemData(3, 1), 0);
    EXPECT_EQ(grid->GetItemImage(3, 1), -1);
    EXPECT_EQ(grid->GetItemState(3, 1), 0u);
    EXPECT_EQ(grid->GetItemFormat(3, 1), formatBefore);
    EXPECT_EQ(grid->GetItemBkColour(3, 1), CLR_DEFAULT);
    EXPECT_EQ(grid->GetItemFgColour(3, 1), CLR_DEFAULT);
    EXPECT_EQ(grid->GetItemFont(3, 1), fontBefore);

    // The same record with only its text changed is now stored, which shows that the text alone
    // caused the refusal.
    item.text = "Low";
    EXPECT_TRUE(grid->SetItem(&item));
    EXPECT_EQ(grid->GetItemText(3, 1), "Low");
    EXPECT_EQ(grid->GetItemData(3, 1), 99);
    EXPECT_EQ(grid->GetItemBkColour(3, 1), platform::RGB(1, 2, 3));
    EXPECT_EQ(grid->GetItemFont(3, 1).lfHeight, 33);

    // The heading row takes any text; records without a cell or without a record fail.
    item.row = 0;
    item.text = "whatever";
    EXPECT_TRUE(grid->SetItem(&item));
    // The grid has rows 0 to 6, so row 70 names no cell.
    item.row = 70;
    EXPECT_FALSE(grid->SetItem(&item));
    EXPECT_FALSE(grid->SetItem(nullptr));
}

// Indexes count from 0, so 2 picks "High", the last of three texts; 3 and -1 lie just outside the
// range on either side. The last check shows that the refusals changed nothing.
TEST_F(ComboGrid, ListIndexes) {
    EXPECT_TRUE(grid->SetItemListIndex(2, 1, 2));
    EXPECT_EQ(grid->GetItemText(2, 1), "High");
    EXPECT_FALSE(grid->SetItemListIndex(2, 1, 3));
    EXPECT_FALSE(grid->SetItemListIndex(2, 1, -1));
    EXPECT_FALSE(grid->SetItemListIndex(2, 2, 0));  // no list
    EXPECT_FALSE(grid->SetItemListIndex(90, 1, 0));
    EXPECT_EQ(grid->GetItemText(2, 1), "High");
}

// Delete amounts to storing an empty text, so the list decides: Low, Mid and High have no empty
// entry and the cell keeps "Mid".
TEST_F(ComboGrid, DeleteClearsAListCellOnlyWhenTheListHasAnEmptyText) {
    grid->SetFocusCell(2, 1);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(grid->GetItemText(2, 1), "Mid");
    // The new list has an empty text, so the same key on the same focus cell now empties it.
    grid->SetColumnCombo(1, {"", "Low", "Mid"});
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(grid->GetItemText(2, 1), "");
}

// Follows one edit from start to end: the editor opens with the cell's text, its list drops and
// closes, an arrow key changes the choice and Return stores it.
TEST_F(ComboGrid, ADoubleClickEditsAListCellThroughTheDropList) {
    owner.notes.clear();
    DoubleClick(3, 1);
    CInPlaceList* list = List();
    ASSERT_NE(list, nullptr);
    // The column decides which editor opens: one with a list must not get the plain box as well.
    EXPECT_EQ(grid->findChild<CInPlaceEdit*>(), nullptr);
    EXPECT_EQ(owner.CodeCount(GN_BEGINLABELEDIT), 1);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(0), "Low");
    EXPECT_EQ(list->currentText(), "Mid");
    EXPECT_TRUE(list->isEditable());
    ASSERT_NE(list->GetEditField(), nullptr);
    EXPECT_FALSE(list->GetEditField()->hasSelectedText());
    EXPECT_EQ(list->maxVisibleItems(), CInPlaceList::kVisibleRows);

    // Opening the dropped list is no end of the edit.
    list->showPopup();
    NotifyOwnerWindow::Settle();
    // Asserted because the picture below is put together from the window of the dropped list.
    ASSERT_TRUE(list->view()->isVisible());
    QImage image(owner.size(), QImage::Format_ARGB32);
    owner.render(&image);
    {
        // The dropped list is a window of its own, which rendering the owner leaves out, so it is
        // grabbed and painted at its place, mapped from screen to owner coordinates. The inner
        // block ends the painter before the image is saved.
        QPainter painter(&image);
        QWidget* popup = list->view()->window();
        painter.drawPixmap(owner.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    // Only the saving is checked; what the picture shows is left to a person's eye.
    EXPECT_TRUE(image.save(ScreensFolder() + "/combo_grid_droplist.png"));
    EXPECT_FALSE(list->IsEnded());
    list->hidePopup();
    NotifyOwnerWindow::Settle();
    EXPECT_FALSE(list->IsEnded());

    Key(Qt::Key_Down);  // the next text of the list
    EXPECT_EQ(list->currentText(), "High");
    // Drops the notes of the opening, so the count below covers only what Return brings about.
    owner.notes.clear();
    Key(Qt::Key_Return);
    EXPECT_EQ(grid->GetItemText(3, 1), "High");
    EXPECT_TRUE(grid->GetModified(3, 1));
    ASSERT_EQ(grid->reports.size(), 1u);
    EXPECT_EQ(grid->reports[0].endKey, int(gridwin::VK_RETURN));
    EXPECT_EQ(owner.CodeCount(GN_ENDLABELEDIT), 1);
    EXPECT_EQ(List(), nullptr);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 1));

    // The free column still edits in the plain box.
    DoubleClick(3, 2);
    EXPECT_NE(grid->findChild<CInPlaceEdit*>(), nullptr);
    EXPECT_EQ(List(), nullptr);
    Key(Qt::Key_Escape);
}

// The report carries "zzz" as typed while the cell keeps "Mid" and stays unmodified: the editor
// reports any text, and the refusal comes when the grid would store it.
TEST_F(ComboGrid, ATextNotInTheListIsRefusedAtTheEndOfTheEdit) {
    TypeInto(2, 1, Qt::Key_Z);
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->currentText(), "z");  // the typed character replaced the text
    QTest::keyClicks(QApplication::focusWidget(), "zz");
    Key(Qt::Key_Return);
    ASSERT_EQ(grid->reports.size(), 1u);
    EXPECT_EQ(grid->reports[0].text, "zzz");
    EXPECT_EQ(grid->GetItemText(2, 1), "Mid");
    EXPECT_FALSE(grid->GetModified(2, 1));

    // Backspace first: the last character goes.
    TypeInto(2, 1, Qt::Key_Backspace);
    ASSERT_NE(List(), nullptr);
    // "Mid" without its last character; typing "d" completes it to a text of the list again.
    EXPECT_EQ(List()->currentText(), "Mi");
    QTest::keyClicks(QApplication::focusWidget(), "d");
    Key(Qt::Key_Return);
    EXPECT_EQ(grid->GetItemText(2, 1), "Mid");
}

// The choice was already moved to "Low", yet the report must carry "Mid", the text of the cell, so
// that cancelling cannot store the choice.
TEST_F(ComboGrid, EscapeReportsTheCellsTextWithItsKey) {
    DoubleClick(4, 1);
    Key(Qt::Key_Up);
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->currentText(), "Low");
    Key(Qt::Key_Escape);
    ASSERT_EQ(grid->reports.size(), 1u);
    EXPECT_EQ(grid->reports[0].text, "Mid");
    EXPECT_EQ(grid->reports[0].endKey, int(gridwin::VK_ESCAPE));
    EXPECT_EQ(grid->GetItemText(4, 1), "Mid");
    EXPECT_FALSE(grid->GetModified(4, 1));
    EXPECT_TRUE(owner.isVisible());  // Escape never reached the window around
}

// The plain arrow only changes the choice from "Mid" to "High"; with Ctrl it ends the edit, stores
// "High" and opens the editor one row down. Tab then ends that second edit and moves one column
// right.
TEST_F(ComboGrid, CtrlWithAnArrowEndsTheEditAndMovesOn) {
    DoubleClick(2, 1);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(grid->reports.size(), 1u);
    EXPECT_EQ(grid->reports[0].endKey, int(gridwin::VK_DOWN));
    EXPECT_EQ(grid->GetItemText(2, 1), "High");
    EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 1));
    ASSERT_NE(List(), nullptr);
    // Tells the new editor from the one just ended, which belonged to row 2.
    EXPECT_EQ(List()->GetRow(), 3);
    Key(Qt::Key_Tab);
    EXPECT_EQ(grid->reports.back().endKey, int(gridwin::VK_TAB));
    EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 2));
    Key(Qt::Key_Escape);
}

TEST_F(ComboGrid, TheDropDownListStyleHasNoEditField) {
    // Set before the edit opens, so the list created by the double click has this style.
    grid->SetComboStyle(platform::CBS_DROPDOWNLIST);
    DoubleClick(5, 1);
    CInPlaceList* list = List();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isEditable());
    EXPECT_EQ(list->GetEditField(), nullptr);
    EXPECT_EQ(list->currentText(), "Mid");
    Key(Qt::Key_Down);
    // A click elsewhere takes the focus from the combo box, which ends the edit.
    QTest::mouseClick(grid, Qt::LeftButton, {}, Centre(1, 2));
    NotifyOwnerWindow::Settle();
    EXPECT_EQ(List(), nullptr);
    EXPECT_EQ(grid->GetItemText(5, 1), "High");
    ASSERT_EQ(grid->reports.size(), 1u);
    // No key ended this edit, so the report carries 0, and the choice made with the arrow is
    // stored all the same.
    EXPECT_EQ(grid->reports[0].endKey, 0);
}

// The box is as wide as the cell or as its widest text plus extra, whichever is more. With a
// scroll bar of 16 and blanks of 4, extra is 24, so a text of 150 needs 174 and outgrows a cell of
// 90.
TEST_F(ComboGrid, TheDropListWidensToItsWidestText) {
    // Measures in the grid's own font, since the widths expected below depend on it.
    const QFontMetrics fm(*grid->GetFont());
    const int extra = ScrollBarExtent() + 2 * fm.horizontalAdvance(' ');
    platform::CRect cell;
    grid->GetCellRect(2, 1, &cell);
    const struct {
        QStringList texts;
        int width;  // 0: the cell's
    } cases[] = {
        {{"a", "b"}, 0},
        {{"a", "A very long level name indeed"},
         fm.horizontalAdvance("A very long level name indeed") + extra},
        {{}, std::max(cell.Width(), extra)},
    };
    for (const auto& c : cases) {
        grid->SetColumnCombo(1, c.texts);
        // Called directly with the left button's code, as if a mouse click had started the edit.
        grid->OnEditCell(2, 1, gridwin::VK_LBUTTON);
        CInPlaceList* list = List();
        ASSERT_NE(list, nullptr);
        const int expected = c.width == 0 ? cell.Width() : std::max(cell.Width(), c.width);
        EXPECT_EQ(list->width(), expected) << c.texts.join(",").toStdString();
        EXPECT_EQ(list->x(), cell.left);
        EXPECT_EQ(list->height(), cell.Height());
        int widest = 0;
        for (const QString& text : c.texts) widest = std::max(widest, fm.horizontalAdvance(text));
        // The dropped width is not raised to the cell's: for "a" and "b" it is the wider letter
        // plus extra, and for an empty list it is extra alone.
        EXPECT_EQ(list->GetDroppedWidth(), widest + extra);
        // Ends the edit in each round, so that List() finds the next round's editor and not this
        // one.
        list->EndEdit();
        NotifyOwnerWindow::Settle();
    }
}

TEST(ComboGridList, WithoutAGridThereIsNoList) {
    platform::CRect rect(0, 0, 50, 20);
    // The list has no parent that would delete it, so the guarded pointer turning null shows that
    // it arranges its own deletion.
    QPointer<CInPlaceList> list =
        new CInPlaceList(nullptr, rect, platform::CBS_DROPDOWN, 8, 1, 1, kLevels, "Low", 1);
    EXPECT_TRUE(list->IsEnded());
    // The caller's rectangle takes in the dropped list all the same.
    EXPECT_GT(rect.bottom, 20 + 4 * 20);
    // No event loop runs here, so the pending deletion has to be carried out by hand before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull());
}
