// Music inputs: loading, marking, unit packing with frames, the scan step, archive, curve, texts.
#include "model/Music_InData.h"

#include "model/Conversions.h"
#include "model/DeviceFrame.h"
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
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kSlotBase = 296;  // input slot i of the image at 296 + 288 i
constexpr std::size_t kSlotSize = 288;

std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> s) {
    return {s.begin(), s.end()};
}

// A null item gives an empty vector, so a frame that was not built shows up as a comparison
// failure instead of a null dereference.
std::vector<std::uint8_t> FrameBytes(const std::unique_ptr<CSendData>& item) {
    if (!item) return {};
    return Bytes(item->Frame());
}

// CurrentImage, DeviceOnline and the text reporter are globals shared with other tests. The
// fixture saves the image, starts from a blank one offline, and puts it back afterwards. Input
// index 2 is used so that a write that ignores the index lands in a different slot and is noticed.
class MusicInput : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = std::make_unique<PresetImage>(CurrentImage);
        CurrentImage = PresetImage{};
        DeviceOnline = 0;
        SetTextFieldReporter([this](const QString& text, int) { reports.push_back(text); });
        // The arguments are last indices, not counts: 30 is the last band and 32 the last filter.
        // That gives 31 bands, then the high-pass at 31 and the low-pass at 32.
        input.BuildBands(30, 32);
        input.SetInputIndex(2);
    }
    void TearDown() override {
        DeviceOnline = 0;
        // The reporter captured this fixture, so it must be dropped before the fixture is
        // destroyed; a later report would otherwise use a dangling pointer.
        SetTextFieldReporter(nullptr);
        CurrentImage = *m_saved;
    }

    static std::span<std::uint8_t> Image() { return RecordBytes(CurrentImage); }
    // Byte #n of input slot i of the current image.
    static std::uint8_t& At(int slot, std::size_t n) {
        // Writes go straight into CurrentImage. At(2, 248) is byte 296 + 576 + 248 = 1120. Neither
        // index is checked: slot must be 0-3 and n below 288, or the access falls into a
        // neighbouring block.
        return Image()[kSlotBase + kSlotSize * slot + n];
    }

    // The order main, name, threshold, limiter is what the flag indices of the setter test refer
    // to.
    std::vector<int> Flags() const {
        return {input.GetMainChanged(), input.GetNameChanged(), input.GetThresholdChanged(),
                input.GetLimiterChanged()};
    }
    // Counts over the whole equaliser, crossover filters included, so the maximum is 33 and not
    // 31. Summing works because a marked filter reports exactly 1.
    int MarkedFilters() const {
        int n = 0;
        for (int i = 0; i < input.GetEq().GetSize(); ++i) n += input.GetBand(i)->IsChanged();
        return n;
    }

    CMusic_InData input;
    std::vector<QString> reports;

private:
    std::unique_ptr<PresetImage> m_saved;
};

InputSlot HandSlot() {
    InputSlot s{};
    for (int b = 0; b < 31; ++b) {
        s.bands[b].frequency.set(static_cast<std::uint16_t>(100 + b));
        // The gain field is the model's gain code plus 400. 600 is therefore code 200, which is 0
        // dB, and the 650 set below for band 4 reads back as code 250.
        s.bands[b].gain.set(600);
        s.bands[b].qCode.set(52);
        s.bands[b].slope = 2;
    }
    s.bands[4].gain.set(650);  // +5.0 dB
    s.polarity = 1;
    s.eqBypass = 0;
    s.on = 0;
    s.delay.set(150);
    s.level.set(0xFFF6);  // -10 as a signed field
    s.crossover.hpfFrequency.set(80);
    s.crossover.hpfFamily = 1;
    s.crossover.hpfSlope = 1;
    // Read as a signed 16-bit value this would come out as -25536, so the load test can tell the
    // two readings apart.
    s.crossover.lpfFrequency.set(40000);  // above the signed range: read unsigned
    s.crossover.lpfFamily = 0;
    s.crossover.lpfSlope = 0;
    s.threshold = 70;
    s.limitThreshold.set(320);
    s.limitCode1 = 9;
    s.limitCode2 = 200;
    // Six bytes include the terminator. The load test expects this name to be ignored.
    std::memcpy(s.name, "Tuner", 6);
    return s;
}

}  // namespace

TEST_F(MusicInput, DefaultsAndEqualiser) {
    EXPECT_EQ(input.GetOn(), 1);
    EXPECT_EQ(input.GetLevel(), 600);
    EXPECT_EQ(input.GetEqBypass(), 1);
    EXPECT_EQ(input.GetThreshold(), 40);
    EXPECT_EQ(input.GetLimiterThreshold(), 500);
    // A unit is eight bytes, so unit u starts at slot offset 8u: main 31 at 248, crossover 32 at
    // 256, threshold 33 at 264, limiter 34 at 272 and name 35 at 280, which ends the 288-byte
    // slot.
    EXPECT_EQ(input.GetMainUnit(), 31);
    EXPECT_EQ(input.GetThresholdUnit(), 33);
    EXPECT_EQ(input.GetLimiterUnit(), 34);
    EXPECT_EQ(input.GetNameUnit(), 35);
    EXPECT_EQ(input.GetDisplayFlag(), 1);
    EXPECT_EQ(input.GetBandCount(), 31);
    // GetBand also reaches the two crossover filters, although GetBandCount reports only the 31
    // bands. Indices outside 0-32 give null.
    EXPECT_EQ(input.GetHpf(), input.GetBand(31));
    EXPECT_EQ(input.GetLpf(), input.GetBand(32));
    EXPECT_EQ(input.GetHpf()->GetKind(), CFilter::kHighPass);
    EXPECT_EQ(input.GetLpf()->GetFreq(), 20000);
    EXPECT_EQ(input.GetBand(33), nullptr);
    EXPECT_EQ(input.GetBand(-1), nullptr);

    input.BuildBands(30, 32);  // a second build replaces, it does not append
    EXPECT_EQ(input.GetEq().GetSize(), 33);
}

TEST_F(MusicInput, LoadReadsTheSlotAndMarksNothingEvenOnline) {
    // Setters leave marks while online, so loading in this state proves that values from the
    // device image are not queued to be sent back to it.
    DeviceOnline = 1;
    input.SetName("Music 3");
    // SetName has just marked the name unit. Without this reset the flag check after the load
    // would fail for a reason unrelated to loading.
    input.SetNameChanged(0);
    const InputSlot slot = HandSlot();
    ASSERT_TRUE(input.LoadFromImage(&slot));

    EXPECT_EQ(Flags(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(MarkedFilters(), 0);
    EXPECT_EQ(input.GetName(), "Music 3");  // the name is not loaded
    EXPECT_EQ(input.GetOn(), 0);
    EXPECT_EQ(input.GetPolarity(), 1);
    EXPECT_EQ(input.GetDelay(), 150);
    EXPECT_EQ(input.GetLevel(), -10);
    EXPECT_EQ(input.GetEqBypass(), 0);
    EXPECT_EQ(input.GetThreshold(), 70);
    EXPECT_EQ(input.GetLimiterThreshold(), 320);
    EXPECT_EQ(input.GetLimiterCode1(), 9);
    EXPECT_EQ(input.GetLimiterCode2(), 200);
    for (int b = 0; b < 31; ++b) {
        EXPECT_EQ(input.GetBand(b)->GetFreq(), 100 + b);
        // Loading sets the target and the device frequency together. If they differed, a band
        // would still have steps to send after a load.
        EXPECT_EQ(input.GetBand(b)->GetDeviceFreq(), 100 + b);
        EXPECT_EQ(input.GetBand(b)->GetExtra(), 0) << "EQ bypass handed to band " << b;
    }
    EXPECT_EQ(input.GetBand(4)->GetGainCode(), 250);
    const CFilter* hpf = input.GetHpf();
    const CFilter* lpf = input.GetLpf();
    EXPECT_EQ(hpf->GetFreq(), 80);
    EXPECT_EQ(hpf->GetDeviceFreq(), 80);
    EXPECT_EQ(hpf->GetFamily(), 1);
    EXPECT_EQ(hpf->GetSlope(), 1);
    EXPECT_EQ(lpf->GetFreq(), 40000);
    EXPECT_EQ(lpf->GetDeviceFreq(), 40000);

    EXPECT_FALSE(input.LoadFromImage(nullptr));

    // From bytes: a whole slot loads, a short one loads nothing.
    InputSlot other = slot;
    other.threshold = 12;
    // The span refers to other and does not copy it, so other must outlive it. The const view
    // selects read-only bytes, as the span overload of LoadFromImage takes.
    const auto bytes = RecordBytes(std::as_const(other));
    // One byte short is refused before anything is stored: the threshold stays at the 70 loaded
    // earlier instead of becoming 12.
    EXPECT_FALSE(input.LoadFromImage(bytes.first(sizeof(InputSlot) - 1)));
    EXPECT_EQ(input.GetThreshold(), 70);
    EXPECT_TRUE(input.LoadFromImage(std::span<const std::uint8_t>(bytes)));
    EXPECT_EQ(input.GetThreshold(), 12);
}

// Runs each edit on a fresh object, once offline and once online, and compares all four unit
// marks. Offline none may be set; online just the one named by the case, or none for -1. The
// filters must stay unmarked throughout, even for the EQ bypass.
TEST_F(MusicInput, EachSetterMarksExactlyItsUnitAndOnlyOnline) {
    struct Case {
        const char* name;
        std::function<void(CMusic_InData&)> edit;
        int flag;  // index into Flags(), -1 for none
    };
    const std::vector<Case> cases = {
        {"name", [](CMusic_InData& m) { m.SetName("X"); }, 1},
        {"on", [](CMusic_InData& m) { m.SetOn(0); }, 0},
        {"polarity", [](CMusic_InData& m) { m.SetPolarity(1); }, 0},
        {"level", [](CMusic_InData& m) { m.SetLevel(300); }, 0},
        {"eq bypass", [](CMusic_InData& m) { m.SetEqBypass(0); }, 0},
        {"delay", [](CMusic_InData& m) { m.SetDelay(12); }, 0},
        {"threshold", [](CMusic_InData& m) { m.SetThreshold(60); }, 2},
        {"limiter threshold", [](CMusic_InData& m) { m.SetLimiterThreshold(100); }, 3},
        {"limiter code 1", [](CMusic_InData& m) { m.SetLimiterCode1(1); }, 3},
        {"limiter code 2", [](CMusic_InData& m) { m.SetLimiterCode2(2); }, 3},
        {"name unit", [](CMusic_InData& m) { m.SetNameUnit(3); }, -1},
        {"index", [](CMusic_InData& m) { m.SetInputIndex(1); }, -1},
        {"colour", [](CMusic_InData& m) { m.SetCurveColor(5); }, -1},
        {"display", [](CMusic_InData& m) { m.SetDisplayFlag(0); }, -1},
    };
    for (const Case& c : cases) {
        for (int online : {0, 1}) {
            DeviceOnline = 0;  // built at start, offline
            CMusic_InData m;
            m.BuildBands(30, 32);
            DeviceOnline = online;
            c.edit(m);
            std::vector<int> want(4, 0);
            // The expected mark equals the online state, so one line covers both passes.
            if (c.flag >= 0) want[static_cast<std::size_t>(c.flag)] = online;
            EXPECT_EQ((std::vector<int>{m.GetMainChanged(), m.GetNameChanged(),
                                        m.GetThresholdChanged(), m.GetLimiterChanged()}),
                      want)
                << c.name << " online " << online;
            for (int i = 0; i < m.GetEq().GetSize(); ++i) {
                EXPECT_EQ(m.GetBand(i)->IsChanged(), 0) << c.name << " filter " << i;
            }
        }
    }
}

TEST_F(MusicInput, MainUnitPacksHandWorkedBytesAndFrame) {
    At(2, 248) = 0x5A;  // not this class's byte
    input.SetPolarity(1);
    input.SetEqBypass(0);
    input.SetOn(0);
    input.SetDelay(150);
    input.SetLevel(450);

    // Argument 0 packs the unit into the image and returns no frame; argument 1 packs and also
    // builds the frame.
    EXPECT_EQ(input.WriteMainUnit(0), nullptr);
    // From offset 248: the kept byte, polarity 1, EQ bypass 0, on 0, then delay 150 as 0x96 0x00
    // and level 450 = 0x01C2 as 0xC2 0x01, low byte first.
    const std::vector<std::uint8_t> unit = {0x5A, 0x01, 0x00, 0x00, 0x96, 0x00, 0xC2, 0x01};
    EXPECT_EQ(Bytes(Image().subspan(kSlotBase + 2 * kSlotSize + 248, 8)), unit);

    // Byte 8 is the input index 2 and byte 9 the unit, 31 = 0x1F. The eight unit bytes follow from
    // byte 14, including the 0x5A this class did not write. Byte 22, 0xB8, equals the XOR of bytes
    // 4 to 21.
    const std::vector<std::uint8_t> frame = {0x89, 0x89, 0x89, 0xEE, 0xA1, 0x01, 0x00, 0x03,
                                             0x02, 0x1F, 0x00, 0x00, 0x08, 0x00, 0x5A, 0x01,
                                             0x00, 0x00, 0x96, 0x00, 0xC2, 0x01, 0xB8, 0xAA};
    EXPECT_EQ(FrameBytes(input.WriteMainUnit(1)), frame);
}

// Level 0 is remembered by a flag of its own, so it has to be set and cleared along each path that
// changes the level: the setter, a later setter call and an archive load.
TEST_F(MusicInput, LevelZeroFlagReadsAndWritesZero) {
    input.SetLevel(0);
    EXPECT_EQ(input.GetLevel(), 0);
    input.WriteMainUnit(0);
    EXPECT_EQ(At(2, 254), 0);
    EXPECT_EQ(At(2, 255), 0);

    // A later level clears the flag, both shown and written.
    input.SetLevel(300);
    EXPECT_EQ(input.GetLevel(), 300);
    input.WriteMainUnit(0);
    // The two bytes are joined low byte first: 44 + 1 * 256 = 300.
    EXPECT_EQ(At(2, 254) | (At(2, 255) << 8), 300);

    // An archive whose level is 0 sets the flag.
    QByteArray data;
    {
        CMusic_InData zero;
        zero.BuildBands(30, 32);
        zero.SetLevel(0);
        QDataStream out(&data, QIODevice::WriteOnly);
        ASSERT_TRUE(zero.Serialize(out, true));
    }
    QDataStream in(data);
    // The input holds 300 at this point, so reading 0 afterwards shows that the load itself set
    // the flag.
    ASSERT_TRUE(input.Serialize(in, false));
    EXPECT_EQ(input.GetLevel(), 0);
}

TEST_F(MusicInput, CrossoverThresholdAndLimiterUnits) {
    input.SetInputIndex(0);
    // The filler makes untouched bytes visible: whatever a unit writer does not own must still
    // read 0xEE afterwards.
    std::fill_n(&At(0, 256), 32, 0xEE);  // units 32-35
    DeviceOnline = 1;
    input.GetHpf()->SetFreq(2000, 1);  // online: the device frequency stays at 20 until stepped
    EXPECT_EQ(input.GetHpf()->GetDeviceFreq(), 20);

    // The payload starts with 0x14 0x00 = 20, the device frequency, and not the requested 2000.
    // Packing follows what the device has been stepped to. The low-pass appears as 0x20 0x4E =
    // 20000.
    const std::vector<std::uint8_t> crossover = {0x89, 0x89, 0x89, 0xEE, 0xA1, 0x01, 0x00, 0x03,
                                                 0x00, 0x20, 0x00, 0x00, 0x08, 0x00, 0x14, 0x00,
                                                 0x02, 0x00, 0x20, 0x4E, 0x02, 0x00, 0xF1, 0xAA};
    EXPECT_EQ(FrameBytes(input.WriteCrossoverUnit(1)), crossover);

    input.SetThreshold(130);
    input.SetLimiterThreshold(-2);
    input.SetLimiterCode1(0x1FF);  // low byte only
    input.SetLimiterCode2(7);
    const auto threshold = input.WriteThresholdUnit(1);
    const auto limiter = input.WriteLimiterUnit(1);
    ASSERT_TRUE(threshold && limiter);
    EXPECT_EQ(threshold->Frame()[9], 33);
    EXPECT_EQ(limiter->Frame()[9], 34);
    // The threshold owns one byte of its unit and the limiter four. -2 becomes 0xFE 0xFF, 0x1FF is
    // cut to 0xFF, 7 follows, and the filler stays in the rest.
    EXPECT_EQ(Bytes(Image().subspan(kSlotBase + 264, 16)),
              (std::vector<std::uint8_t>{130, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xFE, 0xFF,
                                         0xFF, 7, 0xEE, 0xEE, 0xEE, 0xEE}));
    // A frame carries the whole eight-byte unit from the image, so bytes the class does not own
    // are sent with their present values.
    EXPECT_EQ(Bytes(threshold->Frame().subspan(14, 8)), Bytes(Image().subspan(kSlotBase + 264, 8)));
    EXPECT_EQ(Bytes(limiter->Frame().subspan(14, 8)), Bytes(Image().subspan(kSlotBase + 272, 8)));
}

TEST_F(MusicInput, BandUnitAndItsFrame) {
    CFilter* band = input.GetBand(5);
    // Offline the full 1000 is ready to be packed at once; online a band approaches its target in
    // steps, as the scan test shows.
    band->SetFreq(1000, 1);
    band->SetGainCode(250);  // +5 dB
    band->SetBandwidthCode(52);
    const auto frame = input.WriteBand(5, 5);
    ASSERT_TRUE(frame);
    const std::vector<std::uint8_t> unit = {0xE8, 0x03, 0x8A, 0x02, 52, 0, 2, 0};  // 1000, 650
    EXPECT_EQ(Bytes(Image().subspan(kSlotBase + 2 * kSlotSize + 5 * 8, 8)), unit);
    EXPECT_EQ(Bytes(frame->Frame().subspan(14, 8)), unit);
    EXPECT_EQ(frame->Frame()[9], 5);

    // A filter that has no band slot writes nothing.
    const auto before = Bytes(Image());
    // The high-pass is filter 31. Treated as a band it would land at 31 * 8 = 248, on top of the
    // main unit.
    input.WriteBand(31, 0);
    EXPECT_EQ(Bytes(Image()), before);
}

TEST_F(MusicInput, WholeWriteOfTheLastInputStaysInsideItsSlot) {
    // Slot 3 ends at 296 + 4 * 288 = 1448, where the first output block begins, so an overrun here
    // would damage output settings.
    input.SetInputIndex(3);
    input.SetName("Music 4");
    std::fill(Image().begin(), Image().end(), 0xEE);
    const auto before = Bytes(Image());
    input.WriteAllToImage();

    const auto after = Bytes(Image());
    const std::size_t base = kSlotBase + 3 * kSlotSize;
    for (std::size_t k = 0; k < after.size(); ++k) {
        if (k >= base && k < base + kSlotSize) continue;
        ASSERT_EQ(after[k], before[k]) << "byte " << k << " outside the slot";
    }
    // Seven characters and the terminator fill the eight-byte field exactly; this is the longest
    // name that fits.
    const std::vector<std::uint8_t> name = {'M', 'u', 's', 'i', 'c', ' ', '4', 0};
    EXPECT_EQ(Bytes(Image().subspan(base + 280, 8)), name);
    // Bytes this class does not own keep their value.
    EXPECT_EQ(At(3, 248), 0xEE);
    // These are the unused tails of the threshold and limiter units. A writer that cleared its
    // whole unit would fail here.
    for (std::size_t n = 265; n <= 271; ++n) EXPECT_EQ(At(3, n), 0xEE) << n;
    for (std::size_t n = 276; n <= 279; ++n) EXPECT_EQ(At(3, n), 0xEE) << n;
    EXPECT_EQ(At(3, 251), 1);   // on
    EXPECT_EQ(At(3, 264), 40);  // threshold
}

TEST_F(MusicInput, OverlongNameIsRefusedAndTheFieldKept) {
    input.SetName("Music 99");  // eight bytes: no room for the terminator
    std::fill_n(&At(2, 280), 8, 0x41);
    // Refusing the name does not suppress the frame: it is still built, with the old field
    // contents, and the problem is reported once as text.
    const auto frame = input.WriteNameUnit();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Frame()[9], 35);
    EXPECT_EQ(Bytes(Image().subspan(kSlotBase + 2 * kSlotSize + 280, 8)),
              std::vector<std::uint8_t>(8, 0x41));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], CharLenErrorText);
}

TEST_F(MusicInput, IndexWithoutSlotWritesNothing) {
    // Valid indices are 0-3. Unchecked, index 4 would address byte 1448, inside the first output
    // block, and -1 would address byte 8.
    for (int index : {4, -1, 255}) {
        input.SetInputIndex(index);
        const auto before = Bytes(Image());
        EXPECT_EQ(input.WriteMainUnit(1), nullptr);
        EXPECT_EQ(input.WriteBand(0, 0), nullptr);
        EXPECT_EQ(input.WriteNameUnit(), nullptr);
        EXPECT_EQ(input.WriteAllAndBuildBlockFrame(1), nullptr);
        input.WriteAllToImage();
        EXPECT_EQ(Bytes(Image()), before) << index;
    }
}

TEST_F(MusicInput, WholeBlockFrameCarriesTheSlot) {
    // The level is changed only in the object. The frame can match the image because the call
    // writes the slot first and then copies it.
    input.SetLevel(321);
    const auto frame = input.WriteAllAndBuildBlockFrame(4);
    ASSERT_TRUE(frame);
    // 14 bytes precede the 288 slot bytes and 2 follow them, 304 in total.
    ASSERT_EQ(frame->GetLength(), 288 + 16);
    EXPECT_EQ(frame->Frame()[6], 4);  // memory slot
    EXPECT_EQ(frame->Frame()[7], 3);
    EXPECT_EQ(frame->Frame()[8], 2);
    EXPECT_EQ(Bytes(frame->Frame().subspan(14, 288)),
              Bytes(Image().subspan(kSlotBase + 2 * kSlotSize, 288)));
    // Memory slot 7 gives no frame.
    EXPECT_EQ(input.WriteAllAndBuildBlockFrame(7), nullptr);
}

TEST_F(MusicInput, ScanStepSendsMainThresholdThenSteppedBands) {
    EXPECT_EQ(input.TakeChangeFrame(), nullptr);

    // An edit made offline leaves no mark, so going online later does not send it.
    input.SetLevel(100);  // offline: never sent
    EXPECT_EQ(input.TakeChangeFrame(), nullptr);

    DeviceOnline = 1;
    BandRecord start{};
    start.frequency.set(100);
    start.gain.set(600);
    start.qCode.set(52);
    start.slope = 2;
    // Unpacking places band 7 at 100 Hz as its device frequency without marking it, which gives
    // the stepping below a known start.
    ASSERT_TRUE(input.GetEq().UnpackBand(start, 7));
    input.GetBand(7)->SetFreq(1000, 1);
    input.SetThreshold(50);
    input.SetLevel(200);

    std::vector<int> units;
    std::vector<int> frequencies;
    // One call yields at most one frame and consumes the change it carries; null means nothing is
    // left. A caller has to keep polling until then.
    while (auto frame = input.TakeChangeFrame()) {
        units.push_back(frame->Frame()[9]);
        if (frame->Frame()[9] == 7) frequencies.push_back(ReadU16(frame->Frame().data() + 14));
        // Stops the loop if a mark is never cleared, which would otherwise make it endless.
        ASSERT_LT(units.size(), 20u);
    }
    // Main comes before threshold although the threshold was set first: the scan has a fixed
    // order, not the order of edits.
    EXPECT_EQ(units, (std::vector<int>{31, 33, 7, 7, 7, 7}));
    // Each step doubles the device frequency from 100 Hz. After 800 the next doubling, 1600, would
    // pass the target, so the last step goes straight to 1000.
    EXPECT_EQ(frequencies, (std::vector<int>{200, 400, 800, 1000}));
    EXPECT_EQ(Flags(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(MarkedFilters(), 0);

    // Name, crossover and limiter marks are not the scan's.
    input.SetName("N");
    input.SetLimiterCode1(3);
    input.GetLpf()->SetFreq(10000, 1);
    EXPECT_EQ(input.TakeChangeFrame(), nullptr);
}

TEST_F(MusicInput, ClearChangesAndCrossoverSteps) {
    DeviceOnline = 1;
    input.SetOn(0);
    input.SetName("A");
    input.GetBand(3)->SetGainCode(210);
    input.ClearChanges(0);
    EXPECT_EQ(Flags(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(MarkedFilters(), 0);
    // The argument is the value stored in the marks: 0 clears them, while 1 marks the four units
    // and the 33 filters, as for a full resend.
    input.ClearChanges(1);
    EXPECT_EQ(Flags(), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(MarkedFilters(), 33);
    input.ClearChanges(0);

    // Not a plain query: while a crossover filter is marked, each call also advances its device
    // frequency by one step. An extra call, for instance in a log line, would skip a step.
    EXPECT_EQ(input.IsCrossoverChanged(), 0);
    input.GetHpf()->SetFreq(80, 1);  // 20 -> 80: twice, stepped by doublings
    EXPECT_EQ(input.IsCrossoverChanged(), 1);
    EXPECT_EQ(input.GetHpf()->GetDeviceFreq(), 40);
    EXPECT_EQ(input.IsCrossoverChanged(), 1);
    EXPECT_EQ(input.GetHpf()->GetDeviceFreq(), 80);  // arrived: the mark is cleared
    EXPECT_EQ(input.IsCrossoverChanged(), 0);
}

TEST_F(MusicInput, FlatTestAndBypassSwitch) {
    EXPECT_EQ(input.IsEqFlat(), 1);
    input.GetBand(10)->SetGainCode(230);
    EXPECT_EQ(input.IsEqFlat(), 0);
    input.SetAllBandsBypass(1);
    EXPECT_EQ(input.IsEqFlat(), 1);
    // Bypass makes the band report 200, flat, but keeps the stored 230 (+3 dB), which returns when
    // bypass is lifted. IsEqFlat therefore sees a bypassed band as flat.
    EXPECT_EQ(input.GetBand(10)->GetGainCode(), 200);  // bypassed
    input.SetAllBandsBypass(0);
    EXPECT_EQ(input.IsEqFlat(), 0);
    EXPECT_EQ(input.GetBand(10)->GetGainCode(), 230);
    EXPECT_EQ(MarkedFilters(), 0);  // offline
}

TEST_F(MusicInput, CurveFollowsTheEqualiserNotTheLevel) {
    const platform::CRect plot(0, 0, 723, 240);
    input.SetPlotRect(plot);
    // Curve points are shifted 40 pixels right and 10 down inside the plot, so 0 dB lies at
    // GainToPixel plus 10.
    const int zero = GainToPixel(0.0, 240) + 10;
    EXPECT_EQ(input.GetBaseline(), zero);
    // SetPlotRect alone already yields a complete flat curve; no UpdateCurve call has been made
    // yet.
    for (int i = 0; i < CMusic_InData::kGridPoints; ++i) {
        const auto& p = input.GetCurvePoints()[i];
        EXPECT_EQ(p.x, FreqToPixel(FrequencyGrid[i], 723) + 40);
        EXPECT_EQ(p.y, zero);
        EXPECT_FLOAT_EQ(input.GetCurvePointsF()[i].x,
                        static_cast<float>(FreqToPixelF(FrequencyGrid[i], 723) + 40.0));
    }
    input.SetLevel(100);
    input.UpdateCurve();
    EXPECT_EQ(input.GetCurvePoints()[136].y, zero);

    CFilter* band = input.GetBand(17);  // 1000 Hz
    // Codes are tenths of a dB above 200: (260 - 200) / 10 = 6. Grid point 136 is where this
    // band's full gain is read.
    band->SetGainCode(260);             // +6 dB
    input.UpdateCurve();
    EXPECT_EQ(input.GetCurvePoints()[136].y, GainToPixel(6.0, 240) + 10);
    EXPECT_NEAR(input.GetCurvePointsF()[136].y, GainToPixelF(6.0, 240) + 10, 0.05);

    // This redraws the shared points from band 3 alone, so the peak of band 17 disappears until
    // the next UpdateCurve.
    input.UpdateBandCurve(3);  // a flat band alone
    EXPECT_EQ(input.GetCurvePoints()[136].y, zero);
}

TEST_F(MusicInput, ArchiveRoundTripInItsRecordFormat) {
    input.SetName("Music 1");
    input.SetOn(0);
    input.SetPolarity(1);
    input.SetLevel(450);
    input.SetDelay(120);
    input.SetThreshold(77);
    input.SetLimiterThreshold(480);
    input.SetLimiterCode1(3);
    input.SetLimiterCode2(4);
    input.GetBand(9)->SetGainCode(180);

    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        ASSERT_TRUE(input.Serialize(out, true));
    }
    // A 4-byte length and UTF-16 name, eight int32 values, then 33 filter records of 48 bytes.
    EXPECT_EQ(data.size(), 4 + 2 * 7 + 8 * 4 + 33 * 48);
    // The values start after the name, at 4 + 14 = 18. The explicit length 4 is needed because the
    // literal begins with zero bytes, at which a plain C string would end.
    EXPECT_EQ(data.mid(18, 4), QByteArray("\x00\x00\x00\x00", 4));  // on, little-endian
    EXPECT_EQ(data.mid(26, 4), QByteArray("\xC2\x01\x00\x00", 4));  // level 450

    CMusic_InData copy;
    copy.BuildBands(30, 32);
    QDataStream in(data);
    ASSERT_TRUE(copy.Serialize(in, false));
    EXPECT_EQ(copy.GetName(), "Music 1");
    EXPECT_EQ(copy.GetOn(), 0);
    EXPECT_EQ(copy.GetPolarity(), 1);
    EXPECT_EQ(copy.GetLevel(), 450);
    EXPECT_EQ(copy.GetDelay(), 120);
    EXPECT_EQ(copy.GetThreshold(), 77);
    EXPECT_EQ(copy.GetLimiterThreshold(), 480);
    EXPECT_EQ(copy.GetLimiterCode1(), 3);
    EXPECT_EQ(copy.GetLimiterCode2(), 4);
    EXPECT_EQ(copy.GetBand(9)->GetGainCode(), 180);

    // An archive that would make the high-pass (filter 31) a band is refused whole.
    QByteArray damaged = data;
    // 18 + 32 + 31 * 48 = 1538 is the first byte of filter 31's record; 0 there turns its kind
    // into a band.
    damaged[18 + 32 + 31 * 48] = 0;
    {
        CMusic_InData fresh;
        fresh.BuildBands(30, 32);
        QDataStream bad(damaged);
        // The refusal must come before anything is applied: the high-pass keeps its kind, and the
        // level stays at its default 600 rather than the archived 450.
        EXPECT_FALSE(fresh.Serialize(bad, false));
        EXPECT_EQ(fresh.GetHpf()->GetKind(), CFilter::kHighPass);
        EXPECT_EQ(fresh.GetLevel(), 600);
    }

    // Every cut of the archive loads nothing.
    for (int cut : {0, 3, 20, 50, static_cast<int>(data.size()) - 1}) {
        CMusic_InData fresh;
        fresh.BuildBands(30, 32);
        QDataStream part(data.left(cut));
        EXPECT_FALSE(fresh.Serialize(part, false)) << cut;
        EXPECT_EQ(fresh.GetLevel(), 600) << cut;
        EXPECT_EQ(fresh.GetName(), "") << cut;
        EXPECT_EQ(fresh.GetBand(9)->GetGainCode(), 200) << cut;
    }
}

TEST_F(MusicInput, CopyFromTakesValuesAndFilters) {
    CMusic_InData other;
    other.BuildBands(30, 32);
    other.SetName("Other");
    other.SetLevel(222);
    other.SetDelay(5);
    other.SetThreshold(99);
    other.SetEqBypass(0);
    other.GetBand(2)->SetGainCode(300);
    // Not a full copy: threshold and EQ bypass keep the target's own values, so a caller that
    // needs them must set them separately.
    input.CopyFrom(other);
    EXPECT_EQ(input.GetName(), "Other");
    EXPECT_EQ(input.GetLevel(), 222);
    EXPECT_EQ(input.GetDelay(), 5);
    EXPECT_EQ(input.GetThreshold(), 40);  // stays
    EXPECT_EQ(input.GetEqBypass(), 1);    // stays
    EXPECT_EQ(input.GetBand(2)->GetGainCode(), 300);
    input.CopyFrom(input);
    EXPECT_EQ(input.GetLevel(), 222);
}

TEST_F(MusicInput, Texts) {
    struct DelayCase {
        int code;
        const char* text;
    };
    // The scale changes at code 100. Up to there a code is 0.1 ms; 150 reads 60.0ms, which is 10
    // ms plus 50 steps of 1 ms.
    for (const DelayCase& c : {DelayCase{0, "0.0ms"}, DelayCase{99, "9.9ms"},
                               DelayCase{100, "10.0ms"}, DelayCase{150, "60.0ms"}}) {
        input.SetDelay(c.code);
        EXPECT_EQ(input.GetDelayText(), c.text);
    }
    // Apart from 0, which reads OFF, the text is the code minus 120 in dBu: 40 - 120 = -80.
    for (const DelayCase& c :
         {DelayCase{0, "OFF"}, DelayCase{40, "-80.0dBu"}, DelayCase{120, "0.0dBu"}}) {
        input.SetThreshold(c.code);
        EXPECT_EQ(input.GetThresholdText(), c.text);
    }
    input.SetLevel(600);
    EXPECT_EQ(input.GetLevelText(), "0.0dB");  // 0.1 dB steps, 600 is 0 dB
    input.SetLevel(455);
    EXPECT_EQ(input.GetLevelText(), "-14.5dB");
    input.SetLimiterThreshold(500);
    EXPECT_EQ(input.GetLimiterThresholdText(), "20.0");
    EXPECT_EQ(input.GetOnText(), "On");
    input.SetOn(0);
    EXPECT_EQ(input.GetOnText(), "OFF");
    EXPECT_EQ(input.GetPolarityText(), "Pol+");
    input.SetPolarity(3);
    EXPECT_EQ(input.GetPolarityText(), "Pol-");
    // The language switch changes the polarity text but not the on/off text.
    ChineseUi = 1;
    EXPECT_EQ(input.GetPolarityText(), QString::fromUtf8("反相"));
    EXPECT_EQ(input.GetOnText(), "OFF");
    // The fixture does not restore this global, so it has to be put back here or later tests would
    // see the other language.
    ChineseUi = 0;

    input.SetDelay(std::numeric_limits<int>::min());  // no overflow on any code
    input.SetLevel(std::numeric_limits<int>::min());
    EXPECT_FALSE(input.GetDelayText().isEmpty());
    // (-2147483648 - 600) / 10 = -214748424.8. The difference does not fit in 32 bits, so it must
    // be formed in a wider type.
    EXPECT_EQ(input.GetLevelText(), "-214748424.8dB");
}
