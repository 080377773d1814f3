#pragma once
// The processor's current preset and system units 2, 5 and 6 as its own answers vouch for them:
// what a whole read-back brought, with every write to them the processor has acknowledged since
// laid over it. A write still waiting for its acknowledgement is not in it (the processor may never
// have had it), so when the link is lost this says what the processor had at that moment as far
// as the program can know; `KnownWith` says what it had if that one write landed.
//
// Who touches it: the command engine (CKTVCommand, which owns it) applies acknowledged writes on
// the I/O worker; the view resets it once a read-back has put the processor's preset in the
// editor, forgets it when a link closes, and hands copies to CEditLedger when a link is lost or
// bridged (user-interface thread). Every member takes ModelMutex().
#include "model/DeviceImage.h"

#include <cstdint>
#include <optional>
#include <span>

class CConfirmedImage {
public:
    // The processor holds `image` (a read-back has just brought it).
    void Reset(const DeviceImage& image);
    // Nothing is known of the processor (a link opens: its read-back is still to come).
    void Forget();
    // The processor acknowledged the request frame `frame` (header, payload, check, trailer):
    // a write to its current preset or to a system unit kept here is taken in; anything else
    // changes nothing.
    void NoteAcknowledged(std::span<const std::uint8_t> frame);
    // What the processor is known to hold; nothing while no read-back has completed.
    std::optional<DeviceImage> Known() const;
    // What it holds if the request frame `frame` (one on the wire whose answer a loss swallowed)
    // landed; nothing when nothing is known or the frame writes nothing kept here.
    std::optional<DeviceImage> KnownWith(std::span<const std::uint8_t> frame) const;

    // Lays the write `frame` over `image` as the processor takes it; false when it writes
    // nothing kept here.
    static bool LayOver(DeviceImage& image, std::span<const std::uint8_t> frame);

    // Whether the request frame `frame` writes what is kept here (the current preset's channel
    // blocks, system units 2, 5 and 6): the read-back that follows a drop brings such a field
    // back and weighs it. Any other frame (a read, a memory's name, the selected memory) is
    // outside the weighed image.
    static bool Covers(std::span<const std::uint8_t> frame);

private:
    bool m_known = false;
    DeviceImage m_image{};
};
