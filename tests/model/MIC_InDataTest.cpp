// The microphone input: its unit map, gain-zero flag, name field, marking, archive and texts.
#include "model/MIC_InData.h"

#include "model/Conversions.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "model/Tables.h"
#include "model/TextFields.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Byte offset of the microphone block inside the preset image. The block is laid out in 8-byte
// units, so unit u begins at 184 + 8 * u: the main unit, number 9, occupies block bytes 72 to 79,
// which are image bytes 256 to 263.
constexpr std::size_t kMicBase = 184;

std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> s) {
    return {s.begin(), s.end()};
}

// Fixture around one CMIC_InData and the global state it works on. CurrentImage, DeviceOnline,
// ChineseUi and the text reporter are shared by the whole test binary, so they must be put back
// after each test or one case would leak into the next.
class MicInput : public ::testing::Test {
protected:
    // The order matters: the device is set offline before the bands are built and the name is set,
    // because setters called online mark their unit as changed and the tests count those marks
    // from zero.
    void SetUp() override {
        m_saved = std::make_unique<PresetImage>(CurrentImage);
        CurrentImage = PresetImage{};
        DeviceOnline = 0;
        // The lambda holds a pointer to this fixture, so TearDown has to remove it before the
        // object is destroyed; a later report would otherwise write into a dead vector.
        SetTextFieldReporter([this](const QString& text, int) { reports.push_back(text); });
        mic.BuildBands(8, 10);
        mic.SetName("Mic 1");
    }
    void TearDown() override {
        DeviceOnline = 0;
        ChineseUi = 0;
        SetTextFieldReporter(nullptr);
        CurrentImage = *m_saved;
    }

    static std::span<std::uint8_t> Image() { return RecordBytes(CurrentImage); }
    // Addresses a byte relative to the microphone block, not the image. It returns a reference, so
    // a test can also fill bytes through it.
    static std::uint8_t& At(std::size_t n) { return Image()[kMicBase + n]; }
    // The order main, name, threshold, limiter is relied on by index:
    // SettersMarkTheirUnitOnlyOnline lists the four getters in the same order and its flag column
    // counts from 0 in it.
    std::vector<int> Flags() const {
        return {mic.GetMainChanged(), mic.GetNameChanged(), mic.GetThresholdChanged(),
                mic.GetLimiterChanged()};
    }
    // Adds up the IsChanged values, which works as a count because a marked filter yields 1. The
    // two crossover filters at indices 9 and 10 are included, so a fully marked equaliser gives
    // 11.
    int MarkedFilters() const {
        int n = 0;
        for (int i = 0; i < mic.GetFilterCount(); ++i) n += mic.GetBand(i)->IsChanged();
        return n;
    }

    CMIC_InData mic;
    std::vector<QString> reports;

private:
    std::unique_ptr<PresetImage> m_saved;
};

}  // namespace

TEST_F(MicInput, EqualiserAndUnits) {
    EXPECT_EQ(mic.GetFilterCount(), 11);
    EXPECT_EQ(mic.GetHpf(), mic.GetBand(9));
    EXPECT_EQ(mic.GetLpf(), mic.GetBand(10));
    EXPECT_EQ(mic.GetBand(0)->GetKind(), CFilter::kLowShelf);
    EXPECT_EQ(mic.GetBand(8)->GetKind(), CFilter::kHighShelf);
    EXPECT_EQ(mic.GetBand(11), nullptr);
    EXPECT_EQ(mic.GetMainUnit(), 9);
    EXPECT_EQ(mic.GetThresholdUnit(), 11);
    EXPECT_EQ(mic.GetLimiterUnit(), 12);
    EXPECT_EQ(mic.GetNameUnit(), 13);
    // The setter takes a wider number but keeps 8 bits: 0x109 is 265, and 265 - 256 leaves 9.
    mic.SetMainUnit(0x109);
    EXPECT_EQ(mic.GetMainUnit(), 9);  // low byte
    EXPECT_EQ(mic.GetGain(), 400);
    EXPECT_EQ(mic.GetLevel(), 0);
    EXPECT_EQ(mic.GetLimiterThreshold(), 500);
}

// The zero flag is held apart from the gain number. SetGain derives the flag from its argument,
// while SetGainZero changes the flag and leaves the number, so GetGain and the written bytes can
// be 0 while another gain is still stored.
TEST_F(MicInput, GainZeroFlagFollowsTheGain) {
    mic.SetGain(0);
    EXPECT_EQ(mic.GetGainZero(), 1);
    EXPECT_EQ(mic.GetGain(), 0);
    mic.SetGain(250);
    EXPECT_EQ(mic.GetGainZero(), 0);
    EXPECT_EQ(mic.GetGain(), 250);

    mic.SetGainZero(1);  // the flag alone: reads and writes 0, the gain stays
    EXPECT_EQ(mic.GetGain(), 0);
    mic.WriteMainUnit(0);
    EXPECT_EQ(At(78), 0);
    EXPECT_EQ(At(79), 0);
    // The stored 250 lies 350 steps of 0.1 dB below 600, the 0 dB point, hence -35.0. The text
    // bypasses the flag that GetGain obeys.
    EXPECT_EQ(mic.GetGainText(), "-35.0dB");  // the text shows the stored gain
}

// Pins the exact bytes of a unit frame. Byte 9 is the unit number, and the eight data bytes start
// at 14: level 3, polarity 1, bypass 0, on 1, delay 0x0102 as 02 01 with the low byte first, then
// a zero gain. Byte 22, 0xA0, equals the XOR of bytes 4 to 21, so altering one setter value above
// alters it too.
TEST_F(MicInput, MainUnitHandWorkedFrame) {
    mic.SetLevel(3);
    mic.SetPolarity(1);
    mic.SetEqBypass(0);
    mic.SetOn(1);
    mic.SetDelay(0x0102);
    mic.SetGain(0);
    const auto frame = mic.WriteMainUnit(1);
    ASSERT_TRUE(frame);
    const std::vector<std::uint8_t> want = {0x89, 0x89, 0x89, 0xEE, 0xA1, 0x01, 0x00, 0x01,
                                            0x00, 0x09, 0x00, 0x00, 0x08, 0x00, 0x03, 0x01,
                                            0x00, 0x01, 0x02, 0x01, 0x00, 0x00, 0xA0, 0xAA};
    EXPECT_EQ(Bytes(frame->Frame()), want);
    // The unit is stored in the image as well as framed, and both must carry the same eight bytes;
    // 72 is 9 * 8.
    EXPECT_EQ(Bytes(Image().subspan(kMicBase + 72, 8)), Bytes(frame->Frame().subspan(14, 8)));
}

TEST_F(MicInput, SettersMarkTheirUnitOnlyOnline) {
    struct Case {
        const char* name;
        std::function<void(CMIC_InData&)> edit;
        // Index into the four change flags, or -1 for a setter that must mark nothing, such as
        // those for unit numbers and the block index.
        int flag;
    };
    const std::vector<Case> cases = {
        {"name", [](CMIC_InData& m) { m.SetName("M"); }, 1},
        {"level", [](CMIC_InData& m) { m.SetLevel(2); }, 0},
        {"on", [](CMIC_InData& m) { m.SetOn(0); }, 0},
        {"polarity", [](CMIC_InData& m) { m.SetPolarity(1); }, 0},
        {"eq bypass", [](CMIC_InData& m) { m.SetEqBypass(0); }, 0},
        {"delay", [](CMIC_InData& m) { m.SetDelay(3); }, 0},
        {"gain", [](CMIC_InData& m) { m.SetGain(3); }, 0},
        {"gain zero", [](CMIC_InData& m) { m.SetGainZero(1); }, 0},
        {"threshold", [](CMIC_InData& m) { m.SetThreshold(3); }, 2},
        {"limiter threshold", [](CMIC_InData& m) { m.SetLimiterThreshold(3); }, 3},
        {"limiter code 1", [](CMIC_InData& m) { m.SetLimiterCode1(3); }, 3},
        {"limiter code 2", [](CMIC_InData& m) { m.SetLimiterCode2(3); }, 3},
        {"units", [](CMIC_InData& m) { m.SetLimiterUnit(3); }, -1},
        {"index", [](CMIC_InData& m) { m.SetMicIndex(0); }, -1},
    };
    for (const Case& c : cases) {
        for (int online : {0, 1}) {
            DeviceOnline = 0;  // built at start, offline
            // A new object for every pass, so a mark left by one setter cannot hide a missing or
            // extra mark of the next.
            CMIC_InData m;
            m.BuildBands(8, 10);
            DeviceOnline = online;
            c.edit(m);
            std::vector<int> want(4, 0);
            // The expected flag is the online value itself: 1 when online, 0 when offline. The
            // other three entries stay 0, which also catches a setter that marks a neighbouring
            // unit.
            if (c.flag >= 0) want[static_cast<std::size_t>(c.flag)] = online;
            EXPECT_EQ((std::vector<int>{m.GetMainChanged(), m.GetNameChanged(),
                                        m.GetThresholdChanged(), m.GetLimiterChanged()}),
                      want)
                << c.name << " online " << online;
        }
    }
}

TEST_F(MicInput, LoadMarksNothingAndReadsEveryUnit) {
    MicBlock block{};
    for (auto& band : block.bands) {
        band.frequency.set(500);
        band.gain.set(620);
        band.qCode.set(40);
    }
    block.levelStep = 5;
    block.polarity = 1;
    block.eqBypass = 0;
    block.on = 0;
    // All bits set in the 16-bit field. The delay is read as signed, so it comes back as -1; the
    // limiter threshold 0x8000 likewise becomes -32768.
    block.delay.set(0xFFFF);
    block.gain.set(0);
    block.crossover.hpfFrequency.set(120);
    block.crossover.hpfFamily = 1;
    block.crossover.hpfSlope = 1;
    block.crossover.lpfFrequency.set(8000);
    block.threshold = 90;
    block.limitThreshold.set(0x8000);
    block.limitCode1 = 1;
    block.limitCode2 = 2;
    std::copy_n("ABCDEFGH", 8, block.name);  // all eight bytes used

    // Loading is tried online on purpose, as that is when ordinary setters leave marks. Values
    // that came from the image must not be queued as edits.
    DeviceOnline = 1;
    mic.ClearChanges(0);
    ASSERT_TRUE(mic.LoadFromImage(&block));
    EXPECT_EQ(Flags(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(MarkedFilters(), 0);
    EXPECT_EQ(mic.GetLevel(), 5);
    EXPECT_EQ(mic.GetPolarity(), 1);
    EXPECT_EQ(mic.GetEqBypass(), 0);
    EXPECT_EQ(mic.GetOn(), 0);
    EXPECT_EQ(mic.GetDelay(), -1);
    EXPECT_EQ(mic.GetGainZero(), 1);
    EXPECT_EQ(mic.GetThreshold(), 90);
    EXPECT_EQ(mic.GetLimiterThreshold(), -32768);
    EXPECT_EQ(mic.GetLimiterCode1(), 1);
    EXPECT_EQ(mic.GetLimiterCode2(), 2);
    EXPECT_EQ(mic.GetName(), "ABCDEFGH");
    EXPECT_EQ(mic.GetHpf()->GetFreq(), 120);
    // A load sets the device frequency together with the wanted one. A live SetFreq on a crossover
    // may instead approach its target in steps, as WholeEqualiserOperationsCoverTheCrossovers
    // shows.
    EXPECT_EQ(mic.GetHpf()->GetDeviceFreq(), 120);
    EXPECT_EQ(mic.GetLpf()->GetDeviceFreq(), 8000);
    EXPECT_EQ(mic.GetBand(8)->GetFreq(), 500);
    EXPECT_EQ(mic.GetBand(0)->GetExtra(), 0);  // the EQ bypass is not handed to the bands

    // Written back, the 8-byte name does not fit its field: refused, the field keeps its bytes.
    std::copy_n(block.name, 8, &At(104));
    // The field was filled with the same eight bytes just before, because the fixture's image
    // starts cleared. A refused write that blanked or shortened the field would therefore show in
    // the comparison below, and the refusal itself must produce one report.
    mic.WriteNameUnit(0);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(Bytes(Image().subspan(kMicBase + 104, 8)), Bytes(RecordBytes(block).subspan(104, 8)));
}

TEST_F(MicInput, LimiterCodesRoundTripThroughTheBlock) {
    mic.SetLimiterThreshold(420);
    mic.SetLimiterCode1(0x21);
    mic.SetLimiterCode2(0x42);
    const auto frame = mic.WriteLimiterUnit(1);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Frame()[9], 12);
    // The low byte comes first: 420 is 0x01A4, stored as 0xA4 and 0x01, and 164 + 256 gives 420
    // again.
    EXPECT_EQ(At(96) | (At(97) << 8), 420);
    EXPECT_EQ(At(98), 0x21);
    EXPECT_EQ(At(99), 0x42);

    // A second object is loaded so the codes can come only from the image bytes, not from members
    // still held by mic.
    CMIC_InData other;
    other.BuildBands(8, 10);
    other.LoadFromImage(&CurrentImage.mic);
    EXPECT_EQ(other.GetLimiterCode1(), 0x21);
    EXPECT_EQ(other.GetLimiterCode2(), 0x42);
}

TEST_F(MicInput, WholeWriteStaysInsideTheBlock) {
    // A non-zero fill makes every untouched byte recognisable; over a cleared image, a stray zero
    // written outside the block would go unnoticed.
    std::fill(Image().begin(), Image().end(), 0xEE);
    const auto before = Bytes(Image());
    mic.WriteAllToImage();
    const auto after = Bytes(Image());
    for (std::size_t k = 0; k < after.size(); ++k) {
        if (k >= kMicBase && k < kMicBase + sizeof(MicBlock)) continue;
        ASSERT_EQ(after[k], before[k]) << k;
    }
    EXPECT_EQ(Bytes(Image().subspan(kMicBase + 104, 8)),
              (std::vector<std::uint8_t>{'M', 'i', 'c', ' ', '1', 0, 0, 0}));
    // The threshold unit uses just its first byte, 88, and the limiter unit its first four, 96 to
    // 99. The rest of both units must keep what the image held, not be zeroed.
    for (std::size_t n = 89; n <= 95; ++n) EXPECT_EQ(At(n), 0xEE) << n;
    for (std::size_t n = 100; n <= 103; ++n) EXPECT_EQ(At(n), 0xEE) << n;
    EXPECT_EQ(At(88), 40);
    // Each crossover takes four bytes: frequency with the low byte first, then family, then slope.
    // 0x20 + 0x4E * 256 is 32 + 19968, or 20000.
    EXPECT_EQ(Bytes(Image().subspan(kMicBase + 80, 8)),  // crossover: 20 Hz and 20 kHz, Bessel
              (std::vector<std::uint8_t>{20, 0, 2, 0, 0x20, 0x4E, 2, 0}));
}

TEST_F(MicInput, FramesOfTheOtherUnits) {
    struct Case {
        std::function<std::unique_ptr<CSendData>(CMIC_InData&)> write;
        // Serves twice: as the number expected in frame byte 9 and, times 8, as the offset of the
        // unit's bytes in the block.
        int unit;
    };
    const std::vector<Case> cases = {
        {[](CMIC_InData& m) { return m.WriteCrossoverUnit(1); }, 10},
        {[](CMIC_InData& m) { return m.WriteThresholdUnit(1); }, 11},
        {[](CMIC_InData& m) { return m.WriteNameUnit(1); }, 13},
        {[](CMIC_InData& m) { return m.WriteBand(4, 4); }, 4},
    };
    for (const Case& c : cases) {
        const auto frame = c.write(mic);
        ASSERT_TRUE(frame) << c.unit;
        EXPECT_EQ(frame->Frame()[7], 1);
        EXPECT_EQ(frame->Frame()[9], c.unit);
        EXPECT_EQ(Bytes(frame->Frame().subspan(14, 8)),
                  Bytes(Image().subspan(kMicBase + 8 * c.unit, 8)));
    }
    // With a zero argument no frame is built, so callers must expect a null pointer.
    EXPECT_EQ(mic.WriteThresholdUnit(0), nullptr);

    const auto block = mic.WriteAllAndBuildBlockFrame(2);
    ASSERT_TRUE(block);
    // 14 units of 8 bytes make 112. The other 16 are the 14 bytes ahead of the data and the 2
    // behind it, the same surround as in the 24-byte unit frame.
    EXPECT_EQ(block->GetLength(), 112 + 16);
    EXPECT_EQ(block->Frame()[6], 2);

    mic.SetMicIndex(1);  // no such block: nothing written
    const auto before = Bytes(Image());
    EXPECT_EQ(mic.WriteMainUnit(1), nullptr);
    EXPECT_EQ(mic.WriteAllAndBuildBlockFrame(1), nullptr);
    mic.WriteAllToImage();
    EXPECT_EQ(Bytes(Image()), before);
}

TEST_F(MicInput, NameKeepsEightBytes) {
    mic.SetName("Microphone");
    EXPECT_EQ(mic.GetName(), "Micropho");
    const auto field = mic.GetNameField();
    EXPECT_EQ(std::string(field.begin(), field.end()), "Micropho");
    // The limit counts bytes of the name field's encoding, not characters or UTF-8 bytes: six
    // characters need 12 bytes there and are cut to four whole ones.
    mic.SetName(QString::fromUtf8("话筒话筒话筒"));  // two bytes each: four fit
    EXPECT_EQ(mic.GetName(), QString::fromUtf8("话筒话筒"));
}

TEST_F(MicInput, UnitLoaders) {
    // The last two bytes are the gain, low byte first: 0x0190 is 400. In the crossover data below,
    // 0x10 and 0x27 likewise give 0x2710, or 10000.
    const std::array<std::uint8_t, 8> main = {7, 0, 1, 1, 10, 0, 0x90, 0x01};
    mic.LoadMainUnit(main);
    EXPECT_EQ(mic.GetLevel(), 7);
    EXPECT_EQ(mic.GetDelay(), 10);
    EXPECT_EQ(mic.GetGain(), 400);
    const std::array<std::uint8_t, 8> crossover = {100, 0, 0, 1, 0x10, 0x27, 1, 0};
    mic.LoadCrossoverUnit(crossover);
    EXPECT_EQ(mic.GetHpf()->GetFreq(), 100);
    EXPECT_EQ(mic.GetHpf()->GetSlope(), 1);
    EXPECT_EQ(mic.GetLpf()->GetFreq(), 10000);
    EXPECT_EQ(mic.GetLpf()->GetFamily(), 1);
    const std::array<std::uint8_t, 8> limiter = {0x10, 0x00, 5, 6, 0, 0, 0, 0};
    mic.LoadLimiterUnit(limiter);
    EXPECT_EQ(mic.GetLimiterThreshold(), 16);
    EXPECT_EQ(mic.GetLimiterCode2(), 6);
}

TEST_F(MicInput, ArchiveRoundTrip) {
    mic.SetName("Mic 1");
    mic.SetLevel(4);
    mic.SetGain(0);
    mic.SetDelay(30);
    mic.SetLimiterThreshold(-5);
    mic.GetBand(2)->SetGainCode(150);
    mic.IsEqFlat();
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        ASSERT_TRUE(mic.Serialize(out, true));
    }
    // Name, seven int32, one int16, three int32, then 11 filter records of 48 bytes.
    EXPECT_EQ(data.size(), 4 + 2 * 5 + 7 * 4 + 2 + 3 * 4 + 11 * 48);

    CMIC_InData copy;
    copy.BuildBands(8, 10);
    QDataStream in(data);
    ASSERT_TRUE(copy.Serialize(in, false));
    EXPECT_EQ(copy.GetName(), "Mic 1");
    EXPECT_EQ(copy.GetLevel(), 4);
    EXPECT_EQ(copy.GetGainZero(), 1);
    EXPECT_EQ(copy.GetDelay(), 30);
    EXPECT_EQ(copy.GetLimiterThreshold(), -5);
    EXPECT_EQ(copy.GetBand(2)->GetGainCode(), 150);

    CMIC_InData fresh;
    fresh.BuildBands(8, 10);
    // Cutting 10 of 584 bytes damages just the last filter record, so the gain fields ahead of it
    // are still readable. The default 400 must survive all the same: a failed read may not leave
    // the archived zero gain behind.
    QDataStream part(data.left(data.size() - 10));
    EXPECT_FALSE(fresh.Serialize(part, false));
    EXPECT_EQ(fresh.GetGain(), 400);
}

TEST_F(MicInput, CopyFromTakesNameGainDelayAndFilters) {
    CMIC_InData other;
    other.BuildBands(8, 10);
    other.SetName("Other");
    other.SetGain(123);
    other.SetDelay(9);
    other.SetLevel(6);
    other.GetBand(1)->SetGainCode(240);
    mic.CopyFrom(other);
    EXPECT_EQ(mic.GetName(), "Other");
    EXPECT_EQ(mic.GetGain(), 123);
    EXPECT_EQ(mic.GetDelay(), 9);
    EXPECT_EQ(mic.GetLevel(), 0);  // stays
    EXPECT_EQ(mic.GetBand(1)->GetGainCode(), 240);
}

TEST_F(MicInput, WholeEqualiserOperationsCoverTheCrossovers) {
    DeviceOnline = 1;
    mic.GetLpf()->SetFreq(5000, 1);  // from 20000: two halvings, the second at the target
    std::vector<int> steps;
    // IsCrossoverChanged is not a plain query: each call moves the device frequency one step
    // towards the target and returns 0 once there is nothing left to do. The size limit keeps a
    // ramp that never ends from hanging the test.
    while (mic.IsCrossoverChanged() != 0 && steps.size() < 10) {
        steps.push_back(mic.GetLpf()->GetDeviceFreq());
    }
    EXPECT_EQ(steps, (std::vector<int>{10000, 5000}));
    mic.GetBand(3)->SetBandwidthCode(60);
    EXPECT_EQ(MarkedFilters(), 1);
    mic.ClearChanges(0);
    EXPECT_EQ(MarkedFilters(), 0);
    // The argument is the state given to every filter: 0 clears the marks, 1 sets all 11,
    // crossovers included.
    mic.ClearChanges(1);
    EXPECT_EQ(MarkedFilters(), 11);
    // Flat although the low-pass now sits at 5000 and band 3 has a new bandwidth; neither of these
    // counts against flatness.
    EXPECT_EQ(mic.IsEqFlat(), 1);
    mic.GetBand(4)->SetGainCode(210);
    EXPECT_EQ(mic.IsEqFlat(), 0);
    // Bypass makes the equaliser count as flat without losing the gain of band 4, which is why
    // lifting it below makes the result 0 again.
    mic.SetAllBandsBypass(1);
    EXPECT_EQ(mic.IsEqFlat(), 1);
    mic.SetAllBandsBypass(0);
    EXPECT_EQ(mic.IsEqFlat(), 0);
}

TEST_F(MicInput, CurveAndBandCurve) {
    mic.SetPlotRect(platform::CRect(0, 0, 600, 240));
    // The curve is inset within the plot rectangle by 10 pixels vertically and 40 horizontally,
    // while the scaling still uses the full 240 and 600.
    const int zero = GainToPixel(0.0, 240) + 10;
    EXPECT_EQ(mic.GetBaseline(), zero);
    EXPECT_EQ(mic.GetCurvePoints()[0].x, FreqToPixel(FrequencyGrid[0], 600) + 40);
    EXPECT_FLOAT_EQ(mic.GetCurvePointsF()[240].x,
                    static_cast<float>(FreqToPixelF(FrequencyGrid[240], 600) + 40.0));
    mic.GetBand(5)->SetGainCode(140);  // -6 dB at 235 Hz
    mic.UpdateBandCurve(5);
    int lowest = 0;
    // Pixel y grows downwards, so the deepest cut is the largest y, and a cut must lie beyond the
    // baseline. The integer and float curves are filled separately and may differ by rounding, at
    // most one pixel here.
    for (const auto& p : mic.GetCurvePoints()) lowest = std::max(lowest, p.y);
    EXPECT_GT(lowest, zero);
    float lowestF = 0.0f;
    for (const auto& p : mic.GetCurvePointsF()) lowestF = std::max(lowestF, p.y);
    EXPECT_NEAR(lowestF, lowest, 1.0);
}

TEST_F(MicInput, Texts) {
    EXPECT_EQ(mic.GetLevelText(), " OFF ");
    mic.SetLevel(3);
    EXPECT_EQ(mic.GetLevelText(), " 3Level");
    // The language flag is read when a text is requested, so switching it changes the next call
    // without touching the object.
    ChineseUi = 1;
    EXPECT_EQ(mic.GetLevelText(), QString::fromUtf8(" 3级"));
    mic.SetLevel(0);
    EXPECT_EQ(mic.GetLevelText(), QString::fromUtf8(" 关 "));
    EXPECT_EQ(mic.GetPolarityText(), QString::fromUtf8("正相"));
    ChineseUi = 0;
    EXPECT_EQ(mic.GetGainText(), "-20.0dB");  // 0.1 dB steps, 600 is 0 dB
    EXPECT_EQ(mic.GetOnText(), "On");
    EXPECT_EQ(mic.GetThresholdText(), "-80.0dBu");
    EXPECT_EQ(mic.GetLimiterThresholdText(), "20.0");
    mic.SetDelay(105);
    EXPECT_EQ(mic.GetDelayText(), "15.0ms");
}
