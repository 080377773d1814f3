// Link groups on the route panels: the mask model's leave and dissolve (and the joint-debug
// dialog it opens), the mask-form queries, and the link button's state machine driven by real
// presses, double clicks and right clicks: group numbers, the bookkeeping, the copy from the
// group's source, the selection of a leading output, byte 287 of the output block and the change
// scan that carries it to the processor.
#include "RoutePanelFixture.h"
#include "controls/skin/BitButton.h"
#include "model/DataDefine.h"
#include "model/DeviceFrame.h"
#include "model/DeviceOnline.h"
#include "model/KTV_OutData.h"
#include "model/LinkGroupTable.h"
#include "model/ParameterImage.h"
#include "model/SendData.h"
#include "panels/LinkBookkeeping.h"
#include "tests/support/TimerTicks.h"

#include <gtest/gtest.h>

#include <QTest>

#include <mutex>

using namespace paneltest;

namespace {

class LinkGroupTest : public RoutePanelTest {
protected:
    CBitButton* Link(int i) {
        CBitButton* b = Panel(i)->LinkButton();
        if (!b->isVisible()) {
            // The template keeps it hidden and disabled below the panel; brought up to be used.
            b->setEnabled(true);
            b->move(74, 24);
            b->show();
            b->raise();
            pump();
        }
        return b;
    }
    // A left press held past the press report's delay: the report's timer has ticked.
    void Press(int i) {
        CBitButton* b = Link(i);
        testsupport::TimerTicks ticks(b);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(ticks.waitFor(1));
        pump();
    }
    void DoubleClick(int i) {
        CBitButton* b = Link(i);
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseDClick(b, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
        pumpFor(320);
        pump();
    }
    void RightClick(int i) {
        QTest::mouseClick(Link(i), Qt::RightButton, {}, QPoint(5, 5));
        pump();
    }
    static int Entry(int i) { return LinkGroupOf(i); }
    static bool Linked(int a, int b) { return LinkGroupOf(a) == LinkGroupOf(b); }
    static int Byte287(int i) {
        std::lock_guard<std::recursive_mutex> lock(ModelMutex());
        return CurrentImage.outputs[i].limiterZero[1];
    }
    int Checked(int i) { return Panel(i)->GetChecked(); }
    int LinkChecked(int i) { return Panel(i)->LinkButton()->GetCheck(); }
    void SetEntry(int i, int value) {
        std::lock_guard<std::recursive_mutex> lock(ModelMutex());
        LinkGroupTable.group[static_cast<std::size_t>(i)] = value;
    }
    // Which pairs of outputs are linked.
    static std::vector<bool> Pairs() {
        std::vector<bool> out;
        for (int a = 0; a < 8; ++a)
            for (int b = a + 1; b < 8; ++b) out.push_back(Linked(a, b));
        return out;
    }
    // Byte 287 of the limiter-unit frame the change scan sends for an output, -1 when none.
    int ScannedLinkByte(int output) {
        for (int n = 0; n < 200; ++n) {
            const auto item = data->SendNextChange();
            if (!item) break;
            const auto f = item->Frame();
            if (f.size() < 22) continue;
            if (f[7] == BlockSystem && f[8] == StatusPollCommand) break;
            if (f[7] == 4 && f[8] == output && f[9] == OutputLimiterUnit) return f[14 + 7];
        }
        return -1;
    }
    CLinkBookkeeping& Book() { return view->book; }
};

// ---- the link button ------------------------------------------------------------------------

TEST_F(LinkGroupTest, ARightClickOnAnUncheckedLinkButtonDoesNothing) {
    const auto entries = LinkGroupTable.group;
    RightClick(3);
    EXPECT_EQ(LinkGroupTable.group, entries);
    EXPECT_EQ(LinkChecked(3), 0);
    EXPECT_EQ(Byte287(3), 0);
    EXPECT_EQ(Book().m_LinkGroupUsed, (std::array<int, 8>{}));
    EXPECT_TRUE(view->calls.isEmpty());
    EXPECT_EQ(Panel(3)->m_nClickKind, 0);
}

TEST_F(LinkGroupTest, TwoPressesOnFreeOutputsStartAGroupAndTheSecondTakesTheFirstsSettings) {
    DeviceOnline = 1;
    Press(2);
    EXPECT_EQ(LinkChecked(2), 1);
    EXPECT_EQ(Panel(2)->m_nClickKind, 1);
    EXPECT_EQ(Entry(2), LinkButtonGroupEntry(0));
    EXPECT_EQ(Byte287(2), 1);  // group number 1
    Link(2)->repaint();
    EXPECT_EQ(Link(2)->GetShownBitmap(), 1028);  // "L1"
    EXPECT_EQ(LinkForming, 1);
    EXPECT_EQ(LinkLeader, 2);
    EXPECT_EQ(Book().m_LinkGroupUsed[0], 1);
    EXPECT_EQ(Book().m_LinkGroupCount[0], 1);
    EXPECT_EQ(Book().m_LinkGroupMembers[0], 1 << 2);
    // Group number 1 is not output 1's entry: output 3 starts no link with output 2.
    for (int other = 0; other < 8; ++other)
        if (other != 2) EXPECT_FALSE(Linked(2, other)) << other;
    EXPECT_TRUE(view->calls.isEmpty());
    EXPECT_EQ(CurrentOutputIndex, 0);

    Press(3);
    EXPECT_EQ(LinkChecked(3), 1);
    EXPECT_TRUE(Linked(2, 3));
    EXPECT_EQ(Byte287(3), 1);
    EXPECT_EQ(view->calls, QStringList({"SwitchGroupOutputs 2 1", "CopyOutputChannel 2 3",
                                        "SwitchGroupOutputs 2 0", "SyncLinkedRoutePanels 2 257",
                                        "RedrawResponseGraph"}));
    EXPECT_EQ(LinkGroupsChanged, 1);
    EXPECT_EQ(Book().m_LinkGroupCount[0], 2);
    EXPECT_EQ(Book().m_LinkGroupMembers[0], (1 << 2) | (1 << 3));
    EXPECT_EQ(Book().m_LinkChannel[3].group, 0);

    // Online, the group number reaches the processor with the limiter unit.
    EXPECT_EQ(data->GetOutput(2)->IsLimiterChanged(), 1);
    EXPECT_EQ(ScannedLinkByte(2), 1);
}

TEST_F(LinkGroupTest, OfflineTheImageTakesTheGroupButNoUnitIsMarked) {
    Press(4);
    EXPECT_EQ(Byte287(4), 1);
    EXPECT_EQ(data->GetOutput(4)->IsLimiterChanged(), 0);
}

TEST_F(LinkGroupTest, AnOutputThatSteppedOutRejoinsUnlessItWasEdited) {
    Press(2);
    Press(3);
    view->clear();

    // A press on a member steps it out: unlinked, still remembered as a member.
    Press(3);
    EXPECT_EQ(LinkChecked(3), 0);
    EXPECT_FALSE(Linked(2, 3));
    EXPECT_EQ(Byte287(3), 0);
    EXPECT_EQ(Book().m_LinkChannel[3].suspended, 1);
    EXPECT_EQ(Book().m_LinkGroupCount[0], 1);
    EXPECT_EQ(Book().m_LinkGroupMembers[0], (1 << 2) | (1 << 3));
    EXPECT_EQ(LinkForming, 0);

    // Not edited since: the next press rejoins, from the group's active member.
    Press(3);
    EXPECT_TRUE(Linked(2, 3));
    EXPECT_EQ(Byte287(3), 1);
    EXPECT_TRUE(view->calls.contains("CopyOutputChannel 2 3"));
    EXPECT_EQ(Book().m_LinkChannel[3].suspended, 0);
    EXPECT_EQ(Book().m_LinkGroupCount[0], 2);

    // Stepped out and edited on the output panel: it joins the current output's group instead.
    Press(3);
    Book().m_EditedSinceLink[3] = 1;
    Press(5);  // output 6 starts group 2 (nothing is forming)
    EXPECT_EQ(Entry(5), LinkButtonGroupEntry(1));
    CurrentOutputIndex = 5;
    view->clear();
    Press(3);
    EXPECT_TRUE(Linked(3, 5));
    EXPECT_FALSE(Linked(3, 2));
    EXPECT_EQ(Byte287(3), 2);
    EXPECT_TRUE(view->calls.contains("CopyOutputChannel 5 3"));

    // Stepped out again, edited, nothing current in a group and nothing forming: a new group.
    Press(3);
    Book().m_EditedSinceLink[3] = 1;
    CurrentOutputIndex = 0;
    view->clear();
    Press(3);
    EXPECT_EQ(Entry(3), LinkButtonGroupEntry(2));
    EXPECT_EQ(Byte287(3), 3);
    EXPECT_EQ(LinkLeader, 3);
    EXPECT_TRUE(view->calls.isEmpty());
}

TEST_F(LinkGroupTest, ADoubleClickLeadsANewGroupAndSelectsItsOutput) {
    Panel(0)->SetChecked(1);
    DoubleClick(4);
    EXPECT_EQ(Panel(4)->m_nClickKind, 2);
    EXPECT_EQ(Panel(4)->m_nClickAlt, 1);
    EXPECT_EQ(LinkChecked(4), 1);
    EXPECT_EQ(Entry(4), LinkButtonGroupEntry(0));
    EXPECT_EQ(CurrentOutputIndex, 4);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Checked(i), i == 4 ? 1 : 0) << i;
    EXPECT_EQ(view->calls, QStringList({"RefreshOutputChannel 4", "InvalidateView"}));
    EXPECT_EQ(LinkLeader, 4);
    EXPECT_EQ(LinkForming, 1);

    // A press elsewhere joins the current output's group.
    view->clear();
    Press(1);
    EXPECT_TRUE(Linked(1, 4));
    EXPECT_TRUE(view->calls.contains("CopyOutputChannel 4 1"));
    EXPECT_EQ(Checked(1), 1);  // the view's sync: the group's checks agree

    // A double click on a member leaves its group and leads a new one; it stays checked.
    view->clear();
    DoubleClick(1);
    EXPECT_EQ(LinkChecked(1), 1);
    EXPECT_EQ(Entry(1), LinkButtonGroupEntry(1));
    EXPECT_EQ(Byte287(1), 2);
    EXPECT_FALSE(Linked(1, 4));
    EXPECT_EQ(Book().m_LinkGroupCount[0], 1);
    EXPECT_EQ(Book().m_LinkGroupMembers[0], 1 << 4);
    EXPECT_EQ(CurrentOutputIndex, 1);
    EXPECT_EQ(view->calls, QStringList({"RefreshOutputChannel 1", "InvalidateView"}));
}

TEST_F(LinkGroupTest, ARightClickLeavesForGoodAndTheLastOneFreesTheGroup) {
    Press(2);
    Press(3);
    Press(3);  // output 4 steps out: still a member of group 1
    Press(3);  // and rejoins
    RightClick(3);
    EXPECT_EQ(LinkChecked(3), 0);
    EXPECT_FALSE(Linked(2, 3));
    EXPECT_EQ(Byte287(3), 0);
    EXPECT_EQ(Book().m_LinkGroupMembers[0], 1 << 2);
    EXPECT_EQ(Book().m_LinkChannel[3].suspended, 0);
    EXPECT_EQ(Book().m_LinkGroupUsed[0], 1);

    RightClick(2);
    EXPECT_EQ(Book().m_LinkGroupUsed[0], 0);
    EXPECT_EQ(Book().m_LinkGroupCount[0], 0);
    EXPECT_EQ(Book().m_LinkGroupMembers[0], 0);
    // Out of every group, the two stay distinct from each other and from everybody.
    EXPECT_EQ(Pairs(), std::vector<bool>(28, false));
    // Group 1 is free again for the next press.
    Press(6);
    EXPECT_EQ(Byte287(6), 1);
}

TEST_F(LinkGroupTest, TheLinkButtonsFacesFollowTheLanguage) {
    ChineseUi = 1;
    MakeView();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Panel(i)->m_nLinkBitmap[1], 1020);
        EXPECT_EQ(Panel(i)->m_nLinkBitmap[9], 1101);
        EXPECT_EQ(Panel(i)->m_nLinkBitmap[13], 1028);
        EXPECT_EQ(Panel(i)->m_nLinkBitmap[24], 1108);
    }
    Press(2);
    Link(2)->repaint();
    EXPECT_EQ(Link(2)->GetShownBitmap(), 1020);  // "联1"
    Press(2);
    Link(2)->repaint();
    EXPECT_EQ(Link(2)->GetShownBitmap(), 1018);

    // The view's language switch: output 3 leads group 1 again, then the interface turns English.
    Press(2);
    ChineseUi = 0;
    for (int i : {2, 3}) {
        Panel(i)->RefreshLinkButtonLook();
        Link(i)->repaint();
    }
    EXPECT_EQ(Link(2)->GetShownBitmap(), 1028);  // "L1"
    EXPECT_EQ(Link(3)->GetShownBitmap(), 1019);
}

// ---- the mask model ---------------------------------------------------------------------------

class MaskModelTest : public LinkGroupTest {
protected:
    // Outputs 2, 3 and 4 (indexes 1-3) in one group, as the output panel applies it; output 3
    // (index 2) current, the group's channel buttons checked.
    void MakeGroup() {
        for (int i : {1, 2, 3}) {
            Panel(i)->m_nLinkMask = 0b1110;
            SetEntry(i, 0b1110);
            Panel(i)->SetChecked(1);
        }
        Panel(0)->SetChecked(0);
        CurrentOutputIndex = 2;
    }
    void Command(int panel, int id) {
        Panel(panel)->sendMessage(platform::WM_COMMAND, platform::MAKEWPARAM(id, 0), 0);
        pump();
    }
};

TEST_F(MaskModelTest, DissolvingAGroupOfThreeGivesEachMemberItsOwnBit) {
    MakeGroup();
    Command(3, COutRoute_Dlg::IdDissolveLinkGroup);
    for (int i : {1, 2, 3}) {
        EXPECT_EQ(Panel(i)->m_nLinkMask, 1 << i);
        EXPECT_EQ(Entry(i), 1 << i);
    }
    EXPECT_EQ(view->calls, QStringList({"RefreshLinkMembers 1 2", "RefreshLinkMembers 2 4",
                                        "RefreshLinkMembers 3 8"}));
    EXPECT_EQ(Checked(1), 0);
    EXPECT_EQ(Checked(2), 1);  // the current output keeps its check
    EXPECT_EQ(Checked(3), 0);
    EXPECT_EQ(Pairs(), std::vector<bool>(28, false));
}

TEST_F(MaskModelTest, LeavingAGroupSplitsItsMask) {
    MakeGroup();
    Command(3, COutRoute_Dlg::IdLeaveLinkGroup);
    EXPECT_EQ(Panel(1)->m_nLinkMask, 0b0110);
    EXPECT_EQ(Panel(2)->m_nLinkMask, 0b0110);
    EXPECT_EQ(Panel(3)->m_nLinkMask, 0b1000);
    EXPECT_TRUE(Linked(1, 2));
    EXPECT_FALSE(Linked(1, 3));
    EXPECT_EQ(Entry(3), 0b1000);
    EXPECT_EQ(view->calls, QStringList({"RefreshLinkMembers 1 6", "RefreshLinkMembers 2 6",
                                        "RefreshLinkMembers 3 8"}));
    // Output 4 was not current: only its own check goes.
    EXPECT_EQ(Checked(1), 1);
    EXPECT_EQ(Checked(2), 1);
    EXPECT_EQ(Checked(3), 0);

    // The current output leaving clears the checks of the others.
    view->clear();
    Command(2, COutRoute_Dlg::IdLeaveLinkGroup);
    EXPECT_EQ(Panel(1)->m_nLinkMask, 0b0010);
    EXPECT_EQ(Panel(2)->m_nLinkMask, 0b0100);
    EXPECT_EQ(Checked(1), 0);
    EXPECT_EQ(Checked(2), 1);
}

TEST_F(MaskModelTest, LeavingWhenAloneChangesNoLinkAndLinksNobodyByAccident) {
    // Output 1 and output 2 linked by the view (equal entries), the rest alone at their indexes.
    SetEntry(2, 7);
    SetEntry(7, 7);
    const std::vector<bool> before = Pairs();
    Command(0, COutRoute_Dlg::IdLeaveLinkGroup);
    EXPECT_EQ(Panel(0)->m_nLinkMask, 1);
    EXPECT_EQ(view->calls, QStringList({"RefreshLinkMembers 0 1"}));
    // Output 1's own bit is the index of output 2: the others' entries keep clear of it.
    EXPECT_EQ(Pairs(), before);
    EXPECT_TRUE(Linked(2, 7));
    EXPECT_FALSE(Linked(0, 1));
}

TEST_F(MaskModelTest, NewAndJoinOpenTheJointDebugDialog) {
    Panel(2)->m_nLinkMask = 0b0110;
    Panel(2)->m_nGroupMark = 5;
    Command(2, COutRoute_Dlg::IdNewLinkGroup);
    Command(2, COutRoute_Dlg::IdJoinLinkGroup);
    EXPECT_EQ(view->calls, QStringList({"RunJointDebugDialog own 2 1 0 5 6",
                                        "RunJointDebugDialog own 2 0 1 5 0"}));
    EXPECT_EQ(Panel(2)->LinkMenu().subMenu(0).items()[0].text.cn,
              QString::fromUtf8("生成新联调组"));
}

TEST_F(MaskModelTest, MaskQueriesOfTheLinkGroupTable) {
    struct Case {
        const char* name;
        std::array<int, 8> entries;
        int panel;
        int inGroup, otherGroup, allInOne;
    };
    const Case cases[] = {
        {"every output alone", {1, 2, 4, 8, 16, 32, 64, 128}, 0, 0, 0, 0},
        {"0 and 1 linked, seen from 0", {3, 3, 4, 8, 16, 32, 64, 128}, 0, 1, 0, 0},
        {"0 and 1 linked, seen from 4", {3, 3, 4, 8, 16, 32, 64, 128}, 4, 0, 1, 0},
        {"all in one", {255, 255, 255, 255, 255, 255, 255, 255}, 3, 1, 0, 1},
        {"link-button entries are no masks", {0x101, 0x101, 4, 8, 16, 32, 64, 128}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 8; ++i) SetEntry(i, c.entries[static_cast<std::size_t>(i)]);
        EXPECT_EQ(Panel(c.panel)->IsInGroup(), c.inGroup);
        EXPECT_EQ(Panel(c.panel)->OtherGroupExists(), c.otherGroup);
        EXPECT_EQ(COutRoute_Dlg::AllInOneGroup(), c.allInOne);
    }
}

}  // namespace
