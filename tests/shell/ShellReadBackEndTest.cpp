// A read-back the processor never completes, over USB and over the network: its last block is
// answered with more bytes than the block has, or not at all. The link's own attempts end it as
// a cut read-back: the window says its preset is incomplete, the progress window goes and every
// window takes input again, after no more requests than the link's attempts allow.
#include "tests/shell/ShellTestSupport.h"

#include "link/LinkTiming.h"
#include "link/TransferProgress.h"
#include "shell/DisplayDlg.h"

using namespace shelltest;

namespace {

struct Row {
    const char* name;
    bool usb;
    sim::SimFault fault;
};

class ReadBackEnd : public SimViewFixture, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override {
        SimViewFixture::SetUp();
        simulator.setLogger([this](const sim::SimExchange& e) {
            const sim::SimRequest& r = e.request;
            if (r.intact && r.command == FrameCommandRead && r.blockType == BlockOutput &&
                r.channel == OutputBlockCount - 1)
                ++lastBlockAsked;
        });
    }
    void TearDown() override {
        simulator.setLogger({});
        SimViewFixture::TearDown();
    }

    CDisplayDlg* Progress() const { return dynamic_cast<CDisplayDlg*>(ProgressWindow.load()); }

    // The visible line of the window that reads `text`, if any.
    QLabel* ShownLine(const QString& text) {
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text) return label;
        return nullptr;
    }

    std::atomic<int> lastBlockAsked{0};
};

}  // namespace

TEST_P(ReadBackEnd, EndsAsACutReadBackWithinTheLinksAttempts) {
    const Row& row = GetParam();
    const QString incomplete =
        QStringLiteral("Read-back incomplete: part of this preset is not the device's");
    // The program does not come back by itself while the test looks at what the cut left. The
    // program's own reply wait, not the fixture's long one, so that a reply that never comes
    // ends the wait soon.
    LinkTiming timing = viewTiming();
    timing.quietReconnectMs = 100000000;
    timing.replyWaitMs = LinkTiming{}.replyWaitMs;
    sim::FaultSpec spec;
    spec.fault = row.fault;
    spec.blockType = BlockOutput;
    spec.channel = OutputBlockCount - 1;
    simulator.addFault(spec);
    MessageBoxWatcher boxes;
    const int requests = simulator.requestCount();
    const int connections = server.clientsAccepted();
    StartView(row.usb, !row.usb, timing);
    ASSERT_TRUE(waitUntil([&] { return lastBlockAsked.load() > 0; }))
        << "the read-back never reached its last block: " << LinkStateText(requests, connections);

    const bool ended = waitUntil([&] {
        return !view->IsConnected() && ShownLine(incomplete) != nullptr && view->isEnabled() &&
               Progress() != nullptr && !Progress()->isVisible();
    });
    ASSERT_TRUE(ended) << "connected " << view->IsConnected() << ", line "
                       << (ShownLine(incomplete) != nullptr) << ", view enabled "
                       << view->isEnabled() << ", progress shown "
                       << (Progress() && Progress()->isVisible()) << ", queued "
                       << view->Engine().GetCount() << ", last block asked "
                       << lastBlockAsked.load();
    EXPECT_FALSE(Progress()->Hold().IsHolding());
    EXPECT_EQ(boxes.count(QStringLiteral("Connection failure!")), 1)
        << boxes.texts().join(" | ").toStdString();
    // Bounded by the link's own attempts, not by a wait of its own.
    const int attempts = row.usb ? timing.usbSendAttempts : timing.netSendAttempts;
    EXPECT_LE(lastBlockAsked.load(), attempts);

    // A click on a button of the main view does what it does: its menu opens.
    PopupChooser chooser([](const auto&) { return 0; });
    QTest::mouseClick(view->child(CLTM372View::IDC_PRESET_MENU), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(chooser.shown.size(), 1u);
    EXPECT_TRUE(ShownLine(incomplete) != nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReadBackEnd,
    ::testing::Values(Row{"UsbOversizedLastBlock", true, sim::SimFault::LongPayload},
                      Row{"TcpOversizedLastBlock", false, sim::SimFault::LongPayload},
                      Row{"UsbLastBlockNeverAnswered", true, sim::SimFault::NoReply},
                      Row{"TcpLastBlockNeverAnswered", false, sim::SimFault::NoReply}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });
