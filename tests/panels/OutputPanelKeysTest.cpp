// Link-group changes on the output panel (the new groups, the switch-off, copy and restore
// sequence under the queue lock, the members' route panels) and the keyboard navigation through
// the panel's fields with Enter, Tab and the arrow keys.
#include "OutputPanelFixture.h"
#include "link/QueueLock.h"

#include <future>

using namespace paneltest;

namespace {

bool QueueLockFreeForAnotherThread() {
    return std::async(std::launch::async,
                      [] {
                          const bool taken = QueueLock().tryLock();
                          if (taken) QueueLock().unlock();
                          return taken;
                      })
        .get();
}

class OutputLinkGroupTest : public OutputPanelTest {
protected:
    void SetUp() override {
        OutputPanelTest::SetUp();
        view->link(0b100101);  // the route panels now group outputs 0, 2 and 5
        out(2)->SetOn(0);
        out(0)->SetMixIn(3, 0);
        {
            std::lock_guard lock(ModelMutex());
            for (int o = 0; o < 8; ++o) out(o)->ClearChanges(0);
        }
        view->channelChecked = {0, 0, 1, 0, 0, 0, 0, 0};
        LinkGroupsChanged = 0;
    }
    struct Sent {
        int channel;
        int unit;
        int on;
        bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> sent() const {
        std::vector<Sent> out;
        for (const auto& f : view->frames)
            out.push_back({f->GetData()[8], f->GetData()[9], f->GetData()[14]});
        return out;
    }
    std::array<int, 8> keys() const {
        std::lock_guard lock(ModelMutex());
        return LinkGroupTable.group;
    }
};

}  // namespace

TEST_F(OutputLinkGroupTest, AGroupChangeOnlineMutesCopiesAndRestoresInOneLockedStretch) {
    DeviceOnline = 1;
    std::vector<bool> lockFree;
    view->onCall = [&](const HostCall&) { lockFree.push_back(QueueLockFreeForAnotherThread()); };
    panel->postMessage(WM_LINK_GROUPS_CHANGED, 0, 0);
    pump();
    view->onCall = nullptr;

    EXPECT_EQ(keys(), view->masks);
    const std::vector<HostCall> expected = {
        {"EnqueueFrame", 0},         {"EnqueueFrame", 2},         {"EnqueueFrame", 5},
        {"CopyOutputChannel", 0, 2}, {"CopyOutputChannel", 0, 5}, {"EnqueueFrame", 0},
        {"EnqueueFrame", 2},         {"EnqueueFrame", 5}};
    EXPECT_EQ(view->calls, expected);
    // Every step ran while the panel held the queue lock; it is free again afterwards.
    EXPECT_EQ(lockFree, std::vector<bool>(expected.size(), false));
    EXPECT_TRUE(QueueLockFreeForAnotherThread());
    // Unit 31 of each member with the output off, then with its own on byte back: output 2 was
    // off before and stays off.
    const std::vector<Sent> frames = {{0, 31, 0}, {2, 31, 0}, {5, 31, 0},
                                      {0, 31, 1}, {2, 31, 0}, {5, 31, 1}};
    EXPECT_EQ(sent(), frames);
    EXPECT_EQ(out(0)->GetOn(), 1);
    EXPECT_EQ(out(2)->GetOn(), 0);
    EXPECT_EQ(out(0)->IsMainChanged(), 0);  // sent in the sequence, not by the change scan
    EXPECT_EQ(LinkGroupsChanged, 1);
    // One checked channel checks the whole group; the other members show the source's inputs.
    EXPECT_EQ(view->channelChecked, (std::array<int, 8>{1, 0, 1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(view->sources[2][3], 0);
    EXPECT_EQ(view->sources[2][4], 1);
    EXPECT_EQ(view->sources[5][3], 0);
    EXPECT_EQ(view->sources[0][4], 0);  // the source's own panel is left alone
    EXPECT_EQ(panel->HasLinkedOutputs(0), 1);
    EXPECT_EQ(panel->HasLinkedOutputs(1), 0);
}

TEST_F(OutputLinkGroupTest, OfflineTheSettingsAreCopiedButNothingIsQueued) {
    panel->OnLinkGroupsChanged(2);
    EXPECT_TRUE(view->frames.empty());
    EXPECT_EQ(view->named("CopyOutputChannel"),
              (std::vector<HostCall>{{"CopyOutputChannel", 2, 0}, {"CopyOutputChannel", 2, 5}}));
    EXPECT_EQ(out(2)->GetOn(), 0);
}

TEST_F(OutputLinkGroupTest, AnOutputAloneInItsGroupIsOnlySwitchedOffAndOn) {
    DeviceOnline = 1;
    panel->OnLinkGroupsChanged(3);
    EXPECT_TRUE(view->named("CopyOutputChannel").empty());
    EXPECT_EQ(sent(), (std::vector<Sent>{{3, 31, 0}, {3, 31, 1}}));
    EXPECT_EQ(LinkGroupsChanged, 0);
    EXPECT_EQ(keys()[3], 1 << 3);
}

TEST_F(OutputPanelTest, APastedChannelIsCopiedByTheViewAndReloaded) {
    out(1)->SetLevel(77);
    view->onCall = [&](const HostCall& c) {
        // The view's checked copy: output 3's level onto output 1 here.
        if (c.name == "CopyOutputChannelChecked") out(c.b)->SetLevel(out(c.a)->GetLevel());
    };
    out(3)->SetLevel(333);
    CurrentOutputIndex = 1;
    panel->postMessage(WM_PASTE_CHANNEL, 3, 1);
    pump();
    view->onCall = nullptr;
    EXPECT_EQ(view->named("CopyOutputChannelChecked"),
              (std::vector<HostCall>{{"CopyOutputChannelChecked", 3, 1}}));
    EXPECT_EQ(slider(2826)->GetPos(), 333);
}

// ---- keyboard -----------------------------------------------------------------------------------

namespace {

struct Move {
    int from;
    Qt::Key key;
    int to;    // the field that gets the focus; 0: the master strip
    int band;  // the highlighted band number afterwards, -1 for none
};

class NavigationTest : public OutputPanelTest {
protected:
    void setGraphic(bool graphic) {
        out(0)->SetEqBypass(graphic ? 1 : 0);
        ASSERT_EQ(panel->RefreshChannel(), 1);
    }
    void check(const std::vector<Move>& moves) {
        for (const Move& m : moves) {
            SCOPED_TRACE(testing::Message() << m.from << " key " << m.key << " -> " << m.to);
            panel->HighlightBandNumber(0, 0);
            view->calls.clear();
            key(m.from, m.key);
            if (m.to == 0) {
                EXPECT_EQ(view->named("FocusMasterStrip").size(), 1u);
            } else {
                EXPECT_TRUE(hasFocus(m.to));
            }
            if (m.band < 0)
                EXPECT_EQ(panel->FocusNumber(), nullptr);
            else
                EXPECT_EQ(panel->FocusNumber(), number(m.band));
        }
    }
};

}  // namespace

TEST_F(NavigationTest, ParametricModeWalksTheColumnsAndEnterWalksBandByBand) {
    setGraphic(false);
    check({
        {5205, Qt::Key_Right, 5206, 6},
        {5205, Qt::Key_Tab, 5206, 6},
        {5230, Qt::Key_Right, 4500, 0},
        {4530, Qt::Key_Right, 5000, 0},
        {5030, Qt::Key_Right, 2817, -1},
        {2817, Qt::Key_Right, 0, -1},
        {2827, Qt::Key_Right, 5200, -1},
        {5206, Qt::Key_Left, 5205, 5},
        {5200, Qt::Key_Left, 2827, -1},
        {4500, Qt::Key_Left, 5230, 30},
        {5000, Qt::Key_Left, 4530, 30},
        {2817, Qt::Key_Left, 5030, 30},
        // Enter: frequency, Q, gain, then the next band's frequency.
        {5203, Qt::Key_Return, 4503, 3},
        {4503, Qt::Key_Return, 5003, 3},
        {5003, Qt::Key_Return, 5204, 4},
        {5030, Qt::Key_Return, 2817, -1},
        {2817, Qt::Key_Return, 2817, -1},
    });
}

TEST_F(NavigationTest, GraphicModeWalksTheGainsOnly) {
    setGraphic(true);
    check({
        {2827, Qt::Key_Right, 5000, -1},
        {5004, Qt::Key_Right, 5005, 5},
        {5004, Qt::Key_Return, 5005, 5},
        {5030, Qt::Key_Right, 2817, -1},
        {5000, Qt::Key_Left, 2827, -1},
        {5007, Qt::Key_Left, 5006, 6},
    });
}

TEST_F(NavigationTest, TheCrossoverAndLevelFieldsCloseTheRing) {
    setGraphic(false);
    panel->FocusBandNumber(7);
    key(1005, Qt::Key_Right);
    EXPECT_TRUE(hasFocus(2827));
    EXPECT_EQ(panel->FocusNumber(), nullptr);  // the band selection is cleared
    check({
        {1004, Qt::Key_Right, 1005, -1},
        {1004, Qt::Key_Left, 0, -1},
        {1005, Qt::Key_Left, 1004, -1},
        {2827, Qt::Key_Left, 1005, -1},
    });
}

TEST_F(NavigationTest, EscapeGivesThePanelTheFocusAndTabFromThereFindsTheFirstField) {
    key(5010, Qt::Key_Escape);
    EXPECT_EQ(focused(), panel);
    // The view calls this for Tab while the output page is shown.
    panel->EnsureEditFocus();
    pump();
    EXPECT_TRUE(hasFocus(5200));

    setGraphic(true);
    panel->setFocus();
    panel->EnsureEditFocus();
    pump();
    EXPECT_TRUE(hasFocus(5000));
    EXPECT_EQ(panel->FocusNumber(), number(0));

    // With an edit focused already nothing moves.
    key(5003, Qt::Key_Shift);
    panel->EnsureEditFocus();
    pump();
    EXPECT_TRUE(hasFocus(5003));
}

TEST_F(NavigationTest, EnterAndEscapeNeverCloseThePanel) {
    key(5010, Qt::Key_Return);
    key(5011, Qt::Key_Escape);
    QTest::keyClick(panel, Qt::Key_Return);
    QTest::keyClick(panel, Qt::Key_Escape);
    pump();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->isEnded());
}

TEST_F(NavigationTest, EnterCommitsWhatWasTypedAsTheFocusMovesOn) {
    setGraphic(false);
    QLineEdit* line = edit(5203)->editControl();
    line->setFocus(Qt::OtherFocusReason);
    pump();
    line->selectAll();
    QTest::keyClicks(line, "900");
    QTest::keyClick(line, Qt::Key_Return);
    pump();
    EXPECT_EQ(band(0, 3)->GetFreqB(), 900);
    EXPECT_TRUE(hasFocus(4503));
    EXPECT_EQ(panel->FocusNumber(), number(3));
}
