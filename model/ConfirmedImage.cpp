/*
 * Decides which request frames write to the kept preset and system units, and lays such writes
 * over an image byte for byte. Covers judges a frame by its header alone; LayOver runs it first,
 * then checks the payload length and copies. NoteAcknowledged does this to the kept image,
 * KnownWith to a copy. m_known guards the kept image, so bytes left over after Forget are not
 * handed out.
 */
#include "model/ConfirmedImage.h"

#include "model/DeviceFrame.h"
#include "model/ParameterImage.h"

#include <algorithm>
#include <mutex>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

}  // namespace

bool CConfirmedImage::Covers(std::span<const std::uint8_t> frame) {
    // The header is read in place below, so a shorter frame must be turned away first.
    if (frame.size() < FrameOverhead) return false;
    const FrameHeaderRecord* header = reinterpret_cast<const FrameHeaderRecord*>(frame.data());
    if (header->command != FrameCommandWrite || header->slot != 0) return false;
    if (header->blockType == BlockSystem) return !SystemUnitsImage{}.Unit(header->channel).empty();
    // Only the block's existence is asked, so one blank image serves as the layout for every call.
    static const PresetImage layout{};
    return !ImageBlockBytes(layout, header->blockType, header->channel).empty();
}

// Each check comes before its copy, so a false return leaves the image as it was.
bool CConfirmedImage::LayOver(DeviceImage& image, std::span<const std::uint8_t> frame) {
    if (!Covers(frame)) return false;
    const FrameHeaderRecord* header = reinterpret_cast<const FrameHeaderRecord*>(frame.data());
    // Low byte first: 0x28 0x01 gives 296, one whole output block.
    const std::size_t count = frame[12] | (static_cast<std::size_t>(frame[13]) << 8);
    if (count == 0 || FrameHeaderSize + count + 2 > frame.size()) return false;
    const auto payload = frame.subspan(FrameHeaderSize, count);

    if (header->blockType == BlockSystem) {
        const std::span<std::uint8_t> unit = image.system.Unit(header->channel);
        if (unit.empty() || count != UnitSize) return false;
        std::copy(payload.begin(), payload.end(), unit.begin());
        return true;
    }
    // Taken in as the processor takes it: a unit's 8 bytes at its place, a longer payload from
    // the start of the block.
    const std::span<std::uint8_t> block =
        ImageBlockBytes(image.preset, header->blockType, header->channel);
    if (block.empty()) return false;
    if (count == UnitSize) {
        const std::span<std::uint8_t> unit = UnitOf(block, header->unit);
        if (unit.empty()) return false;
        std::copy(payload.begin(), payload.end(), unit.begin());
        return true;
    }
    // A payload shorter than the block is accepted and leaves the block's tail unchanged.
    if (count > block.size()) return false;
    std::copy(payload.begin(), payload.end(), block.begin());
    return true;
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
    Guard lock(ModelMutex());
    if (m_known) LayOver(m_image, frame);
}

std::optional<DeviceImage> CConfirmedImage::Known() const {
    Guard lock(ModelMutex());
    if (!m_known) return std::nullopt;
    return m_image;
}

std::optional<DeviceImage> CConfirmedImage::KnownWith(std::span<const std::uint8_t> frame) const {
    Guard lock(ModelMutex());
    if (!m_known) return std::nullopt;
    // Worked on as a copy, because the write is not acknowledged and must not enter m_image.
    DeviceImage image = m_image;
    if (!LayOver(image, frame)) return std::nullopt;
    return image;
}
