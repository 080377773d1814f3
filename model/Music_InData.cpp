// CMusic_InData: values, equaliser, image units, curve, archive and texts of a music input.
#include "model/Music_InData.h"

#include "model/Conversions.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"

#include "platform/Text.h"

#include <QDataStream>

#include <algorithm>
#include <mutex>

namespace {

using ModelLock = std::lock_guard<std::recursive_mutex>;
}  // namespace

// Limiting the switched filters to 31 keeps the bypass switch and the flat test off the high-pass
// and low-pass, which sit behind the bands at 31 and 32.
CMusic_InData::CMusic_InData()
    : CInputChannel({.blockType = BlockMusicInput,
                     .name = InputNameUnit,
                     .main = InputMainUnit,
                     .crossover = InputCrossoverUnit,
                     .threshold = InputThresholdUnit,
                     .limiter = InputLimiterUnit},
                    {.switchedFilters = kBandCount}) {}

void CMusic_InData::BuildBands(int count, int second) {
    ModelLock lock(ModelMutex());
    m_eq.DeleteAll();
    m_eq.BuildInputBands(count, second, 20000);
}

// --- values

void CMusic_InData::SetEqBypass(int value) {
    // Locked here as well as inside the setters, so that the input's value and the copies in its
    // bands change together.
    ModelLock lock(ModelMutex());
    m_eqBypass.Set(value);
    SetBandsExtra(value);
}

void CMusic_InData::SetBandsExtra(int value) {
    for (int b = 0; b < kBandCount; ++b) {
        // Before BuildBands has run there are no filters, and the loop then does nothing.
        if (CFilter* band = m_eq.GetAt(b)) band->SetExtra(value);
    }
}

// --- equaliser

int CMusic_InData::GetBandCount() const {
    // The built equaliser has 33 filters, so this gives 31; an empty one would give -2 and is held
    // at 0.
    return std::max(m_eq.GetSize() - 2, 0);
}

// --- curve

void CMusic_InData::UpdateBandCurve(int band) {
    ModelLock lock(ModelMutex());
    if (m_eq.GetAt(band) == nullptr) return;
    m_eq.UpdateCurveOf(band);
    m_curve.FollowWhole(m_eq);
}

// --- copy and archive

void CMusic_InData::CopyFrom(const CMusic_InData& other) {
    if (&other == this) return;
    ModelLock lock(ModelMutex());
    // Load stores without marking, so the change scan does not take these copied values for edits.
    m_name.Load(other.m_name.Get());
    m_level.CopyFrom(other.m_level);
    m_limiterThreshold.Load(other.m_limiterThreshold.Get());
    m_limiterCode1.Load(other.m_limiterCode1.Get());
    m_limiterCode2.Load(other.m_limiterCode2.Get());
    m_on.Load(other.m_on.Get());
    m_polarity.Load(other.m_polarity.Get());
    m_delay.Load(other.m_delay.Get());
    m_eq.CopyFrom(other.m_eq);
}

bool CMusic_InData::Serialize(QDataStream& ar, bool storing) {
    if (storing) {
        // The level goes out as Code() because Get() reads 0 while the level-zero flag is set.
        return Archive(ar, true,
                       [&] {
                           ar << m_name.Get() << qint32(m_on.Get()) << qint32(m_polarity.Get())
                              << qint32(m_level.Code()) << qint32(m_delay.Get())
                              << qint32(m_threshold.Get()) << qint32(m_limiterThreshold.Get())
                              << qint32(m_limiterCode1.Get()) << qint32(m_limiterCode2.Get());
                       },
                       {});
    }
    // Filled completely before anything reaches the input, so a short stream changes nothing. All
    // the numbers are 32 bits wide here, the limiter threshold included, unlike the microphone's
    // archive.
    QString name;
    ArchivedValues v;
    qint32 level = 0;
    return Archive(
        ar, false,
        [&] {
            ar >> name >> v.on >> v.polarity >> level >> v.delay >> v.threshold >>
                v.limiterThreshold >> v.code1 >> v.code2;
        },
        [&] {
            TakeArchived(v);
            m_name.Load(name);
            m_level.Load(level);
        });
}

// --- image

bool CMusic_InData::LoadFromImage(const InputSlot* slot) {
    if (slot == nullptr) return false;
    ModelLock lock(ModelMutex());
    UnpackBands(m_eq, *slot, kBandCount);

    m_on.Load(slot->on);
    m_polarity.Load(slot->polarity);
    m_level.Load(slot->level.getSigned());
    m_delay.Load(slot->delay.getSigned());
    m_eqBypass.Load(slot->eqBypass);
    // Each band holds its own copy of the mode, so it is handed on here too. SetEqBypass would do
    // the same but also mark the main unit, and a load must mark nothing.
    SetBandsExtra(slot->eqBypass);
    LoadCrossover(m_eq, slot->crossover);

    m_threshold.Load(slot->threshold);
    m_limiterThreshold.Load(slot->limitThreshold.getSigned());
    m_limiterCode1.Load(slot->limitCode1);
    m_limiterCode2.Load(slot->limitCode2);
    return true;
}

InputSlot* CMusic_InData::ImageBlock() const {
    return ImageInput(CurrentImage, m_index.Get());
}

void CMusic_InData::WriteLevelBytes(InputSlot& slot) const {
    // Writes 0 while the level-zero flag is set, although the input still keeps its level code.
    slot.level.set(static_cast<std::uint16_t>(m_level.Get()));
}

std::unique_ptr<CSendData> CMusic_InData::TakeChangeFrame() {
    // Held from the flag test to the packed unit, so no edit can slip in between clearing a flag
    // and reading the values it stands for.
    ModelLock lock(ModelMutex());
    // Take clears the flag as it reads it. One call returns at most one frame: with the main unit
    // and band 3 marked, the first call gives the main unit and a later one the band. A writer
    // that returns no frame lets the search go on.
    if (m_mainChanged.Take() != 0) {
        if (auto frame = WriteMainUnit(1)) return frame;
    }
    if (m_thresholdChanged.Take() != 0) {
        if (auto frame = WriteThresholdUnit(1)) return frame;
    }
    for (int b = 0; b < kBandCount; ++b) {
        CFilter* band = m_eq.GetAt(b);
        if (band == nullptr || band->IsChanged() == 0) continue;
        // Stepped before packing, because WriteBand packs the filter as it stands at that moment.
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
