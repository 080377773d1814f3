// The simulator answers each kind of request the program sends, over the fake HID device, with
// the requests built by the program's own frame builders.
#include "SimBench.h"

#include "model/ParameterImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>

using simtest::HidBench;
using simtest::Reply;

namespace {

// The requests are built from the global parameter model, so SetUp resets it before each test,
// while the bench brings a simulator of its own. A test changes one side and checks the other:
// model values must turn up in the simulator's state, and edited simulator state must turn up in
// replies.
class SimRequests : public ::testing::Test {
protected:
    void SetUp() override { InitParameterModel(); }

    // Expects an acknowledgement of a request addressed like `frame`.
    static void ExpectAck(const std::optional<Reply>& reply, std::span<const std::uint8_t> frame) {
        // A fatal failure leaves only this helper, not the test that called it; it guards the
        // accesses to the reply below.
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->checkOk);
        EXPECT_EQ(reply->command, sim::ReplyAcknowledge);
        // Bytes 6 to 9 of a frame hold the slot, block type, channel and unit, and an
        // acknowledgement has to repeat all four.
        EXPECT_EQ(reply->slot, frame[6]);
        EXPECT_EQ(reply->blockType, frame[7]);
        EXPECT_EQ(reply->channel, frame[8]);
        EXPECT_EQ(reply->unit, frame[9]);
        EXPECT_TRUE(reply->payload.empty());
    }

    // Spans have no equality operator, so the bytes are copied into a vector, which GoogleTest can
    // compare and print. The copy also stays valid after the record it came from is gone.
    static std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> s) {
        return {s.begin(), s.end()};
    }

    HidBench bench;
};

struct UnitCase {
    int type;
    int channel;
    int unit;
};

}  // namespace

TEST_F(SimRequests, UnitWriteIsAcknowledgedAndStoredInTheCurrentPreset) {
    const UnitCase cases[] = {{BlockOutput, 5, OutputMainUnit},
                              {BlockOutput, 0, 12},
                              {BlockMusicInput, 2, InputLimiterUnit},
                              {BlockMic, 0, MicMainUnit},
                              {BlockEffect, 0, EffectGroup1Unit}};
    // Each case starts 0x20 higher than the one before (0x11, 0x31, 0x51 and so on) and counts up
    // through the unit, so bytes stored under the wrong unit or in the wrong order show up.
    std::uint8_t fill = 0x11;
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " unit " << c.unit);
        {
            std::lock_guard lock(ModelMutex());
            // This is a view into CurrentImage, so filling it changes the model from which the
            // frame is then built.
            auto unit = ImageUnitBytes(CurrentImage, c.type, c.channel, c.unit);
            for (std::size_t i = 0; i < unit.size(); ++i) unit[i] = fill + i;
        }
        const std::vector<std::uint8_t> frame =
            simtest::FrameOf(BuildUnitWriteFrame(c.type, c.channel, c.unit));
        ExpectAck(bench.ask(frame), frame);
        const SimDeviceState state = bench.simulator.state();
        EXPECT_EQ(Bytes(ImageUnitBytes(state.current, c.type, c.channel, c.unit)),
                  Bytes(ImageUnitBytes(CurrentImage, c.type, c.channel, c.unit)));
        // Memories are not touched by a unit write of the current preset.
        EXPECT_NE(Bytes(ImageUnitBytes(state.memories[0], c.type, c.channel, c.unit)),
                  Bytes(ImageUnitBytes(CurrentImage, c.type, c.channel, c.unit)));
        fill += 0x20;
    }
    // Acknowledgements alone could hide a request that was refused along the way; the counter
    // shows there was none.
    EXPECT_EQ(bench.simulator.rejectedCount(), 0);
}

TEST_F(SimRequests, WholeBlockWritesFillTheAddressedSlot) {
    {
        std::lock_guard lock(ModelMutex());
        // The memory record and the current image get different patterns, so the stored bytes show
        // which of the two a frame was built from.
        for (auto& b : RecordBytes(PresetMemories[1].outputs[3])) b = 0x5A;
        for (auto& b : RecordBytes(CurrentImage.inputs[2])) b = 0x3C;
    }
    // Memory 2, output 3, from the program's memory record.
    auto frame = simtest::FrameOf(BuildBlockWriteFrame(2, BlockOutput, 3, false, true));
    ExpectAck(bench.ask(frame), frame);
    // Memory 4, input 2, from the current image.
    frame = simtest::FrameOf(BuildBlockWriteFrame(4, BlockMusicInput, 2, true, false));
    ExpectAck(bench.ask(frame), frame);
    // The current preset, output 0 (carries the lock bytes the program puts in).
    frame = simtest::FrameOf(BuildBlockWriteFrame(0, BlockOutput, 0, true, false));
    ExpectAck(bench.ask(frame), frame);

    const SimDeviceState state = bench.simulator.state();
    // Slots count memories from 1 and the array from 0: a write to slot 2 lands in memories[1],
    // and one to slot 4 in memories[3].
    EXPECT_EQ(Bytes(RecordBytes(state.memories[1].outputs[3])),
              Bytes(RecordBytes(PresetMemories[1].outputs[3])));
    EXPECT_EQ(Bytes(RecordBytes(state.memories[3].inputs[2])),
              Bytes(RecordBytes(CurrentImage.inputs[2])));
    // Compared with the frame's own payload, which starts at byte 14, and not with CurrentImage:
    // the builder puts lock bytes into the frame that the image need not hold.
    EXPECT_EQ(Bytes(std::span(frame).subspan(14, sizeof(OutputBlock))),
              Bytes(RecordBytes(state.current.outputs[0])));
    // Neighbours stay as they were.
    EXPECT_EQ(Bytes(RecordBytes(state.memories[1].outputs[2])),
              Bytes(RecordBytes(SimDeviceState::Factory().memories[1].outputs[2])));
}

TEST_F(SimRequests, BlockReadsAnswerWithTheWholeBlockOfTheSlot) {
    // The blocks are changed in the simulator only, so the payloads below can come from nowhere
    // but its state.
    bench.simulator.edit([](SimDeviceState& s) {
        for (auto& b : RecordBytes(s.current.outputs[7])) b = 0x71;
        for (auto& b : RecordBytes(s.memories[4].inputs[1])) b = 0x51;
        // Slot 2 is neither of the slots read below, so a read that wrongly switched the preset
        // would show up in the last check.
        s.currentSlot = 2;
    });
    const SimDeviceState before = bench.simulator.state();

    // The read-back of the current preset: whole block (0x77).
    auto frame = simtest::FrameOf(BuildBlockReadFrame(0, BlockOutput, 7, true, true));
    auto reply = bench.ask(frame);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->checkOk);
    EXPECT_EQ(reply->command, sim::ReplyData);
    EXPECT_EQ(reply->slot, 0);
    EXPECT_EQ(reply->blockType, BlockOutput);
    EXPECT_EQ(reply->channel, 7);
    EXPECT_EQ(reply->unit, WholeBlockUnit);
    EXPECT_EQ(reply->payload, Bytes(RecordBytes(before.current.outputs[7])));

    // The read of all memories: whole block of memory 5, nothing else changes.
    frame = simtest::FrameOf(BuildBlockReadFrame(5, BlockMusicInput, 1, false, true));
    reply = bench.ask(frame);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->unit, WholeBlockUnit);
    EXPECT_EQ(reply->slot, 5);
    EXPECT_EQ(reply->payload, Bytes(RecordBytes(before.memories[4].inputs[1])));
    const SimDeviceState after = bench.simulator.state();
    // Reading a memory as a whole block (unit 0x77) only looks at it: neither the current preset
    // nor the current slot follows. The same kind of read with unit 0 is a recall and changes
    // both.
    EXPECT_EQ(Bytes(RecordBytes(after.current)), Bytes(RecordBytes(before.current)));
    EXPECT_EQ(after.currentSlot, 2);
}

// A read can change state: asking for a memory's block with unit 0 both returns the block and
// copies it into the current preset, and the memory's slot becomes the current one.
TEST_F(SimRequests, RecallReadLoadsTheMemoryIntoThePlayingPreset) {
    bench.simulator.edit([](SimDeviceState& s) {
        for (auto& b : RecordBytes(s.memories[2].outputs[4])) b = 0x34;
    });
    const SimDeviceState before = bench.simulator.state();
    auto frame = simtest::FrameOf(BuildBlockReadFrame(3, BlockOutput, 4, true, true));
    // This makes sure that the builder really produced a recall; with unit 0x77 the state checks
    // below would be testing the wrong request.
    ASSERT_EQ(frame[9], 0);  // a recall asks for unit 0, not the whole block
    auto reply = bench.ask(frame);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, sim::ReplyData);
    EXPECT_EQ(reply->slot, 3);
    EXPECT_EQ(reply->unit, 0);
    // Although the request names unit 0, the answer carries the whole block and not a single unit.
    EXPECT_EQ(reply->payload, Bytes(RecordBytes(before.memories[2].outputs[4])));
    const SimDeviceState after = bench.simulator.state();
    EXPECT_EQ(Bytes(RecordBytes(after.current.outputs[4])),
              Bytes(RecordBytes(before.memories[2].outputs[4])));
    // The current slot follows the recall after a single block, without waiting for the other
    // blocks of the memory.
    EXPECT_EQ(after.currentSlot, 3);
}

TEST_F(SimRequests, SystemReadsAnswerWithTheProcessorsUnits) {
    // Each value is chosen to stand out, so a reply taken from the wrong unit or the wrong memory
    // does not match by accident.
    bench.simulator.edit([](SimDeviceState& s) {
        s.unit2.inputMode = 2;
        s.unit5.masterVolume.set(41);
        s.unit6.speakerType[7] = 9;
        s.unit7.speakerType[3] = 4;
        s.currentSlot = 6;
        s.settings[65] = 0xEE;
        s.status[3] = 17;
        std::memcpy(s.memories[3].name, "Stage\0\0\0\0\0\0\0\0\0\0\0", 16);
    });
    const SimDeviceState s = bench.simulator.state();
    struct Case {
        int command;
        int slot;
        std::vector<std::uint8_t> payload;
    };
    // The poll answers with 15 bytes. Byte 3 comes from the status set above, while byte 14
    // reports unit 2's input mode, here 2, which was never written to the status array.
    std::vector<std::uint8_t> status(15, 0);
    status[3] = 17;
    status[14] = 2;  // the input mode
    // Each row gives a system command, a slot and the exact payload. Only command 0 uses the slot
    // here: slot 4 gives the name in memories[3] and slot 0 the current preset's. Command 52
    // answers with the current slot, 6.
    const Case cases[] = {
        {0xCC, 0, {0}},
        {4, 0, {'M', 'D', 'V', 'Q', '-', 'E', 'V', '1', '.', '0', '0'}},
        {0, 4, Bytes(s.memories[3].name)},
        {0, 0, Bytes(s.current.name)},
        {2, 0, Bytes(RecordBytes(s.unit2))},
        {5, 0, Bytes(RecordBytes(s.unit5))},
        {6, 0, Bytes(RecordBytes(s.unit6))},
        {7, 0, Bytes(RecordBytes(s.unit7))},
        {52, 0, {6}},
        {64, 0, Bytes(s.settings)},
        {3, 0, status},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "system command " << c.command);
        auto frame = simtest::FrameOf(BuildSystemReadFrame(c.command, c.slot));
        auto reply = bench.ask(frame);
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->checkOk);
        EXPECT_EQ(reply->command, sim::ReplyData);
        EXPECT_EQ(reply->blockType, BlockSystem);
        // System replies carry the command in the channel byte, which is how a reader matches them
        // to the request.
        EXPECT_EQ(reply->channel, c.command);
        EXPECT_EQ(reply->slot, c.slot);
        EXPECT_EQ(reply->payload, c.payload);
    }
    // The status poll as the change scan builds it.
    auto reply = bench.ask(BuildUnitWriteFrame(StatusPollType, 0, 0));
    ASSERT_TRUE(reply);
    // The scan's poll is built by another function from StatusPollType, yet it has to get the same
    // 15 bytes as system command 3 in the table above.
    EXPECT_EQ(reply->payload, status);
}

// The version reply is always 11 bytes: the 12 characters of the first text lose their final x,
// and the two of V1 are followed by nine zero bytes.
TEST_F(SimRequests, VersionTextIsSettable) {
    bench.simulator.setVersionText("MDVQ-EV1.07x");
    auto reply = bench.ask(BuildSystemReadFrame(4, 0));
    ASSERT_TRUE(reply);
    EXPECT_EQ(std::string(reply->payload.begin(), reply->payload.end()), "MDVQ-EV1.07");
    bench.simulator.setVersionText("V1");
    reply = bench.ask(BuildSystemReadFrame(4, 0));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->payload, (std::vector<std::uint8_t>{'V', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SimRequests, SystemWritesAreStored) {
    {
        // All the values go into the model before any frame is built, since each write below takes
        // its payload from there.
        std::lock_guard lock(ModelMutex());
        std::memcpy(PresetMemories[4].name, "Night drive\0\0\0\0\0", 16);
        std::memcpy(CurrentImage.name, "Custom\0\0\0\0\0\0\0\0\0\0", 16);
        SystemUnit2 = {3, 1, 2, 3, 4, 5, 6, 7};
        SystemUnit5.masterVolume.set(66);
        SystemUnit5.masterOn = 0;
        SystemUnit6.speakerType[0] = 24;
        SystemUnit7.speakerType[1] = 13;
        SystemUnit97 = {1, 5, {}};
        CurrentSlotByte = 5;
        SystemSettings.fill(0x42);
        Command98Byte = 7;
    }
    // Pairs of system command and slot. Command 0 appears twice because the slot decides where the
    // name goes: 5 is memories[4] and 0 is the current preset.
    for (auto [command, slot] : {std::pair{0, 5},
                                 {0, 0},
                                 {2, 0},
                                 {5, 0},
                                 {6, 0},
                                 {7, 0},
                                 {97, 0},
                                 {52, 0},
                                 {64, 0},
                                 {98, 0}}) {
        SCOPED_TRACE(testing::Message() << "system command " << command);
        auto frame = simtest::FrameOf(BuildSystemWriteFrame(command, slot));
        ExpectAck(bench.ask(frame), frame);
    }
    const SimDeviceState s = bench.simulator.state();
    // The names are padded with zeros, so reading one as a C string stops at the end of its text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.memories[4].name)), "Night drive");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.current.name)), "Custom");
    EXPECT_EQ(Bytes(RecordBytes(s.unit2)), Bytes(RecordBytes(SystemUnit2)));
    EXPECT_EQ(s.unit5.masterVolume.get(), 66);
    EXPECT_EQ(s.unit5.masterOn, 0);
    EXPECT_EQ(s.unit6.speakerType[0], 24);
    EXPECT_EQ(s.unit7.speakerType[1], 13);
    EXPECT_EQ(s.unit97.writing, 1);
    EXPECT_EQ(s.unit97.slot, 5);
    EXPECT_EQ(s.currentSlot, 5);
    EXPECT_EQ(Bytes(s.settings), Bytes(SystemSettings));
    EXPECT_EQ(s.command98[0], 7);
}

TEST_F(SimRequests, FactoryResetRestoresTheFactoryPresets) {
    // The reset has to reach three separate places, so one value is changed in each: the current
    // preset, a memory and the master volume.
    bench.simulator.edit([](SimDeviceState& s) {
        s.current.outputs[1].on = 0;
        s.memories[5].name[0] = 'X';
        s.unit5.masterVolume.set(3);
    });
    auto frame = simtest::FrameOf(BuildSystemWriteFrame(96, 0));
    ExpectAck(bench.ask(frame), frame);
    const SimDeviceState s = bench.simulator.state();
    const SimDeviceState factory = SimDeviceState::Factory();
    EXPECT_EQ(Bytes(RecordBytes(s.current)), Bytes(RecordBytes(factory.current)));
    EXPECT_EQ(Bytes(RecordBytes(s.memories[5])), Bytes(RecordBytes(factory.memories[5])));
    EXPECT_EQ(s.unit5.masterVolume.get(), 60);
    // The counter is kept through the reset that restores the rest, so a test can tell a reset
    // from a state that was never changed.
    EXPECT_EQ(s.factoryResets, 1);
}

TEST_F(SimRequests, NetworkModuleResetIsAcknowledgedAndRestartsTheModule) {
    auto frame = simtest::FrameOf(BuildSystemWriteFrame(65, 0));
    // The request is parsed and handled directly here because the restart flag is part of the
    // simulator's response and not of the reply bytes, so a USB client could not see it.
    sim::SimFrameReader reader;
    const auto requests = reader.feed(frame);
    // There must be exactly one parsed request before the first one is used; a frame that was not
    // recognised would leave the list empty.
    ASSERT_EQ(requests.size(), 1u);
    const sim::SimResponse response = bench.simulator.handle(requests[0]);
    ASSERT_TRUE(response.reply);
    EXPECT_EQ((*response.reply)[4], sim::ReplyAcknowledge);
    EXPECT_TRUE(response.restartNetModule);
    // This is checked before the same frame is sent again over USB, since that second request is a
    // reset as well.
    EXPECT_EQ(bench.simulator.state().netModuleResets, 1);
    // Over USB the acknowledgement is all the program sees.
    ExpectAck(bench.ask(frame), frame);
    EXPECT_TRUE(bench.device.isPresent());
}

// All memories are written before the first is read back, so a write that spilled into another
// memory is caught when that memory's turn comes.
TEST_F(SimRequests, MemoriesWrittenByTheProgramReadBackUnchanged) {
    {
        std::lock_guard lock(ModelMutex());
        // The pattern depends on both the byte's position and the memory: byte 2 of the second
        // memory is 2 * 7 + 1 * 13 = 27, while the first memory has 14 there. Blocks that were
        // swapped between memories would not match.
        for (int m = 0; m < PresetMemoryCount; ++m) {
            auto bytes = RecordBytes(PresetMemories[m]);
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<std::uint8_t>(i * 7 + m * 13);
        }
    }
    for (int m = 1; m <= PresetMemoryCount; ++m) {
        // The replies to these writes are not looked at one by one; the rejected count at the end
        // of the test covers them.
        bench.ask(BuildSystemWriteFrame(0, m));
        for (int c = 0; c < InputSlotCount; ++c)
            bench.ask(BuildBlockWriteFrame(m, BlockMusicInput, c, false, true));
        for (int c = 0; c < OutputBlockCount; ++c)
            bench.ask(BuildBlockWriteFrame(m, BlockOutput, c, false, true));
    }
    for (int m = 1; m <= PresetMemoryCount; ++m) {
        SCOPED_TRACE(testing::Message() << "memory " << m);
        const PresetImage& sent = PresetMemories[m - 1];
        for (int c = 0; c < InputSlotCount; ++c) {
            // The fourth argument is false, so this asks for the whole block of the memory without
            // recalling it, and the current preset stays out of the test.
            auto reply = bench.ask(BuildBlockReadFrame(m, BlockMusicInput, c, false, true));
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->payload, Bytes(RecordBytes(sent.inputs[c])));
        }
        for (int c = 0; c < OutputBlockCount; ++c) {
            auto reply = bench.ask(BuildBlockReadFrame(m, BlockOutput, c, false, true));
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->payload, Bytes(RecordBytes(sent.outputs[c])));
        }
        auto name = bench.ask(BuildSystemReadFrame(0, m));
        ASSERT_TRUE(name);
        // Only the first 15 bytes of the name are compared; the last one is left out of the check.
        EXPECT_EQ(std::vector(name->payload.begin(), name->payload.begin() + 15),
                  std::vector(sent.name, sent.name + 15));
    }
    EXPECT_EQ(bench.simulator.rejectedCount(), 0);
}

// Each case breaks one thing in an otherwise acceptable request, so a resend can be put down to
// that one thing. Every refusal must be answered, counted once and leave the current preset alone.
TEST_F(SimRequests, RequestsForAddressesTheProcessorLacksAreAskedForAgain) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> frame;
    };
    FrameAddress read;
    read.command = FrameCommandRead;
    read.blockType = BlockOutput;
    read.unit = WholeBlockUnit;
    FrameAddress badSlot = read;
    badSlot.slot = 9;
    FrameAddress badChannel = read;
    // Outputs count from 0 to 7, so 8 is the first channel past the end.
    badChannel.channel = 8;
    FrameAddress badBlock = read;
    badBlock.blockType = 5;
    // This starts from the default address and not from the read above, because the read asks for
    // a whole block and the case is about a single unit number.
    FrameAddress badUnit;
    badUnit.blockType = BlockMusicInput;
    badUnit.unit = 36;
    FrameAddress badCommand = read;
    badCommand.command = 0xA7;
    const std::vector<std::uint8_t> eight(8, 0);
    // Eight bytes more than an input holds; if it were accepted, the write would run past the end
    // of the record.
    const std::vector<std::uint8_t> tooLong(sizeof(InputSlot) + 8, 0);
    FrameAddress wholeInput;
    wholeInput.blockType = BlockMusicInput;
    std::vector<std::uint8_t> badCheck = AssembleFrame(read, eight);
    // The check byte is the last but one, just before the closing 0xAA. Flipping one bit makes it
    // wrong while the frame keeps its length and its end.
    badCheck[badCheck.size() - 2] ^= 1;
    const Case cases[] = {
        {"slot 9", AssembleFrame(badSlot, eight)},
        {"output 8", AssembleFrame(badChannel, eight)},
        {"block type 5", AssembleFrame(badBlock, eight)},
        {"input unit 36", AssembleFrame(badUnit, eight)},
        {"block longer than an input", AssembleFrame(wholeInput, tooLong)},
        {"command A7", AssembleFrame(badCommand, eight)},
        {"bad check byte", badCheck},
    };
    const SimDeviceState before = bench.simulator.state();
    int rejected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto reply = bench.ask(c.frame);
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->checkOk);
        EXPECT_EQ(reply->command, sim::ReplyResend);
        // Even when the check byte is wrong, the resend names the channel found in the request, so
        // the sender knows what to send again.
        EXPECT_EQ(reply->channel, c.frame[8]);
        // Raising the expected number inside the comparison demands exactly one more rejection per
        // case, neither none nor two.
        EXPECT_EQ(bench.simulator.rejectedCount(), ++rejected);
    }
    EXPECT_EQ(Bytes(RecordBytes(bench.simulator.state().current)),
              Bytes(RecordBytes(before.current)));
}
