// CKTV_OutData: the units of the output block both ways. The packers write a unit into the
// channel's output block of CurrentImage and, when asked, return the unit's write frame built from
// those bytes; loading reads a whole block without marking anything.
#include "model/KTV_OutData.h"

#include "model/DeviceFrame.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"

#include <algorithm>
#include <mutex>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

}  // namespace

OutputBlock* CKTV_OutData::ImageBlock() const {
    return ImageOutput(CurrentImage, m_channelIndex);
}

std::unique_ptr<CSendData> CKTV_OutData::UnitFrame(int unit) const {
    return BuildUnitWriteFrame(BlockOutput, m_channelIndex, unit);
}

std::unique_ptr<CSendData> CKTV_OutData::WriteMainUnit(bool send) {
    Guard lock(ModelMutex());
    OutputBlock* block = ImageBlock();
    if (block == nullptr) return nullptr;
    block->on = m_on;
    block->polarity = m_polarity;
    block->level.set(m_levelZero != 0 ? 0 : static_cast<std::uint16_t>(m_level));
    block->delay.set(static_cast<std::uint16_t>(m_delay));
    block->eqBypass = m_eqBypass;
    block->speakerType = m_speakerType;
    return send ? UnitFrame(OutputMainUnit) : nullptr;
}

std::unique_ptr<CSendData> CKTV_OutData::WriteCrossoverUnit(bool send) {
    Guard lock(ModelMutex());
    OutputBlock* block = ImageBlock();
    if (block == nullptr) return nullptr;
    GetCrossoverRecord(block->crossover);
    return send ? UnitFrame(OutputCrossoverUnit) : nullptr;
}

std::unique_ptr<CSendData> CKTV_OutData::WriteMix1Unit(bool send) {
    Guard lock(ModelMutex());
    OutputBlock* block = ImageBlock();
    if (block == nullptr) return nullptr;
    std::copy(m_mix1.begin(), m_mix1.end(), std::begin(block->mix1));
    return send ? UnitFrame(OutputMix1Unit) : nullptr;
}

std::unique_ptr<CSendData> CKTV_OutData::WriteMix2Unit(bool send) {
    Guard lock(ModelMutex());
    OutputBlock* block = ImageBlock();
    if (block == nullptr) return nullptr;
    std::copy(m_mix2.begin(), m_mix2.end(), std::begin(block->mix2));
    return send ? UnitFrame(OutputMix2Unit) : nullptr;
}

std::unique_ptr<CSendData> CKTV_OutData::WriteLimiterUnit(bool send) {
    Guard lock(ModelMutex());
    OutputBlock* block = ImageBlock();
    if (block == nullptr) return nullptr;
    block->limitThreshold.set(static_cast<std::uint16_t>(m_limitThreshold));
    block->limitAttack.set(static_cast<std::uint16_t>(m_limitAttack));
    block->limitRelease.set(static_cast<std::uint16_t>(m_limitRelease));
    return send ? UnitFrame(OutputLimiterUnit) : nullptr;
}

std::unique_ptr<CSendData> CKTV_OutData::WriteBandUnit(int n, int unit) {
    Guard lock(ModelMutex());
    OutputBlock* block = ImageBlock();
    if (block == nullptr) return nullptr;
    if (GetBand(n) != nullptr) {
        if (BandRecord* target = BlockBand(*block, n)) *target = m_eq.PackBand(n);
    }
    return UnitFrame(unit);
}

std::unique_ptr<CSendData> CKTV_OutData::BuildNameUnitFrame() {
    Guard lock(ModelMutex());
    return UnitFrame(OutputLockUnit);
}

std::unique_ptr<CSendData> CKTV_OutData::WriteCrossoverUnitFinal() {
    Guard lock(ModelMutex());
    for (CFilter* f : {GetHpf(), GetLpf()}) {
        if (f == nullptr) continue;
        f->SetDeviceFreq(f->GetFreq());
        f->StepDeviceFreq(0);  // arrived: the mark is cleared
    }
    return WriteCrossoverUnit(true);
}

void CKTV_OutData::WriteAllToImage() {
    Guard lock(ModelMutex());
    OutputBlock* block = ImageBlock();
    if (block == nullptr) return;
    for (int n = 0; n < kBandCount; ++n) {
        if (GetBand(n) != nullptr) block->bands[n] = m_eq.PackBand(n);
    }
    WriteMainUnit(false);
    WriteCrossoverUnit(false);
    WriteMix1Unit(false);
    WriteMix2Unit(false);
    WriteLimiterUnit(false);
}

// ---------------------------------------------------------------------------------------------
// Loading

void CKTV_OutData::LoadMainUnit(const OutputBlock& block) {
    Guard lock(ModelMutex());
    m_on = block.on;
    m_polarity = block.polarity;
    m_delay = block.delay.getSigned();
    m_level = block.level.getSigned();
    m_levelZero = m_level == 0 ? 1 : 0;
    m_eqBypass = block.eqBypass;
    PassEqBypassToBands(m_eqBypass);
    m_speakerType = block.speakerType;
}

void CKTV_OutData::LoadFromImage(const OutputBlock& block) {
    Guard lock(ModelMutex());
    const int bands = std::min(m_eq.GetSize() - 2, kBandCount);
    for (int n = 0; n < bands; ++n) {
        if (const BandRecord* unit = BlockBand(block, n)) m_eq.UnpackBand(*unit, n);
    }
    // Unit 36 holds the lock bytes; the name shows what they spell.
    const auto lockUnit = BlockUnit(block, OutputLockUnit);
    m_name = BytesToTrimmedStringN(lockUnit.data(), static_cast<int>(lockUnit.size()));
    LoadMainUnit(block);
    SetCrossoverFromRecord(block.crossover);
    m_limitThreshold = block.limitThreshold.getSigned();
    m_limitAttack = block.limitAttack.getSigned();
    m_limitRelease = block.limitRelease.getSigned();
    std::copy(std::begin(block.mix1), std::end(block.mix1), m_mix1.begin());
    std::copy(std::begin(block.mix2), std::end(block.mix2), m_mix2.begin());
}

bool CKTV_OutData::LoadFromImage(std::span<const std::uint8_t> block) {
    if (block.size() < sizeof(OutputBlock)) return false;
    // The bytes are copied into a record of their own: the span need not be aligned or typed.
    OutputBlock record;
    std::copy_n(block.begin(), sizeof(OutputBlock), RecordBytes(record).begin());
    LoadFromImage(record);
    return true;
}
