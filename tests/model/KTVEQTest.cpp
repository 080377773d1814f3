// Channel equalisers: the builders' filters, the summed curve and the band units.
#include "model/KTVEQ.h"

#include "model/Conversions.h"
#include "model/DeviceOnline.h"
#include "model/Tables.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <cstring>
#include <random>

namespace {

using platform::CRect;

struct Expect {
    int kind;
    int freq;
    int slope;
    int unit;
};

// Checks a freshly built equaliser filter by filter, in order. The size check is fatal because the
// loop indexes want by the filter number.
void ExpectFilters(const CKTVEQ& eq, const std::vector<Expect>& want) {
    ASSERT_EQ(eq.GetSize(), static_cast<int>(want.size()));
    for (int i = 0; i < eq.GetSize(); ++i) {
        const CFilter* f = eq.GetAt(i);
        EXPECT_EQ(f->GetKind(), want[i].kind) << i;
        EXPECT_EQ(f->GetFreq(), want[i].freq) << i;
        EXPECT_EQ(f->GetDeviceFreq(), want[i].freq) << i;
        EXPECT_EQ(f->GetSlope(), want[i].slope) << i;
        EXPECT_EQ(f->GetUnitIndex(), want[i].unit) << i;
        EXPECT_EQ(f->IsChanged(), 0) << i;
        // Kinds 0 to 2 are bands and carry the flag; the high-pass (3) and low-pass (4) do not.
        EXPECT_EQ(f->GetBandFlag(), f->GetKind() < CFilter::kHighPass ? 1 : 0) << i;
        for (double v : f->GetResponse()) ASSERT_EQ(v, 0.0) << i;  // everything starts flat
    }
}

// Copies the record into an array so that a comparison covers all eight bytes and not just the
// fields a test happens to name.
std::array<std::uint8_t, 8> Bytes(const BandRecord& r) {
    std::array<std::uint8_t, 8> b{};
    static_assert(sizeof(BandRecord) == 8);
    std::memcpy(b.data(), &r, 8);
    return b;
}

}  // namespace

// The builder's first argument is the last band's unit and the second the unit shared by both pass
// filters: 8 and 10 give units 0 to 8 for nine bands, then 10 twice. From 32 Hz on, each band lies
// about 1.64 times above the one before.
TEST(KTVEQ, MicrophoneEqualiser) {
    CKTVEQ eq;
    eq.BuildMicBands(8, 10, 20000);
    ExpectFilters(eq, {{1, 20, 0, 0},
                       {0, 32, 2, 1},
                       {0, 53, 2, 2},
                       {0, 87, 2, 3},
                       {0, 143, 2, 4},
                       {0, 235, 2, 5},
                       {0, 386, 2, 6},
                       {0, 632, 2, 7},
                       {2, 1035, 0, 8},
                       {3, 20, 0, 10},
                       {4, 20000, 0, 10}});
    for (CFilter* x : {eq.GetHpf(), eq.GetLpf()}) {
        EXPECT_EQ(x->GetFamily(), CFilter::kBessel);
        EXPECT_EQ(x->GetSlopeText(), "12dB/Oct");
    }
    EXPECT_EQ(eq.GetAt(0)->GetShelfSlopeText(), "6dB/Oct");
}

TEST(KTVEQ, OutputEqualiser) {
    CKTVEQ eq;
    eq.BuildOutputBands(30, 32, 11, 20, 20000);
    std::vector<Expect> want;
    // 30 as the last unit means 31 bands, one for each ISO frequency used.
    for (int i = 0; i < 31; ++i)
        want.push_back({0, IsoBandFrequencies[static_cast<std::size_t>(i)], 2, i});
    want.push_back({3, 20, 2, 32});
    want.push_back({4, 20000, 2, 32});
    ExpectFilters(eq, want);
    EXPECT_EQ(eq.GetHpf()->GetFamily(), CFilter::kLinkwitzRiley);
    EXPECT_EQ(eq.GetHpf()->GetSlopeText(), "24dB/Oct");
    // The high-pass takes the drag mode passed to the builder and the low-pass the next number.
    EXPECT_EQ(eq.GetHpf()->GetDragMode(), 11);
    EXPECT_EQ(eq.GetLpf()->GetDragMode(), 12);
}

TEST(KTVEQ, MusicInputAndEffectEqualisers) {
    CKTVEQ in;
    in.BuildInputBands(30, 32, 20000);
    ASSERT_EQ(in.GetSize(), 33);
    // The music input bands do not rise steadily: band 14 is already at 20000 Hz and band 15
    // starts again at 630 Hz. Code that walks them must not take them as sorted.
    EXPECT_EQ(in.GetAt(14)->GetFreq(), 20000);
    EXPECT_EQ(in.GetAt(15)->GetFreq(), 630);  // again from the ISO table
    EXPECT_EQ(in.GetAt(30)->GetFreq(), 20000);
    EXPECT_EQ(in.GetHpf()->GetUnitIndex(), 32);

    CKTVEQ fx;
    fx.BuildEffectBands(2, 8, 20000);
    ExpectFilters(
        fx, {{0, 100, 2, 0}, {0, 1000, 2, 1}, {0, 10000, 2, 2}, {3, 20, 2, 8}, {4, 20000, 2, 8}});
    EXPECT_EQ(fx.GetLpf()->GetDragMode(), 8);
    EXPECT_EQ(fx.GetLpf()->GetSlopeText(), "");  // two slopes, slope 2: computed as 24 dB/oct
    // The two-slope code 2 computes the 24 dB/oct Bessel set: the same as slope 1.
    CFilter* lpf = fx.GetLpf();
    lpf->SetFreq(1000, 0);
    // A copy, not a reference, so it keeps the old curve when the slope changes on the next line.
    const auto slope2 = lpf->GetResponse();
    lpf->SetSlope(1, 0);
    EXPECT_EQ(lpf->GetResponse(), slope2);
    // Grid point 136 lies at about 1000 Hz, the filter's own corner, hence a level close to -3 dB.
    EXPECT_NEAR(lpf->GetResponse(136), -2.962, 0.001);
}

TEST(KTVEQ, PackBand) {
    CKTVEQ eq;
    eq.BuildOutputBands(30, 32, 9, 20, 20000);
    CFilter* band = eq.GetAt(17);
    ASSERT_EQ(band->GetFreq(), 1000);
    // Gain codes count tenths of a dB from 200, so 250 is (250 - 200) / 10 = +5.0 dB. The record
    // holds the code plus 400, here 650, and 600 stands for 0 dB.
    band->SetGainCode(250);  // +5.0 dB
    const BandRecord& r = eq.PackBand(17);
    EXPECT_EQ(r.frequency.get(), 1000);
    EXPECT_EQ(r.gain.get(), 650);
    EXPECT_EQ(r.qCode.get(), 52);
    EXPECT_EQ(r.slope, 2);
    EXPECT_EQ(r.kind, 0);
    // A band that is switched off is packed with 0 dB, 600, in place of its own 650.
    band->SetOff(1);
    EXPECT_EQ(eq.PackBand(17).gain.get(), 600);
    EXPECT_EQ(eq.PackBand(99).gain.get(), 0);  // no such filter: an empty unit
}

TEST(KTVEQ, UnpackThenPackRoundTrips) {
    DeviceOnline = 1;  // the setters mark; the unpacking ends with the flag cleared
    CKTVEQ eq;
    eq.BuildOutputBands(30, 32, 9, 20, 20000);
    // A fixed seed makes a failing trial number repeatable.
    std::mt19937 rng(7);
    for (int trial = 0; trial < 300; ++trial) {
        BandRecord in{};
        // Only the 31 bands are drawn; the pass filters at 31 and 32 are left out.
        const int n = static_cast<int>(rng() % 31);
        in.frequency.set(static_cast<std::uint16_t>(20 + rng() % 19981));
        const int gainCode = static_cast<int>(rng() % 401);
        // Codes 0 to 400, -20 to +20 dB, become 400 to 800 in the record.
        in.gain.set(static_cast<std::uint16_t>(gainCode == 200 ? 600 : gainCode + 400));
        in.qCode.set(static_cast<std::uint16_t>(rng() % 296));
        in.kind = static_cast<std::uint8_t>(rng() % 3);
        // Peaking bands keep slope 2, as the builders set it; the other two band kinds get 0 or 1.
        in.slope = static_cast<std::uint8_t>(in.kind == 0 ? 2 : rng() % 2);
        ASSERT_TRUE(eq.UnpackBand(in, n));
        EXPECT_EQ(eq.GetAt(n)->IsChanged(), 0);
        EXPECT_EQ(Bytes(eq.PackBand(n)), Bytes(in)) << trial;
    }
    // An odd device frequency from the processor comes back unchanged too.
    BandRecord odd{};
    // 40000 is above the 20000 Hz limit and would read as -25536 in a signed 16-bit number, yet
    // the same bytes must come back.
    odd.frequency.set(40000);
    odd.gain.set(600);
    odd.qCode.set(52);
    ASSERT_TRUE(eq.UnpackBand(odd, 3));
    EXPECT_EQ(Bytes(eq.PackBand(3)), Bytes(odd));
    // The equaliser holds filters 0 to 32, so 33 is the first index refused.
    EXPECT_FALSE(eq.UnpackBand(odd, 33));
    DeviceOnline = 0;
}

// Unpacking computes the response once, at the end; it must be the response the same values give
// when set one by one.
TEST(KTVEQ, UnpackedBandHasTheResponseOfItsValues) {
    CKTVEQ eq;
    eq.BuildOutputBands(30, 32, 9, 20, 20000);
    std::mt19937 rng(11);
    for (int trial = 0; trial < 40; ++trial) {
        BandRecord in{};
        in.frequency.set(static_cast<std::uint16_t>(20 + rng() % 19981));
        in.gain.set(static_cast<std::uint16_t>(400 + rng() % 401));
        in.qCode.set(static_cast<std::uint16_t>(rng() % 296));
        in.kind = static_cast<std::uint8_t>(rng() % 3);
        in.slope = static_cast<std::uint8_t>(in.kind == 0 ? 2 : rng() % 2);
        ASSERT_TRUE(eq.UnpackBand(in, 5));

        // The reference filter gets the same values through the ordinary setters. Taking 400 off
        // the record's gain gives back the gain code, so 600 becomes 200.
        CFilter one;
        one.SetGainCode(in.gain.getSigned() - 400);
        one.SetBandwidthCode(in.qCode.getSigned());
        one.SetSlope(in.slope, 0);
        one.SetKind(in.kind);
        one.SetFreq(in.frequency.getSigned(), 0);
        // The doubles are compared exactly, since both ways must end in the same calculation and
        // not just a similar curve.
        EXPECT_EQ(eq.GetAt(5)->GetResponse(), one.GetResponse()) << trial;
    }

    // Held, the setters leave the response; the last release computes it.
    CFilter f;
    f.SetGainCode(100);
    const auto before = f.GetResponse();
    // Holds are counted: after two of them the first release still leaves the old response, and
    // only the second computes the new one.
    f.HoldResponse();
    f.HoldResponse();
    f.SetGainCode(300);
    f.SetFreq(200, 0);
    f.ReleaseResponse();
    EXPECT_EQ(f.GetResponse(), before);
    f.ReleaseResponse();
    EXPECT_NE(f.GetResponse(), before);
    f.ReleaseResponse();  // one release too many changes nothing
    // Never held, so a match shows that holding changes when the response is computed and not what
    // it is.
    CFilter g;
    g.SetGainCode(300);
    g.SetFreq(200, 0);
    EXPECT_EQ(f.GetResponse(), g.GetResponse());
}

TEST(KTVEQ, SummedCurve) {
    CKTVEQ eq;
    eq.BuildOutputBands(30, 32, 9, 20, 20000);
    // Left 40, top 10, right 640, bottom 250: the plot is 600 wide and 240 high. Points are in
    // window coordinates, which is why 40 and 10 are added to the expected pixels.
    const CRect plot(40, 10, 640, 250);
    eq.SetPlotRect(plot);
    eq.UpdateCurve();
    for (const auto& p : eq.GetCurvePoints()) ASSERT_EQ(p.y, GainToPixel(0.0, 240) + 10);
    EXPECT_EQ(eq.GetCurvePoints()[136].x, FreqToPixel(1000.0, 600) + 40);
    EXPECT_EQ(eq.GetAt(0)->GetPlotHeight(), 240);

    eq.GetAt(17)->SetGainCode(300);  // +10 dB at 1000 Hz
    eq.GetAt(18)->SetGainCode(250);  // +5 dB at 1250 Hz
    eq.GetHpf()->SetFreq(100, 0);
    eq.GetLpf()->SetFreq(5000, 0);
    eq.UpdateCurve();
    for (int i = 0; i < 241; ++i) {
        // Responses are in dB, so filters in series add up. The sum is taken first and then turned
        // into a pixel, because adding pixels would count the offset of the 0 dB line once per
        // filter.
        double sum = 0.0;
        for (int n = 0; n < eq.GetSize(); ++n) sum += eq.GetAt(n)->GetResponse(i);
        ASSERT_EQ(eq.GetCurvePoints()[i].y, GainToPixel(sum, 240) + 10) << i;
        ASSERT_FLOAT_EQ(eq.GetCurvePointsF()[i].y, static_cast<float>(GainToPixelF(sum, 240) + 10));
    }
    // Puts the curve of this one filter into the same points, replacing the sum. At 1000 Hz that
    // leaves the band's own +10 dB without its neighbour or the pass filters.
    eq.UpdateCurveOf(17);
    EXPECT_EQ(eq.GetCurvePoints()[136].y, GainToPixel(10.0, 240) + 10);
}

// Copying goes by position and takes kind, gain, frequency and slope along, but not the drag mode,
// which belongs to the target.
TEST(KTVEQ, CopyFrom) {
    CKTVEQ a;
    a.BuildOutputBands(30, 32, 9, 20, 20000);
    CKTVEQ b;
    b.BuildOutputBands(30, 32, 11, 20, 20000);
    a.GetAt(4)->SetGainCode(260);
    a.GetHpf()->SetFreq(80, 0);
    a.GetHpf()->SetSlope(6, 0);
    b.CopyFrom(a);
    EXPECT_EQ(b.GetAt(4)->GetGainCode(), 260);
    EXPECT_EQ(b.GetHpf()->GetFreq(), 80);
    EXPECT_EQ(b.GetHpf()->GetSlope(), 6);
    EXPECT_EQ(b.GetHpf()->GetDragMode(), 11);  // the drag mode stays
    EXPECT_EQ(b.GetHpf()->GetResponse(), a.GetHpf()->GetResponse());

    CKTVEQ small;  // a shorter equaliser copies what both hold and nothing more
    small.BuildEffectBands(2, 8, 20000);
    // Five filters receive the first five of 33. Position 4 was the low-pass and is now a peaking
    // band with gain code 260.
    small.CopyFrom(a);
    EXPECT_EQ(small.GetSize(), 5);
    EXPECT_EQ(small.GetAt(4)->GetKind(), CFilter::kPeaking);
    EXPECT_EQ(small.GetAt(4)->GetGainCode(), 260);
    CKTVEQ fx;
    fx.BuildEffectBands(2, 8, 20000);
    // The other way round only positions 0 to 4 are overwritten, so 4 turns into a low-pass and 5
    // stays the peaking band it was.
    a.CopyFrom(fx);
    EXPECT_EQ(a.GetAt(4)->GetKind(), CFilter::kLowPass);
    EXPECT_EQ(a.GetAt(5)->GetKind(), CFilter::kPeaking);
}

TEST(KTVEQ, ArchiveRoundTripAndShortArchive) {
    CKTVEQ a;
    a.BuildOutputBands(30, 32, 9, 20, 20000);
    a.GetAt(3)->SetGainCode(271);
    a.GetAt(3)->SetBandwidthCode(120);
    a.GetHpf()->SetFreq(90, 0);
    a.GetHpf()->SetFamily(2, 0);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        ASSERT_TRUE(a.Serialize(out, true));
    }
    // That is 1584 bytes with no room for a header or a count, so the reader relies on its own
    // number of filters.
    ASSERT_EQ(bytes.size(), 33 * 48);  // eight 32-bit integers and two doubles each
    // kind, target and device frequency of band 0: 0, 20, 20, little-endian
    EXPECT_EQ(bytes.left(12), QByteArray::fromHex("000000001400000014000000"));

    CKTVEQ b;
    b.BuildOutputBands(30, 32, 11, 20, 20000);
    {
        // Only the last filter is incomplete, yet band 3, whose bytes are all there, must keep its
        // built gain of 200. A load therefore has to read everything before it changes a filter.
        QByteArray shortBytes = bytes.left(bytes.size() - 1);
        QDataStream in(&shortBytes, QIODevice::ReadOnly);
        EXPECT_FALSE(b.Serialize(in, false));
        EXPECT_EQ(b.GetAt(3)->GetGainCode(), 200);  // nothing half loaded
    }
    QDataStream in(&bytes, QIODevice::ReadOnly);
    ASSERT_TRUE(b.Serialize(in, false));
    EXPECT_EQ(b.GetAt(3)->GetGainCode(), 271);
    EXPECT_EQ(b.GetAt(3)->GetQCode(), 120);
    EXPECT_EQ(b.GetHpf()->GetFreq(), 90);
    // The curve must match as well as the values, so a loaded filter can be drawn without setting
    // it again.
    EXPECT_EQ(b.GetHpf()->GetResponse(), a.GetHpf()->GetResponse());
    // Still the mode b was built with, although a was built with 9: loading leaves the drag mode
    // alone.
    EXPECT_EQ(b.GetHpf()->GetDragMode(), 11);
}
