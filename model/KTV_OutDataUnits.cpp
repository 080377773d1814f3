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

// Points into the shared CurrentImage, so the result may be used only while ModelMutex() is held.
// It is null when the channel index addresses no output, and the packers then stop before touching
// anything.
OutputBlock* CKTV_OutData::ImageBlock() const {
    return ImageOutput(CurrentImage, m_channelIndex.Get());
}

// Takes its bytes from the image, not from the fields, so a changed value must be packed before
// this call and under the same lock.
std::unique_ptr<CSendData> CKTV_OutData::UnitFrame(int unit) const {
    return BuildUnitWriteFrame(BlockOutput, m_channelIndex.Get(), unit);
}

std::unique_ptr<CSendData> CKTV_OutData::WriteMainUnit(bool send) {
    Guard lock(ModelMutex());
    OutputBlock* block = ImageBlock();
    if (block == nullptr) return nullptr;
    block->on = m_on.Get();
    block->polarity = m_polarity.Get();
    // Get() gives 0 while the level-zero flag is set, so the device then receives code 0. The
    // casts here keep the bit pattern, which getSigned() turns back on loading.
    block->level.set(static_cast<std::uint16_t>(m_level.Get()));
    block->delay.set(static_cast<std::uint16_t>(m_delay.Get()));
    block->eqBypass = m_eqBypass.Get();
    block->speakerType = m_speakerType.Get();
    // Without send only the image is updated, as WriteAllToImage needs. m_mainChanged is not
    // cleared here.
    return send ? UnitFrame(OutputMainUnit) : nullptr;
}

std::unique_ptr<CSendData> CKTV_OutData::WriteCrossoverUnit(bool send) {
    Guard lock(ModelMutex());
    OutputBlock* block = ImageBlock();
    if (block == nullptr) return nullptr;
    // Fills the image's record in place with the device frequencies, which may still be on their
    // way to the targets.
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
    // Element 0 is input 9, element 7 input 16.
    std::copy(m_mix2.begin(), m_mix2.end(), std::begin(block->mix2));
    return send ? UnitFrame(OutputMix2Unit) : nullptr;
}

std::unique_ptr<CSendData> CKTV_OutData::WriteLimiterUnit(bool send) {
    Guard lock(ModelMutex());
    OutputBlock* block = ImageBlock();
    if (block == nullptr) return nullptr;
    // Set field by field so that the unit's remaining bytes, among them the link group in byte
    // 287, survive.
    block->limitThreshold.set(static_cast<std::uint16_t>(m_limitThreshold.Get()));
    block->limitAttack.set(static_cast<std::uint16_t>(m_limitAttack.Get()));
    block->limitRelease.set(static_cast<std::uint16_t>(m_limitRelease.Get()));
    return send ? UnitFrame(OutputLimiterUnit) : nullptr;
}

// n chooses the band to pack, unit the frame to return. If they differ, the frame carries whatever
// the image holds for that unit. A band that does not exist is not packed, but the frame is still
// built.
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
    // Nothing is packed first: m_name is never written to the image here, so a renamed channel
    // leaves these bytes alone.
    return UnitFrame(OutputLockUnit);
}

std::unique_ptr<CSendData> CKTV_OutData::WriteCrossoverUnitFinal() {
    Guard lock(ModelMutex());
    for (CFilter* f : {GetHpf(), GetLpf()}) {
        if (f == nullptr) continue;
        // Must precede the step: only a filter whose device frequency has reached its target takes
        // the 0 as its mark.
        f->SetDeviceFreq(f->GetFreq());
        f->StepDeviceFreq(0);  // arrived: the mark is cleared
    }
    // Packs last, since the record is made from the device frequencies just set.
    return WriteCrossoverUnit(true);
}

void CKTV_OutData::WriteAllToImage() {
    Guard lock(ModelMutex());
    OutputBlock* block = ImageBlock();
    if (block == nullptr) return;
    for (int n = 0; n < kBandCount; ++n) {
        // Bands are skipped while the equaliser has not been built, leaving their image bytes as
        // they were.
        if (GetBand(n) != nullptr) block->bands[n] = m_eq.PackBand(n);
    }
    // Each packer locks again, which the recursive mutex allows. Unit 36 is not among them, so the
    // lock bytes stay.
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
    m_on.Load(block.on);
    m_polarity.Load(block.polarity);
    m_delay.Load(block.delay.getSigned());
    m_level.Load(block.level.getSigned());
    m_eqBypass.Load(block.eqBypass);
    // Loading the field alone would not reach the bands, which hold the bypass too.
    PassEqBypassToBands(block.eqBypass);
    // Stores the type only. Applying its crossover defaults would replace the frequencies that
    // belong to the loaded block.
    m_speakerType.Set(block.speakerType);
}

void CKTV_OutData::LoadFromImage(const OutputBlock& block) {
    Guard lock(ModelMutex());
    // The last two filters are the high-pass and low-pass, which live in unit 32: 33 filters give
    // 31 bands. An empty equaliser gives -2 and the loop does not run.
    const int bands = std::min(m_eq.GetSize() - 2, kBandCount);
    for (int n = 0; n < bands; ++n) {
        if (const BandRecord* unit = BlockBand(block, n)) m_eq.UnpackBand(*unit, n);
    }
    // Unit 36 holds the lock bytes; the name shows what they spell.
    const auto lockUnit = BlockUnit(block, OutputLockUnit);
    m_name.Load(BytesToTrimmedStringN(lockUnit.data(), static_cast<int>(lockUnit.size())));
    LoadMainUnit(block);
    SetCrossoverFromRecord(block.crossover);
    m_limitThreshold.Load(block.limitThreshold.getSigned());
    m_limitAttack.Load(block.limitAttack.getSigned());
    m_limitRelease.Load(block.limitRelease.getSigned());
    std::copy(std::begin(block.mix1), std::end(block.mix1), m_mix1.begin());
    std::copy(std::begin(block.mix2), std::end(block.mix2), m_mix2.begin());
}

bool CKTV_OutData::LoadFromImage(std::span<const std::uint8_t> block) {
    // The lambda calls the OutputBlock overload and returns true, so a false result can come only
    // from LoadRecordFromBytes.
    return LoadRecordFromBytes<OutputBlock>(block, [this](const OutputBlock* record) {
        LoadFromImage(*record);
        return true;
    });
}
