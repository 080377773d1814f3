/*
 * Turns a byte stream into decoded requests, one byte at a time. feed pushes each byte through
 * take, which hunts for the start pattern and then collects bytes until the length announced in
 * the header is reached; finish then decodes them. The state outlives a call, so a frame may span
 * several feeds, and reset returns to hunting after a finished or refused frame.
 */
#include "tools/sim/SimFrameReader.h"

namespace sim {

namespace {
constexpr std::uint8_t SyncByte = 0x89;
constexpr std::uint8_t StartByte = 0xEE;
constexpr std::uint8_t Trailer = 0xAA;
// Frame bytes 4-13: command, address, slot, block, channel, unit, link, zero, length (2).
constexpr std::size_t HeaderAfterSync = 10;
// Check byte and trailer.
constexpr std::size_t TailBytes = 2;
}  // namespace

std::vector<SimRequest> SimFrameReader::feed(std::span<const std::uint8_t> bytes) {
    std::vector<SimRequest> done;
    for (std::uint8_t b : bytes) take(b, done);
    return done;
}

void SimFrameReader::reset() {
    syncCount_ = 0;
    synced_ = false;
    frame_.clear();
    expected_ = 0;
}

void SimFrameReader::take(std::uint8_t byte, std::vector<SimRequest>& done) {
    if (!synced_) {
        // Three or more 0x89 and then 0xEE start a frame; anything else is filler.
        if (byte == SyncByte) {
            ++syncCount_;
        } else if (byte == StartByte && syncCount_ >= 3) {
            syncCount_ = 0;
            synced_ = true;
            frame_.clear();
            expected_ = 0;
        } else {
            syncCount_ = 0;
        }
        return;
    }
    frame_.push_back(byte);
    if (frame_.size() == HeaderAfterSync) {
        // Low byte first: 0x28, 0x01 gives 0x0128 = 296, and expected_ becomes 10 + 296 + 2 = 308.
        // An empty payload gives 12, so the byte that completes the header never completes the
        // frame.
        const std::size_t length = frame_[8] | (frame_[9] << 8);
        if (length > MaxPayload) {
            reset();
            return;
        }
        expected_ = HeaderAfterSync + length + TailBytes;
    }
    if (expected_ != 0 && frame_.size() == expected_) finish(done);
}

void SimFrameReader::finish(std::vector<SimRequest>& done) {
    SimRequest request;
    request.command = frame_[0];
    request.address = frame_[1];
    request.slot = frame_[2];
    request.blockType = frame_[3];
    request.channel = frame_[4];
    request.unit = frame_[5];
    request.linkFlag = frame_[6];
    const std::size_t payloadEnd = expected_ - TailBytes;
    request.payload.assign(frame_.begin() + HeaderAfterSync, frame_.begin() + payloadEnd);
    std::uint8_t check = 0;
    // The XOR runs over header and payload. A mismatch clears intact but the frame is still
    // delivered.
    for (std::size_t i = 0; i < payloadEnd; ++i) check ^= frame_[i];
    request.intact = frame_[payloadEnd] == check && frame_[payloadEnd + 1] == Trailer;
    done.push_back(std::move(request));
    reset();
}

}  // namespace sim
