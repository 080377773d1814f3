// The change scan: one frame per call in its fixed order, the "Custom" renaming with the message
// to the view, frequency runs, and what is never scanned.
#include "PresetDataFixture.h"

#include "model/LinkGroupTable.h"
#include "model/ModelMessages.h"

#include "platform/Window.h"

#include <QCoreApplication>

#include <string>
#include <utility>

namespace {

// Stands in for the main view: records every message (the view's answer to WM_PRESET_CUSTOM
// only changes its label).
class RecordingView : public platform::Window {
public:
    std::vector<unsigned> messages;

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override {
        messages.push_back(msg);
        EXPECT_EQ(w, 0u);
        EXPECT_EQ(l, 0);
        return 0;
    }
};

void DeliverPosted() {
    QCoreApplication::sendPostedEvents();
}

std::string NameOf(const DecodedFrame& f) {
    std::string s;
    for (std::uint8_t b : f.payload) {
        if (b == 0) break;
        s.push_back(static_cast<char>(b));
    }
    return s;
}

using ScanTest = PresetDataTest;

TEST_F(ScanTest, NothingPendingGivesANewStatusPollEveryCall) {
    PresetEdited = 0;
    auto a = data->SendNextChange();
    auto b = data->SendNextChange();
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(a.get(), b.get());
    const DecodedFrame d = Decode(a);
    EXPECT_TRUE(d.IsStatusPoll());
    EXPECT_EQ(d.payload, std::vector<std::uint8_t>(8, 0));
    EXPECT_EQ(a->Frame().size(), b->Frame().size());
    EXPECT_EQ(PresetEdited.load(), 0);

    // An edited preset whose name has settled scans on to the poll and stays edited.
    PresetEdited = 1;
    EXPECT_TRUE(Next().IsStatusPoll());
    EXPECT_EQ(PresetEdited.load(), 1);
}

TEST_F(ScanTest, PendingSystemWritesComeFirstInTheirOrder) {
    DeviceOnline = 1;
    data->GetOutput(0)->SetLevel(500);
    {
        std::lock_guard lock(ModelMutex());
        CurrentSlotByte = 4;
        SystemUnit5.masterVolume.set(33);
        SystemUnit2.inputMode = 2;
    }
    NameWritePending = 1;
    PendingSystemUnit2 = 1;
    PendingSystemUnit5 = 1;

    const DecodedFrame first = Next();
    EXPECT_TRUE(first.IsSystemWrite(5));
    EXPECT_EQ(first.U16(0), 33);
    const DecodedFrame second = Next();
    EXPECT_TRUE(second.IsSystemWrite(2));
    EXPECT_EQ(second.payload[0], 2);
    EXPECT_EQ(CurrentSlotByte, 4);
    const DecodedFrame third = Next();
    EXPECT_TRUE(third.IsSystemWrite(0));
    EXPECT_EQ(third.slot, 0);
    EXPECT_EQ(NameOf(third), "Custom");
    EXPECT_EQ(CurrentSlotByte, 0);
    EXPECT_EQ(PendingSystemUnit5.load() + PendingSystemUnit2.load() + NameWritePending.load(), 0);
    EXPECT_TRUE(Next().IsUnitWrite(BlockOutput, 0, OutputMainUnit));
    EXPECT_TRUE(Next().IsStatusPoll());
}

TEST_F(ScanTest, AnEditedPresetBecomesCustomWithTheViewTold) {
    RecordingView view;
    data->SetViewWindow(view.ref());
    SetImageName("Rock");
    {
        std::lock_guard lock(ModelMutex());
        CurrentSlotByte = 3;
    }
    DeviceOnline = 1;
    data->GetOutput(2)->SetLevel(555);

    const DecodedFrame level = Next();
    EXPECT_TRUE(level.IsUnitWrite(BlockOutput, 2, OutputMainUnit));
    EXPECT_EQ(level.U16(2), 555);
    EXPECT_EQ(PresetEdited.load(), 1);
    EXPECT_EQ(ImageName(), "Rock");

    // One name frame: the image reads "Custom" and the processor plays no stored slot.
    const DecodedFrame rename = Next();
    EXPECT_TRUE(rename.IsSystemWrite(0));
    EXPECT_EQ(rename.slot, 0);
    EXPECT_EQ(NameOf(rename), "Custom");
    EXPECT_EQ(ImageName(), "Custom");
    EXPECT_EQ(CurrentSlotByte, 0);
    EXPECT_EQ(data->GetPresetName(), "Rock");
    EXPECT_TRUE(view.messages.empty());  // posted, not sent
    DeliverPosted();
    EXPECT_EQ(view.messages, std::vector<unsigned>{WM_PRESET_CUSTOM});
    EXPECT_EQ(NameWritePending.load(), 0);

    // Nothing of the name is sent again, nor with the next edit.
    EXPECT_TRUE(Next().IsStatusPoll());
    data->GetOutput(2)->SetLevel(560);
    EXPECT_TRUE(Next().IsUnitWrite(BlockOutput, 2, OutputMainUnit));
    EXPECT_TRUE(Next().IsStatusPoll());
    DeliverPosted();
    EXPECT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(data->GetPresetName(), "Custom");
    EXPECT_EQ(PresetEdited.load(), 1);
}

// The renaming when the name already reads "Custom".
TEST_F(ScanTest, ACustomNameIsSentOnceForAStoredSlotAndNotForAnotherShownName) {
    RecordingView view;
    data->SetViewWindow(view.ref());
    PresetEdited = 1;

    // The processor still plays memory 2: the name goes once and the slot is cleared with it.
    {
        std::lock_guard lock(ModelMutex());
        CurrentSlotByte = 2;
    }
    const DecodedFrame slotStep = Next();
    EXPECT_TRUE(slotStep.IsSystemWrite(0));
    EXPECT_EQ(NameOf(slotStep), "Custom");
    EXPECT_EQ(CurrentSlotByte, 0);
    DeliverPosted();
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_TRUE(Next().IsStatusPoll());

    // The view shows a file's title for this "Custom" preset, which the processor holds as
    // "Custom" already: only the view is told.
    LastCustomName = QStringLiteral("My tuning");
    EXPECT_TRUE(Next().IsStatusPoll());
    EXPECT_EQ(LastCustomName.get(), CustomPresetName);
    DeliverPosted();
    EXPECT_EQ(view.messages.size(), 2u);
    EXPECT_TRUE(Next().IsStatusPoll());

    // Without PresetEdited none of this happens.
    PresetEdited = 0;
    SetImageName("Jazz");
    EXPECT_TRUE(Next().IsStatusPoll());
    EXPECT_EQ(ImageName(), "Jazz");
}

TEST_F(ScanTest, AViewThatIsGoneIsNotPostedTo) {
    auto view = std::make_unique<RecordingView>();
    data->SetViewWindow(view->ref());
    view.reset();
    SetImageName("Pop");
    PresetEdited = 1;
    EXPECT_TRUE(Next().IsSystemWrite(0));
    DeliverPosted();
    EXPECT_EQ(ImageName(), "Custom");
}

// Unit order of the scan: music inputs before outputs, outputs in index order, and within an
// output name, main, limiter, crossover, mix 33, mix 34, bands.
TEST_F(ScanTest, MarkedUnitsComeOutInTheScanOrder) {
    DeviceOnline = 1;
    CKTV_OutData* out5 = data->GetOutput(5);
    CKTV_OutData* out0 = data->GetOutput(0);
    {
        std::lock_guard lock(ModelMutex());
        out5->GetBand(7)->SetFreq(110, 1);
        out5->GetBand(2)->SetFreq(30, 1);
        out5->GetHpf()->SetFreq(30, 1);
    }
    out5->SetMixIn(12, 40);
    out5->SetMixIn(3, 40);
    out5->SetLimitAttack(30);
    out5->SetDelay(96);
    out5->SetName(QStringLiteral("Sub"));
    out0->SetOn(0);
    data->GetMusicIn(3)->SetLevel(300);
    {
        std::lock_guard lock(ModelMutex());
        CFilter* band = data->GetMusicIn(1)->GetBand(4);
        band->SetFreq(band->GetFreq() + 5, 1);
    }
    data->GetMusicIn(1)->SetThreshold(50);

    const std::vector<std::pair<int, int>> expected = {
        {BlockMusicInput, 1 * 100 + InputThresholdUnit},
        {BlockMusicInput, 1 * 100 + 4},
        {BlockMusicInput, 3 * 100 + InputMainUnit},
        {BlockOutput, 0 * 100 + OutputMainUnit},
        {BlockOutput, 5 * 100 + OutputLockUnit},
        {BlockOutput, 5 * 100 + OutputMainUnit},
        {BlockOutput, 5 * 100 + OutputLimiterUnit},
        {BlockOutput, 5 * 100 + OutputCrossoverUnit},
        {BlockOutput, 5 * 100 + OutputMix1Unit},
        {BlockOutput, 5 * 100 + OutputMix2Unit},
        {BlockOutput, 5 * 100 + 2},
        {BlockOutput, 5 * 100 + 7},
    };
    std::vector<std::pair<int, int>> got;
    for (const DecodedFrame& f : Drain()) got.emplace_back(f.type, f.channel * 100 + f.unit);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(PresetEdited.load(), 1);
}

TEST_F(ScanTest, MixUnitsFirstPutsUnits33And34BeforeTheCrossover) {
    DeviceOnline = 1;
    MixUnitsFirst = 1;
    CKTV_OutData* out1 = data->GetOutput(1);
    out1->ApplySpeakerType(2);  // the type byte (unit 31) and both crossover filters (unit 32)
    out1->SetMixIn(1, 0);
    out1->SetMixIn(16, 0);
    std::vector<int> units;
    for (const DecodedFrame& f : Drain()) {
        EXPECT_EQ(f.channel, 1);
        units.push_back(f.unit);
    }
    // A speaker position's crossover goes in one frame, at its frequencies.
    EXPECT_EQ(units, (std::vector<int>{31, 33, 34, 32}));
}

// Band and crossover moves run one octave per frame; the frame that reaches the target ends it.
TEST_F(ScanTest, FrequencyMovesRunInOctaveStepsAndEndWithTheTarget) {
    DeviceOnline = 1;
    CFilter* band = data->GetOutput(3)->GetBand(10);
    CFilter* hpf = data->GetOutput(6)->GetHpf();
    {
        std::lock_guard lock(ModelMutex());
        band->SetFreq(100, 0);
        band->SetFreq(1000, 1);
        hpf->SetFreq(2000, 0);
        hpf->SetFreq(200, 1);
    }
    std::vector<int> bandFreqs;
    std::vector<int> hpfFreqs;
    for (const DecodedFrame& f : Drain()) {
        if (f.IsUnitWrite(BlockOutput, 3, 10)) bandFreqs.push_back(f.U16(0));
        if (f.IsUnitWrite(BlockOutput, 6, OutputCrossoverUnit)) hpfFreqs.push_back(f.U16(0));
    }
    EXPECT_EQ(bandFreqs, (std::vector<int>{200, 400, 800, 1000}));
    EXPECT_EQ(hpfFreqs, (std::vector<int>{1000, 500, 250, 200}));
    std::lock_guard lock(ModelMutex());
    EXPECT_EQ(band->IsChanged(), 0);
    EXPECT_EQ(hpf->IsChanged(), 0);
    EXPECT_EQ(CurrentImage.outputs[3].bands[10].frequency.get(), 1000);
}

// Each frame carries the unit as just packed into the current image, with the output's link flag.
TEST_F(ScanTest, FramesCarryThePackedUnitAndTheLinkFlag) {
    DeviceOnline = 1;
    {
        std::lock_guard lock(ModelMutex());
        LinkGroupTable.group[4] = 1;  // outputs 1 and 4 linked
    }
    CKTV_OutData* out4 = data->GetOutput(4);
    out4->SetLevel(123);
    out4->SetDelay(48);
    out4->SetMixIn(2, 7);
    {
        std::lock_guard lock(ModelMutex());
        out4->GetBand(0)->SetGainCode(260);
        out4->GetBand(0)->SetFreq(21, 1);
    }
    for (const DecodedFrame& f : Drain()) {
        ASSERT_EQ(f.type, BlockOutput);
        std::lock_guard lock(ModelMutex());
        const auto unit = ImageUnitBytes(CurrentImage, BlockOutput, 4, f.unit);
        EXPECT_EQ(f.payload, std::vector<std::uint8_t>(unit.begin(), unit.end())) << f.unit;
        EXPECT_EQ(f.link, OutputUnitLinkFlag(4, f.unit)) << f.unit;
        if (f.unit == OutputMainUnit) {
            EXPECT_EQ(f.U16(2), 123);
            EXPECT_EQ(f.U16(4), 48);
            EXPECT_EQ(f.link, 0);
        }
        if (f.unit == OutputMix1Unit || f.unit == 0) {
            EXPECT_EQ(f.link, 1);
        }
    }
}

// The microphone, the effect block and some units of the music inputs and outputs travel only
// in whole-block writes.
TEST_F(ScanTest, UnitsOutsideTheScanAreNeverSent) {
    DeviceOnline = 1;
    CMIC_InData* mic = data->GetMicIn(0);
    mic->SetLevel(3);
    mic->SetThreshold(9);
    mic->SetName(QStringLiteral("Talk"));
    {
        std::lock_guard lock(ModelMutex());
        mic->GetBand(2)->SetFreq(300, 1);
        data->GetEffectData()->GetFilter(0)->SetFreq(300, 1);
        data->GetMusicIn(0)->GetHpf()->SetFreq(40, 1);
    }
    data->GetEffectData()->SetBalance(120);
    data->GetEffectData()->SetTime(30);
    CMusic_InData* music = data->GetMusicIn(0);
    music->SetName(QStringLiteral("Aux"));
    music->SetLimiterThreshold(400);
    data->GetOutput(2)->SetLeftSourceOff(1);
    EXPECT_TRUE(Next().IsStatusPoll());
    EXPECT_EQ(PresetEdited.load(), 0);
    EXPECT_EQ(mic->GetMainChanged(), 1);  // marked, only not scanned
}

TEST_F(ScanTest, EditsMadeOfflineAreNotSentOnceOnline) {
    data->GetOutput(0)->SetLevel(100);
    data->GetOutput(7)->SetMixIn(5, 3);
    data->GetMusicIn(2)->SetLevel(200);
    {
        std::lock_guard lock(ModelMutex());
        data->GetOutput(1)->GetBand(3)->SetFreq(5000, 1);
    }
    DeviceOnline = 1;
    EXPECT_TRUE(Next().IsStatusPoll());
}

TEST_F(ScanTest, ClearAllChangesDropsMarksAndPendingSystemWrites) {
    DeviceOnline = 1;
    data->GetOutput(0)->SetLevel(100);
    data->GetOutput(6)->SetLimitThreshold(300);
    data->GetMusicIn(1)->SetOn(0);
    data->GetMicIn(0)->SetOn(0);
    data->GetEffectData()->SetDelay(3);
    PendingSystemUnit5 = 1;
    PendingSystemUnit2 = 1;
    data->ClearAllChanges(0);
    EXPECT_EQ(PendingSystemUnit5.load(), 0);
    EXPECT_EQ(PendingSystemUnit2.load(), 0);
    EXPECT_EQ(data->GetMicIn(0)->GetMainChanged(), 0);
    EXPECT_EQ(data->GetEffectData()->GetGroup1Changed(), 0);
    EXPECT_TRUE(Next().IsStatusPoll());

    // The value only ever goes to the pending write of system unit 5.
    PendingSystemUnit2 = 1;
    data->ClearAllChanges(1);
    EXPECT_EQ(PendingSystemUnit5.load(), 1);
    EXPECT_EQ(PendingSystemUnit2.load(), 0);
    EXPECT_TRUE(Next().IsSystemWrite(5));
    EXPECT_TRUE(Next().IsStatusPoll());
}

// A read-back clears DeviceOnline while it replaces the preset: a unit marked before it waits,
// rather than reaching the processor after the read has put the processor's value in the image;
// pending system writes still go. Once the data set holds what was read, the mark goes out.
TEST_F(ScanTest, AMarkMadeBeforeAReadBackWaitsUntilTheDataSetIsLoaded) {
    DeviceOnline = 1;
    data->GetOutput(2)->SetLevel(555);
    {
        std::lock_guard lock(ModelMutex());
        data->GetMusicIn(1)->GetBand(3)->SetGainCode(260);
    }
    DeviceOnline = 0;
    PendingSystemUnit2 = 1;
    EXPECT_TRUE(Next().IsSystemWrite(2));
    EXPECT_TRUE(Next().IsStatusPoll());
    EXPECT_EQ(data->GetOutput(2)->IsMainChanged(), 1);
    DeviceOnline = 1;
    EXPECT_TRUE(Next().IsUnitWrite(BlockMusicInput, 1, 3));
    EXPECT_TRUE(Next().IsUnitWrite(BlockOutput, 2, OutputMainUnit));
    EXPECT_TRUE(Next().IsStatusPoll());
}

// A marked band whose unit index addresses nothing is dropped without stalling the scan.
TEST_F(ScanTest, ABandWithAnImpossibleUnitIndexDoesNotStallTheScan) {
    DeviceOnline = 1;
    {
        std::lock_guard lock(ModelMutex());
        CFilter* band = data->GetOutput(0)->GetBand(5);
        band->SetUnitIndex(200);
        band->SetFreq(band->GetFreq() + 1, 1);
    }
    data->GetOutput(1)->SetOn(0);
    const DecodedFrame f = Next();
    EXPECT_TRUE(f.IsUnitWrite(BlockOutput, 1, OutputMainUnit));
    EXPECT_TRUE(Next().IsStatusPoll());
}

}  // namespace
