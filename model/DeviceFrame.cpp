/*
 * Turns parameter data into request frames for the processor, wrapped as send items. The write
 * builders check their arguments, copy image or system bytes while holding ModelMutex(), and pass
 * them with an address to MakeFrame, which has header, payload, check byte and trailer put
 * together. A null result means there is nothing to send, so callers must test for it. Output
 * writes also carry a link flag, worked out from a group reader that has to be registered first.
 */
#include "model/DeviceFrame.h"

#include "model/ChangeScanFlags.h"
#include "model/DataLock.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>

namespace {

// Within an output block the marker is byte 288, the lock byte 289 and the code bytes 290-295.
constexpr std::size_t LockCodeOffset = offsetof(OutputBlock, lockCode);
constexpr std::size_t LockMarkerOffset = offsetof(OutputBlock, lockMarker);
constexpr std::size_t LockCodeFieldSize = 16;
constexpr std::size_t LockCodeBytes = sizeof(OutputBlock::lockCode);

std::atomic<LinkGroupReader> linkGroupReader{nullptr};

bool IsPresetSlot(int slot) {
    return slot >= 0 && slot <= PresetMemoryCount;
}

bool IsEffectPresetSlot(int slot) {
    return slot >= FirstEffectPreset && slot < FirstEffectPreset + EffectPresetCount;
}

bool IsChannelBlockType(int type) {
    return type == BlockMic || type == BlockEffect || type == BlockMusicInput ||
           type == BlockOutput;
}

std::uint8_t Byte(int value) {
    return static_cast<std::uint8_t>(value);
}

// An oversized payload comes back from AssembleFrame as an empty frame, which MakeSendItem turns
// into nullptr.
std::unique_ptr<CSendData> MakeFrame(const FrameAddress& address,
                                     std::span<const std::uint8_t> payload) {
    return MakeSendItem(AssembleFrame(address, payload));
}

// The lock code as it goes into bytes #290-#295 of output block 0: its first six bytes written
// as a 16-byte text field, so a short code is zero padded and one that does not fit the field
// leaves zeros (and tells the user). Formed before the image is locked, so that the message the
// text helper may show never waits with the model held.
std::array<std::uint8_t, LockCodeBytes> LockCodeFieldBytes() {
    std::array<std::uint8_t, LockCodeFieldSize> field{};
    StringToFixedField(field.data(), static_cast<int>(field.size()), LockCode.get());
    std::array<std::uint8_t, LockCodeBytes> bytes{};
    std::copy_n(field.begin(), bytes.size(), bytes.begin());
    return bytes;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frame assembly

std::vector<std::uint8_t> AssembleFrame(const FrameAddress& address,
                                        std::span<const std::uint8_t> payload) {
    if (payload.size() > MaxFramePayload) return {};
    FrameHeaderRecord header{};
    std::copy(std::begin(FrameSync), std::end(FrameSync), header.sync);
    header.command = address.command;
    header.deviceAddress = FrameDeviceAddress;
    header.slot = address.slot;
    header.blockType = address.blockType;
    header.channel = address.channel;
    header.unit = address.unit;
    header.linkFlag = address.linkFlag;
    header.zero = 0;
    header.payloadLength.set(static_cast<std::uint16_t>(payload.size()));

    std::vector<std::uint8_t> frame(payload.size() + FrameOverhead);
    const auto headerBytes = RecordBytes(header);
    std::copy(headerBytes.begin(), headerBytes.end(), frame.begin());
    std::copy(payload.begin(), payload.end(), frame.begin() + FrameHeaderSize);
    FinishFrame(frame);
    return frame;
}

std::uint8_t FrameCheckByte(std::span<const std::uint8_t> frame) {
    if (frame.size() < FrameOverhead) return 0;
    std::uint8_t check = 0;
    // The four sync bytes and the last two bytes (check byte and trailer) stay out of the XOR. A
    // read of system command 5 in slot 0 gives A2 ^ 01 ^ 09 ^ 05 ^ 08 = A7 in hex, where 08 is the
    // payload length and the zero bytes change nothing.
    for (std::size_t k = 4; k + 2 < frame.size(); ++k) check ^= frame[k];
    return check;
}

// Can be run again after a finished frame is edited, since the check skips the two bytes written
// here. A frame shorter than the overhead is left untouched.
bool FinishFrame(std::span<std::uint8_t> frame) {
    if (frame.size() < FrameOverhead) return false;
    frame[frame.size() - 2] = FrameCheckByte(frame);
    frame[frame.size() - 1] = FrameTrailer;
    return true;
}

std::unique_ptr<CSendData> MakeSendItem(std::vector<std::uint8_t> frame) {
    if (frame.empty()) return nullptr;
    auto item = std::make_unique<CSendData>();
    item->SetData(std::move(frame));
    return item;
}

// ---------------------------------------------------------------------------------------------
// Link groups

void SetLinkGroupReader(LinkGroupReader reader) {
    linkGroupReader.store(reader);
}

// Two channels are linked when the reader returns the same value for both, so an ungrouped channel
// needs a value no other channel shares. With 5, 7, 5 for channels 0-2 and distinct values after
// them, channels 0 and 2 are linked and 1 is not. Builders call this with the mutex already held,
// which works because it is recursive.
int IsOutputChannelLinked(int channel) {
    if (channel < 0 || channel >= OutputBlockCount) return 0;
    const LinkGroupReader reader = linkGroupReader.load();
    if (reader == nullptr) return 0;
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    const int group = reader(channel);
    for (int other = 0; other < OutputBlockCount; ++other) {
        if (other != channel && reader(other) == group) return 1;
    }
    return 0;
}

// Bands (units 0-30), the crossover (32) and the first mix unit (33) carry the flag; units 31 and
// 34-36 send 0 even on a linked channel.
int OutputUnitLinkFlag(int channel, int unit) {
    const bool carriesFlag = (unit >= 0 && unit < OutputMainUnit) || unit == OutputCrossoverUnit ||
                             unit == OutputMix1Unit;
    return carriesFlag ? IsOutputChannelLinked(channel) : 0;
}

// ---------------------------------------------------------------------------------------------
// Builders

std::unique_ptr<CSendData> BuildUnitWriteFrame(int type, int channel, int unit) {
    if (type == StatusPollType) {
        const std::array<std::uint8_t, UnitSize> zeros{};
        return MakeFrame({FrameCommandRead, 0, BlockSystem, StatusPollCommand, 0, 0}, zeros);
    }
    if (!IsChannelBlockType(type)) return nullptr;

    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    // The span points into CurrentImage, so the lock must last until MakeFrame has copied it. An
    // empty span also rejects a bad channel or unit, such as output unit 37, before either is
    // narrowed to a byte.
    const auto bytes = ImageUnitBytes(std::as_const(CurrentImage), type, channel, unit);
    if (bytes.empty()) return nullptr;
    const int link = type == BlockOutput ? OutputUnitLinkFlag(channel, unit) : 0;
    return MakeFrame({FrameCommandWrite, 0, Byte(type), Byte(channel), Byte(unit), Byte(link)},
                     bytes);
}

std::unique_ptr<CSendData> BuildBlockWriteFrame(int slot, int type, int channel, bool fromCurrent,
                                                bool fromMemory) {
    if (!IsChannelBlockType(type)) return nullptr;
    // With neither source flag set, effect data comes from an effect preset, and the slot must
    // then be an effect preset number. In the other cases it must be 0 or a memory slot.
    // `fromCurrent` wins over `fromMemory`, so the current image can be written to a memory slot.
    const bool effectPreset = type == BlockEffect && !fromCurrent && !fromMemory;
    if (effectPreset ? !IsEffectPresetSlot(slot) : !IsPresetSlot(slot)) return nullptr;

    const bool withLockBytes = type == BlockOutput && fromCurrent && channel == 0;
    // Each flag is read once, so the marker and the code follow the same decision even if a flag
    // changes meanwhile.
    const int locked = withLockBytes ? DataLocked.load() : 0;
    const int unlocked = withLockBytes ? DataUnlocked.load() : 0;
    std::array<std::uint8_t, LockCodeBytes> lockCode{};
    if (locked) lockCode = LockCodeFieldBytes();

    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    std::span<const std::uint8_t> block;
    if (effectPreset) {
        block = RecordBytes(std::as_const(*EffectPreset(slot)).effect);
    } else {
        const PresetImage* image = fromCurrent ? &CurrentImage : PresetMemory(slot);
        if (image == nullptr) return nullptr;
        block = ImageBlockBytes(*image, type, channel);
    }
    if (block.empty()) return nullptr;
    // 96 bytes are units 0-11, so the crossover, both effect groups and the name are not in this
    // frame.
    if (type == BlockEffect) block = block.first(EffectWholeBlockBytes);

    // The lock bytes go into this copy, so the image itself keeps its own. If both flags are set,
    // locked wins; the lock byte at 289 is sent as the image holds it.
    std::vector<std::uint8_t> payload(block.begin(), block.end());
    if (locked) {
        payload[LockMarkerOffset] = LockedMark;
        std::copy(lockCode.begin(), lockCode.end(), payload.begin() + LockCodeOffset);
    } else if (unlocked) {
        payload[LockMarkerOffset] = UnlockedMark;
    }
    if (fromCurrent && (type == BlockMusicInput || type == BlockOutput)) PresetEdited = 1;

    const int link = type == BlockOutput ? IsOutputChannelLinked(channel) : 0;
    return MakeFrame({FrameCommandWrite, Byte(slot), Byte(type), Byte(channel), 0, Byte(link)},
                     payload);
}

std::unique_ptr<CSendData> BuildBlockReadFrame(int slot, int type, int channel, bool perSlot,
                                               bool /*whole*/) {
    if (!IsChannelBlockType(type) || !IsPresetSlot(slot)) return nullptr;
    // Serves as a range check on the channel; no image byte is read, so the mutex is not taken.
    if (ImageBlockBytes(std::as_const(CurrentImage), type, channel).empty()) return nullptr;
    // Slot 3 with `perSlot` asks for unit 0; slot 0 asks for WholeBlockUnit whether or not
    // `perSlot` is set.
    const std::uint8_t unit = (perSlot && slot != 0) ? 0 : WholeBlockUnit;
    const std::array<std::uint8_t, UnitSize> zeros{};
    return MakeFrame({FrameCommandRead, Byte(slot), Byte(type), Byte(channel), unit, 0}, zeros);
}

std::unique_ptr<CSendData> BuildSystemReadFrame(int command, int slot) {
    if (command < 0 || command > 0xFF || !IsPresetSlot(slot)) return nullptr;
    const std::array<std::uint8_t, UnitSize> zeros{};
    return MakeFrame({FrameCommandRead, Byte(slot), BlockSystem, Byte(command), 0, 0}, zeros);
}

std::unique_ptr<CSendData> BuildSystemWriteFrame(int command, int slot) {
    if (!IsPresetSlot(slot)) return nullptr;

    // Filled in the scope below, so the mutex is released before the frame is assembled from this
    // copy.
    std::vector<std::uint8_t> payload;
    {
        std::lock_guard<std::recursive_mutex> lock(ModelMutex());
        auto take = [&payload](std::span<const std::uint8_t> bytes) {
            payload.assign(bytes.begin(), bytes.end());
        };
        switch (command) {
            case 0: {
                const PresetImage& image = *ImageForSlot(slot);
                payload.assign(image.name, image.name + PresetNameSize);
                payload.back() = 0;  // the name always ends inside its field
                break;
            }
            case 2:
                take(RecordBytes(std::as_const(SystemUnit2)));
                break;
            case 5:
                take(RecordBytes(std::as_const(SystemUnit5)));
                break;
            case 6:
                take(RecordBytes(std::as_const(SystemUnit6)));
                break;
            case 7:
                take(RecordBytes(std::as_const(SystemUnit7)));
                break;
            case 52:
                payload.assign(1, CurrentSlotByte);
                break;
            case 64:
                take(SystemSettings);
                break;
            case 65:
            case 96:
                payload.assign(UnitSize, 0);
                break;
            case 97:
                take(RecordBytes(std::as_const(SystemUnit97)));
                break;
            case 98:
                payload.assign(UnitSize, 0);
                payload[0] = Command98Byte;
                break;
            // A command without a case here yields no frame, rather than one with an empty
            // payload.
            default:
                return nullptr;
        }
    }
    return MakeFrame({FrameCommandWrite, Byte(slot), BlockSystem, Byte(command), 0, 0}, payload);
}
