// Numbered timers, control ids with WM_COMMAND notifications, and the key filter.
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

class TimerWindow : public Window {
public:
    std::map<unsigned, int> ticks;
    unsigned oneShotId = ~0u;

protected:
    void onTimer(unsigned id) override {
        ++ticks[id];
        if (id == oneShotId) killTimer(id);
    }
};

class CommandWindow : public Window {
public:
    using Window::Window;
    struct Command {
        unsigned msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Command> commands;

protected:
    LRESULT onMessage(unsigned msg, WPARAM w, LPARAM l) override {
        commands.push_back({msg, w, l});
        return 77;
    }
};

// Logs the keys offered to it and consumes one key code.
class KeyWindow : public Window {
public:
    KeyWindow(QString name, std::vector<std::string>* log, QWidget* parent = nullptr,
              Qt::WindowFlags flags = {})
        : Window(parent, flags), name_(std::move(name)), log_(log) {}
    int consumeKey = 0;
    QLineEdit* watchEdit = nullptr;  // its text is logged with each key, to show who came first

protected:
    bool preTranslateKey(QKeyEvent* e) override {
        QString entry = name_ + (e->type() == QEvent::KeyPress ? " press " : " release ") +
                        QKeySequence(e->key()).toString();
        if (watchEdit && e->type() == QEvent::KeyPress) entry += " [" + watchEdit->text() + "]";
        log_->push_back(entry.toStdString());
        return e->key() == consumeKey;
    }

private:
    QString name_;
    std::vector<std::string>* log_;
};

}  // namespace

TEST(WindowTimers, FireByIdUntilKilled) {
    TimerWindow w;
    QElapsedTimer running;
    running.start();
    w.setTimer(1, 20);
    w.setTimer(2, 60);
    EXPECT_TRUE(w.hasTimer(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.ticks[2] >= 2; }));
    // Each keeps its own period: a timer fires late on a busy machine (then both fire once per
    // turn of the loop), never before its period has passed.
    const qint64 elapsed = running.elapsed();
    EXPECT_GE(w.ticks[1], w.ticks[2]) << "the faster timer ticks at least as often";
    EXPECT_LE(w.ticks[1] * 20, elapsed);
    EXPECT_LE(w.ticks[2] * 60, elapsed) << "the slower timer ticked at the faster one's pace";
    EXPECT_EQ(w.ticks.count(0), 0u);

    EXPECT_TRUE(w.killTimer(1));
    EXPECT_FALSE(w.killTimer(1));
    EXPECT_FALSE(w.hasTimer(1));
    const int ticksAtKill = w.ticks[1];
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.ticks[2] >= 4; }));
    EXPECT_EQ(w.ticks[1], ticksAtKill);
}

TEST(WindowTimers, SettingARunningIdRestartsItWithTheNewPeriod) {
    TimerWindow w;
    w.setTimer(5, 600000);
    w.setTimer(5, 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.ticks[5] >= 2; }, 5000));
    EXPECT_TRUE(w.killTimer(5));
    EXPECT_FALSE(w.hasTimer(5)) << "one id, one timer";
}

TEST(WindowTimers, HandlerMayKillItsOwnTimer) {
    TimerWindow w;
    w.oneShotId = 3;
    w.setTimer(3, 10);
    w.setTimer(4, 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.ticks[4] >= 5; }));
    EXPECT_EQ(w.ticks[3], 1);
    EXPECT_FALSE(w.hasTimer(3));
}

TEST(WindowTimers, PeriodsOutsideTheUsableRangeAreClamped) {
    TimerWindow w;
    w.setTimer(8, 0);            // runs at the 10 ms minimum rather than spinning
    w.setTimer(9, 0xFFFFFFFEu);  // a negative period read as unsigned: effectively never
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.ticks[8] >= 3; }));
    EXPECT_EQ(w.ticks[9], 0);
    EXPECT_TRUE(w.hasTimer(9));
}

TEST(WindowControls, ChildFindsTheNearestWindowWithTheId) {
    Window root;
    auto* direct = new Window(&root);
    direct->setCtrlId(5);
    auto* box = new QWidget(&root);  // a plain container between window and control
    auto* nested = new Window(box);
    nested->setCtrlId(6);
    auto* deeper = new Window(nested);
    deeper->setCtrlId(5);
    auto* owned = new Window(&root, Qt::Window);  // a separate top-level window it owns
    owned->setCtrlId(7);

    EXPECT_EQ(root.child(5), direct);
    EXPECT_EQ(root.child(6), nested);
    EXPECT_EQ(nested->child(5), deeper);
    EXPECT_EQ(root.child(7), nullptr);
    EXPECT_EQ(root.child(99), nullptr);
    EXPECT_EQ(root.ctrlId(), 0);
}

TEST(WindowControls, NotifyParentSendsWmCommandInTheWin32Layout) {
    CommandWindow parent;
    auto* box = new QWidget(&parent);
    auto* control = new Window(box);
    control->setCtrlId(1234);

    EXPECT_EQ(control->parentWindow(), &parent);
    EXPECT_EQ(control->notifyParent(0x300), 77) << "the parent's result comes back";
    ASSERT_EQ(parent.commands.size(), 1u) << "sent, not posted";
    const auto& c = parent.commands[0];
    EXPECT_EQ(c.msg, WM_COMMAND);
    EXPECT_EQ(LOWORD(c.wParam), 1234u);
    EXPECT_EQ(HIWORD(c.wParam), 0x300u);
    EXPECT_EQ(c.lParam, reinterpret_cast<LPARAM>(control));

    control->setCtrlId(0x12345);  // only the low word travels
    control->notifyParent(0);
    EXPECT_EQ(parent.commands.back().wParam, MAKEWPARAM(0x2345, 0));

    Window orphan;
    EXPECT_EQ(orphan.notifyParent(1), 0);
    EXPECT_EQ(orphan.parentWindow(), nullptr);
}

TEST(WindowKeys, FilteringWindowSeesKeysBeforeItsChildrenAndCanConsumeThem) {
    std::vector<std::string> log;
    KeyWindow window("outer", &log);
    auto* edit = new QLineEdit(&window);
    window.watchEdit = edit;
    window.consumeKey = Qt::Key_X;
    window.setKeyFilter(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::keyClicks(edit, "axb");
    EXPECT_EQ(edit->text(), "ab") << "the consumed key never reaches the edit";
    const std::vector<std::string> expected = {
        "outer press A []", "outer release A",   "outer press X [a]",
        "outer release X",  "outer press B [a]", "outer release B",
    };
    EXPECT_EQ(log, expected) << "each key is offered once, before the edit has it";

    log.clear();
    window.setKeyFilter(false);
    QTest::keyClicks(edit, "x");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(edit->text(), "abx");
}

TEST(WindowKeys, InnermostFilterFirstEachOnceWithinOneTopLevelWindow) {
    std::vector<std::string> log;
    KeyWindow outer("outer", &log);
    auto* inner = new KeyWindow("inner", &log, &outer);
    auto* leaf = new QWidget(inner);  // ignores every key, so Qt hands it on to its parents
    inner->consumeKey = Qt::Key_F1;
    outer.setKeyFilter(true);
    inner->setKeyFilter(true);
    auto* dialog = new KeyWindow("dialog", &log, &outer, Qt::Window);
    auto* dialogLeaf = new QWidget(dialog);
    outer.show();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&outer));

    QTest::keyClick(leaf, Qt::Key_A);
    QTest::keyClick(leaf, Qt::Key_F1);
    const std::vector<std::string> expected = {
        "inner press A",   "outer press A",  "inner release A",
        "outer release A", "inner press F1", "inner release F1",  // consumed by the inner window
    };
    EXPECT_EQ(log, expected);

    log.clear();
    QTest::keyClick(dialogLeaf, Qt::Key_B);
    EXPECT_TRUE(log.empty()) << "the owner does not filter another top-level window's keys";
}
