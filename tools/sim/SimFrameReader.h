#pragma once
// The processor's receiver: turns the bytes that arrive over USB reports or a TCP stream into
// request frames. Frames may arrive in pieces of any size and may be surrounded by filler (the
// zero padding of a HID report, the report-id byte that the firmware writer puts in front of each
// network block, the firmware handshake's 43 11 burst); only 89 89 89 EE starts a frame.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sim {

// One request frame as the processor received it.
struct SimRequest {
    std::uint8_t command = 0;  // 0xA1 write, 0xA2 read request
    std::uint8_t address = 0;  // device address
    std::uint8_t slot = 0;
    std::uint8_t blockType = 0;
    std::uint8_t channel = 0;  // channel, or the system command of block type 9
    std::uint8_t unit = 0;
    std::uint8_t linkFlag = 0;
    std::vector<std::uint8_t> payload;
    // False when the check byte or the trailer was wrong; such a frame is asked for again.
    bool intact = true;
};

class SimFrameReader {
public:
    // Longest payload the processor takes; a header that announces more is dropped and the
    // reader hunts for the next frame start. The largest request (a whole output block) carries
    // 296 bytes.
    static constexpr std::size_t MaxPayload = 1024;

    // Takes the next bytes of the stream and returns the frames they completed, oldest first.
    // Bytes after a frame in the same piece are kept: they may start the next frame.
    std::vector<SimRequest> feed(std::span<const std::uint8_t> bytes);

    // Forgets a partly received frame (a new connection, a reopened device).
    void reset();

    // True while part of a frame has been taken.
    bool collecting() const { return synced_; }

private:
    void take(std::uint8_t byte, std::vector<SimRequest>& done);
    void finish(std::vector<SimRequest>& done);

    int syncCount_ = 0;
    bool synced_ = false;
    // Bytes from the command byte on (frame bytes 4 ..).
    std::vector<std::uint8_t> frame_;
    std::size_t expected_ = 0;  // total bytes of frame_ once the length is known
};

}  // namespace sim
