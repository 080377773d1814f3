/*
 * Fixes at compile time where record fields lie, and finds a block, a unit or a typed channel
 * record inside a preset image. The assertions matter because images and frames are also handled
 * as raw bytes, where a moved field would be misread without any error. FindBlock holds the one
 * table of block places; both ImageBlockBytes forms cut their span from it, and ImageUnitBytes
 * narrows that span to one unit. ImageOutput and ImageInput go by array index instead. A wrong
 * block type or channel gives an empty span or a null pointer, which callers must test for.
 */
#include "model/DataDefine.h"

// Every field at the byte the processor expects.
static_assert(offsetof(BandRecord, frequency) == 0);
static_assert(offsetof(BandRecord, gain) == 2);
static_assert(offsetof(BandRecord, qCode) == 4);
static_assert(offsetof(BandRecord, slope) == 6);
static_assert(offsetof(BandRecord, kind) == 7);
// ClampCrossoverByType edits this pair through bare offsets 0, 3 and 4, so these places must hold
// for it as well.
static_assert(offsetof(HpfLpfPair, hpfFrequency) == 0);
static_assert(offsetof(HpfLpfPair, hpfFamily) == 2);
static_assert(offsetof(HpfLpfPair, hpfSlope) == 3);
static_assert(offsetof(HpfLpfPair, lpfFrequency) == 4);
static_assert(offsetof(HpfLpfPair, lpfFamily) == 6);
static_assert(offsetof(HpfLpfPair, lpfSlope) == 7);
static_assert(offsetof(OutputBlock, bands) == 0);
// The 248 bytes before this field are 31 units of 8 bytes.
static_assert(offsetof(OutputBlock, on) == 248);
static_assert(offsetof(OutputBlock, polarity) == 249);
static_assert(offsetof(OutputBlock, level) == 250);
static_assert(offsetof(OutputBlock, delay) == 252);
static_assert(offsetof(OutputBlock, eqBypass) == 254);
static_assert(offsetof(OutputBlock, speakerType) == 255);
// 256 is 32 * 8, the start of unit 32, where ClampCrossoverByType looks for the crossover.
static_assert(offsetof(OutputBlock, crossover) == 256);
static_assert(offsetof(OutputBlock, mix1) == 264);
static_assert(offsetof(OutputBlock, mix2) == 272);
static_assert(offsetof(OutputBlock, limitThreshold) == 280);
static_assert(offsetof(OutputBlock, limitAttack) == 282);
static_assert(offsetof(OutputBlock, limitRelease) == 284);
static_assert(offsetof(OutputBlock, limiterZero) == 286);
static_assert(offsetof(OutputBlock, lockMarker) == 288);
static_assert(offsetof(OutputBlock, lockByte) == 289);
static_assert(offsetof(OutputBlock, lockCode) == 290);
static_assert(offsetof(InputSlot, unused248) == 248);
// The settings from here to byte 255 stand in another order than in OutputBlock: `on` is at 251
// and not 248, level at 254 and not 250. Bytes of one kind of block can't be read as the other.
static_assert(offsetof(InputSlot, polarity) == 249);
static_assert(offsetof(InputSlot, eqBypass) == 250);
static_assert(offsetof(InputSlot, on) == 251);
static_assert(offsetof(InputSlot, delay) == 252);
static_assert(offsetof(InputSlot, level) == 254);
static_assert(offsetof(InputSlot, crossover) == 256);
static_assert(offsetof(InputSlot, threshold) == 264);
static_assert(offsetof(InputSlot, thresholdZero) == 265);
static_assert(offsetof(InputSlot, limitThreshold) == 272);
static_assert(offsetof(InputSlot, limitCode1) == 274);
static_assert(offsetof(InputSlot, limitCode2) == 275);
static_assert(offsetof(InputSlot, limiterZero) == 276);
static_assert(offsetof(InputSlot, name) == 280);
static_assert(offsetof(MicBlock, levelStep) == 72);
// From here on the offsets are those of InputSlot less 176: polarity 249 - 176 = 73, crossover 256
// - 176 = 80, name 280 - 176 = 104.
static_assert(offsetof(MicBlock, polarity) == 73);
static_assert(offsetof(MicBlock, eqBypass) == 74);
static_assert(offsetof(MicBlock, on) == 75);
static_assert(offsetof(MicBlock, delay) == 76);
static_assert(offsetof(MicBlock, gain) == 78);
static_assert(offsetof(MicBlock, crossover) == 80);
static_assert(offsetof(MicBlock, threshold) == 88);
static_assert(offsetof(MicBlock, thresholdZero) == 89);
static_assert(offsetof(MicBlock, limitThreshold) == 96);
static_assert(offsetof(MicBlock, limitCode1) == 98);
static_assert(offsetof(MicBlock, limitCode2) == 99);
static_assert(offsetof(MicBlock, limiterZero) == 100);
static_assert(offsetof(MicBlock, name) == 104);
// 120 is 15 * 8, so the crossover starts unit 15 here, against unit 10 in MicBlock and 32 in the
// input and output blocks.
static_assert(offsetof(EffectBlock, crossover) == 120);
static_assert(offsetof(EffectBlock, balance) == 128);
static_assert(offsetof(EffectBlock, delay) == 129);
static_assert(offsetof(EffectBlock, levelA) == 130);
static_assert(offsetof(EffectBlock, levelB) == 131);
static_assert(offsetof(EffectBlock, group1Zero) == 132);
static_assert(offsetof(EffectBlock, countA) == 134);
static_assert(offsetof(EffectBlock, group1Zero2) == 135);
static_assert(offsetof(EffectBlock, time) == 136);
static_assert(offsetof(EffectBlock, levelC) == 137);
static_assert(offsetof(EffectBlock, countB) == 138);
static_assert(offsetof(EffectBlock, levelD) == 139);
static_assert(offsetof(EffectBlock, levelE) == 140);
static_assert(offsetof(EffectBlock, group2Zero) == 141);
static_assert(offsetof(EffectBlock, shortDelay) == 143);
static_assert(offsetof(EffectBlock, name) == 144);
static_assert(offsetof(PresetImage, name) == 0);
static_assert(offsetof(PresetImage, reserved) == 16);
// The gaps give the room for each part: 184 - 32 = 152 bytes for the effect, 296 - 184 = 112 for
// the mic and 1448 - 296 = 1152 for all input slots.
static_assert(offsetof(PresetImage, effect) == 32);
static_assert(offsetof(PresetImage, mic) == 184);
static_assert(offsetof(PresetImage, inputs) == 296);
// kOutputBlocksOffset in model/Conversions.h repeats this number, so the two must change together.
static_assert(offsetof(PresetImage, outputs) == 1448);
static_assert(offsetof(EffectPresetRecord, effect) == 16);
static_assert(offsetof(FrameHeaderRecord, command) == 4);
static_assert(offsetof(FrameHeaderRecord, slot) == 6);
static_assert(offsetof(FrameHeaderRecord, blockType) == 7);
static_assert(offsetof(FrameHeaderRecord, channel) == 8);
static_assert(offsetof(FrameHeaderRecord, unit) == 9);
static_assert(offsetof(FrameHeaderRecord, linkFlag) == 10);
static_assert(offsetof(FrameHeaderRecord, zero) == 11);
// LayOver takes the length straight from frame bytes 12 and 13, so this field can't move alone.
static_assert(offsetof(FrameHeaderRecord, payloadLength) == 12);
static_assert(offsetof(SystemUnit2Record, inputSource) == 4);
static_assert(offsetof(SystemUnit5Record, setting3) == 3);
static_assert(offsetof(SystemUnit5Record, inputEditLock) == 4);
static_assert(offsetof(SystemUnit5Record, masterOn) == 6);
static_assert(offsetof(SystemSpeakerUnits, unit7) == 8);

namespace {

// One lookup for both the mutable and the read-only forms: where a channel block lies inside an
// image, or -1 when the image holds no such block.
struct BlockPlace {
    // Signed, so that -1 can mark a missing block; 0 would be a real place in the image.
    long long offset;
    std::size_t size;
};

constexpr BlockPlace NoBlock{-1, 0};

constexpr BlockPlace FindBlock(int blockType, int channel) noexcept {
    switch (blockType) {
        case BlockMic:
            // The image holds a single mic block and a single effect block, so 0 is the only
            // channel accepted for either.
            if (channel != 0) return NoBlock;
            return {offsetof(PresetImage, mic), sizeof(MicBlock)};
        case BlockEffect:
            if (channel != 0) return NoBlock;
            return {offsetof(PresetImage, effect), sizeof(EffectBlock)};
        case BlockMusicInput:
            // Tested before the cast below: a negative channel would turn into a huge size_t and
            // give an offset outside the image.
            if (channel < 0 || channel >= InputSlotCount) return NoBlock;
            return {static_cast<long long>(offsetof(PresetImage, inputs) +
                                           sizeof(InputSlot) * static_cast<std::size_t>(channel)),
                    sizeof(InputSlot)};
        case BlockOutput:
            if (channel < 0 || channel >= OutputBlockCount) return NoBlock;
            // With blocks of 296 bytes, channel 2 starts at 1448 + 2 * 296 = 2040, and channel 7
            // runs from 3520 to 3816, the end of the image.
            return {static_cast<long long>(offsetof(PresetImage, outputs) +
                                           sizeof(OutputBlock) * static_cast<std::size_t>(channel)),
                    sizeof(OutputBlock)};
        // Block types with no place in the preset end here; LayOver therefore branches off for
        // BlockSystem before it asks for a preset block.
        default:
            return NoBlock;
    }
}

}  // namespace

std::span<std::uint8_t> ImageBlockBytes(PresetImage& image, int blockType, int channel) noexcept {
    const BlockPlace place = FindBlock(blockType, channel);
    // The sign must be tested before the cast, since -1 as a size_t would lie far past the end of
    // the image.
    if (place.offset < 0) return {};
    return RecordBytes(image).subspan(static_cast<std::size_t>(place.offset), place.size);
}

// Shares FindBlock with the mutable form, so reads and writes agree on where a block lies. Covers
// calls it on a blank image just to learn whether a block exists.
std::span<const std::uint8_t> ImageBlockBytes(const PresetImage& image, int blockType,
                                              int channel) noexcept {
    const BlockPlace place = FindBlock(blockType, channel);
    if (place.offset < 0) return {};
    return RecordBytes(image).subspan(static_cast<std::size_t>(place.offset), place.size);
}

// Unit 32 of output 0 is byte 256 of its block, hence byte 1448 + 256 = 1704 of the image. The
// span points into the image itself: writes through it change the image, and it must not outlive
// it.
std::span<std::uint8_t> ImageUnitBytes(PresetImage& image, int blockType, int channel,
                                       long long unit) noexcept {
    return UnitOf(ImageBlockBytes(image, blockType, channel), unit);
}

std::span<const std::uint8_t> ImageUnitBytes(const PresetImage& image, int blockType, int channel,
                                             long long unit) noexcept {
    return UnitOf(ImageBlockBytes(image, blockType, channel), unit);
}

// The range is tested before the array is indexed, so channel -1 or OutputBlockCount gives null.
// The pointer refers to the caller's image and is valid only as long as that image is.
OutputBlock* ImageOutput(PresetImage& image, int channel) noexcept {
    return (channel >= 0 && channel < OutputBlockCount) ? &image.outputs[channel] : nullptr;
}

const OutputBlock* ImageOutput(const PresetImage& image, int channel) noexcept {
    return (channel >= 0 && channel < OutputBlockCount) ? &image.outputs[channel] : nullptr;
}

// Bounded by InputSlotCount, not OutputBlockCount, so a channel number valid for ImageOutput may
// still give null here.
InputSlot* ImageInput(PresetImage& image, int channel) noexcept {
    return (channel >= 0 && channel < InputSlotCount) ? &image.inputs[channel] : nullptr;
}

const InputSlot* ImageInput(const PresetImage& image, int channel) noexcept {
    return (channel >= 0 && channel < InputSlotCount) ? &image.inputs[channel] : nullptr;
}
