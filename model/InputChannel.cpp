// CInputChannel: the values, flags and image units the microphone and the music inputs share.
#include "model/InputChannel.h"

#include "model/DeviceFrame.h"
#include "model/ParameterImage.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace {
using ModelLock = std::lock_guard<std::recursive_mutex>;
}  // namespace

// The block type, the crossover unit and the 16-bit choice are fixed here for the object's life.
// Values such as on (1) or the threshold (40) start from their member initialisers.
template <typename Block>
CInputChannel<Block>::CInputChannel(const Units& units, const Shape& shape)
    : CChannelData(shape),
      m_nameUnit(units.name),
      m_mainUnit(units.main),
      m_thresholdUnit(units.threshold),
      m_limiterUnit(units.limiter),
      m_blockType(units.blockType),
      m_crossoverUnit(units.crossover),
      m_limiterThreshold16(units.limiterThreshold16) {}

// Despite the name, a value other than 0 marks all four units as changed instead of clearing them.
template <typename Block>
void CInputChannel<Block>::ClearChanges(int value) {
    // Held across flags and filters, so a thread that also takes the model lock can't see only
    // some of them updated.
    ModelLock lock(ModelMutex());
    for (UnitFlag* flag :
         {&m_mainChanged, &m_nameChanged, &m_thresholdChanged, &m_limiterChanged}) {
        flag->Set(value);
    }
    StepFilters(value);
}

template <typename Block>
QString CInputChannel<Block>::GetLimiterThresholdText() const {
    return InputLimiterThresholdText(GetLimiterThreshold());
}

// Uses Load rather than Set so that reading an archive marks no unit for sending. EQ bypass is not
// among the archived values and keeps its present state.
template <typename Block>
void CInputChannel<Block>::TakeArchived(const ArchivedValues& values) {
    m_on.Load(values.on);
    m_polarity.Load(values.polarity);
    m_delay.Load(values.delay);
    m_threshold.Load(values.threshold);
    m_limiterThreshold.Load(values.limiterThreshold);
    m_limiterCode1.Load(values.code1);
    m_limiterCode2.Load(values.code2);
}

// --- image

template <typename Block>
bool CInputChannel<Block>::LoadFromImage(std::span<const std::uint8_t> bytes) {
    // The lambda passes a Block pointer, which selects the virtual overload; the derived class's
    // loader therefore does the unpacking.
    return LoadRecordFromBytes<Block>(bytes,
                                      [this](const Block* block) { return LoadFromImage(block); });
}

template <typename Block>
std::unique_ptr<CSendData> CInputChannel<Block>::UnitFrame(int unit) const {
    return BuildUnitWriteFrame(m_blockType, Channel(), unit);
}

// Polarity, bypass, on, delay and level share one unit, so changing one of them sends the present
// values of the others too. The casts keep only the low bits: 256 in a byte field becomes 0.
template <typename Block>
void CInputChannel<Block>::WriteMainBytes(Block& block) const {
    block.polarity = static_cast<std::uint8_t>(m_polarity.Get());
    block.eqBypass = static_cast<std::uint8_t>(m_eqBypass.Get());
    block.on = static_cast<std::uint8_t>(m_on.Get());
    block.delay.set(static_cast<std::uint16_t>(m_delay.Get()));
    WriteLevelBytes(block);
}

template <typename Block>
void CInputChannel<Block>::WriteLimiterBytes(Block& block) const {
    // The cast keeps the bit pattern of a negative threshold: -1 is stored as 0xFFFF, the default
    // 500 as 0x01F4.
    block.limitThreshold.set(static_cast<std::uint16_t>(m_limiterThreshold.Get()));
    block.limitCode1 = static_cast<std::uint8_t>(m_limiterCode1.Get());
    block.limitCode2 = static_cast<std::uint8_t>(m_limiterCode2.Get());
}

template <typename Block>
void CInputChannel<Block>::WriteBandBytes(Block& block, int band) {
    BandRecord* unit = BlockBand(block, band);
    // PackBand returns an all-zero record for a missing filter, so without the GetAt test zeros
    // would overwrite that band in the image. The record is a buffer reused by the next PackBand,
    // hence the copy.
    if (unit != nullptr && m_eq.GetAt(band) != nullptr) *unit = m_eq.PackBand(band);
}

// Takes no lock itself; both callers hold the model lock and have checked the block. nameField
// must hold at least sizeof(block.name) bytes.
template <typename Block>
void CInputChannel<Block>::WriteAllBytes(Block& block, const std::uint8_t* nameField) {
    for (int b = 0; b < static_cast<int>(std::size(block.bands)); ++b) WriteBandBytes(block, b);
    if (nameField != nullptr) std::copy_n(nameField, sizeof(block.name), block.name);
    WriteMainBytes(block);
    PackCrossover(m_eq, block.crossover);
    WriteLimiterBytes(block);
    block.threshold = static_cast<std::uint8_t>(m_threshold.Get());
}

// Common path of the unit writers: lock, find the block, pack, then build. UnitFrame receives only
// numbers and no packed bytes, so it must run after write and under the same lock.
template <typename Block>
template <typename Write>
std::unique_ptr<CSendData> CInputChannel<Block>::WriteUnit(int build, Write write) {
    ModelLock lock(ModelMutex());
    Block* block = ImageBlock();
    if (block == nullptr) return nullptr;
    const int unit = write(*block);
    return build != 0 ? UnitFrame(unit) : nullptr;
}

template <typename Block>
std::unique_ptr<CSendData> CInputChannel<Block>::WriteMainUnit(int build) {
    return WriteUnit(build, [this](Block& block) {
        WriteMainBytes(block);
        return m_mainUnit.Get();
    });
}

// High-pass and low-pass travel together in this one unit, so an edit to either sends both.
template <typename Block>
std::unique_ptr<CSendData> CInputChannel<Block>::WriteCrossoverUnit(int build) {
    return WriteUnit(build, [this](Block& block) {
        PackCrossover(m_eq, block.crossover);
        return m_crossoverUnit;
    });
}

template <typename Block>
std::unique_ptr<CSendData> CInputChannel<Block>::WriteThresholdUnit(int build) {
    return WriteUnit(build, [this](Block& block) {
        block.threshold = static_cast<std::uint8_t>(m_threshold.Get());
        return m_thresholdUnit.Get();
    });
}

template <typename Block>
std::unique_ptr<CSendData> CInputChannel<Block>::WriteLimiterUnit(int build) {
    return WriteUnit(build, [this](Block& block) {
        WriteLimiterBytes(block);
        return m_limiterUnit.Get();
    });
}

template <typename Block>
std::unique_ptr<CSendData> CInputChannel<Block>::WriteName(int build) {
    const auto field = NameField();
    return WriteUnit(build, [&](Block& block) {
        // When no field could be formed the block keeps its old name, and with build 1 the frame
        // is still returned.
        if (field) std::copy(field->begin(), field->end(), block.name);
        return m_nameUnit.Get();
    });
}

// Always builds the frame. A band without a filter leaves the image unchanged but still yields the
// frame of the given unit.
template <typename Block>
std::unique_ptr<CSendData> CInputChannel<Block>::WriteBand(int band, int unit) {
    return WriteUnit(1, [&](Block& block) {
        WriteBandBytes(block, band);
        return unit;
    });
}

template <typename Block>
void CInputChannel<Block>::WriteAllToImage() {
    const auto field = NameField();
    ModelLock lock(ModelMutex());
    if (Block* block = ImageBlock()) WriteAllBytes(*block, field ? field->data() : nullptr);
}

template <typename Block>
std::unique_ptr<CSendData> CInputChannel<Block>::WriteAllAndBuildBlockFrame(int slot) {
    const auto field = NameField();
    // One lock spans packing and building, so no other holder of the lock can alter the image in
    // between.
    ModelLock lock(ModelMutex());
    Block* block = ImageBlock();
    if (block == nullptr) return nullptr;
    WriteAllBytes(*block, field ? field->data() : nullptr);
    return BuildBlockWriteFrame(slot, m_blockType, Channel(), true, false);
}

// The member bodies live in this source file, so other sources can link only against these two
// instantiations; a further block type needs its own line here.
template class CInputChannel<MicBlock>;
template class CInputChannel<InputSlot>;
