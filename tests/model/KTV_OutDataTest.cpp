/*
 * Checks one output channel by editing, loading or archiving it and comparing its getters, change
 * marks, bytes in CurrentImage and device frames with fixed expectations. An edit changes the
 * channel and, while DeviceOnline is 1, marks the unit of eight bytes it belongs to; a packer then
 * writes that unit into CurrentImage and, when asked to send, returns a frame. Loading runs the
 * other way, from a 296-byte block into the channel, and leaves no marks. DeviceOnline, ChineseUi,
 * CurrentImage and the link group table are process-wide, so the fixture resets them around each
 * test. Access to the image and to the marks is meant to happen under ModelMutex.
 */
#include "model/KTV_OutData.h"

#include "model/Conversions.h"
#include "model/DefaultOutputRecords.h"
#include "model/DeviceFrame.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/LinkGroupTable.h"
#include "model/ParameterImage.h"
#include "model/Tables.h"

#include <QBuffer>
#include <QDataStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A packer that returns null becomes an empty vector, so a following at() throws and fails the
// test instead of reading through a null pointer. The bytes are copied because the frame is
// usually a temporary that dies at the end of the caller's expression.
std::vector<std::uint8_t> FrameOf(const std::unique_ptr<CSendData>& item) {
    if (!item) return {};
    return {item->GetData(), item->GetData() + item->GetLength()};
}

// Spaces are skipped and digits are taken two at a time, so "98 08" gives 0x98 and 0x08. Digits
// must come in pairs: a lone last digit would move the pointer past the terminating zero. Text
// that is not hexadecimal makes std::stoi throw.
std::vector<std::uint8_t> Hex(const char* text) {
    std::vector<std::uint8_t> bytes;
    for (const char* p = text; *p != '\0';) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return bytes;
}

// Returns a copy, so the bytes stay comparable after the block itself changes.
std::vector<std::uint8_t> BytesOf(const OutputBlock& block) {
    const auto bytes = RecordBytes(block);
    return {bytes.begin(), bytes.end()};
}

// Eight outputs as the output route sets them up, registered in the link group table.
class OutDataTest : public ::testing::Test {
protected:
    // Also called by hand between the cases of one test, so it has to rebuild everything from any
    // state: the globals go back to zero, the image is cleared, and fresh channels replace the old
    // ones.
    void SetUp() override {
        DeviceOnline = 0;
        ChineseUi = 0;
        {
            std::lock_guard lock(ModelMutex());
            CurrentImage = PresetImage{};
        }
        std::array<CKTV_OutData*, OutputBlockCount> pointers{};
        for (int i = 0; i < OutputBlockCount; ++i) {
            out[i] = std::make_unique<CKTV_OutData>();
            out[i]->BuildEq(9);
            out[i]->SetChannelIndex(i);
            pointers[static_cast<std::size_t>(i)] = out[i].get();
        }
        // Registered last, once all eight channels exist, because the table receives raw pointers.
        // Limiter edits find the other members of a group through it.
        ResetLinkGroupTable(pointers);
    }
    // Runs while the channels are still alive. The table is given null pointers here because the
    // channels are destroyed with the fixture, or replaced by the next SetUp, and their old
    // addresses must not stay behind.
    void TearDown() override {
        std::array<CKTV_OutData*, OutputBlockCount> none{};
        ResetLinkGroupTable(none);
        SetLinkGroupReader(nullptr);
        DeviceOnline = 0;
        ChineseUi = 0;
    }

    // Output numbers count from 0, and outputs given the same group number form one group. The
    // numbers go straight into the table, so linking copies no settings between the channels by
    // itself.
    static void Link(std::initializer_list<int> outputs, int group) {
        std::lock_guard lock(ModelMutex());
        for (int o : outputs) LinkGroupTable.group[static_cast<std::size_t>(o)] = group;
    }

    // Sole owner of the channels; the link group table only borrows their addresses.
    std::unique_ptr<CKTV_OutData> out[OutputBlockCount];
};

// Which units of a channel are marked.
struct Marks {
    // All fields start at 0, so Marks{} stands for "nothing marked" and an expected value needs to
    // name only the units that should be marked.
    int name = 0, main = 0, limiter = 0, mix1 = 0, mix2 = 0, systemPage = 0;
    int hpf = 0, lpf = 0;
    int bands = 0;  // number of marked bands
    // Compares all fields, so a stray mark in a unit that a test does not mention fails it too.
    bool operator==(const Marks&) const = default;
};

// Reads the marks under one hold of the mutex, which gives a consistent picture. The channel must
// have its equaliser built, because both crossover filters and the bands are used without a null
// check.
Marks MarksOf(const CKTV_OutData& o) {
    std::lock_guard lock(ModelMutex());
    Marks m;
    m.name = o.IsNameChanged();
    m.main = o.IsMainChanged();
    m.limiter = o.IsLimiterChanged();
    m.mix1 = o.IsMix1Changed();
    m.mix2 = o.IsMix2Changed();
    m.systemPage = o.IsSystemPageChanged();
    m.hpf = o.GetHpf()->IsChanged();
    m.lpf = o.GetLpf()->IsChanged();
    // Adds up the flags as a count, which works as long as each band reports 0 or 1.
    for (int n = 0; n < CKTV_OutData::kBandCount; ++n) m.bands += o.GetBand(n)->IsChanged();
    return m;
}

// GoogleTest picks this up to print both sides of a failed comparison by unit name instead of as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Marks& m) {
    return os << "name " << m.name << " main " << m.main << " limiter " << m.limiter << " mix1 "
              << m.mix1 << " mix2 " << m.mix2 << " system " << m.systemPage << " hpf " << m.hpf
              << " lpf " << m.lpf << " bands " << m.bands;
}

// ---------------------------------------------------------------------------------------------
// Construction

TEST_F(OutDataTest, ANewChannelHoldsTheDefaults) {
    const CKTV_OutData& o = *out[3];
    EXPECT_EQ(o.GetLevel(), 600);
    EXPECT_EQ(o.GetOn(), 1);
    EXPECT_EQ(o.GetPolarity(), 0);
    EXPECT_EQ(o.GetDelay(), 0);
    EXPECT_EQ(o.GetEqBypass(), 0);
    EXPECT_EQ(o.GetLimitThreshold(), 420);
    EXPECT_EQ(o.GetLimitAttack(), 20);
    EXPECT_EQ(o.GetLimitRelease(), 20);
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(o.GetMixIn(k), 100) << k;
    // Mix inputs are numbered 1 to 16; the numbers just outside read as 0 rather than reaching a
    // neighbouring field.
    EXPECT_EQ(o.GetMixIn(0), 0);
    EXPECT_EQ(o.GetMixIn(17), 0);
    // 31 bands at positions 0 to 30, then the high-pass at 31 and the low-pass at 32. These are
    // positions in the filter list, not unit numbers: unit 31 is the main unit and unit 32 holds
    // both crossover filters.
    EXPECT_EQ(o.GetFilterCount(), 33);
    EXPECT_EQ(o.GetHpfIndex(), 31);
    EXPECT_EQ(o.GetLpfIndex(), 32);
    EXPECT_EQ(o.GetHpf()->GetKind(), CFilter::kHighPass);
    EXPECT_EQ(o.GetHpf()->GetFreq(), 20);
    EXPECT_EQ(o.GetHpf()->GetDragMode(), 9);
    EXPECT_EQ(o.GetLpf()->GetKind(), CFilter::kLowPass);
    EXPECT_EQ(o.GetLpf()->GetFreq(), 20000);
    for (int n = 0; n < 31; ++n) EXPECT_EQ(o.GetBand(n)->GetFreq(), IsoBandFrequencies[n]);
    // GetBand covers the 31 bands only. Position 31 exists in the filter list, as the high-pass,
    // but is refused here.
    EXPECT_EQ(o.GetBand(31), nullptr);
    EXPECT_EQ(o.GetBand(-1), nullptr);
    EXPECT_EQ(MarksOf(o), Marks{});
    EXPECT_EQ(o.GetMainUnitIndex(), 31);
    EXPECT_EQ(o.GetLimiterUnitIndex(), 35);
    EXPECT_EQ(o.GetNameUnitIndex(), 36);
}

// A channel whose equaliser was never built has no filters; nothing reaches past them.
TEST(OutDataUnbuilt, OperationsOnAnEmptyEqualiserAreHarmless) {
    CKTV_OutData o;
    o.SetChannelIndex(0);
    EXPECT_EQ(o.GetHpf(), nullptr);
    EXPECT_EQ(o.GetBand(0), nullptr);
    o.ApplySpeakerType(1);
    o.SetSpeakerType(7);
    o.SetEqBypass(1);
    o.SetCrossoverFromRecord(HpfLpfPair{});
    // With no filters there is nothing to carry a crossover mark.
    EXPECT_EQ(o.IsCrossoverChanged(), 0);
    OutputBlock block{};
    o.LoadFromImage(block);
    o.WriteAllToImage();
    // A frame is still produced, since the unit exists in the image even when no filter supplies
    // values for it.
    EXPECT_NE(o.WriteCrossoverUnitFinal(), nullptr);
    // No filter bends the response, so an empty equaliser counts as flat.
    EXPECT_EQ(o.IsEqFlat(), 1);
}

// ---------------------------------------------------------------------------------------------
// Setters and marks

struct EditCase {
    // The second channel serves as the source of a copy and as a witness that an edit stays within
    // its own output. The expected marks apply to the online run; offline the expectation is no
    // marks at all.
    const char* name;
    std::function<void(CKTV_OutData&, CKTV_OutData&)> edit;  // (channel, another channel)
    Marks online;
};

TEST_F(OutDataTest, EachSetterMarksExactlyItsUnitAndOnlyWhileOnline) {
    // Level, delay, on, polarity, bypass and speaker type share the main unit. SetSpeakerType
    // stores the type without a mark, so a later ApplySpeakerType of the same type finds that byte
    // unchanged and marks just the two filters, whose crossover values do change.
    const std::vector<EditCase> cases = {
        {"level", [](auto& o, auto&) { o.SetLevel(300); }, {.main = 1}},
        {"level zero", [](auto& o, auto&) { o.SetLevelZero(1); }, {.main = 1}},
        {"delay", [](auto& o, auto&) { o.SetDelay(48); }, {.main = 1}},
        {"on", [](auto& o, auto&) { o.SetOn(0); }, {.main = 1}},
        {"polarity", [](auto& o, auto&) { o.SetPolarity(1); }, {.main = 1}},
        {"eq bypass", [](auto& o, auto&) { o.SetEqBypass(1); }, {.main = 1}},
        {"speaker type", [](auto& o, auto&) { o.SetSpeakerType(3); }, {}},
        {"apply speaker type",
         [](auto& o, auto&) { o.ApplySpeakerType(2); },
         {.main = 1, .hpf = 1, .lpf = 1}},
        {"apply the speaker type held",
         [](auto& o, auto&) { o.SetSpeakerType(2), o.ApplySpeakerType(2); },
         {.hpf = 1, .lpf = 1}},
        {"mix 3", [](auto& o, auto&) { o.SetMixIn3(50); }, {.mix1 = 1}},
        {"mix 8", [](auto& o, auto&) { o.SetMixIn8(0); }, {.mix1 = 1}},
        {"mix 9", [](auto& o, auto&) { o.SetMixIn9(1); }, {.mix2 = 1}},
        {"mix 16", [](auto& o, auto&) { o.SetMixIn16(99); }, {.mix2 = 1}},
        {"threshold", [](auto& o, auto&) { o.SetLimitThreshold(300); }, {.limiter = 1}},
        {"attack", [](auto& o, auto&) { o.SetLimitAttack(30); }, {.limiter = 1}},
        {"release", [](auto& o, auto&) { o.SetLimitRelease(3); }, {.limiter = 1}},
        {"name", [](auto& o, auto&) { o.SetName("Rear"); }, {.name = 1}},
        {"left source", [](auto& o, auto&) { o.SetLeftSourceOff(1); }, {.systemPage = 1}},
        {"right source", [](auto& o, auto&) { o.SetRightSourceOff(0); }, {.systemPage = 1}},
        {"compressor", [](auto& o, auto&) { o.SetCompThreshold(5), o.SetCompRatio(3); }, {}},
        {"all bypass", [](auto& o, auto&) { o.SetAllBandsBypass(1); }, {}},
        {"crossover record",
         [](auto& o, auto&) {
             // A crossover taken from a record is treated as state being set, not as an edit, so
             // even online it leaves both filters unmarked.
             HpfLpfPair p{};
             p.hpfFrequency.set(100);
             p.lpfFrequency.set(5000);
             o.SetCrossoverFromRecord(p);
         },
         {}},
        {"copy eq and level",
         [](auto& o, auto& other) {
             // The source is edited while online and so gathers marks of its own. They are cleared
             // before the copy, or the check that the other output stays unmarked would fail.
             other.GetBand(4)->SetGainCode(260);
             other.SetLevel(100);
             other.ClearChanges(0);
             o.CopyEqAndLevelFrom(other);
         },
         {}},
    };
    for (int online = 0; online <= 1; ++online) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (online ? " online" : " offline"));
            SetUp();
            // Has to follow SetUp, which puts the flag back to 0.
            DeviceOnline = online;
            // The channels are looked up afresh for each case, because SetUp has just replaced
            // them and a reference kept from an earlier case would dangle.
            c.edit(*out[2], *out[5]);
            EXPECT_EQ(MarksOf(*out[2]), online ? c.online : Marks{});
            EXPECT_EQ(MarksOf(*out[5]), Marks{});  // nothing reaches an unlinked output
            TearDown();
        }
    }
}

TEST_F(OutDataTest, MixAndLimiterSettersOfTheStoredValueMarkNothing) {
    // Online on purpose: offline no setter marks anything, and the test would pass without showing
    // that equal values are filtered out.
    DeviceOnline = 1;
    CKTV_OutData& o = *out[1];
    o.SetMixIn3(100);
    o.SetMixIn14(100);
    o.SetLimitThreshold(420);
    o.SetLimitAttack(20);
    o.SetLimitRelease(20);
    EXPECT_EQ(MarksOf(o), Marks{});
    o.SetMixIn3(356);  // only the low byte is a level: 100 again
    EXPECT_EQ(MarksOf(o), Marks{});
    // Input numbers outside 1 to 16 are dropped without storing or marking.
    o.SetMixIn(0, 5);
    o.SetMixIn(17, 5);
    EXPECT_EQ(MarksOf(o), Marks{});
}

TEST_F(OutDataTest, LevelZeroFlagFollowsTheLevelAndZeroesUnit31) {
    CKTV_OutData& o = *out[0];
    // A level of 0 also raises the level zero flag, and a later level above 0 drops it again.
    o.SetLevel(0);
    EXPECT_EQ(o.GetLevel(), 0);
    EXPECT_EQ(o.GetLevelZero(), 1);
    // Passing false updates CurrentImage without building a frame, which is enough to see the
    // packed value.
    o.WriteMainUnit(false);
    EXPECT_EQ(CurrentImage.outputs[0].level.get(), 0);
    o.SetLevel(300);
    EXPECT_EQ(o.GetLevelZero(), 0);
    EXPECT_EQ(o.GetLevel(), 300);

    // The flag alone silences the unit while the channel keeps its level.
    o.SetLevelZero(1);
    // While the flag is set the getter and the packed unit both report 0, but the stored 300 is
    // kept underneath and comes back once the flag is cleared.
    EXPECT_EQ(o.GetLevel(), 0);
    o.WriteMainUnit(false);
    EXPECT_EQ(CurrentImage.outputs[0].level.get(), 0);
    EXPECT_EQ(o.GetLevelText(), "-60.0dB");
    o.SetLevelZero(0);
    EXPECT_EQ(o.GetLevel(), 300);
    o.WriteMainUnit(false);
    EXPECT_EQ(CurrentImage.outputs[0].level.get(), 300);
}

TEST_F(OutDataTest, EqBypassReachesTheBandsButNotTheCrossovers) {
    CKTV_OutData& o = *out[0];
    o.SetEqBypass(1);
    // The channel's bypass is handed down to each of the 31 bands as its extra value, so changing
    // the bypass has to update the bands as well as the channel's own field.
    for (int n = 0; n < 31; ++n) EXPECT_EQ(o.GetBand(n)->GetExtra(), 1) << n;
    EXPECT_EQ(o.GetHpf()->GetExtra(), 0);
    EXPECT_EQ(o.GetLpf()->GetExtra(), 0);
    o.SetEqBypass(0);
    EXPECT_EQ(o.GetBand(30)->GetExtra(), 0);
}

TEST_F(OutDataTest, AllBandsBypassAndFlatness) {
    CKTV_OutData& o = *out[0];
    EXPECT_EQ(o.IsEqFlat(), 1);
    // Gain codes count tenths of a decibel from 200, so 230 is (230 - 200) / 10 = +3 dB and 200 is
    // flat.
    o.GetBand(10)->SetGainCode(230);  // +3 dB
    EXPECT_EQ(o.IsEqFlat(), 0);
    o.SetAllBandsBypass(1);
    // A bypassed filter does not shape the sound, so the equaliser counts as flat although band 10
    // still holds its +3 dB.
    EXPECT_EQ(o.IsEqFlat(), 1);
    EXPECT_EQ(o.GetBand(10)->GetBypass(), 1);
    o.SetAllBandsBypass(0);  // each filter gets back what it had
    EXPECT_EQ(o.GetBand(10)->GetBypass(), 0);
    EXPECT_EQ(o.IsEqFlat(), 0);
}

TEST_F(OutDataTest, CopyEqAndLevelTakesFiltersLevelAndBypass) {
    CKTV_OutData& a = *out[0];
    CKTV_OutData& b = *out[1];
    a.GetBand(4)->SetGainCode(260);
    a.GetHpf()->SetFreq(120, 0);
    // Level 0 is chosen because it must carry the level zero flag across along with the number.
    a.SetLevel(0);
    a.SetEqBypass(1);
    a.SetDelay(77);
    b.CopyEqAndLevelFrom(a);
    EXPECT_EQ(b.GetBand(4)->GetGainCode(), 260);
    EXPECT_EQ(b.GetHpf()->GetFreq(), 120);
    // The device frequency matches the target after the copy, so no octave steps are left to run
    // on the receiving channel.
    EXPECT_EQ(b.GetHpf()->GetDeviceFreq(), 120);
    EXPECT_EQ(b.GetLevel(), 0);
    EXPECT_EQ(b.GetLevelZero(), 1);
    EXPECT_EQ(b.GetEqBypass(), 1);
    // The copied bypass must also arrive in the bands, not just in the channel's own field.
    EXPECT_EQ(b.GetBand(7)->GetExtra(), 1);
    EXPECT_EQ(b.GetDelay(), 0);  // only equaliser and level travel
    EXPECT_EQ(b.GetHpf()->GetDragMode(), 9);
}

// ---------------------------------------------------------------------------------------------
// Speaker types

struct CrossoverExpectation {
    // Frequencies are in hertz. Family and slope are the codes stored after each frequency in the
    // crossover unit; family 2 with slope 0 is a Bessel filter at 12 dB per octave.
    int hpfHz, hpfFamily, hpfSlope, lpfHz, lpfFamily, lpfSlope;
};

// Valid for types 0 to 24 only. A larger or negative type would fall into the default branch here,
// whereas the channel keeps its present crossover for such a type.
CrossoverExpectation ExpectedCrossover(int type) {
    switch (type) {
        case 1:
        case 7:
            return {2200, 0, 0, 20000, 0, 0};
        case 2:
        case 8:
            return {600, 2, 2, 1500, 2, 5};
        case 3:
        case 9:
        case 14:
        case 17:
        case 20:
            return {20, 2, 2, 500, 2, 5};
        case 4:
        case 10:
            return {600, 2, 2, 20000, 2, 2};
        case 5:
        case 11:
            return {20, 2, 2, 1600, 2, 2};
        case 13:
        case 16:
        case 19:
            return {2200, 2, 0, 20000, 2, 0};
        case 22:
        case 23:
        case 24:
            return {20, 2, 2, 150, 2, 2};
        default:  // 0, 6, 12, 15, 18, 21
            return {20, 2, 2, 20000, 2, 2};
    }
}

TEST_F(OutDataTest, ApplySpeakerTypeSetsTheCrossoverOfEveryPosition) {
    CKTV_OutData& o = *out[4];
    // One channel walks through the types in order, so a type that failed to set one of its values
    // would show what the previous type left. From 7 to 8, for example, both families must change
    // from 0 to 2.
    for (int type = 0; type <= 24; ++type) {
        SCOPED_TRACE(type);
        o.ApplySpeakerType(type);
        const auto e = ExpectedCrossover(type);
        const CFilter& hpf = *o.GetHpf();
        const CFilter& lpf = *o.GetLpf();
        EXPECT_EQ(o.GetSpeakerType(), type);
        EXPECT_EQ(hpf.GetFreq(), e.hpfHz);
        EXPECT_EQ(hpf.GetFamily(), e.hpfFamily);
        EXPECT_EQ(hpf.GetSlope(), e.hpfSlope);
        EXPECT_EQ(lpf.GetFreq(), e.lpfHz);
        EXPECT_EQ(lpf.GetFamily(), e.lpfFamily);
        EXPECT_EQ(lpf.GetSlope(), e.lpfSlope);
        // The types with a 2200 Hz high-pass get drag mode 11, the others 12.
        const bool tweeter = type == 1 || type == 7 || type == 13 || type == 16 || type == 19;
        EXPECT_EQ(hpf.GetDragMode(), tweeter ? 11 : 12);
        // The speaker type changes on most passes, yet the main unit stays unmarked because the
        // device is offline.
        EXPECT_EQ(o.IsMainChanged(), 0);
    }
}

TEST_F(OutDataTest, ApplySpeakerType13GivesTheSideTweeterCrossover) {
    CKTV_OutData& o = *out[0];
    o.ApplySpeakerType(13);
    o.WriteCrossoverUnit(false);
    // 2200 Hz Bessel 12 dB/oct high-pass, 20000 Hz Bessel 12 dB/oct low-pass
    const auto unit = BlockUnit(CurrentImage.outputs[0], 32);
    // Frequencies are stored low byte first: 98 08 is 0x0898 = 2200 and 20 4E is 0x4E20 = 20000.
    // Each is followed by its family and slope bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(unit.begin(), unit.end()), Hex("98 08 02 00 20 4E 02 00"));
    EXPECT_EQ(o.GetHpf()->GetDragMode(), 11);
}

TEST_F(OutDataTest, AnUnknownSpeakerTypeIsStoredAndChangesNothingElse) {
    CKTV_OutData& o = *out[0];
    // Starts from type 2 because its 600 and 1500 Hz differ from the defaults of 20 and 20000 Hz,
    // so a fall back to defaults would be noticed.
    o.ApplySpeakerType(2);
    for (int type : {25, 200, -1}) {
        o.ApplySpeakerType(type);
        // The type is kept as one byte, so -1 reads back as 255.
        EXPECT_EQ(o.GetSpeakerType(), static_cast<std::uint8_t>(type));
        EXPECT_EQ(o.GetHpf()->GetFreq(), 600);
        EXPECT_EQ(o.GetLpf()->GetFreq(), 1500);
        EXPECT_EQ(o.GetHpf()->GetDragMode(), 12);
    }
}

TEST_F(OutDataTest, SetSpeakerTypeChangesTypeAndHandleOnly) {
    CKTV_OutData& o = *out[0];
    // Applying type 16 would move the high-pass to 2200 Hz; merely setting it leaves 20 Hz and
    // changes the drag mode alone.
    o.SetSpeakerType(16);
    EXPECT_EQ(o.GetSpeakerType(), 16);
    EXPECT_EQ(o.GetHpf()->GetDragMode(), 11);
    EXPECT_EQ(o.GetHpf()->GetFreq(), 20);
    o.SetSpeakerType(22);
    EXPECT_EQ(o.GetHpf()->GetDragMode(), 12);
    EXPECT_EQ(o.GetLpf()->GetFreq(), 20000);
}

// ---------------------------------------------------------------------------------------------
// Link groups

TEST_F(OutDataTest, LimiterChangesReachEveryOutputOfTheLinkGroup) {
    DeviceOnline = 1;
    Link({0, 1, 4}, 0);  // outputs 1, 2 and 5
    // Attack is the exception among the limiter setters: it changes and marks its own channel
    // only. The new value reaches the group with the next threshold or release change.
    out[0]->SetLimitAttack(33);
    for (int i : {1, 4}) {
        EXPECT_EQ(out[i]->GetLimitAttack(), 20) << i;  // the attack alone is not copied
        EXPECT_EQ(out[i]->IsLimiterChanged(), 0) << i;
    }
    // A release change sends the whole limiter record to the group, so the attack of 33 set
    // earlier travels with the release of 4. Each receiving output is marked, because its own unit
    // must be sent as well.
    out[0]->SetLimitRelease(4);
    for (int i = 0; i < OutputBlockCount; ++i) {
        SCOPED_TRACE(i);
        const bool group = i == 0 || i == 1 || i == 4;
        EXPECT_EQ(out[i]->GetLimitRelease(), group ? 4 : 20);
        EXPECT_EQ(out[i]->GetLimitAttack(), group ? 33 : 20);
        EXPECT_EQ(out[i]->GetLimitThreshold(), 420);
        EXPECT_EQ(out[i]->IsLimiterChanged(), group ? 1 : 0);
    }

    // Clears the marks left by the release change, so those checked below can only come from the
    // threshold.
    for (auto& o : out) o->ClearChanges(0);
    out[4]->SetLimitThreshold(111);  // from any member of the group
    for (int i : {0, 1, 4}) {
        EXPECT_EQ(out[i]->GetLimitThreshold(), 111) << i;
        EXPECT_EQ(out[i]->IsLimiterChanged(), 1) << i;
    }
    EXPECT_EQ(out[2]->GetLimitThreshold(), 420);

    // Output 1 was never edited directly; all three values reached it through its group.
    CKTV_OutData::LimiterRecord r;
    out[1]->GetLimiterRecord(r);
    EXPECT_EQ(r.threshold, 111);
    EXPECT_EQ(r.attack, 33);
    EXPECT_EQ(r.release, 4);
}

TEST_F(OutDataTest, OfflineLimiterCopiesStoreWithoutMarking) {
    Link({2, 3}, 9);
    // Copying within the group does not depend on the device being online; only the marks do.
    out[2]->SetLimitThreshold(200);
    EXPECT_EQ(out[3]->GetLimitThreshold(), 200);
    EXPECT_EQ(out[3]->IsLimiterChanged(), 0);
    EXPECT_EQ(out[2]->IsLimiterChanged(), 0);
}

// The frame builder reads the same table: the crossover of a linked output carries the link
// flag, its limiter unit never does.
TEST_F(OutDataTest, FramesOfALinkedOutputCarryTheLinkFlagByUnit) {
    Link({3, 6}, 3);
    // Byte 10 is a yes or no flag, not the group number: the group is 3, yet the byte is 1.
    EXPECT_EQ(FrameOf(out[3]->WriteCrossoverUnit(true)).at(10), 1);
    EXPECT_EQ(FrameOf(out[3]->WriteMainUnit(true)).at(10), 0);
    EXPECT_EQ(FrameOf(out[3]->WriteLimiterUnit(true)).at(10), 0);
    EXPECT_EQ(FrameOf(out[2]->WriteCrossoverUnit(true)).at(10), 0);
}

// ---------------------------------------------------------------------------------------------
// Packers

TEST_F(OutDataTest, PackersWriteTheirUnitsByteExact) {
    CKTV_OutData& o = *out[2];
    o.SetOn(1);
    o.SetPolarity(1);
    o.SetLevel(455);
    o.SetDelay(960);
    o.SetEqBypass(1);
    o.SetSpeakerType(13);
    // A frame has 24 bytes: byte 8 is the output, byte 9 the unit (1F = 31), byte 10 the link flag
    // and bytes 14 to 21 the unit itself. Byte 22 is the XOR of bytes 4 to 21, here B8, and AA
    // closes the frame. The unit holds on, polarity, level 455 as C7 01, delay 960 as C0 03,
    // bypass and speaker type 13 as 0D.
    EXPECT_EQ(FrameOf(o.WriteMainUnit(true)),
              Hex("89 89 89 EE A1 01 00 04 02 1F 00 00 08 00 01 01 C7 01 C0 03 01 0D B8 AA"));

    o.ApplySpeakerType(1);
    // Type 1 uses family 0 and slope 0 for both filters, so only the two frequencies, 2200 and
    // 20000 Hz, are nonzero.
    EXPECT_EQ(FrameOf(o.WriteCrossoverUnit(true)),
              Hex("89 89 89 EE A1 01 00 04 02 20 00 00 08 00 98 08 00 00 20 4E 00 00 70 AA"));

    const int levels[8] = {0, 25, 50, 75, 100, 100, 100, 100};
    // Mix levels are single bytes in input order, inputs 1 to 8 here, so 25 becomes 19 and 100
    // becomes 64 in hexadecimal.
    for (int k = 0; k < 8; ++k) o.SetMixIn(k + 1, levels[k]);
    EXPECT_EQ(FrameOf(o.WriteMix1Unit(true)),
              Hex("89 89 89 EE A1 01 00 04 02 21 00 00 08 00 00 19 32 4B 64 64 64 64 EF AA"));

    o.SetMixIn10(7);
    o.SetMixIn16(0);
    // Inputs 9 to 16 fill the second mix unit from its first byte, which puts input 10 at byte 1
    // and input 16 at byte 7.
    EXPECT_EQ(o.WriteMix2Unit(false), nullptr);
    const auto mix2 = BlockUnit(CurrentImage.outputs[2], 34);
    EXPECT_EQ(std::vector<std::uint8_t>(mix2.begin(), mix2.end()), Hex("64 07 64 64 64 64 64 00"));

    // Bytes 286-287 are not the limiter's: 287 holds the output's link group.
    CurrentImage.outputs[2].limiterZero[1] = 5;
    o.SetLimitThreshold(300);
    o.SetLimitAttack(7);
    o.SetLimitRelease(5);
    // The packer writes six bytes: threshold 300 as 2C 01, attack as 07 00 and release as 05 00.
    // The frame then carries the full unit from the image, so the final 00 05 is what already
    // stood in bytes 286 and 287.
    EXPECT_EQ(FrameOf(o.WriteLimiterUnit(true)),
              Hex("89 89 89 EE A1 01 00 04 02 23 00 00 08 00 2C 01 07 00 05 00 00 05 A7 AA"));

    // Band 18 (1000 Hz), +5.0 dB, 0.57 octave, peaking.
    o.GetBand(17)->SetGainCode(250);
    // The image holds the gain code plus 400, so 250 is stored as 650, or 8A 02. The frequency of
    // 1000 Hz is E8 03.
    EXPECT_EQ(FrameOf(o.WriteBandUnit(17, 17)),
              Hex("89 89 89 EE A1 01 00 04 02 11 00 00 08 00 E8 03 8A 02 34 00 02 00 EA AA"));
}

TEST_F(OutDataTest, PackersWithoutSendReturnNothingAndTouchOnlyTheirUnit) {
    CKTV_OutData& o = *out[6];
    {
        std::lock_guard lock(ModelMutex());
        // A nonzero fill makes a stray write visible, including one that writes zeros.
        std::memset(&CurrentImage, 0xEE, sizeof CurrentImage);
    }
    const PresetImage before = CurrentImage;
    struct Packer {
        int unit;
        std::function<std::unique_ptr<CSendData>()> write;
    };
    const std::vector<Packer> packers = {
        {31, [&] { return o.WriteMainUnit(false); }},
        {32, [&] { return o.WriteCrossoverUnit(false); }},
        {33, [&] { return o.WriteMix1Unit(false); }},
        {34, [&] { return o.WriteMix2Unit(false); }},
        {35, [&] { return o.WriteLimiterUnit(false); }},
    };
    const auto* base = reinterpret_cast<const std::uint8_t*>(&CurrentImage);
    const auto* old = reinterpret_cast<const std::uint8_t*>(&before);
    // The outputs follow one another from byte 1448, each 296 bytes long, which is 37 units of 8.
    // Output 6 starts at 1448 + 1776 = 3224, so its unit 31 starts at 3224 + 248 = 3472.
    const std::size_t blockStart = 1448 + 296 * 6;
    for (const auto& p : packers) {
        SCOPED_TRACE(p.unit);
        EXPECT_EQ(p.write(), nullptr);
        const std::size_t first = blockStart + 8 * static_cast<std::size_t>(p.unit);
        // The limiter owns six of its unit's eight bytes. The last two are included in the
        // comparison because they must survive the write.
        const std::size_t last = p.unit == 35 ? first + 6 : first + 8;
        for (std::size_t k = 0; k < sizeof(PresetImage); ++k) {
            if (k >= first && k < last) continue;
            ASSERT_EQ(base[k], old[k]) << "byte " << k;
        }
        std::lock_guard lock(ModelMutex());
        // Restores the fill, so the next packer is judged on its own writes and not on those of
        // the one before.
        std::memcpy(&CurrentImage, &before, sizeof CurrentImage);
    }
}

TEST_F(OutDataTest, BandWriterPacksBandNAndSendsUnitU) {
    CKTV_OutData& o = *out[1];
    o.GetBand(3)->SetGainCode(180);
    const auto frame = FrameOf(o.WriteBandUnit(3, 3));
    ASSERT_EQ(frame.size(), 24u);
    EXPECT_EQ(frame[9], 3);
    // 180 is -2 dB and is stored as 180 + 400 = 580.
    EXPECT_EQ(CurrentImage.outputs[1].bands[3].gain.get(), 580);
    EXPECT_EQ(CurrentImage.outputs[1].bands[3].frequency.get(), 40);

    // A band the channel does not have packs nothing; the unit's frame still goes out.
    const PresetImage before = CurrentImage;
    // The two arguments are checked separately: the first picks the filter to pack, the second the
    // unit to send. Here the band is out of range but unit 36 is valid.
    EXPECT_EQ(FrameOf(o.WriteBandUnit(31, 36)).at(9), 36);
    EXPECT_EQ(FrameOf(o.WriteBandUnit(-4, 0)).at(9), 0);
    EXPECT_EQ(std::memcmp(&before, &CurrentImage, sizeof before), 0);
    // Units run from 0 to 36, so unit 37 gives no frame even though band 0 exists.
    EXPECT_EQ(o.WriteBandUnit(0, 37), nullptr);
}

TEST_F(OutDataTest, NameUnitFrameCarriesTheLockBytesAsTheyStand) {
    const std::uint8_t lock[8] = {33, 33, 'A', 'B', 'C', '1', '2', '3'};
    std::memcpy(&CurrentImage.outputs[0].lockMarker, lock, 8);
    out[0]->SetName("FL");
    // The payload comes from the image and not from the channel's name: "FL" appears nowhere in
    // the frame.
    const auto frame = FrameOf(out[0]->BuildNameUnitFrame());
    ASSERT_EQ(frame.size(), 24u);
    EXPECT_EQ(frame[9], 36);
    EXPECT_TRUE(std::equal(lock, lock + 8, frame.begin() + 14));
}

TEST_F(OutDataTest, AChannelIndexOutsideTheOutputsWritesNothing) {
    CKTV_OutData o;
    o.BuildEq(9);
    // Valid indices are 0 to 7, so 8 is the first one without a block. A packer that used it would
    // write past the eight outputs.
    o.SetChannelIndex(8);
    const PresetImage before = CurrentImage;
    EXPECT_EQ(o.WriteMainUnit(true), nullptr);
    EXPECT_EQ(o.WriteLimiterUnit(true), nullptr);
    EXPECT_EQ(o.WriteBandUnit(0, 0), nullptr);
    EXPECT_EQ(o.BuildNameUnitFrame(), nullptr);
    o.WriteAllToImage();
    o.SetLimitThreshold(1);  // no group to copy to
    EXPECT_EQ(std::memcmp(&before, &CurrentImage, sizeof before), 0);
}

// A crossover move of more than an octave reaches the processor one octave per frame, the last
// at the target; a speaker position's crossover goes in one frame, and only when it changes.
TEST_F(OutDataTest, CrossoverChangesAreSteppedAnOctavePerScan) {
    DeviceOnline = 1;
    CKTV_OutData& o = *out[0];
    auto scan = [&o] {
        std::vector<int> sent;
        // Each write moves the device frequency one step and keeps the mark until the target is
        // reached, so the loop ends by itself.
        while (o.IsCrossoverChanged() != 0) {
            o.WriteCrossoverUnit(true);
            sent.push_back(CurrentImage.outputs[0].crossover.hpfFrequency.get());
            // More steps than a move over the audible range needs. The limit turns stepping that
            // never settles into a failed comparison instead of a hang.
            if (sent.size() > 20u) break;
        }
        return sent;
    };
    o.GetHpf()->SetFreq(2200, 1);  // high-pass 20 -> 2200 Hz, typed
    // Each step doubles the frequency. After 1280 a further doubling would give 2560, beyond the
    // target, so the last step lands on 2200 exactly.
    EXPECT_EQ(scan(), (std::vector<int>{40, 80, 160, 320, 640, 1280, 2200}));
    EXPECT_EQ(o.GetHpf()->IsChanged(), 0);

    o.GetHpf()->SetFreq(20, 1);
    EXPECT_EQ(scan().back(), 20);
    o.ApplySpeakerType(1);  // the tweeter's high-pass, 2200 Hz, at once
    EXPECT_EQ(scan(), (std::vector<int>{2200}));
    o.ApplySpeakerType(1);  // the processor holds it already
    EXPECT_TRUE(scan().empty());
}

TEST_F(OutDataTest, FinalCrossoverWriteSendsTheTargetsAndClearsTheMarks) {
    DeviceOnline = 1;
    CKTV_OutData& o = *out[5];
    {
        std::lock_guard lock(ModelMutex());
        o.GetHpf()->SetFreq(20, 0);
        o.GetLpf()->SetFreq(20000, 0);
        o.GetLpf()->SetFreq(150, 1);  // low-pass 20000 -> 150 Hz, halved per scan
    }
    // Confirms that the low-pass is still on its way; otherwise the final write would have no
    // remaining distance to skip and the checks below would prove nothing.
    ASSERT_NE(o.GetLpf()->GetDeviceFreq(), 150);
    const auto frame = FrameOf(o.WriteCrossoverUnitFinal());
    ASSERT_EQ(frame.size(), 24u);
    EXPECT_EQ(frame[9], 32);
    // Each filter takes four bytes of the payload, its frequency first: the high-pass starts at
    // byte 14 and the low-pass at byte 18.
    EXPECT_EQ(ReadU16(&frame[14]), 20);
    EXPECT_EQ(ReadU16(&frame[18]), 150);
    EXPECT_EQ(o.GetLpf()->GetDeviceFreq(), 150);
    EXPECT_EQ(o.IsCrossoverChanged(), 0);
}

TEST_F(OutDataTest, ClearChangesLeavesTheNameFlagAndStepsPendingFilters) {
    DeviceOnline = 1;
    CKTV_OutData& o = *out[0];
    o.SetName("x");
    o.SetLevel(1);
    o.SetMixIn1(1);
    o.SetMixIn9(1);
    o.SetLimitAttack(1);
    o.SetLeftSourceOff(1);
    o.GetBand(2)->SetGainCode(210);
    o.GetHpf()->SetFreq(2200, 1);  // the high-pass has far to go
    o.ClearChanges(0);
    // The name flag has to be cleared separately. The high-pass keeps its mark because clearing
    // takes it just one octave, from 20 to 40 Hz, towards 2200; dropping the mark would leave it
    // stuck there.
    EXPECT_EQ(MarksOf(o), (Marks{.name = 1, .hpf = 1}));
    EXPECT_EQ(o.GetHpf()->GetDeviceFreq(), 40);
    o.ClearChanges(1);
    // An argument of 1 does the opposite and marks everything, the name and all 31 bands included.
    EXPECT_EQ(MarksOf(o), (Marks{1, 1, 1, 1, 1, 1, 1, 1, 31}));
}

TEST_F(OutDataTest, WriteAllToImageFillsBandsAndUnits31To35WithoutMarksOrFrames) {
    DeviceOnline = 1;
    CKTV_OutData& o = *out[7];
    {
        std::lock_guard lock(ModelMutex());
        o.LoadFromImage(DefaultOutputRecords[7]);
    }
    // Filled after loading, so the bytes compared below can only come from the packers.
    std::memset(&CurrentImage.outputs[7], 0xEE, sizeof(OutputBlock));
    o.WriteAllToImage();
    const auto want = BytesOf(DefaultOutputRecords[7]);
    const auto got = BytesOf(CurrentImage.outputs[7]);
    // 31 bands and units 31 to 34 make 35 * 8 = 280 bytes, and the limiter adds 6, so 286 bytes
    // are written. The ten left alone are the last two of unit 35 and all eight of unit 36.
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + 286, got.begin()));
    for (std::size_t k = 286; k < 296; ++k) EXPECT_EQ(got[k], 0xEE) << k;
    EXPECT_EQ(MarksOf(o), Marks{});
}

// ---------------------------------------------------------------------------------------------
// Loading

TEST_F(OutDataTest, LoadingReadsEveryUnitAndMarksNothing) {
    // Loading while online shows that it leaves no marks even when marking is active; a mark would
    // send values straight back to the device they came from.
    DeviceOnline = 1;
    for (int r = 0; r < DefaultOutputRecordCount; ++r) {
        SCOPED_TRACE(r);
        OutputBlock block = DefaultOutputRecords[static_cast<std::size_t>(r)];
        // The fields are overwritten with values that differ from a new channel's defaults, so a
        // field that loading skips does not pass by chance.
        block.on = 0;
        block.polarity = 1;
        block.delay.set(321);
        block.level.set(455);
        block.eqBypass = 1;
        block.limitThreshold.set(301);
        block.limitAttack.set(9);
        block.limitRelease.set(2);
        block.bands[5].gain.set(650);
        CKTV_OutData& o = *out[r % 8];
        o.LoadFromImage(block);
        EXPECT_EQ(MarksOf(o), Marks{});
        EXPECT_EQ(o.GetOn(), 0);
        EXPECT_EQ(o.GetPolarity(), 1);
        EXPECT_EQ(o.GetDelay(), 321);
        EXPECT_EQ(o.GetLevel(), 455);
        EXPECT_EQ(o.GetEqBypass(), 1);
        EXPECT_EQ(o.GetBand(30)->GetExtra(), 1);
        EXPECT_EQ(o.GetSpeakerType(), block.speakerType);
        EXPECT_EQ(o.GetLimitThreshold(), 301);
        EXPECT_EQ(o.GetLimitAttack(), 9);
        EXPECT_EQ(o.GetLimitRelease(), 2);
        // Loading reverses the packed offset: 650 - 400 = 250, which is +5 dB.
        EXPECT_EQ(o.GetBand(5)->GetGainCode(), 250);
        EXPECT_EQ(o.GetHpf()->GetFreq(), block.crossover.hpfFrequency.get());
        // The device frequency is set together with the target, since the block describes what the
        // processor already has. No stepping may follow a load.
        EXPECT_EQ(o.GetHpf()->GetDeviceFreq(), block.crossover.hpfFrequency.get());
        EXPECT_EQ(o.GetLpf()->GetSlope(), block.crossover.lpfSlope);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(o.GetMixIn(k + 1), block.mix1[k]);
            EXPECT_EQ(o.GetMixIn(k + 9), block.mix2[k]);
        }
        HpfLpfPair pair;
        o.GetCrossoverRecord(pair);
        // Comparing the whole record covers the families and slopes that are not checked one by
        // one above.
        EXPECT_EQ(std::memcmp(&pair, &block.crossover, sizeof pair), 0);
    }
}

TEST_F(OutDataTest, LoadedLevelZeroAndLockBytesName) {
    OutputBlock block = DefaultOutputRecords[0];
    block.level.set(0);
    // 33 is the character code of "!". The zero and the spaces after it must not become part of
    // the name.
    const std::uint8_t lock[8] = {33, 0, 32, 32, 32, 32, 32, 32};
    std::memcpy(&block.lockMarker, lock, 8);
    out[0]->LoadFromImage(block);
    EXPECT_EQ(out[0]->GetName(), "!");
    EXPECT_EQ(out[0]->GetLevelZero(), 1);

    block = DefaultOutputRecords[0];  // 32, 0, spaces: no name at all
    out[0]->LoadFromImage(block);
    EXPECT_EQ(out[0]->GetName(), "");
    EXPECT_EQ(out[0]->GetLevelZero(), 0);
}

TEST_F(OutDataTest, LoadingFromBytesNeedsAWholeBlock) {
    const auto bytes = BytesOf(DefaultOutputRecords[3]);
    // A value unlike the default, so a rejected load that reset the channel would be noticed as
    // well as one that stored part of the data.
    out[1]->SetDelay(5);
    // One byte short of a full block is refused outright; there is no partial load.
    EXPECT_FALSE(out[1]->LoadFromImage(std::span<const std::uint8_t>(bytes).first(295)));
    EXPECT_FALSE(out[1]->LoadFromImage(std::span<const std::uint8_t>()));
    EXPECT_EQ(out[1]->GetDelay(), 5);
    EXPECT_TRUE(out[1]->LoadFromImage(std::span<const std::uint8_t>(bytes)));
    EXPECT_EQ(out[1]->GetSpeakerType(), 11);
}

// ---------------------------------------------------------------------------------------------
// Sources, texts, curve and archive

TEST_F(OutDataTest, ChannelIndexAndSourceFlagsDriveTheSourceTexts) {
    // The texts show the source value followed by a percent sign. Of the outputs checked, 0 starts
    // with its left source at 1, output 3 with its right, and output 6 with neither.
    EXPECT_EQ(out[0]->GetLeftSourceText(), "1%");
    EXPECT_EQ(out[0]->GetRightSourceText(), "0%");
    EXPECT_EQ(out[3]->GetLeftSourceText(), "0%");
    EXPECT_EQ(out[3]->GetRightSourceText(), "1%");
    EXPECT_EQ(out[6]->GetLeftSourceText(), "0%");
    EXPECT_EQ(out[6]->GetRightSourceText(), "0%");
    EXPECT_EQ(out[6]->GetPercent3Text(), "80%");
    // Off and source are opposites: switching off sets the source to 0, and clearing the off flag
    // sets it to 1, even on output 6 where it was 0 before.
    out[0]->SetLeftSourceOff(1);
    EXPECT_EQ(out[0]->GetLeftSource(), 0);
    EXPECT_EQ(out[0]->GetLeftSourceText(), "0%");
    out[6]->SetRightSourceOff(0);
    EXPECT_EQ(out[6]->GetRightSource(), 1);
    EXPECT_EQ(out[6]->GetRightSourceOff(), 0);
    EXPECT_EQ(out[6]->GetRightSourceText(), "1%");
    EXPECT_EQ(out[6]->GetReservedText1(), "");
    EXPECT_EQ(out[6]->GetReservedText2(), "");
    EXPECT_EQ(out[6]->GetCompThreshold(), 0);
    EXPECT_EQ(out[6]->GetCompAttack(), 0);
    EXPECT_EQ(out[6]->GetCompRelease(), 0);
}

TEST_F(OutDataTest, DisplayTexts) {
    CKTV_OutData& o = *out[0];
    struct Case {
        std::function<void()> set;
        std::function<QString()> text;
        const char* want;
    };
    // Level is (value - 600) / 10 dB, so 455 gives -14.5, and threshold is (value - 300) / 10 dBu,
    // so 420 gives 12.0. Delay is value / 48 ms: 120 gives 2.500. Attack runs in tenths from 0.3
    // ms up to value 6 and in whole milliseconds from 7 on, where 20 gives 14. A release of 6 or
    // -1 has no text and yields an empty string.
    const std::vector<Case> cases = {
        {[&] { o.SetLevel(600); }, [&] { return o.GetLevelText(); }, "0.0dB"},
        {[&] { o.SetLevel(455); }, [&] { return o.GetLevelText(); }, "-14.5dB"},
        {[&] { o.SetLevel(0); }, [&] { return o.GetLevelText(); }, "-60.0dB"},
        {[&] { o.SetPolarity(0); }, [&] { return o.GetPolarityText(); }, "Pol+"},
        {[&] { o.SetPolarity(1); }, [&] { return o.GetPolarityText(); }, "Pol-"},
        {[&] { o.SetOn(1); }, [&] { return o.GetOnText(); }, "On"},
        {[&] { o.SetOn(0); }, [&] { return o.GetOnText(); }, "OFF"},
        // Steps of 1/48 ms, in milliseconds as the output panel shows them.
        {[&] { o.SetDelay(0); }, [&] { return o.GetDelayText(); }, "0.000ms"},
        {[&] { o.SetDelay(1); }, [&] { return o.GetDelayText(); }, "0.021ms"},
        {[&] { o.SetDelay(120); }, [&] { return o.GetDelayText(); }, "2.500ms"},
        {[&] { o.SetDelay(960); }, [&] { return o.GetDelayText(); }, "20.000ms"},
        {[&] { o.SetLimitThreshold(420); }, [&] { return o.GetLimitThresholdText(); }, "12.0dBu"},
        {[&] { o.SetLimitThreshold(0); }, [&] { return o.GetLimitThresholdText(); }, "-30.0dBu"},
        {[&] { o.SetLimitAttack(0); }, [&] { return o.GetLimitAttackText(); }, "0.3ms"},
        {[&] { o.SetLimitAttack(6); }, [&] { return o.GetLimitAttackText(); }, "0.9ms"},
        {[&] { o.SetLimitAttack(7); }, [&] { return o.GetLimitAttackText(); }, "1ms"},
        {[&] { o.SetLimitAttack(20); }, [&] { return o.GetLimitAttackText(); }, "14ms"},
        {[&] { o.SetLimitRelease(0); }, [&] { return o.GetLimitReleaseText(); }, "Atk * 2"},
        {[&] { o.SetLimitRelease(4); }, [&] { return o.GetLimitReleaseText(); }, "Atk * 16"},
        {[&] { o.SetLimitRelease(5); }, [&] { return o.GetLimitReleaseText(); }, "Atk * 32"},
        {[&] { o.SetLimitRelease(6); }, [&] { return o.GetLimitReleaseText(); }, ""},
        {[&] { o.SetLimitRelease(-1); }, [&] { return o.GetLimitReleaseText(); }, ""},
    };
    for (const auto& c : cases) {
        c.set();
        EXPECT_EQ(c.text(), QString::fromUtf8(c.want));
    }
    // The language is looked up when the text is requested, so switching it needs no rebuilt
    // channel.
    ChineseUi = 1;
    o.SetPolarity(0);
    EXPECT_EQ(o.GetPolarityText(), QStringLiteral("正相"));
    o.SetPolarity(1);
    EXPECT_EQ(o.GetPolarityText(), QStringLiteral("反相"));
}

TEST_F(OutDataTest, CurveFollowsTheEqualiserNotTheLevel) {
    CKTV_OutData& o = *out[0];
    const platform::CRect plot(0, 0, 301, 200);
    o.SetPlotRect(plot);
    EXPECT_EQ(o.GetPlotWidth(), 301);
    EXPECT_EQ(o.GetPlotHeight(), 200);
    EXPECT_EQ(o.GetBaseline(), 110);
    for (std::size_t i = 0; i < 241; ++i) {
        // The horizontal position is the frequency mapped onto the plot width and shifted right by
        // 40 pixels; both point lists use the same shift.
        EXPECT_EQ(o.GetCurvePoints()[i].x, FreqToPixel(FrequencyGrid[i], 301) + 40);
        // A flat response sits at 100 in the integer points, half the plot height, but at the
        // baseline of 110 in the floating-point ones. Code that moves between the two lists has to
        // allow for those 10 pixels.
        EXPECT_EQ(o.GetCurvePoints()[i].y, 100);
        EXPECT_FLOAT_EQ(o.GetCurvePointsF()[i].x,
                        static_cast<float>(FreqToPixelF(FrequencyGrid[i], 301) + 40.0));
        EXPECT_FLOAT_EQ(o.GetCurvePointsF()[i].y, 110.0f);  // every filter flat
    }
    o.GetBand(17)->SetGainCode(260);  // +6 dB at 1000 Hz
    // Level 100 means -50 dB and would pull the whole curve far down if it counted.
    o.SetLevel(100);
    o.UpdateCurve();
    // The tolerance of about half a pixel allows for a grid point that does not fall exactly on
    // the band's centre.
    EXPECT_NEAR(o.GetCurvePointsF()[136].y, GainToPixelF(6.0, 200) + 10, 0.6);
    // Far below 1000 Hz the band has faded out, so the first point stays on the baseline. It also
    // shows that the level did not shift the curve.
    EXPECT_NEAR(o.GetCurvePointsF()[0].y, 110.0f, 0.01);
}

TEST_F(OutDataTest, ArchiveRoundTripAndShortArchive) {
    CKTV_OutData& a = *out[0];
    a.SetName(QStringLiteral("前左"));
    a.SetOn(0);
    a.SetPolarity(1);
    a.SetLevel(0);
    a.SetDelay(123);
    a.SetSpeakerType(9);
    a.SetLimitThreshold(250);
    a.SetLimitAttack(8);
    a.SetLimitRelease(3);
    a.GetBand(9)->SetGainCode(150);
    a.IsEqFlat();

    QByteArray bytes;
    {
        // The inner scope ends the stream and the buffer before the byte array is read back.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream ar(&buffer);
        ASSERT_TRUE(a.Serialize(ar, true));
    }
    CKTV_OutData& b = *out[1];
    {
        QDataStream ar(bytes);
        ASSERT_TRUE(b.Serialize(ar, false));
    }
    EXPECT_EQ(b.GetName(), QStringLiteral("前左"));
    EXPECT_EQ(b.GetOn(), 0);
    EXPECT_EQ(b.GetPolarity(), 1);
    EXPECT_EQ(b.GetLevelZero(), 1);
    EXPECT_EQ(b.GetDelay(), 123);
    EXPECT_EQ(b.GetSpeakerType(), 9);
    EXPECT_EQ(b.GetLimitThreshold(), 250);
    EXPECT_EQ(b.GetLimitAttack(), 8);
    EXPECT_EQ(b.GetLimitRelease(), 3);
    EXPECT_EQ(b.GetBand(9)->GetGainCode(), 150);
    // The off flags are read back from the source values: a source is off when it is 0.
    EXPECT_EQ(b.GetLeftSource(), 1);
    EXPECT_EQ(b.GetLeftSourceOff(), 0);
    EXPECT_EQ(b.GetRightSource(), 50);
    EXPECT_EQ(b.GetRightSourceOff(), 0);

    // Every shorter archive is refused and leaves the channel alone.
    CKTV_OutData& c = *out[2];
    // Cutting at steps of seven bytes, from an empty archive upwards, makes the end fall at varied
    // places, within fields as well as between them.
    for (qsizetype n = 0; n < bytes.size(); n += 7) {
        QDataStream ar(bytes.left(n));
        ASSERT_FALSE(c.Serialize(ar, false)) << n;
    }
    // The defaults are still in place after all the refused attempts, so a read that fails halfway
    // must not leave the fields it had already read in the channel.
    EXPECT_EQ(c.GetName(), "");
    EXPECT_EQ(c.GetDelay(), 0);
    EXPECT_EQ(c.GetBand(9)->GetGainCode(), 200);
}

// ---------------------------------------------------------------------------------------------
// Threads

// The UI thread edits while the worker scans: flag test, clear and pack under one hold of the
// model mutex. No edit is lost: the image ends with the last level.
TEST_F(OutDataTest, EditsAndScanShareTheModelMutex) {
    DeviceOnline = 1;
    CKTV_OutData& o = *out[3];
    std::atomic<bool> stop{false};
    std::thread scan([&] {
        while (!stop) {
            std::lock_guard lock(ModelMutex());
            // Test, clear and pack belong to one hold of the mutex. If packing and clearing were
            // separate holds, an edit landing between them would have its mark wiped without its
            // value ever reaching the image.
            if (o.IsMainChanged() != 0) {
                o.SetMainChanged(0);
                o.WriteMainUnit(false);
            }
        }
    });
    // The values cycle through 0 to 600, the range from -60 dB to 0 dB, and so pass through the
    // level zero case several times.
    for (int i = 1; i <= 3000; ++i) o.SetLevel(i % 601);
    for (bool settled = false; !settled;) {
        // The worker clears the mark and packs without releasing the mutex, so finding the mark at
        // 0 here means the last level is already in the image. Stopping the worker earlier could
        // leave the final edit unpacked.
        std::lock_guard lock(ModelMutex());
        settled = o.IsMainChanged() == 0;
    }
    stop = true;
    scan.join();
    // Read without the mutex because the worker has been joined. The last edit is 3000 - 4 * 601 =
    // 596.
    EXPECT_EQ(CurrentImage.outputs[3].level.get(), 3000 % 601);
}

}  // namespace
