// Each named fault does what its name says, for the requests it is set for.
#include "SimBench.h"

#include "model/ParameterImage.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>

#include <string>

using simtest::HidBench;
using simtest::TcpBench;

namespace {

// Only the fault and its count are set here; the other fields keep their defaults, and tests
// narrow the spec afterwards with skip, command, blockType, channel, unit or slot. A count of -1
// sets no limit: the fault goes on acting until it is cleared, while a positive count is used up
// by the requests it acts on.
sim::FaultSpec Fault(sim::SimFault fault, int count = -1) {
    sim::FaultSpec spec;
    spec.fault = fault;
    spec.count = count;
    return spec;
}

// Reads a whole output block of the current preset (slot 0), so the answer names unit 0x77 and the
// read changes nothing in the simulator.
std::unique_ptr<CSendData> OutputRead(int channel = 0) {
    return BuildBlockReadFrame(0, BlockOutput, channel, true, true);
}

// The frame builder takes its data from the shared model, not from an argument, so the volume has
// to be stored in SystemUnit5 before the frame is built. The lock covers only the store and is
// released before the builder runs.
std::unique_ptr<CSendData> VolumeWrite(int volume) {
    {
        std::lock_guard lock(ModelMutex());
        SystemUnit5.masterVolume.set(static_cast<std::uint16_t>(volume));
    }
    return BuildSystemWriteFrame(5, 0);
}

// Reads the simulator's own copy, not the model VolumeWrite stores into, so it shows whether a
// write was really carried out. An untouched simulator gives 60.
int Volume(const sim::Kq715Simulator& simulator) {
    return simulator.state().unit5.masterVolume.get();
}

// GoogleTest makes a new fixture for each test, so faults, queued replies and volume never carry
// over. The parameter model is global, however, and has to be reset in SetUp because the frame
// builders read from it.
class SimFaults : public ::testing::Test {
protected:
    void SetUp() override { InitParameterModel(); }
    HidBench bench;
};

}  // namespace

// Every listed fault must survive the trip to its name and back, which fails if two faults share a
// name or one is missing from either direction. An unknown spelling gives an empty result, not
// some default fault.
TEST(SimFaultNames, RoundTrip) {
    for (sim::SimFault f : sim::AllSimFaults) EXPECT_EQ(sim::FaultFromName(sim::FaultName(f)), f);
    EXPECT_FALSE(sim::FaultFromName("slow-reply"));
}

// The request is dropped before it is carried out, so the volume stays at 60; this differs from
// BadCheck, where only the answer suffers.
TEST_F(SimFaults, NoReplyLosesTheRequest) {
    bench.simulator.addFault(Fault(sim::SimFault::NoReply, 1));
    bench.send(VolumeWrite(10));
    const std::int64_t before = bench.device.nowMs();
    EXPECT_FALSE(bench.reply(2000));
    EXPECT_GE(bench.device.nowMs() - before, 2000);  // on the virtual clock: no real wait
    EXPECT_EQ(Volume(bench.simulator), 60);
    // Its count is spent: the same request now goes through.
    auto reply = bench.ask(VolumeWrite(10));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, sim::ReplyAcknowledge);
    EXPECT_EQ(Volume(bench.simulator), 10);
}

TEST_F(SimFaults, BadCheckSpoilsTheReplyButTheRequestIsCarriedOut) {
    bench.simulator.addFault(Fault(sim::SimFault::BadCheck, 2));
    for (int i = 0; i < 2; ++i) {
        // Each pass writes a different volume, 20 and then 21, so the second check cannot pass on
        // what the first write left behind.
        auto reply = bench.ask(VolumeWrite(20 + i));
        ASSERT_TRUE(reply);
        EXPECT_FALSE(reply->checkOk);
        // The frame ends with the check byte followed by 0xAA, so an intact last byte shows that
        // the framing survived and the reader could still find the end of the reply.
        EXPECT_EQ(reply->frame.back(), 0xAA);  // only the check byte is wrong
        EXPECT_EQ(Volume(bench.simulator), 20 + i);
    }
    // Both counts are spent by the two writes, so this read is the first request to get a good
    // check byte.
    auto reply = bench.ask(OutputRead());
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->checkOk);
}

// The request is answered but not carried out, and with no count set this repeats for every
// request until the fault is cleared.
TEST_F(SimFaults, ResendAsksAgainUntilCleared) {
    bench.simulator.addFault(Fault(sim::SimFault::Resend));
    for (int i = 0; i < 3; ++i) {
        auto reply = bench.ask(VolumeWrite(33));
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->checkOk);
        EXPECT_EQ(reply->command, sim::ReplyResend);
        EXPECT_EQ(reply->blockType, BlockSystem);
        // The resend names the request it refuses: for system requests the channel byte holds the
        // system command, and 5 is the one that carries the master volume.
        EXPECT_EQ(reply->channel, 5);
    }
    EXPECT_EQ(Volume(bench.simulator), 60);
    // A resend made by a fault is not counted as a rejection; that counter is for requests the
    // simulator itself cannot accept.
    EXPECT_EQ(bench.simulator.rejectedCount(), 0);
    bench.simulator.clearFault(sim::SimFault::Resend);
    auto reply = bench.ask(VolumeWrite(33));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, sim::ReplyAcknowledge);
    EXPECT_EQ(Volume(bench.simulator), 33);
}

TEST_F(SimFaults, SlowReplyArrivesLateOnTheDevicesClock) {
    sim::FaultSpec slow = Fault(sim::SimFault::SlowReply, 1);
    // 2500 ms lies between one and two waits of 2000 ms: the first wait ends empty at 2000, and
    // the second gets the reply once the clock reaches 2500.
    slow.delayMs = 2500;
    bench.simulator.addFault(slow);
    const std::int64_t start = bench.device.nowMs();
    bench.send(OutputRead(2));
    EXPECT_FALSE(bench.reply(2000));  // not within the USB reader's 2000 ms
    auto reply = bench.reply(2000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, sim::ReplyData);
    EXPECT_EQ(reply->payload.size(), sizeof(OutputBlock));
    EXPECT_GE(bench.device.nowMs() - start, 2500);
    // The next reply is on time.
    const std::int64_t next = bench.device.nowMs();
    ASSERT_TRUE(bench.ask(OutputRead(3)));
    // A reply that is already due costs no virtual time, so the clock must not have moved at all.
    EXPECT_EQ(bench.device.nowMs(), next);
}

// Over USB the held reply waits in the device's queue, behind nothing and ahead of every later
// reply, past the reader's time-outs and its discard of what came late; the release lets it go.
// A release that lands while the reply is being answered (the logger runs between the answer and
// its queueing) still lets it go.
TEST_F(SimFaults, HeldReplyWaitsInTheHidQueueUntilReleased) {
    // Both passes share one bench, so each has to end with the fault spent, nothing held and the
    // queue empty, or the next would read replies left over from it.
    for (const bool releaseWhileAnswering : {false, true}) {
        SCOPED_TRACE(releaseWhileAnswering ? "released while answered" : "released later");
        bench.simulator.addFault(Fault(sim::SimFault::HeldReply, 1));
        // The logger takes itself out on its first call, so the release happens exactly once,
        // while the read is still being answered and before its reply is queued.
        if (releaseWhileAnswering)
            bench.simulator.setLogger([&](const sim::SimExchange&) {
                bench.simulator.setLogger({});
                bench.simulator.releaseHeld();
            });
        bench.send(OutputRead(2));
        if (!releaseWhileAnswering) {
            bench.send(VolumeWrite(12));  // carried out, its answer queued behind the held one
            EXPECT_EQ(Volume(bench.simulator), 12);
            EXPECT_EQ(bench.simulator.heldCount(), 1);
            // The write's acknowledgement is ready but must not overtake the held reply, so the
            // reader sees nothing at all.
            EXPECT_FALSE(bench.reply(2000));
            // Discarding input drops what has arrived; the held reply has not arrived yet and has
            // to survive this.
            bench.device.discardInput();
            EXPECT_FALSE(bench.reply(60000));
            bench.simulator.releaseHeld();
        }
        EXPECT_EQ(bench.simulator.heldCount(), 0);
        auto reply = bench.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->command, sim::ReplyData);
        EXPECT_EQ(reply->channel, 2);
        // Only the pass with the later release sent a write, so only there is a second reply due.
        // It must come after the data reply, in the order the requests were sent.
        if (!releaseWhileAnswering) {
            reply = bench.reply();
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->command, sim::ReplyAcknowledge);
        }
        // The count is spent: the next reply is not held.
        ASSERT_TRUE(bench.ask(OutputRead(3)));
        EXPECT_EQ(bench.device.pendingReports(), 0u);
    }
}

TEST_F(SimFaults, DropConnectionUnplugsTheHidDevice) {
    sim::FaultSpec drop = Fault(sim::SimFault::DropConnection, 1);
    // The first matching request passes untouched and the second one triggers the drop, so the
    // test can tell a working connection from the lost one.
    drop.skip = 1;
    bench.simulator.addFault(drop);
    ASSERT_TRUE(bench.ask(VolumeWrite(1)));
    bench.send(VolumeWrite(2));
    EXPECT_FALSE(bench.device.isPresent());
    platform::HidReport report{};
    // With the device gone the read reports a failure, so the caller can tell an unplugged device
    // from one that is merely silent.
    EXPECT_EQ(bench.device.read(report, 100), platform::HidResult::Failed);
    // The request that triggered the drop was not carried out: the volume is still the 1 from the
    // write before it.
    EXPECT_EQ(Volume(bench.simulator), 1);
    // Plugged in again and reopened, the processor answers as before.
    bench.device.setPresent(true);
    ASSERT_TRUE(bench.device.open(bench.device.path()));
    auto reply = bench.ask(VolumeWrite(2));
    ASSERT_TRUE(reply);
    EXPECT_EQ(Volume(bench.simulator), 2);
}

TEST_F(SimFaults, ShortPayloadHalvesDataRepliesOnly) {
    bench.simulator.addFault(Fault(sim::SimFault::ShortPayload, 1));
    // A write is not a data reply: the fault waits for the next read.
    auto ack = bench.ask(VolumeWrite(5));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->command, sim::ReplyAcknowledge);
    auto reply = bench.ask(OutputRead(1));
    ASSERT_TRUE(reply);
    // The check byte matches the shortened payload, so a reader can notice this fault only by the
    // payload's length.
    EXPECT_TRUE(reply->checkOk);
    EXPECT_EQ(reply->command, sim::ReplyData);
    EXPECT_EQ(reply->payload.size(), sizeof(OutputBlock) / 2);
    // The state is a copy and RecordBytes gives a view into it, so the copy needs a name that
    // outlives the comparison below.
    const SimDeviceState s = bench.simulator.state();
    const auto whole = RecordBytes(s.current.outputs[1]);
    // The comparison runs over the payload's length only, so it proves that the first half of the
    // block was sent, not some other part.
    EXPECT_TRUE(std::equal(reply->payload.begin(), reply->payload.end(), whole.begin()));
    reply = bench.ask(OutputRead(1));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->payload.size(), sizeof(OutputBlock));
}

TEST_F(SimFaults, LongPayloadLengthensDataRepliesOnly) {
    bench.simulator.addFault(Fault(sim::SimFault::LongPayload, 1));
    auto ack = bench.ask(VolumeWrite(5));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->command, sim::ReplyAcknowledge);
    // An acknowledgement has no payload, and the fault must not give it one; nor does the write
    // use up the fault's count, which is still there for the read below.
    EXPECT_TRUE(ack->payload.empty());
    auto reply = bench.ask(OutputRead(1));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->checkOk);
    EXPECT_EQ(reply->command, sim::ReplyData);
    // This has to be an ASSERT: the comparison below reads a whole block's worth of bytes from the
    // payload and would run past its end if the reply were shorter.
    ASSERT_EQ(reply->payload.size(), sizeof(OutputBlock) + sim::LongPayloadExtra);
    const SimDeviceState s = bench.simulator.state();
    const auto whole = RecordBytes(s.current.outputs[1]);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), reply->payload.begin()));
    reply = bench.ask(OutputRead(1));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->payload.size(), sizeof(OutputBlock));
}

TEST_F(SimFaults, WrongVersionActsOnVersionReadsOnly) {
    bench.simulator.addFault(Fault(sim::SimFault::WrongVersion, 1));
    // A name read is also a system read, but it asks for command 0, not the version's command 4,
    // so it is answered normally and leaves the count for the version read.
    auto names = bench.ask(BuildSystemReadFrame(0, 1));
    ASSERT_TRUE(names);
    EXPECT_EQ(names->payload[0], 'P');
    auto version = bench.ask(BuildSystemReadFrame(4, 0));
    ASSERT_TRUE(version);
    EXPECT_EQ(std::string(version->payload.begin(), version->payload.end()), "MDVQ-EV2.00");
    version = bench.ask(BuildSystemReadFrame(4, 0));
    ASSERT_TRUE(version);
    EXPECT_EQ(std::string(version->payload.begin(), version->payload.end()), "MDVQ-EV1.00");

    // The text sent by the fault can be replaced. Without a count the fault then acts on both
    // reads, where the single count above let the second version read through.
    bench.simulator.setWrongVersionText("XDVQ-EV1.00");
    bench.simulator.addFault(Fault(sim::SimFault::WrongVersion));
    for (int i = 0; i < 2; ++i) {
        version = bench.ask(BuildSystemReadFrame(4, 0));
        ASSERT_TRUE(version);
        EXPECT_EQ(version->payload[0], 'X');
    }
}

TEST_F(SimFaults, SkipCountAndAddressSelectTheRequests) {
    // Resend the second and third output requests only.
    sim::FaultSpec spec = Fault(sim::SimFault::Resend, 2);
    // The skip is used up before the count. Among output reads 0 to 4, read 0 is skipped, reads 1
    // and 2 are asked for again, and reads 3 and 4 are answered with data.
    spec.skip = 1;
    // Requests for other block types use up neither the skip nor the count, which is why the
    // volume writes in between do not shift the pattern.
    spec.blockType = BlockOutput;
    bench.simulator.addFault(spec);
    std::vector<std::uint8_t> seen;
    for (int i = 0; i < 5; ++i) {
        auto system = bench.ask(VolumeWrite(i));
        ASSERT_TRUE(system);
        EXPECT_EQ(system->command, sim::ReplyAcknowledge);
        auto output = bench.ask(OutputRead(i));
        ASSERT_TRUE(output);
        seen.push_back(output->command);
    }
    EXPECT_EQ(seen, (std::vector<std::uint8_t>{0x53, 0x52, 0x52, 0x53, 0x53}));
    // A fault is taken off the list once its count is spent, so an empty list shows that it acted
    // as often as it was meant to.
    EXPECT_TRUE(bench.simulator.faults().empty());
}

TEST_F(SimFaults, AFaultBoundToACommandOrAUnitLeavesTheOthersAlone) {
    sim::FaultSpec spec = Fault(sim::SimFault::Resend, 1);
    spec.command = FrameCommandRead;
    bench.simulator.addFault(spec);
    auto write = bench.ask(VolumeWrite(3));
    ASSERT_TRUE(write);
    EXPECT_EQ(write->command, sim::ReplyAcknowledge);
    auto read = bench.ask(OutputRead());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->command, 0x52);
    EXPECT_TRUE(bench.simulator.faults().empty());

    // Bound to a unit: output 1's main unit goes through, its band 4 is asked for again.
    spec.command = FrameCommandWrite;
    spec.blockType = BlockOutput;
    // Units count from 0, so band 4 is unit 3, while the main unit of an output is 31.
    spec.unit = 3;
    bench.simulator.addFault(spec);
    auto main = bench.ask(BuildUnitWriteFrame(BlockOutput, 0, 31));
    ASSERT_TRUE(main);
    EXPECT_EQ(main->command, sim::ReplyAcknowledge);
    auto band = bench.ask(BuildUnitWriteFrame(BlockOutput, 0, 3));
    ASSERT_TRUE(band);
    EXPECT_EQ(band->command, 0x52);
    EXPECT_TRUE(bench.simulator.faults().empty());

    // Bound to a memory slot: the current preset's name goes through, memory 4's is asked for
    // again.
    spec = Fault(sim::SimFault::Resend, 1);
    spec.command = FrameCommandWrite;
    spec.blockType = BlockSystem;
    // For a system request the channel field selects the system command; command 0 carries a
    // preset's name.
    spec.channel = 0;
    // Slot 0 is the current preset and the memories count from 1, so the first name write below,
    // to slot 0, must not match.
    spec.slot = 4;
    bench.simulator.addFault(spec);
    auto current = bench.ask(BuildSystemWriteFrame(0, 0));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->command, sim::ReplyAcknowledge);
    auto memory = bench.ask(BuildSystemWriteFrame(0, 4));
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->command, 0x52);
    EXPECT_TRUE(bench.simulator.faults().empty());
}

// Two faults that match the same request both act on its one reply and both spend their count on
// it: the reply comes late and its check byte is wrong.
TEST_F(SimFaults, FaultsCombine) {
    sim::FaultSpec slow = Fault(sim::SimFault::SlowReply, 1);
    slow.delayMs = 300;
    bench.simulator.addFault(slow);
    bench.simulator.addFault(Fault(sim::SimFault::BadCheck, 1));
    const std::int64_t start = bench.device.nowMs();
    auto reply = bench.ask(OutputRead());
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->checkOk);
    EXPECT_GE(bench.device.nowMs() - start, 300);
    const auto history = bench.simulator.history();
    ASSERT_FALSE(history.empty());
    // The history entry of a request lists each fault that acted on it, which tells a combined
    // effect from a single one.
    EXPECT_EQ(history.back().faults.size(), 2u);
}

TEST(SimFaultsTcp, DropConnectionClosesTheClientAndTheServerTakesTheNext) {
    // The TCP tests do not use the fixture, so each has to reset the model itself before it builds
    // a frame.
    InitParameterModel();
    TcpBench bench;
    bench.simulator.addFault(Fault(sim::SimFault::DropConnection, 1));
    bench.send(simtest::FrameOf(VolumeWrite(9)));
    EXPECT_FALSE(bench.reply());
    // Either error is right: whether the client sees an orderly close or a reset depends on the
    // platform and on data still in flight when the server closes.
    EXPECT_TRUE(bench.lastError == platform::NetError::Closed ||
                bench.lastError == platform::NetError::Reset)
        << platform::errorText(bench.lastError);
    EXPECT_EQ(Volume(bench.simulator), 60);
    bench.connect();
    auto reply = bench.ask(VolumeWrite(9));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, sim::ReplyAcknowledge);
    // The count covers the whole life of the server: the dropped client and the one that connected
    // after it.
    EXPECT_EQ(bench.server.clientsAccepted(), 2);
}

TEST(SimFaultsTcp, NoReplyAndSlowReply) {
    InitParameterModel();
    TcpBench bench;
    bench.simulator.addFault(Fault(sim::SimFault::NoReply, 1));
    sim::FaultSpec slow = Fault(sim::SimFault::SlowReply, 1);
    // The lost write uses up this skip, so the delay falls on the read that follows it.
    slow.skip = 1;
    slow.delayMs = 40;
    bench.simulator.addFault(slow);
    // The lost request leaves nothing on the wire: the first bytes back answer the second one.
    bench.send(simtest::FrameOf(VolumeWrite(11)));
    // There is no virtual clock on this path, so the delay is measured in real time, which is why
    // it is only 40 ms. The timer starts before the read is sent and so covers the whole delay.
    QElapsedTimer timer;
    timer.start();
    auto reply = bench.ask(OutputRead(6));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, sim::ReplyData);
    EXPECT_EQ(reply->channel, 6);
    EXPECT_GE(timer.elapsed(), 40);
    EXPECT_EQ(Volume(bench.simulator), 60);
}

// Over TCP the serving thread keeps the held reply, and the answers after it, until the release;
// a stop ends the hold at once.
TEST(SimFaultsTcp, HeldReplyLeavesOnReleaseAndAStopEndsTheHold) {
    InitParameterModel();
    TcpBench bench;
    bench.simulator.addFault(Fault(sim::SimFault::HeldReply, 1));
    bench.send(simtest::FrameOf(OutputRead(4)));
    bench.send(simtest::FrameOf(VolumeWrite(14)));
    // The write's answer is stuck behind the held one, so the wait ends with a time-out and not
    // with the acknowledgement.
    EXPECT_FALSE(bench.reply());
    EXPECT_EQ(bench.lastError, platform::NetError::TimedOut)
        << platform::errorText(bench.lastError);
    EXPECT_EQ(bench.simulator.heldCount(), 1);
    bench.simulator.releaseHeld();
    auto reply = bench.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, sim::ReplyData);
    EXPECT_EQ(reply->channel, 4);
    reply = bench.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, sim::ReplyAcknowledge);
    // The volume is checked only after its acknowledgement has arrived, so the result does not
    // depend on how far the serving thread had got during the hold.
    EXPECT_EQ(Volume(bench.simulator), 14);

    // Held again, never released: the server still stops, and the client's connection ends.
    bench.simulator.addFault(Fault(sim::SimFault::HeldReply, 1));
    bench.send(simtest::FrameOf(OutputRead(5)));
    EXPECT_FALSE(bench.reply());
    EXPECT_EQ(bench.simulator.heldCount(), 1);
    // The serving thread is still waiting on the held reply here; if a stop did not end that wait,
    // this call could not finish.
    bench.server.stop();
    EXPECT_FALSE(bench.server.isRunning());
    EXPECT_FALSE(bench.reply());
    EXPECT_TRUE(bench.lastError == platform::NetError::Closed ||
                bench.lastError == platform::NetError::Reset)
        << platform::errorText(bench.lastError);
}

TEST(SimFaultsTcp, PartialReplySendsHalfAFrameAndKeepsTheConnection) {
    InitParameterModel();
    TcpBench bench;
    bench.simulator.addFault(Fault(sim::SimFault::PartialReply, 1));
    bench.send(simtest::FrameOf(OutputRead(2)));
    // Half a frame arrives, then nothing: the reply never completes, and the connection stays.
    EXPECT_FALSE(bench.reply());
    EXPECT_EQ(bench.lastError, platform::NetError::TimedOut)
        << platform::errorText(bench.lastError);
    // Besides its payload a frame has 16 bytes: 14 in front of the payload, then the check byte
    // and the closing 0xAA. The 3 sync bytes are counted among the 14.
    const std::size_t whole = sizeof(OutputBlock) + 13 + 3;  // with its sync bytes
    // The bytes stay in the client's buffer because they never made up a frame; integer division
    // rounds the half down.
    EXPECT_EQ(bench.buffer.size(), whole / 2);
    EXPECT_TRUE(bench.server.hasClient());
    // A new connection gets whole replies again.
    bench.connect();
    auto reply = bench.ask(OutputRead(2));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->checkOk);
    EXPECT_EQ(reply->payload.size(), sizeof(OutputBlock));
    EXPECT_EQ(bench.server.clientsAccepted(), 2);
}

TEST_F(SimFaults, AnswerShapesNameAnotherRequestOrNone) {
    // Each shape acts on one request; the request is carried out all the same.
    struct Row {
        const char* name;
        sim::SimFault fault;
        // A function and not a finished frame, because VolumeWrite changes the shared model when
        // it is called; each request is built only when its row runs.
        std::function<std::unique_ptr<CSendData>()> request;
        // The address expected in the reply, not the one sent. For example, a read of slot 0, unit
        // 0x77 comes back under slot 1 with OtherSlot and under unit 0 with OtherUnit.
        std::uint8_t command, slot, block, channel, unit;
    };
    const Row rows[] = {
        {"a read under the next slot", sim::SimFault::OtherSlot, [] { return OutputRead(2); },
         sim::ReplyData, 1, BlockOutput, 2, 0x77},
        {"a status poll under the next slot", sim::SimFault::OtherSlot,
         [] { return BuildUnitWriteFrame(StatusPollType, 0, 0); }, sim::ReplyData, 1, BlockSystem,
         StatusPollCommand, 0},
        {"a read under another unit", sim::SimFault::OtherUnit, [] { return OutputRead(2); },
         sim::ReplyData, 0, BlockOutput, 2, 0},
        {"a write's acknowledgement under another unit", sim::SimFault::OtherUnit,
         [] { return VolumeWrite(41); }, sim::ReplyAcknowledge, 0, BlockSystem, 5, 0x77},
        {"a read acknowledged", sim::SimFault::AcknowledgeInstead, [] { return OutputRead(3); },
         sim::ReplyAcknowledge, 0, BlockOutput, 3, 0x77},
        {"an acknowledgement without an address", sim::SimFault::AddresslessAck,
         [] { return VolumeWrite(42); }, sim::ReplyAcknowledge, 0, 0, 0, 0},
        {"data keeps its address", sim::SimFault::AddresslessAck, [] { return OutputRead(4); },
         sim::ReplyData, 0, BlockOutput, 4, 0x77},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bench.simulator.addFault(Fault(row.fault, 1));
        auto reply = bench.ask(row.request());
        ASSERT_TRUE(reply);
        // The check byte fits the altered reply, so only the command and address fields give the
        // fault away.
        EXPECT_TRUE(reply->checkOk);
        EXPECT_EQ(reply->command, row.command);
        EXPECT_EQ(reply->slot, row.slot);
        EXPECT_EQ(reply->blockType, row.block);
        EXPECT_EQ(reply->channel, row.channel);
        EXPECT_EQ(reply->unit, row.unit);
        // The count is spent in every row, even in the last one, where AddresslessAck meets a data
        // reply and leaves it as it is.
        EXPECT_TRUE(bench.simulator.faults().empty());
    }
    // The last volume write in the table asked for 42 and got an acknowledgement without an
    // address; it was stored nevertheless.
    EXPECT_EQ(Volume(bench.simulator), 42);
}

TEST_F(SimFaults, PreviousReplyLeavesInPlaceOfTheRequestsOwn) {
    // The fault needs an earlier reply to send, so this normal read comes first and its frame is
    // kept for comparison.
    auto first = bench.ask(OutputRead(5));
    ASSERT_TRUE(first);
    // The replies lag one request behind while the fault lasts: the write gets output 5's data,
    // the read of output 6 gets the write's acknowledgement, and the next read gets its own
    // answer.
    bench.simulator.addFault(Fault(sim::SimFault::PreviousReply, 2));
    auto reply = bench.ask(VolumeWrite(43));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->frame, first->frame) << "the output's answer again";
    EXPECT_EQ(Volume(bench.simulator), 43) << "the write is carried out";
    // The next gets the answer the write got, its own acknowledgement: not the output's again.
    reply = bench.ask(OutputRead(6));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, sim::ReplyAcknowledge);
    // This 5 is the system command of the volume write, not output 5; the acknowledgement command
    // checked above tells the two apart.
    EXPECT_EQ(reply->channel, 5);
    reply = bench.ask(OutputRead(6));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, sim::ReplyData);
    EXPECT_EQ(reply->channel, 6);
}
