/*
 * Builds a reply by echoing the request's addressing fields behind a new command byte, then adding
 * the payload and the same XOR check that SimFrameReader computes on requests.
 */
#include "tools/sim/SimReply.h"

namespace sim {

std::vector<std::uint8_t> BuildReplyFrame(std::uint8_t reply, const SimRequest& request,
                                          std::span<const std::uint8_t> payload) {
    // The length field has 16 bits, so a longer payload is cut to 65535 bytes.
    const std::size_t length = payload.size() > 0xFFFF ? 0xFFFF : payload.size();
    std::vector<std::uint8_t> frame;
    frame.reserve(length + 16);
    frame.insert(frame.end(), {0x89, 0x89, 0x89, 0xEE});
    frame.push_back(reply);
    frame.push_back(request.address);
    frame.push_back(request.slot);
    frame.push_back(request.blockType);
    frame.push_back(request.channel);
    frame.push_back(request.unit);
    frame.push_back(request.linkFlag);
    frame.push_back(0);
    frame.push_back(static_cast<std::uint8_t>(length & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(length >> 8));
    frame.insert(frame.end(), payload.begin(), payload.begin() + static_cast<long>(length));
    std::uint8_t check = 0;
    // Starting at 4 leaves the 89 89 89 EE pattern out of the check.
    for (std::size_t i = 4; i < frame.size(); ++i) check ^= frame[i];
    frame.push_back(check);
    frame.push_back(0xAA);
    return frame;
}

}  // namespace sim
