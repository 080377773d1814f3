// Painting the grid and drawing its cells, checked on rendered pictures. The processor preset
// dialog's grid is saved as build/test/tests/screens/grid.png for a person to look at.
#include "tests/controls/grid/GridTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

using platform::COLORREF;
using platform::CRect;
using platform::RGB;

namespace {

constexpr COLORREF kPresetGridLines = RGB(51, 153, 255);
constexpr unsigned kPresetFormat = 0x8025;  // centred, one line, end ellipsis

COLORREF sys(QPalette::ColorRole role) {
    return platform::fromQColor(QApplication::palette().color(role));
}

QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

COLORREF pixel(const QImage& image, int x, int y) {
    return platform::fromQColor(QColor(image.pixel(x, y)));
}

// Pixels of a rectangle (right and bottom exclusive, cut to the image) that differ from a
// colour.
int countOtherThan(const QImage& image, const CRect& rect, COLORREF colour) {
    int n = 0;
    for (int y = std::max(0, rect.top); y < std::min(rect.bottom, image.height()); ++y)
        for (int x = std::max(0, rect.left); x < std::min(rect.right, image.width()); ++x)
            if (pixel(image, x, y) != colour) ++n;
    return n;
}

// The size in pixels of 201 x 92 dialog units of an Arial 9 dialog (a 12-pixel em at 96 dpi).
QSize presetGridSize() {
    const QFontMetrics fm(platform::makeFont("Arial", -12));
    const int cx =
        (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    const int cy = fm.height();
    return {(201 * cx + 2) / 4, (92 * cy + 4) / 8};
}

// The grid of the processor preset dialog, set up in the dialog's order: bound to its control
// (201 x 92 dialog units), shaped, formatted, given its headings, names and
// font, with row 1 selected and cell (1, 1) the focus cell.
void SetUpPresetGrid(CGridCtrl& grid) {
    grid.resize(presetGridSize());
    grid.SubclassWindow();
    grid.SetRowCount(7);
    grid.SetFixedRowCount(1);
    grid.SetColumnCount(2);
    grid.SetFixedColumnCount(1);
    grid.SetColumnWidth(1, 262);
    grid.SetRowResize(false);
    grid.SetListMode(true);
    grid.SetEditable(false);
    for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 2; ++col) {
            GridItemInfo item;
            item.row = row;
            item.col = col;
            item.mask = GIF_TEXT | GIF_FORMAT;
            item.format = kPresetFormat;
            grid.SetItem(&item);
        }
    }
    grid.SetItemText(0, 0, "No.");
    grid.SetItemText(0, 1, "Name");
    grid.SetSelectedRange(1, 0, 1, 1);
    grid.EnsureVisible(1, 0);
    grid.SetGridColor(kPresetGridLines);
    LOGFONT arial = SystemLogFont();
    SetLogFontFaceName(&arial, "Arial");
    arial.lfHeight = 16;
    arial.lfWeight = 400;
    grid.SetFont(arial);

    const QString names[] = {"Home",  "Club night with a very long preset name that will not fit",
                             "",      "Bass",
                             "Vocal", "Flat"};
    for (int row = 1; row < 7; ++row) {
        grid.SetItemText(row, 1, names[row - 1]);
        grid.SetItemText(row, 0, QString::number(row));
    }
    grid.SetFocusCell(1, 1);
}

// Rows of 20 pixels and columns of 40 (fixed) and 60 pixels, plain colours.
class GridPaint : public ::testing::Test {
protected:
    void SetUp() override {
        for (int row = 0; row < grid.GetRowCount(); ++row) grid.SetRowHeight(row, 20);
        grid.SetColumnWidth(0, 40);
        for (int col = 1; col < grid.GetColumnCount(); ++col) grid.SetColumnWidth(col, 60);
        grid.SetCellBackColour(RGB(255, 255, 255));
        grid.SetFixedBackColour(RGB(200, 200, 200));
        grid.SetGridBackColour(RGB(90, 90, 90));
        grid.SetGridColor(RGB(0, 0, 255));
        grid.resize(300, 120);
        grid.SubclassWindow();
    }
    // A point well inside a cell, away from its text.
    static int inX(int col) { return col == 0 ? 3 : 40 + 60 * (col - 1) + 3; }
    static int inY(int row) { return 20 * row + 3; }

    CGridCtrl grid{5, 4, 1, 1};
};

}  // namespace

TEST(GridPaintPreset, ProcessorPresetGridRendersAndIsSaved) {
    CGridCtrl grid;
    SetUpPresetGrid(grid);
    grid.SetFocusCell(2, 1);
    const CRect client = grid.GetClientRect();

    const QImage image = render(grid);
    const QString dir = QCoreApplication::applicationDirPath() + "/screens";
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(image.save(dir + "/grid.png"));

    const int fixedWidth = grid.GetFixedColumnWidth();
    const int fixedHeight = grid.GetFixedRowHeight();
    CRect cell;
    // The grid lines in the dialog's colour on the right and bottom pixel of the cells.
    ASSERT_TRUE(grid.GetCellRect(4, 1, &cell));
    if (cell.right < client.right) {
        EXPECT_EQ(pixel(image, cell.right, cell.top + 3), kPresetGridLines);
    }
    EXPECT_EQ(pixel(image, cell.left + 3, cell.bottom), kPresetGridLines);
    // The focus cell of a grid without editing shows in the highlight colours.
    ASSERT_TRUE(grid.GetCellRect(2, 1, &cell));
    EXPECT_EQ(pixel(image, cell.left + 2, cell.top + 2), sys(QPalette::Highlight));
    // Row 1, selected by the dialog, keeps its selection when the focus moves on.
    ASSERT_TRUE(grid.GetCellRect(1, 1, &cell));
    EXPECT_EQ(pixel(image, cell.left + 2, cell.top + 2), sys(QPalette::Highlight));
    // An ordinary cell in the window colour, with its text drawn.
    ASSERT_TRUE(grid.GetCellRect(4, 1, &cell));
    EXPECT_EQ(pixel(image, cell.left + 2, cell.top + 2), sys(QPalette::Base));
    EXPECT_GT(countOtherThan(image, CRect(cell.left, cell.top, cell.right, cell.bottom),
                             sys(QPalette::Base)),
              0);
    // The heading row in the button face, "Name" drawn on it.
    ASSERT_TRUE(grid.GetCellRect(0, 1, &cell));
    EXPECT_EQ(pixel(image, cell.left + 3, cell.top + 3), sys(QPalette::Button));
    EXPECT_GT(
        countOtherThan(image, CRect(cell.left + 2, cell.top + 2, cell.right - 1, cell.bottom - 1),
                       sys(QPalette::Button)),
        0);
    // Where the cells end inside the client area, the grid background shows.
    CRect extent;
    grid.GetVisibleCellRange(&extent);
    if (extent.right < client.right) {
        EXPECT_EQ(pixel(image, client.right - 1, 5), sys(QPalette::Dark));
    }
    if (extent.bottom < client.bottom) {
        EXPECT_EQ(pixel(image, fixedWidth + 5, client.bottom - 1), sys(QPalette::Dark));
    }
    EXPECT_GT(fixedHeight, 0);
}

TEST_F(GridPaint, CellsFixedCellsLinesAndBackground) {
    const QImage image = render(grid);
    EXPECT_EQ(pixel(image, inX(1), inY(1)), RGB(255, 255, 255));
    EXPECT_EQ(pixel(image, inX(1), inY(0)), RGB(200, 200, 200));
    EXPECT_EQ(pixel(image, inX(0), inY(2)), RGB(200, 200, 200));
    // Grid lines on the last pixel of each scrollable column and row.
    EXPECT_EQ(pixel(image, 99, inY(2)), RGB(0, 0, 255));
    EXPECT_EQ(pixel(image, inX(2), 39), RGB(0, 0, 255));
    // Beyond the last column (x 220) and below the last row (y 100).
    EXPECT_EQ(pixel(image, 250, 50), RGB(90, 90, 90));
    EXPECT_EQ(pixel(image, 100, 110), RGB(90, 90, 90));
}

TEST_F(GridPaint, ScrolledRowsPaintBelowTheFixedRow) {
    grid.SetItemBkColour(2, 1, RGB(200, 0, 0));
    grid.SetItemBkColour(1, 1, RGB(0, 200, 0));
    grid.resize(300, 70);  // rows 1 to 2 and part of 3 below the fixed row
    grid.OnSize();
    ASSERT_TRUE(grid.IsScrollBarShown(gridwin::SB_VERT));
    QImage image = render(grid);
    EXPECT_EQ(pixel(image, inX(1), inY(1)), RGB(0, 200, 0));

    grid.sendMessage(gridwin::WM_VSCROLL, gridwin::SB_LINEDOWN);
    image = render(grid);
    EXPECT_EQ(pixel(image, inX(1), inY(1)), RGB(200, 0, 0));      // row 2 now first
    EXPECT_EQ(pixel(image, inX(1), inY(0)), RGB(200, 200, 200));  // the fixed row stays
    // The scroll bar sits beside the cells, outside the client area.
    EXPECT_LT(grid.GetClientRect().right, 300);
}

TEST_F(GridPaint, GridLineModes) {
    const struct {
        int mode;
        bool vertical;
        bool horizontal;
    } cases[] = {{GVL_NONE, false, false},
                 {GVL_HORZ, false, true},
                 {GVL_VERT, true, false},
                 {GVL_BOTH, true, true}};
    for (const auto& c : cases) {
        grid.SetGridLines(c.mode);
        const QImage image = render(grid);
        EXPECT_EQ(pixel(image, 99, inY(2)) == RGB(0, 0, 255), c.vertical) << c.mode;
        EXPECT_EQ(pixel(image, inX(2), 39) == RGB(0, 0, 255), c.horizontal) << c.mode;
    }
}

TEST_F(GridPaint, CellColoursStatesAndFocus) {
    grid.SetItemBkColour(1, 2, RGB(200, 0, 0));
    grid.SetSelectedRange(3, 1, 3, 3);
    grid.SetFocusCell(2, 1);  // editing on: focus-marked
    grid.SetItemState(2, 1, GCS_FOCUSED | GCS_SELECTED);
    grid.SetItemState(4, 2, GCS_DROPHILITED);
    const QImage image = render(grid);

    EXPECT_EQ(pixel(image, inX(2), inY(1)), RGB(200, 0, 0));  // the cell's own colour
    EXPECT_EQ(pixel(image, inX(1), inY(1)), RGB(255, 255, 255));
    EXPECT_EQ(pixel(image, inX(2), inY(3)), sys(QPalette::Highlight));
    // A focus cell that is also selected keeps its own colours inside a black frame.
    EXPECT_EQ(pixel(image, 40, 40), RGB(0, 0, 0));
    EXPECT_EQ(pixel(image, 98, 58), RGB(0, 0, 0));
    EXPECT_EQ(pixel(image, inX(1), inY(2)), RGB(255, 255, 255));
    // A drop target is framed too.
    EXPECT_EQ(pixel(image, 100, 80), RGB(0, 0, 0));
    EXPECT_EQ(pixel(image, inX(2), inY(4)), RGB(255, 255, 255));
}

TEST_F(GridPaint, FixedCellsBesideTheFocusLookSunken) {
    // Without a focus cell every fixed cell is raised: light top-left corner.
    QImage image = render(grid);
    EXPECT_EQ(pixel(image, 0, 40), sys(QPalette::Light));
    EXPECT_EQ(pixel(image, 40, 0), sys(QPalette::Light));

    grid.SetFocusCell(2, 2);
    image = render(grid);
    EXPECT_EQ(pixel(image, 0, 40), sys(QPalette::Shadow));   // the focus row's fixed cell
    EXPECT_EQ(pixel(image, 100, 0), sys(QPalette::Shadow));  // the focus column's heading
    EXPECT_EQ(pixel(image, 0, 60), sys(QPalette::Light));    // other rows stay raised
    EXPECT_EQ(pixel(image, 40, 0), sys(QPalette::Light));
}

TEST_F(GridPaint, DrawingIsRefusedWhileRedrawIsOff) {
    QImage image(100, 100, QImage::Format_ARGB32);
    QPainter painter(&image);
    const CRect rect(0, 0, 59, 19);
    EXPECT_TRUE(grid.DrawCell(&painter, 1, 1, rect));
    EXPECT_TRUE(grid.DrawFixedCell(&painter, 0, 1, rect));
    EXPECT_FALSE(grid.DrawCell(&painter, 9, 1, rect));  // no such cell
    grid.SetRedraw(false);
    EXPECT_FALSE(grid.DrawCell(&painter, 1, 1, rect));
    EXPECT_FALSE(grid.DrawFixedCell(&painter, 0, 1, rect));
    EXPECT_FALSE(grid.RepaintCell(1, 1, &painter));
    grid.SetRedraw(true);
    EXPECT_TRUE(grid.RepaintCell(1, 1, &painter));
}

TEST_F(GridPaint, FixedCellTextIsMeasuredBold) {
    grid.SetItemText(0, 1, "Heading");
    grid.SetItemText(1, 1, "Heading");
    LOGFONT bold = grid.GetItemFont(0, 1);
    bold.lfWeight = 600;
    const QFontMetrics boldMetrics(LogFontToQFont(bold));
    const QFontMetrics plainMetrics(LogFontToQFont(grid.GetItemFont(1, 1)));
    const int margin = grid.GetCellMargin();
    ASSERT_GT(margin, 0);

    const platform::CSize fixed = grid.GetCellTextExtent(0, 1);
    EXPECT_EQ(fixed.cx, boldMetrics.horizontalAdvance("Heading") + 4 * margin);
    EXPECT_EQ(fixed.cy, boldMetrics.height() + 2 * margin);
    const platform::CSize plain = grid.GetCellTextExtent(1, 1);
    EXPECT_EQ(plain.cx, plainMetrics.horizontalAdvance("Heading") + 4 * margin);
    // The plain text measure adds the margin only twice.
    EXPECT_EQ(grid.GetTextExtent("Heading").cx,
              plainMetrics.horizontalAdvance("Heading") + 2 * margin);
}

TEST(GridPaintFixedOnly, OnlyFixedCellsPaintTheirStripsAndTheGridBackground) {
    CGridCtrl grid(2, 2, 2, 2);
    grid.SetFixedBackColour(RGB(200, 200, 200));
    grid.SetGridBackColour(RGB(90, 90, 90));
    for (int i = 0; i < 2; ++i) {
        grid.SetRowHeight(i, 20);
        grid.SetColumnWidth(i, 30);
    }
    grid.resize(200, 100);
    grid.SubclassWindow();
    const QImage image = render(grid);
    EXPECT_EQ(pixel(image, 35, 25), RGB(200, 200, 200));
    EXPECT_EQ(pixel(image, 150, 20), RGB(90, 90, 90));
    EXPECT_EQ(pixel(image, 20, 80), RGB(90, 90, 90));
}

TEST(GridPaintEmpty, AnEmptyGridPaintsItsBackground) {
    CGridCtrl grid;
    grid.SetGridBackColour(RGB(90, 90, 90));
    grid.resize(50, 40);
    grid.SubclassWindow();
    const QImage image = render(grid);
    EXPECT_EQ(pixel(image, 25, 20), RGB(90, 90, 90));
}
