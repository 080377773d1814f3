// The effect block: defaults, texts, image bytes, senders in the processor's unit numbering,
// marking and archive.
#include "model/Effect_Data.h"

#include "model/Conversions.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Byte offset of the effect block within PresetImage. Offsets inside the block are added to it, so
// the name at block byte 144 sits at image byte 176.
constexpr std::size_t kEffectBase = 32;

// Takes a snapshot, so a later write to the live image cannot change the value being compared.
// Vectors also compare by content, which std::span does not offer.
std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> s) {
    return {s.begin(), s.end()};
}

// Runs each test against the global CurrentImage and the global DeviceOnline flag, both of which
// the effect object works with. SetUp saves the image and clears it, and TearDown puts it back, so
// tests cannot leak into one another. The effect member is constructed before SetUp runs, so it
// relies on the previous TearDown having left DeviceOnline at 0. Text field reports are collected
// in a vector instead of being shown.
class EffectData : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy has to be taken before the next line clears the image, or TearDown would
        // restore zeros.
        m_saved = std::make_unique<PresetImage>(CurrentImage);
        CurrentImage = PresetImage{};
        DeviceOnline = 0;
        SetTextFieldReporter([this](const QString& text, int) { reports.push_back(text); });
    }
    void TearDown() override {
        DeviceOnline = 0;
        // The reporter captured this fixture, so it must be removed before the fixture is
        // destroyed.
        SetTextFieldReporter(nullptr);
        CurrentImage = *m_saved;
    }

    // A view of the live image, not a copy: writing through it or through At changes what the
    // effect object loads and sends.
    static std::span<std::uint8_t> Image() { return RecordBytes(CurrentImage); }
    static std::uint8_t& At(std::size_t n) { return Image()[kEffectBase + n]; }
    // A unit is eight bytes and is numbered here by its place in the image: unit 15 is block bytes
    // 120 to 127 and unit 18 is bytes 144 to 151.
    static std::vector<std::uint8_t> ImageUnit(int unit) {
        return Bytes(Image().subspan(kEffectBase + 8 * static_cast<std::size_t>(unit), 8));
    }
    int MarkedFilters() const {
        int n = 0;
        // IsChanged yields 0 or 1, so the sum is the number of marked filters.
        for (int i = 0; i < effect.GetFilterCount(); ++i) n += effect.GetFilter(i)->IsChanged();
        return n;
    }

    CEffect_Data effect;
    std::vector<QString> reports;

private:
    std::unique_ptr<PresetImage> m_saved;
};

}  // namespace

TEST_F(EffectData, Defaults) {
    EXPECT_EQ(effect.GetName(), "Effect");
    EXPECT_EQ(effect.GetBalance(), 20);
    EXPECT_EQ(effect.GetDelay(), 84);
    EXPECT_EQ(effect.GetLevelA(), 50);
    EXPECT_EQ(effect.GetLevelB(), 68);
    EXPECT_EQ(effect.GetCountA(), 0);
    EXPECT_EQ(effect.GetTime(), 18);
    EXPECT_EQ(effect.GetLevelC(), 50);
    EXPECT_EQ(effect.GetCountB(), 0);
    EXPECT_EQ(effect.GetLevelD(), 40);
    EXPECT_EQ(effect.GetLevelE(), 50);
    EXPECT_EQ(effect.GetShortDelay(), 0);
    // These three numbers address the processor, not the image. The same data lies in image units
    // 18, 16 and 17, as the sender tests below show.
    EXPECT_EQ(effect.GetNameUnit(), 11);
    EXPECT_EQ(effect.GetGroup1Unit(), 9);
    EXPECT_EQ(effect.GetGroup2Unit(), 10);
    EXPECT_EQ(effect.GetCurveColor(), platform::RGB(215, 173, 26));
    EXPECT_EQ(effect.GetDrawColor(), EffectCurveArgb);
    EXPECT_EQ(effect.GetDisplayFlag(), 1);
    EXPECT_EQ(effect.GetSpareValue(), 0);

    ASSERT_EQ(effect.GetFilterCount(), 5);
    EXPECT_EQ(effect.GetFilter(0)->GetFreq(), 100);
    EXPECT_EQ(effect.GetFilter(1)->GetFreq(), 1000);
    EXPECT_EQ(effect.GetFilter(2)->GetFreq(), 10000);
    // The crossover getters return the same objects as filters 3 and 4, so an edit through either
    // route reaches one filter.
    EXPECT_EQ(effect.GetHPF(), effect.GetFilter(3));
    EXPECT_EQ(effect.GetLPF(), effect.GetFilter(4));
    EXPECT_EQ(effect.GetHPF()->GetKind(), CFilter::kHighPass);
    EXPECT_EQ(effect.GetLPF()->GetKind(), CFilter::kLowPass);
    EXPECT_EQ(effect.GetHPF()->GetUnitIndex(), CEffect_Data::kFrameCrossoverUnit);
    EXPECT_EQ(effect.GetFilter(5), nullptr);
    EXPECT_EQ(MarkedFilters(), 0);
}

TEST_F(EffectData, Texts) {
    struct Case {
        int balance;
        const char* text;
    };
    // The text shows the distance from the centre value 100: 20 gives 100 - 20 = 80 to the right,
    // and 150 gives 150 - 100 = 50 to the left. The cases 195 and 196 pin the upper limit, past
    // which the text is empty, while the low side has no such cut.
    for (const Case& c : {Case{20, "R_80%"}, Case{99, "R_1%"}, Case{100, "OFF"}, Case{150, "L_50%"},
                          Case{195, "L_95%"}, Case{196, ""}, Case{0, "R_100%"}}) {
        effect.SetBalance(c.balance);
        EXPECT_EQ(effect.GetBalanceText(), c.text) << c.balance;
    }
    // The delay counts steps of two milliseconds, so the default 84 reads 168ms. The time counts
    // tenths of a second, so 18 reads 1.8s.
    EXPECT_EQ(effect.GetDelayText(), "168ms");
    EXPECT_EQ(effect.GetTimeText(), "1.8s");
    EXPECT_EQ(effect.GetLevelAText(), "50%");
    EXPECT_EQ(effect.GetLevelBText(), "68%");
    EXPECT_EQ(effect.GetLevelCText(), "50%");
    EXPECT_EQ(effect.GetLevelDText(), "40%");
    EXPECT_EQ(effect.GetLevelEText(), "50%");
    EXPECT_EQ(effect.GetCountAText(), "0");
    EXPECT_EQ(effect.GetCountBText(), "0");
    EXPECT_EQ(effect.GetShortDelayText(), "0ms");

    // 100 minus the smallest int is 2147483748, which no longer fits a 32-bit int, so the
    // difference has to be formed in a wider type.
    effect.SetBalance(std::numeric_limits<int>::min());  // no overflow
    EXPECT_EQ(effect.GetBalanceText(), "R_2147483748%");
}

TEST_F(EffectData, WholeWriteFillsItsBytesAndNothingElse) {
    // A filler that is not zero makes a stray write of zeros visible as well.
    std::fill(Image().begin(), Image().end(), 0xEE);
    const auto before = Bytes(Image());
    effect.SetCountA(3);
    effect.SetShortDelay(9);
    effect.WriteAllToImage();
    const auto after = Bytes(Image());

    // One flag for each byte of the whole image, not only of the effect block, so a write into a
    // neighbouring block also fails the test.
    std::vector<bool> owned(sizeof(PresetImage), false);
    auto own = [&owned](std::size_t from, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) owned[kEffectBase + from + k] = true;
    };
    // Bands 0 to 2 take eight bytes each. Block bytes 24 to 119 are left out, so the write must
    // not touch them.
    own(0, 24);    // bands 0-2
    own(120, 12);  // crossover, #128-#131
    own(134, 1);
    own(136, 5);
    own(143, 9);  // #143 and the name
    for (std::size_t k = 0; k < after.size(); ++k) {
        if (!owned[k]) {
            ASSERT_EQ(after[k], before[k]) << "byte " << k;
        }
    }
    // Block bytes 128 to 143, the two parameter groups. The 0xEE entries at 132, 133, 135, 141 and
    // 142 are gaps that keep their old content.
    EXPECT_EQ(Bytes(Image().subspan(kEffectBase + 128, 16)),
              (std::vector<std::uint8_t>{20, 84, 50, 68, 0xEE, 0xEE, 3, 0xEE, 18, 50, 0, 40, 50,
                                         0xEE, 0xEE, 9}));
    EXPECT_EQ(ImageUnit(18), (std::vector<std::uint8_t>{'E', 'f', 'f', 'e', 'c', 't', 0, 0}));
    // Words are stored low byte first: 20, 0 is the high-pass at 20 Hz and 0x20, 0x4E is the
    // low-pass at 20000 Hz.
    EXPECT_EQ(ImageUnit(15), (std::vector<std::uint8_t>{20, 0, 2, 2, 0x20, 0x4E, 2, 2}));
    EXPECT_EQ(ImageUnit(1), (std::vector<std::uint8_t>{0xE8, 0x03, 0x58, 0x02, 52, 0, 2, 0}));
    EXPECT_TRUE(reports.empty());

    effect.SetName("Effect 12");  // does not fit: refused, the field keeps its bytes
    effect.WriteAllToImage();
    EXPECT_EQ(ImageUnit(18), (std::vector<std::uint8_t>{'E', 'f', 'f', 'e', 'c', 't', 0, 0}));
    EXPECT_EQ(reports.size(), 1u);
}

// The numeric values differ from one another and from the defaults, so two swapped fields or a
// skipped one would show up.
TEST_F(EffectData, LoadMarksNothingAndRoundTrips) {
    CEffect_Data source;
    source.SetName("Echo");
    source.SetBalance(150);
    source.SetDelay(10);
    source.SetLevelA(1);
    source.SetLevelB(2);
    source.SetCountA(3);
    source.SetTime(4);
    source.SetLevelC(5);
    source.SetCountB(6);
    source.SetLevelD(7);
    source.SetLevelE(8);
    source.SetShortDelay(11);
    source.GetFilter(1)->SetGainCode(260);
    source.GetLPF()->SetFreq(9000, 1);
    source.WriteAllToImage();
    // The eight characters fill the field without a terminating zero, so loading also has to stop
    // at the field's end.
    std::copy_n("  Echo  ", 8, &At(144));  // blanks are trimmed on loading

    // Marks are only set online, so switching before the load is what gives the zero checks below
    // their meaning.
    DeviceOnline = 1;
    ASSERT_TRUE(effect.LoadFromImage(&CurrentImage.effect));
    EXPECT_EQ(effect.GetNameChanged(), 0);
    EXPECT_EQ(effect.GetGroup1Changed(), 0);
    EXPECT_EQ(effect.GetGroup2Changed(), 0);
    EXPECT_EQ(MarkedFilters(), 0);
    EXPECT_EQ(effect.GetName(), "Echo");
    EXPECT_EQ(effect.GetBalance(), 150);
    EXPECT_EQ(effect.GetDelay(), 10);
    EXPECT_EQ(effect.GetLevelA(), 1);
    EXPECT_EQ(effect.GetLevelB(), 2);
    EXPECT_EQ(effect.GetCountA(), 3);
    EXPECT_EQ(effect.GetTime(), 4);
    EXPECT_EQ(effect.GetLevelC(), 5);
    EXPECT_EQ(effect.GetCountB(), 6);
    EXPECT_EQ(effect.GetLevelD(), 7);
    EXPECT_EQ(effect.GetLevelE(), 8);
    EXPECT_EQ(effect.GetShortDelay(), 11);
    EXPECT_EQ(effect.GetFilter(1)->GetGainCode(), 260);
    EXPECT_EQ(effect.GetLPF()->GetFreq(), 9000);
    // The device frequency is already at its target, so a load leaves no stepwise approach still
    // to run.
    EXPECT_EQ(effect.GetLPF()->GetDeviceFreq(), 9000);
    EXPECT_FALSE(effect.LoadFromImage(nullptr));
}

TEST_F(EffectData, SettersMarkTheirGroupOnlyOnline) {
    struct Case {
        std::function<void(CEffect_Data&)> edit;
        int flag;  // 0 name, 1 group 1, 2 group 2
    };
    const std::vector<Case> cases = {
        {[](CEffect_Data& e) { e.SetName("E"); }, 0},
        {[](CEffect_Data& e) { e.SetBalance(1); }, 1},
        {[](CEffect_Data& e) { e.SetDelay(1); }, 1},
        {[](CEffect_Data& e) { e.SetLevelA(1); }, 1},
        {[](CEffect_Data& e) { e.SetLevelB(1); }, 1},
        {[](CEffect_Data& e) { e.SetCountA(1); }, 1},
        {[](CEffect_Data& e) { e.SetTime(1); }, 2},
        {[](CEffect_Data& e) { e.SetLevelC(1); }, 2},
        {[](CEffect_Data& e) { e.SetCountB(1); }, 2},
        {[](CEffect_Data& e) { e.SetLevelD(1); }, 2},
        {[](CEffect_Data& e) { e.SetLevelE(1); }, 2},
        {[](CEffect_Data& e) { e.SetShortDelay(1); }, 2},
        {[](CEffect_Data& e) { e.SetGroup1Unit(1); }, -1},
    };
    // Each edit gets a new object in both states, so a mark left by one setter cannot hide that
    // another sets none.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (int online : {0, 1}) {
            DeviceOnline = 0;  // built at start, offline
            CEffect_Data e;
            DeviceOnline = online;
            cases[i].edit(e);
            std::vector<int> want(3, 0);
            // Offline the expected vector stays all zero, and online exactly one entry becomes 1.
            // Flag -1 expects no mark in either state.
            if (cases[i].flag >= 0) want[static_cast<std::size_t>(cases[i].flag)] = online;
            EXPECT_EQ(
                (std::vector<int>{e.GetNameChanged(), e.GetGroup1Changed(), e.GetGroup2Changed()}),
                want)
                << "case " << i << " online " << online;
        }
    }
}

TEST_F(EffectData, SendersAddressTheProcessorUnitsWithTheirValues) {
    // These three bytes are gaps between the fields of group 1. Giving them distinct values proves
    // that they are sent as the image holds them.
    At(132) = 0x11;
    At(133) = 0x22;
    At(135) = 0x33;
    effect.SetBalance(150);
    effect.SetCountA(7);
    // The payload is bytes 14 to 21: 0x96 is the balance 150, followed by 84, 50, 68, two gap
    // bytes, count 7 and the last gap byte. Byte 22, 0x10, equals the XOR of bytes 4 to 21, so
    // changing a payload value here means changing it too.
    const std::vector<std::uint8_t> group1 = {0x89, 0x89, 0x89, 0xEE, 0xA1, 0x01, 0x00, 0x02,
                                              0x00, 0x09, 0x00, 0x00, 0x08, 0x00, 0x96, 0x54,
                                              0x32, 0x44, 0x11, 0x22, 0x07, 0x33, 0x10, 0xAA};
    const auto frame = effect.SendGroup1();
    ASSERT_TRUE(frame);
    EXPECT_EQ(Bytes(frame->Frame()), group1);

    struct Case {
        std::function<std::unique_ptr<CSendData>(CEffect_Data&)> send;
        int frameUnit;
        int imageUnit;
    };
    // The frame and the image number the units differently: the crossover is 8 in the frame but 15
    // in the image. For SendBand the first argument picks the band and its image unit, and the
    // second the processor unit, so band 1 can go out as unit 6.
    const std::vector<Case> cases = {
        {[](CEffect_Data& e) { return e.SendName(); }, 11, 18},
        {[](CEffect_Data& e) { return e.SendGroup2(); }, 10, 17},
        {[](CEffect_Data& e) { return e.SendCrossover(1); }, 8, 15},
        {[](CEffect_Data& e) { return e.SendBand(2, 2); }, 2, 2},
        {[](CEffect_Data& e) { return e.SendBand(1, 6); }, 6, 1},
    };
    // Only the low byte fits frame byte 8, which is why 0x100 has to arrive as 0.
    effect.SetChannel(0x100);  // low byte: 0
    for (const Case& c : cases) {
        const auto f = c.send(effect);
        ASSERT_TRUE(f) << c.frameUnit;
        EXPECT_EQ(f->Frame()[7], 2);
        EXPECT_EQ(f->Frame()[8], 0);
        EXPECT_EQ(f->Frame()[9], c.frameUnit);
        EXPECT_EQ(Bytes(f->Frame().subspan(14, 8)), ImageUnit(c.imageUnit)) << c.frameUnit;
    }
    // SetUp cleared the image and nothing here called WriteAllToImage, so the name can only be
    // present because the sender wrote its unit first.
    EXPECT_EQ(ImageUnit(18), (std::vector<std::uint8_t>{'E', 'f', 'f', 'e', 'c', 't', 0, 0}));
    EXPECT_EQ(effect.SendCrossover(0), nullptr);
    EXPECT_EQ(effect.SendBand(0, 8), nullptr);  // unit 8 of the processor is the crossover
    EXPECT_EQ(effect.SendBand(3, 3), nullptr);  // the high-pass has no band slot
}

TEST_F(EffectData, WholeBlockSendInTheProcessorsOrder) {
    std::fill(Image().begin(), Image().end(), 0x5C);
    const auto frame = effect.SendAll(3);
    ASSERT_TRUE(frame);
    // Twelve units of eight bytes make 96, and the frame adds 14 bytes before the payload and 2
    // after it.
    ASSERT_EQ(frame->GetLength(), 96 + 16);
    EXPECT_EQ(frame->Frame()[6], 3);
    EXPECT_EQ(frame->Frame()[7], 2);
    EXPECT_EQ(frame->Frame()[9], 0);
    // Image units 8 to 14 are skipped, so the crossover, the two groups and the name follow unit 7
    // directly and land in places 8 to 11, their processor numbers.
    const std::vector<int> order = {0, 1, 2, 3, 4, 5, 6, 7, 15, 16, 17, 18};
    for (std::size_t k = 0; k < order.size(); ++k) {
        EXPECT_EQ(Bytes(frame->Frame().subspan(14 + 8 * k, 8)), ImageUnit(order[k])) << k;
    }
    EXPECT_EQ(effect.SendAll(7), nullptr);
    EXPECT_EQ(effect.SendAll(-1), nullptr);
}

TEST_F(EffectData, ArchiveRoundTripWithoutLevelE) {
    effect.SetName("FX");
    effect.SetBalance(120);
    effect.SetShortDelay(33);
    effect.SetLevelE(77);
    effect.GetFilter(2)->SetGainCode(190);
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        ASSERT_TRUE(effect.Serialize(out, true));
    }
    // A QString is written as a 4-byte length and 2 bytes a character, so "FX" takes 8. Eleven
    // 4-byte values and five filters of 48 bytes bring the total to 292.
    EXPECT_EQ(data.size(), 4 + 2 * 2 + 11 * 4 + 5 * 48);

    CEffect_Data copy;
    QDataStream in(data);
    ASSERT_TRUE(copy.Serialize(in, false));
    EXPECT_EQ(copy.GetName(), "FX");
    EXPECT_EQ(copy.GetBalance(), 120);
    EXPECT_EQ(copy.GetShortDelay(), 33);
    EXPECT_EQ(copy.GetLevelE(), 50);  // not archived
    EXPECT_EQ(copy.GetFilter(2)->GetGainCode(), 190);

    CEffect_Data fresh;
    // Only 40 of the 292 bytes are there. The failed read must leave the object with its defaults,
    // not with the part that could be read.
    QDataStream part(data.left(40));
    EXPECT_FALSE(fresh.Serialize(part, false));
    EXPECT_EQ(fresh.GetName(), "Effect");
    EXPECT_EQ(fresh.GetBalance(), 20);
}

TEST_F(EffectData, WholeEqualiserOperations) {
    DeviceOnline = 1;
    effect.SetName("x");
    effect.SetTime(3);
    effect.GetFilter(0)->SetBandwidthCode(10);
    effect.ClearChanges(0);
    EXPECT_EQ(effect.GetNameChanged() + effect.GetGroup1Changed() + effect.GetGroup2Changed(), 0);
    EXPECT_EQ(MarkedFilters(), 0);
    // The argument is the value given to the marks, so 1 sets the three block marks and those of
    // the five filters.
    effect.ClearChanges(1);
    EXPECT_EQ(effect.GetNameChanged() + effect.GetGroup1Changed() + effect.GetGroup2Changed(), 3);
    EXPECT_EQ(MarkedFilters(), 5);
    effect.ClearChanges(0);

    effect.GetHPF()->SetFreq(80, 1);  // 20 -> 40 -> 80; the step that arrives clears the mark
    // This call has a side effect: it moves the device frequency one step and returns the mark as
    // it was before that step. The second call therefore still returns 1 although it reaches 80,
    // and removing a call would shift the later results.
    EXPECT_EQ(effect.IsCrossoverChanged(), 1);
    EXPECT_EQ(effect.IsCrossoverChanged(), 1);
    EXPECT_EQ(effect.GetHPF()->GetDeviceFreq(), 80);
    EXPECT_EQ(effect.IsCrossoverChanged(), 0);

    EXPECT_EQ(effect.IsEqFlat(), 1);
    effect.GetFilter(1)->SetGainCode(215);
    EXPECT_EQ(effect.IsEqFlat(), 0);
    // Bypassing makes the equaliser count as flat without losing the gain of 215, since lifting
    // the bypass makes it uneven again.
    effect.SetAllBandsBypass(1);
    EXPECT_EQ(effect.IsEqFlat(), 1);
    effect.SetAllBandsBypass(0);
    EXPECT_EQ(effect.IsEqFlat(), 0);
}

TEST_F(EffectData, CurveIsTheSummedResponse) {
    effect.SetPlotRect(platform::CRect(0, 0, 300, 120));
    // The plot starts at 0, 0, yet the points are shifted by 40 and 10: the margins are fixed and
    // do not come from the rectangle.
    const int zero = GainToPixel(0.0, 120) + 10;
    for (const auto& p : effect.GetCurvePoints()) ASSERT_EQ(p.y, zero);
    EXPECT_EQ(effect.GetCurvePoints()[240].x, FreqToPixel(20000, 300) + 40);
    effect.GetFilter(1)->SetGainCode(320);  // +12 dB at 1000 Hz
    // The gain was changed on the filter itself, so the summed curve is recomputed before it is
    // read.
    effect.UpdateCurve();
    EXPECT_EQ(effect.GetCurvePoints()[136].y, GainToPixel(12.0, 120) + 10);
}
