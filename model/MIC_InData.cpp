// CMIC_InData: values, equaliser, image units, curve, archive and texts of the microphone input.
#include "model/MIC_InData.h"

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
#include <cstring>
#include <mutex>
#include <optional>

namespace {

using ModelLock = std::lock_guard<std::recursive_mutex>;

int Online() {
    return DeviceOnline.load() != 0 ? 1 : 0;
}

// Unit `unit` of a block as an 8-byte record; the unit constants used here all lie inside it.
CMIC_InData::UnitBytes UnitOfBlock(const MicBlock& block, int unit) {
    return CMIC_InData::UnitBytes(RecordBytes(block).data() + unit * UnitSize, UnitSize);
}

std::optional<CMIC_InData::NameField> FormNameField(const QString& name) {
    CMIC_InData::NameField field{};
    if (!StringToFixedField(field.data(), static_cast<int>(field.size()), name)) {
        return std::nullopt;
    }
    return field;
}

void LoadCrossoverFilter(CFilter* filter, int frequency, int family, int slope) {
    if (filter == nullptr) return;
    filter->SetFreq(frequency, 0);
    filter->SetFamily(family, 0);
    filter->SetSlope(slope, 0);
    filter->StepDeviceFreq(0);
}

}  // namespace

void CMIC_InData::BuildBands(int count, int crossoverUnit) {
    ModelLock lock(ModelMutex());
    m_eq.DeleteAll();
    m_eq.BuildMicBands(count, crossoverUnit, 20000);
}

// --- values

QString CMIC_InData::GetName() const {
    ModelLock lock(ModelMutex());
    return platform::fieldText(m_name.data(), m_name.size());
}

CMIC_InData::NameField CMIC_InData::GetNameField() const {
    ModelLock lock(ModelMutex());
    return m_name;
}

// As many whole characters as 8 bytes hold; the rest of the field is zero.
void CMIC_InData::StoreName(const QString& name) {
    std::array<std::uint8_t, sizeof(NameField) + 1> field{};
    platform::copyToField(name, field.data(), field.size());
    std::copy_n(field.begin(), m_name.size(), m_name.begin());
}

void CMIC_InData::SetName(const QString& name) {
    ModelLock lock(ModelMutex());
    StoreName(name);
    m_nameChanged.store(Online());
}

int CMIC_InData::GetNameUnit() const {
    ModelLock lock(ModelMutex());
    return m_nameUnit;
}

void CMIC_InData::SetNameUnit(int unit) {
    ModelLock lock(ModelMutex());
    m_nameUnit = unit & 0xFF;
}

int CMIC_InData::GetLevel() const {
    ModelLock lock(ModelMutex());
    return m_level;
}

void CMIC_InData::SetLevel(int step) {
    ModelLock lock(ModelMutex());
    m_level = step;
    m_mainChanged.store(Online());
}

int CMIC_InData::GetOn() const {
    ModelLock lock(ModelMutex());
    return m_on;
}

void CMIC_InData::SetOn(int on) {
    ModelLock lock(ModelMutex());
    m_on = on;
    m_mainChanged.store(Online());
}

int CMIC_InData::GetPolarity() const {
    ModelLock lock(ModelMutex());
    return m_polarity;
}

void CMIC_InData::SetPolarity(int polarity) {
    ModelLock lock(ModelMutex());
    m_polarity = polarity;
    m_mainChanged.store(Online());
}

int CMIC_InData::GetEqBypass() const {
    ModelLock lock(ModelMutex());
    return m_eqBypass;
}

void CMIC_InData::SetEqBypass(int value) {
    ModelLock lock(ModelMutex());
    m_eqBypass = value;
    m_mainChanged.store(Online());
}

int CMIC_InData::GetDelay() const {
    ModelLock lock(ModelMutex());
    return m_delay;
}

void CMIC_InData::SetDelay(int code) {
    ModelLock lock(ModelMutex());
    m_delay = code;
    m_mainChanged.store(Online());
}

int CMIC_InData::GetGain() const {
    ModelLock lock(ModelMutex());
    return m_gainZero != 0 ? 0 : m_gain;
}

void CMIC_InData::SetGain(int code) {
    ModelLock lock(ModelMutex());
    m_gain = code;
    m_gainZero = code == 0 ? 1 : 0;
    m_mainChanged.store(Online());
}

int CMIC_InData::GetGainZero() const {
    ModelLock lock(ModelMutex());
    return m_gainZero;
}

void CMIC_InData::SetGainZero(int flag) {
    ModelLock lock(ModelMutex());
    m_gainZero = flag;
    m_mainChanged.store(Online());
}

int CMIC_InData::GetMainUnit() const {
    ModelLock lock(ModelMutex());
    return m_mainUnit;
}

int CMIC_InData::GetThresholdUnit() const {
    ModelLock lock(ModelMutex());
    return m_thresholdUnit;
}

int CMIC_InData::GetLimiterUnit() const {
    ModelLock lock(ModelMutex());
    return m_limiterUnit;
}

void CMIC_InData::SetMainUnit(int unit) {
    ModelLock lock(ModelMutex());
    m_mainUnit = unit & 0xFF;
}

void CMIC_InData::SetThresholdUnit(int unit) {
    ModelLock lock(ModelMutex());
    m_thresholdUnit = unit & 0xFF;
}

void CMIC_InData::SetLimiterUnit(int unit) {
    ModelLock lock(ModelMutex());
    m_limiterUnit = unit & 0xFF;
}

int CMIC_InData::GetThreshold() const {
    ModelLock lock(ModelMutex());
    return m_threshold;
}

void CMIC_InData::SetThreshold(int code) {
    ModelLock lock(ModelMutex());
    m_threshold = code;
    m_thresholdChanged.store(Online());
}

int CMIC_InData::GetLimiterThreshold() const {
    ModelLock lock(ModelMutex());
    return m_limiterThreshold;
}

int CMIC_InData::GetLimiterCode1() const {
    ModelLock lock(ModelMutex());
    return m_limiterCode1;
}

int CMIC_InData::GetLimiterCode2() const {
    ModelLock lock(ModelMutex());
    return m_limiterCode2;
}

void CMIC_InData::SetLimiterThreshold(int code) {
    ModelLock lock(ModelMutex());
    m_limiterThreshold = static_cast<std::int16_t>(code);
    m_limiterChanged.store(Online());
}

void CMIC_InData::SetLimiterCode1(int code) {
    ModelLock lock(ModelMutex());
    m_limiterCode1 = code;
    m_limiterChanged.store(Online());
}

void CMIC_InData::SetLimiterCode2(int code) {
    ModelLock lock(ModelMutex());
    m_limiterCode2 = code;
    m_limiterChanged.store(Online());
}

// --- set-up

int CMIC_InData::GetMicIndex() const {
    ModelLock lock(ModelMutex());
    return m_micIndex & 0xFF;
}

void CMIC_InData::SetMicIndex(int index) {
    ModelLock lock(ModelMutex());
    m_micIndex = index;
}

platform::COLORREF CMIC_InData::GetCurveColor() const {
    ModelLock lock(ModelMutex());
    return m_curveColor;
}

void CMIC_InData::SetCurveColor(COLORREF color) {
    ModelLock lock(ModelMutex());
    m_curveColor = color;
}

QRgb CMIC_InData::GetCurveArgb() const {
    ModelLock lock(ModelMutex());
    return m_curveArgb;
}

void CMIC_InData::SetCurveArgb(QRgb color) {
    ModelLock lock(ModelMutex());
    m_curveArgb = color;
}

int CMIC_InData::GetDisplayFlag() const {
    ModelLock lock(ModelMutex());
    return m_displayFlag;
}

void CMIC_InData::SetDisplayFlag(int flag) {
    ModelLock lock(ModelMutex());
    m_displayFlag = flag;
}

// --- equaliser

CFilter* CMIC_InData::GetBand(int i) const {
    return m_eq.GetAt(i);
}

CFilter* CMIC_InData::GetHpf() const {
    return m_eq.GetHpf();
}

CFilter* CMIC_InData::GetLpf() const {
    return m_eq.GetLpf();
}

void CMIC_InData::SetAllBandsBypass(int on) {
    ModelLock lock(ModelMutex());
    for (int i = 0; i < m_eq.GetSize(); ++i) m_eq.GetAt(i)->SetAllBypass(on);
}

int CMIC_InData::IsEqFlat() {
    ModelLock lock(ModelMutex());
    int flat = 1;
    for (int i = 0; i < m_eq.GetSize(); ++i) {
        if (m_eq.GetAt(i)->IsOff() == 0) flat = 0;
    }
    m_allFiltersOff = flat;
    return flat;
}

void CMIC_InData::ClearChanges(int value) {
    ModelLock lock(ModelMutex());
    m_mainChanged.store(value);
    m_nameChanged.store(value);
    m_thresholdChanged.store(value);
    m_limiterChanged.store(value);
    for (int i = 0; i < m_eq.GetSize(); ++i) m_eq.GetAt(i)->StepDeviceFreq(value);
}

int CMIC_InData::IsCrossoverChanged() {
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

void CMIC_InData::SetPlotRect(const CRect& plot) {
    ModelLock lock(ModelMutex());
    m_plotHeight = plot.Height();
    m_plotWidth = plot.Width();
    for (std::size_t i = 0; i < m_curve.size(); ++i) {
        m_curve[i] = CPoint(FreqToPixel(FrequencyGrid[i], m_plotWidth) + 40, m_plotHeight / 2);
        m_curveF[i].x = static_cast<float>(FreqToPixelF(FrequencyGrid[i], m_plotWidth) + 40.0);
    }
    m_eq.SetPlotRect(plot);
    UpdateCurve();
}

void CMIC_InData::UpdateCurve() {
    ModelLock lock(ModelMutex());
    m_baseline = GainToPixel(0.0, m_plotHeight) + 10;
    m_eq.UpdateCurve();
    const auto& eq = m_eq.GetCurvePoints();
    const auto& eqF = m_eq.GetCurvePointsF();
    for (std::size_t i = 0; i < m_curve.size(); ++i) {
        m_curve[i].y = eq[i].y;
        m_curveF[i].y = eqF[i].y;
    }
}

// The response of one filter alone; both the integer and the real heights follow it.
void CMIC_InData::UpdateBandCurve(int band) {
    ModelLock lock(ModelMutex());
    const CFilter* filter = m_eq.GetAt(band);
    if (filter == nullptr) return;
    m_baseline = GainToPixel(0.0, m_plotHeight) + 10;
    m_eq.UpdateCurveOf(band);
    const auto& eq = m_eq.GetCurvePoints();
    const auto& response = filter->GetResponse();
    for (std::size_t i = 0; i < m_curve.size(); ++i) {
        m_curve[i].y = eq[i].y;
        m_curveF[i].y = static_cast<float>(GainToPixelF(response[i], m_plotHeight) + 10.0);
    }
}

// --- copy and archive

void CMIC_InData::CopyFrom(const CMIC_InData& other) {
    if (&other == this) return;
    ModelLock lock(ModelMutex());
    m_name = other.m_name;
    m_gain = other.m_gain;
    m_gainZero = other.m_gainZero;
    m_delay = other.m_delay;
    m_eq.CopyFrom(other.m_eq);
}

bool CMIC_InData::Serialize(QDataStream& ar, bool storing) {
    ModelLock lock(ModelMutex());
    ar.setByteOrder(QDataStream::LittleEndian);
    if (storing) {
        ar << GetName() << qint32(m_level) << qint32(m_on) << qint32(m_polarity)
           << qint32(m_eqBypass) << qint32(m_gain) << qint32(m_delay) << qint32(m_threshold)
           << qint16(m_limiterThreshold) << qint32(m_limiterCode1) << qint32(m_limiterCode2)
           << qint32(m_allFiltersOff);
        const bool ok = ar.status() == QDataStream::Ok;
        return m_eq.Serialize(ar, true) && ok;
    }
    QString name;
    qint32 level = 0, on = 0, polarity = 0, eqBypass = 0, gain = 0, delay = 0, threshold = 0;
    qint16 limiterThreshold = 0;
    qint32 code1 = 0, code2 = 0, allOff = 0;
    ar >> name >> level >> on >> polarity >> eqBypass >> gain >> delay >> threshold >>
        limiterThreshold >> code1 >> code2 >> allOff;
    if (ar.status() != QDataStream::Ok) return false;
    if (!m_eq.Serialize(ar, false)) return false;
    StoreName(name.left(static_cast<int>(sizeof(NameField))));
    m_level = level;
    m_on = on;
    m_polarity = polarity;
    m_eqBypass = eqBypass;
    m_gain = gain;
    m_gainZero = gain == 0 ? 1 : 0;
    m_delay = delay;
    m_threshold = threshold;
    m_limiterThreshold = limiterThreshold;
    m_limiterCode1 = code1;
    m_limiterCode2 = code2;
    m_allFiltersOff = allOff;
    return true;
}

// --- image

void CMIC_InData::LoadMainUnit(UnitBytes unit) {
    ModelLock lock(ModelMutex());
    m_level = unit[0];
    m_polarity = unit[1];
    m_eqBypass = unit[2];
    m_on = unit[3];
    m_delay = static_cast<std::int16_t>(ReadU16(unit.data() + 4));
    m_gain = static_cast<std::int16_t>(ReadU16(unit.data() + 6));
    m_gainZero = m_gain == 0 ? 1 : 0;
}

void CMIC_InData::LoadCrossoverUnit(UnitBytes unit) {
    ModelLock lock(ModelMutex());
    HpfLpfPair x;
    std::memcpy(&x, unit.data(), sizeof x);
    LoadCrossoverFilter(m_eq.GetHpf(), x.hpfFrequency.get(), x.hpfFamily, x.hpfSlope);
    LoadCrossoverFilter(m_eq.GetLpf(), x.lpfFrequency.get(), x.lpfFamily, x.lpfSlope);
}

void CMIC_InData::LoadThresholdUnit(UnitBytes unit) {
    ModelLock lock(ModelMutex());
    m_threshold = unit[0];
}

void CMIC_InData::LoadLimiterUnit(UnitBytes unit) {
    ModelLock lock(ModelMutex());
    m_limiterThreshold = static_cast<std::int16_t>(ReadU16(unit.data()));
    m_limiterCode1 = unit[2];
    m_limiterCode2 = unit[3];
}

bool CMIC_InData::LoadFromImage(const MicBlock* block) {
    if (block == nullptr) return false;
    ModelLock lock(ModelMutex());
    for (int b = 0; b < kBandCount; ++b) m_eq.UnpackBand(block->bands[b], b);
    std::copy(std::begin(block->name), std::end(block->name), m_name.begin());
    LoadMainUnit(UnitOfBlock(*block, MicMainUnit));
    LoadThresholdUnit(UnitOfBlock(*block, MicThresholdUnit));
    LoadLimiterUnit(UnitOfBlock(*block, MicLimiterUnit));
    LoadCrossoverUnit(UnitOfBlock(*block, MicCrossoverUnit));
    return true;
}

bool CMIC_InData::LoadFromImage(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sizeof(MicBlock)) return false;
    // Copied into a record of its own: the bytes need not be aligned or typed.
    MicBlock record;
    std::copy_n(bytes.begin(), sizeof(MicBlock), RecordBytes(record).begin());
    return LoadFromImage(&record);
}

MicBlock* CMIC_InData::Block() const {
    return (m_micIndex & 0xFF) == 0 ? &CurrentImage.mic : nullptr;
}

std::unique_ptr<CSendData> CMIC_InData::UnitFrame(int unit) const {
    return BuildUnitWriteFrame(BlockMic, m_micIndex & 0xFF, unit);
}

void CMIC_InData::WriteMainBytes(MicBlock& block) const {
    block.levelStep = static_cast<std::uint8_t>(m_level);
    block.polarity = static_cast<std::uint8_t>(m_polarity);
    block.eqBypass = static_cast<std::uint8_t>(m_eqBypass);
    block.on = static_cast<std::uint8_t>(m_on);
    block.delay.set(static_cast<std::uint16_t>(m_delay));
    block.gain.set(static_cast<std::uint16_t>(m_gainZero != 0 ? 0 : m_gain));
}

void CMIC_InData::WriteCrossoverBytes(MicBlock& block) const {
    if (const CFilter* hpf = m_eq.GetHpf()) {
        block.crossover.hpfFrequency.set(static_cast<std::uint16_t>(hpf->GetDeviceFreq()));
        block.crossover.hpfFamily = hpf->GetFamilyByte();
        block.crossover.hpfSlope = hpf->GetSlopeByte();
    }
    if (const CFilter* lpf = m_eq.GetLpf()) {
        block.crossover.lpfFrequency.set(static_cast<std::uint16_t>(lpf->GetDeviceFreq()));
        block.crossover.lpfFamily = lpf->GetFamilyByte();
        block.crossover.lpfSlope = lpf->GetSlopeByte();
    }
}

void CMIC_InData::WriteLimiterBytes(MicBlock& block) const {
    block.limitThreshold.set(static_cast<std::uint16_t>(m_limiterThreshold));
    block.limitCode1 = static_cast<std::uint8_t>(m_limiterCode1);
    block.limitCode2 = static_cast<std::uint8_t>(m_limiterCode2);
}

void CMIC_InData::WriteBandBytes(MicBlock& block, int band) {
    BandRecord* unit = BlockBand(block, band);
    if (unit != nullptr && m_eq.GetAt(band) != nullptr) *unit = m_eq.PackBand(band);
}

void CMIC_InData::WriteAllBytes(MicBlock& block, const std::uint8_t* nameField) {
    for (int b = 0; b < kBandCount; ++b) WriteBandBytes(block, b);
    if (nameField != nullptr) std::copy_n(nameField, sizeof(block.name), block.name);
    WriteMainBytes(block);
    WriteCrossoverBytes(block);
    WriteLimiterBytes(block);
    block.threshold = static_cast<std::uint8_t>(m_threshold);
}

std::unique_ptr<CSendData> CMIC_InData::WriteMainUnit(int build) {
    ModelLock lock(ModelMutex());
    MicBlock* block = Block();
    if (block == nullptr) return nullptr;
    WriteMainBytes(*block);
    return build != 0 ? UnitFrame(m_mainUnit) : nullptr;
}

std::unique_ptr<CSendData> CMIC_InData::WriteCrossoverUnit(int build) {
    ModelLock lock(ModelMutex());
    MicBlock* block = Block();
    if (block == nullptr) return nullptr;
    WriteCrossoverBytes(*block);
    return build != 0 ? UnitFrame(MicCrossoverUnit) : nullptr;
}

std::unique_ptr<CSendData> CMIC_InData::WriteThresholdUnit(int build) {
    ModelLock lock(ModelMutex());
    MicBlock* block = Block();
    if (block == nullptr) return nullptr;
    block->threshold = static_cast<std::uint8_t>(m_threshold);
    return build != 0 ? UnitFrame(m_thresholdUnit) : nullptr;
}

std::unique_ptr<CSendData> CMIC_InData::WriteLimiterUnit(int build) {
    ModelLock lock(ModelMutex());
    MicBlock* block = Block();
    if (block == nullptr) return nullptr;
    WriteLimiterBytes(*block);
    return build != 0 ? UnitFrame(m_limiterUnit) : nullptr;
}

std::unique_ptr<CSendData> CMIC_InData::WriteNameUnit(int build) {
    const std::optional<NameField> field = FormNameField(GetName());
    ModelLock lock(ModelMutex());
    MicBlock* block = Block();
    if (block == nullptr) return nullptr;
    if (field) std::copy(field->begin(), field->end(), block->name);
    return build != 0 ? UnitFrame(m_nameUnit) : nullptr;
}

std::unique_ptr<CSendData> CMIC_InData::WriteBand(int band, int unit) {
    ModelLock lock(ModelMutex());
    MicBlock* block = Block();
    if (block == nullptr) return nullptr;
    WriteBandBytes(*block, band);
    return UnitFrame(unit);
}

void CMIC_InData::WriteAllToImage() {
    const std::optional<NameField> field = FormNameField(GetName());
    ModelLock lock(ModelMutex());
    if (MicBlock* block = Block()) WriteAllBytes(*block, field ? field->data() : nullptr);
}

std::unique_ptr<CSendData> CMIC_InData::WriteAllAndBuildBlockFrame(int slot) {
    const std::optional<NameField> field = FormNameField(GetName());
    ModelLock lock(ModelMutex());
    MicBlock* block = Block();
    if (block == nullptr) return nullptr;
    WriteAllBytes(*block, field ? field->data() : nullptr);
    return BuildBlockWriteFrame(slot, BlockMic, m_micIndex & 0xFF, true, false);
}

// --- texts

QString CMIC_InData::GetLevelText() const {
    const int level = GetLevel();
    const bool chinese = ChineseUi.load() != 0;
    if (level == 0) return chinese ? QStringLiteral(" 关 ") : QStringLiteral(" OFF ");
    return QStringLiteral(" ") + platform::formatInt(level) +
           (chinese ? QStringLiteral("级") : QStringLiteral("Level"));
}

QString CMIC_InData::GetGainText() const {
    int gain = 0;
    {
        ModelLock lock(ModelMutex());
        gain = m_gain;
    }
    // The gain sits in the microphone's main unit where a music input keeps its level, and counts
    // the same way: 0.1 dB steps, 600 is 0 dB.
    return LevelCodeToText(gain);
}

QString CMIC_InData::GetPolarityText() const {
    const bool inverted = GetPolarity() != 0;
    if (ChineseUi.load() != 0) return inverted ? QStringLiteral("反相") : QStringLiteral("正相");
    return inverted ? QStringLiteral("Pol-") : QStringLiteral("Pol+");
}

QString CMIC_InData::GetOnText() const {
    return GetOn() != 0 ? QStringLiteral("On") : QStringLiteral("OFF");
}

QString CMIC_InData::GetDelayText() const {
    const int code = GetDelay();
    const double ms = code < 100 ? code * 0.1 : (static_cast<double>(code) - 100.0) + 10.0;
    return platform::formatFixed(ms, 1) + QStringLiteral("ms");
}

QString CMIC_InData::GetLimiterThresholdText() const {
    return platform::formatFixed(GetLimiterThreshold() * 0.1 - 30.0, 1);
}

QString CMIC_InData::GetThresholdText() const {
    const int code = GetThreshold();
    if (code == 0) return QStringLiteral("OFF");
    return platform::formatFixed(static_cast<double>(code) - 120.0, 1) + QStringLiteral("dBu");
}
