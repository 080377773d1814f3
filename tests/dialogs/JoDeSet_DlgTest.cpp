// The joint-debug dialog: the two lists by mode, moving outputs (with the partner question), the
// restart, and what OK writes into the route panels' masks and tells the output panel.
#include "controls/skin/BitButton.h"
#include "dialogs/JoDeSet_Dlg.h"
#include "dialogs/JointDebugHost.h"
#include "model/LinkGroupTable.h"
#include "model/ParameterImage.h"
#include "platform/ScriptedAnswers.h"
#include "tests/dialogs/DialogTestSupport.h"

#include <QTest>
#include <QTreeWidget>

#include <array>
#include <initializer_list>
#include <mutex>
#include <vector>

using namespace platform;
using dlgtest::LanguageScope;
using Row = CJoDeSet_Dlg::Row;

namespace {

// The view's side: eight route-panel masks, each output alone at first, and the notices for the
// output panel. On a notice it does with the masks what the output panel does with them: every
// output's LinkGroupTable entry becomes its panel's mask.
class FakeViewHost : public CJointDebugHost {
public:
    // Bit n stands for output n, so at first masks[o] is 1 << o: each output is linked only with
    // itself.
    std::array<int, 8> masks{1, 2, 4, 8, 16, 32, 64, 128};
    // The notices in the order they came, as (output, join).
    std::vector<std::pair<int, int>> posted;
    // Counts calls and not changes, so a test can tell a mask rewritten with the same value from
    // one never written.
    int writes = 0;

    // Gives each listed output the same mask: Link({2, 3}) puts 0b1100 into masks[2] and masks[3].
    // Earlier partners are not updated, so the groups of one test must not overlap.
    void Link(std::initializer_list<int> outputs) {
        int mask = 0;
        for (int o : outputs) mask |= 1 << o;
        for (int o : outputs) masks[o] = mask;
    }
    int RouteLinkMask(int output) override { return masks.at(output); }
    void SetRouteLinkMask(int output, int mask) override {
        masks.at(output) = mask;
        ++writes;
    }
    void PostLinkGroupsChanged(int output, int join) override {
        posted.emplace_back(output, join);
        // The table belongs to the shared model and is written under the model's lock. Storing the
        // masks as group values works because linked outputs have equal masks and separate groups
        // have different ones.
        std::lock_guard lock(ModelMutex());
        for (int i = 0; i < 8; ++i) LinkGroupTable.group[i] = masks[i];
    }
};

// Builds expected rows from (group number, channel number). Channel numbers start at 1 while
// outputs start at 0, and the names are the English ones, so this fits only with ChineseUi at 0.
QVector<Row> Rows(std::initializer_list<std::pair<const char*, int>> rows) {
    QVector<Row> out;
    for (const auto& [id, output] : rows) out.append({id, QStringLiteral("Channel%1").arg(output)});
    return out;
}

struct JointDialog {
    // Channel and mode are set before create(), which fills the lists from them. Exactly one of
    // the two mode flags is on.
    JointDialog(FakeViewHost& host, int channel, bool newGroup) : dlg(&host) {
        dlg.m_nChannel = channel;
        dlg.m_bNewGroup = newGroup ? 1 : 0;
        dlg.m_bJoin = newGroup ? 0 : 1;
        EXPECT_TRUE(dlg.create());
        dlg.show();
    }
    QTreeWidget* List(int id) { return dlg.item(id)->widgetAs<QTreeWidget>(); }
    // Clicks the rows of a list as the user does: the first plainly, the others with Ctrl.
    void Click(int listId, std::initializer_list<int> rows) {
        // The rows must exist in the list. Item rectangles are relative to the viewport, so the
        // clicks go there and not to the tree widget. The first, plain click drops any earlier
        // selection, and the Ctrl clicks add to it.
        QTreeWidget* list = List(listId);
        bool first = true;
        for (int r : rows) {
            const QRect at = list->visualItemRect(list->topLevelItem(r));
            QTest::mouseClick(list->viewport(), Qt::LeftButton,
                              first ? Qt::NoModifier : Qt::ControlModifier, at.center());
            first = false;
        }
        dlgtest::pump();
    }
    void Press(int id) { qobject_cast<CBitButton*>(dlg.child(id))->Click(); }
    // Asks whether the control would show along with the dialog, so the result does not depend on
    // the dialog being on screen.
    bool Shown(int id) { return dlg.child(id)->isVisibleTo(&dlg); }

    CJoDeSet_Dlg dlg;
};

class JoDeSetDlgTest : public ::testing::Test {
protected:
    void SetUp() override { ChineseUi = 0; }
    // Scripted answers are shared by all tests; one left over would answer a question in the next
    // test.
    void TearDown() override { ScriptedAnswers::clear(); }
    FakeViewHost host;
};

}  // namespace

TEST_F(JoDeSetDlgTest, NewGroupForALoneOutputListsItAloneOnTheRight) {
    JointDialog j(host, 2, true);
    // Output 2 is Channel3. The two lists number their groups separately, so both start at "1".
    EXPECT_EQ(j.dlg.RightRows(), Rows({{"1", 3}}));
    EXPECT_EQ(j.dlg.LeftRows(),
              Rows({{"1", 1}, {"2", 2}, {"3", 4}, {"4", 5}, {"5", 6}, {"6", 7}, {"7", 8}}));
    EXPECT_TRUE(j.Shown(CJoDeSet_Dlg::IdAdd));
    for (int id : {CJoDeSet_Dlg::IdAddGroup1, CJoDeSet_Dlg::IdAddGroup2, CJoDeSet_Dlg::IdAddGroup3,
                   CJoDeSet_Dlg::IdAddGroup4})
        EXPECT_FALSE(j.Shown(id));
}

TEST_F(JoDeSetDlgTest, NewGroupForALinkedOutputListsItsGroupUnderItsNumber) {
    host.Link({0, 1});
    host.Link({3, 5, 6});
    JointDialog j(host, 5, true);
    // Group records in output order: {0, 1} is 1, {3, 5, 6} is 2.
    EXPECT_EQ(j.dlg.RightRows(), Rows({{"2", 4}, {"2", 6}, {"2", 7}}));
    EXPECT_EQ(j.dlg.LeftRows(), Rows({{"1", 1}, {"2", 2}, {"3", 3}, {"4", 5}, {"5", 8}}));
}

TEST_F(JoDeSetDlgTest, JoinListsTheOtherGroupsSortedAndOffersTheirButtons) {
    // Linked out of order on purpose: the numbers follow the lowest output, making {0, 1} group 1,
    // {2, 3} group 2 and {4, 5} group 3.
    host.Link({4, 5});
    host.Link({0, 1});
    host.Link({2, 3});
    JointDialog j(host, 1, false);
    EXPECT_EQ(j.dlg.LeftRows(), Rows({{"1", 1}, {"2", 2}}));
    EXPECT_EQ(j.dlg.RightRows(), Rows({{"2", 3}, {"2", 4}, {"3", 5}, {"3", 6}}));
    EXPECT_FALSE(j.Shown(CJoDeSet_Dlg::IdAdd));
    // Group 1 is the opened output's own group and group 4 does not exist, so neither gets a
    // button.
    EXPECT_FALSE(j.Shown(CJoDeSet_Dlg::IdAddGroup1));
    EXPECT_TRUE(j.Shown(CJoDeSet_Dlg::IdAddGroup2));
    EXPECT_TRUE(j.Shown(CJoDeSet_Dlg::IdAddGroup3));
    EXPECT_FALSE(j.Shown(CJoDeSet_Dlg::IdAddGroup4));
    // Outputs in no group are not listed at all.
    EXPECT_EQ(j.dlg.LeftRows().size() + j.dlg.RightRows().size(), 6);
}

TEST_F(JoDeSetDlgTest, ListClicksSetTheRowFlagsOfTheClickedList) {
    JointDialog j(host, 0, true);
    j.Click(CJoDeSet_Dlg::IdLeftList, {1, 3});
    EXPECT_EQ(j.dlg.m_bLeftSelected, (std::array<int, 8>{0, 1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(j.dlg.m_bLeftActive, 1);
    j.Click(CJoDeSet_Dlg::IdRightList, {0});
    EXPECT_EQ(j.dlg.m_bRightSelected[0], 1);
    EXPECT_EQ(j.dlg.m_bRightActive, 1);
    EXPECT_EQ(j.dlg.m_bLeftActive, 0);
    // A click on the list's empty part clears its flags.
    QTreeWidget* left = j.List(CJoDeSet_Dlg::IdLeftList);
    // Three pixels above the bottom edge lies below the last row, so the click hits no item.
    QTest::mouseClick(left->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(5, left->viewport()->height() - 3));
    dlgtest::pump();
    EXPECT_EQ(j.dlg.m_bLeftSelected, (std::array<int, 8>{}));
}

TEST_F(JoDeSetDlgTest, AddMovesTheSelectedOutputsIntoTheGroupInOutputOrder) {
    JointDialog j(host, 4, true);
    j.Press(CJoDeSet_Dlg::IdAdd);  // nothing selected: nothing moves
    EXPECT_EQ(j.dlg.m_bChanged, 0);

    // Channel5 is already on the right, so row 5 on the left is Channel7. The rows are clicked in
    // falling order to show that the result is sorted by output and not by click.
    j.Click(CJoDeSet_Dlg::IdLeftList, {5, 0});  // Channel7 and Channel1
    j.Press(CJoDeSet_Dlg::IdAdd);
    EXPECT_EQ(j.dlg.RightRows(), Rows({{"1", 1}, {"1", 5}, {"1", 7}}));
    EXPECT_EQ(j.dlg.LeftRows(), Rows({{"1", 2}, {"2", 3}, {"3", 4}, {"4", 6}, {"5", 8}}));
    EXPECT_EQ(j.dlg.m_bChanged, 1);
    EXPECT_EQ(j.dlg.m_bLeftSelected, (std::array<int, 8>{}));
    EXPECT_TRUE(host.posted.empty());  // nothing is written before OK
    EXPECT_EQ(host.writes, 0);
}

TEST_F(JoDeSetDlgTest, MovingALinkedOutputAsksAboutItsUnselectedPartners) {
    host.Link({1, 2, 3});
    struct Case {
        int answer;
        QVector<Row> right;
    };
    const Case cases[] = {
        {IDYES, Rows({{"1", 1}, {"1", 2}, {"1", 3}, {"1", 4}})},
        {IDNO, Rows({{"1", 1}, {"1", 2}})},
        // Closed without an answer: ">>" moves nothing.
        {IDCANCEL, Rows({{"1", 1}})},
    };
    for (const Case& c : cases) {
        // Nothing is confirmed with OK, so the host's links stay as they were and each answer
        // starts from the same group.
        JointDialog j(host, 0, true);
        j.Click(CJoDeSet_Dlg::IdLeftList, {0});  // Channel2, linked with Channel3 and Channel4
        ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, c.answer);
        j.Press(CJoDeSet_Dlg::IdAdd);
        // No answer left over proves that the question was really asked.
        EXPECT_EQ(ScriptedAnswers::pending(ScriptedAnswers::KindMessageBox), 0);
        EXPECT_EQ(j.dlg.RightRows(), c.right) << "answer " << c.answer;
        EXPECT_EQ(j.dlg.m_bChanged, c.answer == IDCANCEL ? 0 : 1);
        // Outputs 1, 2 and 3 give bits 1 to 3. The mask is remembered whatever the answer, even
        // when nothing moves.
        EXPECT_EQ(j.dlg.m_nSavedMask[1], 0b1110);
    }
}

TEST_F(JoDeSetDlgTest, NoQuestionWhenThePartnersAreSelectedToo) {
    host.Link({1, 2});
    JointDialog j(host, 0, true);
    j.Click(CJoDeSet_Dlg::IdLeftList, {0, 1});
    // This answer is bait: it must still be waiting after the move, which shows that no question
    // came up. TearDown removes it.
    ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, IDCANCEL);
    j.Press(CJoDeSet_Dlg::IdAdd);
    EXPECT_EQ(ScriptedAnswers::pending(ScriptedAnswers::KindMessageBox), 1);
    EXPECT_EQ(j.dlg.RightRows(), Rows({{"1", 1}, {"1", 2}, {"1", 3}}));
}

TEST_F(JoDeSetDlgTest, RestartAfterMovesRestoresTheListsAsOpened) {
    host.Link({0, 1});
    host.Link({2, 3});
    JointDialog j(host, 0, false);
    const QVector<Row> left = j.dlg.LeftRows();
    const QVector<Row> right = j.dlg.RightRows();

    j.Press(CJoDeSet_Dlg::IdRestart);  // nothing moved: nothing happens
    EXPECT_EQ(j.dlg.LeftRows(), left);

    // Row 1 is Channel2; answering no leaves its partner Channel1 behind, so only Channel2 joins
    // group 2.
    j.Click(CJoDeSet_Dlg::IdLeftList, {1});
    ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, IDNO);
    j.Press(CJoDeSet_Dlg::IdAddGroup2);
    EXPECT_EQ(j.dlg.RightRows(), Rows({{"2", 2}, {"2", 3}, {"2", 4}}));
    EXPECT_EQ(j.dlg.m_strGroup, "2");

    j.Press(CJoDeSet_Dlg::IdRestart);
    EXPECT_EQ(j.dlg.LeftRows(), left);
    EXPECT_EQ(j.dlg.RightRows(), right);
    EXPECT_EQ(j.dlg.m_bChanged, 0);
    EXPECT_TRUE(j.dlg.m_strGroup.isEmpty());
    // -1 cannot be a mask of eight outputs, which lies between 0 and 255, so it differs from any
    // remembered link.
    EXPECT_EQ(j.dlg.m_nSavedMask[1], -1);
}

TEST_F(JoDeSetDlgTest, OkInNewGroupModeWritesTheGroupAndTellsTheOutputPanel) {
    host.Link({2, 3});
    JointDialog j(host, 5, true);
    j.Click(CJoDeSet_Dlg::IdLeftList, {0, 2});  // Channel1, Channel3 (linked with Channel4)
    ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, IDNO);
    j.Press(CJoDeSet_Dlg::IdAdd);
    j.Press(IDOK);

    EXPECT_TRUE(j.dlg.isEnded());
    EXPECT_EQ(j.dlg.endCode(), IDOK);
    // Outputs 0, 2 and 5 give 1 + 4 + 32 = 37. Output 3 was linked with output 2 and, left behind,
    // goes back to its own bit, 8.
    const int group = (1 << 0) | (1 << 2) | (1 << 5);
    EXPECT_EQ(host.masks, (std::array<int, 8>{group, 2, group, 8, 16, group, 64, 128}));
    ASSERT_EQ(host.posted.size(), 1u);
    // The notice names the output the dialog was opened for, with join 0 for a new group.
    EXPECT_EQ(host.posted[0], std::make_pair(5, 0));
    // Through the output panel's handler the new group reaches LinkGroupTable: members share
    // one entry, everyone else keeps one of its own.
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 8; ++k) {
            // Two outputs must share an entry when they are the same one or both have their bit in
            // group; all 64 pairs are compared, so a wrong extra link shows up too.
            const bool together = i == k || (((group >> i) & 1) && ((group >> k) & 1));
            EXPECT_EQ(LinkGroupOf(i) == LinkGroupOf(k), together) << i << " " << k;
        }
}

TEST_F(JoDeSetDlgTest, OkInNewGroupModeWithoutMovesStillWritesAndPosts) {
    host.Link({1, 4});
    JointDialog j(host, 4, true);
    j.Press(IDOK);
    EXPECT_TRUE(j.dlg.isEnded());
    // 0b10010 is outputs 1 and 4, the mask they had already; the posted notice is what shows that
    // OK acted without a move.
    EXPECT_EQ(host.masks[1], 0b10010);
    EXPECT_EQ(host.masks[4], 0b10010);
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0], std::make_pair(4, 0));
}

TEST_F(JoDeSetDlgTest, OkInJoinModeWithoutAGroupWritesNothing) {
    host.Link({0, 1});
    JointDialog j(host, 3, false);
    j.Press(IDOK);
    EXPECT_TRUE(j.dlg.isEnded());  // nothing was moved: it closes
    // The write count is checked because masks rewritten with their old values would look
    // untouched.
    EXPECT_EQ(host.writes, 0);
    EXPECT_TRUE(host.posted.empty());
}

TEST_F(JoDeSetDlgTest, OkInJoinModeMovesTheOutputIntoTheChosenGroup) {
    host.Link({0, 6});
    host.Link({2, 3});
    JointDialog j(host, 6, false);
    // Output 6 is opened from group {0, 6}, which is group 1 and therefore not among the targets
    // on the right.
    EXPECT_EQ(j.dlg.LeftRows(), Rows({{"1", 1}, {"2", 7}}));
    j.Click(CJoDeSet_Dlg::IdLeftList, {1});  // Channel7, linked with Channel1
    ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, IDNO);
    j.Press(CJoDeSet_Dlg::IdAddGroup2);
    EXPECT_EQ(j.dlg.RightRows(), Rows({{"2", 3}, {"2", 4}, {"2", 7}}));
    j.Press(IDOK);

    EXPECT_TRUE(j.dlg.isEnded());
    // Output 0 stays behind and leaves output 6; outputs 2, 3 and 6 share one mask.
    EXPECT_EQ(host.masks[0], 0b1);
    // Bits 2, 3 and 6 give 4 + 8 + 64 = 76; the old members get the new mask as well as the output
    // that joins them.
    EXPECT_EQ(host.masks[2], 0b1001100);
    EXPECT_EQ(host.masks[3], 0b1001100);
    EXPECT_EQ(host.masks[6], 0b1001100);
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0], std::make_pair(2, 1));  // the first member of group 2's record
    // Checked in the table as well as in the masks, since the move counts only once the notice has
    // been handled.
    EXPECT_EQ(LinkGroupOf(6), LinkGroupOf(2));
    EXPECT_NE(LinkGroupOf(0), LinkGroupOf(6));
}

TEST_F(JoDeSetDlgTest, TextsFollowTheLanguage) {
    host.Link({0, 1});
    {
        // The inner block destroys the English dialog before the language changes for the second
        // one.
        JointDialog j(host, 0, true);
        EXPECT_EQ(j.dlg.windowTitle(), "Joint Debug Settings");
        EXPECT_EQ(j.List(CJoDeSet_Dlg::IdLeftList)->headerItem()->text(1), "Channel Name:");
        dlgtest::saveScreen(j.dlg, "linkdlgs_joint_debug_en");
    }
    LanguageScope chinese(true);
    // Join mode lists only other groups on the right, so a second group is needed to have a
    // channel name to check there.
    host.Link({2, 3});
    JointDialog j(host, 0, false);
    EXPECT_EQ(j.dlg.windowTitle(), QStringLiteral("联调设置"));
    EXPECT_EQ(j.List(CJoDeSet_Dlg::IdRightList)->headerItem()->text(1), QStringLiteral("通道名:"));
    EXPECT_EQ(j.dlg.RightRows().front().name, QStringLiteral("通道3"));
    // The name carries the channel number counted from 1, and the result is the output counted
    // from 0: 3 gives 2.
    EXPECT_EQ(CJoDeSet_Dlg::OutputOfName(QStringLiteral("通道3")), 2);
    EXPECT_EQ(qobject_cast<CBitButton*>(j.dlg.child(IDOK))->GetWindowText(),
              QStringLiteral("确定"));
    dlgtest::saveScreen(j.dlg, "linkdlgs_joint_debug_cn");
}
