#include "model/DataDefine.h"

namespace {

// One lookup for both the mutable and the read-only forms: where a channel block lies inside an
// image, or -1 when the image holds no such block.
struct BlockPlace {
    long long offset;
    std::size_t size;
};

constexpr BlockPlace NoBlock{-1, 0};

constexpr BlockPlace FindBlock(int blockType, int channel) noexcept {
    switch (blockType) {
        case BlockMic:
            if (channel != 0) return NoBlock;
            return {offsetof(PresetImage, mic), sizeof(MicBlock)};
        case BlockEffect:
            if (channel != 0) return NoBlock;
            return {offsetof(PresetImage, effect), sizeof(EffectBlock)};
        case BlockMusicInput:
            if (channel < 0 || channel >= InputSlotCount) return NoBlock;
            return {static_cast<long long>(offsetof(PresetImage, inputs) +
                                           sizeof(InputSlot) * static_cast<std::size_t>(channel)),
                    sizeof(InputSlot)};
        case BlockOutput:
            if (channel < 0 || channel >= OutputBlockCount) return NoBlock;
            return {static_cast<long long>(offsetof(PresetImage, outputs) +
                                           sizeof(OutputBlock) * static_cast<std::size_t>(channel)),
                    sizeof(OutputBlock)};
        default:
            return NoBlock;
    }
}

}  // namespace

std::span<std::uint8_t> ImageBlockBytes(PresetImage& image, int blockType, int channel) noexcept {
    const BlockPlace place = FindBlock(blockType, channel);
    if (place.offset < 0) return {};
    return RecordBytes(image).subspan(static_cast<std::size_t>(place.offset), place.size);
}

std::span<const std::uint8_t> ImageBlockBytes(const PresetImage& image, int blockType,
                                              int channel) noexcept {
    const BlockPlace place = FindBlock(blockType, channel);
    if (place.offset < 0) return {};
    return RecordBytes(image).subspan(static_cast<std::size_t>(place.offset), place.size);
}

std::span<std::uint8_t> ImageUnitBytes(PresetImage& image, int blockType, int channel,
                                       long long unit) noexcept {
    return UnitOf(ImageBlockBytes(image, blockType, channel), unit);
}

std::span<const std::uint8_t> ImageUnitBytes(const PresetImage& image, int blockType, int channel,
                                             long long unit) noexcept {
    return UnitOf(ImageBlockBytes(image, blockType, channel), unit);
}

OutputBlock* ImageOutput(PresetImage& image, int channel) noexcept {
    return (channel >= 0 && channel < OutputBlockCount) ? &image.outputs[channel] : nullptr;
}

const OutputBlock* ImageOutput(const PresetImage& image, int channel) noexcept {
    return (channel >= 0 && channel < OutputBlockCount) ? &image.outputs[channel] : nullptr;
}

InputSlot* ImageInput(PresetImage& image, int channel) noexcept {
    return (channel >= 0 && channel < InputSlotCount) ? &image.inputs[channel] : nullptr;
}

const InputSlot* ImageInput(const PresetImage& image, int channel) noexcept {
    return (channel >= 0 && channel < InputSlotCount) ? &image.inputs[channel] : nullptr;
}
