// The three small link questions: the left/right link dialog, the channel-link dialog and the
// join-group dialog.
#include "controls/skin/ButtonRadio.h"
#include "controls/skin/TransparentStatic.h"
#include "dialogs/All_Link_Dlg.h"
#include "dialogs/CH_Link_Dlg.h"
#include "dialogs/ChangeGroupNum.h"
#include "tests/dialogs/DialogTestSupport.h"

#include <QKeyEvent>

#include <QTest>
#include <QTimer>
#include <array>

using namespace platform;
using dlgtest::LanguageScope;

namespace {

// Tests three small dialogs by driving their child controls and reading back their public fields.
// A test either runs a dialog modally, with the click queued beforehand, or calls create and
// clicks directly, so no event loop is needed. Inputs such as the direction, the pair or the
// enable flags are set before the dialog is created, and the tests expect its texts, checks and
// button states to reflect them. Results come back through the end code and one result field for
// each dialog. A LanguageScope has to be in place before the dialog whose texts are compared is
// created.
CButton* Radio(Dialog& dlg, int id) {
    return qobject_cast<CButton*>(dlg.child(id));
}

// Delivers the key straight to the widget and returns after it was handled, so the dialog needs
// neither focus nor a visible window. Only the press is sent, no release.
void PressKey(QWidget& w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
}

}  // namespace

// ---- left/right link -------------------------------------------------------------------------

TEST(AllLinkDlgTest, OkWithoutTouchingCopiesLeftToRight) {
    LanguageScope english(false);
    CAll_Link_Dlg dlg;
    // The view runs it modally and presses nothing but OK.
    QTimer::singleShot(0, &dlg, [&dlg] { dlg.item(IDOK)->click(); });
    // DoModal blocks until the dialog ends, which is why the click had to be queued first. The
    // radios are still readable afterwards because the dialog object outlives its modal run.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nDirection, 0);
    EXPECT_EQ(Radio(dlg, CAll_Link_Dlg::IdLeftToRight)->GetCheck(), BST_CHECKED);
    EXPECT_EQ(Radio(dlg, CAll_Link_Dlg::IdRightToLeft)->GetCheck(), BST_UNCHECKED);
}

TEST(AllLinkDlgTest, RadioClickCountsAtOnceAndCancelEndsWithCancel) {
    LanguageScope english(false);
    CAll_Link_Dlg dlg;
    ASSERT_TRUE(dlg.create());
    // The direction is read right after the click, without OK: 1 is right to left, 0 is left to
    // right. Clicking back proves that the field follows each click and is not just set once.
    Radio(dlg, CAll_Link_Dlg::IdRightToLeft)->Click();
    EXPECT_EQ(dlg.m_nDirection, 1);
    EXPECT_EQ(Radio(dlg, CAll_Link_Dlg::IdLeftToRight)->GetCheck(), BST_UNCHECKED);
    Radio(dlg, CAll_Link_Dlg::IdLeftToRight)->Click();
    EXPECT_EQ(dlg.m_nDirection, 0);

    dlg.item(IDCANCEL)->click();
    EXPECT_TRUE(dlg.isEnded());
    EXPECT_EQ(dlg.endCode(), IDCANCEL);
}

TEST(AllLinkDlgTest, DirectionSetBeforeOpeningChecksItsRadio) {
    CAll_Link_Dlg dlg;
    // Set before create, because the initial check is taken from this field. No language scope is
    // needed, as no text is compared.
    dlg.m_nDirection = 1;
    ASSERT_TRUE(dlg.create());
    EXPECT_EQ(Radio(dlg, CAll_Link_Dlg::IdRightToLeft)->GetCheck(), BST_CHECKED);
}

TEST(AllLinkDlgTest, TextsFollowTheLanguage) {
    {
        // The inner block ends the English scope and its dialog before the Chinese scope starts,
        // so the two never overlap.
        LanguageScope english(false);
        CAll_Link_Dlg dlg;
        ASSERT_TRUE(dlg.create());
        EXPECT_EQ(dlg.windowTitle(), "Prompting");
        EXPECT_EQ(Radio(dlg, CAll_Link_Dlg::IdLeftToRight)->GetWindowText(),
                  "Copy from left to right");
        EXPECT_EQ(dlg.itemText(IDCANCEL), "Cancel");
        dlgtest::saveScreen(dlg, "linkdlgs_lr_link_en");
    }
    LanguageScope chinese(true);
    CAll_Link_Dlg dlg;
    ASSERT_TRUE(dlg.create());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("提示"));
    auto* label = qobject_cast<CTransparentStatic*>(dlg.child(CAll_Link_Dlg::IdLabel));
    ASSERT_NE(label, nullptr);
    // The comparison is exact, so the line break inside the label text counts too.
    EXPECT_EQ(label->windowTitle(),
              QStringLiteral("联调前需要同步左右通道的数据,\n请选择同步方式"));
    EXPECT_EQ(Radio(dlg, CAll_Link_Dlg::IdLeftToRight)->GetWindowText(),
              QStringLiteral("从左复制到右"));
    EXPECT_EQ(Radio(dlg, CAll_Link_Dlg::IdRightToLeft)->GetWindowText(),
              QStringLiteral("从右复制到左"));
    EXPECT_EQ(dlg.itemText(IDOK), QStringLiteral("确定"));
    EXPECT_EQ(dlg.itemText(IDCANCEL), QStringLiteral("取消"));
    dlgtest::saveScreen(dlg, "linkdlgs_lr_link_cn");
}

// ---- channel link ----------------------------------------------------------------------------

TEST(CHLinkDlgTest, EachPairNamesItsOutputsInBothLanguages) {
    struct Case {
        int pair;
        const char* first;
        const char* second;
        const char* title;
    };
    // Pair p names outputs 2p+1 and 2p+2, so pair 2 gives CH5 and CH6. Trailing spaces are part of
    // the expected texts, and the first text of pair 0 has none. Pairs 3 and -1 show the same
    // radio texts as pair 0, so only the title tells them apart.
    const Case cases[] = {
        {0, "CH1 be applied?", "CH2 be applied? ", "Linking of CH1 and CH2 channel"},
        {1, "CH3 be applied? ", "CH4 be applied? ", "Linking of CH3 and CH4 channel"},
        {2, "CH5 be applied? ", "CH6 be applied? ", "Linking of CH5 and CH6 channel"},
        // Any other pair keeps the template's texts.
        {3, "CH1 be applied?", "CH2 be applied? ", "Link"},
        {-1, "CH1 be applied?", "CH2 be applied? ", "Link"},
    };
    // The expected texts are the same in both passes: this dialog does not follow the language.
    for (bool chinese : {false, true}) {
        LanguageScope language(chinese);
        for (const Case& c : cases) {
            CCH_Link_Dlg dlg;
            dlg.m_nPair = c.pair;
            ASSERT_TRUE(dlg.create());
            EXPECT_EQ(Radio(dlg, CCH_Link_Dlg::IdFirstApplied)->GetWindowText(), c.first);
            EXPECT_EQ(Radio(dlg, CCH_Link_Dlg::IdSecondApplied)->GetWindowText(), c.second);
            EXPECT_EQ(dlg.windowTitle(), c.title) << "pair " << c.pair;
        }
    }
}

TEST(CHLinkDlgTest, PairOneWithoutClickAppliesOutputThree) {
    CCH_Link_Dlg dlg;
    dlg.m_nPair = 1;
    QTimer::singleShot(0, &dlg, [&dlg] { dlg.item(IDOK)->click(); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The field holds the position within the pair, not a channel number: 0 with pair 1 means CH3.
    EXPECT_EQ(dlg.m_nApplied, 0);
    EXPECT_EQ(Radio(dlg, CCH_Link_Dlg::IdFirstApplied)->GetCheck(), BST_CHECKED);
}

TEST(CHLinkDlgTest, ClickOnTheSecondRadioAppliesTheSecondOutput) {
    CCH_Link_Dlg dlg;
    dlg.m_nPair = 2;
    ASSERT_TRUE(dlg.create());
    Radio(dlg, CCH_Link_Dlg::IdSecondApplied)->Click();
    // Position 1 of pair 2 is CH6.
    EXPECT_EQ(dlg.m_nApplied, 1);
    EXPECT_EQ(Radio(dlg, CCH_Link_Dlg::IdFirstApplied)->GetCheck(), BST_UNCHECKED);
    dlgtest::saveScreen(dlg, "linkdlgs_channel_link");
}

// ---- join group ------------------------------------------------------------------------------

namespace {

// Holds a created join-group dialog. Entry 0 of the array is the flag for group 1, entry 3 the one
// for group 4, and all four are stored before create runs.
struct JoinGroupDialog {
    explicit JoinGroupDialog(std::array<int, 4> enabled) {
        dlg.m_bEnable1 = enabled[0];
        dlg.m_bEnable2 = enabled[1];
        dlg.m_bEnable3 = enabled[2];
        dlg.m_bEnable4 = enabled[3];
        // A fatal assertion cannot be used in a constructor, so a failed create is recorded and
        // the test body still runs.
        EXPECT_TRUE(dlg.create());
    }
    CChangeGroupNum dlg;
};

}  // namespace

TEST(ChangeGroupNumTest, OnlyTheEnabledGroupsCanBeChosen) {
    JoinGroupDialog j({0, 1, 0, 0});
    const int ids[] = {CChangeGroupNum::IdGroup1, CChangeGroupNum::IdGroup2,
                       CChangeGroupNum::IdGroup3, CChangeGroupNum::IdGroup4};
    // Index 1 is group 2, the one flag set above.
    for (int n = 0; n < 4; ++n) EXPECT_EQ(j.dlg.item(ids[n])->isEnabled(), n == 1) << n;

    j.dlg.item(CChangeGroupNum::IdGroup1)->click();  // disabled: no click
    // The disabled button has to be tried first: after the click on group 2 the dialog has ended
    // and this check would prove nothing.
    EXPECT_FALSE(j.dlg.isEnded());
    j.dlg.item(CChangeGroupNum::IdGroup2)->click();
    EXPECT_TRUE(j.dlg.isEnded());
    EXPECT_EQ(j.dlg.endCode(), IDOK);
    // Groups count from 1, which leaves 0 to mean that none was chosen.
    EXPECT_EQ(j.dlg.m_nGroup, 2);
}

TEST(ChangeGroupNumTest, EscapeOrTheCloseBoxChooseNothing) {
    {
        JoinGroupDialog j({0, 1, 0, 0});
        PressKey(j.dlg, Qt::Key_Escape);
        EXPECT_TRUE(j.dlg.isEnded());
        EXPECT_EQ(j.dlg.endCode(), IDCANCEL);
        EXPECT_EQ(j.dlg.m_nGroup, 0);
    }
    // With all four groups enabled, the 0 below cannot come from a lack of choices.
    JoinGroupDialog j({1, 1, 1, 1});
    j.dlg.show();
    j.dlg.close();
    EXPECT_TRUE(j.dlg.isEnded());
    EXPECT_EQ(j.dlg.m_nGroup, 0);
}

TEST(ChangeGroupNumTest, EnterChoosesGroupFourOnlyWhileItsButtonIsEnabled) {
    {
        // Groups 1 to 3 are enabled, yet Enter does not fall back to one of them: the dialog stays
        // open.
        JoinGroupDialog j({1, 1, 1, 0});
        PressKey(j.dlg, Qt::Key_Return);
        EXPECT_FALSE(j.dlg.isEnded());
        EXPECT_EQ(j.dlg.m_nGroup, 0);
    }
    JoinGroupDialog j({0, 0, 0, 1});
    PressKey(j.dlg, Qt::Key_Return);
    EXPECT_TRUE(j.dlg.isEnded());
    EXPECT_EQ(j.dlg.endCode(), IDOK);
    EXPECT_EQ(j.dlg.m_nGroup, 4);
}

TEST(ChangeGroupNumTest, TitleAndLabelFollowTheLanguage) {
    {
        LanguageScope english(false);
        JoinGroupDialog j({1, 1, 1, 1});
        EXPECT_EQ(j.dlg.windowTitle(), "Join Group");
        EXPECT_EQ(j.dlg.itemText(CChangeGroupNum::IdLabel),
                  "Please select the group you want to join:");
        EXPECT_EQ(j.dlg.itemText(CChangeGroupNum::IdGroup4), "4");
    }
    LanguageScope chinese(true);
    // The flags do not affect the texts compared here; the mixed pattern shows enabled and
    // disabled buttons side by side in the saved screen.
    JoinGroupDialog j({1, 0, 1, 0});
    EXPECT_EQ(j.dlg.windowTitle(), QStringLiteral("加入联调组"));
    EXPECT_EQ(j.dlg.itemText(CChangeGroupNum::IdLabel), QStringLiteral("请选择要加入的联调组:"));
    dlgtest::saveScreen(j.dlg, "linkdlgs_join_group_cn");
}
