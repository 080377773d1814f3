// CEffect_Data: parameters, equaliser, image, senders, curve, archive and texts of the effect
// block.
#include "model/Effect_Data.h"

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
#include <vector>

namespace {

using ModelLock = std::lock_guard<std::recursive_mutex>;

// Image units of the effect block in the order of the processor's 96-byte block.
constexpr std::array<int, EffectWholeBlockBytes / UnitSize> ProcessorOrder{0,
                                                                           1,
                                                                           2,
                                                                           3,
                                                                           4,
                                                                           5,
                                                                           6,
                                                                           7,
                                                                           EffectCrossoverUnit,
                                                                           EffectGroup1Unit,
                                                                           EffectGroup2Unit,
                                                                           EffectNameUnit};

void LoadCrossoverFilter(CFilter* filter, int frequency, int family, int slope) {
    if (filter == nullptr) return;
    filter->SetFreq(frequency, 0);
    filter->SetFamily(family, 0);
    filter->SetSlope(slope, 0);
    filter->StepDeviceFreq(0);
}

QString Percent(long long value) {
    return platform::formatInt(value) + QStringLiteral("%");
}

}  // namespace

CEffect_Data::CEffect_Data()
    : m_curveColor(platform::RGB(215, 173, 26)), m_drawColor(EffectCurveArgb) {
    m_eq.BuildEffectBands(2, kFrameCrossoverUnit, 20000);
}

void CEffect_Data::Mark(std::atomic<int>& flag) {
    flag.store(DeviceOnline.load() != 0 ? 1 : 0);
}

// --- name

QString CEffect_Data::GetName() const {
    ModelLock lock(ModelMutex());
    return m_name;
}

void CEffect_Data::SetName(const QString& name) {
    ModelLock lock(ModelMutex());
    m_name = name;
    Mark(m_nameChanged);
}

int CEffect_Data::GetNameUnit() const {
    ModelLock lock(ModelMutex());
    return m_nameUnit;
}

void CEffect_Data::SetNameUnit(int unit) {
    ModelLock lock(ModelMutex());
    m_nameUnit = unit;
}

// --- the two groups

int CEffect_Data::Read(const int& member) const {
    ModelLock lock(ModelMutex());
    return member;
}

void CEffect_Data::Store(int& member, int value, std::atomic<int>& flag) {
    ModelLock lock(ModelMutex());
    member = value;
    Mark(flag);
}

int CEffect_Data::GetBalance() const {
    return Read(m_balance);
}

void CEffect_Data::SetBalance(int value) {
    Store(m_balance, value, m_group1Changed);
}

int CEffect_Data::GetDelay() const {
    return Read(m_delay);
}

void CEffect_Data::SetDelay(int value) {
    Store(m_delay, value, m_group1Changed);
}

int CEffect_Data::GetLevelA() const {
    return Read(m_levelA);
}

void CEffect_Data::SetLevelA(int value) {
    Store(m_levelA, value, m_group1Changed);
}

int CEffect_Data::GetLevelB() const {
    return Read(m_levelB);
}

void CEffect_Data::SetLevelB(int value) {
    Store(m_levelB, value, m_group1Changed);
}

int CEffect_Data::GetCountA() const {
    return Read(m_countA);
}

void CEffect_Data::SetCountA(int value) {
    Store(m_countA, value, m_group1Changed);
}

int CEffect_Data::GetTime() const {
    return Read(m_time);
}

void CEffect_Data::SetTime(int value) {
    Store(m_time, value, m_group2Changed);
}

int CEffect_Data::GetLevelC() const {
    return Read(m_levelC);
}

void CEffect_Data::SetLevelC(int value) {
    Store(m_levelC, value, m_group2Changed);
}

int CEffect_Data::GetCountB() const {
    return Read(m_countB);
}

void CEffect_Data::SetCountB(int value) {
    Store(m_countB, value, m_group2Changed);
}

int CEffect_Data::GetLevelD() const {
    return Read(m_levelD);
}

void CEffect_Data::SetLevelD(int value) {
    Store(m_levelD, value, m_group2Changed);
}

int CEffect_Data::GetLevelE() const {
    return Read(m_levelE);
}

void CEffect_Data::SetLevelE(int value) {
    Store(m_levelE, value, m_group2Changed);
}

int CEffect_Data::GetShortDelay() const {
    return Read(m_shortDelay);
}

void CEffect_Data::SetShortDelay(int value) {
    Store(m_shortDelay, value, m_group2Changed);
}

int CEffect_Data::GetGroup1Unit() const {
    ModelLock lock(ModelMutex());
    return m_group1Unit;
}

void CEffect_Data::SetGroup1Unit(int unit) {
    ModelLock lock(ModelMutex());
    m_group1Unit = unit;
}

int CEffect_Data::GetGroup2Unit() const {
    ModelLock lock(ModelMutex());
    return m_group2Unit;
}

void CEffect_Data::SetGroup2Unit(int unit) {
    ModelLock lock(ModelMutex());
    m_group2Unit = unit;
}

// --- set-up

int CEffect_Data::GetChannel() const {
    ModelLock lock(ModelMutex());
    return m_channel;
}

void CEffect_Data::SetChannel(int channel) {
    ModelLock lock(ModelMutex());
    m_channel = static_cast<std::uint8_t>(channel);
}

platform::COLORREF CEffect_Data::GetCurveColor() const {
    ModelLock lock(ModelMutex());
    return m_curveColor;
}

void CEffect_Data::SetCurveColor(COLORREF color) {
    ModelLock lock(ModelMutex());
    m_curveColor = color;
}

QRgb CEffect_Data::GetDrawColor() const {
    ModelLock lock(ModelMutex());
    return m_drawColor;
}

void CEffect_Data::SetDrawColor(QRgb color) {
    ModelLock lock(ModelMutex());
    m_drawColor = color;
}

int CEffect_Data::GetDisplayFlag() const {
    ModelLock lock(ModelMutex());
    return m_displayFlag;
}

void CEffect_Data::SetDisplayFlag(int flag) {
    ModelLock lock(ModelMutex());
    m_displayFlag = flag;
}

int CEffect_Data::GetSpareValue() const {
    ModelLock lock(ModelMutex());
    return m_spareValue;
}

// --- equaliser

CFilter* CEffect_Data::GetFilter(int i) const {
    return m_eq.GetAt(i);
}

CFilter* CEffect_Data::GetHPF() const {
    return m_eq.GetHpf();
}

CFilter* CEffect_Data::GetLPF() const {
    return m_eq.GetLpf();
}

void CEffect_Data::SetAllBandsBypass(int on) {
    ModelLock lock(ModelMutex());
    for (int i = 0; i < m_eq.GetSize(); ++i) m_eq.GetAt(i)->SetAllBypass(on);
}

int CEffect_Data::IsEqFlat() {
    ModelLock lock(ModelMutex());
    int flat = 1;
    for (int i = 0; i < m_eq.GetSize(); ++i) {
        if (m_eq.GetAt(i)->IsOff() == 0) flat = 0;
    }
    m_allFiltersOff = flat;
    return flat;
}

void CEffect_Data::ClearChanges(int value) {
    ModelLock lock(ModelMutex());
    m_nameChanged.store(value);
    m_group1Changed.store(value);
    m_group2Changed.store(value);
    for (int i = 0; i < m_eq.GetSize(); ++i) m_eq.GetAt(i)->StepDeviceFreq(value);
}

int CEffect_Data::IsCrossoverChanged() {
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

void CEffect_Data::SetPlotRect(const CRect& plot) {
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

void CEffect_Data::UpdateCurve() {
    ModelLock lock(ModelMutex());
    m_eq.UpdateCurve();
    const auto& eq = m_eq.GetCurvePoints();
    const auto& eqF = m_eq.GetCurvePointsF();
    for (std::size_t i = 0; i < m_curve.size(); ++i) {
        m_curve[i].y = eq[i].y;
        m_curveF[i].y = eqF[i].y;
    }
}

// --- archive

bool CEffect_Data::Serialize(QDataStream& ar, bool storing) {
    ModelLock lock(ModelMutex());
    ar.setByteOrder(QDataStream::LittleEndian);
    if (storing) {
        ar << m_name << qint32(m_balance) << qint32(m_delay) << qint32(m_levelA) << qint32(m_levelB)
           << qint32(m_countA) << qint32(m_time) << qint32(m_levelC) << qint32(m_countB)
           << qint32(m_levelD) << qint32(m_shortDelay) << qint32(m_allFiltersOff);
        const bool ok = ar.status() == QDataStream::Ok;
        return m_eq.Serialize(ar, true) && ok;
    }
    QString name;
    std::array<qint32, 11> v{};
    ar >> name;
    for (qint32& value : v) ar >> value;
    if (ar.status() != QDataStream::Ok) return false;
    if (!m_eq.Serialize(ar, false)) return false;
    m_name = name;
    m_balance = v[0];
    m_delay = v[1];
    m_levelA = v[2];
    m_levelB = v[3];
    m_countA = v[4];
    m_time = v[5];
    m_levelC = v[6];
    m_countB = v[7];
    m_levelD = v[8];
    m_shortDelay = v[9];
    m_allFiltersOff = v[10];
    return true;
}

// --- image

bool CEffect_Data::LoadFromImage(const EffectBlock* block) {
    if (block == nullptr) return false;
    ModelLock lock(ModelMutex());
    m_name = BytesToTrimmedString(block->name, static_cast<int>(sizeof(block->name)));
    m_balance = block->balance;
    m_delay = block->delay;
    m_levelA = block->levelA;
    m_levelB = block->levelB;
    m_countA = block->countA;
    m_time = block->time;
    m_levelC = block->levelC;
    m_countB = block->countB;
    m_levelD = block->levelD;
    m_levelE = block->levelE;
    m_shortDelay = block->shortDelay;
    const HpfLpfPair& x = block->crossover;
    LoadCrossoverFilter(m_eq.GetHpf(), x.hpfFrequency.get(), x.hpfFamily, x.hpfSlope);
    LoadCrossoverFilter(m_eq.GetLpf(), x.lpfFrequency.get(), x.lpfFamily, x.lpfSlope);
    for (int b = 0; b < kBandCount; ++b) m_eq.UnpackBand(block->bands[b], b);
    return true;
}

bool CEffect_Data::LoadFromImage(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sizeof(EffectBlock)) return false;
    // Copied into a record of its own: the bytes need not be aligned or typed.
    EffectBlock record;
    std::copy_n(bytes.begin(), sizeof(EffectBlock), RecordBytes(record).begin());
    return LoadFromImage(&record);
}

std::optional<CEffect_Data::NameField> CEffect_Data::FormNameField(const QString& name) {
    NameField field{};
    if (!StringToFixedField(field.data(), static_cast<int>(field.size()), name)) {
        return std::nullopt;
    }
    return field;
}

void CEffect_Data::WriteGroup1Bytes(EffectBlock& block) const {
    block.balance = static_cast<std::uint8_t>(m_balance);
    block.delay = static_cast<std::uint8_t>(m_delay);
    block.levelA = static_cast<std::uint8_t>(m_levelA);
    block.levelB = static_cast<std::uint8_t>(m_levelB);
    block.countA = static_cast<std::uint8_t>(m_countA);
}

void CEffect_Data::WriteGroup2Bytes(EffectBlock& block) const {
    block.time = static_cast<std::uint8_t>(m_time);
    block.levelC = static_cast<std::uint8_t>(m_levelC);
    block.countB = static_cast<std::uint8_t>(m_countB);
    block.levelD = static_cast<std::uint8_t>(m_levelD);
    block.levelE = static_cast<std::uint8_t>(m_levelE);
    block.shortDelay = static_cast<std::uint8_t>(m_shortDelay);
}

void CEffect_Data::WriteCrossoverBytes(EffectBlock& block) const {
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

void CEffect_Data::WriteBandBytes(EffectBlock& block, int band) {
    BandRecord* unit = BlockBand(block, band);
    if (unit != nullptr && band >= 0 && band < kBandCount) *unit = m_eq.PackBand(band);
}

void CEffect_Data::WriteAllBytes(EffectBlock& block, const std::optional<NameField>& name) {
    if (name) std::copy(name->begin(), name->end(), block.name);
    WriteGroup1Bytes(block);
    WriteGroup2Bytes(block);
    for (int b = 0; b < kBandCount; ++b) WriteBandBytes(block, b);
    WriteCrossoverBytes(block);
}

void CEffect_Data::WriteAllToImage() {
    const std::optional<NameField> name = FormNameField(GetName());
    ModelLock lock(ModelMutex());
    WriteAllBytes(CurrentImage.effect, name);
}

// A unit write of the processor's effect unit `frameUnit` carrying image unit `imageUnit`.
std::unique_ptr<CSendData> CEffect_Data::FrameOf(int frameUnit, int imageUnit) const {
    if (frameUnit < 0 || frameUnit >= static_cast<int>(ProcessorOrder.size())) return nullptr;
    const auto payload = BlockUnit(std::as_const(CurrentImage.effect), imageUnit);
    if (payload.empty()) return nullptr;
    return MakeSendItem(AssembleFrame(
        {FrameCommandWrite, 0, BlockEffect, m_channel, static_cast<std::uint8_t>(frameUnit), 0},
        payload));
}

std::unique_ptr<CSendData> CEffect_Data::SendName() {
    const std::optional<NameField> name = FormNameField(GetName());
    ModelLock lock(ModelMutex());
    if (name) std::copy(name->begin(), name->end(), CurrentImage.effect.name);
    return FrameOf(m_nameUnit, EffectNameUnit);
}

std::unique_ptr<CSendData> CEffect_Data::SendGroup1() {
    ModelLock lock(ModelMutex());
    WriteGroup1Bytes(CurrentImage.effect);
    return FrameOf(m_group1Unit, EffectGroup1Unit);
}

std::unique_ptr<CSendData> CEffect_Data::SendGroup2() {
    ModelLock lock(ModelMutex());
    WriteGroup2Bytes(CurrentImage.effect);
    return FrameOf(m_group2Unit, EffectGroup2Unit);
}

std::unique_ptr<CSendData> CEffect_Data::SendBand(int band, int unit) {
    ModelLock lock(ModelMutex());
    if (band < 0 || band >= kBandCount) return nullptr;
    WriteBandBytes(CurrentImage.effect, band);
    if (unit < 0 || unit >= kFrameBandUnits) return nullptr;
    return FrameOf(unit, band);
}

std::unique_ptr<CSendData> CEffect_Data::SendCrossover(int build) {
    ModelLock lock(ModelMutex());
    WriteCrossoverBytes(CurrentImage.effect);
    return build != 0 ? FrameOf(kFrameCrossoverUnit, EffectCrossoverUnit) : nullptr;
}

std::unique_ptr<CSendData> CEffect_Data::SendAll(int slot) {
    if (slot < 0 || slot > PresetMemoryCount) return nullptr;
    const std::optional<NameField> name = FormNameField(GetName());
    ModelLock lock(ModelMutex());
    WriteAllBytes(CurrentImage.effect, name);
    std::vector<std::uint8_t> payload;
    payload.reserve(EffectWholeBlockBytes);
    for (int unit : ProcessorOrder) {
        const auto bytes = BlockUnit(std::as_const(CurrentImage.effect), unit);
        payload.insert(payload.end(), bytes.begin(), bytes.end());
    }
    return MakeSendItem(AssembleFrame(
        {FrameCommandWrite, static_cast<std::uint8_t>(slot), BlockEffect, m_channel, 0, 0},
        payload));
}

// --- texts

QString CEffect_Data::GetBalanceText() const {
    const int v = GetBalance();
    if (v <= 99) return QStringLiteral("R_") + Percent(100LL - v);
    if (v == 100) return QStringLiteral("OFF");
    if (v <= 195) return QStringLiteral("L_") + Percent(v - 100);
    return QString();
}

QString CEffect_Data::GetDelayText() const {
    return platform::formatInt(2LL * GetDelay()) + QStringLiteral("ms");
}

QString CEffect_Data::GetLevelAText() const {
    return Percent(GetLevelA());
}

QString CEffect_Data::GetLevelBText() const {
    return Percent(GetLevelB());
}

QString CEffect_Data::GetCountAText() const {
    return platform::formatInt(GetCountA());
}

QString CEffect_Data::GetTimeText() const {
    return platform::formatFixed(GetTime() * 0.1, 1) + QStringLiteral("s");
}

QString CEffect_Data::GetLevelCText() const {
    return Percent(GetLevelC());
}

QString CEffect_Data::GetCountBText() const {
    return platform::formatInt(GetCountB());
}

QString CEffect_Data::GetLevelDText() const {
    return Percent(GetLevelD());
}

QString CEffect_Data::GetShortDelayText() const {
    return platform::formatInt(GetShortDelay()) + QStringLiteral("ms");
}

QString CEffect_Data::GetLevelEText() const {
    return Percent(GetLevelE());
}
