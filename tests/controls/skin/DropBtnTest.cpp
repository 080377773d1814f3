// The drop-down button: set-up and colours, the popup always below the button and at most 100
// pixels high, choices with and without caption update, hover, and its painted face.
#include "controls/skin/DropBtn.h"

#include "SlidersTestSupport.h"
#include "controls/skin/ControlMessages.h"
#include "controls/skin/DropList.h"
#include "controls/skin/DropWnd.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>

using namespace platform;

namespace {

// Drives a CDropBtn inside a RecordingParent and checks its state, the popup's place, the messages
// sent to the parent and the painted pixels. A test usually fills the list, opens the popup
// through open(), picks an entry with a simulated click, and then reads the caption, the list's
// index or the recorded messages. Posted messages have to be pumped between the click and the
// check. The list and popup belong to one button for the whole test, so a later step sees what an
// earlier one left behind.
constexpr int ButtonId = 3000;
constexpr int NotifyId = 3100;

class DropBtnTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent.setGeometry(100, 100, 300, 200);
        button = new CDropBtn(&parent);
        ASSERT_TRUE(button->Create("Pick", BS_OWNERDRAW | WS_VISIBLE, QRect(10, 10, 120, 22),
                                   &parent, ButtonId));
        // The empty rectangle leaves the button where Create put it: the popup test still finds
        // the width of 120. Choices are later reported under NotifyId, not ButtonId.
        ASSERT_TRUE(button->Setup("ignored", QRect(), &parent, NotifyId));
        ASSERT_TRUE(showActive(&parent));
        pumpPosted();
        // Comes last, after the posted messages have run, so that exact comparisons of the
        // recorded messages start from an empty record.
        parent.clear();
    }

    void TearDown() override {
        // A failed ASSERT or a test that ends with the list open leaves the popup showing, so it
        // is closed here while the button still exists.
        if (button->GetDropWnd()->isVisible()) button->GetDropWnd()->HidePopup();
    }

    void fill(int n) {
        // Emptying first makes n the exact entry count even when one test fills the list several
        // times.
        button->GetDropList()->ResetContent();
        for (int i = 0; i < n; ++i)
            button->GetDropList()->AddString(QStringLiteral("Entry %1").arg(i));
    }
    void open() {
        systemClick(button, QPoint(5, 5));
        pumpPosted();
    }
    // QRect::bottom() is top + height - 1, so a popup placed there covers the button's last pixel
    // row: for a button at y 110 with height 22 it starts at 131, not 132.
    QRect onScreen() const { return QRect(button->mapToGlobal(QPoint(0, 0)), button->size()); }

    RecordingParent parent;
    CDropBtn* button = nullptr;
};

TEST_F(DropBtnTest, SetupGivesDefaultColoursAndItsOwnFont) {
    EXPECT_EQ(button->GetNormalColor(), RGB(255, 217, 205));
    EXPECT_EQ(button->GetHoverColor(), RGB(233, 229, 255));
    EXPECT_EQ(button->GetArrowColor(), RGB(0, 255, 0));
    EXPECT_EQ(button->GetDropList()->GetItemHeight(), CDropBtn::OwnFontHeight);

    CDropBtn coloured(&parent);
    coloured.Create("", BS_OWNERDRAW, QRect(0, 0, 50, 20), &parent, 1);
    ASSERT_TRUE(coloured.Setup("", QRect(), &parent, 7, RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9)));
    EXPECT_EQ(coloured.GetNormalColor(), RGB(1, 2, 3));
    EXPECT_EQ(coloured.GetHoverColor(), RGB(4, 5, 6));
    EXPECT_EQ(coloured.GetArrowColor(), RGB(7, 8, 9));
    // The default normal colour brings the default hover colour with it.
    CDropBtn half(&parent);
    half.Create("", BS_OWNERDRAW, QRect(0, 0, 50, 20), &parent, 2);
    ASSERT_TRUE(half.Setup("", QRect(), &parent, 8, CDropBtn::Default, RGB(4, 5, 6)));
    EXPECT_EQ(half.GetHoverColor(), RGB(233, 229, 255));
}

TEST_F(DropBtnTest, ThePopupIsAtMostOneHundredPixelsHighAndAlwaysBelow) {
    // 15-pixel entries: 6 make 90 + 1 pixels, 7 or more the 100-pixel maximum + 1.
    const std::pair<int, int> cases[] = {{6, 91}, {7, 101}, {20, 101}, {0, 101}, {1, 16}};
    for (auto [entries, height] : cases) {
        SCOPED_TRACE(entries);
        fill(entries);
        open();
        ASSERT_TRUE(button->GetDropWnd()->isVisible());
        const QRect b = onScreen();
        EXPECT_EQ(button->GetDropWnd()->geometry(), QRect(b.left(), b.bottom(), 120, height));
        // 6 entries need 90 pixels of 91 and get no bar; 7 need 105 of 101 and do. An empty list
        // gets the full height and no bar.
        EXPECT_EQ(button->GetDropList()->IsScrollBarVisible(), entries * 15 > height);
        // Closing here makes the visibility check of the next round prove that its own click
        // opened the popup.
        button->GetDropWnd()->HidePopup();
    }

    // Near the bottom of the screen it still opens downward.
    const QRect work = button->screen()->availableGeometry();
    // The button's last row is 31 pixels below the parent's top, so fewer than 10 pixels of the
    // work area remain under it, far too few for a popup of 101.
    parent.move(100, work.bottom() - 40);
    pumpPosted();
    fill(7);
    open();
    EXPECT_EQ(button->GetDropWnd()->geometry().top(), onScreen().bottom());
    EXPECT_GT(button->GetDropWnd()->geometry().bottom(), work.bottom());
}

TEST_F(DropBtnTest, AChoiceIsReportedAndBecomesTheCaptionUnlessSwitchedOff) {
    fill(5);
    open();
    CDropList* list = button->GetDropList();
    QPoint at = list->GetItemRect(3).toQRect().center();
    QTest::mouseMove(list, at);
    systemClick(list, at);
    pumpPosted();
    EXPECT_FALSE(button->GetDropWnd()->isVisible());
    EXPECT_EQ(button->GetWindowText(), "Entry 3");
    EXPECT_EQ(list->GetSelIndex(), 3);
    // Comparing the whole vector also proves that one click gives exactly one message.
    EXPECT_EQ(parent.of(WM_DROPLIST_SELECT),
              (std::vector<RecordedMessage>{{WM_DROPLIST_SELECT, NotifyId, 3}}));

    // Without this the comparison below would also find the message of the first choice.
    parent.clear();
    button->SetUpdateCaption(false);
    open();
    at = list->GetItemRect(1).toQRect().center();
    QTest::mouseMove(list, at);
    systemClick(list, at);
    pumpPosted();
    EXPECT_EQ(button->GetWindowText(), "Entry 3");
    EXPECT_EQ(parent.of(WM_DROPLIST_SELECT),
              (std::vector<RecordedMessage>{{WM_DROPLIST_SELECT, NotifyId, 1}}));
}

TEST_F(DropBtnTest, HoverColoursTheFaceAndTheListStaysWhileThePointerIsOnIt) {
    const QImage plain = button->grab().toImage();
    EXPECT_EQ(plain.pixelColor(40, 3), toQColor(RGB(255, 217, 205)));
    EXPECT_EQ(plain.pixelColor(0, 0), QColor(Qt::black)) << "the thin black border";
    int arrow = 0;
    // Columns 100 to 119 are the last 20 of the button. A low count of pure green pixels is
    // enough, which leaves the arrow's exact shape free.
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 100; x < plain.width(); ++x)
            if (plain.pixelColor(x, y) == QColor(0, 255, 0)) ++arrow;
    EXPECT_GT(arrow, 5) << "the green arrow at the right end";

    QTest::mouseMove(button, QPoint(40, 10));
    EXPECT_TRUE(button->GetHover());
    EXPECT_EQ(button->grab().toImage().pixelColor(40, 3), toQColor(RGB(233, 229, 255)));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->GetHover());

    fill(5);
    open();
    ASSERT_TRUE(button->GetDropWnd()->isVisible());
    // The pointer is now on the list and off the button; this must neither close the popup nor
    // count as a choice.
    QTest::mouseMove(button->GetDropList(), QPoint(20, 20));
    EXPECT_TRUE(button->GetDropWnd()->isVisible());
    EXPECT_EQ(parent.count(WM_DROPLIST_SELECT), 0);
}

}  // namespace
