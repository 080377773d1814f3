#include "model/ConfirmedImage.h"

#include "model/DeviceFrame.h"
#include "model/ParameterImage.h"

#include <algorithm>
#include <mutex>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

}  // namespace

bool CConfirmedImage::Covers(std::span<const std::uint8_t> frame) {
    if (frame.size() < FrameOverhead) return false;
    const FrameHeaderRecord* header = reinterpret_cast<const FrameHeaderRecord*>(frame.data());
    if (header->command != FrameCommandWrite || header->slot != 0) return false;
    if (header->blockType == BlockSystem) return !SystemUnitsImage{}.Unit(header->channel).empty();
    static const PresetImage layout{};
    return !ImageBlockBytes(layout, header->blockType, header->channel).empty();
}

void CConfirmedImage::Reset(const DeviceImage& image) {
    Guard lock(ModelMutex());
    m_image = image;
    m_known = true;
}

void CConfirmedImage::Forget() {
    Guard lock(ModelMutex());
    m_known = false;
}

void CConfirmedImage::NoteAcknowledged(std::span<const std::uint8_t> frame) {
    if (!Covers(frame)) return;
    const FrameHeaderRecord* header = reinterpret_cast<const FrameHeaderRecord*>(frame.data());
    const std::size_t count = frame[12] | (static_cast<std::size_t>(frame[13]) << 8);
    if (count == 0 || FrameHeaderSize + count + 2 > frame.size()) return;
    const auto payload = frame.subspan(FrameHeaderSize, count);

    Guard lock(ModelMutex());
    if (!m_known) return;
    if (header->blockType == BlockSystem) {
        const std::span<std::uint8_t> unit = m_image.system.Unit(header->channel);
        if (!unit.empty() && count == UnitSize)
            std::copy(payload.begin(), payload.end(), unit.begin());
        return;
    }
    // Taken in as the processor takes it: a unit's 8 bytes at its place, a longer payload from
    // the start of the block.
    const std::span<std::uint8_t> block =
        ImageBlockBytes(m_image.preset, header->blockType, header->channel);
    if (block.empty()) return;
    if (count == UnitSize) {
        const std::span<std::uint8_t> unit = UnitOf(block, header->unit);
        if (!unit.empty()) std::copy(payload.begin(), payload.end(), unit.begin());
    } else if (count <= block.size()) {
        std::copy(payload.begin(), payload.end(), block.begin());
    }
}

std::optional<DeviceImage> CConfirmedImage::Known() const {
    Guard lock(ModelMutex());
    if (!m_known) return std::nullopt;
    return m_image;
}
