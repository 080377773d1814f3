#pragma once
// The faults the simulated processor can be told to show, so the program's handling of a bad
// link can be tried on purpose. Each fault acts on the requests that match it, for a number of
// requests or until it is cleared.
#include "tools/sim/SimFrameReader.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace sim {

enum class SimFault {
    NoReply,         // the request is lost: nothing is done and nothing is answered
    BadCheck,        // the request is carried out, but the reply's check byte is wrong
    Resend,          // the request is not carried out; the reply asks for it again (0x52)
    SlowReply,       // the reply leaves `delayMs` late
    DropConnection,  // the link goes away instead of a reply (TCP closed, HID device unplugged)
    ShortPayload,    // a data reply carries only the first half of its payload (length to match)
    WrongVersion,    // the version reply carries the wrong-version text
    PartialReply,    // only the first half of the reply frame leaves; the rest never comes (the
                     // connection stays open, as over a Wi-Fi link that stalls mid-reply)
    LongPayload,     // a data reply carries its payload and LongPayloadExtra zero bytes after it
                     // (length to match): more than the block it answers for
    DuplicateReply,  // the reply leaves twice: once, and again just ahead of the answer to the
                     // next request (a module that repeats an answer late)
    OtherSlot,       // the reply names the next slot (6 wraps to 0) instead of the request's
    OtherUnit,       // the reply names another unit: 0 for a whole block (0x77), else 0x77
    AcknowledgeInstead,  // the request is carried out and answered by an acknowledgement
    AddresslessAck,      // an acknowledgement carries zero for slot, block, channel and unit
    PreviousReply,       // the request is carried out, and the reply the previous request got
                         // leaves again in place of its own (nothing before it: its own)
    HeldReply,           // the request is carried out; its reply waits until the one who set
                         // the fault lets it go (Kq715Simulator::releaseHeld)
};

inline constexpr int LongPayloadExtra = 8;

inline constexpr SimFault AllSimFaults[] = {SimFault::NoReply,
                                            SimFault::BadCheck,
                                            SimFault::Resend,
                                            SimFault::SlowReply,
                                            SimFault::DropConnection,
                                            SimFault::ShortPayload,
                                            SimFault::WrongVersion,
                                            SimFault::PartialReply,
                                            SimFault::LongPayload,
                                            SimFault::DuplicateReply,
                                            SimFault::OtherSlot,
                                            SimFault::OtherUnit,
                                            SimFault::AcknowledgeInstead,
                                            SimFault::AddresslessAck,
                                            SimFault::PreviousReply,
                                            SimFault::HeldReply};

// "no-reply", "bad-check", "resend", "slow", "drop", "short-payload", "wrong-version",
// "partial", "long-payload", "duplicate", "other-slot", "other-unit", "ack-instead",
// "addressless-ack", "previous-reply", "held".
std::string_view FaultName(SimFault fault);
std::optional<SimFault> FaultFromName(std::string_view name);

struct FaultSpec {
    SimFault fault = SimFault::NoReply;
    int count = -1;      // matching requests it acts on; -1: every one until cleared
    int skip = 0;        // matching requests answered normally before it starts
    int delayMs = 500;   // SlowReply only
    int blockType = -1;  // only requests of this block type (-1: any)
    int channel = -1;    // only this channel or system command (-1: any)
    int command = -1;    // only requests of this frame command (-1: any)
    int unit = -1;       // only requests of this unit (-1: any)
    int slot = -1;       // only requests for this memory slot (-1: any)
};

class SimFaultPlan {
public:
    void add(const FaultSpec& spec);
    void clear();
    void clear(SimFault fault);
    bool empty() const { return specs_.empty(); }
    std::vector<FaultSpec> specs() const { return specs_; }

    // The faults that act on this request. A fault counts a request (its skip, then its count)
    // only when it matches the request and canAct says the fault can show on it; a fault whose
    // count runs out is removed.
    std::vector<FaultSpec> take(const SimRequest& request,
                                const std::function<bool(SimFault)>& canAct);

private:
    std::vector<FaultSpec> specs_;
};

}  // namespace sim
