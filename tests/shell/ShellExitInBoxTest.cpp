// An exit that reaches the program while a box waits for the user: the whole program (the
// application, its main window, its event loop) runs in a child process of this test, the exit
// comes inside the box, and the child must end by itself, cleanly, with nothing of the view used
// after it is gone (the sanitizers of the test build watch the child).
#include "tests/link/FirmwareTestSupport.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ChildTest.h"

#include "shell/LTM372App.h"
#include "shell/UpgradeDlg.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>

using namespace shelltest;

namespace {

constexpr int BlockFirmware = 9;
constexpr int HEXData = 0x38;
const char* const kChildCase = "KQ715_EXIT_CASE";

// Runs `action` once, from the event loop, when a message box whose text begins with `text` is
// up, before anyone answers it.
class InsideBox : public QObject {
public:
    InsideBox(QString text, std::function<void()> action)
        : m_text(std::move(text)), m_action(std::move(action)) {
        qApp->installEventFilter(this);
    }
    ~InsideBox() override { qApp->removeEventFilter(this); }
    bool done = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done || event->type() != QEvent::Show) return false;
        auto* box = qobject_cast<CMessageBox*>(watched);
        if (!box) return false;
        platform::DialogItem* label = box->item(CMessageBox::TextControlId);
        if (!label || !label->text().startsWith(m_text)) return false;
        done = true;
        QTimer::singleShot(0, this, m_action);
        return false;
    }

private:
    QString m_text;
    std::function<void()> m_action;
};

CUpgradeDlg* UpdateDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CUpgradeDlg*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// The child: the program against the simulator over loopback TCP, until its event loop ends.
// Returns the process's exit code.
int RunProgram(const QString& exitCase) {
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
    QPointer<CLTM372View> view = app->View();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kq715.bin"));
    {
        const std::vector<std::uint8_t> image =
            firmwaretest::ControllerImage(firmwaretest::Bytes(4 + 48 * 60, 7));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
    }

    // The exit, as the exit button gives it, delivered while the box is up.
    auto exit = [view] {
        if (view)
            view->postMessage(platform::WM_COMMAND,
                              platform::MAKEWPARAM(CLTM372View::IDC_EXIT, platform::BN_CLICKED), 0);
    };
    const bool firmware = exitCase == QLatin1String("firmware");
    InsideBox inside(firmware ? QStringLiteral("The firmware update failed")
                              : QStringLiteral("Connection failure!"),
                     exit);

    // The story, one step per tick: online, then the failure that brings the box.
    int step = 0;
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!view) return;
        if (step == 0 && view->IsConnected() && DeviceOnline && TransferBusy == 0) {
            step = 1;
            if (firmware) {
                FirmwareFileName = path;
                simulator.addFault(
                    {sim::SimFault::DropConnection, -1, 10, 0, BlockFirmware, HEXData});
                view->OnFirmwareUpdateCommand();  // runs until the dialog closes
            } else {
                simulator.addFault({sim::SimFault::DropConnection, -1});
                view->GetData()->GetOutput(0)->SetLevel(123);  // something to send
            }
        } else if (step == 1 && firmware && inside.done) {
            // What the user would do next in a dialog still up: update again.
            if (CUpgradeDlg* d = UpdateDialog()) {
                step = 2;
                QTimer::singleShot(200, d, [d] {
                    QTest::mouseClick(d->item(CUpgradeDlg::IDC_UPDATE)->widget(), Qt::LeftButton,
                                      {}, QPoint(5, 5));
                });
            }
        }
    });
    driver.start();
    // The update dialog's first step: "Update".
    QTimer clicker;
    clicker.setInterval(5);
    bool clicked = false;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (clicked) return;
        if (CUpgradeDlg* d = UpdateDialog()) {
            clicked = true;
            QTest::mouseClick(d->item(CUpgradeDlg::IDC_UPDATE)->widget(), Qt::LeftButton, {},
                              QPoint(5, 5));
        }
    });
    clicker.start();
    // A program that does not end by itself is ended here, with a code the test sees.
    QTimer::singleShot(60000, [] {
        fprintf(stderr, "the program did not end\n");
        std::_Exit(12);
    });

    const int rc = qApp->exec();
    driver.stop();
    clicker.stop();
    if (!inside.done) return 13;
    return app->ExitInstance(rc);
}

}  // namespace

TEST(ExitInsideABox, EndsTheProcessCleanly) {
    const QString childCase = qEnvironmentVariable(kChildCase);
    if (!childCase.isEmpty()) {
        resetProcessState();
        InitMessageBox();
        const int rc = RunProgram(childCase);
        fprintf(stderr, "child ended: %d\n", rc);
        EXPECT_EQ(rc, 0);
        return;
    }
    if (!testsupport::CanStartChildTests)
        GTEST_SKIP() << "no child process in a ThreadSanitizer build";
    for (const char* exitCase : {"connection", "firmware"}) {
        SCOPED_TRACE(exitCase);
        QProcess child;
        QProcessEnvironment env = testsupport::ChildTestEnvironment();
        env.insert(QString::fromLatin1(kChildCase), QString::fromLatin1(exitCase));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ExitInsideABox.*")});
        ASSERT_TRUE(child.waitForFinished(300000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("child ended: 0")) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        EXPECT_FALSE(output.contains("Sanitizer")) << output.toStdString();
        EXPECT_FALSE(output.contains("runtime error")) << output.toStdString();
    }
}
