/*
 * Holds the planned faults in the order they were added and picks those that act on a request,
 * using up their skip and count on the way. It also converts between faults and their text names
 * through one table. Nothing here locks, so the owner must keep calls on a plan from overlapping.
 */
#include "tools/sim/SimFaultPlan.h"

#include <algorithm>

namespace sim {

namespace {
struct NamedFault {
    SimFault fault;
    std::string_view name;
};
constexpr NamedFault FaultNames[] = {
    {SimFault::NoReply, "no-reply"},
    {SimFault::BadCheck, "bad-check"},
    {SimFault::Resend, "resend"},
    {SimFault::SlowReply, "slow"},
    {SimFault::DropConnection, "drop"},
    {SimFault::ShortPayload, "short-payload"},
    {SimFault::WrongVersion, "wrong-version"},
    {SimFault::PartialReply, "partial"},
    {SimFault::LongPayload, "long-payload"},
    {SimFault::DuplicateReply, "duplicate"},
    {SimFault::OtherSlot, "other-slot"},
    {SimFault::OtherUnit, "other-unit"},
    {SimFault::AcknowledgeInstead, "ack-instead"},
    {SimFault::AddresslessAck, "addressless-ack"},
    {SimFault::PreviousReply, "previous-reply"},
    {SimFault::HeldReply, "held"},
};
}  // namespace

std::string_view FaultName(SimFault fault) {
    for (const NamedFault& f : FaultNames)
        if (f.fault == fault) return f.name;
    // Reached only by a fault without a row in the table; FaultFromName does not turn "?" back
    // into a fault.
    return "?";
}

std::optional<SimFault> FaultFromName(std::string_view name) {
    for (const NamedFault& f : FaultNames)
        if (f.name == name) return f.fault;
    return std::nullopt;
}

void SimFaultPlan::add(const FaultSpec& spec) {
    // The take method looks at the count only after a fault has acted, so a stored zero could
    // still act once.
    if (spec.count == 0) return;
    specs_.push_back(spec);
}

void SimFaultPlan::clear() {
    specs_.clear();
}

void SimFaultPlan::clear(SimFault fault) {
    std::erase_if(specs_, [fault](const FaultSpec& s) { return s.fault == fault; });
}

std::vector<FaultSpec> SimFaultPlan::take(const SimRequest& request,
                                          const std::function<bool(SimFault)>& canAct) {
    std::vector<FaultSpec> acting;
    for (FaultSpec& spec : specs_) {
        if (spec.blockType >= 0 && spec.blockType != request.blockType) continue;
        if (spec.channel >= 0 && spec.channel != request.channel) continue;
        if (spec.command >= 0 && spec.command != request.command) continue;
        if (spec.unit >= 0 && spec.unit != request.unit) continue;
        if (spec.slot >= 0 && spec.slot != request.slot) continue;
        // Asked before skip and count are touched, so a request that cannot show the fault uses up
        // neither.
        if (!canAct(spec.fault)) continue;
        // With skip 2 and count 1, two matching requests pass, the third is acted on, and the spec
        // is then removed.
        if (spec.skip > 0) {
            --spec.skip;
            continue;
        }
        acting.push_back(spec);
        if (spec.count > 0) --spec.count;
    }
    // Erasing waits until the loop is done, as it would invalidate the loop's iterators. A count
    // of -1 is never lowered, so it stays.
    std::erase_if(specs_, [](const FaultSpec& s) { return s.count == 0; });
    return acting;
}

}  // namespace sim
