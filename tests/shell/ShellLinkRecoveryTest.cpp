// The main view finds its processor by itself and every failure ends in one clear state: a
// program started before the processor connects once it answers; after a firmware update and
// after a long outage the link comes back by itself, soon after the processor does; a USB
// processor that asks for every request again ends in one message and a usable view; an update
// cut part way says once what happened and what to do, and lets the user do it.
#include "tests/shell/UpdateViewFixture.h"

#include "controls/skin/TransparentStatic.h"
#include "link/TransferProgress.h"
#include "platform/Clock.h"

using namespace shelltest;

namespace {

constexpr int BlockFirmware = 9;  // the block type of firmware frames
constexpr int HEXData = 0x38;
const QString kConnectionFailure = QStringLiteral("Connection failure!");
const QString kUpdateDone = QStringLiteral("Update successfully");
const QString kUpdateCut =
    QStringLiteral("The firmware update failed\nPlease Update the Firmware!");

class LinkRecovery : public UpdateViewFixture {};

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
    ASSERT_TRUE(WaitOnline());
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
            if (TransferHolds()) return;
            updateClicked = true;
            Click(d, CUpgradeDlg::IDC_UPDATE);
        } else if (boxes.count(kUpdateDone) == 1 && !FirmwareMode) {
            Click(d, CUpgradeDlg::IDC_QUIT);
        }
    });
    ASSERT_EQ(boxes.count(kUpdateDone), 1) << boxes.texts().join(" | ").toStdString();
    // Nobody presses Connect: the processor with its new program is found again.
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(LinkType.load(), 2);
    EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join(" | ").toStdString();
}

TEST_F(LinkRecovery, AfterA45sOutageItIsBackWithinThreeAttemptsOfTheProcessorsReturn) {
    // Counted in the view's own attempts (each pings the module once) on the program's clock,
    // not in real time, so that a loaded machine cannot make the answer wrong. (The real time to
    // online, read-back included, is measured by the reconnect benchmark.)
    // A loaded machine delivers each attempt's timer late by a stretch of real time, which the
    // clock's scale turns into program time: at a quarter, a late second still counts little.
    platform::Clock::setScale(0.25);
    StartView(false, true);
    ASSERT_TRUE(WaitOnline());
    MessageBoxWatcher boxes;
    ASSERT_TRUE(LoseTheNetworkModule(boxes));
    // Through the outage the view keeps looking at its steady pace: no two attempts as far apart
    // as doubling waits would leave between the last ones (8 paces, 16 s, within these 45 s).
    const std::size_t first = PingTimes().size();
    QTest::qWait(RealMs(45000));
    EXPECT_FALSE(view->IsConnected());
    const std::vector<double> at = PingTimes();
    ASSERT_GE(at.size(), first + 2);
    const double pace = viewTiming().quietReconnectMs;
    for (std::size_t i = first + 1; i < at.size(); ++i)
        EXPECT_LT(at[i] - at[i - 1], pace * 6) << "attempt " << i - first;
    // ... so the module is found again within three attempts of its return.
    RestartServer();
    const int atReturn = fake->pings;
    ASSERT_TRUE(waitUntil([&] { return view->IsConnected(); }, 20000));
    EXPECT_LE(fake->pings - atReturn, 3);
    ASSERT_TRUE(WaitOnline());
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
    ASSERT_TRUE(WaitOnline());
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
                if (TransferHolds()) break;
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
                if (settle.elapsed() < RealMs(5000) || TransferHolds()) break;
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
