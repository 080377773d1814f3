// Connect pressed after "Connection failure!", while the program brings the lost link back by
// itself: the click connects, as the button's face says, whatever the program's own attempt is
// doing at that moment, and the program never ends up with neither its own attempts nor the
// user's. The hard moments are an attempt of the program's own that holds a connection to the
// module while the processor behind it has not answered yet, and one whose processor has just
// answered its version, before the view has begun the read-back: the window shows both as not
// linked.
#include "tests/shell/ShellTestSupport.h"

#include "link/KTVCommand.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "model/ParameterImage.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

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

// When the click lands.
enum class ClickAt {
    ProcessorBack,    // the attempt waits for its greeting; the processor answers again first
    ProcessorAway,    // the attempt waits for its greeting; the processor stays away a while
    VersionAnswered,  // the processor has answered the attempt's version, and the view has not
                      // yet taken that answer up
};

struct ClickCase {
    const char* name;
    ClickAt at;
};

// Holds the simulated processor's answer to the next handshake until let go: the simulator's
// logger runs on its server thread before the reply leaves.
class HandshakeGate {
public:
    void Hold(sim::Kq715Simulator& simulator) {
        simulator.setLogger([this](const sim::SimExchange& e) {
            if (e.request.blockType != BlockSystem ||
                e.request.channel != CKTVCommand::HandshakeCommand)
                return;
            std::unique_lock lock(m_mutex);
            if (m_used) return;
            m_used = true;
            m_holding = true;
            m_changed.wait(lock, [this] { return m_open; });
            m_holding = false;
        });
    }
    bool Holding() {
        std::lock_guard lock(m_mutex);
        return m_holding;
    }
    void Open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_used = false;
    bool m_holding = false;
    bool m_open = false;
};

void PrintTo(const ClickCase& c, std::ostream* os) {
    *os << c.name;
}

class ConnectAfterFailure : public SimViewFixture, public ::testing::WithParamInterface<ClickCase> {
protected:
    void TearDown() override {
        gate.Open();
        simulator.setLogger({});
        SimViewFixture::TearDown();
    }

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

    // As above, but the processor answers: its answer to the attempt's greeting is held until
    // the gate opens. Then the version is asked and answered while this thread takes no event,
    // so the view has not seen that answer when the click comes.
    void LoseTheLinkUntilAnAttemptHasItsVersion(const MessageBoxWatcher& boxes) {
        StartView(false, true, SilentProcessorTiming());
        ASSERT_TRUE(WaitOnline());
        ASSERT_TRUE(LoseTheNetworkModule(boxes));
        gate.Hold(simulator);
        const int connections = server.clientsAccepted();
        RestartServer();
        ASSERT_TRUE(waitUntil([&] {
            return gate.Holding() && view->IsConnected() && view->ReconnectingQuietly() &&
                   HandshakePending != 0;
        })) << LinkStateText(0, connections);
        {
            std::lock_guard lock(ModelMutex());
            DeviceVersionText.fill(' ');
        }
        gate.Open();
        const std::string version = simulator.versionText();
        const auto answered = [&] {
            std::lock_guard lock(ModelMutex());
            return std::equal(version.begin(), version.end(), DeviceVersionText.begin());
        };
        // No event is taken here: the I/O worker alone reads the two answers.
        QElapsedTimer hang;
        hang.start();
        while (!answered() && hang.elapsed() < testsupport::ScaledWaitMs(30000))
            std::this_thread::yield();
        ASSERT_TRUE(answered()) << LinkStateText(0, connections);
        ASSERT_TRUE(view->ReconnectingQuietly());
        ASSERT_EQ(HandshakePending.load(), 0);
    }

    HandshakeGate gate;
};

}  // namespace

TEST_P(ConnectAfterFailure, TheClickConnectsAndTheWayBackNeverStops) {
    const ClickCase c = GetParam();
    MessageBoxWatcher boxes;
    if (c.at == ClickAt::VersionAnswered)
        ASSERT_NO_FATAL_FAILURE(LoseTheLinkUntilAnAttemptHasItsVersion(boxes));
    else
        ASSERT_NO_FATAL_FAILURE(LoseTheLinkUntilAnAttemptWaitsForTheProcessor(boxes));
    const int boxesBefore = static_cast<int>(boxes.boxes.size());
    const int connections = server.clientsAccepted();
    const int requests = simulator.requestCount();

    if (c.at == ClickAt::ProcessorBack) simulator.clearFaults();
    ClickConnect();
    if (c.at == ClickAt::ProcessorAway) {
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
    EXPECT_LE(told, c.at == ClickAt::ProcessorAway ? 1 : 0)
        << boxes.texts().join(" | ").toStdString();
    // A processor that has answered keeps the connection it answered on.
    if (c.at == ClickAt::VersionAnswered) EXPECT_EQ(server.clientsAccepted(), connections);
}

INSTANTIATE_TEST_SUITE_P(
    Shell, ConnectAfterFailure,
    ::testing::Values(ClickCase{"ProcessorBackBeforeTheClick", ClickAt::ProcessorBack},
                      ClickCase{"ProcessorStillAway", ClickAt::ProcessorAway},
                      ClickCase{"VersionAnsweredBeforeTheClick", ClickAt::VersionAnswered}),
    [](const auto& info) { return std::string(info.param.name); });
