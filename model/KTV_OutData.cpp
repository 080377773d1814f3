// CKTV_OutData: set-up, setters, accessors and change flags.
#include "model/KTV_OutData.h"

#include "model/DeviceOnline.h"
#include "model/LinkGroupTable.h"
#include "model/ParameterImage.h"
#include "model/SpeakerCrossoverDefaults.h"

#include <cstring>
#include <mutex>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

int Online() {
    return DeviceOnline.load() != 0 ? 1 : 0;
}

}  // namespace

CKTV_OutData::CKTV_OutData() = default;
CKTV_OutData::~CKTV_OutData() = default;

// ---------------------------------------------------------------------------------------------
// Set-up

void CKTV_OutData::BuildEq(int hpfDragMode) {
    Guard lock(ModelMutex());
    // Built once by the output route; a second call starts again rather than growing the array.
    m_eq.DeleteAll();
    m_eq.BuildOutputBands(kBandCount - 1, OutputCrossoverUnit, hpfDragMode, 20, 20000);
}

void CKTV_OutData::SetName(const QString& name) {
    Guard lock(ModelMutex());
    m_name = name;
    m_nameChanged = Online();
}

void CKTV_OutData::SetCurveColor(COLORREF color) {
    Guard lock(ModelMutex());
    m_curveColor = color;
}

void CKTV_OutData::SetCurveArgb(QRgb argb) {
    Guard lock(ModelMutex());
    m_curveArgb = argb;
}

void CKTV_OutData::SetChannelIndex(int index) {
    Guard lock(ModelMutex());
    m_channelIndex = index;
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
    Guard lock(ModelMutex());
    m_nameUnit = static_cast<std::uint8_t>(unit);
}

void CKTV_OutData::SetMainUnitIndex(int unit) {
    Guard lock(ModelMutex());
    m_mainUnit = static_cast<std::uint8_t>(unit);
}

void CKTV_OutData::SetLimiterUnitIndex(int unit) {
    Guard lock(ModelMutex());
    m_limiterUnit = static_cast<std::uint8_t>(unit);
}

int CKTV_OutData::GetNameUnitIndex() const {
    Guard lock(ModelMutex());
    return m_nameUnit;
}

int CKTV_OutData::GetMainUnitIndex() const {
    Guard lock(ModelMutex());
    return m_mainUnit;
}

int CKTV_OutData::GetLimiterUnitIndex() const {
    Guard lock(ModelMutex());
    return m_limiterUnit;
}

// ---------------------------------------------------------------------------------------------
// Unit 31

void CKTV_OutData::MarkMain() {
    m_mainChanged = Online();
}

void CKTV_OutData::SetLevel(int code) {
    Guard lock(ModelMutex());
    m_level = static_cast<std::int16_t>(code);
    m_levelZero = m_level == 0 ? 1 : 0;
    MarkMain();
}

void CKTV_OutData::SetLevelZero(int flag) {
    Guard lock(ModelMutex());
    m_levelZero = flag;
    MarkMain();
}

void CKTV_OutData::SetDelay(int code) {
    Guard lock(ModelMutex());
    m_delay = static_cast<std::int16_t>(code);
    MarkMain();
}

void CKTV_OutData::SetOn(int value) {
    Guard lock(ModelMutex());
    m_on = static_cast<std::uint8_t>(value);
    MarkMain();
}

void CKTV_OutData::SetPolarity(int value) {
    Guard lock(ModelMutex());
    m_polarity = static_cast<std::uint8_t>(value);
    MarkMain();
}

void CKTV_OutData::PassEqBypassToBands(int value) {
    for (int n = 0; n < kBandCount; ++n) {
        if (CFilter* band = GetBand(n)) band->SetExtra(value);
    }
}

void CKTV_OutData::SetEqBypass(int value) {
    Guard lock(ModelMutex());
    m_eqBypass = static_cast<std::uint8_t>(value);
    PassEqBypassToBands(m_eqBypass);
    MarkMain();
}

void CKTV_OutData::SetSpeakerType(int type) {
    Guard lock(ModelMutex());
    m_speakerType = static_cast<std::uint8_t>(type);
    if (CFilter* hpf = GetHpf()) hpf->SetDragMode(SpeakerHpfHandleKind(type));
}

void CKTV_OutData::ApplySpeakerType(int type) {
    Guard lock(ModelMutex());
    m_speakerType = static_cast<std::uint8_t>(type);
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
    m_limitThreshold = threshold;
    m_limitAttack = attack;
    m_limitRelease = release;
    m_limiterChanged = Online();
}

void CKTV_OutData::CopyLimiterToGroup() {
    Guard lock(ModelMutex());
    if (m_channelIndex < 0 || m_channelIndex >= OutputBlockCount) return;
    const int group = LinkGroupTable.group[static_cast<std::size_t>(m_channelIndex)];
    for (int i = 0; i < OutputBlockCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        CKTV_OutData* other = LinkGroupTable.output[k];
        if (i == m_channelIndex || other == nullptr || other == this) continue;
        if (LinkGroupTable.group[k] != group) continue;
        other->StoreLimiter(m_limitThreshold, m_limitAttack, m_limitRelease);
    }
}

void CKTV_OutData::SetLimitThreshold(int code) {
    Guard lock(ModelMutex());
    const auto value = static_cast<std::int16_t>(code);
    if (value == m_limitThreshold) return;
    m_limitThreshold = value;
    CopyLimiterToGroup();
    m_limiterChanged = Online();
}

// Linked outputs take the attack with the next threshold or release change.
void CKTV_OutData::SetLimitAttack(int code) {
    Guard lock(ModelMutex());
    const auto value = static_cast<std::int16_t>(code);
    if (value == m_limitAttack) return;
    m_limitAttack = value;
    m_limiterChanged = Online();
}

void CKTV_OutData::SetLimitRelease(int index) {
    Guard lock(ModelMutex());
    const auto value = static_cast<std::int16_t>(index);
    if (value == m_limitRelease) return;
    m_limitRelease = value;
    CopyLimiterToGroup();
    m_limiterChanged = Online();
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
    (firstUnit ? m_mix1Changed : m_mix2Changed) = Online();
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
    m_systemPageChanged = Online();
}

void CKTV_OutData::SetRightSourceOff(int flag) {
    Guard lock(ModelMutex());
    m_rightSourceOff = flag;
    m_systemPage[kRightSource] = flag == 0 ? 1 : 0;
    m_systemPageChanged = Online();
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

void CKTV_OutData::SetAllBandsBypass(int value) {
    Guard lock(ModelMutex());
    for (int n = 0; n < m_eq.GetSize(); ++n) m_eq.GetAt(n)->SetAllBypass(value);
}

int CKTV_OutData::IsEqFlat() {
    Guard lock(ModelMutex());
    int flat = 1;
    for (int n = 0; n < m_eq.GetSize(); ++n) {
        if (m_eq.GetAt(n)->IsOff() == 0) flat = 0;
    }
    m_allFlat = flat;
    return m_allFlat;
}

void CKTV_OutData::CopyEqAndLevelFrom(const CKTV_OutData& other) {
    Guard lock(ModelMutex());
    if (&other == this) return;
    m_eq.CopyFrom(other.m_eq);
    m_level = other.m_level;
    m_levelZero = other.m_levelZero;
    m_eqBypass = other.m_eqBypass;
    PassEqBypassToBands(m_eqBypass);
    UpdateCurve();
}

// ---------------------------------------------------------------------------------------------
// Accessors

int CKTV_OutData::GetLevel() const {
    Guard lock(ModelMutex());
    return m_levelZero != 0 ? 0 : m_level;
}

int CKTV_OutData::GetLevelZero() const {
    Guard lock(ModelMutex());
    return m_levelZero;
}

int CKTV_OutData::GetDelay() const {
    Guard lock(ModelMutex());
    return m_delay;
}

int CKTV_OutData::GetOn() const {
    Guard lock(ModelMutex());
    return m_on;
}

int CKTV_OutData::GetPolarity() const {
    Guard lock(ModelMutex());
    return m_polarity;
}

int CKTV_OutData::GetEqBypass() const {
    Guard lock(ModelMutex());
    return m_eqBypass;
}

int CKTV_OutData::GetSpeakerType() const {
    Guard lock(ModelMutex());
    return m_speakerType;
}

int CKTV_OutData::GetLimitThreshold() const {
    Guard lock(ModelMutex());
    return m_limitThreshold;
}

int CKTV_OutData::GetLimitAttack() const {
    Guard lock(ModelMutex());
    return m_limitAttack;
}

int CKTV_OutData::GetLimitRelease() const {
    Guard lock(ModelMutex());
    return m_limitRelease;
}

void CKTV_OutData::GetLimiterRecord(LimiterRecord& record) const {
    Guard lock(ModelMutex());
    record.threshold = m_limitThreshold;
    record.attack = m_limitAttack;
    record.release = m_limitRelease;
}

void CKTV_OutData::GetCrossoverRecord(HpfLpfPair& record) const {
    Guard lock(ModelMutex());
    record = HpfLpfPair{};
    if (const CFilter* hpf = GetHpf()) {
        record.hpfFrequency.set(static_cast<std::uint16_t>(hpf->GetDeviceFreq()));
        record.hpfFamily = hpf->GetFamilyByte();
        record.hpfSlope = hpf->GetSlopeByte();
    }
    if (const CFilter* lpf = GetLpf()) {
        record.lpfFrequency.set(static_cast<std::uint16_t>(lpf->GetDeviceFreq()));
        record.lpfFamily = lpf->GetFamilyByte();
        record.lpfSlope = lpf->GetSlopeByte();
    }
}

void CKTV_OutData::SetCrossoverFromRecord(const HpfLpfPair& record) {
    Guard lock(ModelMutex());
    // The load form: target and device frequency take the stored one; the final step finds them
    // equal and leaves the filter unmarked.
    if (CFilter* hpf = GetHpf()) {
        hpf->SetFreq(record.hpfFrequency.get(), 0);
        hpf->SetFamily(record.hpfFamily, 0);
        hpf->SetSlope(record.hpfSlope, 0);
        hpf->StepDeviceFreq(0);
    }
    if (CFilter* lpf = GetLpf()) {
        lpf->SetFreq(record.lpfFrequency.get(), 0);
        lpf->SetFamily(record.lpfFamily, 0);
        lpf->SetSlope(record.lpfSlope, 0);
        lpf->StepDeviceFreq(0);
    }
}

CFilter* CKTV_OutData::GetBand(int n) const {
    if (n < 0 || n >= kBandCount || n >= m_eq.GetSize() - 2) return nullptr;
    return m_eq.GetAt(n);
}

int CKTV_OutData::GetFilterCount() const {
    Guard lock(ModelMutex());
    return m_eq.GetSize();
}

// The crossovers are the last two filters; an equaliser not yet built has none.
CFilter* CKTV_OutData::GetHpf() const {
    return m_eq.GetSize() >= 2 ? m_eq.GetHpf() : nullptr;
}

CFilter* CKTV_OutData::GetLpf() const {
    return m_eq.GetSize() >= 2 ? m_eq.GetLpf() : nullptr;
}

int CKTV_OutData::GetHpfIndex() const {
    Guard lock(ModelMutex());
    return m_eq.GetSize() - 2;
}

int CKTV_OutData::GetLpfIndex() const {
    Guard lock(ModelMutex());
    return m_eq.GetSize() - 1;
}

platform::COLORREF CKTV_OutData::GetCurveColor() const {
    Guard lock(ModelMutex());
    return m_curveColor;
}

QRgb CKTV_OutData::GetCurveArgb() const {
    Guard lock(ModelMutex());
    return m_curveArgb;
}

QString CKTV_OutData::GetName() const {
    Guard lock(ModelMutex());
    return m_name;
}

int CKTV_OutData::GetChannelIndex() const {
    Guard lock(ModelMutex());
    return m_channelIndex;
}

// ---------------------------------------------------------------------------------------------
// Change flags

void CKTV_OutData::SetNameChanged(int flag) {
    Guard lock(ModelMutex());
    m_nameChanged = flag;
}

void CKTV_OutData::SetMainChanged(int flag) {
    Guard lock(ModelMutex());
    m_mainChanged = flag;
}

void CKTV_OutData::SetLimiterChanged(int flag) {
    Guard lock(ModelMutex());
    m_limiterChanged = flag;
}

void CKTV_OutData::SetMix1Changed(int flag) {
    Guard lock(ModelMutex());
    m_mix1Changed = flag;
}

void CKTV_OutData::SetMix2Changed(int flag) {
    Guard lock(ModelMutex());
    m_mix2Changed = flag;
}

void CKTV_OutData::SetSystemPageChanged(int flag) {
    Guard lock(ModelMutex());
    m_systemPageChanged = flag;
}

int CKTV_OutData::IsNameChanged() const {
    Guard lock(ModelMutex());
    return m_nameChanged;
}

int CKTV_OutData::IsMainChanged() const {
    Guard lock(ModelMutex());
    return m_mainChanged;
}

int CKTV_OutData::IsLimiterChanged() const {
    Guard lock(ModelMutex());
    return m_limiterChanged;
}

int CKTV_OutData::IsMix1Changed() const {
    Guard lock(ModelMutex());
    return m_mix1Changed;
}

int CKTV_OutData::IsMix2Changed() const {
    Guard lock(ModelMutex());
    return m_mix2Changed;
}

int CKTV_OutData::IsSystemPageChanged() const {
    Guard lock(ModelMutex());
    return m_systemPageChanged;
}

int CKTV_OutData::IsCrossoverChanged() {
    Guard lock(ModelMutex());
    int changed = 0;
    for (CFilter* f : {GetHpf(), GetLpf()}) {
        if (f != nullptr && f->IsChanged() != 0) {
            f->StepDeviceFreq(0);
            changed = 1;
        }
    }
    return changed;
}

void CKTV_OutData::ClearChanges(int value) {
    Guard lock(ModelMutex());
    m_systemPageChanged = value;
    m_mainChanged = value;
    m_limiterChanged = value;
    m_mix1Changed = value;
    m_mix2Changed = value;
    for (int n = 0; n < m_eq.GetSize(); ++n) m_eq.GetAt(n)->StepDeviceFreq(value);
}
