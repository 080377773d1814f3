// CEffect_Data: parameters, equaliser, image, senders, curve, archive and texts of the effect
// block.
#include "model/Effect_Data.h"

#include "model/DeviceFrame.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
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

QString Percent(long long value) {
    return platform::formatInt(value) + QStringLiteral("%");
}

}  // namespace

CEffect_Data::CEffect_Data()
    : CChannelData({.curveColor = platform::RGB(215, 173, 26), .curveArgb = EffectCurveArgb}) {
    // The second argument is the same kFrameCrossoverUnit that SendCrossover puts in its frames,
    // so the two must stay in step.
    m_eq.BuildEffectBands(2, kFrameCrossoverUnit, 20000);
}

// --- equaliser

void CEffect_Data::ClearChanges(int value) {
    // One hold of the lock covers the three unit flags and the filters, so a thread that also
    // takes ModelMutex never sees only some of them updated. The value is passed on unchanged to
    // both.
    ModelLock lock(ModelMutex());
    for (UnitFlag* flag : {&m_nameChanged, &m_group1Changed, &m_group2Changed}) flag->Set(value);
    StepFilters(value);
}

// --- archive

bool CEffect_Data::Serialize(QDataStream& ar, bool storing) {
    if (storing) {
        return Archive(ar, true,
                       [&] {
                           // The write order is the stored format: name, the archived values, then
                           // the all-filters-off state. The read below takes them back in exactly
                           // this order, so a change here needs the same change there.
                           ar << m_name.Get();
                           for (const UnitField<int>* value : ArchivedValues()) {
                               ar << qint32(value->Get());
                           }
                           ar << qint32(m_allFiltersOff.Get());
                       },
                       {});
    }
    QString name;
    // Ten archived values plus the all-filters-off state in the last slot. A value added to
    // ArchivedValues needs a larger array, or the read falls one integer short and every later
    // item in the stream shifts.
    std::array<qint32, 11> v{};
    return Archive(
        ar, false,
        [&] {
            // The stream is read into locals, so this step leaves the members untouched; only the
            // next callback copies them over.
            ar >> name;
            for (qint32& value : v) ar >> value;
        },
        [&] {
            m_name.Load(name);
            const auto values = ArchivedValues();
            for (std::size_t i = 0; i < values.size(); ++i) values[i]->Load(v[i]);
            // The last slot, v[10], lies beyond the ten that the loop uses and holds the flag
            // written last.
            m_allFiltersOff.Set(v.back());
        });
}

// --- image

bool CEffect_Data::LoadFromImage(const EffectBlock* block) {
    // A null block is refused before the lock is taken, and the current settings stay as they
    // were.
    if (block == nullptr) return false;
    ModelLock lock(ModelMutex());
    m_name.Load(BytesToTrimmedString(block->name, static_cast<int>(sizeof(block->name))));
    m_balance.Load(block->balance);
    m_delay.Load(block->delay);
    m_levelA.Load(block->levelA);
    m_levelB.Load(block->levelB);
    m_countA.Load(block->countA);
    m_time.Load(block->time);
    m_levelC.Load(block->levelC);
    m_countB.Load(block->countB);
    m_levelD.Load(block->levelD);
    m_levelE.Load(block->levelE);
    m_shortDelay.Load(block->shortDelay);
    LoadCrossover(m_eq, block->crossover);
    UnpackBands(m_eq, *block, kBandCount);
    return true;
}

bool CEffect_Data::LoadFromImage(std::span<const std::uint8_t> bytes) {
    // Raw bytes end up in the overload above, which does the locking and the field-by-field load.
    return LoadRecordFromBytes<EffectBlock>(
        bytes, [this](const EffectBlock* block) { return LoadFromImage(block); });
}

void CEffect_Data::WriteGroup1Bytes(EffectBlock& block) const {
    // Takes no lock itself: SendGroup1 and the callers of WriteAllBytes already hold ModelMutex.
    // Each value is cut to its low byte, so 300 would be stored as 44; values must lie within 0 to
    // 255 to survive.
    block.balance = static_cast<std::uint8_t>(m_balance.Get());
    block.delay = static_cast<std::uint8_t>(m_delay.Get());
    block.levelA = static_cast<std::uint8_t>(m_levelA.Get());
    block.levelB = static_cast<std::uint8_t>(m_levelB.Get());
    block.countA = static_cast<std::uint8_t>(m_countA.Get());
}

void CEffect_Data::WriteGroup2Bytes(EffectBlock& block) const {
    block.time = static_cast<std::uint8_t>(m_time.Get());
    block.levelC = static_cast<std::uint8_t>(m_levelC.Get());
    block.countB = static_cast<std::uint8_t>(m_countB.Get());
    block.levelD = static_cast<std::uint8_t>(m_levelD.Get());
    block.levelE = static_cast<std::uint8_t>(m_levelE.Get());
    block.shortDelay = static_cast<std::uint8_t>(m_shortDelay.Get());
}

void CEffect_Data::WriteBandBytes(EffectBlock& block, int band) {
    BandRecord* unit = BlockBand(block, band);
    // A band outside 0 to kBandCount - 1, or one for which the block has no record, leaves the
    // block unchanged.
    if (unit != nullptr && band >= 0 && band < kBandCount) *unit = m_eq.PackBand(band);
}

void CEffect_Data::WriteAllBytes(EffectBlock& block, const std::optional<NameField>& name) {
    // Without a formed name the block keeps the name bytes it had, while everything else is still
    // written.
    if (name) std::copy(name->begin(), name->end(), block.name);
    WriteGroup1Bytes(block);
    WriteGroup2Bytes(block);
    for (int b = 0; b < kBandCount; ++b) WriteBandBytes(block, b);
    PackCrossover(m_eq, block.crossover);
}

void CEffect_Data::WriteAllToImage() {
    // The name is formed before this method takes the lock; only the copy into the image happens
    // under it.
    const std::optional<NameField> name = FormNameField<sizeof(NameField)>(GetName());
    ModelLock lock(ModelMutex());
    WriteAllBytes(CurrentImage.effect, name);
}

// A unit write of the processor's effect unit `frameUnit` carrying image unit `imageUnit`.
std::unique_ptr<CSendData> CEffect_Data::FrameOf(int frameUnit, int imageUnit) const {
    // The two unit numbers are separate: frameUnit is the address on the processor, imageUnit
    // picks the bytes in CurrentImage. Reads the image without locking, so the caller must hold
    // ModelMutex and must have written the new values first.
    if (frameUnit < 0 || frameUnit >= static_cast<int>(ProcessorOrder.size())) return nullptr;
    const auto payload = BlockUnit(std::as_const(CurrentImage.effect), imageUnit);
    if (payload.empty()) return nullptr;
    // The second header byte is where SendAll puts its slot; single-unit writes leave it at 0.
    return MakeSendItem(AssembleFrame({FrameCommandWrite, 0, BlockEffect, m_channel.Get(),
                                       static_cast<std::uint8_t>(frameUnit), 0},
                                      payload));
}

std::unique_ptr<CSendData> CEffect_Data::SendName() {
    const std::optional<NameField> name = FormNameField<sizeof(NameField)>(GetName());
    ModelLock lock(ModelMutex());
    // If no name could be formed, the frame still goes out with the name already in the image.
    if (name) std::copy(name->begin(), name->end(), CurrentImage.effect.name);
    return FrameOf(m_nameUnit.Get(), EffectNameUnit);
}

std::unique_ptr<CSendData> CEffect_Data::SendGroup1() {
    ModelLock lock(ModelMutex());
    WriteGroup1Bytes(CurrentImage.effect);
    return FrameOf(m_group1Unit.Get(), EffectGroup1Unit);
}

std::unique_ptr<CSendData> CEffect_Data::SendGroup2() {
    ModelLock lock(ModelMutex());
    WriteGroup2Bytes(CurrentImage.effect);
    return FrameOf(m_group2Unit.Get(), EffectGroup2Unit);
}

std::unique_ptr<CSendData> CEffect_Data::SendBand(int band, int unit) {
    ModelLock lock(ModelMutex());
    if (band < 0 || band >= kBandCount) return nullptr;
    WriteBandBytes(CurrentImage.effect, band);
    // The image has been updated by now, so a valid band with a unit out of range changes the
    // image but yields no frame.
    if (unit < 0 || unit >= kFrameBandUnits) return nullptr;
    return FrameOf(unit, band);
}

std::unique_ptr<CSendData> CEffect_Data::SendCrossover(int build) {
    ModelLock lock(ModelMutex());
    PackCrossover(m_eq, CurrentImage.effect.crossover);
    // With build at 0 the crossover is only packed into the image and nothing is returned to send.
    return build != 0 ? FrameOf(kFrameCrossoverUnit, EffectCrossoverUnit) : nullptr;
}

std::unique_ptr<CSendData> CEffect_Data::SendAll(int slot) {
    // Slots run from 0 up to and including PresetMemoryCount. Any other slot is refused before the
    // image is touched.
    if (slot < 0 || slot > PresetMemoryCount) return nullptr;
    const std::optional<NameField> name = FormNameField<sizeof(NameField)>(GetName());
    ModelLock lock(ModelMutex());
    WriteAllBytes(CurrentImage.effect, name);
    std::vector<std::uint8_t> payload;
    payload.reserve(EffectWholeBlockBytes);
    // A unit's position in ProcessorOrder decides where it lands in the payload, so the image's
    // own layout need not match the processor's. The frame starts at unit 0 and carries the whole
    // block.
    for (int unit : ProcessorOrder) {
        const auto bytes = BlockUnit(std::as_const(CurrentImage.effect), unit);
        payload.insert(payload.end(), bytes.begin(), bytes.end());
    }
    return MakeSendItem(AssembleFrame(
        {FrameCommandWrite, static_cast<std::uint8_t>(slot), BlockEffect, m_channel.Get(), 0, 0},
        payload));
}

// --- texts

QString CEffect_Data::GetBalanceText() const {
    // The centre is 100: 70 gives R_30%, 100 gives OFF and 130 gives L_30%. Values above 195 give
    // an empty text.
    const int v = GetBalance();
    if (v <= 99) return QStringLiteral("R_") + Percent(100LL - v);
    if (v == 100) return QStringLiteral("OFF");
    if (v <= 195) return QStringLiteral("L_") + Percent(v - 100);
    return QString();
}

QString CEffect_Data::GetDelayText() const {
    // One step is 2 ms, so 50 shows as 100ms; the short delay further down is shown unscaled.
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
    // The value counts tenths of a second: 25 shows as 2.5s.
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
