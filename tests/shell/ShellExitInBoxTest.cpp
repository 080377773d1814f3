// An exit that reaches the program while something waits for the user: a message box, a dialog,
// a file chooser or a pop-up menu in a dialog, the transfer progress window. The whole program
// (the application, its main window, its event loop) runs in a child process of this test, the
// exit (the exit button, or a quit asked by the desktop as a session ends) comes at that moment,
// and the child must end by itself, cleanly, with nothing of the view used after it is gone (the
// sanitizers of the test build watch the child).
//
// A ThreadSanitizer build starts no child from here (tests/support/ChildTest.h): there
// scripts/test --tsan runs each case's child itself, as this test would (KQ715_EXIT_CHILD=1 and
// a filter of the one case), so that the teardown with the worker threads still running is
// race-checked as well.
#include "tests/link/FirmwareTestSupport.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ChildTest.h"

#include "controls/grid/GridCtrl.h"
#include "controls/skin/GradientProgressCtrl.h"
#include "dialogs/ProgramDlg.h"
#include "shell/DisplayDlg.h"
#include "shell/LTM372App.h"
#include "shell/UpgradeDlg.h"

#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>

using namespace shelltest;

namespace {

constexpr int BlockFirmware = 9;
constexpr int HEXData = 0x38;
const char* const kChildVariable = "KQ715_EXIT_CHILD";
const QString kQuitQuestion = QStringLiteral("Update is not completed");
// The child's own limits, in real ms: to reach the moment for the exit (from its event loop's
// start), and to end once the exit has come. The parent waits for both and the start up.
constexpr int kReachTheMomentMs = 240000;
constexpr int kEndAfterExitMs = 60000;

// The program as a story sees it.
struct Program {
    sim::Kq715Simulator& simulator;
    QPointer<CLTM372View> view;
    QString firmwareFile;
};

enum class Exit {
    Button,       // the exit button of the main view
    DesktopQuit,  // QCoreApplication::quit(), as the desktop asks at the end of a session
};

// What the user does, and when the exit comes.
struct Story {
    // Once the program is online and idle: what the user starts (it may run until its dialog
    // closes).
    std::function<void(Program&)> start;
    // Polled: true once the moment for the exit has come.
    std::function<bool(Program&)> inside;
    Exit exit = Exit::Button;
    // Polled after the exit: what a user would go on doing in a window still up.
    std::function<void(Program&)> after;
};

template <class T>
T* Shown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
}

bool BoxShown(const QString& text) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<CMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        if (platform::DialogItem* label = box->item(CMessageBox::TextControlId))
            if (label->text().startsWith(text)) return true;
    }
    return false;
}

// Every message box that shows, by its text.
class BoxLog : public QObject {
public:
    BoxLog() { qApp->installEventFilter(this); }
    ~BoxLog() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        if (auto* box = qobject_cast<CMessageBox*>(watched))
            if (platform::DialogItem* label = box->item(CMessageBox::TextControlId))
                texts << label->text();
        return false;
    }
};

// Runs `act` once, from the event loop, when `ready` first holds.
void Once(QObject* context, std::function<bool()> ready, std::function<void()> act) {
    auto* poll = new QTimer(context);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, ready = std::move(ready), act] {
        if (!ready()) return;
        poll->stop();
        poll->deleteLater();
        act();
    });
    poll->start();
}

// The update dialog's button, clicked (after `delayMs`) once the dialog is up and takes input.
void ClickInUpdateDialog(int id, int delayMs = 0) {
    QTimer::singleShot(delayMs, qApp, [id] {
        Once(
            qApp, [] { return Shown<CUpgradeDlg>() != nullptr && !TransferHolds(); },
            [id] {
                QTest::mouseClick(Shown<CUpgradeDlg>()->item(id)->widget(), Qt::LeftButton, {},
                                  QPoint(5, 5));
            });
    });
}

void StartFirmwareUpdate(Program& p, int clickId) {
    FirmwareFileName = p.firmwareFile;
    ClickInUpdateDialog(clickId);
    p.view->OnFirmwareUpdateCommand();  // runs until the dialog closes
}

Story StoryOf(const QString& name) {
    Story s;
    if (name == QLatin1String("ConnectionFailureBox")) {
        s.start = [](Program& p) {
            p.simulator.addFault({sim::SimFault::DropConnection, -1});
            p.view->GetData()->GetOutput(0)->SetLevel(123);  // something to send
        };
        s.inside = [](Program&) { return BoxShown(QStringLiteral("Connection failure!")); };
    } else if (name == QLatin1String("FirmwareFailureBox")) {
        s.start = [](Program& p) {
            p.simulator.addFault(
                {sim::SimFault::DropConnection, -1, 10, 0, BlockFirmware, HEXData});
            StartFirmwareUpdate(p, CUpgradeDlg::IDC_UPDATE);
        };
        s.inside = [](Program&) { return BoxShown(QStringLiteral("The firmware update failed")); };
        // What the user would do next in a dialog still up: update again.
        s.after = [clicked = false](Program&) mutable {
            if (clicked || !Shown<CUpgradeDlg>()) return;
            clicked = true;
            ClickInUpdateDialog(CUpgradeDlg::IDC_UPDATE, 200);
        };
    } else if (name == QLatin1String("FileChooserInADialog")) {
        s.start = [](Program& p) { StartFirmwareUpdate(p, CUpgradeDlg::IDC_BROWSE); };
        s.inside = [](Program&) { return Shown<QFileDialog>() != nullptr; };
    } else if (name == QLatin1String("PopupMenuInADialog")) {
        s.start = [](Program& p) {
            // The processor preset dialog's grid: its menu opens on a right click on a row, once
            // the dialog takes input (a read-back a bridged drop began holds it meanwhile).
            Once(
                qApp,
                [] {
                    CProgramDlg* dlg = Shown<CProgramDlg>();
                    platform::CRect cell;
                    return dlg && dlg->isEnabled() && !TransferHolds() &&
                           dlg->Grid().GetCellRect(1, 1, &cell);
                },
                [] {
                    CGridCtrl& grid = Shown<CProgramDlg>()->Grid();
                    platform::CRect cell;
                    grid.GetCellRect(1, 1, &cell);
                    QTest::mouseClick(
                        &grid, Qt::RightButton, {},
                        QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
                });
            p.view->OnLoadMachinePreset();
        };
        s.inside = [](Program&) {
            return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
        };
    } else if (name == QLatin1String("DesktopQuitDuringATransfer")) {
        s.start = [](Program& p) {
            p.simulator.addFault({sim::SimFault::SlowReply, -1, 0, 100});
            std::lock_guard lock(QueueLock());
            p.view->ReadPresetFromDevice(3);
        };
        s.inside = [](Program&) { return Shown<CDisplayDlg>() != nullptr; };
        s.exit = Exit::DesktopQuit;
    } else if (name == QLatin1String("DesktopQuitDuringAFirmwareUpdate")) {
        s.start = [](Program& p) {
            // Each block's answer a little late, so that the update lasts some seconds: on a
            // loaded machine the window could otherwise see it only once it had ended.
            p.simulator.addFault({sim::SimFault::SlowReply, -1, 0, 50, BlockFirmware, HEXData});
            StartFirmwareUpdate(p, CUpgradeDlg::IDC_UPDATE);
        };
        s.inside = [](Program&) {
            CUpgradeDlg* d = Shown<CUpgradeDlg>();
            return FirmwareMode && d && d->ProgressBar() && d->ProgressBar()->GetPos() > 0;
        };
        s.exit = Exit::DesktopQuit;
    }
    return s;
}

// The child: the program against the simulator over loopback TCP, until its event loop ends.
// Returns the process's exit code.
int RunProgram(const Story& story) {
    sim::Kq715Simulator simulator;
    sim::SimTcpServer server{simulator};
    QString error;
    if (!server.start(QStringLiteral("127.0.0.1"), 0, &error)) {
        qWarning("%s", qUtf8Printable(error));
        return 10;
    }
    nettest::DeviceTarget target(QStringLiteral("127.0.0.1"), server.port());
    platform::FakeHidDevice device;
    device.setPresent(false);
    auto fake = std::make_shared<nettest::FakeNet>();
    fake->setAdapters({nettest::adapter("127.0.0.1", "255.0.0.0")});
    fake->answer = platform::PingResult::Answered;
    CLinkServices services;
    services.hid = &device;
    services.net = fake->services(fake);
    services.timing = viewTiming();
    auto app = std::make_unique<CLTM372App>(services);
    if (!app->InitInstance({QStringLiteral("kq715-tuner")})) return 11;

    QTemporaryDir dir;
    Program program{simulator, app->View(), dir.filePath(QStringLiteral("kq715.bin"))};
    {
        const std::vector<std::uint8_t> image =
            firmwaretest::ControllerImage(firmwaretest::Bytes(4 + 48 * 60, 7));
        QFile f(program.firmwareFile);
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
    }
    BoxLog boxes;

    // The story, one step per tick: online, then what the user starts, then the exit inside it.
    enum { Connecting, Started, Exited } step = Connecting;
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!program.view) return;
        if (step == Connecting && program.view->IsConnected() && DeviceOnline &&
            TransferBusy == 0) {
            step = Started;
            QTimer::singleShot(0, program.view, [&] { story.start(program); });
        } else if (step == Started && story.inside(program)) {
            step = Exited;
            // From here the program must end by itself.
            QTimer::singleShot(testsupport::ScaledWaitMs(kEndAfterExitMs), [] {
                fprintf(stderr, "the program did not end after the exit\n");
                std::_Exit(12);
            });
            if (story.exit == Exit::DesktopQuit) {
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            } else {
                program.view->postMessage(
                    platform::WM_COMMAND,
                    platform::MAKEWPARAM(CLTM372View::IDC_EXIT, platform::BN_CLICKED), 0);
            }
        } else if (step == Exited && story.after) {
            story.after(program);
        }
    });
    driver.start();
    // A story that never reaches its moment ends here, with a code the test sees. On a loaded
    // machine the way there alone (online, a reconnect's read-back, the update) can take a
    // minute or more, so this only catches a story that is stuck.
    QTimer::singleShot(testsupport::ScaledWaitMs(kReachTheMomentMs), &driver, [&step, &boxes] {
        if (step == Exited) return;
        fprintf(stderr,
                "the moment for the exit never came (%s; online %d, transfer %d, held %d, "
                "update %d, update dialog %d; boxes: %s)\n",
                step == Connecting ? "not online and idle" : "what the user started",
                DeviceOnline.load(), TransferBusy.load(), TransferHolds() ? 1 : 0,
                FirmwareMode.load(), Shown<CUpgradeDlg>() ? 1 : 0,
                qUtf8Printable(boxes.texts.join(QLatin1Char('|'))));
        std::_Exit(15);
    });

    const int rc = qApp->exec();
    driver.stop();
    if (step != Exited) return 13;
    // Nothing answers a question in the user's name on the way out, nor asks one.
    for (const QString& text : boxes.texts) {
        if (text.startsWith(kQuitQuestion)) {
            fprintf(stderr, "asked on the way out: %s\n", qUtf8Printable(text));
            return 14;
        }
    }
    return app->ExitInstance(rc);
}

// In the child: the story. In the parent: the child started and watched.
void RunCase() {
    const QString name =
        QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        resetProcessState();
        InitMessageBox();
        const int rc = RunProgram(StoryOf(name));
        fprintf(stderr, "child ended: %d\n", rc);
        EXPECT_EQ(rc, 0);
        return;
    }
    if (!testsupport::CanStartChildTests)
        GTEST_SKIP() << "no child process in a ThreadSanitizer build (scripts/test --tsan runs it)";
    QProcess child;
    QProcessEnvironment env = testsupport::ChildTestEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ExitInsideABox.") + name});
    ASSERT_TRUE(child.waitForFinished(
        testsupport::ScaledWaitMs(kReachTheMomentMs + kEndAfterExitMs + 120000)));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("child ended: 0"), std::string::npos) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

}  // namespace

TEST(ExitInsideABox, ConnectionFailureBox) {
    RunCase();
}

TEST(ExitInsideABox, FirmwareFailureBox) {
    RunCase();
}

// The exit retried every 10 ms without end while a file chooser or a pop-up menu was open over
// a dialog: only the dialog was ended.
TEST(ExitInsideABox, FileChooserInADialog) {
    RunCase();
}

TEST(ExitInsideABox, PopupMenuInADialog) {
    RunCase();
}

// Qt gives a quit up at the first window that stays: the progress window ignores its close box.
TEST(ExitInsideABox, DesktopQuitDuringATransfer) {
    RunCase();
}

// The update dialog's close box asks whether to abort the update; a desktop quit is the
// program's exit, which asks nothing and answers nothing in the user's name.
TEST(ExitInsideABox, DesktopQuitDuringAFirmwareUpdate) {
    RunCase();
}
