// Edits across a lost link: the processor's preset as its acknowledgements vouch for it, and the
// weighing of that, the editor's preset and the read-back when the link is back.
#include "PresetDataFixture.h"

#include "model/ConfirmedImage.h"
#include "model/DeviceFrame.h"
#include "model/DropoutEdits.h"
#include "model/KTV_OutData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

PresetImage Patterned() {
    PresetImage image{};
    auto bytes = RecordBytes(image);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    return image;
}

std::span<std::uint8_t> Unit(PresetImage& image, int type, int channel, int unit) {
    return UnitOf(ImageBlockBytes(image, type, channel), unit);
}

void Fill(std::span<std::uint8_t> bytes, std::uint8_t v) {
    std::fill(bytes.begin(), bytes.end(), v);
}

std::vector<std::uint8_t> Frame(std::uint8_t command, int slot, int type, int channel, int unit,
                                std::vector<std::uint8_t> payload) {
    return AssembleFrame({command, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(type),
                          static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(unit), 0},
                         payload);
}

}  // namespace

TEST(ConfirmedImage, TakesInOnlyAcknowledgedWritesToTheCurrentPresetOnceAReadBackIsKnown) {
    CConfirmedImage confirmed;
    const std::vector<std::uint8_t> unit(8, 0xA5);
    const auto unitWrite = Frame(FrameCommandWrite, 0, BlockOutput, 3, OutputMainUnit, unit);
    // Before any read-back nothing is known, and an acknowledgement makes nothing known.
    confirmed.NoteAcknowledged(unitWrite);
    EXPECT_FALSE(confirmed.Known());

    const PresetImage start = Patterned();
    confirmed.Reset(start);
    PresetImage expected = start;
    confirmed.NoteAcknowledged(unitWrite);
    std::ranges::copy(unit, Unit(expected, BlockOutput, 3, OutputMainUnit).begin());
    // Not the current preset, not a write, a unit the block lacks, a cut frame: nothing.
    confirmed.NoteAcknowledged(Frame(FrameCommandWrite, 2, BlockOutput, 1, 0, unit));
    confirmed.NoteAcknowledged(Frame(FrameCommandRead, 0, BlockOutput, 1, 0, unit));
    confirmed.NoteAcknowledged(Frame(FrameCommandWrite, 0, BlockOutput, 1, 200, unit));
    auto cut = Frame(FrameCommandWrite, 0, BlockOutput, 1, 0, unit);
    cut.resize(cut.size() - 4);
    confirmed.NoteAcknowledged(cut);
    // A whole block fills the block from its start.
    std::vector<std::uint8_t> block(sizeof(InputSlot), 0x3C);
    confirmed.NoteAcknowledged(
        Frame(FrameCommandWrite, 0, BlockMusicInput, 2, WholeBlockUnit, block));
    Fill(RecordBytes(expected.inputs[2]), 0x3C);

    const std::optional<PresetImage> known = confirmed.Known();
    ASSERT_TRUE(known);
    EXPECT_TRUE(std::ranges::equal(RecordBytes(*known), RecordBytes(expected)));
    confirmed.Forget();
    EXPECT_FALSE(confirmed.Known());
}

TEST(DropoutEdits, TheEditorsChangesGoWhenTheProcessorCameBackAsItWasAndAreCountedOtherwise) {
    struct Unit3 {
        int type, channel, unit;
    };
    const Unit3 editA{BlockOutput, 2, OutputMainUnit};
    const Unit3 editB{BlockMusicInput, 1, 4};
    const Unit3 elsewhere{BlockOutput, 6, 10};
    struct Case {
        const char* what;
        std::vector<Unit3> edited;        // the editor changed these units
        std::vector<Unit3> processorHas;  // of the edits, the processor took these before the loss
        std::vector<Unit3> otherwise;     // the processor holds other values here
        std::vector<Unit3> ownWay;        // the editor writes these units its own way
        bool unchanged;
        int changes;
        int unapplied;
        std::vector<std::pair<int, int>> differing;
    };
    const std::vector<std::pair<int, int>> both = {{BlockMusicInput, 1}, {BlockOutput, 2}};
    const Case cases[] = {
        {"nothing edited, nothing changed", {}, {}, {}, {}, true, 0, 0, {}},
        {"units the editor writes its own way", {}, {}, {}, {elsewhere}, true, 0, 0, {}},
        {"two edits, the processor as it was",
         {editA, editB},
         {},
         {},
         {elsewhere},
         true,
         2,
         2,
         both},
        {"an edit whose acknowledgement was lost",
         {editA, editB},
         {editA},
         {},
         {},
         true,
         2,
         1,
         {{BlockMusicInput, 1}}},
        {"restarted with other settings elsewhere",
         {editA, editB},
         {},
         {elsewhere},
         {},
         false,
         2,
         2,
         both},
        {"changed elsewhere in an edited unit",
         {editA},
         {},
         {editA},
         {},
         false,
         1,
         1,
         {{BlockOutput, 2}}},
        {"other settings, nothing edited", {}, {}, {elsewhere}, {}, false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PresetImage confirmed = Patterned();
        PresetImage loaded = confirmed;
        for (const Unit3& u : c.ownWay) Unit(loaded, u.type, u.channel, u.unit)[0] ^= 0x0F;
        PresetImage editor = loaded;
        PresetImage readBack = confirmed;
        for (const Unit3& u : c.edited) {
            // One byte of the unit is enough to make it a change.
            Unit(editor, u.type, u.channel, u.unit)[5] ^= 0xFF;
        }
        for (const Unit3& u : c.processorHas)
            std::ranges::copy(Unit(editor, u.type, u.channel, u.unit),
                              Unit(readBack, u.type, u.channel, u.unit).begin());
        for (const Unit3& u : c.otherwise) Fill(Unit(readBack, u.type, u.channel, u.unit), 0x11);

        const DropoutVerdict v = WeighDropout(confirmed, loaded, editor, readBack);
        EXPECT_EQ(v.unchanged, c.unchanged);
        EXPECT_EQ(v.changes, c.changes);
        EXPECT_EQ(v.unapplied, c.unapplied);
        EXPECT_EQ(v.differing, c.differing);
        // Had the editor loaded the read-back, it would hold the processor's units where its
        // changes did not arrive, and its own everywhere else.
        PresetImage expectedAfter = editor;
        for (const Unit3& u : c.edited) {
            const auto r = Unit(readBack, u.type, u.channel, u.unit);
            std::ranges::copy(r, Unit(expectedAfter, u.type, u.channel, u.unit).begin());
        }
        const PresetImage after = AsIfReadBack(editor, v, readBack);
        EXPECT_TRUE(std::ranges::equal(RecordBytes(after), RecordBytes(expectedAfter)));
    }
}

TEST(DropoutEdits, WhatTheViewWroteItselfIsUndoneUnlessTheUserChangedItSince) {
    const PresetImage loaded = Patterned();
    // The view writes output 7's main unit by itself, twice over two cut read-backs: the first
    // bytes before it are kept.
    PresetImage settled1 = loaded;
    Fill(Unit(settled1, BlockOutput, 6, OutputMainUnit), 0x11);
    PresetImage settled2 = settled1;
    Fill(Unit(settled2, BlockOutput, 6, OutputMainUnit), 0x22);
    ViewSettled view;
    AddViewSettled(view, loaded, settled1);
    AddViewSettled(view, settled1, settled2);
    AddViewSettled(view, settled2, settled2);  // a settle that writes nothing

    // Nobody touched it since: the unit is as loaded and no change is weighed.
    PresetImage editor = settled2;
    Fill(Unit(editor, BlockMusicInput, 1, 4), 0x33);  // a user's change elsewhere stays
    const PresetImage weighed = WithoutViewSettled(editor, view);
    PresetImage expected = loaded;
    Fill(Unit(expected, BlockMusicInput, 1, 4), 0x33);
    EXPECT_TRUE(std::ranges::equal(RecordBytes(weighed), RecordBytes(expected)));
    const DropoutVerdict v = WeighDropout(loaded, loaded, weighed, loaded);
    EXPECT_EQ(v.changes, 1);
    EXPECT_EQ(v.unapplied, 1);

    // The user changed the unit after the view: the user's bytes stand.
    Fill(Unit(editor, BlockOutput, 6, OutputMainUnit), 0x44);
    const PresetImage kept = WithoutViewSettled(editor, view);
    EXPECT_TRUE(std::ranges::equal(RecordBytes(kept), RecordBytes(editor)));
}

namespace {

class EditorImageTest : public PresetDataTest {};

}  // namespace

TEST_F(EditorImageTest, IsTheLoadedPresetWithTheEditsMadeOfflineAndLeavesTheCurrentImageAlone) {
    // A processor's preset away from the start-up values, loaded as a read-back loads it.
    InitParameterModel();
    {
        std::lock_guard lock(ModelMutex());
        for (int o = 0; o < OutputBlockCount; ++o) {
            OutputBlock& out = CurrentImage.outputs[o];
            out.level.set(static_cast<std::uint16_t>(350 + 17 * o));
            out.delay.set(static_cast<std::uint16_t>(12 * o + 3));
            out.polarity = o % 2;
            out.bands[4].gain.set(static_cast<std::uint16_t>(540 + o));
        }
    }
    PresetImage readBack;
    {
        std::lock_guard lock(ModelMutex());
        readBack = CurrentImage;
    }
    data->LoadFromImage(readBack, 0);
    const PresetImage loaded = data->EditorImage();
    // Written again unedited, the editor's preset is what it loaded: no change is made up.
    EXPECT_TRUE(std::ranges::equal(RecordBytes(data->EditorImage()), RecordBytes(loaded)));
    EXPECT_EQ(WeighDropout(readBack, loaded, loaded, readBack).changes, 0);

    // Offline: nothing is marked, but the editor holds the edit.
    DeviceOnline = 0;
    data->GetOutput(2)->SetLevel(123);
    EXPECT_EQ(data->GetOutput(2)->IsMainChanged(), 0);
    const PresetImage editor = data->EditorImage();
    EXPECT_EQ(editor.outputs[2].level.get(), 123);
    const DropoutVerdict v = WeighDropout(readBack, loaded, editor, readBack);
    EXPECT_EQ(v.changes, 1);
    EXPECT_EQ(v.differing, (std::vector<std::pair<int, int>>{{BlockOutput, 2}}));
    std::lock_guard lock(ModelMutex());
    EXPECT_TRUE(std::ranges::equal(RecordBytes(CurrentImage), RecordBytes(readBack)));
}
