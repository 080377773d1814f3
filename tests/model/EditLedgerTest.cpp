// Edits across a lost link: the processor's settings as its acknowledgements vouch for them, and
// the ledger's weighing of those, the editor's settings and the read-back when the link is back.
#include "PresetDataFixture.h"

#include "model/ConfirmedImage.h"
#include "model/DeviceFrame.h"
#include "model/EditLedger.h"
#include "model/KTV_OutData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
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
    confirmed.Reset({start, {}});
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

    // A system unit kept here is taken in; one that is not, changes nothing.
    confirmed.NoteAcknowledged(Frame(FrameCommandWrite, 0, BlockSystem, 5, 0, unit));
    confirmed.NoteAcknowledged(Frame(FrameCommandWrite, 0, BlockSystem, 64, 0, unit));

    const std::optional<DeviceImage> known = confirmed.Known();
    ASSERT_TRUE(known);
    EXPECT_TRUE(std::ranges::equal(RecordBytes(known->preset), RecordBytes(expected)));
    EXPECT_TRUE(std::ranges::equal(known->system.Unit(5), unit));
    EXPECT_TRUE(std::ranges::equal(known->system.Unit(2), std::vector<std::uint8_t>(8, 0)));
    confirmed.Forget();
    EXPECT_FALSE(confirmed.Known());
}

namespace {

struct Field {
    int type, channel, offset;  // type BlockSystem: channel is the system command
};

std::uint8_t& Byte(DeviceImage& image, const Field& f) {
    if (f.type == BlockSystem) return image.system.Unit(f.channel)[f.offset];
    return ImageBlockBytes(image.preset, f.type, f.channel)[f.offset];
}

DeviceImage PatternedDevice() {
    DeviceImage image{Patterned(), {}};
    for (std::size_t i = 0; i < image.system.bytes.size(); ++i)
        image.system.bytes[i] = static_cast<std::uint8_t>(i * 3 + 1);
    return image;
}

// Byte offsets inside output 3's block of its unit 31: on, polarity, level (2), delay (2).
constexpr int kOutMain = OutputMainUnit * UnitSize;
const Field kLevel{BlockOutput, 2, kOutMain + 2};
const Field kDelay{BlockOutput, 2, kOutMain + 4};
const Field kBandGain{BlockMusicInput, 1, 4 * UnitSize + 2};
const Field kInputName{BlockMusicInput, 0, 35 * UnitSize};
const Field kSource{BlockSystem, 2, 4};
const Field kMode{BlockSystem, 2, 0};
const Field kElsewhere{BlockOutput, 6, 10 * UnitSize};

}  // namespace

TEST(EditLedger, ChangesAreWhatTheProcessorWasNotConfirmedToHoldCountedAsTheUserMadeThem) {
    struct Case {
        const char* what;
        std::vector<Field> edited;        // the editor holds another value here
        std::vector<Field> processorHas;  // of the edits, the processor took these (ack lost)
        std::vector<Field> otherwise;     // the processor came back with other values here
        std::vector<Field> ownWay;        // the editor wrote these its own way when it loaded
        bool unchanged;
        int changes;
        int missing;  // the fields that go back: all the processor lacks when back as it was
        std::vector<std::pair<int, int>> sendBlocks;
        std::vector<int> sendSystemUnits;
    };
    const Case cases[] = {
        {"nothing edited", {}, {}, {}, {}, true, 0, 0, {}, {}},
        {"only what the editor writes its own way", {}, {}, {}, {kInputName}, true, 0, 0, {}, {}},
        {"a level and a delay are two changes, one block",
         {kLevel, kDelay},
         {},
         {},
         {},
         true,
         2,
         2,
         {{BlockOutput, 2}},
         {}},
        {"input source and mode, a band gain",
         {kSource, kMode, kBandGain},
         {},
         {},
         {},
         true,
         3,
         3,
         {{BlockMusicInput, 1}},
         {2}},
        {"an edit whose acknowledgement the loss swallowed",
         {kLevel, kSource},
         {kLevel},
         {},
         {},
         true,
         2,
         1,
         {},
         {2}},
        {"restarted with other settings elsewhere",
         {kLevel, kDelay, kSource},
         {},
         {kElsewhere},
         {},
         false,
         3,
         3,
         {{BlockOutput, 2}},
         {2}},
        {"restarted with another input source",
         {kBandGain},
         {},
         {kSource},
         {},
         false,
         1,
         1,
         {{BlockMusicInput, 1}},
         {}},
        {"other settings, nothing edited", {}, {}, {kElsewhere}, {}, false, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DeviceImage confirmed = PatternedDevice();
        DeviceImage loaded = confirmed;
        for (const Field& f : c.ownWay) Byte(loaded, f) ^= 0x0F;
        CEditLedger ledger;
        ledger.NoteSystemRead(confirmed.system, confirmed.system, confirmed.system);
        ledger.NoteLoaded(confirmed.preset, loaded.preset, false);
        DeviceImage editor = loaded;
        for (const Field& f : c.edited) Byte(editor, f) ^= 0xFF;
        DeviceImage readBack = confirmed;
        for (const Field& f : c.processorHas) Byte(readBack, f) = Byte(editor, f);
        for (const Field& f : c.otherwise) Byte(readBack, f) = 0x11;

        // The user's system edits are taken in as they are made, before the reads overwrite them.
        for (int command : AgreedSystemUnits) ledger.NoteSystemWrite(command, editor.system);
        ledger.NoteLinkLost(confirmed);
        ledger.NoteSystemRead(readBack.system, readBack.system, readBack.system);
        const AgreementOutcome out = ledger.Weigh(editor.preset, readBack.preset, readBack.system);
        EXPECT_TRUE(out.weighed);
        EXPECT_EQ(out.unchanged, c.unchanged);
        EXPECT_EQ(out.changes, c.changes);
        EXPECT_EQ(out.missing, c.missing);
        EXPECT_EQ(out.Told(), c.unchanged ? 0 : c.missing);
        EXPECT_EQ(out.sendBlocks, c.sendBlocks);
        EXPECT_EQ(out.sendSystemUnits, c.sendSystemUnits);
        // Shown: the editor's changes over the processor's settings, or the processor's alone
        // with the changes offered to be put back.
        DeviceImage withChanges = readBack;
        for (const Field& f : c.edited) Byte(withChanges, f) = Byte(editor, f);
        const DeviceImage& shown = c.unchanged ? withChanges : readBack;
        EXPECT_TRUE(std::ranges::equal(RecordBytes(out.show.preset), RecordBytes(shown.preset)));
        EXPECT_EQ(out.show.system.bytes, shown.system.bytes);
        if (!c.unchanged) {
            EXPECT_TRUE(std::ranges::equal(RecordBytes(out.putBack.preset),
                                           RecordBytes(withChanges.preset)));
            EXPECT_EQ(out.putBack.system.bytes, withChanges.system.bytes);
        }
        // Weighed once: nothing is kept afterwards.
        EXPECT_FALSE(ledger.Weigh(editor.preset, readBack.preset, readBack.system).weighed);
    }
}

TEST(EditLedger, AValueSetBackToTheLoadedOneOverAnAcknowledgedOtherIsAChange) {
    const DeviceImage loaded = PatternedDevice();
    CEditLedger ledger;
    ledger.NoteSystemRead(loaded.system, loaded.system, loaded.system);
    ledger.NoteLoaded(loaded.preset, loaded.preset, false);
    // Online the user set another level and the processor acknowledged it ...
    DeviceImage confirmed = loaded;
    Byte(confirmed, kLevel) ^= 0x40;
    // ... then, while the link was away, set it back to the value the read-back had loaded.
    DeviceImage editor = loaded;
    EXPECT_EQ(ledger.Changes(editor, confirmed), 1);
    ledger.NoteLinkLost(confirmed);
    const AgreementOutcome out = ledger.Weigh(editor.preset, confirmed.preset, confirmed.system);
    EXPECT_TRUE(out.unchanged);
    EXPECT_EQ(out.missing, 1);
    EXPECT_EQ(out.sendBlocks, (std::vector<std::pair<int, int>>{{BlockOutput, 2}}));
    DeviceImage shown = out.show;
    EXPECT_EQ(Byte(shown, kLevel), Byte(editor, kLevel));
}

TEST(EditLedger, WhatTheViewWroteItselfIsNobodysChangeUntilTheUserTouchesIt) {
    const DeviceImage read = PatternedDevice();
    CEditLedger ledger;
    // The settings read turns the level simulation off (a byte of unit 5), the load writes an
    // input's default name, and while a loss is kept the view settles output 7's speaker type,
    // twice over: the bytes before the first write stand.
    DeviceImage settled = read;
    Byte(settled, {BlockSystem, 5, 3}) = 0;
    ledger.NoteSystemRead(read.system, read.system, settled.system);
    DeviceImage loaded = settled;
    Byte(loaded, kInputName) = 'I';
    ledger.NoteLoaded(read.preset, loaded.preset, false);
    ledger.NoteLinkLost(read);
    DeviceImage editor = loaded;
    const Field speaker{BlockOutput, 6, kOutMain + 7};
    Byte(editor, speaker) = 3;
    ledger.NoteOwnWrite(loaded.preset, editor.preset);
    DeviceImage settled2 = editor;
    Byte(settled2, speaker) = 4;
    ledger.NoteOwnWrite(editor.preset, settled2.preset);
    editor = settled2;
    EXPECT_EQ(ledger.Changes(editor, read), 0);
    Byte(editor, kBandGain) ^= 0x22;  // the user's own change
    EXPECT_EQ(ledger.Changes(editor, read), 1);
    // The user wrote over the view's speaker type: that is a change too.
    Byte(editor, speaker) = 9;
    EXPECT_EQ(ledger.Changes(editor, read), 2);
}

// A read-back the weighing kept shows the processor's type byte again over the one a settings
// read wrote for output 7; the user's output map then gives it the byte the view once wrote. The
// bytes equal the view's old write, yet the user set them last: a change, kept and sent.
TEST(EditLedger, TheUserSettingWhatTheViewOnceWroteThereIsAChange) {
    DeviceImage read = PatternedDevice();
    const Field speaker{BlockOutput, 6, kOutMain + 7};
    ASSERT_NE(Byte(read, speaker), 0);
    CEditLedger ledger;
    ledger.NoteSystemRead(read.system, read.system, read.system);
    ledger.NoteLoaded(read.preset, read.preset, false);
    ledger.Pending().NoteShownPreset(read.preset);
    ledger.NoteLinkLost(read);
    DeviceImage settled = read;
    Byte(settled, speaker) = 0;
    ledger.NoteOwnWrite(read.preset, settled.preset);
    ledger.Pending().NoteOwnWrite(read.preset, settled.preset);
    AgreementOutcome out = ledger.Weigh(settled.preset, read.preset, read.system);
    ASSERT_TRUE(out.unchanged);
    ASSERT_EQ(Byte(out.show, speaker), Byte(read, speaker));
    ledger.NoteLoaded(out.show.preset, out.show.preset, true);
    ledger.Pending().NoteShownPreset(out.show.preset);

    ledger.NoteLinkLost(read);
    DeviceImage editor = out.show;
    Byte(editor, speaker) = 0;
    ledger.Pending().Capture(editor.preset);
    EXPECT_EQ(ledger.Changes(editor, read), 1);
    out = ledger.Weigh(editor.preset, read.preset, read.system);
    EXPECT_TRUE(out.unchanged);
    EXPECT_EQ(out.changes, 1);
    EXPECT_EQ(Byte(out.show, speaker), 0);
    EXPECT_EQ(out.sendBlocks, (std::vector<std::pair<int, int>>{{BlockOutput, 6}}));
}

// The view sends its own settling (a duplicate speaker type cleared, the level simulation off),
// and the processor acknowledges it: the confirmed copy holds what the view wrote, the base what
// was read, and neither makes the field the user's. Only the user's level is counted, whichever
// processor the read-back comes from.
TEST(EditLedger, AnOwnWriteTheProcessorAcknowledgedIsNobodysChange) {
    for (const char* back : {"usb fake:a", "usb fake:b"}) {
        SCOPED_TRACE(back);
        const DeviceImage read = PatternedDevice();
        DeviceImage settled = read;
        Byte(settled, {BlockSystem, 6, 6}) = 0;
        Byte(settled, {BlockSystem, 5, 3}) = 0;
        CEditLedger ledger;
        ledger.NoteSystemRead(read.system, read.system, settled.system);
        ledger.NoteLoaded(read.preset, read.preset, false);
        DeviceImage confirmed = settled;
        Byte(confirmed, kLevel) ^= 0x40;
        EXPECT_EQ(ledger.Changes(confirmed, confirmed), 1);
        ledger.NoteLinkLost(confirmed, std::nullopt, "usb fake:a");
        // The new link's settings read settles the same way before the preset is read back.
        ledger.NoteSystemRead(read.system, read.system, settled.system);
        const AgreementOutcome out =
            ledger.Weigh(confirmed.preset, read.preset, settled.system, back);
        EXPECT_FALSE(out.unchanged);
        EXPECT_EQ(out.changes, 1);
        EXPECT_EQ(out.Told(), 1);
    }
}

// The user's changes stay the user's, whatever happened to them on the way: acknowledged before a
// restart, written while the processor's reads came in, landed without their answer.
TEST(EditLedger, TheUsersChangesAreWeighedAsTheUserMadeThem) {
    const DeviceImage loaded = PatternedDevice();
    const auto start = [&](CEditLedger& ledger) {
        ledger.NoteSystemRead(loaded.system, loaded.system, loaded.system);
        ledger.NoteLoaded(loaded.preset, loaded.preset, false);
    };

    {
        SCOPED_TRACE("acknowledged changes a restarted processor no longer holds");
        CEditLedger ledger;
        start(ledger);
        DeviceImage editor = loaded;
        Byte(editor, kLevel) ^= 0x40;
        Byte(editor, kBandGain) ^= 0x21;
        Byte(editor, kMode) ^= 0x01;
        ledger.NoteSystemWrite(2, editor.system);
        // Online: the processor acknowledged every one.
        ledger.NoteLinkLost(editor);
        DeviceImage readBack = loaded;  // restarted: its own settings, one of them new
        Byte(readBack, kElsewhere) = 0x11;
        ledger.NoteSystemRead(readBack.system, readBack.system, readBack.system);
        const AgreementOutcome out = ledger.Weigh(editor.preset, readBack.preset, readBack.system);
        EXPECT_FALSE(out.unchanged);
        EXPECT_TRUE(out.Tells());
        EXPECT_EQ(out.Told(), 3);
        EXPECT_EQ(out.sendBlocks,
                  (std::vector<std::pair<int, int>>{{BlockMusicInput, 1}, {BlockOutput, 2}}));
        EXPECT_EQ(out.sendSystemUnits, std::vector<int>{2});
        // Put back, they are still the user's changes over the processor's settings.
        ledger.NotePutBack();
        DeviceImage putBack = out.putBack;
        EXPECT_EQ(Byte(putBack, kLevel), Byte(editor, kLevel));
        EXPECT_EQ(Byte(putBack, kElsewhere), 0x11);
        EXPECT_EQ(ledger.Changes(putBack, putBack), 3);
        EXPECT_EQ(ledger.EditorSystem().bytes, putBack.system.bytes);
    }
    {
        SCOPED_TRACE("kept the processor's: nothing is the user's any more");
        CEditLedger ledger;
        start(ledger);
        DeviceImage editor = loaded;
        Byte(editor, kDelay) ^= 0x40;
        ledger.NoteLinkLost(editor);
        DeviceImage readBack = loaded;
        Byte(readBack, kElsewhere) = 0x11;
        const AgreementOutcome out = ledger.Weigh(editor.preset, readBack.preset, readBack.system);
        EXPECT_EQ(out.Told(), 1);
        ledger.NoteLoaded(readBack.preset, readBack.preset, false);
        EXPECT_EQ(ledger.Changes(readBack, readBack), 0);
    }
    {
        SCOPED_TRACE("other settings and no change of the user's: told all the same");
        CEditLedger ledger;
        start(ledger);
        ledger.NoteLinkLost(loaded);
        DeviceImage readBack = loaded;
        Byte(readBack, kElsewhere) = 0x11;
        const AgreementOutcome out = ledger.Weigh(loaded.preset, readBack.preset, readBack.system);
        EXPECT_TRUE(out.Tells());
        EXPECT_EQ(out.Told(), 0);
        EXPECT_TRUE(out.sendBlocks.empty());
    }
    {
        SCOPED_TRACE("system edits made while away, before and after the processor's reads");
        CEditLedger ledger;
        start(ledger);
        ledger.NoteLinkLost(loaded);
        DeviceImage editor = loaded;
        Byte(editor, kMode) ^= 0x01;
        ledger.NoteSystemWrite(2, editor.system);
        // A read-back that is cut part way reads the processor's units into the window's records
        // ...
        ledger.NoteSystemRead(loaded.system, loaded.system, loaded.system);
        // ... and the user goes on: MUTE, over what the read wrote.
        DeviceImage globals = loaded;
        Byte(globals, {BlockSystem, 5, 2}) ^= 0x01;
        ledger.NoteSystemWrite(5, globals.system);
        Byte(editor, {BlockSystem, 5, 2}) ^= 0x01;
        const AgreementOutcome out = ledger.Weigh(editor.preset, loaded.preset, loaded.system);
        EXPECT_TRUE(out.unchanged);
        EXPECT_EQ(out.missing, 2);
        EXPECT_EQ(out.sendSystemUnits, (std::vector<int>{2, 5}));
        EXPECT_EQ(out.show.system.bytes, editor.system.bytes);
    }
    {
        SCOPED_TRACE("a recall the processor answered while a loss was kept");
        CEditLedger ledger;
        start(ledger);
        ledger.NoteLinkLost(loaded);
        DeviceImage recalled = loaded;
        Byte(recalled, kLevel) ^= 0x40;
        Byte(recalled, kBandGain) ^= 0x21;
        ledger.NoteLoaded(recalled.preset, recalled.preset, false);
        // Back as it was: the recalled preset is nobody's change.
        AgreementOutcome out = ledger.Weigh(recalled.preset, recalled.preset, recalled.system);
        EXPECT_TRUE(out.unchanged);
        EXPECT_EQ(out.changes, 0);
        // Restarted with other settings: nothing of the user's was lost.
        ledger.NoteLinkLost(recalled);
        out = ledger.Weigh(recalled.preset, loaded.preset, loaded.system);
        EXPECT_TRUE(out.Tells());
        EXPECT_EQ(out.Told(), 0);
    }
    {
        SCOPED_TRACE("a write on the wire that landed, edited again while away");
        CEditLedger ledger;
        start(ledger);
        DeviceImage landed = loaded;
        Byte(landed, kLevel) ^= 0x40;
        ledger.NoteLinkLost(loaded, landed);
        DeviceImage editor = landed;
        Byte(editor, kLevel) ^= 0x02;
        Byte(editor, kBandGain) ^= 0x21;
        const AgreementOutcome out = ledger.Weigh(editor.preset, landed.preset, landed.system);
        EXPECT_TRUE(out.unchanged);
        EXPECT_FALSE(out.Tells());
        EXPECT_EQ(out.sendBlocks,
                  (std::vector<std::pair<int, int>>{{BlockMusicInput, 1}, {BlockOutput, 2}}));
        DeviceImage shown = out.show;
        EXPECT_EQ(Byte(shown, kLevel), Byte(editor, kLevel));
    }
    {
        SCOPED_TRACE("lost again before the read-back: a step the processor acknowledged between");
        CEditLedger ledger;
        start(ledger);
        ledger.NoteLinkLost(loaded);
        // Back, the read-back under way: the user steps a band and the processor acknowledges the
        // step; the link drops again before the read-back ends.
        DeviceImage acknowledged = loaded;
        Byte(acknowledged, kBandGain) ^= 0x10;
        ledger.NoteLinkLost(acknowledged);
        // Away, the user steps on and sets a level.
        DeviceImage editor = acknowledged;
        Byte(editor, kBandGain) ^= 0x03;
        Byte(editor, kLevel) ^= 0x40;
        const AgreementOutcome out =
            ledger.Weigh(editor.preset, acknowledged.preset, acknowledged.system);
        EXPECT_TRUE(out.unchanged);
        EXPECT_FALSE(out.Tells());
        EXPECT_EQ(out.sendBlocks,
                  (std::vector<std::pair<int, int>>{{BlockMusicInput, 1}, {BlockOutput, 2}}));
    }
    {
        SCOPED_TRACE("a transfer the drop fell inside, left to finish: what it acknowledged since");
        CEditLedger ledger;
        start(ledger);
        DeviceImage editor = loaded;
        Byte(editor, kDelay) ^= 0x40;  // acknowledged before the drop
        ledger.NoteLinkLost(editor);
        // The transfer goes on after the drop; the processor acknowledges the file's level, which
        // the window settled otherwise as it loaded it.
        DeviceImage acknowledged = editor;
        Byte(acknowledged, kLevel) ^= 0x40;
        Byte(editor, kLevel) ^= 0x41;
        ledger.NoteAcknowledgedSinceLoss(acknowledged);
        AgreementOutcome out =
            ledger.Weigh(editor.preset, acknowledged.preset, acknowledged.system);
        EXPECT_TRUE(out.unchanged);
        EXPECT_FALSE(out.Tells());
        EXPECT_EQ(out.sendBlocks, (std::vector<std::pair<int, int>>{{BlockOutput, 2}}));
        // Restarted after it acknowledged them: the delay acknowledged before the drop is gone,
        // and the acknowledged level hides nothing of that.
        ledger.NoteLinkLost(editor);
        acknowledged = editor;
        Byte(acknowledged, kLevel) ^= 0x01;
        ledger.NoteAcknowledgedSinceLoss(acknowledged);
        DeviceImage restarted = acknowledged;
        DeviceImage before = loaded;
        Byte(restarted, kDelay) = Byte(before, kDelay);
        out = ledger.Weigh(editor.preset, restarted.preset, restarted.system);
        EXPECT_FALSE(out.unchanged);
        EXPECT_EQ(out.Told(), 2);
    }
    {
        SCOPED_TRACE("ten drops in a row, a write on the wire at each, no read-back between");
        CEditLedger ledger;
        start(ledger);
        DeviceImage onWire = loaded;
        for (int drop = 0; drop < 10; ++drop) {
            Byte(onWire, kLevel) = static_cast<std::uint8_t>(0x20 + drop);
            ledger.NoteLinkLost(loaded, onWire);
        }
        // The last write landed; the user went on meanwhile.
        DeviceImage editor = onWire;
        Byte(editor, kLevel) ^= 0x40;
        const AgreementOutcome out = ledger.Weigh(editor.preset, onWire.preset, onWire.system);
        EXPECT_TRUE(out.unchanged);
        EXPECT_FALSE(out.Tells());
    }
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
    CEditLedger ledger;
    ledger.NoteLoaded(readBack, loaded, false);
    // Written again unedited, the editor's preset is what it loaded: no change is made up.
    EXPECT_TRUE(std::ranges::equal(RecordBytes(data->EditorImage()), RecordBytes(loaded)));
    EXPECT_EQ(ledger.Changes({loaded, {}}, {readBack, {}}), 0);

    // Offline: nothing is marked, but the editor holds the edit.
    DeviceOnline = 0;
    data->GetOutput(2)->SetLevel(123);
    EXPECT_EQ(data->GetOutput(2)->IsMainChanged(), 0);
    const PresetImage editor = data->EditorImage();
    EXPECT_EQ(editor.outputs[2].level.get(), 123);
    ledger.NoteLinkLost(DeviceImage{readBack, {}});
    const AgreementOutcome v = ledger.Weigh(editor, readBack, {});
    EXPECT_EQ(v.changes, 1);
    EXPECT_EQ(v.sendBlocks, (std::vector<std::pair<int, int>>{{BlockOutput, 2}}));
    std::lock_guard lock(ModelMutex());
    EXPECT_TRUE(std::ranges::equal(RecordBytes(CurrentImage), RecordBytes(readBack)));
}

// A kept loss belongs to the processor it was kept for: a read-back over a link to another one is
// no way back (nothing of the user's is offered to it, its settings become the base, the user's
// changes are only counted), even when its settings happen to be the lost processor's; where
// either processor is unknown the weighing stands.
TEST(EditLedger, ALossIsWeighedOnlyAgainstTheProcessorItWasKeptFor) {
    using Target = AgreementOutcome::Target;
    struct Case {
        const char* lost;
        const char* back;
        bool backAsItWas;  // the read-back is what was confirmed at the loss
        Target target;
        bool unchanged;
        int told;
        bool sends;  // blocks go to the processor (at once, or should the user put them back)
    };
    const Case cases[] = {
        {"usb fake:a", "usb fake:a", true, Target::Same, true, 0, false},
        {"usb fake:a", "usb fake:a", false, Target::Same, false, 1, true},
        {"usb fake:a", "usb fake:b", true, Target::Other, false, 1, false},
        {"usb fake:a", "usb fake:b", false, Target::Other, false, 1, false},
        {"net 127.0.0.1:8899", "net 127.0.0.1:8900", false, Target::Other, false, 1, false},
        {"net 127.0.0.1:8899", "usb fake:a", true, Target::Other, false, 1, false},
        {"", "usb fake:a", false, Target::Unknown, false, 1, true},
        {"usb fake:a", "", true, Target::Unknown, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lost) + " -> " + c.back + (c.backAsItWas ? ", as it was" : ""));
        const DeviceImage loaded = PatternedDevice();
        CEditLedger ledger;
        ledger.NoteSystemRead(loaded.system, loaded.system, loaded.system);
        ledger.NoteLoaded(loaded.preset, loaded.preset, false);
        // One acknowledged change of the user's: the level.
        DeviceImage confirmed = loaded;
        Byte(confirmed, kLevel) ^= 0x40;
        const DeviceImage editor = confirmed;
        DeviceImage readBack = c.backAsItWas ? confirmed : loaded;
        ledger.NoteLinkLost(confirmed, std::nullopt, c.lost);
        const AgreementOutcome out =
            ledger.Weigh(editor.preset, readBack.preset, readBack.system, c.back);
        EXPECT_TRUE(out.weighed);
        EXPECT_FALSE(ledger.LossKept());
        EXPECT_EQ(out.target, c.target);
        EXPECT_EQ(out.unchanged, c.unchanged);
        EXPECT_EQ(out.Told(), c.told);
        EXPECT_EQ(out.changes, 1);
        EXPECT_EQ(!out.sendBlocks.empty(), c.sends);
        if (c.target != Target::Other) continue;
        // The other processor's settings are shown and are nobody's change; there is nothing to
        // put back.
        DeviceImage shown = out.show;
        EXPECT_EQ(Byte(shown, kLevel), Byte(readBack, kLevel));
        ledger.NotePutBack();
        EXPECT_EQ(ledger.Changes(readBack, readBack), 0);
    }
}

// A system answer the editor takes over: while a write of the unit is still owed (the user's,
// queued behind the read or pending for the change scan) the answer is older than it and the
// editor keeps its unit, which that write carries whole; with none owed the processor's unit is
// taken. A unit so kept stays the user's change against what the processor holds.
TEST(EditLedger, ASystemAnswerLeavesAUnitWhoseWriteIsStillOwed) {
    constexpr std::size_t kVolume = 0, kMute = 6;  // unit 5: the volume (2 bytes) ... MUTE
    for (const bool owed : {false, true}) {
        SCOPED_TRACE(owed ? "a write owed" : "no write owed");
        CEditLedger ledger;
        SystemUnitsImage editor{};
        editor.Unit(5)[kMute] = 1;
        ledger.NoteSystemRead(editor, editor, editor);
        editor.Unit(5)[kMute] = 0;  // the user mutes
        ledger.NoteSystemWrite(5, editor);
        SystemUnitsImage read{};
        read.Unit(5)[kVolume] = 0x40;
        read.Unit(5)[kMute] = owed ? 1 : 0;  // answered before the mute's write, or after it
        const SystemUnitsImage taken = ledger.TakeSystemAnswer(5, read, editor, owed);
        EXPECT_EQ(taken.Unit(5)[kVolume], owed ? 0x00 : 0x40);
        EXPECT_EQ(taken.Unit(5)[kMute], 0) << "the user's MUTE";
        ledger.NoteSystemRead(read, taken, taken);
        EXPECT_EQ(ledger.Changes({{}, taken}, {{}, read}), owed ? 2 : 0);
    }
}
