// The simulated processor's firmware side: the update frames of the program's firmware writer
// and the bootloader that takes them.
#include "tools/sim/Kq715Simulator.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint8_t CommandRead = 0xA2;
constexpr std::uint8_t HandshakeCommand = 0xCC;

enum : std::uint8_t {
    HexApply = 0x36,        // restart into the bootloader
    HexStart = 0x37,        // controller part: its first 4 bytes
    HexData = 0x38,         // controller part: 48 bytes
    HexEnd = 0x39,          // the check byte; start the new program
    DspRequestInfo = 0x3A,  // erase the processor part
    DspData = 0x3B,         // processor part: u32 address and 44 bytes
    DspEndInfo = 0x3C,
};

constexpr std::size_t DspAddressBytes = 4;

bool IsFirmwareFrame(const SimRequest& r) {
    return r.command == 0xA1 && r.blockType == BlockSystem && r.channel >= HexApply &&
           r.channel <= DspEndInfo;
}

}  // namespace

// In its bootloader the processor has no parameter data. It still answers the program's
// connection handshake, so the program gets as far as the version read; that and every other read
// gets a data reply without data, which tells the program that the firmware must be updated.
// Writes are acknowledged and dropped.
Kq715Simulator::Answer Kq715Simulator::bootloaderRequest(const SimRequest& request) {
    if (IsFirmwareFrame(request)) return firmwareCommand(request);
    if (request.command == CommandRead) {
        if (request.blockType == BlockSystem && request.channel == HandshakeCommand)
            return {ReplyData, {0}, false};
        return {ReplyData, {}, false};
    }
    return {};
}

// Every firmware frame is acknowledged with its command code in the channel byte, which is what
// the program's firmware reader matches replies by. Only HEXApply is taken while the normal
// program runs; the others need the bootloader and are asked for again without it.
Kq715Simulator::Answer Kq715Simulator::firmwareCommand(const SimRequest& request) {
    SimFirmwareState& fw = state_.firmware;
    const std::vector<std::uint8_t>& payload = request.payload;
    if (request.channel == HexApply) {
        fw.mode = SimFirmwareState::Mode::Bootloader;
        fw.processorImage.clear();
        fw.processorChunks = 0;
        fw.controllerImage.clear();
        fw.controllerChunks = 0;
        fw.checkByteReceived.reset();
        fw.checkByteComputed = 0x12;
        return {};
    }
    if (fw.mode != SimFirmwareState::Mode::Bootloader) return reject();
    switch (request.channel) {
        case DspRequestInfo:
            fw.processorImage.assign(SimProcessorImageSize, 0xFF);
            fw.processorChunks = 0;
            return {};
        case DspData: {
            if (fw.processorImage.empty() || payload.size() < DspAddressBytes) return reject();
            const std::size_t address = payload[0] | (payload[1] << 8) | (payload[2] << 16) |
                                        (static_cast<std::size_t>(payload[3]) << 24);
            if (address >= fw.processorImage.size()) return reject();
            // The last chunk is zero padded past the end of the part; the padding is not kept.
            const std::size_t count =
                std::min(payload.size() - DspAddressBytes, fw.processorImage.size() - address);
            std::copy_n(payload.begin() + DspAddressBytes, count,
                        fw.processorImage.begin() + static_cast<long>(address));
            ++fw.processorChunks;
            return {};
        }
        case HexStart:
            fw.controllerImage.assign(payload.begin(), payload.end());
            fw.controllerChunks = 0;
            fw.checkByteComputed = 0x12;
            return {};
        case HexData:
            fw.controllerImage.insert(fw.controllerImage.end(), payload.begin(), payload.end());
            for (std::uint8_t b : payload) fw.checkByteComputed ^= b;
            ++fw.controllerChunks;
            return {};
        case HexEnd:
            if (!payload.empty()) fw.checkByteReceived = payload[0];
            fw.mode = SimFirmwareState::Mode::Running;
            ++fw.updatesCompleted;
            return {};
        default:
            return {};
    }
}

void Kq715Simulator::enterBootloader() {
    std::lock_guard guard(mutex_);
    state_.firmware.mode = SimFirmwareState::Mode::Bootloader;
}

bool Kq715Simulator::inBootloader() const {
    std::lock_guard guard(mutex_);
    return state_.firmware.mode == SimFirmwareState::Mode::Bootloader;
}

}  // namespace sim
