// The numeric spin with its buddy edit in a window: the stepping rules (frequency grid, ratio
// steps, delay steps by unit), the commits and delay reports by key, step and held arrow, the
// out-of-range question of SetPos, and a buddy that is inactive or holds typed text.
#include "controls/value/GestureCut.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "model/Conversions.h"
#include "model/Globals.h"
#include "model/Tables.h"
#include "platform/AfxMessageBox.h"
#include "platform/ScriptedAnswers.h"
#include "tests/controls/value/MessageRecorder.h"
#include "tests/support/TimerTicks.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

constexpr int kEditId = 5200;
constexpr int kSpinId = 5240;

// Opens the timer handler, so that a test can let a held arrow repeat or its commit timer tick
// without waiting for it, and shows the ticks the real timers deliver.
class TestSpin : public CNumSpin {
public:
    using CNumSpin::CNumSpin;
    void Repeat() { onTimer(kArrowRepeatTimerId); }
    void CommitTick() { onTimer(COMMIT_TIMER_ID); }
    // The timer whose tick is being handled; 0 outside a tick.
    unsigned InTick() const { return m_inTick; }
    // Runs as each tick begins.
    std::function<void(unsigned id)> beforeTick;

protected:
    void onTimer(unsigned id) override {
        if (beforeTick) beforeTick(id);
        m_inTick = id;
        CNumSpin::onTimer(id);
        m_inTick = 0;
    }

private:
    unsigned m_inTick = 0;
};

struct SpinFixture : ::testing::Test {
    MessageRecorder panel;
    CNumEdit* edit = new CNumEdit(&panel);
    TestSpin* spin = new TestSpin(&panel);
    QLineEdit* other = new QLineEdit(&panel);

    void SetUp() override {
        edit->setCtrlId(kEditId);
        spin->setCtrlId(kSpinId);
        edit->setGeometry(10, 10, 80, 18);
        spin->setGeometry(92, 10, 16, 24);
        other->setGeometry(10, 60, 80, 18);
        ASSERT_TRUE(panel.showActive());
        spin->SetBuddy(edit);
    }
    void TearDown() override {
        ChineseUi = 0;
        platform::setMessageBoxHandler(nullptr);
    }

    // The buddy's type first: SetRange32 copies it into the spin type.
    void Setup(int type, const QString& suffix, int lower, int upper, int pos) {
        edit->SetType(type, suffix);
        spin->SetRange32(lower, upper);
        spin->SetPos(pos);
        panel.clear();
    }
    void Key(Qt::Key key) {
        edit->editControl()->setFocus();
        QTest::keyClick(edit->editControl(), key);
    }
    QPoint UpArrow() const { return QPoint(8, 4); }
    QPoint DownArrow() const { return QPoint(8, 20); }
    QString Text() const { return edit->GetWindowText(); }
    // The WM_NUMSPIN_DELTA reports, once the posted messages are delivered.
    std::vector<platform::LPARAM> Deltas() {
        QCoreApplication::processEvents();
        std::vector<platform::LPARAM> out;
        for (const auto& m : panel.all(WM_NUMSPIN_DELTA)) {
            EXPECT_EQ(m.wParam, platform::WPARAM(kSpinId));
            out.push_back(m.lParam);
        }
        return out;
    }
};

TEST_F(SpinFixture, SetRangeResetsTheBuddyAndTakesItsType) {
    edit->SetType(NUM_FREQ_HZ, QString());
    edit->SetRange(0, 100);
    edit->SetValue(50);
    spin->SetRange32(20, 20000);
    EXPECT_EQ(spin->GetSpinType(), NUM_FREQ_HZ);
    EXPECT_EQ(edit->GetMin(), 20);
    EXPECT_EQ(edit->GetMax(), 20000);
    EXPECT_EQ(edit->GetValue(), 20);
    int lower = 0, upper = 0;
    spin->GetRange32(lower, upper);
    EXPECT_EQ(lower, 20);
    EXPECT_EQ(upper, 20000);
    spin->SetSpinType(2);
    EXPECT_EQ(spin->GetSpinType(), 2);
    EXPECT_EQ(spin->GetBuddyType(), NUM_FREQ_HZ);
}

TEST_F(SpinFixture, FrequencyStepsJumpAlongTheGrid) {
    Setup(NUM_FREQ_HZ, QString(), 20, 20000, 1000);
    Key(Qt::Key_Up);
    EXPECT_EQ(edit->GetValue(), 1030);
    EXPECT_EQ(spin->Position(), 1030);
    EXPECT_EQ(Text(), "1030Hz");
    EXPECT_EQ(panel.commits(kSpinId), 1);
    EXPECT_EQ(panel.messages.back().lParam, CommitLParam(spin));

    spin->SetPos(1000);
    Key(Qt::Key_Down);
    EXPECT_EQ(edit->GetValue(), 972);

    // At the ends the value stays, and the step is still reported.
    spin->SetPos(20000);
    Key(Qt::Key_Up);
    EXPECT_EQ(edit->GetValue(), 20000);
    spin->SetPos(20);
    Key(Qt::Key_Down);
    EXPECT_EQ(edit->GetValue(), 20);
    EXPECT_EQ(panel.commits(kSpinId), 4);
    EXPECT_TRUE(Deltas().empty());
}

TEST_F(SpinFixture, RatioStepsByTenthsThenByHalves) {
    Setup(NUM_RATIO, QString(), 1, 191, 10);
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        Key(Qt::Key_Up);
        seen.push_back(edit->GetValue());
    }
    EXPECT_EQ(seen, (std::vector<int>{11, 16, 21}));
    spin->SetPos(16);
    EXPECT_EQ(Text(), "2.5:1");
    seen.clear();
    for (int i = 0; i < 4; ++i) {
        Key(Qt::Key_Down);
        seen.push_back(edit->GetValue());
    }
    EXPECT_EQ(seen, (std::vector<int>{11, 6, 5, 4}));
}

TEST_F(SpinFixture, DelayStepsFollowTheUnitTheBuddyShows) {
    struct Case {
        int type;
        const char* suffix;
        Qt::Key key;
        const char* text;  // after one step from 480 (10 ms)
    };
    const Case cases[] = {
        {NUM_DELAY_MS, "MS", Qt::Key_Up, "10.021MS"},
        {NUM_DELAY_MS, "MS", Qt::Key_Down, "9.979MS"},
        {NUM_DELAY_CM, "CM", Qt::Key_Up, "347CM"},
        {NUM_DELAY_CM, "CM", Qt::Key_Down, "345CM"},
        {NUM_DELAY_INCH, "INCH", Qt::Key_Up, "137INCH"},
        {NUM_DELAY_INCH, "INCH", Qt::Key_Down, "135INCH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Setup(c.type, c.suffix, 0, 960, 480);
        spin->SetSpinType(2);
        EXPECT_EQ(Text(), c.type == NUM_DELAY_MS   ? "10.000MS"
                          : c.type == NUM_DELAY_CM ? "346CM"
                                                   : "136INCH");
        Key(c.key);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(spin->Position(), edit->GetValue());
        // The commit is sent first; the delay report follows it through the queue.
        ASSERT_EQ(panel.commits(kSpinId), 1);
        EXPECT_EQ(Deltas(), (std::vector<platform::LPARAM>{c.key == Qt::Key_Up ? 1 : -1}));
        EXPECT_EQ(panel.messages.front().msg, platform::WM_COMMAND);
    }
}

TEST_F(SpinFixture, TheStepButtonStepsLikeTheKeysWithoutGridOrRatioRules) {
    Setup(NUM_DELAY_CM, "CM", 0, 960, 480);
    spin->SetSpinType(2);
    spin->StepBy(+1);
    EXPECT_EQ(Text(), "347CM");
    spin->StepBy(-1);
    EXPECT_EQ(Text(), "346CM");
    EXPECT_EQ(panel.commits(kSpinId), 2);
    EXPECT_EQ(Deltas(), (std::vector<platform::LPARAM>{1, -1}));

    // A frequency moves by one hertz and a ratio by one code.
    Setup(NUM_FREQ_HZ, QString(), 20, 20000, 1000);
    spin->StepBy(+1);
    EXPECT_EQ(edit->GetValue(), 1001);
    Setup(NUM_RATIO, QString(), 1, 191, 16);
    spin->StepBy(-1);
    EXPECT_EQ(edit->GetValue(), 15);
    EXPECT_EQ(panel.commits(kSpinId), 1);
    EXPECT_TRUE(Deltas().empty());
}

TEST_F(SpinFixture, AClickOnTheArrowIsHeldSoItStepsSinglyAndCommitsOnRelease) {
    Setup(NUM_DELAY_CM, "CM", 0, 960, 480);
    spin->SetSpinType(2);
    QTest::mousePress(spin, Qt::LeftButton, {}, UpArrow());
    EXPECT_TRUE(spin->IsHeld());
    EXPECT_EQ(edit->GetValue(), 481);  // one 1/48 ms step, although the buddy shows centimetres
    EXPECT_EQ(panel.commits(kSpinId), 0);
    QTest::mouseRelease(spin, Qt::LeftButton, {}, UpArrow());
    EXPECT_FALSE(spin->IsHeld());
    EXPECT_EQ(panel.commits(kSpinId), 1);
    EXPECT_TRUE(Deltas().empty());

    QTest::mouseClick(spin, Qt::LeftButton, {}, DownArrow());
    EXPECT_EQ(edit->GetValue(), 480);
    EXPECT_EQ(panel.commits(kSpinId), 2);
}

// The commits of a held arrow are counted against the ticks its timers really delivered, so the
// test holds however late a busy machine lets the event loop run them.
TEST_F(SpinFixture, AHeldArrowCommitsAtASteadyPaceOnlyWhileTheValueMoves) {
    Setup(NUM_INT_PLAIN, QString(), 0, 1000, 0);
    struct Commit {
        unsigned tick;      // the timer whose tick sent it; 0 for none
        size_t commitTick;  // the commit ticks begun by then
        int value;
    };
    std::vector<Commit> commits;
    // At each commit tick: whether the value had moved from the one last committed.
    std::vector<bool> movedAtTick;
    panel.onReceive = [&](const RecordedMessage& m) {
        if (m.msg == platform::WM_COMMAND)
            commits.push_back({spin->InTick(), movedAtTick.size(), edit->GetValue()});
    };
    spin->beforeTick = [&](unsigned id) {
        if (id == CNumSpin::COMMIT_TIMER_ID)
            movedAtTick.push_back(edit->GetValue() != (commits.empty() ? 0 : commits.back().value));
    };
    QTest::mousePress(spin, Qt::LeftButton, {}, UpArrow());
    EXPECT_EQ(edit->GetValue(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return movedAtTick.size() >= 3 && edit->GetValue() >= 3; },
                                testsupport::ScaledWaitMs(30000)))
        << "the arrow repeats by itself and the commit timer ticks";
    EXPECT_TRUE(testsupport::RunsTimerOf(spin, CNumSpin::kCommitPeriodMs));
    // Every commit while held comes from a commit tick, and a tick commits exactly when the value
    // moved since the last commit. The press stepped, so the first tick always commits.
    EXPECT_TRUE(movedAtTick.front());
    std::vector<size_t> committingTicks, movingTicks;
    for (const Commit& c : commits) {
        EXPECT_EQ(c.tick, CNumSpin::COMMIT_TIMER_ID) << "a commit between the ticks";
        committingTicks.push_back(c.commitTick);
    }
    for (size_t i = 0; i < movedAtTick.size(); ++i)
        if (movedAtTick[i]) movingTicks.push_back(i + 1);
    EXPECT_EQ(committingTicks, movingTicks);

    // A step after the last tick is committed by the release.
    spin->Repeat();
    const size_t timed = commits.size();
    QTest::mouseRelease(spin, Qt::LeftButton, {}, UpArrow());
    ASSERT_EQ(commits.size(), timed + 1);
    EXPECT_EQ(commits.back().tick, 0u);
    EXPECT_EQ(commits.back().value, edit->GetValue());
    EXPECT_FALSE(spin->hasTimer(CNumSpin::COMMIT_TIMER_ID));

    // A tick that took the last step leaves the release nothing to commit.
    QTest::mousePress(spin, Qt::LeftButton, {}, UpArrow());
    spin->CommitTick();
    ASSERT_EQ(commits.size(), timed + 2);
    QTest::mouseRelease(spin, Qt::LeftButton, {}, UpArrow());
    EXPECT_EQ(commits.size(), timed + 2);

    // Held against the bound nothing moves, so nothing is committed, tick or release.
    spin->SetPos(1000);
    panel.clear();
    int repeats = 0;
    movedAtTick.clear();
    spin->beforeTick = [&](unsigned id) {
        if (id == CNumSpin::COMMIT_TIMER_ID) movedAtTick.push_back(true);
        if (id == CNumSpin::kArrowRepeatTimerId) ++repeats;
    };
    QTest::mousePress(spin, Qt::LeftButton, {}, UpArrow());
    ASSERT_TRUE(QTest::qWaitFor([&] { return movedAtTick.size() >= 2 && repeats >= 2; },
                                testsupport::ScaledWaitMs(30000)));
    QTest::mouseRelease(spin, Qt::LeftButton, {}, UpArrow());
    EXPECT_EQ(edit->GetValue(), 1000);
    EXPECT_EQ(panel.commits(kSpinId), 0);
}

// A held arrow speeds up: one step per repeat for two seconds, five until five seconds, then
// twenty; each is a step of the spin's own rule, so a frequency moves five grid points at once.
TEST_F(SpinFixture, AHeldArrowSpeedsUpTheLongerItIsHeld) {
    EXPECT_EQ(CNumSpin::StepsAfter(0), 1);
    EXPECT_EQ(CNumSpin::StepsAfter(1999), 1);
    EXPECT_EQ(CNumSpin::StepsAfter(2000), 5);
    EXPECT_EQ(CNumSpin::StepsAfter(4999), 5);
    EXPECT_EQ(CNumSpin::StepsAfter(5000), 20);

    Setup(NUM_INT_PLAIN, QString(), 0, 10000, 0);
    QTest::mousePress(spin, Qt::LeftButton, {}, UpArrow());
    EXPECT_EQ(edit->GetValue(), 1);
    // The first repeat comes 300 ms after the press, then one every 100 ms.
    const auto repeats = [&](int n) {
        for (int i = 0; i < n; ++i) spin->Repeat();
        return edit->GetValue();
    };
    EXPECT_EQ(repeats(17), 18);         // up to 1.9 s: single steps
    EXPECT_EQ(repeats(30), 18 + 150);   // 2 s to 4.9 s: five a repeat
    EXPECT_EQ(repeats(10), 168 + 200);  // from 5 s: twenty a repeat
    EXPECT_EQ(panel.commits(kSpinId), 0) << "the held arrow commits on its own timer";
    QTest::mouseRelease(spin, Qt::LeftButton, {}, UpArrow());
    EXPECT_EQ(panel.commits(kSpinId), 1);

    // A new press starts slowly again, and the bound stops the fast steps.
    spin->SetPos(9990);
    QTest::mousePress(spin, Qt::LeftButton, {}, UpArrow());
    EXPECT_EQ(repeats(1), 9992);
    EXPECT_EQ(repeats(60), 10000);
    QTest::mouseRelease(spin, Qt::LeftButton, {}, UpArrow());

    // A frequency moves along the grid, five points a repeat once it is fast.
    const int start = 150;
    Setup(NUM_FREQ_HZ, QString(), 20, 20000, static_cast<int>(FrequencyGrid[start]));
    const auto index = [&] { return NearestGridIndex(edit->GetValue()); };
    ASSERT_EQ(index(), start);
    QTest::mousePress(spin, Qt::LeftButton, {}, DownArrow());
    repeats(17);
    EXPECT_EQ(index(), start - 18);
    repeats(1);
    EXPECT_EQ(index(), start - 23);
    EXPECT_EQ(edit->GetValue(), static_cast<int>(FrequencyGrid[start - 23]));
    QTest::mouseRelease(spin, Qt::LeftButton, {}, DownArrow());
}

TEST_F(SpinFixture, AStepStartsFromTypedTextNotYetCommitted) {
    Setup(NUM_INT_PLAIN, QString(), 0, 1000, 100);
    edit->editControl()->setFocus();
    edit->editControl()->selectAll();
    QTest::keyClicks(edit->editControl(), "500");
    ASSERT_TRUE(edit->IsEdited());
    Key(Qt::Key_Up);
    EXPECT_EQ(edit->GetValue(), 501);
    EXPECT_EQ(Text(), "501");
    EXPECT_FALSE(edit->IsEdited());
    EXPECT_EQ(panel.commits(kSpinId), 1);
}

TEST_F(SpinFixture, AnInactiveBuddyIgnoresTheArrows) {
    Setup(NUM_INT_PLAIN, QString(), 0, 1000, 100);
    edit->SetActive(false);
    Key(Qt::Key_Up);
    QTest::mouseClick(spin, Qt::LeftButton, {}, UpArrow());
    EXPECT_EQ(spin->Position(), 100);
    EXPECT_EQ(edit->GetValue(), 100);
    EXPECT_EQ(panel.commits(kSpinId), 0);
}

TEST_F(SpinFixture, AValueOutOfRangeAsksWhetherToRestoreTheDefaults) {
    struct Asked {
        QString text;
        unsigned type;
        int code;
    };
    std::vector<Asked> asked;
    int answer = platform::IDNO;
    platform::setMessageBoxHandler([&](const QString& text, unsigned type, int code) {
        asked.push_back({text, type, code});
        return answer;
    });
    Setup(NUM_INT_PLAIN, QString(), 0, 600, 0);

    EXPECT_TRUE(spin->SetPos(300));
    EXPECT_TRUE(asked.empty());

    EXPECT_TRUE(spin->SetPos(700));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Data exception, do you want to restore the default data?");
    EXPECT_EQ(asked[0].type, platform::MB_YESNO);
    EXPECT_EQ(asked[0].code, -3);
    EXPECT_EQ(Text(), "600");
    EXPECT_EQ(spin->Position(), 600);

    answer = platform::IDYES;
    ChineseUi = 1;
    EXPECT_FALSE(spin->SetPos(-5));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, QString::fromUtf8("数据异常,是否恢复默认数据?"));
    EXPECT_EQ(asked[1].code, -2);
    EXPECT_EQ(Text(), "0");
    EXPECT_TRUE(panel.messages.empty());

    // Without the shell's box the scripted answer of a test is taken.
    platform::setMessageBoxHandler(nullptr);
    platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindMessageBox, platform::IDYES);
    EXPECT_FALSE(spin->SetPos(601));
    EXPECT_EQ(platform::ScriptedAnswers::pending(platform::ScriptedAnswers::KindMessageBox), 0);
    EXPECT_EQ(Text(), "600");
}

TEST(NumSpinAlone, WorksWithoutABuddyAndOutlivesOne) {
    MessageRecorder panel;
    auto* spin = new CNumSpin(&panel);
    spin->SetRange32(0, 10);
    EXPECT_TRUE(spin->SetPos(5));
    EXPECT_EQ(spin->GetPos(), 5);
    spin->StepBy(1);
    EXPECT_EQ(spin->Position(), 5);  // nothing to step without a buddy
    {
        auto* edit = new CNumEdit(&panel);
        spin->SetBuddy(edit);
        delete edit;
    }
    EXPECT_EQ(spin->GetBuddy(), nullptr);
    EXPECT_EQ(spin->GetPos(), 5);
    EXPECT_EQ(spin->IsBuddyEdited(), 0);
}

}  // namespace

// A held arrow whose release never comes, because something took the input first: the panel
// disabled, the spin hidden, a modal box over the panel, a transfer's hold taking the window. The
// repeat stops where the cut found it, that value is committed once, and nothing steps afterwards
// (counted over ticks of a timer of the repeat's own period), not a move with no button held
// either.
TEST_F(SpinFixture, AHeldArrowThatACutTakesStopsWhereItWasAndCommitsItOnce) {
    enum class Cut { Disabled, Hidden, ModalBox, HoldsTheWindow };
    for (const Cut cut : {Cut::Disabled, Cut::Hidden, Cut::ModalBox, Cut::HoldsTheWindow}) {
        SCOPED_TRACE(static_cast<int>(cut));
        Setup(NUM_INT_PLAIN, QString(), 0, 1000, 0);
        int repeats = 0;
        spin->beforeTick = [&](unsigned id) { repeats += id == CNumSpin::kArrowRepeatTimerId; };
        std::vector<int> committed;
        panel.onReceive = [&](const RecordedMessage& m) {
            if (m.msg == platform::WM_COMMAND) committed.push_back(edit->GetValue());
        };
        QTest::mousePress(spin, Qt::LeftButton, {}, UpArrow());
        ASSERT_TRUE(QTest::qWaitFor([&] { return repeats >= 2; }, testsupport::ScaledWaitMs(30000)));

        QDialog box(&panel);
        switch (cut) {
            case Cut::Disabled:
                panel.setEnabled(false);
                break;
            case Cut::Hidden:
                spin->hide();
                break;
            case Cut::ModalBox:
                box.setModal(true);
                box.show();
                break;
            case Cut::HoldsTheWindow:
                CGestureCut::CutWindow(&panel);
                break;
        }
        const int atCut = edit->GetValue();
        EXPECT_FALSE(spin->IsHeld());
        EXPECT_EQ(spin->Position(), atCut);
        // The value reached is committed (by the cut, or by the last tick when nothing moved
        // since).
        ASSERT_FALSE(committed.empty());
        EXPECT_EQ(committed.back(), atCut);
        const size_t commitsAtCut = committed.size();

        int ticks = 0;
        QTimer pace;
        QObject::connect(&pace, &QTimer::timeout, [&] { ++ticks; });
        pace.start(CNumSpin::kArrowRepeatIntervalMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 5; }, testsupport::ScaledWaitMs(30000)));
        box.hide();
        panel.setEnabled(true);
        spin->show();
        QTest::mouseRelease(spin, Qt::LeftButton, {}, UpArrow());  // the test's own button state
        QTest::mouseMove(spin, UpArrow());
        QCoreApplication::processEvents();
        EXPECT_EQ(edit->GetValue(), atCut) << "stepped with no hand on the arrow";
        EXPECT_EQ(committed.size(), commitsAtCut) << "committed after the cut";
        spin->beforeTick = {};
        panel.onReceive = {};
    }
}

// The Up key held in the buddy steps by its repeats; across a cut it steps no more until it is
// pressed again.
TEST_F(SpinFixture, AKeyHeldAcrossACutStepsAgainOnlyWhenPressedAfresh) {
    Setup(NUM_INT_PLAIN, QString(), 0, 1000, 10);
    edit->editControl()->setFocus();
    auto up = [&](bool repeat) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(edit->editControl(), &e);
    };
    up(false);
    up(true);
    EXPECT_EQ(edit->GetValue(), 12);
    CGestureCut::CutWindow(&panel);
    up(true);
    up(true);
    EXPECT_EQ(edit->GetValue(), 12);
    up(false);
    up(true);
    EXPECT_EQ(edit->GetValue(), 14);
}
