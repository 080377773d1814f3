// The preset data set: the channels its routes build, loading from an image by mode, writing back,
// clearing, plot rectangles, link groups and the archive.
#include "PresetDataFixture.h"

#include "model/Globals.h"
#include "model/LinkGroupTable.h"
#include "model/SpeakerTypeTable.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>

#include <random>
#include <string>
#include <vector>

namespace {

using platform::RGB;
using DataSetTest = PresetDataTest;

// The expected values sit in arrays ordered by channel index, so two routes built in the wrong
// order fail at their own index. SCOPED_TRACE names that index in the failure output.
TEST_F(DataSetTest, TheRoutesBuildTheirChannels) {
    CMIC_InData* mic = data->GetMicIn(0);
    ASSERT_NE(mic, nullptr);
    EXPECT_EQ(mic->GetName(), "Mic 1");
    EXPECT_EQ(mic->GetCurveColor(), RGB(255, 128, 51));
    EXPECT_EQ(mic->GetCurveArgb(), MicCurveArgb[0]);
    EXPECT_EQ(mic->GetMicIndex(), 0);
    EXPECT_EQ(mic->GetFilterCount(), 11);
    EXPECT_EQ(mic->GetHpf()->GetUnitIndex(), MicCrossoverUnit);

    const char* musicNames[] = {"Music 1", "Music 2", "Music 3", "Music 4"};
    const platform::COLORREF musicColors[] = {RGB(0, 255, 255), RGB(223, 18, 123), RGB(2, 123, 192),
                                              RGB(255, 255, 0)};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CMusic_InData* in = data->GetMusicIn(i);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(in->GetName(), musicNames[i]);
        EXPECT_EQ(in->GetCurveColor(), musicColors[i]);
        EXPECT_EQ(in->GetCurveArgb(), MusicCurveArgb[i]);
        EXPECT_EQ(in->GetInputIndex(), i);
        // Music input 0 is the exception among the four: it starts at level 450 with its display
        // flag set, the other three at 600 with the flag clear.
        EXPECT_EQ(in->GetLevel(), i == 0 ? 450 : 600);
        EXPECT_EQ(in->GetDisplayFlag(), i == 0 ? 1 : 0);
        EXPECT_EQ(in->GetEq().GetSize(), 33);
        EXPECT_EQ(in->GetHpf()->GetUnitIndex(), InputCrossoverUnit);
    }

    const char* outNames[] = {"FL", "FR", "SL", "SR", "Center", "ULF", "", ""};
    const platform::COLORREF outColors[] = {RGB(255, 0, 0),    RGB(0, 192, 0),   RGB(128, 128, 192),
                                            RGB(255, 64, 255), RGB(0, 192, 192), RGB(192, 168, 0),
                                            RGB(125, 128, 0),  RGB(0, 0, 255)};
    for (int j = 0; j < 8; ++j) {
        SCOPED_TRACE(j);
        CKTV_OutData* out = data->GetOutput(j);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->GetName(), outNames[j]);
        EXPECT_EQ(out->GetCurveColor(), outColors[j]);
        EXPECT_EQ(out->GetCurveArgb(), OutputCurveArgb[j]);
        EXPECT_EQ(out->GetChannelIndex(), j);
        EXPECT_EQ(out->GetFilterCount(), 33);
        // The speaker type is compared with the live table, not with a literal, so this holds
        // whatever positions the table assigns when the data set is built.
        EXPECT_EQ(out->GetSpeakerType(), GetChannelSpeakerType(j));
    }

    // The getters answer an index outside their range with a null pointer, both one past the end
    // and below zero. Callers that compute an index have to check the result before using it.
    EXPECT_EQ(data->GetMicIn(1), nullptr);
    EXPECT_EQ(data->GetMicIn(-1), nullptr);
    EXPECT_EQ(data->GetMusicIn(4), nullptr);
    EXPECT_EQ(data->GetOutput(8), nullptr);
    EXPECT_EQ(data->GetOutput(-1), nullptr);
}

// Each output takes the crossover and high-pass handle of the position it drives at start.
TEST_F(DataSetTest, OutputsStartWithTheCrossoverOfTheirSpeakerPosition) {
    // SpeakerTypeTable is shared by the whole process, so it is copied here and put back as soon
    // as the data set is built. The set has to keep the types it read while it was being
    // constructed: the checks below run after the table is restored and still expect types[j].
    const SpeakerTypeRecord saved = SpeakerTypeTable;
    const int types[8] = {1, 7, 22, 3, 19, 0, 5, 13};
    for (int j = 0; j < 8; ++j) SetChannelSpeakerType(j, types[j]);
    auto fresh = std::make_unique<CKTV_Data>();
    SpeakerTypeTable = saved;

    struct Expect {
        int hpf, lpf, handle;
    };
    // Row j belongs to types[j]: output 2 drives type 22 and so expects a band of 20 to 150 Hz. In
    // these rows a high-pass at 2200 Hz goes with handle 11, and one left at 20 Hz goes with
    // handle 12.
    const Expect expect[8] = {{2200, 20000, 11}, {2200, 20000, 11}, {20, 150, 12},
                              {20, 500, 12},     {2200, 20000, 11}, {20, 20000, 12},
                              {20, 1600, 12},    {2200, 20000, 11}};
    std::lock_guard lock(ModelMutex());
    for (int j = 0; j < 8; ++j) {
        SCOPED_TRACE(j);
        CKTV_OutData* out = fresh->GetOutput(j);
        EXPECT_EQ(out->GetSpeakerType(), types[j]);
        EXPECT_EQ(out->GetHpf()->GetFreq(), expect[j].hpf);
        EXPECT_EQ(out->GetLpf()->GetFreq(), expect[j].lpf);
        EXPECT_EQ(out->GetHpf()->GetDragMode(), expect[j].handle);
    }
}

// Every mark of the data set: unit flags and filters, and filters whose device frequency is not
// the target (a frequency run the scan would go on sending).
std::vector<std::string> MarksOf(CKTV_Data& d) {
    std::vector<std::string> marks;
    auto filters = [&](const std::string& channel, const CKTVEQ& eq) {
        for (int i = 0; i < eq.GetSize(); ++i) {
            const CFilter* f = eq.GetAt(i);
            // Both conditions are needed. A frequency run moves the device frequency towards the
            // target a step per frame, so a filter with a clear change flag would still count as
            // unfinished while the two frequencies differ. The text gives both, as in "at 400 for
            // 1000".
            if (f->IsChanged() != 0 || f->GetDeviceFreq() != f->GetFreq())
                marks.push_back(channel + " filter " + std::to_string(i) + " at " +
                                std::to_string(f->GetDeviceFreq()) + " for " +
                                std::to_string(f->GetFreq()));
        }
    };
    // A flag is reported by its place in the list passed in, and the lists differ by channel kind:
    // "flag 1" is the name flag of a music input but the main flag of an output.
    auto flags = [&](const std::string& channel, std::initializer_list<int> values) {
        int k = 0;
        for (int v : values) {
            if (v != 0) marks.push_back(channel + " flag " + std::to_string(k));
            ++k;
        }
    };
    // One lock covers the whole walk, so holders of the mutex cannot change filters between two
    // channels. The lambdas above take no lock themselves and rely on this one.
    std::lock_guard lock(ModelMutex());
    CEffect_Data* fx = d.GetEffectData();
    flags("effect", {fx->GetNameChanged(), fx->GetGroup1Changed(), fx->GetGroup2Changed()});
    filters("effect", fx->GetEQ());
    CMIC_InData* mic = d.GetMicIn(0);
    flags("mic", {mic->GetMainChanged(), mic->GetNameChanged(), mic->GetThresholdChanged(),
                  mic->GetLimiterChanged()});
    filters("mic", mic->GetEq());
    for (int i = 0; i < InputSlotCount; ++i) {
        CMusic_InData* in = d.GetMusicIn(i);
        const std::string name = "music " + std::to_string(i);
        flags(name, {in->GetMainChanged(), in->GetNameChanged(), in->GetThresholdChanged(),
                     in->GetLimiterChanged()});
        filters(name, in->GetEq());
    }
    for (int j = 0; j < OutputBlockCount; ++j) {
        CKTV_OutData* out = d.GetOutput(j);
        const std::string name = "output " + std::to_string(j);
        flags(name, {out->IsNameChanged(), out->IsMainChanged(), out->IsLimiterChanged(),
                     out->IsMix1Changed(), out->IsMix2Changed(), out->IsSystemPageChanged()});
        filters(name, out->GetEq());
    }
    return marks;
}

// A default is not an edit: a data set built while a link is up (as a test that starts the program
// again in the same process does) starts as one built at start-up, with nothing for the scan to
// send, whatever the speaker positions give the crossovers.
TEST_F(DataSetTest, ADataSetBuiltWhileOnlineMarksNothing) {
    const SpeakerTypeRecord saved = SpeakerTypeTable;
    const int types[8] = {1, 7, 22, 3, 19, 0, 5, 13};
    for (int j = 0; j < 8; ++j) SetChannelSpeakerType(j, types[j]);
    // The old set is destroyed before the new one is built. Destroying a set empties the output
    // pointers in LinkGroupTable, and assigning a new set straight over the old one would run that
    // destruction after the new construction.
    data.reset();
    // Edits made offline leave nothing for the scan to send, so the link has to be up before the
    // constructor runs; otherwise a default that went through a marking path would go unnoticed.
    DeviceOnline = 1;
    data = std::make_unique<CKTV_Data>();
    SpeakerTypeTable = saved;
    // MarksOf also looks at the microphone, the effect block and other units that the scan skips,
    // so it catches marks that draining frames cannot show. Comparing with an empty list prints
    // any leftover by name.
    EXPECT_EQ(MarksOf(*data), std::vector<std::string>{});
    EXPECT_EQ(Drain().size(), 0u);
    EXPECT_EQ(PresetEdited.load(), 0);
}

// A link that closes while a frequency run is under way leaves nothing of it to send: the
// reconnect's read-back would otherwise cross the rest of the run (the processor would end at
// the target, the image read back at the step the run had reached).
TEST_F(DataSetTest, ClearingEveryChangeEndsAFrequencyRunUnderWay) {
    DeviceOnline = 1;
    {
        std::lock_guard lock(ModelMutex());
        data->GetOutput(2)->GetBand(4)->SetFreq(20, 1);
        data->GetOutput(2)->GetBand(4)->SetFreq(16000, 1);  // ten doublings from 20 Hz
        // The high-pass of a music input is not part of the scan, so the frames drained below are
        // all steps of the output band, and this filter's mark can only go away through
        // ClearAllChanges.
        data->GetMusicIn(1)->GetHpf()->SetFreq(2000, 1);
    }
    ASSERT_EQ(Drain(3).size(), 3u);  // the run is under way
    ASSERT_FALSE(MarksOf(*data).empty());
    DeviceOnline = 0;
    data->ClearAllChanges(0);
    // With DeviceOnline at 0 the scan holds back channel units in any case, so the check on the
    // marks themselves is the one that shows the run is over, more than the empty drain after it.
    EXPECT_EQ(MarksOf(*data), std::vector<std::string>{});
    EXPECT_EQ(Drain().size(), 0u);
    std::lock_guard lock(ModelMutex());
    // A run is ended by bringing the device frequency up to the target, not by taking the target
    // back: the band keeps the 16000 Hz it was asked for and no difference remains to be sent.
    EXPECT_EQ(data->GetOutput(2)->GetBand(4)->GetDeviceFreq(), 16000);
    EXPECT_EQ(data->GetMusicIn(1)->GetHpf()->GetDeviceFreq(), 2000);
}

TEST_F(DataSetTest, LinkGroupsPointAtTheOutputsUntilTheDataSetIsGone) {
    {
        std::lock_guard lock(ModelMutex());
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(LinkGroupTable.group[j], j);
            EXPECT_EQ(LinkGroupTable.output[j], data->GetOutput(j));
        }
        // Outputs with the same group number are linked. Giving output 5 the number 2 therefore
        // makes output 2 count as linked too, although its own entry has not changed.
        LinkGroupTable.group[5] = 2;
        LinkGroupsChanged = 1;
    }
    EXPECT_EQ(IsOutputChannelLinked(2), 1);
    data->InitLinkGroups();
    EXPECT_EQ(IsOutputChannelLinked(2), 0);
    EXPECT_EQ(LinkGroupTable.group[5], 5);
    // InitLinkGroups puts each output back in a group of its own and also clears
    // LinkGroupsChanged, so the reset does not itself stand as a pending change.
    EXPECT_EQ(LinkGroupsChanged, 0);

    // The table outlives the data set, so its output pointers must be null once the set is gone,
    // or later users of the table would follow pointers to destroyed outputs.
    data.reset();
    std::lock_guard lock(ModelMutex());
    for (CKTV_OutData* out : LinkGroupTable.output) EXPECT_EQ(out, nullptr);
}

// An image with a distinct value in every block the load reads.
std::unique_ptr<PresetImage> MarkedImage() {
    auto image = std::make_unique<PresetImage>();
    image->effect.balance = 77;
    image->effect.time = 44;
    image->mic.levelStep = 5;
    image->mic.delay.set(9);
    for (int i = 0; i < 4; ++i) {
        // Adding the channel index to each value exposes a load that mixes up channels: output 3
        // gets level 203, delay 144 and last mix byte 87, none of which another output has in that
        // field.
        image->inputs[i].level.set(static_cast<std::uint16_t>(100 + i));
        image->inputs[i].threshold = static_cast<std::uint8_t>(60 + i);
        image->inputs[i].bands[6].frequency.set(static_cast<std::uint16_t>(700 + i));
        image->inputs[i].bands[6].qCode.set(DefaultQCode);
    }
    for (int j = 0; j < 8; ++j) {
        OutputBlock& out = image->outputs[j];
        out.on = 1;
        out.level.set(static_cast<std::uint16_t>(200 + j));
        out.delay.set(static_cast<std::uint16_t>(j * 48));
        out.mix1[0] = static_cast<std::uint8_t>(10 + j);
        out.mix2[7] = static_cast<std::uint8_t>(90 - j);
        out.limitThreshold.set(static_cast<std::uint16_t>(300 + j));
        out.bands[3].frequency.set(static_cast<std::uint16_t>(1000 + j));
        out.bands[3].qCode.set(DefaultQCode);
        out.crossover.hpfFrequency.set(static_cast<std::uint16_t>(50 + j));
        out.crossover.lpfFrequency.set(static_cast<std::uint16_t>(9000 + j));
        // The marker and the lock byte come back as the output's two-character name, so output 3
        // is expected to read "O3" after the load.
        out.lockMarker = 'O';
        out.lockByte = static_cast<std::uint8_t>('0' + j);
    }
    return image;
}

TEST_F(DataSetTest, LoadingReadsEveryBlockAndTheEffectOnlyInModes0And6) {
    const auto image = MarkedImage();
    for (int mode : {-1, 0, 1, 5, 6}) {
        SCOPED_TRACE(mode);
        // Each mode gets a fresh set. With a shared one, the effect values loaded in mode 0 would
        // still be there in mode 1, where the defaults of 20 and 18 are expected.
        auto set = std::make_unique<CKTV_Data>();
        DeviceOnline = 1;  // loading marks nothing even while online
        set->LoadFromImage(*image, mode);
        DeviceOnline = 0;

        const bool effect = mode == 0 || mode == 6;
        EXPECT_EQ(set->GetEffectData()->GetBalance(), effect ? 77 : 20);
        EXPECT_EQ(set->GetEffectData()->GetTime(), effect ? 44 : 18);
        EXPECT_EQ(set->GetMicIn(0)->GetLevel(), 5);
        EXPECT_EQ(set->GetMicIn(0)->GetDelay(), 9);
        std::lock_guard lock(ModelMutex());
        for (int i = 0; i < 4; ++i) {
            CMusic_InData* in = set->GetMusicIn(i);
            EXPECT_EQ(in->GetLevel(), 100 + i);
            EXPECT_EQ(in->GetThreshold(), 60 + i);
            EXPECT_EQ(in->GetBand(6)->GetFreq(), 700 + i);
        }
        for (int j = 0; j < 8; ++j) {
            CKTV_OutData* out = set->GetOutput(j);
            EXPECT_EQ(out->GetLevel(), 200 + j);
            EXPECT_EQ(out->GetDelay(), j * 48);
            EXPECT_EQ(out->GetMixIn1(), 10 + j);
            EXPECT_EQ(out->GetMixIn16(), 90 - j);
            EXPECT_EQ(out->GetLimitThreshold(), 300 + j);
            EXPECT_EQ(out->GetBand(3)->GetFreq(), 1000 + j);
            EXPECT_EQ(out->GetHpf()->GetFreq(), 50 + j);
            // The device frequency is checked here, not the target: a load has to set both, or the
            // difference would start a frequency run towards a value the image already holds.
            EXPECT_EQ(out->GetLpf()->GetDeviceFreq(), 9000 + j);
            EXPECT_EQ(out->GetName(), QString("O%1").arg(j));
        }
        EXPECT_EQ(Decode(set->SendNextChange()).IsStatusPoll(), true);
    }
}

// Any bytes at all load without touching anything outside their records, and leave nothing marked.
TEST_F(DataSetTest, HostileImagesLoadSafely) {
    // The fixed seed gives the same bytes on every run, so a failing round can be repeated.
    std::mt19937 rng(715);
    auto image = std::make_unique<PresetImage>();
    DeviceOnline = 1;
    for (int round = 0; round < 25; ++round) {
        for (auto& b : RecordBytes(*image)) b = static_cast<std::uint8_t>(rng());
        // Even rounds use mode 0, which reads the effect block as well; odd rounds use -1, which
        // leaves it as the previous round set it.
        data->LoadFromImage(*image, round % 2 == 0 ? 0 : -1);
        ASSERT_TRUE(Next().IsStatusPoll());
    }
    DeviceOnline = 0;
    // Packing is tried on what the last random image left behind. Round 24 is even, so the effect
    // block holds random values too.
    data->WriteAllToImage();
    EXPECT_TRUE(Next().IsStatusPoll());
}

TEST_F(DataSetTest, WriteAllToImagePutsEveryChannelIntoTheCurrentImageAndSendsNothing) {
    const auto source = MarkedImage();
    data->LoadFromImage(*source, 0);
    // One edit per kind of channel goes on top of the loaded image, so the image must end up with
    // both sources: in the effect block time is the edited 25, while balance is still the loaded
    // 77.
    data->GetOutput(3)->SetLevel(321);
    data->GetMusicIn(2)->SetLevel(222);
    data->GetMicIn(0)->SetDelay(7);
    data->GetEffectData()->SetTime(25);
    data->WriteAllToImage();

    {
        std::lock_guard lock(ModelMutex());
        EXPECT_EQ(CurrentImage.inputs[2].level.get(), 222);
        EXPECT_EQ(CurrentImage.mic.delay.get(), 7);
        EXPECT_EQ(CurrentImage.effect.time, 25);
        EXPECT_EQ(CurrentImage.effect.balance, 77);
        for (int j = 0; j < 8; ++j) {
            const OutputBlock& out = CurrentImage.outputs[j];
            EXPECT_EQ(out.mix1[0], 10 + j);
            EXPECT_EQ(out.limitThreshold.get(), 300 + j);
            EXPECT_EQ(out.bands[3].frequency.get(), 1000 + j);
            EXPECT_EQ(out.crossover.lpfFrequency.get(), 9000 + j);
            EXPECT_EQ(out.level.get(), j == 3 ? 321 : 200 + j);
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(CurrentImage.inputs[i].bands[6].frequency.get(), 700 + i);
            EXPECT_EQ(CurrentImage.inputs[i].threshold, 60 + i);
        }
    }
    EXPECT_TRUE(Next().IsStatusPoll());
    EXPECT_EQ(PresetEdited.load(), 0);
}

TEST_F(DataSetTest, PlotRectanglesReachEveryOutputOrEveryMusicInput) {
    data->SetOutputPlotRect(platform::CRect(40, 10, 640, 250));
    for (int j = 0; j < 8; ++j) {
        // The plot size is the rectangle's extent, not its corner: 640 - 40 gives a width of 600
        // and 250 - 10 a height of 240.
        EXPECT_EQ(data->GetOutput(j)->GetPlotWidth(), 600);
        EXPECT_EQ(data->GetOutput(j)->GetPlotHeight(), 240);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(data->GetMusicIn(i)->GetPlotWidth(), 0);

    data->SetMusicPlotRect(platform::CRect(40, 10, 540, 210));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(data->GetMusicIn(i)->GetPlotWidth(), 500);
        EXPECT_EQ(data->GetMusicIn(i)->GetPlotHeight(), 200);
    }
    EXPECT_EQ(data->GetOutput(0)->GetPlotWidth(), 600);
    // Neither call reaches the microphone, whose plot keeps zero width.
    EXPECT_EQ(data->GetMicIn(0)->GetPlotWidth(), 0);
}

TEST_F(DataSetTest, ArchiveRoundTripAndAShortArchiveChangesNothing) {
    data->GetEffectData()->SetBalance(150);
    data->GetMicIn(0)->SetGain(77);
    data->GetMusicIn(3)->SetDelay(12);
    data->GetOutput(7)->SetLimitRelease(4);
    data->GetOutput(6)->SetPolarity(1);
    {
        std::lock_guard lock(ModelMutex());
        data->GetOutput(7)->GetBand(30)->SetGain(-4.5);
    }
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        ASSERT_TRUE(data->Serialize(out, true));
    }

    auto copy = std::make_unique<CKTV_Data>();
    {
        QDataStream in(bytes);
        ASSERT_TRUE(copy->Serialize(in, false));
        // The reader must consume exactly what the writer produced; a field added to only one
        // direction would leave bytes over or run short.
        EXPECT_TRUE(in.atEnd());
    }
    EXPECT_EQ(copy->GetEffectData()->GetBalance(), 150);
    EXPECT_EQ(copy->GetMicIn(0)->GetGain(), 77);
    EXPECT_EQ(copy->GetMusicIn(3)->GetDelay(), 12);
    EXPECT_EQ(copy->GetOutput(7)->GetLimitRelease(), 4);
    EXPECT_EQ(copy->GetOutput(6)->GetPolarity(), 1);
    {
        std::lock_guard lock(ModelMutex());
        EXPECT_DOUBLE_EQ(copy->GetOutput(7)->GetBand(30)->GetGain(), -4.5);
    }

    // Cut inside the last output: every channel before it would load, yet none may change.
    auto untouched = std::make_unique<CKTV_Data>();
    // QBuffer works on this array without copying it, so the array has to outlive the buffer.
    // Going through a buffer also lets the test read the position afterwards.
    QByteArray shortBytes = bytes.left(bytes.size() - 10);
    QBuffer buffer(&shortBytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    EXPECT_FALSE(untouched->Serialize(in, false));
    EXPECT_EQ(in.status(), QDataStream::ReadPastEnd);
    // A failed load reports ReadPastEnd and puts the device back where the archive began, so a
    // caller can tell why it failed and read again from the same place.
    EXPECT_EQ(buffer.pos(), 0);
    EXPECT_EQ(untouched->GetEffectData()->GetBalance(), 20);
    EXPECT_EQ(untouched->GetMusicIn(3)->GetDelay(), 0);
    EXPECT_EQ(untouched->GetOutput(6)->GetPolarity(), 0);
    EXPECT_EQ(untouched->GetOutput(7)->GetLimitRelease(), 20);
}

}  // namespace
