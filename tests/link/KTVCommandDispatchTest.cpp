// What the command engine does with data replies: where each block and system unit is stored,
// what is dropped, which message the view gets and how, and when the head request goes.
#include "EngineTestSupport.h"

#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "model/DeviceImage.h"
#include "model/ParameterImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>

using namespace enginetest;

namespace {

// Every byte the replies may write: the images and the system records.
struct ModelSnapshot {
    // Where a block answer lands follows from its slot and unit: slot m under unit 0x77 goes to
    // memories[m - 1], while slot 0, or unit 0 under a memory's slot, goes to current.
    PresetImage current;
    std::array<PresetImage, PresetMemoryCount> memories;
    // Answers for units 2 and 5 are stored in processor, not in these two records. They are in the
    // snapshot so that an answer that did overwrite them would fail the comparison.
    SystemUnit2Record unit2;
    SystemUnit5Record unit5;
    // Unit 7's answer lands here, in speakers.unit7, whereas unit 6's goes to processor.
    SystemSpeakerUnits speakers;
    SystemUnitsImage processor;  // the processor's system units as its answers brought them
    CurrentSlotRecord slot;
    std::array<std::uint8_t, DeviceVersionTextSize> version;
    std::array<std::uint8_t, SystemSettingsSize> settings;
    // Plain ints, because the live table's entries are loaded and stored one by one as atomics,
    // and because the fill value -1 has to fit beside the byte values 0 to 255.
    std::array<int, SystemStatusTableSize> status;

    // Copies the model under one hold of its mutex, so that the images and records belong to the
    // same moment. Tests take one snapshot before a reply, patch it by hand where a change is due,
    // and compare it with a second one taken afterwards.
    static ModelSnapshot Take() {
        std::lock_guard lock(ModelMutex());
        // Nothing here is preset, so a field added to the struct must be assigned below and
        // compared in operator== as well; otherwise a reply that changes it would go unnoticed.
        ModelSnapshot s;
        s.current = CurrentImage;
        s.memories = PresetMemories;
        s.unit2 = SystemUnit2;
        s.unit5 = SystemUnit5;
        s.speakers = SystemSpeakerTypes;
        s.processor = DeviceSystemUnits;
        s.slot = CurrentSlotUnit;
        s.version = DeviceVersionText;
        s.settings = SystemSettings;
        for (std::size_t i = 0; i < s.status.size(); ++i) s.status[i] = SystemStatusTable[i].load();
        return s;
    }
    // Equality is by content, byte for byte. A stray write anywhere in a record makes two
    // snapshots differ, even in a field no test names.
    bool operator==(const ModelSnapshot& o) const {
        // Both parameters are references to the record itself, so sizeof gives the full record
        // size, for the array of memories too. Padding bytes, if a record has them, take part in
        // the comparison.
        auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        return same(current, o.current) && same(memories, o.memories) && same(unit2, o.unit2) &&
               same(unit5, o.unit5) && same(speakers, o.speakers) &&
               processor.bytes == o.processor.bytes && same(slot, o.slot) && version == o.version &&
               settings == o.settings && status == o.status;
    }
};

// Fills every record with a recognisable pattern, so that a reply's effect shows.
void FillModel() {
    // The lock spans the whole fill, so another holder of the mutex cannot see a half-patterned
    // model.
    std::lock_guard lock(ModelMutex());
    // Byte i becomes seed ^ (i * 3), cut to eight bits: with seed 0x10, byte 5 is 0x10 ^ 0x0F =
    // 0x1F. Two records with different seeds differ at every equal offset, so data copied from or
    // to the wrong record shows.
    auto fill = [](auto& record, std::uint8_t seed) {
        auto bytes = RecordBytes(record);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(seed ^ (i * 3));
    };
    fill(CurrentImage, 0x10);
    // Each memory gets a seed of its own, 0x22 for memory 3 for instance. The select-memory case
    // relies on this: it copies a name out of one memory, and a copy from the wrong one must not
    // compare equal.
    for (int m = 0; m < PresetMemoryCount; ++m)
        fill(PresetMemories[static_cast<std::size_t>(m)], static_cast<std::uint8_t>(0x20 + m));
    fill(SystemUnit2, 0x30);
    fill(SystemUnit5, 0x31);
    fill(SystemSpeakerTypes, 0x32);
    fill(DeviceSystemUnits.bytes, 0x35);
    fill(CurrentSlotUnit, 0x33);
    // A letter rather than the xor pattern: the short-version case can then tell the bytes that
    // were cleared to zero from those that kept their old text.
    for (std::size_t i = 0; i < DeviceVersionText.size(); ++i) DeviceVersionText[i] = 'v';
    SystemSettings.fill(0x34);
    // A reply's byte stored as an int lies between 0 and 255, so an entry still at -1 was not
    // written.
    for (auto& s : SystemStatusTable) s.store(-1);
}

// Drives the engine directly, without a worker or a device: each test hands reply bytes to
// ReceiveBytes and then looks at the model, the queue's head and the recorded messages. Two tagged
// requests are queued at the start, so a head tag of 2 means that the first was answered and taken
// off.
class EngineDispatch : public ::testing::Test {
protected:
    // The model is initialised first and patterned after that, so that the pattern is what the
    // test starts from. The flags are cleared before anything is received, because a pending
    // handshake makes the engine ignore ordinary replies.
    void SetUp() override {
        InitParameterModel();
        FillModel();
        HandshakePending.store(0);
        FirmwareRequired.store(0);
        engine.SetOwner(view.ref());
        engine.Enqueue(Request(1));
        engine.Enqueue(Request(2));
    }
    // Both flags are globals that outlive the fixture; one left set by a failing test would change
    // how the engine treats replies in the next.
    void TearDown() override {
        HandshakePending.store(0);
        FirmwareRequired.store(0);
    }

    // Tells which request is at the head by the number it was made with, which is read back
    // through its progress position. An empty queue gives 0, so tests number their requests from
    // 1. The queue lock is held while the head pointer is in use, since the engine owns that
    // request and may remove it.
    int HeadTag() {
        std::lock_guard lock(QueueLock());
        const CSendData* head = engine.GetHead();
        return head ? head->GetProgressPos() : 0;
    }

    // Declared before the engine and so destroyed after it: the engine holds a reference to this
    // recorder as its owner.
    MessageRecorder view;
    CKTVCommand engine;
};

// Covers both the destination and the announcement. Only output 7, the last channel, brings a
// message here: for the current image or an editor read at once, and for whole memories when it
// belongs to memory 6. Output 7 of memories 1 and 3 is stored silently, as are the inputs and the
// lower outputs.
TEST_F(EngineDispatch, BlockRepliesGoToTheImageTheirSlotAndUnitName) {
    struct Case {
        const char* name;
        std::uint8_t block, slot, channel, unit;
        // Counts from 1 like the slot, so 3 stands for memories[2]. It differs from the slot for
        // editor reads: slot 2 under unit 0 is expected in the current image.
        int memory;  // 0 the current image
        std::vector<Message> messages;
    };
    const Case cases[] = {
        {"output 7 of memory 3, whole", BlockOutput, 3, 7, 0x77, 3, {}},
        {"output 7 of memory 6, whole",
         BlockOutput,
         6,
         7,
         0x77,
         6,
         {{WM_DEVICE_MEMORIES_READ, 6, 0, false}}},
        {"output 7 of memory 1, whole", BlockOutput, 1, 7, 0x77, 1, {}},
        {"output 7 of the current preset",
         BlockOutput,
         0,
         7,
         0x77,
         0,
         {{WM_DEVICE_OUTPUTS_READ, 0, 0, false}}},
        {"output 7 of memory 2 into the editor",
         BlockOutput,
         2,
         7,
         0,
         0,
         {{WM_DEVICE_OUTPUTS_READ, 2, 0, false}}},
        {"output 3 of the current preset", BlockOutput, 0, 3, 0x77, 0, {}},
        {"output 0 of memory 5 into the editor", BlockOutput, 5, 0, 0, 0, {}},
        {"input 2 of memory 4, whole", BlockMusicInput, 4, 2, 0x77, 4, {}},
        {"input 0 of memory 5 into the editor", BlockMusicInput, 5, 0, 0, 0, {}},
        {"input 3 of the current preset", BlockMusicInput, 0, 3, 0x77, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left its block in the model, so the pattern is laid down afresh before
        // the expected state is taken.
        FillModel();
        // Leaves a single request, so that a count of 0 after the reply proves that it was taken
        // off.
        engine.ClearQueue();
        engine.Enqueue(Request(1));
        const std::size_t size = c.block == BlockOutput ? sizeof(OutputBlock) : sizeof(InputSlot);
        const auto payload = Pattern(size, c.channel);
        // The expected state is the model as it stands with one block patched by hand. Comparing
        // whole snapshots then catches a missing write as well as one that spills into a
        // neighbouring channel or memory.
        ModelSnapshot expected = ModelSnapshot::Take();
        PresetImage& target =
            c.memory ? expected.memories[static_cast<std::size_t>(c.memory - 1)] : expected.current;
        // The channel is a zero-based index into the image, so output 7 is outputs[7]. The pointer
        // leads into the local copy in expected, not into the live model.
        std::uint8_t* record = c.block == BlockOutput
                                   ? reinterpret_cast<std::uint8_t*>(&target.outputs[c.channel])
                                   : reinterpret_cast<std::uint8_t*>(&target.inputs[c.channel]);
        std::memcpy(record, payload.data(), size);

        EXPECT_EQ(engine.ReceiveBytes(Data(c.slot, c.block, c.channel, c.unit, payload)), 1);
        EXPECT_TRUE(ModelSnapshot::Take() == expected) << "exactly the addressed block changed";
        EXPECT_EQ(engine.GetCount(), 0);
        EXPECT_EQ(view.Take(), c.messages);
    }
}

// A refused block reply makes ReceiveBytes return 0 and leaves the request at the head, marked for
// sending again. The marking stops after UnusableReplyRetries refusals, so a processor that keeps
// sending the same bad block cannot keep the link busy for ever.
TEST_F(EngineDispatch, ABlockReplyWithNoPlaceInTheImageIsNeverStoredAndAskedForAgainAFewTimes) {
    // One snapshot serves all the cases, because none of them may change the model.
    const auto before = ModelSnapshot::Take();
    struct Case {
        const char* name;
        std::uint8_t block, slot, channel;
        std::size_t count;
    };
    // A block must have exactly its record's length: one byte less or more is refused, not cut or
    // padded. Channels end at 7 for outputs and 3 for inputs, and slots at 6. The microphone and
    // effect replies are refused in the same way, whereas block types that are no channel at all
    // are treated differently in a later test.
    const Case cases[] = {
        {"an output block of 10 bytes", BlockOutput, 0, 1, 10},
        {"an output block one byte short", BlockOutput, 0, 1, sizeof(OutputBlock) - 1},
        {"an input slot of one byte", BlockMusicInput, 0, 1, 1},
        {"an input slot one byte short", BlockMusicInput, 0, 1, sizeof(InputSlot) - 1},
        {"an output block one byte too long", BlockOutput, 0, 7, sizeof(OutputBlock) + 1},
        {"an output block a unit too long", BlockOutput, 0, 7, sizeof(OutputBlock) + 8},
        {"an input slot one byte too long", BlockMusicInput, 0, 1, sizeof(InputSlot) + 1},
        {"output 8", BlockOutput, 0, 8, sizeof(OutputBlock)},
        {"input 4", BlockMusicInput, 0, 4, sizeof(InputSlot)},
        {"slot 7", BlockOutput, 7, 7, sizeof(OutputBlock)},
        {"slot 255", BlockMusicInput, 255, 0, sizeof(InputSlot)},
        {"the microphone", BlockMic, 0, 0, 112},
        {"the effect", BlockEffect, 0, 0, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replacing the queue gives each case a new head, whose count of retries starts from
        // nothing.
        engine.ClearQueue();
        engine.Enqueue(Request(1));
        engine.Enqueue(Request(2));
        const auto reply = Data(c.slot, c.block, c.channel, 0x77, Pattern(c.count, 0x60));
        // Runs one attempt more than there are retries. If the limit were 2, attempts 1 and 2
        // would mark the head for sending again and attempt 3 would leave it unmarked.
        for (int attempt = 1; attempt <= CKTVCommand::UnusableReplyRetries + 1; ++attempt) {
            EXPECT_EQ(engine.ReceiveBytes(reply), 0);
            EXPECT_TRUE(ModelSnapshot::Take() == before);
            ASSERT_EQ(HeadTag(), 1) << "the request stays to be answered";
            // Taken after HeadTag, which locks for itself, and released at the end of each pass,
            // before the next ReceiveBytes.
            std::lock_guard queue(QueueLock());
            // Asked for again while retries are left; after that it is a failed reply that the
            // link's reply wait deals with.
            EXPECT_EQ(engine.GetHead()->IsResend(), attempt <= CKTVCommand::UnusableReplyRetries)
                << attempt;
            // Stands in for the worker, which clears the mark when it acts on it. Without this the
            // mark from an earlier attempt would still be set at the last one, where it is
            // expected to be clear.
            engine.GetHead()->SetResend(0);
        }
        EXPECT_TRUE(view.Take().empty()) << "nothing was read, so nothing is announced";
    }
    // The whole block is taken as usual, and a new head gets its own retries.
    const auto whole = Pattern(sizeof(OutputBlock), 0x70);
    // The head has used up its retries by now, and a good reply still answers it: running out
    // stops the repeated requests, not the wait for an answer.
    EXPECT_EQ(engine.ReceiveBytes(Data(0, BlockOutput, 1, 0x77, whole)), 1);
    const ModelSnapshot after = ModelSnapshot::Take();
    EXPECT_EQ(std::memcmp(&after.current.outputs[1], whole.data(), whole.size()), 0);
    EXPECT_EQ(HeadTag(), 2);
    // Eight bytes are too few for an output. The refusal marks the second request at once, which
    // shows that the first one's used-up retries were not carried over.
    EXPECT_EQ(engine.ReceiveBytes(Data(0, BlockOutput, 1, 0x77, Pattern(8, 1))), 0);
    std::lock_guard queue(QueueLock());
    ASSERT_NE(engine.GetHead(), nullptr);
    EXPECT_TRUE(engine.GetHead()->IsResend());
}

// Contrast with the unusable replies above: those address the head's own data badly and cause
// another request, while these belong to some other request and must not. In both cases
// ReceiveBytes returns 0 and the head stays.
TEST_F(EngineDispatch, AnAnswerToAnotherRequestIsDroppedAndTheHeadWaitsForItsOwn) {
    // Answers a module that repeats itself leaves on the wire: each is stored nowhere, neither
    // takes the head off nor asks for it again (a second answer would then be on its way, for
    // the next request to take), and the head's own answer is taken as usual after it.
    const auto whole = Pattern(sizeof(OutputBlock), 0x30);
    // A read for the current image, which is answered under unit 0x77. The cases vary the slot,
    // the unit, the block type and the channel in turn, and a difference in one of them is enough
    // for the answer to be dropped.
    const auto lastOutput = [] { return BuildBlockReadFrame(0, BlockOutput, 7, true, true); };
    const auto version = [] { return BuildSystemReadFrame(4, 0); };
    // Command 0 in slot 3. For names the slot is part of the address, so memory 2's name must not
    // answer this read although the command is the same.
    const auto memoryName = [] { return BuildSystemReadFrame(0, 3); };
    const auto unit5Write = [] { return BuildSystemWriteFrame(5, 0); };
    // other is the answer that has to be dropped, own the one that takes the head off, and
    // ownMessages what the view may receive for the pair: nothing on account of the dropped one.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CSendData>()> head;
        std::vector<std::uint8_t> other, own;
        std::vector<Message> ownMessages;
    };
    const Case cases[] = {
        {"the last output's read, another output (a late answer)",
         lastOutput,
         Data(0, BlockOutput, 6, 0x77, whole),
         Data(0, BlockOutput, 7, 0x77, whole),
         {{WM_DEVICE_OUTPUTS_READ, 0, 0, false}}},
        {"the last output's read, the output of a memory",
         lastOutput,
         Data(1, BlockOutput, 7, 0x77, whole),
         Data(0, BlockOutput, 7, 0x77, whole),
         {{WM_DEVICE_OUTPUTS_READ, 0, 0, false}}},
        {"the last output's read, the output read into the editor",
         lastOutput,
         Data(0, BlockOutput, 7, 0, whole),
         Data(0, BlockOutput, 7, 0x77, whole),
         {{WM_DEVICE_OUTPUTS_READ, 0, 0, false}}},
        {"the last output's read, an input",
         lastOutput,
         Data(0, BlockMusicInput, 3, 0x77, Pattern(sizeof(InputSlot), 1)),
         Data(0, BlockOutput, 7, 0x77, whole),
         {{WM_DEVICE_OUTPUTS_READ, 0, 0, false}}},
        {"the last output's read, a system unit",
         lastOutput,
         Data(0, BlockSystem, 2, 0, Pattern(8, 1)),
         Data(0, BlockOutput, 7, 0x77, whole),
         {{WM_DEVICE_OUTPUTS_READ, 0, 0, false}}},
        {"the last output's read, an acknowledgement",
         lastOutput,
         Ack(),
         Data(0, BlockOutput, 7, 0x77, whole),
         {{WM_DEVICE_OUTPUTS_READ, 0, 0, false}}},
        {"the version's read, the handshake's answer again",
         version,
         Data(0, BlockSystem, CKTVCommand::HandshakeCommand, 0, {0}),
         Data(0, BlockSystem, 4, 0, Pattern(11, 'M')),
         {{WM_DEVICE_VERSION, 0, 0, false}}},
        {"the version's read, a status table",
         version,
         Data(0, BlockSystem, 3, 0, Pattern(15, 1)),
         Data(0, BlockSystem, 4, 0, Pattern(11, 'M')),
         {{WM_DEVICE_VERSION, 0, 0, false}}},
        {"the version's read, an acknowledgement",
         version,
         Ack(),
         Data(0, BlockSystem, 4, 0, Pattern(11, 'M')),
         {{WM_DEVICE_VERSION, 0, 0, false}}},
        {"memory 3's name, memory 2's",
         memoryName,
         Data(2, BlockSystem, 0, 0, Pattern(16, 'a')),
         Data(3, BlockSystem, 0, 0, Pattern(16, 'a')),
         {}},
        {"a write of unit 5, a status table",
         unit5Write,
         Data(0, BlockSystem, 3, 0, Pattern(15, 1)),
         Ack(),
         {}},
        {"a write of unit 5, an output",
         unit5Write,
         Data(0, BlockOutput, 7, 0x77, whole),
         Ack(),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillModel();
        engine.ClearQueue();
        engine.Enqueue(c.head());
        engine.Enqueue(Request(2));
        // Taken after the fill and the queueing, so that a difference after the stray answer can
        // only come from that answer.
        const auto before = ModelSnapshot::Take();
        EXPECT_EQ(engine.ReceiveBytes(c.other), 0);
        EXPECT_TRUE(ModelSnapshot::Take() == before);
        EXPECT_EQ(engine.GetCount(), 2) << "the head stays to be answered";
        {
            // The braces end the lock before the next ReceiveBytes call.
            std::lock_guard queue(QueueLock());
            EXPECT_FALSE(engine.GetHead()->IsResend()) << "and is not asked for again";
        }
        EXPECT_TRUE(view.Take().empty());
        EXPECT_EQ(engine.ReceiveBytes(c.own), 1);
        EXPECT_EQ(HeadTag(), 2) << "its own answer takes it off";
        EXPECT_EQ(view.Take(), c.ownMessages);

        // The two in one delivery: the own answer that follows is read on.
        engine.ClearQueue();
        // Repeats the case with both answers in one buffer. If the engine gave up on the rest of a
        // delivery after dropping a frame, the own answer would be lost and the result would be 0
        // instead of 1.
        engine.Enqueue(c.head());
        engine.Enqueue(Request(2));
        std::vector<std::uint8_t> both = c.other;
        both.insert(both.end(), c.own.begin(), c.own.end());
        EXPECT_EQ(engine.ReceiveBytes(both), 1);
        EXPECT_EQ(HeadTag(), 2);
        EXPECT_EQ(view.Take(), c.ownMessages);
    }
}

// Runs four kinds of write against seven stray answers, 28 pairs, each delivered separately and
// then in one buffer.
TEST_F(EngineDispatch, AWriteIsAnsweredOnlyByAnAcknowledgementUnderItsOwnAddressOrNone) {
    // Every kind of write at the head against every answer another request left on the wire:
    // none takes the write off, stores anything, tells the view or vouches for the write; the
    // head's own acknowledgement after it does, and so does one that carries no address at all.
    struct Head {
        const char* name;
        std::function<std::unique_ptr<CSendData>()> make;
        std::uint8_t slot, block, channel, unit;
    };
    // The case names count channels from 1 and the fields from 0: output 8 is channel 7 and input
    // 2 is channel 1. The four fields are the address that the write's own acknowledgement
    // carries.
    const Head heads[] = {
        {"output 8's main unit", [] { return BuildUnitWriteFrame(BlockOutput, 7, 31); }, 0,
         BlockOutput, 7, 31},
        {"input 2's block stored in memory 2",
         [] { return BuildBlockWriteFrame(2, BlockMusicInput, 1, false, true); }, 2,
         BlockMusicInput, 1, 0},
        {"system unit 5", [] { return BuildSystemWriteFrame(5, 0); }, 0, BlockSystem, 5, 0},
        {"memory 3's name", [] { return BuildSystemWriteFrame(0, 3); }, 3, BlockSystem, 0, 0},
    };
    using Bytes = std::vector<std::uint8_t>;
    // Builds an acknowledgement under an explicit address. Four zeros make the one without an
    // address, which is accepted for whichever write is at the head.
    const auto ack = [](std::uint8_t slot, std::uint8_t block, std::uint8_t channel,
                        std::uint8_t unit) {
        return Reply(CKTVCommand::ReplyAcknowledge, slot, block, channel, unit);
    };
    // make receives the head so that a stray can be derived from it and differ in a single field.
    // For output 8's main unit, unit 31 becomes 32, channel 7 becomes 6 and slot 0 becomes 1; for
    // memory 3's name, slot 3 becomes 2.
    struct Stray {
        const char* name;
        std::function<Bytes(const Head&)> make;
    };
    const Stray strays[] = {
        {"an acknowledgement of another unit",
         [&](const Head& h) { return ack(h.slot, h.block, h.channel, h.unit + 1); }},
        {"an acknowledgement of another channel",
         [&](const Head& h) { return ack(h.slot, h.block, h.channel ^ 1, h.unit); }},
        {"an acknowledgement of another slot",
         [&](const Head& h) { return ack(h.slot ^ 1, h.block, h.channel, h.unit); }},
        {"an acknowledgement of another block",
         [&](const Head& h) {
             // The other block type is always a channel block: an output becomes an input, and an
             // input or a system unit becomes an output.
             return ack(h.slot, h.block == BlockOutput ? BlockMusicInput : BlockOutput, h.channel,
                        h.unit);
         }},
        {"data under the write's own address",
         [](const Head& h) {
             // The length fits the record, so the reply is well formed and could be stored. It is
             // refused because data does not answer a write, not because of its size.
             const std::size_t n = h.block == BlockOutput       ? sizeof(OutputBlock)
                                   : h.block == BlockMusicInput ? sizeof(InputSlot)
                                                                : 8;
             // Uses the unit that data replies carry, 0 for system units and 0x77 for whole
             // blocks, and not the head's own unit, which is 31 in the first case.
             return Data(h.slot, h.block, h.channel, h.block == BlockSystem ? 0 : 0x77,
                         Pattern(n, 0x51));
         }},
        {"output 8's whole block",
         [](const Head&) {
             return Data(0, BlockOutput, 7, 0x77, Pattern(sizeof(OutputBlock), 3));
         }},
        {"unit 5's data", [](const Head&) { return Data(0, BlockSystem, 5, 0, Pattern(8, 9)); }},
    };
    DeviceImage known;
    // Copies the confirmed image out as bytes, because the value from Known lives only inside the
    // if. When nothing is known the vector is empty, so gaining or losing the image also counts as
    // a change.
    const auto confirmed = [this] {
        std::vector<std::uint8_t> bytes;
        if (const auto image = engine.Confirmed().Known()) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(&*image);
            bytes.assign(p, p + sizeof(DeviceImage));
        }
        return bytes;
    };
    // Brings the model, the queue and the confirmed image back to the same start. It runs before
    // each half of a case, since the acknowledgement accepted in the previous half may have
    // changed the confirmed image.
    const auto start = [&](const Head& head) {
        FillModel();
        engine.ClearQueue();
        engine.Confirmed().Reset(known);
        engine.Enqueue(head.make());
        engine.Enqueue(Request(2));
    };
    for (const Head& head : heads) {
        const Bytes own = ack(head.slot, head.block, head.channel, head.unit);
        for (const Stray& stray : strays) {
            SCOPED_TRACE(std::string(head.name) + ", " + stray.name);
            start(head);
            const auto model = ModelSnapshot::Take();
            // Taken after the write was queued, so that whatever queueing does to the confirmed
            // image is not blamed on the stray answer.
            const auto vouched = confirmed();
            EXPECT_EQ(engine.ReceiveBytes(stray.make(head)), 0);
            EXPECT_EQ(engine.GetCount(), 2) << "the write stays to be answered";
            EXPECT_TRUE(ModelSnapshot::Take() == model);
            EXPECT_EQ(confirmed(), vouched) << "nothing vouched for";
            EXPECT_TRUE(view.Take().empty());
            // The order of these four checks matters. TakeStrayAnswers closes the current wait and
            // clears its record, and HeadWriteAnsweredElsewhere then reports on the wait just
            // closed. The second take closes a wait without strays, which turns the other answer
            // to false as well.
            EXPECT_TRUE(engine.TakeStrayAnswers()) << "the head saw another request's answer";
            EXPECT_TRUE(engine.HeadWriteAnsweredElsewhere()) << "its wait had only those";
            EXPECT_FALSE(engine.TakeStrayAnswers()) << "taken once";
            EXPECT_FALSE(engine.HeadWriteAnsweredElsewhere()) << "its last wait had none";
            EXPECT_EQ(engine.ReceiveBytes(own), 1);
            EXPECT_EQ(HeadTag(), 2) << "its own acknowledgement takes it off";

            // The two in one delivery.
            start(head);
            // Here the stray is followed directly by the acknowledgement, so the engine has to
            // pass over one frame and go on to the next in the same call.
            Bytes both = stray.make(head);
            both.insert(both.end(), own.begin(), own.end());
            EXPECT_EQ(engine.ReceiveBytes(both), 1);
            EXPECT_EQ(HeadTag(), 2);
        }
        SCOPED_TRACE(std::string(head.name) + ", an acknowledgement without an address");
        // An acknowledgement without an address is accepted at once and is not counted as a stray,
        // which the last check of this block confirms.
        start(head);
        EXPECT_EQ(engine.ReceiveBytes(ack(0, 0, 0, 0)), 1);
        EXPECT_EQ(HeadTag(), 2);
        EXPECT_FALSE(engine.TakeStrayAnswers());
    }
}

// Shows how loosely a read may be matched: a system answer by its command, and an editor read by
// any unit tried here but 0x77, which would mean a memory's whole block. Unit 5 read with an
// acknowledgement is refused, since that brings no data.
TEST_F(EngineDispatch, AReadIsAnsweredByWhatItsDispatchReads) {
    // A system answer is stored by its command alone, but for a preset's name, which goes by its
    // slot: a status table or unit 5 under another slot or unit is still their answer. The
    // status poll asks only whether the processor is there, so an acknowledgement of it (or one
    // without an address) answers it; one of another request does not.
    const auto poll = [] { return BuildUnitWriteFrame(StatusPollType, 0, 0); };
    const auto unit5 = [] { return BuildSystemReadFrame(5, 0); };
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CSendData>()> head;
        std::vector<std::uint8_t> answer;
        // Decides three expectations at once: the result of ReceiveBytes, whether one or two
        // requests are left, and whether the answer was counted as a stray.
        bool taken;
    };
    const Case cases[] = {
        {"the status poll, its table under slot 1", poll,
         Data(1, BlockSystem, StatusPollCommand, 0, Pattern(15, 1)), true},
        {"the status poll, its table under unit 0x77", poll,
         Data(0, BlockSystem, StatusPollCommand, 0x77, Pattern(15, 1)), true},
        {"the status poll, acknowledged", poll,
         Reply(CKTVCommand::ReplyAcknowledge, 0, BlockSystem, StatusPollCommand, 0), true},
        {"the status poll, an acknowledgement without an address", poll,
         Reply(CKTVCommand::ReplyAcknowledge, 0, 0, 0, 0), true},
        {"the status poll, unit 5's acknowledgement", poll,
         Reply(CKTVCommand::ReplyAcknowledge, 0, BlockSystem, 5, 0), false},
        {"the status poll, unit 5's data", poll, Data(0, BlockSystem, 5, 0, Pattern(8, 1)), false},
        {"unit 5, its data under slot 2", unit5, Data(2, BlockSystem, 5, 0, Pattern(8, 1)), true},
        {"unit 5, acknowledged", unit5, Reply(CKTVCommand::ReplyAcknowledge, 0, BlockSystem, 5, 0),
         false},
        {"an output read into the editor, under another unit",
         [] { return BuildBlockReadFrame(2, BlockOutput, 3, true, true); },
         Data(2, BlockOutput, 3, 5, Pattern(sizeof(OutputBlock), 1)), true},
        {"an output read into the editor, as a memory's whole block",
         [] { return BuildBlockReadFrame(2, BlockOutput, 3, true, true); },
         Data(2, BlockOutput, 3, 0x77, Pattern(sizeof(OutputBlock), 1)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillModel();
        engine.ClearQueue();
        engine.Enqueue(c.head());
        engine.Enqueue(Request(2));
        EXPECT_EQ(engine.ReceiveBytes(c.answer), c.taken ? 1 : 0);
        EXPECT_EQ(engine.GetCount(), c.taken ? 1 : 2);
        EXPECT_EQ(engine.TakeStrayAnswers(), !c.taken);
        // This holds for the refused answers too, and for the status poll, although its frame
        // comes from the function that builds unit writes.
        EXPECT_FALSE(engine.HeadWriteAnsweredElsewhere()) << "a read, whatever it was answered";
        // Empties the recorder. Accepted answers may announce themselves, which this test does not
        // examine.
        view.Take();
    }
}

// Such a reply is consumed with a result of 1, but it stores nothing, tells the view nothing and
// leaves the request queued. That differs from a refused channel block, which returns 0.
TEST_F(EngineDispatch, BlockTypesThatAreNoChannelsLeaveTheHead) {
    const auto before = ModelSnapshot::Take();
    // Drops the two requests from SetUp, so that the count of 1 below refers to the request queued
    // in the loop.
    engine.ClearQueue();
    for (std::uint8_t block : {0, 5, 6, 7, 8, 10, 200}) {
        SCOPED_TRACE(int(block));
        engine.Enqueue(Request(3));
        EXPECT_EQ(engine.ReceiveBytes(Data(0, block, 0, 0, Pattern(8, 1))), 1);
        EXPECT_EQ(engine.GetCount(), 1);
        engine.ClearQueue();
    }
    EXPECT_TRUE(ModelSnapshot::Take() == before);
    EXPECT_TRUE(view.Take().empty());
}

// While the flag is set, the only reply that counts is system command 0xCC with a payload of
// exactly one zero byte. It clears the flag and takes the head off; other replies change nothing,
// even those that would normally be stored.
TEST_F(EngineDispatch, DuringTheHandshakeOnlyItsAnswerCounts) {
    HandshakePending.store(1);
    const auto before = ModelSnapshot::Take();
    // The last four entries each miss the accepted form in one respect: the value, a second byte,
    // no payload at all, or a block type other than the system's.
    const std::vector<std::vector<std::uint8_t>> ignored = {
        Data(0, BlockOutput, 7, 0x77, Pattern(sizeof(OutputBlock), 1)),
        Data(0, BlockSystem, 4, 0, Pattern(11, 1)),
        Data(0, BlockSystem, 0xCC, 0, {1}),     // not 0
        Data(0, BlockSystem, 0xCC, 0, {0, 0}),  // not one byte
        Data(0, BlockSystem, 0xCC, 0, {}),      // not even the firmware request
        Data(0, BlockMusicInput, 0xCC, 0, {0}),
    };
    for (const auto& reply : ignored) {
        // The result is 1 although the reply was ignored, so a result of 1 does not by itself mean
        // that the head was answered. The head's tag is checked for that reason.
        EXPECT_EQ(engine.ReceiveBytes(reply), 1);
        EXPECT_EQ(HeadTag(), 1) << "the handshake read stays at the head";
        EXPECT_EQ(HandshakePending.load(), 1);
    }
    EXPECT_TRUE(ModelSnapshot::Take() == before);
    // The list contains an empty data reply, which outside the handshake would raise this flag, as
    // the next test shows.
    EXPECT_EQ(FirmwareRequired.load(), 0);
    EXPECT_TRUE(view.Take().empty());

    EXPECT_EQ(engine.ReceiveBytes(Data(0, BlockSystem, 0xCC, 0, {0})), 1);
    EXPECT_EQ(HeadTag(), 2);
    EXPECT_EQ(HandshakePending.load(), 0);
}

// An empty payload is a request for firmware whatever address it carries; here it comes under
// output 0. The engine raises the flag that also holds the worker's transfers and posts one
// message. The request stays queued because it got no data.
TEST_F(EngineDispatch, AnEmptyDataReplyAsksForFirmware) {
    EXPECT_EQ(engine.ReceiveBytes(Data(0, BlockOutput, 0, 0x77, {})), 1);
    EXPECT_EQ(FirmwareRequired.load(), 1);
    EXPECT_EQ(HeadTag(), 1) << "the head stays";
    EXPECT_EQ(view.Take(), (std::vector<Message>{{WM_FIRMWARE_REQUIRED, 0, 0, false}}));
}

// The command selects the record, and lengths are handled leniently, unlike those of channel
// blocks: what is too long is cut, and what is too short still answers the head. Short unit,
// settings and status replies leave the remaining bytes as they were, while a short name or
// version clears the old text first.
TEST_F(EngineDispatch, SystemRepliesFillTheirRecords) {
    using Bytes = std::vector<std::uint8_t>;
    const Bytes sixteen(16, 'N');
    // Four bytes longer than the eight that a unit holds, so the unit cases also show that the
    // surplus is dropped.
    const Bytes twelve = Pattern(12, 0x40);
    struct Case {
        const char* name;
        std::uint8_t slot, command;
        Bytes payload;
        // Applies to a snapshot the change that the reply should make. An empty body means that
        // the reply must store nothing, though it still takes the head off.
        std::function<void(ModelSnapshot&)> expect;
        std::vector<Message> messages;
    };
    const Case cases[] = {
        {"a 16-letter name of the current preset",
         0,
         0,
         Bytes(16, 'N'),
         [](ModelSnapshot& s) {
             // Only 13 letters of a name are kept. Of the 16 sent, the last three are dropped and
             // the two bytes after the kept ones become zero.
             std::memset(s.current.name, 'N', 13);
             s.current.name[13] = s.current.name[14] = 0;  // byte 15 stays
         },
         {}},
        {"a name of memory 3",
         3,
         0,
         Bytes{'A', 'B', 'C'},
         [](ModelSnapshot& s) {
             // Memory 3 is memories[2]. All 15 bytes are cleared before the three letters go in,
             // so no tail of a longer old name remains.
             std::memset(s.memories[2].name, 0, 15);
             std::memcpy(s.memories[2].name, "ABC", 3);
         },
         {}},
        {"a name of slot 9", 9, 0, Bytes(16, 'N'), [](ModelSnapshot&) {}, {}},
        {"unit 2",
         0,
         2,
         twelve,
         [&](ModelSnapshot& s) { std::memcpy(s.processor.Unit(2).data(), twelve.data(), 8); },
         {{WM_DEVICE_UNIT_READ, 2, 0, true}}},
        {"unit 5, three bytes",
         0,
         5,
         Bytes{9, 8, 7},
         [](ModelSnapshot& s) { std::memcpy(s.processor.Unit(5).data(), "\x09\x08\x07", 3); },
         {{WM_DEVICE_UNIT_READ, 5, 0, true}}},
        {"unit 6",
         0,
         6,
         twelve,
         [&](ModelSnapshot& s) { std::memcpy(s.processor.Unit(6).data(), twelve.data(), 8); },
         {{WM_DEVICE_SETTINGS_READ, 0, 0, true}}},
        {"unit 7",
         0,
         7,
         twelve,
         [&](ModelSnapshot& s) { std::memcpy(&s.speakers.unit7, twelve.data(), 8); },
         {{WM_DEVICE_SETTINGS_READ, 1, 0, true}}},
        {"the version",
         0,
         4,
         Bytes{'M', 'D', 'V', 'Q', '-', 'E', 'V', '1', '.', '0', '0', 'x'},
         [](ModelSnapshot& s) { std::memcpy(s.version.data(), "MDVQ-EV1.00", 11); },
         {{WM_DEVICE_VERSION, 0, 0, false}}},
        {"a short version",
         0,
         4,
         Bytes{'M', 'D', 'V'},
         [](ModelSnapshot& s) {
             // The text takes 11 bytes, which are cleared before the three letters are copied. The
             // full version in the case above is cut at the same length, so its trailing x is
             // dropped.
             std::memset(s.version.data(), 0, 11);
             std::memcpy(s.version.data(), "MDV", 3);
         },
         {{WM_DEVICE_VERSION, 0, 0, false}}},
        {"select memory 0", 0, 52, Bytes{0}, [](ModelSnapshot& s) { s.slot.slot = 0; }, {}},
        {"select memory 4",
         0,
         52,
         Bytes{4, 1, 2},
         [](ModelSnapshot& s) {
             // Selecting a memory copies its 15-byte name into the current image and records the
             // slot; the rest of the preset is not copied, and the two extra payload bytes are
             // ignored. Slots 0 and 9 name no memory, so there only the slot number is recorded.
             std::memcpy(s.current.name, s.memories[3].name, 15);
             s.slot.slot = 4;
         },
         {}},
        {"select memory 9", 0, 52, Bytes{9}, [](ModelSnapshot& s) { s.slot.slot = 9; }, {}},
        {"the settings record",
         0,
         64,
         Pattern(70, 1),
         [](ModelSnapshot& s) {
             // The reply is longer than the record, and only the first SystemSettingsSize bytes
             // are stored.
             const auto p = Pattern(70, 1);
             std::copy_n(p.begin(), SystemSettingsSize, s.settings.begin());
         },
         {{WM_DEVICE_SETTINGS_READ, 0, 0, false}}},
        {"a short settings record",
         0,
         64,
         Bytes{1, 2},
         [](ModelSnapshot& s) { s.settings[0] = 1, s.settings[1] = 2; },
         {{WM_DEVICE_SETTINGS_READ, 0, 0, false}}},
        {"the status table",
         0,
         3,
         Pattern(20, 2),
         [](ModelSnapshot& s) {
             // The table takes as many entries as it has. The message's last number is the length
             // of the payload, 20 here and 2 for the short table, and not the number of entries
             // stored.
             const auto p = Pattern(20, 2);
             for (std::size_t i = 0; i < s.status.size(); ++i) s.status[i] = p[i];
         },
         {{WM_DEVICE_TABLE_READ, 0, 20, false}}},
        {"a short status table",
         0,
         3,
         Bytes{5, 6},
         [](ModelSnapshot& s) { s.status[0] = 5, s.status[1] = 6; },
         {{WM_DEVICE_TABLE_READ, 0, 2, false}}},
        {"an unknown command", 0, 99, Pattern(8, 3), [](ModelSnapshot&) {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FillModel();
        engine.ClearQueue();
        engine.Enqueue(Request(1));
        engine.Enqueue(Request(2));
        // Taken before the reply and then patched by the case, so that bytes the case does not
        // mention must keep their pattern.
        ModelSnapshot expected = ModelSnapshot::Take();
        c.expect(expected);
        EXPECT_EQ(engine.ReceiveBytes(Data(c.slot, BlockSystem, c.command, 0, c.payload)), 1);
        // A sent message has been handled by the time the engine returns.
        std::vector<Message> early;
        // Copied before Take is called, so that it shows what the view had already received when
        // ReceiveBytes returned.
        for (const auto& m : view.received) early.push_back(m);
        EXPECT_TRUE(ModelSnapshot::Take() == expected);
        EXPECT_EQ(HeadTag(), 2) << "every system reply answers the head";
        for (const auto& m : c.messages) {
            // Timing is checked only for sent messages, which must already be there, and alone.
            // Posted ones are compared through Take below.
            if (m.sent) {
                EXPECT_EQ(early, std::vector<Message>{m});
            }
        }
        EXPECT_EQ(view.Take(), c.messages);
    }
}

// Unit 6 normally ends in a synchronous message to the owner. With no owner to send to, the answer
// must still be stored and the head taken off, so neither step may depend on the message being
// delivered.
TEST_F(EngineDispatch, WithoutAnOwnerRepliesAreStillStored) {
    engine.SetOwner({});
    EXPECT_EQ(engine.ReceiveBytes(Data(0, BlockSystem, 6, 0, Pattern(8, 1))), 1);
    EXPECT_EQ(HeadTag(), 2);
    std::lock_guard lock(ModelMutex());
    EXPECT_EQ(0, std::memcmp(DeviceSystemUnits.Unit(6).data(), Pattern(8, 1).data(), 8));
}

}  // namespace
