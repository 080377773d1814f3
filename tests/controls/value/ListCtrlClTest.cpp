// The owner-drawn list: its colour entries and their order, column alignments, row height, the
// keys it ignores and the click it reports.
#include "controls/value/ListCtrlCl.h"
#include "model/Globals.h"
#include "platform/Theme.h"
#include "tests/controls/value/MessageRecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

using platform::RGB;

// A fresh list of four columns and eight rows for each test. The owner is declared before the list
// because the list's initialiser takes its address.
struct ListFixture : ::testing::Test {
    MessageRecorder owner;
    CListCtrlCl* list = new CListCtrlCl(&owner);
    // The latest click report; it means something only once clicks has gone up.
    NMITEMACTIVATE last;
    int clicks = 0;

    void SetUp() override {
        CreateUiFonts();
        list->setCtrlId(2757);
        list->setGeometry(5, 5, 240, 140);
        list->InsertColumn(0, "Channel", LVCFMT_LEFT, 60);
        list->InsertColumn(1, "Map", LVCFMT_RIGHT, 90);
        list->InsertColumn(2, "Edit", LVCFMT_CENTER, 40);
        // The format 7 is none of the three named ones; its column comes out with the same
        // alignment character as the centred one.
        list->InsertColumn(3, "", 7, 40);
        for (int i = 0; i < 8; ++i) list->InsertItem(i, QStringLiteral("CH%1").arg(i + 1));
        list->SetBkColor(RGB(128, 128, 128));
        list->SetDefaultTextColor(RGB(255, 255, 255));
        // The cast comes before the code is known, so only the header is read until NM_CLICK is
        // confirmed. The report is copied while it is being delivered, so the tests do not depend
        // on how long the sender keeps it.
        owner.onReceive = [this](const RecordedMessage& m) {
            if (m.msg != WM_NOTIFY) return;
            const auto* r = reinterpret_cast<const NMITEMACTIVATE*>(m.lParam);
            if (r->hdr.code != NM_CLICK) return;
            last = *r;
            ++clicks;
        };
        // A fatal failure here keeps the test body from running on a window that never came up.
        ASSERT_TRUE(owner.showActive());
    }
    void TearDown() override { ReleaseUiFonts(); }
};

}  // namespace

TEST_F(ListFixture, FormatsBecomeAlignmentCharactersInInsertOrder) {
    // One character per column: left gives 0, right 2, centre 1, and the 7 of the last column 1
    // again.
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
    // A row colour ranks as a cell colour: it covers columns 1 and 3 alike and beats the entry of
    // column 1. The second call for the row is ignored because the first match wins.
    EXPECT_EQ(list->CellBackground(2, 1), RGB(3, 3, 3));
    EXPECT_EQ(list->CellBackground(2, 3), RGB(3, 3, 3));

    // A single cell's colour empties the cell list: the row colour is gone.
    list->SetItemBkColor(0, 5, RGB(5, 5, 5));
    // The setter takes column then row, the getter row then column, so (0, 5) here is read back as
    // (5, 0).
    EXPECT_EQ(list->CellBackground(5, 0), RGB(5, 5, 5));
    // With the row entry gone each cell falls back by its own column: column 3 has no entry and
    // shows the list's grey, column 1 still has its 1,1,1.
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
    // The new cell entry for row 5 pushed out the one for row 4, which drops to the column's
    // colour. Column entries are not emptied by cell calls.
    EXPECT_EQ(list->CellTextColour(4, 3), RGB(7, 7, 7));
    list->SetSelectedItem(6);
    const QColor accent = platform::Theme::current().accent;
    // Cell (6, 0) still holds its own 6,6,6 from above, so this also shows that the highlight
    // beats a cell colour.
    EXPECT_EQ(list->CellBackground(6, 0), RGB(accent.red(), accent.green(), accent.blue()));
    EXPECT_EQ(list->CellTextColour(6, 3), RGB(7, 7, 7));
}

TEST_F(ListFixture, RowHeightChangesEveryRowAtOnce) {
    EXPECT_EQ(list->GetRowHeight(), CListCtrlCl::kDefaultRowHeight);
    const int before = list->GetCellRect(3, 0).top();
    list->SetRowHeight(18);
    EXPECT_EQ(list->GetCellRect(3, 0).height(), 18);
    // Cell rectangles are in the list's own coordinates, header included: unscrolled, row 3 starts
    // three row heights below the header.
    EXPECT_EQ(list->GetCellRect(3, 0).top(), list->HeaderHeight() + 3 * 18);
    EXPECT_NE(list->GetCellRect(3, 0).top(), before);
    // Zero brings back the default height instead of collapsing the rows.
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
    // The list was made taller first because y 390 would lie outside its former 140 pixels.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(10, 390));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(last.iItem, -1);
    EXPECT_EQ(list->GetSelectedItem(), 2);
    // The header: nothing.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(10, 5));
    // The event goes straight to the list widget, not to the header control, so the list itself
    // has to leave clicks in its top strip unreported.
    EXPECT_EQ(clicks, 2);
}

TEST_F(ListFixture, NavigationKeysDoNothingButPageUpMovesTheSelection) {
    list->SetRowHeight(18);
    list->SetSelectedItem(7);
    list->setFocus();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown,
                        Qt::Key_Left, Qt::Key_Right, Qt::Key_Delete, Qt::Key_Tab}) {
        QTest::keyClick(list, key);
        // Checked after each key, so that a failure names the key that moved the selection.
        EXPECT_EQ(list->GetSelectedItem(), 7) << key;
    }
    QTest::keyClick(list, Qt::Key_PageUp);
    // Only the direction and the lower bound are fixed; the length of the page step is left open.
    EXPECT_LT(list->GetSelectedItem(), 7);
    EXPECT_GE(list->GetSelectedItem(), 0);
}

TEST_F(ListFixture, HeaderPaintsItsGradientDownToZeroAndTheSettersReachIt) {
    CHeaderCtrlCl* header = list->GetHeaderCtrl();
    // Default colours: 180,179,179 at the top, 3 darker per row, never below 0.
    EXPECT_EQ(header->GradientColour(0), RGB(180, 179, 179));
    EXPECT_EQ(header->GradientColour(1), RGB(177, 176, 176));
    // Each channel is clamped by itself: at row 60 red is 180 - 180 = 0, while green and blue
    // would be 179 - 180 = -1. Row 59 is the last one above zero, with 180 - 177 = 3 and 179 - 177
    // = 2.
    EXPECT_EQ(header->GradientColour(60), RGB(0, 0, 0));
    EXPECT_EQ(header->GradientColour(59), RGB(3, 2, 2));

    const QImage image = header->grab().toImage();
    EXPECT_EQ(platform::fromQColor(image.pixelColor(10, 0)), RGB(180, 179, 179));
    EXPECT_EQ(platform::fromQColor(image.pixelColor(10, 1)), RGB(177, 176, 176));
    // Beyond the last heading the same gradient.
    EXPECT_EQ(platform::fromQColor(image.pixelColor(header->width() - 2, 1)), RGB(177, 176, 176));

    list->SetHeaderGradient(10, 20, 30, 0);  // a step of 0 paints flat
    list->SetHeaderTextColor(RGB(255, 0, 0));
    list->SetHeaderFontSize(20, 4);
    EXPECT_EQ(header->m_nHeaderFontHeight, 20);
    const QImage flat = header->grab().toImage();
    EXPECT_EQ(platform::fromQColor(flat.pixelColor(10, 0)), RGB(10, 20, 30));
    EXPECT_EQ(platform::fromQColor(flat.pixelColor(10, header->height() - 1)), RGB(10, 20, 30));
    bool red = false;
    const QRect first = header->GetItemRect(0);
    // Smoothed glyph edges blend with the background, so a clearly red pixel is enough. The flat
    // background has a red of only 10 and cannot match.
    for (int x = first.left(); x <= first.right() && !red; ++x)
        for (int y = 0; y < flat.height() && !red; ++y)
            red = flat.pixelColor(x, y).red() > 200 && flat.pixelColor(x, y).green() < 80;
    EXPECT_TRUE(red) << "the heading is drawn in the header text colour";
}

TEST_F(ListFixture, HeightFactorMovesTheRowsAndHotTrackingLightsTheHeadingUnderTheMouse) {
    EXPECT_EQ(list->HeaderHeight(), CHeaderCtrlCl::kBaseHeight);
    const int before = list->GetCellRect(0, 0).top();
    list->SetHeaderHeightScale(1.5f);
    // The base height of 20 times 1.5; the rows below move down by the same 10 pixels.
    EXPECT_EQ(list->HeaderHeight(), 30);
    EXPECT_EQ(list->GetHeaderCtrl()->height(), 30);
    EXPECT_EQ(list->GetCellRect(0, 0).top(), before + 10);

    CHeaderCtrlCl* header = list->GetHeaderCtrl();
    EXPECT_EQ(header->GetHotItem(), -1);
    QTest::mouseMove(header, header->GetItemRect(1).center());
    EXPECT_EQ(header->GetHotItem(), 1);
    const QImage lit = header->grab().toImage();
    EXPECT_EQ(platform::fromQColor(lit.pixelColor(header->GetItemRect(1).center().x(), 0)),
              header->GradientColour(0, true));
    // Only the heading under the mouse is lit; its neighbour keeps the plain gradient.
    EXPECT_EQ(platform::fromQColor(lit.pixelColor(header->GetItemRect(0).center().x(), 0)),
              header->GradientColour(0, false));
    QTest::mouseMove(header, header->GetItemRect(2).center());
    EXPECT_EQ(header->GetHotItem(), 2);

    // A drag on a divider changes no width.
    const QPoint divider(header->GetItemRect(0).right(), 5);
    QTest::mousePress(header, Qt::LeftButton, {}, divider);
    QTest::mouseMove(header, divider + QPoint(30, 0));
    QTest::mouseRelease(header, Qt::LeftButton, {}, divider + QPoint(30, 0));
    EXPECT_EQ(list->GetColumnWidth(0), 60);
}

TEST_F(ListFixture, RowsThatDoNotFitGetAScrollBarThatReachesTheLastRow) {
    list->SetRowHeight(18);
    // Room for exactly five rows below the header, so that the page size has no partial row in it.
    list->resize(240, list->HeaderHeight() + 5 * 18);
    EXPECT_EQ(list->GetCountPerPage(), 5);
    QScrollBar* bar = list->VerticalScrollBar();
    EXPECT_FALSE(bar->isHidden()) << "8 rows in a 5-row box";

    list->DeleteAllItems();
    EXPECT_TRUE(bar->isHidden()) << "nothing to scroll";
    for (int i = 0; i < 20; ++i) list->InsertItem(i, QStringLiteral("R%1").arg(i + 1));
    ASSERT_FALSE(bar->isHidden());
    // The bar counts rows, not pixels: 20 rows less the 5 on screen leave 15 as the last possible
    // top row.
    EXPECT_EQ(bar->maximum(), 15);
    EXPECT_EQ(bar->pageStep(), 5);
    EXPECT_LE(bar->geometry().right(), list->width() - 1);
    EXPECT_GE(bar->geometry().top(), list->HeaderHeight());

    bar->setValue(bar->maximum());
    EXPECT_EQ(list->GetTopIndex(), 15);
    // Hit testing and cell rectangles have to apply the same scroll offset: with row 15 on top,
    // row 19 fills the fifth and last place.
    EXPECT_EQ(list->HitTestRow(list->GetCellRect(19, 0).center()), 19);
    EXPECT_LE(list->GetCellRect(19, 0).bottom(), list->height() - 1) << "row 20 is on screen";

    // The wheel and EnsureVisible move the bar with the rows.
    QWheelEvent up(QPointF(50, 50), list->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120),
                   Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &up);
    // One notch of 120 moves three rows: 15 - 3 = 12.
    EXPECT_EQ(list->GetTopIndex(), 12);
    EXPECT_EQ(bar->value(), 12);
    list->EnsureVisible(0);
    EXPECT_EQ(bar->value(), 0);

    // A touchpad's deltas below a notch add up: three of 40 make the notch of three rows, and
    // what is left over is dropped when the direction turns.
    const auto wheel = [this](int delta) {
        QWheelEvent e(QPointF(50, 50), list->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, delta),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &e);
    };
    for (int delta : {-40, -40}) wheel(delta);
    // Two deltas make -80, still short of a notch, so nothing moves until the third completes
    // -120.
    EXPECT_EQ(list->GetTopIndex(), 0);
    wheel(-40);
    EXPECT_EQ(list->GetTopIndex(), 3);
    // The -100 is dropped at the turn, so 60 + 60 makes a full notch up, from row 3 to row 0. Had
    // it been kept, the sum would be only 20 and the list would stay at row 3.
    for (int delta : {-100, 60, 60}) wheel(delta);
    EXPECT_EQ(list->GetTopIndex(), 0);

    list->resize(240, 600);
    // Twenty rows of 18 need 360 pixels, well within the new height.
    EXPECT_TRUE(bar->isHidden()) << "all rows fit again";
    EXPECT_EQ(list->GetTopIndex(), 0);
}

TEST_F(ListFixture, PicturesOfAScrolledListInBothLanguages) {
    const QString folder = QCoreApplication::applicationDirPath() + "/screens";
    QDir().mkpath(folder);
    for (int chinese : {0, 1}) {
        ChineseUi = chinese;
        // Each round's list is destroyed before the owner, which as a Qt parent then no longer has
        // it to delete.
        CListCtrlCl shown(&owner);
        shown.setGeometry(0, 0, 240, CHeaderCtrlCl::kBaseHeight + 5 * 18);
        shown.InsertColumn(0, chinese ? QStringLiteral("通道") : QStringLiteral("Channel"),
                           LVCFMT_CENTER, 60);
        shown.InsertColumn(1, chinese ? QStringLiteral("通道设置") : QStringLiteral("Channel Map"),
                           LVCFMT_LEFT, 100);
        shown.InsertColumn(2, chinese ? QStringLiteral("编辑") : QStringLiteral("Edit"),
                           LVCFMT_RIGHT, 60);
        for (int i = 0; i < 20; ++i) {
            shown.InsertItem(i, QStringLiteral("CH%1").arg(i + 1));
            shown.SetItemText(i, 1,
                              chinese ? QStringLiteral("前置左全频") : QStringLiteral("FL-Full"));
        }
        shown.SetRowHeight(18);
        shown.SetBkColor(RGB(128, 128, 128));
        shown.SetDefaultTextColor(RGB(255, 255, 255));
        shown.SetItemBkColor(1, 3, RGB(40, 90, 160));
        // A child added to a window already on screen stays hidden until it is shown itself.
        shown.show();
        // Rows 2 to 6 are in view, so the coloured cell in row 3 is the second from the top.
        shown.VerticalScrollBar()->setValue(2);
        QTest::mouseMove(shown.GetHeaderCtrl(), shown.GetHeaderCtrl()->GetItemRect(1).center());
        EXPECT_FALSE(shown.VerticalScrollBar()->isHidden());
        // A failed save is not fatal: leaving the test here would skip the reset of ChineseUi
        // below and pass the language on to later tests.
        EXPECT_TRUE(
            shown.grab().save(folder + (chinese ? "/listctrlcl_cn.png" : "/listctrlcl_en.png")));
    }
    ChineseUi = 0;
}
