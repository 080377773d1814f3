// The owner-drawn list: its colour entries and their order, column alignments, row height, the
// keys it ignores and the click it reports.
#include "controls/value/ListCtrlCl.h"
#include "model/Globals.h"
#include "platform/Theme.h"
#include "tests/controls/value/MessageRecorder.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

using platform::RGB;

struct ListFixture : ::testing::Test {
    MessageRecorder owner;
    CListCtrlCl* list = new CListCtrlCl(&owner);
    NMITEMACTIVATE last;
    int clicks = 0;

    void SetUp() override {
        CreateUiFonts();
        list->setCtrlId(2757);
        list->setGeometry(5, 5, 240, 140);
        list->InsertColumn(0, "Channel", LVCFMT_LEFT, 60);
        list->InsertColumn(1, "Map", LVCFMT_RIGHT, 90);
        list->InsertColumn(2, "Edit", LVCFMT_CENTER, 40);
        list->InsertColumn(3, "", 7, 40);
        for (int i = 0; i < 8; ++i) list->InsertItem(i, QStringLiteral("CH%1").arg(i + 1));
        list->SetBkColor(RGB(128, 128, 128));
        list->SetDefaultTextColor(RGB(255, 255, 255));
        owner.onReceive = [this](const RecordedMessage& m) {
            if (m.msg != WM_NOTIFY) return;
            const auto* r = reinterpret_cast<const NMITEMACTIVATE*>(m.lParam);
            if (r->hdr.code != NM_CLICK) return;
            last = *r;
            ++clicks;
        };
        ASSERT_TRUE(owner.showActive());
    }
    void TearDown() override { ReleaseUiFonts(); }
};

}  // namespace

TEST_F(ListFixture, FormatsBecomeAlignmentCharactersInInsertOrder) {
    EXPECT_EQ(list->GetAlignments(), "0211");
    EXPECT_EQ(list->GetHeadingText(1), "Map");
    EXPECT_TRUE(list->ClearHeaderTexts());
    EXPECT_EQ(list->GetHeadingText(1), "");
    EXPECT_EQ(list->GetAlignments(), "0211") << "the alignments stay";
}

TEST_F(ListFixture, CellColoursWinOverColumnsColumnsOverTheListAndTheFirstEntryWins) {
    EXPECT_EQ(list->CellBackground(2, 1), RGB(128, 128, 128));
    list->SetColumnBkColor(1, RGB(1, 1, 1));
    list->SetColumnBkColor(1, RGB(2, 2, 2));
    EXPECT_EQ(list->CellBackground(2, 1), RGB(1, 1, 1)) << "the first column entry wins";
    list->SetRowBkColor(2, RGB(3, 3, 3));
    list->SetRowBkColor(2, RGB(4, 4, 4));
    EXPECT_EQ(list->CellBackground(2, 1), RGB(3, 3, 3));
    EXPECT_EQ(list->CellBackground(2, 3), RGB(3, 3, 3));

    // A single cell's colour empties the cell list: the row colour is gone.
    list->SetItemBkColor(0, 5, RGB(5, 5, 5));
    EXPECT_EQ(list->CellBackground(5, 0), RGB(5, 5, 5));
    EXPECT_EQ(list->CellBackground(2, 3), RGB(128, 128, 128));
    EXPECT_EQ(list->CellBackground(2, 1), RGB(1, 1, 1));
    list->SetItemBkColor(0, 6, RGB(6, 6, 6));
    EXPECT_EQ(list->CellBackground(5, 0), RGB(128, 128, 128)) << "only the latest cell keeps it";

    // Text colours by the same rules; a selected row keeps them on the highlight.
    EXPECT_EQ(list->CellTextColour(4, 3), RGB(255, 255, 255));
    list->SetColumnTextColor(3, RGB(7, 7, 7));
    list->SetItemTextColor(3, 4, RGB(255, 0, 0));
    EXPECT_EQ(list->CellTextColour(4, 3), RGB(255, 0, 0));
    EXPECT_EQ(list->CellTextColour(5, 3), RGB(7, 7, 7));
    list->SetItemTextColor(3, 5, RGB(128, 128, 128));
    EXPECT_EQ(list->CellTextColour(4, 3), RGB(7, 7, 7));
    list->SetSelectedItem(6);
    const QColor accent = platform::Theme::current().accent;
    EXPECT_EQ(list->CellBackground(6, 0), RGB(accent.red(), accent.green(), accent.blue()));
    EXPECT_EQ(list->CellTextColour(6, 3), RGB(7, 7, 7));
}

TEST_F(ListFixture, RowHeightChangesEveryRowAtOnce) {
    EXPECT_EQ(list->GetRowHeight(), CListCtrlCl::kDefaultRowHeight);
    const int before = list->GetCellRect(3, 0).top();
    list->SetRowHeight(18);
    EXPECT_EQ(list->GetCellRect(3, 0).height(), 18);
    EXPECT_EQ(list->GetCellRect(3, 0).top(), CListCtrlCl::kHeaderHeight + 3 * 18);
    EXPECT_NE(list->GetCellRect(3, 0).top(), before);
    list->SetRowHeight(0);
    EXPECT_EQ(list->GetRowHeight(), CListCtrlCl::kDefaultRowHeight);
}

TEST_F(ListFixture, AClickSelectsTheRowAndReportsRowAndColumnToTheOwner) {
    QTest::mouseClick(list, Qt::LeftButton, {}, list->GetCellRect(2, 1).center());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(last.iItem, 2);
    EXPECT_EQ(last.iSubItem, 1);
    EXPECT_EQ(last.hdr.idFrom, 2757u);
    EXPECT_EQ(list->GetSelectedItem(), 2);
    // Below the rows: reported with no row, the selection stays.
    list->resize(240, 400);
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(10, 390));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(last.iItem, -1);
    EXPECT_EQ(list->GetSelectedItem(), 2);
    // The header: nothing.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(clicks, 2);
}

TEST_F(ListFixture, NavigationKeysDoNothingButPageUpMovesTheSelection) {
    list->SetRowHeight(18);
    list->SetSelectedItem(7);
    list->setFocus();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown,
                        Qt::Key_Left, Qt::Key_Right, Qt::Key_Delete, Qt::Key_Tab}) {
        QTest::keyClick(list, key);
        EXPECT_EQ(list->GetSelectedItem(), 7) << key;
    }
    QTest::keyClick(list, Qt::Key_PageUp);
    EXPECT_LT(list->GetSelectedItem(), 7);
    EXPECT_GE(list->GetSelectedItem(), 0);
}
