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

CMusic_InData::CMusic_InData()
    : CInputChannel({BlockMusicInput, InputNameUnit, InputMainUnit, InputCrossoverUnit,
                     InputThresholdUnit, InputLimiterUnit},
                    kBandCount) {}

void CMusic_InData::BuildBands(int count, int second) {
    ModelLock lock(ModelMutex());
    m_eq.DeleteAll();
    m_eq.BuildInputBands(count, second, 20000);
}

// --- values

void CMusic_InData::SetEqBypass(int value) {
    ModelLock lock(ModelMutex());
    m_eqBypass.Set(value);
    SetBandsExtra(value);
}

void CMusic_InData::SetBandsExtra(int value) {
    for (int b = 0; b < kBandCount; ++b) {
        if (CFilter* band = m_eq.GetAt(b)) band->SetExtra(value);
    }
}

// --- equaliser

int CMusic_InData::GetBandCount() const {
    return std::max(m_eq.GetSize() - 2, 0);
}

// --- curve

// The real points' horizontal positions follow the plot width on every update.
void CMusic_InData::UpdateCurve() {
    ModelLock lock(ModelMutex());
    m_eq.UpdateCurve();
    m_curve.PlaceRealPoints();
    m_curve.Follow(m_eq);
}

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
    m_name = other.m_name;
    m_level = other.m_level;
    m_limiterThreshold = other.m_limiterThreshold;
    m_limiterCode1 = other.m_limiterCode1;
    m_limiterCode2 = other.m_limiterCode2;
    m_on = other.m_on;
    m_polarity = other.m_polarity;
    m_delay = other.m_delay;
    m_eq.CopyFrom(other.m_eq);
}

bool CMusic_InData::Serialize(QDataStream& ar, bool storing) {
    if (storing) {
        return Archive(ar, true,
                       [&] {
                           ar << m_name << qint32(m_on) << qint32(m_polarity)
                              << qint32(m_level.Code()) << qint32(m_delay) << qint32(m_threshold)
                              << qint32(m_limiterThreshold) << qint32(m_limiterCode1)
                              << qint32(m_limiterCode2);
                       },
                       {});
    }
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
            m_name = name;
            m_level.Load(level);
        });
}

// --- image

bool CMusic_InData::LoadFromImage(const InputSlot* slot) {
    if (slot == nullptr) return false;
    ModelLock lock(ModelMutex());
    UnpackBands(m_eq, *slot, kBandCount);

    m_on = slot->on;
    m_polarity = slot->polarity;
    m_level.Load(slot->level.getSigned());
    m_delay = slot->delay.getSigned();
    m_eqBypass = slot->eqBypass;
    SetBandsExtra(m_eqBypass);
    LoadCrossover(m_eq, slot->crossover);

    m_threshold = slot->threshold;
    m_limiterThreshold = slot->limitThreshold.getSigned();
    m_limiterCode1 = slot->limitCode1;
    m_limiterCode2 = slot->limitCode2;
    return true;
}

InputSlot* CMusic_InData::ImageBlock() const {
    return ImageInput(CurrentImage, m_index);
}

void CMusic_InData::WriteLevelBytes(InputSlot& slot) const {
    slot.level.set(static_cast<std::uint16_t>(m_level.Shown()));
}

std::unique_ptr<CSendData> CMusic_InData::TakeChangeFrame() {
    ModelLock lock(ModelMutex());
    if (m_mainChanged.Take() != 0) {
        if (auto frame = WriteMainUnit(1)) return frame;
    }
    if (m_thresholdChanged.Take() != 0) {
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
