// The title tip: the whole text of a cut-off cell over the cell, gone as soon as the pointer
// leaves, a button is pressed or a key typed, with the press or key passed on.
#include "tests/controls/grid/GridTestSupport.h"

#include "controls/grid/TitleTip.h"

#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

using platform::CRect;

namespace {

const QString kLongName = "Club night with a very long preset name";

// Counts the mouse messages a window receives.
class MouseRecorder : public QObject {
public:
    struct Event {
        QEvent::Type type;
        QPoint pos;
    };
    std::vector<Event> events;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress ||
            e->type() == QEvent::MouseButtonRelease)
            events.push_back({e->type(), static_cast<QMouseEvent*>(e)->position().toPoint()});
        return false;
    }
};

// The preset grid with a name too long for its column of 120 pixels, in Arial 16.
class TitleTip : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(owner.ShowActive(400, 260));
        grid = new TestGrid(7, 2, 1, 1, &owner);
        grid->setCtrlId(2724);
        grid->setGeometry(20, 20, 220, 180);
        for (int row = 0; row < 7; ++row) grid->SetRowHeight(row, 22);
        grid->SetColumnWidth(0, 40);
        grid->SetColumnWidth(1, 120);
        grid->SubclassWindow();
        grid->SetEditable(false);
        LOGFONT arial = SystemLogFont();
        SetLogFontFaceName(&arial, "Arial");
        arial.lfHeight = 16;
        arial.lfWeight = 400;
        grid->SetFont(arial);
        for (int row = 1; row < 7; ++row) {
            grid->SetItemText(row, 0, QString::number(row));
            grid->SetItemText(row, 1, row == 2 ? kLongName : QString("Preset %1").arg(row));
        }
        grid->show();
        grid->setFocus();
        grid->SetFocusCell(2, 1);
        grid->installEventFilter(&mice);
        NotifyOwnerWindow::Settle();
    }
    void TearDown() override {
        if (grid) grid->GetTitleTip().Hide();
    }
    CRect Cell(int row, int col) const {
        CRect rect;
        grid->GetCellRect(row, col, &rect);
        return rect;
    }
    // Shows the tip over a cell's text as a caller would.
    void ShowOver(int row, int col, const LOGFONT* font = nullptr) {
        tip().Show(Cell(row, col), grid->GetItemText(row, col), 0, nullptr, font);
    }
    CTitleTip& tip() { return grid->GetTitleTip(); }
    void SendToTip(QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::NoButton) {
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent e(type, local, tip().mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&tip(), &e);
    }

    NotifyOwnerWindow owner;
    TestGrid* grid = nullptr;  // owned by the owner window
    MouseRecorder mice;
};

}  // namespace

TEST_F(TitleTip, ACutOffTextShowsWholeOverItsCell) {
    ASSERT_TRUE(tip().HasWindow());
    EXPECT_EQ(tip().GetParentWnd(), grid);
    EXPECT_FALSE(tip().isVisible());

    ShowOver(3, 1);  // fits: no tip
    EXPECT_FALSE(tip().isVisible());

    ShowOver(2, 1);
    ASSERT_TRUE(tip().isVisible());
    EXPECT_EQ(tip().GetDisplayText(), " " + kLongName + " ");
    EXPECT_EQ(tip().GetDisplayFont(), *grid->GetFont());
    const CRect cell = Cell(2, 1);
    const int width = QFontMetrics(*grid->GetFont()).horizontalAdvance(" " + kLongName + " ");
    EXPECT_EQ(tip().geometry(),
              QRect(grid->mapToGlobal(QPoint(cell.left, cell.top)), QSize(width, cell.Height())));
    EXPECT_EQ(QWidget::mouseGrabber(), &tip());

    QImage image(owner.size(), QImage::Format_ARGB32);
    owner.render(&image);
    {
        QPainter painter(&image);
        painter.drawPixmap(owner.mapFromGlobal(tip().pos()), tip().grab());
    }
    EXPECT_TRUE(image.save(ScreensFolder() + "/grid_title_tip.png"));

    // Scrolling the grid takes it away.
    grid->sendMessage(gridwin::WM_VSCROLL, gridwin::SB_LINEDOWN, 0);
    EXPECT_FALSE(tip().isVisible());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(TitleTip, ATextExactlyAsWideAsTheCellGetsNoTip) {
    const QFontMetrics fm(*grid->GetFont());
    const QString text = "Exactly";
    const int width = fm.horizontalAdvance(" " + text + " ");
    tip().Show(CRect(40, 22, 40 + width, 44), text);
    EXPECT_FALSE(tip().isVisible());
    tip().Show(CRect(40, 22, 40 + width - 1, 44), text);
    EXPECT_TRUE(tip().isVisible());
    tip().Hide();
    // The x offset counts on both sides of the text.
    tip().Show(CRect(40, 22, 40 + width + 5, 44), text, 2);
    EXPECT_TRUE(tip().isVisible());
    EXPECT_EQ(tip().geometry().left(), grid->mapToGlobal(QPoint(42, 0)).x());
    EXPECT_EQ(tip().width(), width + 2);
    tip().Hide();
    tip().Show(CRect(40, 22, 40 + width + 6, 44), text, 2);
    EXPECT_FALSE(tip().isVisible());
}

TEST_F(TitleTip, TheGivenFontIsUsed) {
    LOGFONT big = grid->GetLogFont();
    big.lfHeight = 24;
    big.lfWeight = 700;
    ShowOver(2, 1, &big);
    ASSERT_TRUE(tip().isVisible());
    EXPECT_EQ(tip().GetDisplayFont(), LogFontToQFont(big));
    EXPECT_EQ(tip().width(),
              QFontMetrics(LogFontToQFont(big)).horizontalAdvance(" " + kLongName + " "));
}

TEST_F(TitleTip, NothingShowsForAnEmptyRectangleOrWithoutTheFocus) {
    tip().Show(CRect(10, 10, 10, 30), kLongName);
    EXPECT_FALSE(tip().isVisible());
    QApplication::focusWidget()->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    ShowOver(2, 1);
    EXPECT_FALSE(tip().isVisible());

    CTitleTip loose;
    EXPECT_FALSE(loose.HasWindow());
    loose.Show(CRect(0, 0, 10, 10), kLongName);
    loose.Hide();
    EXPECT_FALSE(loose.isVisible());
    EXPECT_FALSE(loose.Create(nullptr));
    EXPECT_TRUE(loose.Create(grid));
    EXPECT_FALSE(loose.Create(grid));
}

TEST_F(TitleTip, ItStaysWithinTheHoverRectangleAndPassesTheMoveOnWhenLeft) {
    // A hover rectangle taller than the cell keeps the tip over the row below too.
    CRect hover = Cell(2, 1);
    hover.bottom += 22;
    tip().Show(Cell(2, 1), kLongName, 0, &hover);
    ASSERT_TRUE(tip().isVisible());

    SendToTip(QEvent::MouseMove, QPoint(30, 10));
    SendToTip(QEvent::MouseMove, QPoint(10, 30));  // below the tip, within the hover area
    EXPECT_TRUE(tip().isVisible());
    // Showing it again while it is up only moves the hover rectangle.
    ShowOver(2, 1);
    EXPECT_TRUE(tip().isVisible());

    // One pixel beyond the hover rectangle (the tip's client area starts inside its border).
    const CRect cell = Cell(2, 1);
    const QPoint outside =
        tip().mapFromGlobal(grid->mapToGlobal(QPoint(cell.left + 5, cell.bottom)));
    SendToTip(QEvent::MouseMove, outside);
    EXPECT_FALSE(tip().isVisible());
    NotifyOwnerWindow::Settle();
    ASSERT_EQ(mice.events.size(), 1u);
    EXPECT_EQ(mice.events[0].type, QEvent::MouseMove);
    EXPECT_EQ(mice.events[0].pos, QPoint(cell.left + 5, cell.bottom));
}

TEST_F(TitleTip, AClickOnTheTipReachesTheCellUnderneath) {
    owner.commands.clear();
    ShowOver(2, 1);
    ASSERT_TRUE(tip().isVisible());
    const QPoint onTip(60, 8);
    SendToTip(QEvent::MouseButtonPress, onTip, Qt::LeftButton);
    EXPECT_FALSE(tip().isVisible());
    SendToTip(QEvent::MouseButtonRelease, onTip, Qt::LeftButton);
    NotifyOwnerWindow::Settle();
    ASSERT_EQ(mice.events.size(), 2u);
    const QPoint inGrid = grid->mapFromGlobal(tip().mapToGlobal(onTip));
    EXPECT_EQ(mice.events[0].type, QEvent::MouseButtonPress);
    EXPECT_EQ(mice.events[0].pos, inGrid);
    EXPECT_EQ(mice.events[1].type, QEvent::MouseButtonRelease);
    // The grid took it as its own click on the cell.
    EXPECT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 1));
}

TEST_F(TitleTip, AKeyHidesTheTipAndReachesTheGrid) {
    ShowOver(2, 1);
    ASSERT_TRUE(tip().isVisible());
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_FALSE(tip().isVisible());
    NotifyOwnerWindow::Settle();
    EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 1));
}

TEST(TitleTipGrid, NoTipWindowWhenTitleTipsAreOff) {
    CGridCtrl grid(3, 2, 1, 1);
    grid.EnableTitleTips(false);
    grid.SubclassWindow();
    EXPECT_FALSE(grid.GetTitleTip().HasWindow());
    CGridCtrl withTips(3, 2, 1, 1);
    EXPECT_FALSE(withTips.GetTitleTip().HasWindow());
    withTips.SubclassWindow();
    EXPECT_TRUE(withTips.GetTitleTip().HasWindow());
}
