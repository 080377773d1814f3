// The colour list, the list that ignores the mouse, and the colour menu's items.
#include "controls/skin/ColorListCtrl.h"
#include "controls/skin/ColorMenu.h"
#include "controls/skin/JodeListCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>

namespace {

using platform::RGB;

// Appends rows to whatever the list already holds; the tree widget takes ownership of each item.
// The first column carries the number a row had when filled, so a row can still be told apart
// after others are deleted.
void FillRows(QTreeWidget& list, int rows) {
    list.setColumnCount(3);
    list.setHeaderLabels({"A", "B", "C"});
    for (int r = 0; r < rows; ++r)
        list.addTopLevelItem(new QTreeWidgetItem({QString::number(r), "x", "y"}));
}

}  // namespace

TEST(ColorListCtrl, RecordsColourCellsTheLatestWinsAndDeletedRowsTakeTheirs) {
    CColorListCtrl list;
    FillRows(list, 5);
    list.resize(300, 200);
    list.show();
    const QColor text = QApplication::palette().color(QPalette::Text);
    const QColor base = QApplication::palette().color(QPalette::Base);
    EXPECT_EQ(list.CellTextColor(1, 1), text);
    EXPECT_EQ(list.CellBackground(1, 1), base);

    // Two records for one cell: a lookup takes the later one, but the earlier one stays stored,
    // which is why the count below starts from 2.
    list.SetCellColor(1, 1, RGB(255, 0, 0), RGB(0, 0, 255));
    list.SetCellColor(1, 1, RGB(0, 255, 0), RGB(255, 255, 0));
    EXPECT_EQ(list.CellTextColor(1, 1), QColor(0, 255, 0));
    EXPECT_EQ(list.CellBackground(1, 1), QColor(255, 255, 0));
    // Painted as recorded.
    const QRect cell = list.visualRect(list.model()->index(1, 1));
    // visualRect() answers in viewport coordinates, so the viewport is grabbed and not the whole
    // list, whose header would shift the rows down. The sample lies 2 pixels inside the cell's
    // left edge, to meet background and not the letter.
    const QImage shot = list.viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(cell.left() + 2, cell.center().y()), QColor(255, 255, 0));

    // One record per column: 5 rows of 3 cells add 15. Cell (1, 1) gets a third record here;
    // nothing is replaced.
    for (int r = 0; r < 5; ++r) list.SetRowColor(r, RGB(r, 0, 0), RGB(0, r * 10, 0));
    EXPECT_EQ(list.ColorRecordCount(), 2 + 15);
    // Row 2 takes its three records with it, 17 - 3 = 14. The records of the other rows stay as
    // they were.
    EXPECT_TRUE(list.DeleteRow(2));
    EXPECT_EQ(list.ColorRecordCount(), 2 + 12);
    EXPECT_EQ(list.topLevelItemCount(), 4);
    // Old rows 3 and 4 keep their numbers: row 2 on screen now shows no record.
    EXPECT_EQ(list.CellBackground(2, 0), base);
    // The item now in row 3 was filled as row 4 and coloured (0, 40, 0), but the lookup goes by
    // row number and finds the record made for 3: 3 * 10 = 30.
    EXPECT_EQ(list.CellBackground(3, 0), QColor(0, 30, 0));
    EXPECT_FALSE(list.DeleteRow(9));

    // Clears the records too, including those of row 4, which no longer match any row after the
    // deletion above.
    list.DeleteAllRows();
    EXPECT_EQ(list.topLevelItemCount(), 0);
    EXPECT_EQ(list.ColorRecordCount(), 0);
}

TEST(ColorListCtrl, HeaderDividersCannotBeDragged) {
    CColorListCtrl list;
    FillRows(list, 2);
    list.header()->resizeSection(0, 60);
    list.resize(300, 200);
    list.show();
    QHeaderView* header = list.header();
    // The last pixel of the 60-pixel section, where a header normally takes a press as the start
    // of a resize. Dragging 40 pixels from there would leave the section about 100 wide if
    // dividers could move.
    const QPoint divider(header->sectionViewportPosition(0) + 59, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, divider);
    QTest::mouseMove(header->viewport(), divider + QPoint(40, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, divider + QPoint(40, 0));
    EXPECT_EQ(header->sectionSize(0), 60);
}

TEST(JodeListCtrl, ClicksSelectNothingButTheProgramCan) {
    CJodeListCtrl list;
    FillRows(list, 4);
    list.resize(300, 200);
    list.show();
    const QPoint row2 = list.visualItemRect(list.topLevelItem(2)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row2);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, row2);
    EXPECT_TRUE(list.selectedItems().isEmpty());
    // Shows that selection itself works, so the empty result above comes from the ignored mouse
    // and not from a list that cannot select.
    list.setCurrentItem(list.topLevelItem(1));
    EXPECT_EQ(list.selectedItems().size(), 1);
}

TEST(ColorMenu, ItemsAreFlatBarsWithTheSelectionOutlinedAndTheirText) {
    EXPECT_EQ(CColorMenu::MeasureItem().width(), 150);
    EXPECT_GT(CColorMenu::MeasureItem().height(), 10);

    QImage image(150, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    // The two bars are stacked, selected on rows 0 to 19 and plain on rows 20 to 39. Without
    // captions no lettering can fall on the sampled points.
    CColorMenu::DrawItem(p, QRect(0, 0, 150, 20), true, "");
    CColorMenu::DrawItem(p, QRect(0, 20, 150, 20), false, "");
    p.end();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(10, 36, 106)) << "the outline";
    EXPECT_EQ(image.pixelColor(20, 10), QColor(182, 189, 210)) << "the fill";
    EXPECT_EQ(image.pixelColor(20, 30), CColorMenu::MenuColour());

    // The link-group menu of the route panels, shown with this look.
    CColorMenu menu;
    ASSERT_TRUE(menu.LoadMenu(962));
    QWidget owner;
    QMenu* popup = menu.CreatePopup(&owner, platform::Language::English);
    QStringList texts;
    // Held in a std::function captured by reference so that it can call itself for submenus. An
    // action that opens a submenu is not counted, only the entries inside it.
    std::function<void(QMenu*)> collect = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->menu())
                collect(a->menu());
            else if (!a->isSeparator())
                texts << a->text();
        }
    };
    collect(popup);
    EXPECT_EQ(texts.size(), 4);
    // A popup whose single action opens a submenu is only a wrapper: the items to measure are then
    // in that submenu, otherwise in the popup itself.
    QMenu* shown = popup->actions().size() == 1 && popup->actions()[0]->menu()
                       ? popup->actions()[0]->menu()
                       : popup;
    shown->ensurePolished();
    EXPECT_GE(shown->sizeHint().width(), 150);
    if (!shown->actions().isEmpty())
        EXPECT_EQ(shown->actionGeometry(shown->actions()[0]).height(),
                  CColorMenu::MeasureItem().height());
}

TEST(ColorMenu, PicturesOfTheLinkGroupMenuInBothLanguages) {
    const QString folder = QCoreApplication::applicationDirPath() + "/screens";
    QDir().mkpath(folder);
    CColorMenu menu;
    ASSERT_TRUE(menu.LoadMenu(962));
    for (auto lang : {platform::Language::English, platform::Language::Chinese}) {
        QWidget owner;
        QMenu* popup = menu.CreatePopup(&owner, lang);
        QMenu* shown = popup->actions().size() == 1 && popup->actions()[0]->menu()
                           ? popup->actions()[0]->menu()
                           : popup;
        shown->popup(QPoint(0, 0));
        ASSERT_FALSE(shown->actions().isEmpty());
        // Makes the item active without the mouse, so the picture does not depend on where the
        // pointer rests.
        shown->setActiveAction(shown->actions()[1]);
        const QImage shot = shown->grab().toImage();
        // Sampled 60 pixels right of the bar's middle, to meet the fill and not the caption.
        EXPECT_EQ(
            shot.pixelColor(shown->actionGeometry(shown->actions()[1]).center() + QPoint(60, 0)),
            QColor(182, 189, 210))
            << "the chosen item's bar";
        EXPECT_TRUE(
            shot.save(folder + (lang == platform::Language::Chinese ? "/colormenu_cn.png"
                                                                    : "/colormenu_en.png")));
        shown->hide();
    }
}
