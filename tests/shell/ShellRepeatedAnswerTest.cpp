// A network module that sends one of its answers twice: the program comes online as it does
// without the repeat, asking for nothing again, whichever answer came twice.
#include "tests/shell/ShellTestSupport.h"

#include "link/KTVCommand.h"

#include <atomic>

using namespace shelltest;

namespace {

class RepeatedAnswer : public SimViewFixture {
protected:
    void TearDown() override {
        simulator.setLogger({});
        SimViewFixture::TearDown();
    }

    // The view online over a link that waits for every answer as long as it takes, so that no
    // drop is ever bridged and every request the simulator takes is one the program chose to
    // send. Returns the requests other than the status poll it took until then.
    int ComeOnline() {
        m_requests = 0;
        simulator.setLogger([this](const sim::SimExchange& e) {
            NoteStatusPoll(e);
            const sim::SimRequest& r = e.request;
            if (r.blockType != BlockSystem || r.channel != StatusPollCommand) ++m_requests;
        });
        LinkTiming timing = viewTiming();
        timing.netReceiveTimeoutMs = 5000000;
        // Nor does a cycle that a loaded machine makes long (the repeat read on, the own answer
        // after it) count as a silent one.
        timing.netCycleLimitSeconds = 5000000;
        StartView(false, true, timing);
        view->activateWindow();
        if (!QTest::qWaitForWindowActive(view.get())) ADD_FAILURE() << "no active window";
        const bool online = WaitOnline();
        SettleLink();
        simulator.setLogger({});
        return online ? m_requests.load() : -1;
    }

    std::atomic<int> m_requests{0};
};

}  // namespace

TEST_F(RepeatedAnswer, TheProgramComesOnlineAsWithoutTheRepeatAndAsksForNothingAgain) {
    const int plain = ComeOnline();
    ASSERT_GT(plain, 0);

    struct Row {
        const char* name;
        int command, blockType, channel;
    };
    const Row rows[] = {
        {"nothing", -1, 0, 0},
        {"the handshake's answer", FrameCommandRead, BlockSystem, CKTVCommand::HandshakeCommand},
        {"the version", FrameCommandRead, BlockSystem, 4},
        {"a memory's name", FrameCommandRead, BlockSystem, 0},
        {"the speaker positions", FrameCommandRead, BlockSystem, 6},
        {"an input block", FrameCommandRead, BlockMusicInput, 2},
        {"the last output block", FrameCommandRead, BlockOutput, OutputBlockCount - 1},
        {"the acknowledgement of the preset name's write", FrameCommandWrite, BlockSystem, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        if (row.command >= 0)
            simulator.addFault(
                {sim::SimFault::DuplicateReply, 1, 0, 0, row.blockType, row.channel, row.command});
        EXPECT_EQ(ComeOnline(), plain);
        EXPECT_TRUE(simulator.faults().empty()) << "the answer was sent twice";
    }
}
