// The record of the user's changes the processor has not been seen to hold: what it takes in,
// how it follows each change to the processor, and what takes a change out of it.
#include "PresetDataFixture.h"

#include "model/ConfirmedImage.h"
#include "model/DeviceFrame.h"
#include "model/EditLedger.h"
#include "model/Filter.h"
#include "model/KTV_OutData.h"
#include "model/PendingEdits.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using State = CPendingEdits::State;
using Field = CPendingEdits::Field;

// Output 3's level (the first two bytes of its main unit) and its band 5 (a whole unit).
const Field kLevel{BlockOutput, 2, OutputMainUnit* UnitSize + 2, 2};
const Field kBand{BlockOutput, 2, 4 * UnitSize, UnitSize};

PresetImage Processor() {
    PresetImage p{};
    for (int o = 0; o < OutputBlockCount; ++o) {
        p.outputs[o].level.set(static_cast<std::uint16_t>(300 + o));
        for (int b = 0; b < 8; ++b) p.outputs[o].bands[b].frequency.set(100 + 10 * b);
    }
    return p;
}

std::vector<std::uint8_t> Level(int code) {
    return {static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8)};
}

std::vector<std::uint8_t> UnitWrite(const PresetImage& from, int type, int channel, int unit) {
    const auto bytes = UnitOf(ImageBlockBytes(from, type, channel), unit);
    return AssembleFrame({FrameCommandWrite, 0, static_cast<std::uint8_t>(type),
                          static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(unit), 0},
                         std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::vector<std::uint8_t> Value(const PresetImage& p, const Field& f) {
    DeviceImage image{p, {}};
    const auto bytes = FieldBytes(image, f);
    return {bytes.begin(), bytes.end()};
}

// A record that has shown the processor's image, as the editor does once a read brought it.
class PendingEdits : public ::testing::Test {
protected:
    PendingEdits() { pending.NoteShownPreset(processor); }

    const PresetImage processor = Processor();
    CPendingEdits pending;
};

}  // namespace

// What the editor holds beyond what it last showed is the user's, whoever set it, and stays so
// across any number of reads: each read's image gets every change laid over it.
TEST_F(PendingEdits, TakesWhatTheEditorHoldsBeyondWhatItShowedAndLaysItOverEveryRead) {
    pending.Capture(processor);
    EXPECT_TRUE(pending.Empty()) << "nothing was set";

    PresetImage editor = processor;
    editor.outputs[2].level.set(111);
    pending.Capture(editor);
    // A second look without a further edit changes nothing, and a second read begun meanwhile
    // resets no baseline: the change stays.
    pending.Capture(editor);
    ASSERT_EQ(pending.Count(), 1);
    EXPECT_EQ(pending.StateOf(kLevel), State::NeverSent);

    // The user sets it again, then sets a band: the latest value is the one kept.
    editor.outputs[2].level.set(222);
    editor.outputs[2].bands[4].gain.set(431);
    pending.Capture(editor);
    EXPECT_EQ(pending.Count(), 2);
    EXPECT_EQ(pending.Entries().at(kLevel).value, Level(222));

    // Another read brings the processor's image, other in a field nobody edited.
    PresetImage read = processor;
    read.outputs[5].level.set(77);
    const PresetImage shown = pending.LaidOverPreset(read);
    EXPECT_EQ(shown.outputs[2].level.get(), 222);
    EXPECT_EQ(shown.outputs[2].bands[4].gain.get(), 431);
    EXPECT_EQ(shown.outputs[5].level.get(), 77) << "the processor's where nothing is pending";
    EXPECT_EQ(pending.Blocks(), (std::vector<std::pair<int, int>>{{BlockOutput, 2}}));

    // The editor now shows it: looked at again, nothing new is the user's.
    pending.NoteShownPreset(shown);
    pending.Capture(shown);
    EXPECT_EQ(pending.Count(), 2);
    // A read that brings the user's value: the processor holds it, it leaves the record.
    read.outputs[2].level.set(222);
    pending.SettleReadPreset(read);
    EXPECT_EQ(pending.Count(), 1);
    EXPECT_FALSE(pending.StateOf(kLevel));
}

// The view's own settling is nobody's change, and replaces a user's value it overwrites; what the
// user set before it stays.
TEST_F(PendingEdits, TheViewsOwnWritesAreNobodysChange) {
    PresetImage before = processor;
    before.outputs[2].level.set(150);  // the user's
    before.outputs[4].level.set(160);  // the user's, then settled by the view
    PresetImage after = before;
    after.outputs[4].level.set(170);
    after.outputs[6].level.set(180);  // the view's alone
    pending.NoteOwnWrite(before, after);
    pending.Capture(after);
    ASSERT_EQ(pending.Count(), 1);
    EXPECT_TRUE(pending.StateOf(kLevel));
}

// Each change is followed from the editor to the processor: never sent, queued, on the wire,
// acknowledged; a frame dropped unsent makes it never sent again, a loss on the wire leaves it
// on the wire (it may have landed).
TEST_F(PendingEdits, FollowsEachChangeThroughTheQueueToTheAcknowledgement) {
    PresetImage editor = processor;
    editor.outputs[2].level.set(222);
    editor.outputs[2].bands[4].frequency.set(1000);
    pending.Capture(editor);
    const auto levelWrite = UnitWrite(editor, BlockOutput, 2, OutputMainUnit);
    const auto bandWrite = UnitWrite(editor, BlockOutput, 2, 4);
    PresetImage step = editor;
    step.outputs[2].bands[4].frequency.set(280);  // a step of the run toward the target
    const auto bandStep = UnitWrite(step, BlockOutput, 2, 4);
    const auto otherWrite = UnitWrite(editor, BlockOutput, 3, OutputMainUnit);
    DeviceImage confirmed{processor, {}};

    struct Step {
        const char* what;
        CPendingEdits::Frames queued;
        bool levelAcknowledged;
        State level;
        State band;
    };
    const Step steps[] = {
        {"nothing queued", {}, false, State::NeverSent, State::NeverSent},
        {"another unit's write and a run's step",
         {otherWrite, bandStep},
         false,
         State::NeverSent,
         State::NeverSent},
        {"both behind another",
         {otherWrite, levelWrite, bandWrite},
         false,
         State::Queued,
         State::Queued},
        {"the level on the wire", {levelWrite, bandWrite}, false, State::OnWire, State::Queued},
        {"the level answered, the band dropped from the queue",
         {},
         true,
         State::Acknowledged,
         State::NeverSent},
        {"the band on the wire", {bandWrite}, true, State::Acknowledged, State::OnWire},
        {"the link lost on it: no frame, no answer", {}, true, State::Acknowledged, State::OnWire},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.levelAcknowledged) CConfirmedImage::LayOver(confirmed, levelWrite);
        pending.Track(confirmed, s.queued);
        EXPECT_EQ(pending.StateOf(kLevel), s.level);
        EXPECT_EQ(pending.StateOf(kBand), s.band);
    }
    EXPECT_EQ(pending.Count(State::OnWire), 1);
    // Nothing known of the processor: acknowledged or not, no change is taken out.
    pending.Track(std::nullopt, {});
    EXPECT_EQ(pending.Count(), 2);
}

// What takes changes out: the user drops them; a recall or a fresh link's read-back replaces
// the preset's, and what the user sets after that began is the user's again; the processor's
// answers to system reads are nobody's change, the user's system writes are.
TEST_F(PendingEdits, ARecallReplacesThePresetsChangesAndLaterOnesStay) {
    PresetImage editor = processor;
    editor.outputs[2].level.set(222);
    pending.Capture(editor);
    SystemUnitsImage units{};
    units.Unit(6)[1] = 4;  // a speaker position the user chose
    pending.NoteSystemSet(6, units);
    EXPECT_EQ(pending.SystemUnits(), std::vector<int>{6});
    SystemUnitsImage answer = units;
    answer.Unit(5)[0] = 9;  // the processor's master, answered
    pending.NoteSystemShown(answer);
    EXPECT_EQ(pending.Count(), 2);

    pending.Replace(editor);
    EXPECT_EQ(pending.Count(), 1) << "the system unit's change stays over a recall";
    editor.outputs[2].bands[4].gain.set(431);  // set while the recall runs
    pending.Capture(editor);
    const PresetImage shown = pending.LaidOverPreset(processor);
    EXPECT_EQ(shown.outputs[2].bands[4].gain.get(), 431);
    EXPECT_EQ(shown.outputs[2].level.get(), processor.outputs[2].level.get());

    pending.Drop();
    EXPECT_TRUE(pending.Empty());
}

// A file loaded while a fresh read-back runs, before the editor has shown the processor, is the
// user's in every field: what the window held says nothing of the processor now linked, which
// may lack even the fields the file set back to the window's values. Once the processor is
// shown, the file's change is what it changed.
TEST_F(PendingEdits, AFileIsTheUsersInEveryFieldUntilTheProcessorIsShown) {
    const PresetImage window = Processor();
    PresetImage file = window;
    file.outputs[2].level.set(222);
    // Another processor: its band differs where the file holds the window's value.
    PresetImage other = window;
    other.outputs[2].bands[4].gain.set(77);
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "the processor shown" : "its read-back running");
        CPendingEdits pending;
        pending.NoteShownPreset(window);
        pending.Replace(window);
        if (shown) pending.NoteShownPreset(window);
        pending.TakeLoaded(file);
        EXPECT_EQ(pending.Entries().at(kLevel).value, Level(222));
        const PresetImage laid = pending.LaidOverPreset(other);
        EXPECT_EQ(laid.outputs[2].bands[4].gain.get(),
                  shown ? 77 : window.outputs[2].bands[4].gain.get());
        EXPECT_EQ(pending.StateOf(kBand).has_value(), !shown);
    }
}

namespace {

class PendingTargetTest : public PresetDataTest {};

}  // namespace

// A band moved by more than an octave while online is sent as a run of steps; the editor's
// image, and so the record, holds the target the user set, never the step reached.
TEST_F(PendingTargetTest, ABandMovedMoreThanAnOctaveIsTakenAtItsTarget) {
    const PresetImage start = data->EditorImage();
    CPendingEdits pending;
    pending.NoteShownPreset(start);
    DeviceOnline = 1;
    CFilter* band = data->GetOutput(2)->GetBand(4);
    const int from = band->GetFreq();
    const int target = from * 6;
    band->SetFreq(target, 1);
    ASSERT_NE(band->GetDeviceFreq(), target) << "the run has not begun";
    const PresetImage editor = data->EditorImage();
    EXPECT_EQ(editor.outputs[2].bands[4].frequency.get(), target);
    EXPECT_NE(band->GetDeviceFreq(), target) << "the run is left where it was";
    pending.Capture(editor);
    ASSERT_TRUE(pending.StateOf(kBand));
    EXPECT_EQ(pending.Entries().at(kBand).value, Value(editor, kBand));

    // The scan's first step goes out: the band's target is still owed.
    const DecodedFrame first = Next();
    ASSERT_TRUE(first.IsUnitWrite(BlockOutput, 2, 4));
    EXPECT_NE(first.U16(0), target);
}

// The weighing reads the record: a change the processor never acknowledged may be there in any
// version, so the question whether the processor kept its settings leaves it out; a change that
// never left so never makes it look changed, and is sent without a word.
TEST_F(PendingEdits, TheWeighingAsksWhetherTheProcessorChangedOutsideTheUnacknowledgedChanges) {
    const PresetImage loaded = Processor();
    const auto start = [&](CEditLedger& ledger) {
        ledger.NoteSystemRead({}, {}, {});
        ledger.NoteLoaded(loaded, loaded, false);
        ledger.Pending().NoteShownPreset(loaded);
    };
    // The user's levels on seven outputs, edited on and on at the module's pace. The processor
    // took an earlier value of each while a read-back ran (its answer came after the read of
    // that output: the copy of what the processor holds has the older one), and the newest
    // never left before a lost status reply bridged the link.
    PresetImage taken = loaded;
    PresetImage editor = loaded;
    for (int o = 0; o < 7; ++o) {
        taken.outputs[o].level.set(static_cast<std::uint16_t>(400 + o));
        editor.outputs[o].level.set(static_cast<std::uint16_t>(500 + o));
    }
    {
        SCOPED_TRACE("back as it was");
        CEditLedger ledger;
        start(ledger);
        ledger.Pending().Capture(editor);
        ledger.NoteLinkLost(DeviceImage{loaded, {}});
        EXPECT_EQ(ledger.Pending().Count(State::NeverSent), 7);
        const AgreementOutcome out = ledger.Weigh(editor, taken, {});
        EXPECT_TRUE(out.unchanged);
        EXPECT_FALSE(out.Tells()) << out.Told() << " of the user's changes told lost";
        EXPECT_EQ(out.sendBlocks.size(), 7u);
        EXPECT_EQ(out.show.preset.outputs[3].level.get(), 503);
    }
    {
        SCOPED_TRACE("restarted: other settings where nobody edited, an acknowledged band lost");
        CEditLedger ledger;
        start(ledger);
        PresetImage acknowledged = loaded;
        acknowledged.outputs[7].bands[2].gain.set(456);
        PresetImage edited = editor;
        edited.outputs[7].bands[2].gain.set(456);
        ledger.Pending().Capture(edited);
        ledger.NoteLinkLost(DeviceImage{acknowledged, {}});
        EXPECT_EQ(ledger.Pending().Count(State::Acknowledged), 1);
        PresetImage restarted = loaded;
        restarted.outputs[7].level.set(123);
        const AgreementOutcome out = ledger.Weigh(edited, restarted, {});
        EXPECT_FALSE(out.unchanged);
        // The processor lacks the acknowledged band and the seven levels: all are offered back.
        EXPECT_EQ(out.Told(), 8);
        EXPECT_EQ(out.show.preset.outputs[7].level.get(), 123);
        EXPECT_EQ(out.putBack.preset.outputs[3].level.get(), 503);
        EXPECT_EQ(out.putBack.preset.outputs[7].bands[2].gain.get(), 456);
    }
}
