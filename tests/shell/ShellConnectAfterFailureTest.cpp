// Connect pressed after "Connection failure!", while the program brings the lost link back by
// itself: the click connects, as the button's face says, whatever the program's own attempt is
// doing at that moment, and the program never ends up with neither its own attempts nor the
// user's. The hard moment is an attempt of the program's own that holds a connection to the
// module while the processor behind it has not answered yet: the window shows it as not linked.
#include "tests/shell/ShellTestSupport.h"

#include "link/LinkState.h"
#include "link/LinkTiming.h"

#include <ostream>
#include <string>

using namespace shelltest;

namespace {

const QString kConnectionFailure = QStringLiteral("Connection failure!");

// A processor that says nothing is waited for a few seconds of real time per request, so that
// the program's own attempt still waits for its greeting when the test clicks, however busy the
// machine; every other wait as in the other view tests.
LinkTiming SilentProcessorTiming() {
    LinkTiming t = viewTiming();
    t.netReceiveTimeoutMs = 300000;
    return t;
}

struct ClickCase {
    const char* name;
    bool answersBeforeClick;  // the processor answers again before the click, or stays away
};

void PrintTo(const ClickCase& c, std::ostream* os) {
    *os << c.name;
}

class ConnectAfterFailure : public SimViewFixture, public ::testing::WithParamInterface<ClickCase> {
protected:
    void ClickConnect() {
        QTest::mouseClick(view->child(CLTM372View::IDC_CONNECT), Qt::LeftButton, {}, QPoint(5, 5));
    }

    // Online over the network, then the module goes away: "Connection failure!". It comes back
    // with a processor that answers nothing, and the program's own attempt connects to it and
    // waits for the processor's greeting.
    void LoseTheLinkUntilAnAttemptWaitsForTheProcessor(const MessageBoxWatcher& boxes) {
        StartView(false, true, SilentProcessorTiming());
        ASSERT_TRUE(WaitOnline());
        ASSERT_TRUE(LoseTheNetworkModule(boxes));
        simulator.addFault({sim::SimFault::NoReply, -1});
        const int connections = server.clientsAccepted();
        RestartServer();
        ASSERT_TRUE(waitUntil([&] {
            return server.clientsAccepted() > connections && view->IsConnected() &&
                   view->ReconnectingQuietly() && HandshakePending != 0;
        })) << LinkStateText(0, connections);
    }
};

}  // namespace

TEST_P(ConnectAfterFailure, TheClickConnectsAndTheWayBackNeverStops) {
    const ClickCase c = GetParam();
    MessageBoxWatcher boxes;
    ASSERT_NO_FATAL_FAILURE(LoseTheLinkUntilAnAttemptWaitsForTheProcessor(boxes));
    const int boxesBefore = static_cast<int>(boxes.boxes.size());
    const int connections = server.clientsAccepted();
    const int requests = simulator.requestCount();

    if (c.answersBeforeClick) simulator.clearFaults();
    ClickConnect();
    if (!c.answersBeforeClick) {
        // The processor stays away a while: the user's attempt and what follows it (its own
        // reconnects, then the program's attempts) reach the module, one connection each.
        ASSERT_TRUE(waitUntil([&] { return server.clientsAccepted() >= connections + 4; }, 30000))
            << LinkStateText(requests, connections);
        simulator.clearFaults();
    }
    // Online without a second click.
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(LinkType.load(), 2);
    EXPECT_FALSE(view->ReconnectingQuietly());
    // A processor that was back is reached without a word; one still away is reported once.
    const int told = boxes.count(kConnectionFailure) - 1;
    EXPECT_EQ(static_cast<int>(boxes.boxes.size()) - boxesBefore, told)
        << boxes.texts().join(" | ").toStdString();
    EXPECT_LE(told, c.answersBeforeClick ? 0 : 1) << boxes.texts().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shell, ConnectAfterFailure,
                         ::testing::Values(ClickCase{"ProcessorBackBeforeTheClick", true},
                                           ClickCase{"ProcessorStillAway", false}),
                         [](const auto& info) { return std::string(info.param.name); });
