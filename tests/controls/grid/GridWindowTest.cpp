// The grid as a window: defaults, becoming a window, fonts, system colours, the preset menu,
// the wheel setting, notifications and the small handlers.
#include "tests/controls/grid/GridTestSupport.h"

#include "model/Globals.h"
#include "platform/RegKey.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>

#include <gtest/gtest.h>

using platform::RGB;

namespace {

// Reads the application palette at the time of the call, so an expected colour follows the
// machine's theme and any palette a test has set.
platform::COLORREF paletteColour(QPalette::ColorRole role) {
    return platform::fromQColor(QApplication::palette().color(role));
}

// Restores ChineseUi when a test leaves.
class LanguageGuard {
public:
    // Make the guard before changing ChineseUi. The destructor also runs when a failed ASSERT
    // leaves the test early, so later tests do not inherit the language.
    LanguageGuard() : m_saved(ChineseUi) {}
    ~LanguageGuard() { ChineseUi = m_saved; }

private:
    int m_saved;
};

// Restores the application palette when a test leaves.
class PaletteGuard {
public:
    // The palette belongs to the whole application, so a test has to make this guard before it
    // calls setPalette.
    PaletteGuard() : m_saved(QApplication::palette()) {}
    ~PaletteGuard() { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

QString menuText(const CGridCtrl& grid, int command) {
    const platform::MenuItem* item = grid.GetPresetMenu().findCommand(command);
    return item ? item->text.get(platform::Language::English) : QString("<none>");
}

}  // namespace

TEST(GridWindow, DefaultsAfterConstruction) {
    CGridCtrl grid(7, 2, 1, 1);
    EXPECT_FALSE(grid.HasWindow());
    EXPECT_EQ(grid.GetCellTextColour(), paletteColour(QPalette::WindowText));
    EXPECT_EQ(grid.GetFixedTextColour(), paletteColour(QPalette::WindowText));
    EXPECT_EQ(grid.GetCellBackColour(), paletteColour(QPalette::Base));
    EXPECT_EQ(grid.GetFixedBackColour(), paletteColour(QPalette::Button));
    EXPECT_EQ(grid.GetGridBackColour(), paletteColour(QPalette::Dark));
    EXPECT_EQ(grid.GetGridColor(), RGB(192, 192, 192));
    EXPECT_EQ(grid.GetGridLines(), GVL_BOTH);
    EXPECT_TRUE(grid.IsEditable());
    EXPECT_TRUE(grid.IsSelectable());
    EXPECT_FALSE(grid.GetSingleSelection());
    EXPECT_FALSE(grid.GetListMode());
    EXPECT_TRUE(grid.GetRedraw());
    EXPECT_TRUE(grid.GetDoubleBuffering());
    EXPECT_EQ(grid.GetMouseMode(), GM_IDLE);
    EXPECT_EQ(grid.GetRightClickedCell(), CCellID());
    // No font object exists until a window or SetFont brings one. Until then the margin is 0 and
    // the default sizes are the plain 10 and 30.
    EXPECT_EQ(grid.GetFont(), nullptr);
    EXPECT_EQ(grid.GetCellMargin(), 0);
    EXPECT_EQ(grid.GetDefaultRowHeight(), 10);
    EXPECT_EQ(grid.GetDefaultColumnWidth(), 30);

    // ASSERT stops the test on a wrong count, as the indexes below would otherwise reach past the
    // items. The items stand in the order 714, 713, 715, not by number.
    ASSERT_EQ(grid.GetPresetMenu().count(), 3);
    EXPECT_EQ(grid.GetPresetMenu().items()[0].id, 714);
    EXPECT_EQ(grid.GetPresetMenu().items()[1].id, 713);
    EXPECT_EQ(grid.GetPresetMenu().items()[2].id, 715);
    EXPECT_EQ(menuText(grid, 715), "");
}

TEST(GridWindow, PresetMenuTextsKeepTheLanguageOfConstruction) {
    LanguageGuard guard;
    ChineseUi = 1;
    // The constructor builds the menu, so ChineseUi has to be set before each grid is made.
    CGridCtrl chinese;
    ChineseUi = 0;
    CGridCtrl english;
    EXPECT_EQ(menuText(chinese, 714), QString::fromUtf8("加载 机器预置场景(&E)"));
    EXPECT_EQ(menuText(chinese, 713), QString::fromUtf8("另存为 机器预置场景(&I)"));
    EXPECT_EQ(menuText(english, 714), "Load Machine Preset(&E)");
    EXPECT_EQ(menuText(english, 713), "Save As Machine Preset(&I)");
    // The switch after construction leaves the built texts as they were.
    ChineseUi = 1;
    EXPECT_EQ(menuText(english, 714), "Load Machine Preset(&E)");
}

TEST(GridWindow, WheelScrollLinesFromTheUserSetting) {
    const QString key = "Control Panel\\Desktop";
    // Removes the parent key with everything below it, so the first query finds no key whatever
    // was stored before.
    platform::RegKey::deleteKey("Control Panel");
    EXPECT_EQ(CGridCtrl::QueryWheelScrollLines(), 3);  // no key

    platform::RegKey reg;
    ASSERT_TRUE(reg.create(key));
    EXPECT_EQ(CGridCtrl::QueryWheelScrollLines(), 3);  // no value

    // The default 3 stands in for a missing key, a missing value or a text that is too long. Text
    // that is not a number is no such case: "abc" gives 0. 4294967295 is 2^32 - 1, which is -1 as
    // a signed 32-bit number.
    const struct {
        QString text;
        int lines;
    } cases[] = {
        {"5", 5},
        {"12", 12},
        {"4294967295", -1},  // a page per notch
        {"0", 0},
        {"abc", 0},
        {QString(126, '0') + "7", 7},  // 127 bytes fit the buffer
        {QString(127, '0') + "7", 3},  // 128 do not: the default
        {QString(300, '1'), 3},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(reg.setStringValue("WheelScrollLines", c.text));
        EXPECT_EQ(CGridCtrl::QueryWheelScrollLines(), c.lines) << c.text.left(20).toStdString();
    }
    ASSERT_TRUE(reg.setStringValue("WheelScrollLines", "7"));
    // The grid reads the setting when it is constructed, so the value is stored first; no window
    // is needed.
    CGridCtrl grid;
    EXPECT_EQ(grid.GetWheelScrollLines(), 7);
    // Takes the value away again, so that grids made by later tests find the default.
    platform::RegKey::deleteKey("Control Panel");
}

TEST(GridWindow, SubclassingKeepsSizesAndAppliesTheGridFont) {
    CGridCtrl grid(7, 2, 1, 1);
    grid.SetColumnWidth(1, 262);
    grid.SetRowHeight(2, 40);
    // SubclassWindow applies the font but leaves existing sizes alone, even the starting height of
    // 10 in row 3. Create, tested below, resets them instead.
    EXPECT_TRUE(grid.SubclassWindow());
    EXPECT_TRUE(grid.HasWindow());
    EXPECT_EQ(grid.GetColumnWidth(1), 262);
    EXPECT_EQ(grid.GetRowHeight(2), 40);
    EXPECT_EQ(grid.GetRowHeight(3), 10);
    // The grid already has a window, so a second call is refused.
    EXPECT_FALSE(grid.SubclassWindow());

    // The system font the grid starts with now sets the default sizes.
    ASSERT_NE(grid.GetFont(), nullptr);
    const QFontMetrics fm(LogFontToQFont(SystemLogFont()));
    EXPECT_EQ(grid.GetCellMargin(), fm.horizontalAdvance(' '));
    EXPECT_EQ(grid.GetDefaultRowHeight(),
              fm.height() + std::max(0, fm.leading()) + 2 * grid.GetCellMargin());
}

TEST(GridWindow, CreateGivesEveryRowAndColumnTheDefaultSize) {
    // The parent is declared before the grid, so the grid is destroyed first and detaches itself.
    // In the other order the parent would try to delete a child that lives on the stack.
    platform::Window parent;
    CGridCtrl grid(4, 3, 1, 1);
    // A width that differs from the default shows below that Create overwrites it.
    grid.SetColumnWidth(1, 262);
    EXPECT_TRUE(grid.Create(platform::CRect(5, 6, 305, 206), &parent, 2724));
    EXPECT_EQ(grid.ctrlId(), 2724);
    EXPECT_EQ(grid.parentWidget(), &parent);
    // CRect holds edges and QRect holds a size: 305 - 5 = 300 wide and 206 - 6 = 200 high.
    EXPECT_EQ(grid.geometry(), QRect(5, 6, 300, 200));
    EXPECT_EQ(grid.GetColumnWidth(1), grid.GetDefaultColumnWidth());
    EXPECT_EQ(grid.GetRowHeight(3), grid.GetDefaultRowHeight());
    EXPECT_NE(grid.GetDefaultRowHeight(), 10);  // the font has arrived
    EXPECT_FALSE(grid.Create(platform::CRect(0, 0, 10, 10), &parent, 1));
}

TEST(GridWindow, FontReachesEveryCellAndTheFontMessage) {
    CGridCtrl grid(3, 3, 1, 1);
    LOGFONT lf = SystemLogFont();
    SetLogFontFaceName(&lf, "Arial");
    lf.lfHeight = 14;
    lf.lfWeight = 400;
    grid.sendMessage(gridwin::WM_SETFONT, reinterpret_cast<platform::WPARAM>(&lf), 0);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) EXPECT_EQ(grid.GetItemFont(row, col), lf);
    EXPECT_EQ(grid.GetLogFont(), lf);
    // The two messages are not mirror images: WM_SETFONT takes the address of a LOGFONT,
    // WM_GETFONT answers with the address of a QFont.
    const auto* font = reinterpret_cast<const QFont*>(grid.sendMessage(gridwin::WM_GETFONT));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(*font, LogFontToQFont(lf));

    // A message without a font changes nothing.
    grid.sendMessage(gridwin::WM_SETFONT, 0, 0);
    EXPECT_EQ(grid.GetLogFont(), lf);
}

TEST(GridWindow, ChosenColoursSurviveASystemColourChangeDefaultsFollowIt) {
    PaletteGuard guard;
    CGridCtrl grid(3, 3, 1, 1);
    grid.SubclassWindow();
    grid.SetGridColor(RGB(51, 153, 255));
    grid.SetCellBackColour(RGB(10, 20, 30));

    QPalette pal = QApplication::palette();
    pal.setColor(QPalette::WindowText, QColor(1, 2, 3));
    pal.setColor(QPalette::Base, QColor(4, 5, 6));
    pal.setColor(QPalette::Button, QColor(7, 8, 9));
    pal.setColor(QPalette::Dark, QColor(11, 12, 13));
    QApplication::setPalette(pal);
    // Lets a palette change that arrives as an event reach the grid before the colours are
    // checked.
    QCoreApplication::processEvents();

    EXPECT_EQ(grid.GetCellTextColour(), RGB(1, 2, 3));
    EXPECT_EQ(grid.GetFixedTextColour(), RGB(1, 2, 3));
    EXPECT_EQ(grid.GetFixedBackColour(), RGB(7, 8, 9));
    EXPECT_EQ(grid.GetGridBackColour(), RGB(11, 12, 13));
    // These two were set by the test, so they keep their values while the colours still at their
    // system defaults move.
    EXPECT_EQ(grid.GetCellBackColour(), RGB(10, 20, 30));
    EXPECT_EQ(grid.GetGridColor(), RGB(51, 153, 255));

    // A second change follows from the newly remembered system colours.
    pal.setColor(QPalette::WindowText, QColor(100, 100, 100));
    QApplication::setPalette(pal);
    grid.OnSysColorChange();
    // The text colour was (1, 2, 3) after the first change, and it must still count as a default
    // to follow a second time.
    EXPECT_EQ(grid.GetCellTextColour(), RGB(100, 100, 100));
}

TEST(GridWindow, TabIsLeftToTheDialogWhileCtrlIsHeld) {
    TestGrid grid;
    // The two answers differ in bit 0x02, which asks for the Tab key in the Win32 dialog codes.
    // With Ctrl held the grid drops that bit and the dialog handles Tab.
    EXPECT_EQ(grid.OnGetDlgCode(), 0x83u);
    grid.SetKeyModifiers(Qt::ControlModifier);
    EXPECT_EQ(grid.OnGetDlgCode(), 0x81u);
}

TEST(GridWindow, NotifyOwnerNeedsAWindowAndAnOwner) {
    NotifyOwnerWindow owner;
    // The owner is also the Qt parent and deletes the grid, so the test does not.
    auto* grid = new CGridCtrl(3, 3, 1, 1, &owner);
    grid->setCtrlId(2724);
    EXPECT_EQ(grid->NotifyOwner(1, 2, GN_SELCHANGED), 0);  // no window yet
    EXPECT_TRUE(owner.notes.empty());

    grid->SubclassWindow();
    // NotifyOwnerWindow answers WM_NOTIFY with 7, and NotifyOwner hands that answer back to its
    // caller.
    EXPECT_EQ(grid->NotifyOwner(1, 2, GN_SELCHANGED), 7);  // the owner's answer
    ASSERT_EQ(owner.notes.size(), 1u);
    EXPECT_EQ(owner.notes[0].code, GN_SELCHANGED);
    EXPECT_EQ(owner.notes[0].row, 1);
    EXPECT_EQ(owner.notes[0].col, 2);
    EXPECT_EQ(owner.notes[0].id, 2724u);
    EXPECT_EQ(owner.notes[0].from, grid);

    // This ends the window but not the object, which is still used below and goes back to
    // answering 0.
    grid->DestroyWindow();
    EXPECT_EQ(grid->NotifyOwner(1, 2, GN_SELCHANGED), 0);
    EXPECT_EQ(owner.notes.size(), 1u);

    CGridCtrl orphan(2, 2);
    orphan.SubclassWindow();
    EXPECT_EQ(orphan.NotifyOwner(1, 1, GN_SELCHANGED), 0);

    // An owner set explicitly wins over the parent.
    NotifyOwnerWindow other;
    orphan.SetOwner(&other);
    orphan.NotifyOwner(1, 1, GN_DELETEITEM);
    EXPECT_EQ(other.Codes(), std::vector<int>{GN_DELETEITEM});
}

TEST(GridWindow, CaptureLostEndsOnlyADrag) {
    CGridCtrl grid;
    QWidget other;
    grid.SetMouseMode(GM_DRAGGING);
    // The argument is the window that now has the capture. The drag goes on when that is the grid
    // itself.
    grid.OnCaptureChanged(&grid);  // still the grid's own capture
    EXPECT_EQ(grid.GetMouseMode(), GM_DRAGGING);
    grid.OnCaptureChanged(&other);
    EXPECT_EQ(grid.GetMouseMode(), GM_IDLE);
    grid.SetMouseMode(GM_SELECT_CELLS);
    // No window takes the capture here, but the grid is selecting and not dragging, so its mode
    // stays.
    grid.OnCaptureChanged(nullptr);
    EXPECT_EQ(grid.GetMouseMode(), GM_SELECT_CELLS);
}

TEST(GridWindow, EditableSwitchChangesTheFocusCellsLookAtOnce) {
    CGridCtrl grid(4, 3, 1, 1);
    grid.SetFocusCell(2, 1);
    EXPECT_EQ(grid.GetItemState(2, 1), GCS_FOCUSED);
    grid.SetItemState(2, 1, GCS_FOCUSED | GCS_READONLY);
    // The focus stays on the cell and its bits are rewritten: GCS_FOCUSED goes, GCS_SELECTED
    // comes. The count of 1 below shows that the selection map is updated as well.
    grid.SetEditable(false);
    // Without editing the focus cell shows as selected instead of focused; it stays read-only.
    EXPECT_EQ(grid.GetItemState(2, 1), GCS_SELECTED | GCS_READONLY);
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    EXPECT_FALSE(grid.IsCellEditable(2, 1));
    grid.SetEditable(true);
    // Switching back adds GCS_FOCUSED again but does not take the selection away, so the cell does
    // not return to its first state.
    EXPECT_EQ(grid.GetItemState(2, 1), GCS_SELECTED | GCS_FOCUSED | GCS_READONLY);
}

TEST(GridWindow, RedrawSwitch) {
    TestGrid grid(12, 3, 1, 1);
    // The size is set before the window exists. Twelve rows of 10 need 120 pixels and 100 are
    // there, so the vertical range is above 0 from the start.
    grid.resize(200, 100);
    grid.SubclassWindow();
    const int range = grid.GetVScrollRange();
    EXPECT_GT(range, 0);

    grid.SetRedraw(false);
    // Emptied after the switch, so the counter shows what SetRowCount does while redrawing is off.
    grid.ResetRecords();
    grid.SetRowCount(30);
    EXPECT_EQ(grid.invalidations, 0);
    EXPECT_EQ(grid.GetVScrollRange(), range);  // the bars are not recomputed
    // Cell (1, 1) exists, so it is the switch alone that makes both calls answer false.
    EXPECT_FALSE(grid.RepaintCell(1, 1));
    EXPECT_FALSE(grid.RedrawCell(1, 1));

    // Turning the switch on catches up on what was held back: the whole window is repainted and
    // the scroll range now reflects 30 rows instead of 12.
    grid.SetRedraw(true, true);
    EXPECT_TRUE(grid.wholeInvalidated);
    EXPECT_GT(grid.GetVScrollRange(), range);
}
