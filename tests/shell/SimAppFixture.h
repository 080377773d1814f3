#pragma once
// The program as it starts (main window, child frame, main view) online against the simulated
// processor over the fake HID device (or over loopback TCP), and the user's hand on it: mouse and
// keys go to the main window through the window system's input path, so Qt picks the widget under
// the pointer, sends it enter and leave, moves the focus on a press and delivers keys to the
// focused widget, as on a desktop.
#include "tests/shell/ShellTestSupport.h"

#include "shell/LTM372App.h"
#include "shell/MainFrm.h"

namespace shelltest {

class SimAppFixture : public ::testing::Test {
protected:
    void SetUp() override { StartApp(true); }
    void TearDown() override {
        ReleaseHeld();
        if (app) app->ExitInstance(0);
        app.reset();
        hidLink.reset();
        server.stop();
        target.reset();
        resetProcessState();
    }

    // The program started over the fake HID device (usb) or, with the device unplugged, over
    // loopback TCP to the simulator's network module, which answers its ping.
    void StartApp(bool usb, const LinkTiming& timing = viewTiming()) {
        resetProcessState();
        hidLink = std::make_unique<sim::SimHidLink>(simulator, device, false);
        device.setPresent(usb);
        if (!usb) {
            QString error;
            ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0, &error))
                << error.toStdString();
            target =
                std::make_unique<nettest::DeviceTarget>(QStringLiteral("127.0.0.1"), server.port());
            fake->setAdapters({nettest::adapter("127.0.0.1", "255.0.0.0")});
            fake->answer = platform::PingResult::Answered;
        }
        CLinkServices services;
        services.hid = &device;
        services.net = fake->services(fake);
        services.timing = timing;
        services.devicePollMs = 20;
        app = std::make_unique<CLTM372App>(std::move(services));
        ASSERT_TRUE(app->InitInstance({QStringLiteral("kq715-tuner")}));
        view = app->View();
        ASSERT_NE(view, nullptr);
        QWidget* main = app->MainFrame();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }

    // Lets every answer the simulator holds go and holds no more: a test that held one releases
    // it when its steps are done, and this fixture's TearDown and the tests' dialog guards when
    // it ended (or failed) first, so that nothing waits on the answer.
    void ReleaseHeld() {
        simulator.clearFault(sim::SimFault::HeldReply);
        simulator.releaseHeld();
    }

    // Online as the program has it (ProgramOnline), the main window active.
    bool WaitOnline() {
        LinkProgress progress(simulator, [this] { return server.clientsAccepted(); });
        const bool online = waitWhileMoving([this] { return ProgramOnline(*view); }, progress);
        if (!online) ADD_FAILURE() << "not online: " << ProgramOnlineText(*view);
        // The progress window of the read-back had the activation; a desktop gives it back to
        // the main window when it goes, the offscreen platform does not.
        QWidget* main = app->MainFrame();
        main->activateWindow();
        return QTest::qWaitForWindowActive(main) && online;
    }

    QWindow* Window() const { return app->MainFrame()->windowHandle(); }
    // A point of widget w in the main window.
    QPoint At(const QWidget* w, QPoint p) const { return w->mapTo(app->MainFrame(), p); }

    // The pointer moved from where it is to `to` (a point of w) in even steps, as a hand does.
    void MoveTo(const QWidget* w, QPoint to, int steps = 8) {
        const QPoint end = At(w, to);
        for (int i = 1; i <= steps; ++i) {
            const QPoint p = m_pointer + (end - m_pointer) * i / steps;
            QTest::mouseMove(Window(), p);
        }
        m_pointer = end;
    }
    void Press(const QWidget* w, QPoint p) {
        MoveTo(w, p, 1);
        QTest::mousePress(Window(), Qt::LeftButton, {}, At(w, p));
    }
    void Release(const QWidget* w, QPoint p) {
        MoveTo(w, p, 1);
        QTest::mouseRelease(Window(), Qt::LeftButton, {}, At(w, p));
    }
    void Click(const QWidget* w) {
        const QPoint centre(w->width() / 2, w->height() / 2);
        MoveTo(w, centre);
        Press(w, centre);
        Release(w, centre);
        pump();
    }
    // Keys go to whatever has the keyboard focus.
    void Type(const QString& text) {
        for (const QChar ch : text) QTest::keyClick(Window(), ch.toLatin1());
        pump();
    }
    void Key(Qt::Key key) {
        QTest::keyClick(Window(), key);
        pump();
    }
    // Acts once on the next modal window of class Dlg that comes up (from a timer of its own, so
    // the action may run while the modal loop that opened it runs).
    template <class Dlg>
    void OnModal(std::function<void(Dlg*)> act) {
        auto* poll = new QTimer(app->MainFrame());
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
            auto* dlg = qobject_cast<Dlg*>(QApplication::activeModalWidget());
            if (!dlg) return;
            poll->stop();
            poll->deleteLater();
            act(dlg);
        });
        poll->start();
    }
    static void pump() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    sim::Kq715Simulator simulator;
    platform::FakeHidDevice device{QStringLiteral("fake-hid:kq715-app")};
    std::unique_ptr<sim::SimHidLink> hidLink;
    std::shared_ptr<nettest::FakeNet> fake = std::make_shared<nettest::FakeNet>();
    sim::SimTcpServer server{simulator};  // the network module (StartApp over the network)
    std::unique_ptr<nettest::DeviceTarget> target;
    std::unique_ptr<CLTM372App> app;
    CLTM372View* view = nullptr;
    MessageBoxWatcher safetyNet{platform::IDNO};

private:
    QPoint m_pointer{640, 20};
};

}  // namespace shelltest
