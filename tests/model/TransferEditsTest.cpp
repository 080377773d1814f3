// The user's edits made while a preset is read: laid over what was read field by field, their
// blocks named for sending, and counted by the ledger as the user's changes afterwards.
#include "model/EditLedger.h"
#include "model/TransferEdits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

PresetImage Patterned(int step, int start) {
    PresetImage image{};
    auto bytes = RecordBytes(image);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(start + static_cast<int>(i) * step);
    return image;
}

bool Same(const PresetImage& a, const PresetImage& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(TransferEdits, TheFieldsTheUserChangedWhileTheReadRanStandOverIt) {
    const PresetImage begin = Patterned(7, 0);
    const PresetImage read = Patterned(5, 1);
    // While the read runs: the view settles output 4's level by itself, the user sets output 2's
    // level (its low byte only: the whole field is the user's) and the gain of input 1's band 2.
    PresetImage settled = begin;
    settled.outputs[4].level.set(static_cast<std::uint16_t>(begin.outputs[4].level.get() ^ 0x0101));
    PresetImage editor = settled;
    editor.outputs[2].level.set(static_cast<std::uint16_t>(begin.outputs[2].level.get() ^ 0x0001));
    editor.inputs[1].bands[2].gain.set(static_cast<std::uint16_t>(read.inputs[1].bands[2].gain.get() + 3));

    CTransferEdits edits;
    edits.Begin(begin);
    edits.NoteOwnWrite(begin, settled);
    const CTransferEdits::Edits kept = edits.TakeEdits(read, editor, false);
    PresetImage expected = read;
    expected.outputs[2].level = editor.outputs[2].level;
    expected.inputs[1].bands[2] = editor.inputs[1].bands[2];
    EXPECT_TRUE(Same(kept.shown, expected));
    EXPECT_EQ(kept.fields, 2);
    const std::vector<std::pair<int, int>> blocks = {{BlockMusicInput, 1}, {BlockOutput, 2}};
    EXPECT_EQ(kept.blocks, blocks);

    // The ledger's base is what the processor holds: the kept fields are the user's changes.
    CEditLedger ledger;
    ledger.NoteLoaded(kept.shown, kept.shown, false, read);
    EXPECT_EQ(ledger.Changes({kept.shown, {}}, {read, {}}), 2);

    // Taken once; a read a way back's weighing settled, or one no Begin announced, is taken as
    // it came.
    EXPECT_TRUE(Same(edits.TakeEdits(read, editor, false).shown, read));
    edits.Begin(begin);
    const CTransferEdits::Edits weighed = edits.TakeEdits(read, editor, true);
    EXPECT_TRUE(Same(weighed.shown, read));
    EXPECT_TRUE(weighed.blocks.empty());
}
