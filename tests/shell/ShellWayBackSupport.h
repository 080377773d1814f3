#pragma once
// What the way-back tests of the shell share beyond ShellTestSupport.h: the start they all make
// (online over the network with the link's own limits at a tenth) and the mouse's way through a
// pop-up menu.
#include "tests/shell/ShellTestSupport.h"

#include <QMenu>

namespace shelltest {

// Chooses a command of the next pop-up menu with the mouse, as the user does: a submenu's entry
// clicked opens it, then the command's entry is clicked; a disabled entry is never taken.
class MouseMenuChooser : public QObject {
public:
    explicit MouseMenuChooser(int command) : m_command(command) {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }
    bool chosen = false;

private:
    static bool Holds(QMenu* menu, int command) {
        for (QAction* a : menu->actions())
            if (a->menu() ? Holds(a->menu(), command) : a->data().toInt() == command) return true;
        return false;
    }
    void Poll() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || chosen || menu == m_opened) return;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isEnabled()) continue;
            if (a->menu() ? !Holds(a->menu(), m_command) : a->data().toInt() != m_command) continue;
            const QPoint at = menu->actionGeometry(a).center();
            QTest::mouseMove(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
            if (a->menu())
                m_opened = menu;  // its submenu takes the next look
            else
                chosen = true;
            return;
        }
    }

    int m_command;
    QMenu* m_opened = nullptr;
    QTimer m_timer;
};

class WayBackFixture : public SimViewFixture {
protected:
    // Each row starts on output 1 with no left/right link and no group change pending, and sees
    // every exchange of the simulator in OnSimExchange (on the simulator's thread).
    void SetUp() override {
        SimViewFixture::SetUp();
        CurrentOutputIndex = 0;
        LrLinkMode = 0;
        LinkGroupsChanged = 0;
        simulator.setLogger([this](const sim::SimExchange& e) { OnSimExchange(e); });
    }
    void TearDown() override {
        simulator.setLogger({});
        SimViewFixture::TearDown();
        LrLinkMode = 0;
        LinkGroupsChanged = 0;
    }
    // The status polls counted (SettleLink waits on them); a row that watches more adds to it.
    virtual void OnSimExchange(const sim::SimExchange& e) { NoteStatusPoll(e); }

    // The window takes the user's input: enabled, no transfer holding it, no box up.
    bool WaitInput() {
        return waitUntil([&] {
            return view->isEnabled() && !TransferHolds() &&
                   QApplication::activeModalWidget() == nullptr;
        });
    }

    // Online over the network as a way-back test starts: the link's own limits (`timing`, the
    // default ones unless a row needs others) at a tenth, in proportion, the window active, and
    // everything the read-back settled sent (for a fixture that calls NoteStatusPoll). Wrap it
    // in ASSERT_NO_FATAL_FAILURE.
    void StartOnlineAtATenth(const LinkTiming& timing = LinkTiming{}) {
        platform::Clock::setScale(0.1);
        StartView(false, true, timing);
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(WaitOnline());
        SettleLink();
    }
};

}  // namespace shelltest
