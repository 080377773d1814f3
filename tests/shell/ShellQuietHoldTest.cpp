// A read-back holds the program's windows only while the processor's data flows: a module that
// stops answering, at the start of a read-back or part way through it, gives the windows back
// once the link's reply time or the quiet hold, whichever is shorter, has passed with nothing (over
// USB, whose reply time is two seconds, the quiet hold), and the link's own attempts then end the
// link with its one message; a drop inside a read-back, bridged by the I/O worker's own reconnect,
// gives them back at once, however long the quiet hold, until the data comes again. Held or not
// is sampled at the event loop and on every change of the main window's enabled state, on the
// program's clock (QuietHoldMeter); what flowed is every reply the simulated processor sent.
#include "tests/shell/ShellTestSupport.h"

#include "link/LinkTiming.h"
#include "link/TransferProgress.h"
#include "platform/Clock.h"
#include "shell/DisplayDlg.h"

#include <atomic>
#include <vector>

using namespace shelltest;

namespace {

const QString kConnectionFailure = QStringLiteral("Connection failure!");
const QString kIncomplete =
    QStringLiteral("Read-back incomplete: part of this preset is not the device's");

enum class Way {
    SilentWhileOnline,        // the module stops answering while online: the worker's reconnect
                              // reaches it and its read-back gets nothing from the start
    SilentPartWay,            // the connect's read-back gets no answer for its fourth output
    DropInsideReadBack,       // the connection drops instead of one output's answer, once
    FlappingInsideReadBacks,  // three drops in the connect's read-back, then a drop while idle
                              // whose reconnect's read-back drops once more
};

struct Row {
    const char* name;
    Way way;
    bool linkLost;     // the link ends, told once
    bool partArrived;  // blocks of the preset came in before the link ended
    bool usb = false;  // over USB, whose reply time (2 s) is longer than the quiet hold
    // The link's reply time and quiet hold, clock ms. Over USB the quiet hold is what frees the
    // windows; a drop row with both long leaves the windows only the drop's own news to go by,
    // and the worker's bridge (over two seconds) keeps nothing flowing far longer than the bound.
    int quietMs = 400;
};

class QuietHold : public SimViewFixture, public ::testing::WithParamInterface<Row> {
protected:
    CDisplayDlg* Progress() const { return dynamic_cast<CDisplayDlg*>(ProgressWindow.load()); }
    QLabel* ShownLine(const QString& text) {
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text) return label;
        return nullptr;
    }
    static sim::FaultSpec Fault(sim::SimFault fault, int count, int skip, int block, int channel) {
        sim::FaultSpec spec;
        spec.fault = fault;
        spec.count = count;
        spec.skip = skip;
        spec.blockType = block;
        spec.channel = channel;
        return spec;
    }
};

}  // namespace

TEST_P(QuietHold, NoWindowIsHeldWhileNothingFlows) {
    const Row& row = GetParam();
    // The field's clock, with a reply time of 400 ms and the worker's bridge shortened (its
    // pause before the reconnect, its cycle limit on a dead connection) so that the rows run in
    // seconds; each bridge still keeps nothing flowing for well over a second. The program does
    // not come back by itself after a lost link while the test looks at what it left.
    platform::Clock::setScale(1.0);
    LinkTiming timing = viewTiming();
    timing.netReceiveTimeoutMs = row.quietMs;
    timing.quietHoldMs = row.usb ? 500 : row.quietMs;
    timing.replyWaitMs = 2000;
    timing.netReconnectWaitMs = 500;
    timing.netCycleLimitSeconds = 2;
    timing.quietReconnectMs = 100000000;

    switch (row.way) {
        case Way::SilentWhileOnline:
            break;
        case Way::SilentPartWay:
            simulator.addFault(Fault(sim::SimFault::NoReply, -1, 0, BlockOutput, 3));
            break;
        case Way::DropInsideReadBack:
            simulator.addFault(Fault(sim::SimFault::DropConnection, 1, 0, BlockOutput, 2));
            break;
        case Way::FlappingInsideReadBacks:
            simulator.addFault(Fault(sim::SimFault::DropConnection, 1, 0, BlockMusicInput, 1));
            simulator.addFault(Fault(sim::SimFault::DropConnection, 1, 0, BlockOutput, 0));
            simulator.addFault(Fault(sim::SimFault::DropConnection, 1, 0, BlockOutput, 5));
            simulator.addFault(Fault(sim::SimFault::DropConnection, 1, 1, BlockOutput, 4));
            break;
    }
    MessageBoxWatcher boxes;
    StartView(row.usb, !row.usb, timing);
    QuietHoldMeter meter(view.get());
    // The requests the module left unanswered: a link that never ends asks again and again.
    std::atomic<int> silentAsked{0};
    simulator.setLogger([&meter, &silentAsked](const sim::SimExchange& e) {
        if (e.reply)
            meter.NoteReply();
        else
            ++silentAsked;
    });
    struct Unlog {
        sim::Kq715Simulator& simulator;
        ~Unlog() { simulator.setLogger({}); }
    } unlog{simulator};

    if (row.way == Way::SilentWhileOnline) {
        ASSERT_TRUE(WaitOnline());
        simulator.addFault(Fault(sim::SimFault::NoReply, -1, 0, -1, -1));
    }
    if (row.way == Way::FlappingInsideReadBacks) {
        ASSERT_TRUE(WaitOnline());
        const int accepted = server.clientsAccepted();
        server.dropClient();
        ASSERT_TRUE(waitUntil([&] { return server.clientsAccepted() > accepted; }));
    }

    if (row.linkLost) {
        // Bounded by the link's attempts, not by the machine's speed: the link ends before the
        // module has left more requests unanswered than twice the sends the link allows an item,
        // however long that takes in real time on a loaded machine.
        const int askLimit = 2 * (timing.netSendAttempts + 1);
        const bool ended = waitUntil(
            [&] {
                return (boxes.count(kConnectionFailure) >= 1 && !view->IsConnected() &&
                        view->isEnabled()) ||
                       silentAsked.load() > askLimit;
            },
            600000);
        ASSERT_TRUE(ended && silentAsked.load() <= askLimit)
            << "the module was asked without an answer " << silentAsked.load() << " times; "
            << server.clientsAccepted() << " connections; boxes: "
            << boxes.texts().join(" | ").toStdString();
    } else {
        ASSERT_TRUE(waitUntil([&] { return simulator.faults().empty(); }))
            << simulator.faults().size() << " faults not yet shown";
        ASSERT_TRUE(WaitOnline());
    }
    QCoreApplication::processEvents();

    EXPECT_GT(meter.holds(), 0);
    EXPECT_LT(meter.longestMs(), 1000.0) << "the windows were held " << meter.longestMs()
                                         << " clock ms while nothing came from the processor";
    EXPECT_EQ(boxes.count(kConnectionFailure), row.linkLost ? 1 : 0)
        << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(ShownLine(kIncomplete) != nullptr, row.linkLost && row.partArrived);
    // Every hold ends (on a busy machine the worker may bridge one more silence meanwhile, and its
    // read-back holds the windows a moment).
    ASSERT_TRUE(Progress());
    EXPECT_TRUE(waitUntil([&] { return !Progress()->Hold().IsHolding() && view->isEnabled(); }))
        << "the windows stay held";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QuietHold,
    ::testing::Values(Row{"ModuleSilentFromTheReadBacksStart", Way::SilentWhileOnline, true, false},
                      Row{"ModuleSilentPartWay", Way::SilentPartWay, true, true},
                      Row{"DropInsideAReadBack", Way::DropInsideReadBack, false, false},
                      Row{"DropInsideAReadBackWithALongQuietHold", Way::DropInsideReadBack, false,
                          false, false, 100000},
                      Row{"UsbModuleSilentPartWay", Way::SilentPartWay, true, true, true},
                      Row{"FlappingLink", Way::FlappingInsideReadBacks, false, false}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });
