// Binding a grid to the custom control of a dialog template.
#include "tests/controls/grid/GridTestSupport.h"

#include "controls/grid/ComboGridCtrl.h"
#include "platform/Dialog.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Tests binding a grid to a placeholder control in a dialog template through DDX_GridControl. The
// helper describes a dialog with one control, 2724, and each test creates a dialog from it before
// binding. One test follows a single grid through a failed, a first and a repeated binding; the
// other opens cell edits in a bound grid and checks that their closing keys don't act on the
// dialog.
platform::DialogTemplate PresetTemplate() {
    platform::DialogTemplate t;
    t.id = 950;
    t.fontFace = "Arial";
    t.fontPointSize = 9;
    t.caption = platform::LangText("处理器预置", "Processor Presets");
    t.size = QSize(230, 130);
    t.style = platform::WS_POPUP | platform::WS_CAPTION;
    platform::DialogControl grid;
    grid.id = 2724;
    grid.className = "MFCGridCtrl";
    grid.rect = QRect(7, 7, 201, 92);
    grid.style = platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP;
    t.controls = {grid};
    return t;
}

}  // namespace

TEST(GridDialogBinding, TheGridTakesTheControlsPlaceOnce) {
    platform::Dialog dialog(PresetTemplate());
    ASSERT_TRUE(dialog.create());
    CComboGridCtrl grid;

    // The failed lookup must leave the grid without a window, since the same object is bound next.
    EXPECT_FALSE(DDX_GridControl(dialog, 9999, grid));  // no such control
    EXPECT_FALSE(grid.HasWindow());

    EXPECT_TRUE(DDX_GridControl(dialog, 2724, grid));
    EXPECT_TRUE(grid.HasWindow());
    EXPECT_EQ(grid.parentWidget(), &dialog);
    EXPECT_EQ(grid.ctrlId(), 2724);
    EXPECT_EQ(grid.geometry(), dialog.controlRect(2724));
    EXPECT_EQ(dialog.child(2724), &grid);
    EXPECT_EQ(grid.GetOwner(), &dialog);
    EXPECT_TRUE(grid.GetDropTarget().IsRegistered());
    EXPECT_TRUE(grid.GetTitleTip().HasWindow());

    // The exchange runs again whenever the dialog exchanges its data: nothing changes.
    grid.move(3, 3);
    // Had the repeat placed the grid again, it would be back at the control's rectangle instead of
    // (3, 3).
    EXPECT_TRUE(DDX_GridControl(dialog, 2724, grid));
    EXPECT_EQ(grid.pos(), QPoint(3, 3));
}

TEST(GridDialogBinding, KeysThatEndAnEditStayOutOfTheDialog) {
    platform::Dialog dialog(PresetTemplate());
    ASSERT_TRUE(dialog.create());
    CGridCtrl grid(7, 2, 1, 1);
    ASSERT_TRUE(DDX_GridControl(dialog, 2724, grid));
    dialog.show();
    dialog.activateWindow();
    // Without an active window, focusWidget() in the loop would return null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    grid.SetItemText(2, 1, "Home");
    grid.SetFocusCell(2, 1);
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Tab}) {
        // Starting as if by mouse keeps "Home" in the box; a typed character would replace it, and
        // Return would store that.
        grid.OnEditCell(2, 1, gridwin::VK_LBUTTON);
        QWidget* edit = QApplication::focusWidget();
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(edit, &grid);
        QTest::keyClick(edit, key);
        NotifyOwnerWindow::Settle();
        EXPECT_FALSE(dialog.isEnded()) << key;
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(grid.GetItemText(2, 1), "Home");
        if (key == Qt::Key_Tab) {
            // Of the 2 columns one is fixed, so Tab from (2, 1) wraps to column 1 of row 3.
            EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 1));
            // Tab went on to the next cell's edit, not to the next control.
            EXPECT_NE(QApplication::focusWidget(), &grid);
            // Closes the edit Tab opened, so the focus check below holds for all three keys.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            NotifyOwnerWindow::Settle();
        }
        EXPECT_EQ(QApplication::focusWidget(), &grid);
    }
}
