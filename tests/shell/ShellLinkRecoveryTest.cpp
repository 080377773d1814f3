// The main view finds its processor by itself and every failure ends in one clear state: a
// program started before the processor connects once it answers; after a firmware update and
// after a long outage the link comes back by itself, soon after the processor does; a USB
// processor that asks for every request again ends in one message and a usable view; an update
// cut part way says once what happened and what to do, and lets the user do it.
#include "tests/link/FirmwareTestSupport.h"
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/TransparentStatic.h"
#include "link/TransferProgress.h"
#include "platform/Clock.h"
#include "shell/UpgradeDlg.h"

#include <QFile>
#include <QTemporaryDir>

using namespace shelltest;

namespace {

constexpr int BlockFirmware = 9;  // the block type of firmware frames
constexpr int HEXData = 0x38;
const QString kConnectionFailure = QStringLiteral("Connection failure!");
const QString kUpdateDone = QStringLiteral("Update successfully");
const QString kUpdateCut =
    QStringLiteral("The firmware update failed\nPlease Update the Firmware!");

class LinkRecovery : public SimViewFixture {
protected:
    // A controller-only image of 60 data chunks, chosen as the update's file.
    void ChooseImage() {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("kq715.bin"));
        const std::vector<std::uint8_t> image =
            firmwaretest::ControllerImage(firmwaretest::Bytes(4 + 48 * 60, 7));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
        f.close();
        FirmwareFileName = path;
    }

    static CUpgradeDlg* UpdateDialog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CUpgradeDlg*>(w); d && d->isVisible()) return d;
        return nullptr;
    }

    // A real click on the dialog's button.
    static void Click(CUpgradeDlg* dialog, int id) {
        QTest::mouseClick(dialog->item(id)->widget(), Qt::LeftButton, {}, QPoint(5, 5));
    }

    // Opens the update dialog from the view and runs `step` on it every few ms while it is up;
    // returns once the dialog has closed.
    void RunUpdateDialog(const std::function<void(CUpgradeDlg*)>& step) {
        QTimer driver;
        driver.setInterval(5);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (CUpgradeDlg* d = UpdateDialog()) step(d);
        });
        driver.start();
        view->OnFirmwareUpdateCommand();
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(LinkRecovery, StartedBeforeTheProcessorItComesOnlineByItself) {
    // The module's address answers pings (as the loopback does) but nothing takes connections
    // yet: the processor is still starting.
    StopServer();
    MessageBoxWatcher boxes;
    StartView(false, true);
    // The first attempt finds nothing to connect to, and says so.
    ASSERT_TRUE(waitUntil([&] { return boxes.count(kConnectionFailure) == 1; }, 20000));
    // The processor is ready 8 s later.
    QTest::qWait(RealMs(8000));
    EXPECT_FALSE(view->IsConnected());
    RestartServer();
    ASSERT_TRUE(WaitOnline(20000));
    EXPECT_EQ(LinkType.load(), 2);
    // The one message of the first attempt, no more.
    EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
}

TEST_F(LinkRecovery, AfterAFirmwareUpdateTheLinkComesBackByItself) {
    StartView(false, true);
    ASSERT_TRUE(WaitOnline());
    ChooseImage();
    MessageBoxWatcher boxes;
    bool updateClicked = false;
    RunUpdateDialog([&](CUpgradeDlg* d) {
        if (!updateClicked) {
            updateClicked = true;
            Click(d, CUpgradeDlg::IDC_UPDATE);
        } else if (boxes.count(kUpdateDone) == 1 && !FirmwareMode) {
            Click(d, CUpgradeDlg::IDC_QUIT);
        }
    });
    ASSERT_EQ(boxes.count(kUpdateDone), 1) << boxes.texts().join(" | ").toStdString();
    // Nobody presses Connect: the processor with its new program is found again.
    ASSERT_TRUE(WaitOnline(20000));
    EXPECT_EQ(LinkType.load(), 2);
    EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
}

TEST_F(LinkRecovery, AfterA45sOutageItIsBackWithin6sOfTheProcessorsReturn) {
    // Counted in the view's own attempts (each pings the module once), not in real time, so
    // that a loaded machine cannot make the answer wrong. (The real time to online, read-back
    // included, is measured by the reconnect benchmark.)
    platform::Clock::setScale(0.1);
    StartView(false, true);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes;
    ASSERT_TRUE(LoseTheNetworkModule(boxes));
    // Through the outage the view keeps looking at its steady pace, one attempt every 2 s
    // (doubling waits would make some five attempts of 45 s) ...
    const int pings = fake->pings;
    QTest::qWait(RealMs(45000));
    EXPECT_FALSE(view->IsConnected());
    EXPECT_GE(fake->pings - pings, 12);
    // ... so the module is found again within three attempts of its return: 6 s at that pace.
    RestartServer();
    const int atReturn = fake->pings;
    ASSERT_TRUE(waitUntil([&] { return view->IsConnected(); }, 20000));
    EXPECT_LE(fake->pings - atReturn, 3);
    ASSERT_TRUE(WaitOnline(20000));
    // One message for the whole outage.
    EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
}

TEST_F(LinkRecovery, AUsbProcessorThatAsksForEveryRequestAgainEndsInOneMessageAndAUsableView) {
    // It starts asking during the read-back, while the progress window holds the view.
    simulator.addFault({sim::SimFault::Resend, -1, 6});
    MessageBoxWatcher boxes;
    StartView(true, false);
    ASSERT_TRUE(waitUntil([&] { return boxes.count(kConnectionFailure) == 1; }, 20000))
        << simulator.requestCount() << " requests";
    // The view is usable again: the link is closed, the progress window gone.
    ASSERT_TRUE(waitUntil([&] { return !view->IsConnected() && view->isEnabled(); }, 5000));
    auto* progress = dynamic_cast<QWidget*>(ProgressWindow.load());
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());
    // It is not asked forever: the quiet reopen attempts come now and then.
    const int requests = simulator.requestCount();
    QTest::qWait(RealMs(10000));
    EXPECT_LT(simulator.requestCount() - requests, 100);
    EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();

    // The processor recovers: the view reopens it by itself, without a word.
    simulator.clearFaults();
    ASSERT_TRUE(WaitOnline(20000));
    EXPECT_EQ(LinkType.load(), 1);
    EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
}

TEST_F(LinkRecovery, AnUpdateCutPartWayEndsInOneMessageAndCanBeRunAgain) {
    StartView(false, true);
    ASSERT_TRUE(WaitOnline());
    ChooseImage();
    // The link is lost at the eleventh data chunk and stays lost for every later one.
    simulator.addFault({sim::SimFault::DropConnection, -1, 10, 0, BlockFirmware, HEXData});
    MessageBoxWatcher boxes;
    enum { Start, Cut, Settle, Again, Done } stage = Start;
    QString tipAfterCut;
    QElapsedTimer settle;
    RunUpdateDialog([&](CUpgradeDlg* d) {
        switch (stage) {
            case Start:
                stage = Cut;
                Click(d, CUpgradeDlg::IDC_UPDATE);
                break;
            case Cut:
                if (boxes.boxes.empty() || FirmwareMode || UpgradeWaiting) break;
                stage = Settle;
                settle.start();
                break;
            case Settle:
                // Every chance for a second box to show before the update is run again.
                if (settle.elapsed() < RealMs(5000)) break;
                tipAfterCut = d->TipLine()->windowTitle();
                stage = Again;
                simulator.clearFaults();
                Click(d, CUpgradeDlg::IDC_UPDATE);
                break;
            case Again:
                if (boxes.count(kUpdateDone) == 1 && !FirmwareMode) {
                    stage = Done;
                    Click(d, CUpgradeDlg::IDC_QUIT);
                }
                break;
            case Done:
                break;
        }
    });
    ASSERT_GE(boxes.boxes.size(), 1u);
    // One message for the cut update, saying what happened and what to do ...
    EXPECT_EQ(boxes.boxes[0].text, kUpdateCut) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(tipAfterCut, QStringLiteral("The firmware update failed"));
    // ... and the dialog let the user do it: the second update ran to its end.
    EXPECT_EQ(stage, Done);
    ASSERT_EQ(boxes.boxes.size(), 2u) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(boxes.boxes[1].text, kUpdateDone);
}
