// CMIC_InData: values, equaliser, image units, curve, archive and texts of the microphone input.
#include "model/MIC_InData.h"

#include "model/Conversions.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"

#include "platform/Text.h"

#include <QDataStream>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

using ModelLock = std::lock_guard<std::recursive_mutex>;

// Unit `unit` of a block as an 8-byte record; the unit constants used here all lie inside it.
CMIC_InData::UnitBytes UnitOfBlock(const MicBlock& block, int unit) {
    // The fixed-size span needs exactly UnitSize bytes. Units lie back to back, so unit 10, the
    // crossover, covers bytes 80 to 87 of the block.
    return CMIC_InData::UnitBytes(RecordBytes(block).data() + unit * UnitSize, UnitSize);
}

}  // namespace

// The empty second argument leaves the whole-equaliser operations running over all 11 filters,
// crossovers included, where a music input limits them to its bands.
CMIC_InData::CMIC_InData()
    : CInputChannel({.blockType = BlockMic,
                     .name = MicNameUnit,
                     .main = MicMainUnit,
                     .crossover = MicCrossoverUnit,
                     .threshold = MicThresholdUnit,
                     .limiter = MicLimiterUnit,
                     .limiterThreshold16 = true},
                    {}) {}

void CMIC_InData::BuildBands(int count, int crossoverUnit) {
    ModelLock lock(ModelMutex());
    // Emptying and building share one lock, so no other thread that holds the mutex meets an
    // equaliser without its filters.
    m_eq.DeleteAll();
    m_eq.BuildMicBands(count, crossoverUnit, 20000);
}

// --- values

QString CMIC_InData::GetName() const {
    ModelLock lock(ModelMutex());
    // The length is passed because a name that uses all 8 bytes has no closing zero to stop at.
    return platform::fieldText(m_name.data(), m_name.size());
}

CMIC_InData::NameField CMIC_InData::GetNameField() const {
    ModelLock lock(ModelMutex());
    return m_name;
}

// As many whole characters as 8 bytes hold; the rest of the field is zero.
void CMIC_InData::StoreName(const QString& name) {
    // The ninth byte leaves room for a closing zero. Only the first 8 bytes are then kept, so an
    // 8-byte name loses nothing and a shorter one is padded with zeros.
    std::array<std::uint8_t, sizeof(NameField) + 1> field{};
    platform::copyToField(name, field.data(), field.size());
    std::copy_n(field.begin(), m_name.size(), m_name.begin());
}

void CMIC_InData::SetName(const QString& name) {
    ModelLock lock(ModelMutex());
    StoreName(name);
    // Marked here and not in StoreName, because the archive load also goes through StoreName and
    // must not count as an edit.
    m_nameChanged.Mark();
}

// --- curve

void CMIC_InData::UpdateBandCurve(int band) {
    ModelLock lock(ModelMutex());
    const CFilter* filter = m_eq.GetAt(band);
    if (filter == nullptr) return;
    m_eq.UpdateCurveOf(band);
    // Must come before the loop, which overwrites the real heights with those of this one filter;
    // the other way round they would be lost.
    m_curve.FollowWhole(m_eq);
    const auto& response = filter->GetResponse();
    for (std::size_t i = 0; i < m_curve.pointsF.size(); ++i) {
        m_curve.pointsF[i].y =
            static_cast<float>(GainToPixelF(response[i], m_curve.plotHeight) + 10.0);
    }
}

// --- copy and archive

void CMIC_InData::CopyFrom(const CMIC_InData& other) {
    if (&other == this) return;
    // One mutex guards every channel, so this single lock covers the other microphone as well.
    ModelLock lock(ModelMutex());
    m_name = other.m_name;
    m_gain.CopyFrom(other.m_gain);
    m_delay.Load(other.m_delay.Get());
    m_eq.CopyFrom(other.m_eq);
}

bool CMIC_InData::Serialize(QDataStream& ar, bool storing) {
    if (storing) {
        // The gain is stored as Code(), not Get(), which reads 0 while the gain-zero flag is set.
        return Archive(ar, true,
                       [&] {
                           ar << GetName() << qint32(m_level.Get()) << qint32(m_on.Get())
                              << qint32(m_polarity.Get()) << qint32(m_eqBypass.Get())
                              << qint32(m_gain.Code()) << qint32(m_delay.Get())
                              << qint32(m_threshold.Get()) << qint16(m_limiterThreshold.Get())
                              << qint32(m_limiterCode1.Get()) << qint32(m_limiterCode2.Get())
                              << qint32(m_allFiltersOff.Get());
                       },
                       {});
    }
    // A load reads into these locals first and the last function moves them into the channel, so a
    // stream that runs short leaves the channel as it was.
    QString name;
    ArchivedValues v;
    qint32 level = 0, eqBypass = 0, gain = 0, allOff = 0;
    qint16 limiterThreshold = 0;  // 16 bits in the microphone's archive
    return Archive(
        ar, false,
        [&] {
            // Order and widths must match the write above. Reading the limiter threshold as 32
            // bits would swallow two bytes of code 1 and shift everything after it.
            ar >> name >> level >> v.on >> v.polarity >> eqBypass >> gain >> v.delay >>
                v.threshold >> limiterThreshold >> v.code1 >> v.code2 >> allOff;
        },
        [&] {
            v.limiterThreshold = limiterThreshold;
            TakeArchived(v);
            // Eight characters can still take more than 8 bytes, so StoreName cuts again by bytes.
            StoreName(name.left(static_cast<int>(sizeof(NameField))));
            m_level.Load(level);
            m_eqBypass.Load(eqBypass);
            m_gain.Load(gain);
            m_allFiltersOff.Set(allOff);
        });
}

// --- image

void CMIC_InData::LoadMainUnit(UnitBytes unit) {
    ModelLock lock(ModelMutex());
    m_level.Load(unit[0]);
    m_polarity.Load(unit[1]);
    m_eqBypass.Load(unit[2]);
    m_on.Load(unit[3]);
    // The cast to 16 signed bits keeps negative values: 0xFFFF loads as -1, not 65535.
    m_delay.Load(static_cast<std::int16_t>(ReadU16(unit.data() + 4)));
    m_gain.Load(static_cast<std::int16_t>(ReadU16(unit.data() + 6)));
}

void CMIC_InData::LoadCrossoverUnit(UnitBytes unit) {
    ModelLock lock(ModelMutex());
    HpfLpfPair x;
    // Copied rather than read through a cast pointer, since the unit's bytes need not be aligned
    // for the pair. The pair must not grow beyond the 8 bytes of a unit.
    std::memcpy(&x, unit.data(), sizeof x);
    LoadCrossover(m_eq, x);
}

void CMIC_InData::LoadThresholdUnit(UnitBytes unit) {
    ModelLock lock(ModelMutex());
    m_threshold.Load(unit[0]);
}

void CMIC_InData::LoadLimiterUnit(UnitBytes unit) {
    ModelLock lock(ModelMutex());
    m_limiterThreshold.Load(static_cast<std::int16_t>(ReadU16(unit.data())));
    m_limiterCode1.Load(unit[2]);
    m_limiterCode2.Load(unit[3]);
}

bool CMIC_InData::LoadFromImage(const MicBlock* block) {
    if (block == nullptr) return false;
    // Held across all the steps, each of which locks again; the mutex is recursive, and other
    // threads see the block loaded as a whole.
    ModelLock lock(ModelMutex());
    UnpackBands(m_eq, *block, kBandCount);
    std::copy(std::begin(block->name), std::end(block->name), m_name.begin());
    LoadMainUnit(UnitOfBlock(*block, MicMainUnit));
    LoadThresholdUnit(UnitOfBlock(*block, MicThresholdUnit));
    LoadLimiterUnit(UnitOfBlock(*block, MicLimiterUnit));
    LoadCrossoverUnit(UnitOfBlock(*block, MicCrossoverUnit));
    return true;
}

MicBlock* CMIC_InData::ImageBlock() const {
    // Only the low byte counts: index 256 also names the block, while index 1 gives null. The
    // pointer leads into CurrentImage, so it is used under ModelMutex().
    return (m_index.Get() & 0xFF) == 0 ? &CurrentImage.mic : nullptr;
}

void CMIC_InData::WriteLevelBytes(MicBlock& block) const {
    block.levelStep = static_cast<std::uint8_t>(m_level.Get());
    // Get() puts 0 into the image while the gain-zero flag is set. A negative gain is stored as
    // its 16-bit pattern, which LoadMainUnit turns back with its signed cast.
    block.gain.set(static_cast<std::uint16_t>(m_gain.Get()));
}

// --- texts

QString CMIC_InData::GetLevelText() const {
    const int level = GetLevel();
    // Read once, so that a language switch on another thread cannot mix the two forms in one text.
    const bool chinese = ChineseUi.load() != 0;
    if (level == 0) return chinese ? QStringLiteral(" 关 ") : QStringLiteral(" OFF ");
    return QStringLiteral(" ") + platform::formatInt(level) +
           (chinese ? QStringLiteral("级") : QStringLiteral("Level"));
}

QString CMIC_InData::GetGainText() const {
    // The stored code, so the text keeps showing the gain while the gain-zero flag is set; code
    // 400 stands for (400 - 600) / 10 = -20 dB.
    const int gain = m_gain.Code();
    // The gain sits in the microphone's main unit where a music input keeps its level, and counts
    // the same way: 0.1 dB steps, 600 is 0 dB.
    return LevelCodeToText(gain);
}
