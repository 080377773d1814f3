#pragma once
// The processor's replies. A reply has the layout of a request frame:
//
//   89 89 89 EE, reply command (51 acknowledge, 52 resend, 53 data), device address, slot,
//   block type, channel or system command, unit, link flag, 0, payload length (u16 LE),
//   payload, XOR of every byte from the reply command to the last payload byte, AA.
//
// Address, slot, block type, channel, unit and link flag repeat those of the request answered,
// so the program can tell which request a reply belongs to.
#include "tools/sim/SimFrameReader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

inline constexpr std::uint8_t ReplyAcknowledge = 0x51;
inline constexpr std::uint8_t ReplyResend = 0x52;
inline constexpr std::uint8_t ReplyData = 0x53;

// The whole reply frame answering `request`.
std::vector<std::uint8_t> BuildReplyFrame(std::uint8_t reply, const SimRequest& request,
                                          std::span<const std::uint8_t> payload = {});

// What the processor does about one request.
struct SimResponse {
    // The reply frame; none when the processor stays silent.
    std::optional<std::vector<std::uint8_t>> reply;
    // The reply leaves this many ms after the request arrived.
    int delayMs = 0;
    // The link goes away instead of (or after) the reply: the TCP connection is closed, the HID
    // device is unplugged.
    bool dropLink = false;
    // The network module restarts after answering (its factory reset): the TCP connection is
    // closed once the reply is out. The USB side is not affected.
    bool restartNetModule = false;
    // The reply leaves once more, ahead of the answer to the next request.
    bool repeatLater = false;
    // Not 0: the held-reply fault keeps the reply (and whatever the link sends after it) back
    // until Kq715Simulator::isReleased(holdKey), on top of delayMs.
    std::uint64_t holdKey = 0;
};

}  // namespace sim
