// The popup's list: entries and groups, the remembered index, fonts and item height, keyboard and
// mouse selection with their LBN_SELCHANGE notices, scrolling and the look of its entries.
#include "controls/skin/DropList.h"

#include "SlidersTestSupport.h"
#include "controls/value/GestureCut.h"
#include "platform/DialogItem.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QTest>

using namespace platform;

namespace {

// Exercises a CDropList placed straight into a RecordingParent, without the button or the popup
// window. The fixture fixes the item height at 14 and the list height at 131, and the row numbers
// and pixel positions in the tests follow from these. Entries are added or removed and then read
// back as texts, records and selection, while the input tests also count the WM_COMMAND messages
// reaching the parent. In those messages wParam holds the list's id in the low word and
// LBN_SELCHANGE in the high word. Selection by key or click is announced; the selection made while
// adding entries and the highlight under the mouse are not.
constexpr WPARAM SelChange = MAKEWPARAM(CDropList::ListId, LBN_SELCHANGE);

class DropListTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent.resize(200, 200);
        list = new CDropList(&parent);
        list->setGeometry(10, 10, 120, 131);
        font = makeFont("Arial", 14);
        // The list hands this same pointer back from ItemFont(), so the font must be a member and
        // not a local of SetUp. As the first font set, it also decides the item height for the
        // whole test.
        list->SetFont(&font, 14);
    }

    void fill(int n) {
        for (int i = 0; i < n; ++i) list->AddString(QStringLiteral("Item %1").arg(i));
    }

    int notices() const { return parent.count(WM_COMMAND); }

    RecordingParent parent;
    CDropList* list = nullptr;
    QFont font;
};

TEST_F(DropListTest, AddingOpensTheFirstGroupAndSelectsTheRememberedIndexAtTheSecondEntry) {
    EXPECT_EQ(list->AddString("Ms"), 0);
    EXPECT_EQ(list->GroupCount(), 1);
    EXPECT_EQ(list->GetCurSel(), -1);
    // The remembered index is applied when the second entry arrives: the selection is still -1
    // after "Ms" and becomes 0 with "Cm".
    list->SetSelIndex(0);
    EXPECT_EQ(list->AddString("Cm"), 1);
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_EQ(list->AddString("Inch"), 2);
    EXPECT_EQ(list->GroupCount(), 1);
    EXPECT_EQ(list->GetText(2), "Inch");
    ASSERT_NE(list->GetItem(2), nullptr);
    EXPECT_EQ(list->GetItem(2)->heading, 0);
    EXPECT_EQ(list->GetItem(2)->textColor, RGB(255, 255, 255));
    EXPECT_EQ(list->GetItem(3), nullptr);
    EXPECT_EQ(list->GetText(-1), QString());

    // A remembered index the list cannot hold yet selects nothing.
    list->ResetContent();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GroupCount(), 0);
    // ResetContent drops entries and groups but keeps the remembered index, so a refilled list can
    // select the same entry again.
    EXPECT_EQ(list->GetSelIndex(), 0);
    list->SetSelIndex(2);
    fill(3);
    // When the second entry arrives the valid indexes are 0 and 1, so 2 is refused, and the third
    // entry does not try again although 2 would then fit.
    EXPECT_EQ(list->GetCurSel(), -1);
}

TEST_F(DropListTest, GroupsHaveHeadingsAndDeletingAHeadingTakesItsGroup) {
    EXPECT_EQ(list->AddGroupItem("Low", 1, RGB(200, 200, 0), RGB(0, 0, 0)), 0);
    EXPECT_EQ(list->GroupCount(), 1);
    // The first entry given for a new group number becomes its heading; later entries with that
    // number are ordinary ones with heading 0.
    EXPECT_EQ(list->GetItem(0)->heading, 1);
    EXPECT_EQ(list->AddGroupItem("a", 1, RGB(1, 2, 3), RGB(4, 5, 6)), 1);
    EXPECT_EQ(list->GetItem(1)->heading, 0);
    EXPECT_EQ(list->GetItem(1)->highlightTextColor, RGB(4, 5, 6));
    EXPECT_EQ(list->AddGroupItem("b", 1, RGB(1, 2, 3), RGB(4, 5, 6)), 2);
    // With one group open, 1 adds to it and 2 would open the next. 4 is neither, so nothing is
    // added and "High" below still gets index 3.
    EXPECT_EQ(list->AddGroupItem("skipped", 4, RGB(1, 2, 3), RGB(4, 5, 6)), -1);
    EXPECT_EQ(list->AddGroupItem("High", 2, RGB(0, 200, 200), RGB(0, 0, 0)), 3);
    EXPECT_EQ(list->AddGroupItem("c", 2, RGB(1, 2, 3), RGB(4, 5, 6)), 4);
    EXPECT_EQ(list->GroupCount(), 2);

    // Five entries are present, so 0 to 4 are valid. Indexes on either side give LB_ERR and change
    // nothing.
    EXPECT_EQ(list->DeleteString(7), CDropList::LB_ERR);
    EXPECT_EQ(list->DeleteString(-1), CDropList::LB_ERR);
    // The first heading goes with "a" and "b", up to the next heading.
    EXPECT_EQ(list->DeleteString(0), 2);
    // Five entries less the heading and its two members leave 2, the value DeleteString returned.
    // It reports the remaining count, not the deleted index.
    EXPECT_EQ(list->GroupCount(), 1);
    EXPECT_EQ(list->GetText(0), "High");
    EXPECT_EQ(list->GetItem(0)->heading, 1);
    // An ordinary entry goes alone.
    EXPECT_EQ(list->DeleteString(1), 1);
    EXPECT_EQ(list->GetText(0), "High");
}

TEST_F(DropListTest, InsertKeepsRecordsAlongsideTheirTexts) {
    fill(2);
    // fill() has already opened group 1 through AddString, so a new heading must come in as group
    // 2.
    list->AddGroupItem("Head", 2, RGB(9, 9, 9), RGB(9, 9, 9));
    EXPECT_EQ(list->InsertString(9, "far"), CDropList::LB_ERR);
    EXPECT_EQ(list->InsertString(0, "first"), 0);
    EXPECT_EQ(list->GetText(3), "Head");
    // heading is a flag and not the group number: "Head" opened group 2 and still carries 1. Its
    // record moved from index 2 to 3 together with its text.
    EXPECT_EQ(list->GetItem(3)->heading, 1);
    EXPECT_EQ(list->GetItem(0)->heading, 0);
    // -1 appends. Four entries take indexes 0 to 3 by now, so the new one gets 4. An index past
    // the end, like 9 above, is refused instead of being clipped.
    EXPECT_EQ(list->InsertString(-1, "last"), 4);
    EXPECT_EQ(list->GetCurSel(), 1) << "the selected entry moved down with the insert";
}

TEST_F(DropListTest, OnlyTheFirstFontCountsAndSetsTheItemHeight) {
    EXPECT_EQ(list->GetItemHeight(), 14);
    EXPECT_EQ(list->ItemFont(), &font);
    const QFont big = makeFont("Arial", 24);
    list->SetFont(&big, 24);
    // The second SetFont is ignored as a whole; taking just its height or just its font would
    // leave text and rows that do not match.
    EXPECT_EQ(list->GetItemHeight(), 14);
    EXPECT_EQ(list->ItemFont(), &font);

    CDropList fresh(&parent);
    EXPECT_EQ(fresh.GetItemHeight(), CDropList::DefaultItemHeight);
}

TEST_F(DropListTest, NavigationKeysSelectAndNotifyOnlyWhenTheSelectionMoves) {
    fill(20);
    ASSERT_TRUE(showActive(&parent));
    list->setFocus();
    ASSERT_EQ(list->GetCurSel(), 0);
    // 131 / 14 gives 9 whole rows with 5 pixels over. Twenty entries do not fit, hence the scroll
    // bar.
    ASSERT_EQ(list->VisibleRows(), 9);
    EXPECT_TRUE(list->IsScrollBarVisible());

    struct Case {
        Qt::Key key;
        int sel;
    };
    // The cases form a chain, each starting where the one before ended, so their order matters. A
    // page is one row less than the 9 visible ones: PageUp goes from 19 to 11 and PageDown from 0
    // to 8.
    const Case cases[] = {{Qt::Key_Down, 1}, {Qt::Key_End, 19}, {Qt::Key_PageUp, 11},
                          {Qt::Key_Up, 10},  {Qt::Key_Home, 0}, {Qt::Key_PageDown, 8}};
    for (const Case& c : cases) {
        parent.clear();
        QTest::keyClick(list, c.key);
        EXPECT_EQ(list->GetCurSel(), c.sel);
        ASSERT_EQ(notices(), 1);
        EXPECT_EQ(parent.of(WM_COMMAND)[0].wParam, SelChange);
        // A choice by key has no pointer position; a mouse click does store one.
        EXPECT_FALSE(list->SelectionPointer().has_value());
        // The selection stays in view.
        EXPECT_GE(c.sel, list->GetTopIndex());
        EXPECT_LT(c.sel, list->GetTopIndex() + list->VisibleRows());
    }
    // The chain ended at 8, so this first Home does move and notify. It runs before clear(), which
    // leaves the next two keys with nowhere to go.
    QTest::keyClick(list, Qt::Key_Home);
    parent.clear();
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(notices(), 0) << "nothing moved";
    // A letter selects the next entry that starts with it.
    list->SetCurSel(0);
    // Inserting behind the selected entry 0 leaves the selection alone. The other texts start with
    // "Item", so Z has a single match.
    list->InsertString(5, "Zed");
    QTest::keyClick(list, Qt::Key_Z);
    EXPECT_EQ(list->GetCurSel(), 5);
    EXPECT_EQ(notices(), 1);
}

// An arrow key held on the list steps by its repeats. Whatever takes the input while it is held
// (the window disabled, the list hidden, a modal box over the window, a transfer's hold taking the
// window) stops it: its further repeats choose nothing until the key is pressed again.
TEST_F(DropListTest, AKeyHeldAcrossACutStepsAgainOnlyWhenPressedAfresh) {
    enum class Cut { Disabled, Hidden, ModalBox, HoldsTheWindow };
    fill(20);
    ASSERT_TRUE(showActive(&parent));
    // The events are built by hand because the auto-repeat flag is needed. No release is ever
    // sent, so a fresh press differs from the held key only by its missing repeat flag.
    auto down = [&](bool repeat) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(list, &e);
    };
    for (const Cut cut : {Cut::Disabled, Cut::Hidden, Cut::ModalBox, Cut::HoldsTheWindow}) {
        SCOPED_TRACE(static_cast<int>(cut));
        // Each round starts from 2: the press steps to 3 and the repeat to 4, with one notice for
        // each step.
        list->SetCurSel(2);
        list->setFocus();
        parent.clear();
        down(false);
        down(true);
        ASSERT_EQ(list->GetCurSel(), 4);
        ASSERT_EQ(notices(), 2);

        // Built in every round but shown only for the modal case. Being local, it is gone before
        // the next cut is tried.
        QDialog box(&parent);
        switch (cut) {
            case Cut::Disabled:
                parent.setEnabled(false);
                break;
            case Cut::Hidden:
                list->hide();
                break;
            case Cut::ModalBox:
                box.setModal(true);
                box.show();
                break;
            case Cut::HoldsTheWindow:
                CGestureCut::CutWindow(&parent);
                break;
        }
        box.hide();
        // Whichever cut was made, the list is enabled, visible and focused again from here on. If
        // the repeats below choose nothing, it is because the list remembers the cut, not because
        // it still cannot take input.
        parent.setEnabled(true);
        list->show();
        list->setFocus();
        parent.clear();
        down(true);
        down(true);
        EXPECT_EQ(list->GetCurSel(), 4) << "the repeats of a key held across the cut stepped";
        EXPECT_EQ(notices(), 0);
        down(false);
        down(true);
        EXPECT_EQ(list->GetCurSel(), 6) << "a fresh press steps again, and so do its repeats";
        EXPECT_EQ(notices(), 2);
    }
}

TEST_F(DropListTest, TheHighlightFollowsTheMouseAndAClickNotifiesOnRelease) {
    fill(5);
    ASSERT_TRUE(showActive(&parent));
    const QPoint third = list->GetItemRect(2).toQRect().center();
    QTest::mouseMove(list, third);
    EXPECT_EQ(list->GetCurSel(), 2);
    // Moving the mouse changes the highlight silently; otherwise merely passing over an entry
    // would look like a choice.
    EXPECT_EQ(notices(), 0);

    QTest::mousePress(list, Qt::LeftButton, {}, third);
    EXPECT_EQ(notices(), 0);
    QTest::mouseRelease(list, Qt::LeftButton, {}, third);
    // Hovering has already selected this entry, so a notice sent only on a change, as with the
    // keys, would never report a click.
    ASSERT_EQ(notices(), 1) << "also for the entry already selected";
    ASSERT_TRUE(list->SelectionPointer().has_value());
    EXPECT_EQ(*list->SelectionPointer(), list->mapToGlobal(third));

    // Five rows of 14 end at y 70. The point at 73 is still inside the list but on no entry, and
    // it must not be rounded to the last one.
    EXPECT_EQ(list->ItemFromPoint(QPoint(5, 5 * 14 + 3)), -1) << "below the last entry";
}

TEST_F(DropListTest, EntriesAreDarkAndTheSelectedOneTeal) {
    fill(4);
    list->SetCurSel(1);
    list->AddGroupItem("Head", 2, RGB(255, 200, 0), RGB(255, 255, 255));
    const QImage shot = list->grab().toImage();
    // Samples column 2 at mid-height of a row: row 1 gives y 21. The mask drops the alpha byte so
    // that only the colours are compared.
    const auto at = [&](int row) { return shot.pixel(2, row * 14 + 7) & 0xFFFFFF; };
    EXPECT_EQ(at(0), toQColor(CDropList::BackgroundColor).rgb() & 0xFFFFFF);
    EXPECT_EQ(at(1), toQColor(CDropList::DefaultHighlightColor).rgb() & 0xFFFFFF);
    // With the heading there are five rows, ending at y 70, so y 120 checks the empty area below
    // them.
    EXPECT_EQ(shot.pixel(2, 120) & 0xFFFFFF, toQColor(CDropList::BackgroundColor).rgb() & 0xFFFFFF);

    // A selected heading keeps the plain background; its rule runs after the text.
    list->SetCurSel(4);
    const QImage heading = list->grab().toImage();
    EXPECT_EQ(heading.pixel(2, 4 * 14 + 7) & 0xFFFFFF,
              toQColor(CDropList::BackgroundColor).rgb() & 0xFFFFFF);
    // Counts pixels in the heading's own text colour over the 28 columns right of its short word.
    // More than 20 can only come from a line, and its exact end stays free.
    int ruled = 0;
    for (int y = 4 * 14; y < 5 * 14; ++y)
        for (int x = 90; x < 118; ++x)
            if ((heading.pixel(x, y) & 0xFFFFFF) == (qRgb(255, 200, 0) & 0xFFFFFF)) ++ruled;
    EXPECT_GT(ruled, 20);

    list->SetHighlightColor(RGB(200, 0, 0));
    list->SetCurSel(0);
    EXPECT_EQ(list->grab().toImage().pixel(2, 7) & 0xFFFFFF, qRgb(200, 0, 0) & 0xFFFFFF);
}

}  // namespace
