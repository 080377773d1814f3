// CKTV_OutData: set-up, setters, accessors and change flags.
#include "model/KTV_OutData.h"

#include "model/LinkGroupTable.h"
#include "model/ParameterImage.h"
#include "model/SpeakerCrossoverDefaults.h"

#include <cstring>
#include <mutex>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

}  // namespace

// Every filter takes the bypass switch and the flat test; the pages reach the 31 bands by number;
// the curve's whole points stay at mid-height. A new output's equaliser counts as flat.
CKTV_OutData::CKTV_OutData()
    : CChannelData({.bandFilters = kBandCount, .wholeCurve = false, .allFiltersOff = 1}) {}

// ---------------------------------------------------------------------------------------------
// Set-up

void CKTV_OutData::BuildEq(int hpfDragMode) {
    Guard lock(ModelMutex());
    // Built once by the output route; a second call starts again rather than growing the array.
    m_eq.DeleteAll();
    m_eq.BuildOutputBands(kBandCount - 1, OutputCrossoverUnit, hpfDragMode, 20, 20000);
}

void CKTV_OutData::SetChannelIndex(int index) {
    Guard lock(ModelMutex());
    m_channelIndex.Set(index);
    switch (index) {
        case 0:
        case 2:
        case 4:
            m_leftSourceOff = 0;
            m_systemPage[kLeftSource] = 1;
            break;
        case 1:
        case 3:
        case 5:
            m_rightSourceOff = 0;
            m_systemPage[kRightSource] = 1;
            break;
        default:
            break;
    }
}

// The route gives the units of the output block. Where the packers write and which unit a frame
// carries is fixed by the block layout, so a frame always carries the bytes just packed.
void CKTV_OutData::SetNameUnitIndex(int unit) {
    m_nameUnit.Set(static_cast<std::uint8_t>(unit));
}

void CKTV_OutData::SetMainUnitIndex(int unit) {
    m_mainUnit.Set(static_cast<std::uint8_t>(unit));
}

void CKTV_OutData::SetLimiterUnitIndex(int unit) {
    m_limiterUnit.Set(static_cast<std::uint8_t>(unit));
}

int CKTV_OutData::GetNameUnitIndex() const {
    return m_nameUnit.Get();
}

int CKTV_OutData::GetMainUnitIndex() const {
    return m_mainUnit.Get();
}

int CKTV_OutData::GetLimiterUnitIndex() const {
    return m_limiterUnit.Get();
}

// ---------------------------------------------------------------------------------------------
// Unit 31

// The level is kept as a signed 16-bit code.
void CKTV_OutData::SetLevel(int code) {
    m_level.Set(static_cast<std::int16_t>(code));
}

void CKTV_OutData::SetLevelZero(int flag) {
    m_level.SetZeroFlag(flag);
}

void CKTV_OutData::SetDelay(int code) {
    m_delay.Set(static_cast<std::int16_t>(code));
}

void CKTV_OutData::SetOn(int value) {
    m_on.Set(static_cast<std::uint8_t>(value));
}

void CKTV_OutData::SetPolarity(int value) {
    m_polarity.Set(static_cast<std::uint8_t>(value));
}

void CKTV_OutData::PassEqBypassToBands(int value) {
    for (int n = 0; n < kBandCount; ++n) {
        if (CFilter* band = GetBand(n)) band->SetExtra(value);
    }
}

void CKTV_OutData::SetEqBypass(int value) {
    Guard lock(ModelMutex());
    m_eqBypass.Set(static_cast<std::uint8_t>(value));
    PassEqBypassToBands(m_eqBypass.Get());
}

void CKTV_OutData::SetSpeakerType(int type) {
    Guard lock(ModelMutex());
    m_speakerType.Set(static_cast<std::uint8_t>(type));
    if (CFilter* hpf = GetHpf()) hpf->SetDragMode(SpeakerHpfHandleKind(type));
}

void CKTV_OutData::ApplySpeakerType(int type) {
    Guard lock(ModelMutex());
    // The type byte rides in the main unit: a position the user gives goes out with it, or the
    // processor's block would keep the old one while system unit 6 holds the new.
    const auto byte = static_cast<std::uint8_t>(type);
    if (m_speakerType.Get() != byte) {
        m_speakerType.Set(byte);
        m_mainChanged.Mark();
    }
    SpeakerCrossoverDefaults(type);
}

void CKTV_OutData::SpeakerCrossoverDefaults(int type) {
    Guard lock(ModelMutex());
    const auto pair = ::SpeakerCrossoverDefaults(type);
    if (!pair) return;
    CFilter* hpf = GetHpf();
    CFilter* lpf = GetLpf();
    if (hpf == nullptr || lpf == nullptr) return;
    // The edit form: each filter is marked while online, so unit 32 is sent. A position's
    // crossover is a new setting, not a move the user follows by ear: it reaches the processor
    // in one frame with the position's frequencies (a tweeter's high-pass at once), not as a run
    // of octave steps; and not at all when the processor holds it already.
    const bool pending = hpf->IsChanged() != 0 || lpf->IsChanged() != 0;
    HpfLpfPair before;
    GetCrossoverRecord(before);
    hpf->SetDragMode(SpeakerHpfHandleKind(type));
    hpf->SetFreq(pair->hpfFrequency.get(), 1);
    hpf->SetFamily(pair->hpfFamily, 1);
    hpf->SetSlope(pair->hpfSlope, 1);
    lpf->SetFreq(pair->lpfFrequency.get(), 1);
    lpf->SetFamily(pair->lpfFamily, 1);
    lpf->SetSlope(pair->lpfSlope, 1);
    hpf->SetDeviceFreq(hpf->GetFreq());
    lpf->SetDeviceFreq(lpf->GetFreq());
    HpfLpfPair after;
    GetCrossoverRecord(after);
    if (!pending && std::memcmp(&before, &after, sizeof before) == 0) {
        hpf->StepDeviceFreq(0);  // arrived and unchanged: the marks go
        lpf->StepDeviceFreq(0);
    }
}

// ---------------------------------------------------------------------------------------------
// Limiter (unit 35)

void CKTV_OutData::StoreLimiter(std::int16_t threshold, std::int16_t attack, std::int16_t release) {
    Guard lock(ModelMutex());
    m_limitThreshold.Set(threshold);
    m_limitAttack.Set(attack);
    m_limitRelease.Set(release);
}

void CKTV_OutData::CopyLimiterToGroup() {
    Guard lock(ModelMutex());
    const int index = m_channelIndex.Get();
    if (index < 0 || index >= OutputBlockCount) return;
    const int group = LinkGroupTable.group[static_cast<std::size_t>(index)];
    for (int i = 0; i < OutputBlockCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        CKTV_OutData* other = LinkGroupTable.output[k];
        if (i == index || other == nullptr || other == this) continue;
        if (LinkGroupTable.group[k] != group) continue;
        other->StoreLimiter(m_limitThreshold.Get(), m_limitAttack.Get(), m_limitRelease.Get());
    }
}

void CKTV_OutData::SetLimitThreshold(int code) {
    Guard lock(ModelMutex());
    const auto value = static_cast<std::int16_t>(code);
    if (value == m_limitThreshold.Get()) return;
    m_limitThreshold.Set(value);
    CopyLimiterToGroup();
}

// Linked outputs take the attack with the next threshold or release change.
void CKTV_OutData::SetLimitAttack(int code) {
    Guard lock(ModelMutex());
    const auto value = static_cast<std::int16_t>(code);
    if (value == m_limitAttack.Get()) return;
    m_limitAttack.Set(value);
}

void CKTV_OutData::SetLimitRelease(int index) {
    Guard lock(ModelMutex());
    const auto value = static_cast<std::int16_t>(index);
    if (value == m_limitRelease.Get()) return;
    m_limitRelease.Set(value);
    CopyLimiterToGroup();
}

// ---------------------------------------------------------------------------------------------
// Mix levels (units 33 and 34)

void CKTV_OutData::SetMixIn(int input, int level) {
    if (input < 1 || input > kMixInputCount) return;
    Guard lock(ModelMutex());
    const bool firstUnit = input <= 8;
    std::uint8_t& stored = firstUnit ? m_mix1[static_cast<std::size_t>(input - 1)]
                                     : m_mix2[static_cast<std::size_t>(input - 9)];
    const auto value = static_cast<std::uint8_t>(level);
    if (value == stored) return;
    stored = value;
    (firstUnit ? m_mix1Changed : m_mix2Changed).Mark();
}

int CKTV_OutData::GetMixIn(int input) const {
    if (input < 1 || input > kMixInputCount) return 0;
    Guard lock(ModelMutex());
    return input <= 8 ? m_mix1[static_cast<std::size_t>(input - 1)]
                      : m_mix2[static_cast<std::size_t>(input - 9)];
}

// ---------------------------------------------------------------------------------------------
// System-page sources

void CKTV_OutData::SetLeftSourceOff(int flag) {
    Guard lock(ModelMutex());
    m_leftSourceOff = flag;
    m_systemPage[kLeftSource] = flag == 0 ? 1 : 0;
    m_systemPageChanged.Mark();
}

void CKTV_OutData::SetRightSourceOff(int flag) {
    Guard lock(ModelMutex());
    m_rightSourceOff = flag;
    m_systemPage[kRightSource] = flag == 0 ? 1 : 0;
    m_systemPageChanged.Mark();
}

int CKTV_OutData::GetLeftSource() const {
    Guard lock(ModelMutex());
    return m_systemPage[kLeftSource];
}

int CKTV_OutData::GetRightSource() const {
    Guard lock(ModelMutex());
    return m_systemPage[kRightSource];
}

int CKTV_OutData::GetLeftSourceOff() const {
    Guard lock(ModelMutex());
    return m_leftSourceOff;
}

int CKTV_OutData::GetRightSourceOff() const {
    Guard lock(ModelMutex());
    return m_rightSourceOff;
}

// ---------------------------------------------------------------------------------------------
// Whole equaliser

void CKTV_OutData::CopyEqAndLevelFrom(const CKTV_OutData& other) {
    Guard lock(ModelMutex());
    if (&other == this) return;
    m_eq.CopyFrom(other.m_eq);
    m_level.CopyFrom(other.m_level);
    m_eqBypass.Load(other.m_eqBypass.Get());
    PassEqBypassToBands(m_eqBypass.Get());
    UpdateCurve();
}

// ---------------------------------------------------------------------------------------------
// Accessors

void CKTV_OutData::GetLimiterRecord(LimiterRecord& record) const {
    Guard lock(ModelMutex());
    record.threshold = m_limitThreshold.Get();
    record.attack = m_limitAttack.Get();
    record.release = m_limitRelease.Get();
}

void CKTV_OutData::GetCrossoverRecord(HpfLpfPair& record) const {
    Guard lock(ModelMutex());
    record = HpfLpfPair{};
    PackCrossover(m_eq, record);
}

void CKTV_OutData::SetCrossoverFromRecord(const HpfLpfPair& record) {
    Guard lock(ModelMutex());
    LoadCrossover(m_eq, record);
}

int CKTV_OutData::GetHpfIndex() const {
    Guard lock(ModelMutex());
    return m_eq.GetSize() - 2;
}

int CKTV_OutData::GetLpfIndex() const {
    Guard lock(ModelMutex());
    return m_eq.GetSize() - 1;
}

// ---------------------------------------------------------------------------------------------
// Change flags

void CKTV_OutData::ClearChanges(int value) {
    Guard lock(ModelMutex());
    for (UnitFlag* flag : {&m_systemPageChanged, &m_mainChanged, &m_limiterChanged, &m_mix1Changed,
                           &m_mix2Changed}) {
        flag->Set(value);
    }
    StepFilters(value);
}
