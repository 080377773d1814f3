// The speaker-position pop-up of a route panel: which positions it shows as held, taken by
// another output, excluded or free; that opening it leaves the speaker table as it was; what a
// choice sends to the view; the real pop-up under the button driven from the keyboard; and the
// texts of both languages.
#include "RoutePanelFixture.h"
#include "controls/skin/BitButton.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "model/SpeakerTypeTable.h"
#include "panels/RoutePanelMessages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace paneltest;

namespace {

using SpeakerPopupTest = RoutePanelTest;

constexpr int kCommand = COutRoute_Dlg::IdFirstPosition;

void ExpectMark(const std::map<int, MenuMark>& shown, int type, bool enabled, bool checked) {
    SCOPED_TRACE(type);
    const auto it = shown.find(kCommand + type);
    ASSERT_NE(it, shown.end());
    EXPECT_EQ(it->second.enabled, enabled);
    EXPECT_EQ(it->second.checked, checked);
}

TEST_F(SpeakerPopupTest, AnOutputWithoutPositionSeesTheTableAsItIs) {
    // Start-up positions: outputs 1-6 front full, rear full and the two subwoofers.
    SpyRoutePanel* spy = MakeSpy(6);
    const SpeakerTypeRecord before = SpeakerTypeTable;
    QTest::mouseClick(spy->PositionButton(), Qt::LeftButton, {}, QPoint(20, 10));
    pump();
    ASSERT_EQ(spy->tracked, 1);
    EXPECT_EQ(SpeakerTypeTable, before);
    ASSERT_EQ(spy->shown.size(), 25u);

    ExpectMark(spy->shown, 0, true, false);    // NULL
    ExpectMark(spy->shown, 6, false, true);    // FL-Full: output 1's
    ExpectMark(spy->shown, 22, false, true);   // L-Subwoofer: output 5's
    ExpectMark(spy->shown, 2, false, false);   // FL-Midrange: excluded by FL-Full
    ExpectMark(spy->shown, 24, false, false);  // Subwoofer: excluded by the two others
    ExpectMark(spy->shown, 19, true, false);   // C-Tweeter: free
    int taken = 0, blocked = 0, free = 0;
    for (int t = 1; t <= 24; ++t) {
        const MenuMark& m = spy->shown[kCommand + t];
        switch (before[static_cast<std::size_t>(t)]) {
            case kSpeakerTaken:
                ++taken;
                EXPECT_TRUE(m.checked && !m.enabled) << t;
                break;
            case kSpeakerBlocked:
                ++blocked;
                EXPECT_TRUE(!m.checked && !m.enabled) << t;
                break;
            default:
                ++free;
                EXPECT_TRUE(!m.checked && m.enabled) << t;
        }
    }
    EXPECT_EQ(taken, 6);
    EXPECT_GT(blocked, 0);
    EXPECT_GT(free, 0);
    EXPECT_TRUE(view->messages.empty());
}

TEST_F(SpeakerPopupTest, TheOutputsOwnPositionIsCheckedAndItsExclusionsAreLifted) {
    // Output 7 drives the full-range centre, which excludes the centre tweeter and woofer.
    ReleaseSpeakerType(0, 6);
    SetChannelSpeakerType(6, 21);
    TakeSpeakerType(21, 6);
    SpyRoutePanel* spy = MakeSpy(6);
    const SpeakerTypeRecord before = SpeakerTypeTable;
    spy->OpenPositionMenu();
    EXPECT_EQ(SpeakerTypeTable, before);
    ExpectMark(spy->shown, 21, true, true);
    // As if output 7 had no position: the other centre roles are open to it.
    ExpectMark(spy->shown, 19, true, false);
    ExpectMark(spy->shown, 20, true, false);
    ExpectMark(spy->shown, 6, false, true);  // FL-Full: output 1's
    ExpectMark(spy->shown, 0, true, false);
    EXPECT_EQ(spy->m_TypeCopy[kSpeakerTypeChannelOffset + 6], 21);

    // Output 8 sees them excluded.
    SpyRoutePanel* other = MakeSpy(7);
    other->OpenPositionMenu();
    ExpectMark(other->shown, 21, false, true);
    ExpectMark(other->shown, 19, false, false);
    ExpectMark(other->shown, 20, false, false);
}

TEST_F(SpeakerPopupTest, AChoiceOtherThanTheOwnPositionGoesToTheView) {
    struct Case {
        int channel;
        int choose;  // position type, -1 closes the pop-up
        bool posted;
    };
    const Case cases[] = {
        {0, 6, false},                 // its own position: nothing
        {0, 19, true},  {0, 0, true},  // NULL for an output that has a position
        {6, 0, false},                 // NULL for an output without one: nothing
        {6, 24, true},  // even a greyed one the menu would not offer is the view's to refuse
        {6, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choose);
        SpyRoutePanel* spy = MakeSpy(c.channel);
        view->clear();
        spy->choose = c.choose < 0 ? 0 : kCommand + c.choose;
        QTest::mouseClick(spy->PositionButton(), Qt::LeftButton, {}, QPoint(20, 10));
        pump();
        const auto posted = view->of(WM_SPEAKER_POSITION);
        ASSERT_EQ(posted.size(), c.posted ? 1u : 0u);
        if (c.posted) {
            EXPECT_EQ(posted[0].wParam, static_cast<platform::WPARAM>(c.channel));
            EXPECT_EQ(posted[0].lParam, c.choose);
        }
    }
}

TEST_F(SpeakerPopupTest, ThePopupUnderTheButtonIsDrivenFromTheKeyboard) {
    COutRoute_Dlg* panel = Panel(5);  // R-Subwoofer
    QMenu* seen = nullptr;
    QPoint seenAt;
    std::map<int, MenuMark> marks;
    auto press = [](Qt::Key key) {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup, key);
        QCoreApplication::processEvents();
    };
    QTimer::singleShot(50, [&] {
        seen = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!seen) return;
        seenAt = seen->pos();
        marks = ReadMenu(*seen);
        // NULL, Front, Rear, Center; into Center; its first item, Tweeter.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right})
            press(key);
        pumpFor(50);
        press(Qt::Key_Return);
    });
    QTest::mouseClick(panel->PositionButton(), Qt::LeftButton, {}, QPoint(20, 10));
    pump();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seenAt, panel->PositionButton()->mapToGlobal(
                          QPoint(0, panel->PositionButton()->height() + 2)));
    ExpectMark(marks, 23, true, true);
    EXPECT_EQ(marks[kCommand + 23].text, "R-Subwoofer");
    const auto posted = view->of(WM_SPEAKER_POSITION);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, 5u);
    EXPECT_EQ(posted[0].lParam, 19);
}

TEST_F(SpeakerPopupTest, ThePopupSpeaksTheInterfaceLanguage) {
    struct Case {
        int chinese;
        const char* top[5];
        const char* tweeter;
    };
    const Case cases[] = {
        {0, {"NULL", "Front", "Rear", "Center", "Subwoofer"}, "Tweeter"},
        {1, {"空", "前置", "后置", "中置", "超低"}, "高频"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chinese);
        // The language switch reloads the shared menu only in the output panel; the pop-up
        // follows the language even before that.
        ChineseUi = c.chinese;
        SpyRoutePanel* spy = MakeSpy(7);
        spy->OpenPositionMenu();
        ASSERT_EQ(spy->shownTitles.size(), 5);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(spy->shownTitles[i], QString::fromUtf8(c.top[i]));
        EXPECT_EQ(spy->shown[kCommand + 19].text, QString::fromUtf8(c.tweeter));
        EXPECT_EQ(SpeakerMenu.menuId, c.chinese ? kSpeakerMenuChinese : kSpeakerMenuEnglish);
    }
}

TEST_F(SpeakerPopupTest, AfterTheViewAssignsThePositionThePanelShowsIt) {
    SpyRoutePanel* spy = MakeSpy(6);
    spy->choose = kCommand + 20;
    spy->OpenPositionMenu();
    pump();
    const auto posted = view->of(WM_SPEAKER_POSITION);
    ASSERT_EQ(posted.size(), 1u);
    // What the view does with it.
    const int output = static_cast<int>(posted[0].wParam);
    ReleaseSpeakerType(GetChannelSpeakerType(output), output);
    SetChannelSpeakerType(output, static_cast<int>(posted[0].lParam));
    TakeSpeakerType(static_cast<int>(posted[0].lParam), output);
    spy->UpdateCaption();
    EXPECT_EQ(spy->PositionButton()->GetWindowText(), "C-Woofer");

    spy->choose = 0;
    spy->OpenPositionMenu();
    ExpectMark(spy->shown, 20, true, true);
    ExpectMark(spy->shown, 21, true, false);  // C-Full: excluded for the others, not for it
    SpyRoutePanel* other = MakeSpy(7);
    other->OpenPositionMenu();
    ExpectMark(other->shown, 20, false, true);
    ExpectMark(other->shown, 21, false, false);
    ExpectMark(other->shown, 19, true, false);
}

}  // namespace
