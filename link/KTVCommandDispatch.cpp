// Data replies: what each one stores and which message tells the view.
//
// Every store happens under ModelMutex(), which is released before a message goes out or the
// queue is touched. A channel block reply reaches the dispatch only as a whole music-input or
// output block for a channel and slot that name one (CheckFrame turns every other away, and the
// head stays); a system payload never writes past the record it fills.
#include "link/KTVCommand.h"
#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "model/DataDefine.h"
#include "model/DeviceImage.h"
#include "model/ParameterImage.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// System commands of block type 9 that carry data back.
enum : std::uint8_t {
    SysPresetName = 0,
    SysInputSettings = 2,
    SysStatusTable = 3,
    SysVersion = 4,
    SysMaster = 5,
    SysSpeakers1to8 = 6,
    SysSpeakers9to12 = 7,
    SysCurrentSlot = 52,
    SysSettings = 64,
};

constexpr std::uint8_t WholeBlock = 0x77;
constexpr int LastMemorySlot = 6;
constexpr int LastOutput = OutputBlockCount - 1;
// A name reply fills name bytes 0-12 and ends the text at bytes 13 and 14; byte 15 stays.
constexpr std::size_t NameReplyBytes = 13;
constexpr std::size_t NameTextBytes = 15;
// The version reply fills the first 11 bytes of the version text; the 12th stays its end.
constexpr std::size_t VersionReplyBytes = 11;

// Copies the payload, as far as it goes, over the start of dest; the rest of dest stays.
std::size_t CopyPayload(std::span<std::uint8_t> dest, std::span<const std::uint8_t> payload) {
    const std::size_t n = std::min(dest.size(), payload.size());
    std::copy_n(payload.begin(), n, dest.begin());
    return n;
}

// Copies a text reply into the first `width` bytes of dest; a short reply ends the text, so no
// letters of an earlier, longer text stay behind it.
void CopyTextPayload(std::span<std::uint8_t> dest, std::size_t width,
                     std::span<const std::uint8_t> payload) {
    const std::size_t n = CopyPayload(dest.first(width), payload);
    std::fill(dest.begin() + static_cast<std::ptrdiff_t>(n),
              dest.begin() + static_cast<std::ptrdiff_t>(width), std::uint8_t{0});
}

// The image a block reply goes to: a whole-block answer for memory 1-6 fills that memory; every
// other answer fills the current image (a memory read into the editor asks for unit 0).
PresetImage& BlockReplyImage(const CKTVCommand::ReplyFrame& f) {
    if (f.unit == WholeBlock && f.slot >= 1 && f.slot <= LastMemorySlot)
        return PresetMemories[static_cast<std::size_t>(f.slot - 1)];
    return CurrentImage;
}

}  // namespace

int CKTVCommand::OnDataReply(const ReplyFrame& f) {
    if (HandshakePending.load()) {
        // Until the handshake answer is in, nothing else counts.
        const bool handshake = f.block == BlockSystem && f.channel == HandshakeCommand &&
                               f.count == 1 && f.payload[0] == 0;
        if (!handshake) return 0;
        PopHead();
        HandshakePending.store(0);
        return 1;
    }
    if (f.count == 0) {
        // A processor without its program answers every read with nothing: the worker pauses
        // (the flag is set before the view hears of it) and the view offers a firmware update.
        FirmwareRequired.store(1);
        Post(WM_FIRMWARE_REQUIRED, 0, 0);
        return 1;
    }
    switch (f.block) {
        case BlockMusicInput:
            OnInputSlotReply(f);
            break;
        case BlockOutput:
            OnOutputBlockReply(f);
            break;
        case BlockSystem:
            OnSystemReply(f);
            break;
        default:
            // Not a reply to anything this program asks: the head stays.
            return 1;
    }
    PopHead();
    return 1;
}

void CKTVCommand::OnInputSlotReply(const ReplyFrame& f) {
    std::lock_guard lock(ModelMutex());
    PresetImage& image = BlockReplyImage(f);
    CopyPayload(RecordBytes(image.inputs[f.channel]), f.payload);
    if (&image == &CurrentImage) m_editorBlocksRead.fetch_add(1);
}

void CKTVCommand::OnOutputBlockReply(const ReplyFrame& f) {
    {
        std::lock_guard lock(ModelMutex());
        PresetImage& image = BlockReplyImage(f);
        CopyPayload(RecordBytes(image.outputs[f.channel]), f.payload);
        if (&image == &CurrentImage) m_editorBlocksRead.fetch_add(1);
    }
    if (f.channel != LastOutput) return;
    // The eighth output ends every read of a preset.
    if (f.unit != WholeBlock) {
        Post(WM_DEVICE_OUTPUTS_READ, f.slot, 0);  // a memory read into the editor
    } else if (f.slot == LastMemorySlot) {
        Post(WM_DEVICE_MEMORIES_READ, LastMemorySlot, 0);  // all six memories are in
    } else if (f.slot == 0) {
        Post(WM_DEVICE_OUTPUTS_READ, 0, 0);  // the current preset is in
    }
}

void CKTVCommand::OnSystemReply(const ReplyFrame& f) {
    switch (f.channel) {
        case SysPresetName: {
            std::lock_guard lock(ModelMutex());
            if (PresetImage* image = ImageForSlot(f.slot)) {
                CopyTextPayload(std::span(image->name), NameTextBytes,
                                f.payload.first(std::min(f.payload.size(), NameReplyBytes)));
            }
            break;
        }
        case SysInputSettings:
        case SysMaster:
        case SysSpeakers1to8: {
            {
                std::lock_guard lock(ModelMutex());
                CopyPayload(DeviceSystemUnits.Unit(f.channel), f.payload);
            }
            // Sent, not posted: the view takes the unit over (and settles the speaker types)
            // before the worker handles the next reply.
            if (f.channel == SysSpeakers1to8)
                Send(WM_DEVICE_SETTINGS_READ, 0, 0);
            else
                Send(WM_DEVICE_UNIT_READ, f.channel, 0);
            break;
        }
        case SysStatusTable:
            OnTableReply(f);
            break;
        case SysVersion: {
            {
                std::lock_guard lock(ModelMutex());
                CopyTextPayload(DeviceVersionText, VersionReplyBytes, f.payload);
            }
            Post(WM_DEVICE_VERSION, 0, 0);
            break;
        }
        case SysSpeakers9to12: {
            // Never asked for by this program: taken as it comes.
            {
                std::lock_guard lock(ModelMutex());
                CopyPayload(RecordBytes(SystemUnit7), f.payload);
            }
            Send(WM_DEVICE_SETTINGS_READ, 1, 0);
            break;
        }
        case SysCurrentSlot: {
            std::lock_guard lock(ModelMutex());
            const std::uint8_t slot = f.payload[0];  // count is at least 1 here
            if (const PresetImage* memory = PresetMemory(slot))
                std::copy_n(memory->name, NameTextBytes, CurrentImage.name);
            CurrentSlotByte = slot;
            break;
        }
        case SysSettings: {
            {
                std::lock_guard lock(ModelMutex());
                CopyPayload(SystemSettings, f.payload);
            }
            Post(WM_DEVICE_SETTINGS_READ, 0, 0);
            break;
        }
        default:
            break;
    }
}

void CKTVCommand::OnTableReply(const ReplyFrame& f) {
    const std::size_t n = std::min(f.payload.size(), SystemStatusTable.size());
    for (std::size_t i = 0; i < n; ++i) SystemStatusTable[i].store(f.payload[i]);
    Post(WM_DEVICE_TABLE_READ, 0, f.count);
}
