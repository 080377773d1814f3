// CMusic_InData: values, equaliser, image units, curve, archive and texts of a music input.
#include "model/Music_InData.h"

#include "model/Conversions.h"
#include "model/DeviceFrame.h"
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "model/Tables.h"
#include "model/TextFields.h"

#include "platform/Text.h"

#include <QDataStream>

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

using ModelLock = std::lock_guard<std::recursive_mutex>;
using NameBytes = std::array<std::uint8_t, sizeof(InputSlot::name)>;

int Online() {
    return DeviceOnline.load() != 0 ? 1 : 0;
}

// The name as the bytes of its field, or nothing when it does not fit (the user is told). Formed
// before the model is locked, so that the message never waits with the model held.
std::optional<NameBytes> NameField(const QString& name) {
    NameBytes field{};
    if (!StringToFixedField(field.data(), static_cast<int>(field.size()), name)) {
        return std::nullopt;
    }
    return field;
}

// A crossover filter from its image bytes: target and device frequency both take the stored
// frequency, and nothing stays marked.
void LoadCrossoverFilter(CFilter* filter, int frequency, int family, int slope) {
    if (filter == nullptr) return;
    filter->SetFreq(frequency, 0);
    filter->SetFamily(family, 0);
    filter->SetSlope(slope, 0);
    filter->StepDeviceFreq(0);
}

}  // namespace

void CMusic_InData::BuildBands(int count, int second) {
    ModelLock lock(ModelMutex());
    m_eq.DeleteAll();
    m_eq.BuildInputBands(count, second, 20000);
}

// --- values

QString CMusic_InData::GetName() const {
    ModelLock lock(ModelMutex());
    return m_name;
}

void CMusic_InData::SetName(const QString& name) {
    ModelLock lock(ModelMutex());
    m_name = name;
    m_nameChanged.store(Online());
}

int CMusic_InData::GetNameUnit() const {
    ModelLock lock(ModelMutex());
    return m_nameUnit;
}

void CMusic_InData::SetNameUnit(int unit) {
    ModelLock lock(ModelMutex());
    m_nameUnit = unit;
}

int CMusic_InData::GetOn() const {
    ModelLock lock(ModelMutex());
    return m_on;
}

void CMusic_InData::SetOn(int on) {
    ModelLock lock(ModelMutex());
    m_on = on;
    m_mainChanged.store(Online());
}

int CMusic_InData::GetPolarity() const {
    ModelLock lock(ModelMutex());
    return m_polarity;
}

void CMusic_InData::SetPolarity(int polarity) {
    ModelLock lock(ModelMutex());
    m_polarity = polarity;
    m_mainChanged.store(Online());
}

int CMusic_InData::GetLevel() const {
    ModelLock lock(ModelMutex());
    return m_levelZero != 0 ? 0 : m_level;
}

// The flag follows the level: one left set by an earlier zero would otherwise hide every later
// level from the display and send 0 in its place.
void CMusic_InData::SetLevel(int code) {
    ModelLock lock(ModelMutex());
    m_level = code;
    m_levelZero = code == 0 ? 1 : 0;
    m_mainChanged.store(Online());
}

int CMusic_InData::GetEqBypass() const {
    ModelLock lock(ModelMutex());
    return m_eqBypass;
}

void CMusic_InData::SetEqBypass(int value) {
    ModelLock lock(ModelMutex());
    m_eqBypass = value;
    for (int b = 0; b < kBandCount; ++b) {
        if (CFilter* band = m_eq.GetAt(b)) band->SetExtra(value);
    }
    m_mainChanged.store(Online());
}

int CMusic_InData::GetDelay() const {
    ModelLock lock(ModelMutex());
    return m_delay;
}

void CMusic_InData::SetDelay(int code) {
    ModelLock lock(ModelMutex());
    m_delay = code;
    m_mainChanged.store(Online());
}

int CMusic_InData::GetMainUnit() const {
    ModelLock lock(ModelMutex());
    return m_mainUnit;
}

int CMusic_InData::GetThreshold() const {
    ModelLock lock(ModelMutex());
    return m_threshold;
}

void CMusic_InData::SetThreshold(int code) {
    ModelLock lock(ModelMutex());
    m_threshold = code;
    m_thresholdChanged.store(Online());
}

int CMusic_InData::GetThresholdUnit() const {
    ModelLock lock(ModelMutex());
    return m_thresholdUnit;
}

int CMusic_InData::GetLimiterThreshold() const {
    ModelLock lock(ModelMutex());
    return m_limiterThreshold;
}

int CMusic_InData::GetLimiterCode1() const {
    ModelLock lock(ModelMutex());
    return m_limiterCode1;
}

int CMusic_InData::GetLimiterCode2() const {
    ModelLock lock(ModelMutex());
    return m_limiterCode2;
}

void CMusic_InData::SetLimiterThreshold(int code) {
    ModelLock lock(ModelMutex());
    m_limiterThreshold = code;
    m_limiterChanged.store(Online());
}

void CMusic_InData::SetLimiterCode1(int code) {
    ModelLock lock(ModelMutex());
    m_limiterCode1 = code;
    m_limiterChanged.store(Online());
}

void CMusic_InData::SetLimiterCode2(int code) {
    ModelLock lock(ModelMutex());
    m_limiterCode2 = code;
    m_limiterChanged.store(Online());
}

int CMusic_InData::GetLimiterUnit() const {
    ModelLock lock(ModelMutex());
    return m_limiterUnit;
}

// --- set-up

int CMusic_InData::GetInputIndex() const {
    ModelLock lock(ModelMutex());
    return m_inputIndex;
}

void CMusic_InData::SetInputIndex(int index) {
    ModelLock lock(ModelMutex());
    m_inputIndex = index;
}

platform::COLORREF CMusic_InData::GetCurveColor() const {
    ModelLock lock(ModelMutex());
    return m_curveColor;
}

void CMusic_InData::SetCurveColor(COLORREF color) {
    ModelLock lock(ModelMutex());
    m_curveColor = color;
}

QRgb CMusic_InData::GetCurveArgb() const {
    ModelLock lock(ModelMutex());
    return m_curveArgb;
}

void CMusic_InData::SetCurveArgb(QRgb color) {
    ModelLock lock(ModelMutex());
    m_curveArgb = color;
}

int CMusic_InData::GetDisplayFlag() const {
    ModelLock lock(ModelMutex());
    return m_displayFlag;
}

void CMusic_InData::SetDisplayFlag(int flag) {
    ModelLock lock(ModelMutex());
    m_displayFlag = flag;
}

// --- equaliser

CFilter* CMusic_InData::GetBand(int i) const {
    return m_eq.GetAt(i);
}

int CMusic_InData::GetBandCount() const {
    return std::max(m_eq.GetSize() - 2, 0);
}

CFilter* CMusic_InData::GetHpf() const {
    return m_eq.GetHpf();
}

CFilter* CMusic_InData::GetLpf() const {
    return m_eq.GetLpf();
}

void CMusic_InData::SetAllBandsBypass(int on) {
    ModelLock lock(ModelMutex());
    for (int b = 0; b < kBandCount; ++b) {
        if (CFilter* band = m_eq.GetAt(b)) band->SetAllBypass(on);
    }
}

int CMusic_InData::IsEqFlat() {
    ModelLock lock(ModelMutex());
    int flat = 1;
    for (int b = 0; b < kBandCount; ++b) {
        const CFilter* band = m_eq.GetAt(b);
        if (band != nullptr && band->IsOff() == 0) flat = 0;
    }
    m_allBandsOff = flat;
    return flat;
}

void CMusic_InData::ClearChanges(int value) {
    ModelLock lock(ModelMutex());
    m_mainChanged.store(value);
    m_nameChanged.store(value);
    m_thresholdChanged.store(value);
    m_limiterChanged.store(value);
    for (int i = 0; i < m_eq.GetSize(); ++i) m_eq.GetAt(i)->StepDeviceFreq(value);
}

int CMusic_InData::IsCrossoverChanged() {
    ModelLock lock(ModelMutex());
    int changed = 0;
    for (CFilter* filter : {m_eq.GetHpf(), m_eq.GetLpf()}) {
        if (filter != nullptr && filter->IsChanged() != 0) {
            filter->StepDeviceFreq(0);
            changed = 1;
        }
    }
    return changed;
}

// --- curve

void CMusic_InData::SetPlotRect(const CRect& plot) {
    ModelLock lock(ModelMutex());
    m_plotHeight = plot.Height();
    m_plotWidth = plot.Width();
    const auto& eqF = m_eq.GetCurvePointsF();
    for (std::size_t i = 0; i < m_curve.size(); ++i) {
        m_curve[i] = CPoint(FreqToPixel(FrequencyGrid[i], m_plotWidth) + 40, m_plotHeight / 2);
        m_curveF[i].y = eqF[i].y;
    }
    m_eq.SetPlotRect(plot);
    UpdateCurve();
}

void CMusic_InData::UpdateCurve() {
    ModelLock lock(ModelMutex());
    m_baseline = GainToPixel(0.0, m_plotHeight) + 10;
    m_eq.UpdateCurve();
    const auto& eq = m_eq.GetCurvePoints();
    const auto& eqF = m_eq.GetCurvePointsF();
    for (std::size_t i = 0; i < m_curve.size(); ++i) {
        m_curve[i].y = eq[i].y;
        m_curveF[i].x = static_cast<float>(FreqToPixelF(FrequencyGrid[i], m_plotWidth) + 40.0);
        m_curveF[i].y = eqF[i].y;
    }
}

void CMusic_InData::UpdateBandCurve(int band) {
    ModelLock lock(ModelMutex());
    if (m_eq.GetAt(band) == nullptr) return;
    m_baseline = GainToPixel(0.0, m_plotHeight) + 10;
    m_eq.UpdateCurveOf(band);
    const auto& eq = m_eq.GetCurvePoints();
    for (std::size_t i = 0; i < m_curve.size(); ++i) m_curve[i].y = eq[i].y;
}

// --- copy and archive

void CMusic_InData::CopyFrom(const CMusic_InData& other) {
    if (&other == this) return;
    ModelLock lock(ModelMutex());
    m_name = other.m_name;
    m_level = other.m_level;
    m_levelZero = other.m_levelZero;
    m_limiterThreshold = other.m_limiterThreshold;
    m_limiterCode1 = other.m_limiterCode1;
    m_limiterCode2 = other.m_limiterCode2;
    m_on = other.m_on;
    m_polarity = other.m_polarity;
    m_delay = other.m_delay;
    m_eq.CopyFrom(other.m_eq);
}

bool CMusic_InData::Serialize(QDataStream& ar, bool storing) {
    ModelLock lock(ModelMutex());
    ar.setByteOrder(QDataStream::LittleEndian);
    if (storing) {
        ar << m_name << qint32(m_on) << qint32(m_polarity) << qint32(m_level) << qint32(m_delay)
           << qint32(m_threshold) << qint32(m_limiterThreshold) << qint32(m_limiterCode1)
           << qint32(m_limiterCode2);
        const bool ok = ar.status() == QDataStream::Ok;
        return m_eq.Serialize(ar, true) && ok;
    }
    QString name;
    qint32 on = 0, polarity = 0, level = 0, delay = 0, threshold = 0, limiterThreshold = 0,
           code1 = 0, code2 = 0;
    ar >> name >> on >> polarity >> level >> delay >> threshold >> limiterThreshold >> code1 >>
        code2;
    if (ar.status() != QDataStream::Ok) return false;
    if (!m_eq.Serialize(ar, false)) return false;
    m_name = name;
    m_on = on;
    m_polarity = polarity;
    m_level = level;
    m_levelZero = level == 0 ? 1 : 0;
    m_delay = delay;
    m_threshold = threshold;
    m_limiterThreshold = limiterThreshold;
    m_limiterCode1 = code1;
    m_limiterCode2 = code2;
    return true;
}

// --- image

bool CMusic_InData::LoadFromImage(const InputSlot* slot) {
    if (slot == nullptr) return false;
    ModelLock lock(ModelMutex());
    for (int b = 0; b < kBandCount; ++b) m_eq.UnpackBand(slot->bands[b], b);

    m_on = slot->on;
    m_polarity = slot->polarity;
    m_level = slot->level.getSigned();
    m_levelZero = m_level == 0 ? 1 : 0;
    m_delay = slot->delay.getSigned();
    m_eqBypass = slot->eqBypass;
    for (int b = 0; b < kBandCount; ++b) {
        if (CFilter* band = m_eq.GetAt(b)) band->SetExtra(m_eqBypass);
    }

    const HpfLpfPair& x = slot->crossover;
    LoadCrossoverFilter(m_eq.GetHpf(), x.hpfFrequency.get(), x.hpfFamily, x.hpfSlope);
    LoadCrossoverFilter(m_eq.GetLpf(), x.lpfFrequency.get(), x.lpfFamily, x.lpfSlope);

    m_threshold = slot->threshold;
    m_limiterThreshold = slot->limitThreshold.getSigned();
    m_limiterCode1 = slot->limitCode1;
    m_limiterCode2 = slot->limitCode2;
    return true;
}

bool CMusic_InData::LoadFromImage(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sizeof(InputSlot)) return false;
    // Copied into a record of its own: the bytes need not be aligned or typed.
    InputSlot record;
    std::copy_n(bytes.begin(), sizeof(InputSlot), RecordBytes(record).begin());
    return LoadFromImage(&record);
}

InputSlot* CMusic_InData::Slot() const {
    return ImageInput(CurrentImage, m_inputIndex);
}

std::unique_ptr<CSendData> CMusic_InData::UnitFrame(int unit) const {
    return BuildUnitWriteFrame(BlockMusicInput, m_inputIndex, unit);
}

void CMusic_InData::WriteMainBytes(InputSlot& slot) const {
    slot.polarity = static_cast<std::uint8_t>(m_polarity);
    slot.eqBypass = static_cast<std::uint8_t>(m_eqBypass);
    slot.on = static_cast<std::uint8_t>(m_on);
    slot.delay.set(static_cast<std::uint16_t>(m_delay));
    slot.level.set(static_cast<std::uint16_t>(m_levelZero != 0 ? 0 : m_level));
}

void CMusic_InData::WriteCrossoverBytes(InputSlot& slot) const {
    if (const CFilter* hpf = m_eq.GetHpf()) {
        slot.crossover.hpfFrequency.set(static_cast<std::uint16_t>(hpf->GetDeviceFreq()));
        slot.crossover.hpfFamily = hpf->GetFamilyByte();
        slot.crossover.hpfSlope = hpf->GetSlopeByte();
    }
    if (const CFilter* lpf = m_eq.GetLpf()) {
        slot.crossover.lpfFrequency.set(static_cast<std::uint16_t>(lpf->GetDeviceFreq()));
        slot.crossover.lpfFamily = lpf->GetFamilyByte();
        slot.crossover.lpfSlope = lpf->GetSlopeByte();
    }
}

void CMusic_InData::WriteLimiterBytes(InputSlot& slot) const {
    slot.limitThreshold.set(static_cast<std::uint16_t>(m_limiterThreshold));
    slot.limitCode1 = static_cast<std::uint8_t>(m_limiterCode1);
    slot.limitCode2 = static_cast<std::uint8_t>(m_limiterCode2);
}

void CMusic_InData::WriteBandBytes(InputSlot& slot, int band) {
    BandRecord* unit = BlockBand(slot, band);
    if (unit != nullptr && band < kBandCount && m_eq.GetAt(band) != nullptr) {
        *unit = m_eq.PackBand(band);
    }
}

std::unique_ptr<CSendData> CMusic_InData::WriteMainUnit(int build) {
    ModelLock lock(ModelMutex());
    InputSlot* slot = Slot();
    if (slot == nullptr) return nullptr;
    WriteMainBytes(*slot);
    return build != 0 ? UnitFrame(m_mainUnit) : nullptr;
}

std::unique_ptr<CSendData> CMusic_InData::WriteCrossoverUnit(int build) {
    ModelLock lock(ModelMutex());
    InputSlot* slot = Slot();
    if (slot == nullptr) return nullptr;
    WriteCrossoverBytes(*slot);
    return build != 0 ? UnitFrame(InputCrossoverUnit) : nullptr;
}

std::unique_ptr<CSendData> CMusic_InData::WriteThresholdUnit(int build) {
    ModelLock lock(ModelMutex());
    InputSlot* slot = Slot();
    if (slot == nullptr) return nullptr;
    slot->threshold = static_cast<std::uint8_t>(m_threshold);
    return build != 0 ? UnitFrame(m_thresholdUnit) : nullptr;
}

std::unique_ptr<CSendData> CMusic_InData::WriteLimiterUnit(int build) {
    ModelLock lock(ModelMutex());
    InputSlot* slot = Slot();
    if (slot == nullptr) return nullptr;
    WriteLimiterBytes(*slot);
    return build != 0 ? UnitFrame(m_limiterUnit) : nullptr;
}

std::unique_ptr<CSendData> CMusic_InData::WriteBand(int band, int unit) {
    ModelLock lock(ModelMutex());
    InputSlot* slot = Slot();
    if (slot == nullptr) return nullptr;
    WriteBandBytes(*slot, band);
    return UnitFrame(unit);
}

std::unique_ptr<CSendData> CMusic_InData::WriteNameUnit() {
    const std::optional<NameBytes> field = NameField(GetName());
    ModelLock lock(ModelMutex());
    InputSlot* slot = Slot();
    if (slot == nullptr) return nullptr;
    if (field) std::copy(field->begin(), field->end(), slot->name);
    return UnitFrame(m_nameUnit);
}

void CMusic_InData::WriteAllBytes(InputSlot& slot, const std::uint8_t* nameField) {
    for (int b = 0; b < kBandCount; ++b) WriteBandBytes(slot, b);
    if (nameField != nullptr) std::copy_n(nameField, sizeof(slot.name), slot.name);
    WriteMainBytes(slot);
    WriteCrossoverBytes(slot);
    WriteLimiterBytes(slot);
    slot.threshold = static_cast<std::uint8_t>(m_threshold);
}

void CMusic_InData::WriteAllToImage() {
    const std::optional<NameBytes> field = NameField(GetName());
    ModelLock lock(ModelMutex());
    if (InputSlot* slot = Slot()) WriteAllBytes(*slot, field ? field->data() : nullptr);
}

std::unique_ptr<CSendData> CMusic_InData::WriteAllAndBuildBlockFrame(int slot) {
    const std::optional<NameBytes> field = NameField(GetName());
    ModelLock lock(ModelMutex());
    InputSlot* block = Slot();
    if (block == nullptr) return nullptr;
    WriteAllBytes(*block, field ? field->data() : nullptr);
    return BuildBlockWriteFrame(slot, BlockMusicInput, m_inputIndex, true, false);
}

std::unique_ptr<CSendData> CMusic_InData::TakeChangeFrame() {
    ModelLock lock(ModelMutex());
    if (m_mainChanged.exchange(0) != 0) {
        if (auto frame = WriteMainUnit(1)) return frame;
    }
    if (m_thresholdChanged.exchange(0) != 0) {
        if (auto frame = WriteThresholdUnit(1)) return frame;
    }
    for (int b = 0; b < kBandCount; ++b) {
        CFilter* band = m_eq.GetAt(b);
        if (band == nullptr || band->IsChanged() == 0) continue;
        band->StepDeviceFreq(0);
        if (auto frame = WriteBand(b, band->GetUnitIndex())) return frame;
    }
    return nullptr;
}

// --- texts

QString CMusic_InData::GetLevelText() const {
    // 0.1 dB steps, 600 is 0 dB, as the levels page shows an input's level.
    return LevelCodeToText(GetLevel());
}

QString CMusic_InData::GetPolarityText() const {
    const bool inverted = GetPolarity() != 0;
    if (ChineseUi.load() != 0) return inverted ? QStringLiteral("反相") : QStringLiteral("正相");
    return inverted ? QStringLiteral("Pol-") : QStringLiteral("Pol+");
}

QString CMusic_InData::GetOnText() const {
    return GetOn() != 0 ? QStringLiteral("On") : QStringLiteral("OFF");
}

QString CMusic_InData::GetDelayText() const {
    const int code = GetDelay();
    const double ms = code < 100 ? code * 0.1 : (static_cast<double>(code) - 100.0) + 10.0;
    return platform::formatFixed(ms, 1) + QStringLiteral("ms");
}

QString CMusic_InData::GetLimiterThresholdText() const {
    return platform::formatFixed(GetLimiterThreshold() * 0.1 - 30.0, 1);
}

QString CMusic_InData::GetThresholdText() const {
    const int code = GetThreshold();
    if (code == 0) return QStringLiteral("OFF");
    return platform::formatFixed(static_cast<double>(code) - 120.0, 1) + QStringLiteral("dBu");
}
