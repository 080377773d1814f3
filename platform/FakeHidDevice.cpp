/*
 * Simulates one HID device in memory: writes are recorded and handed to a responder, and reads
 * deliver queued reports once they fall due. Typically the responder calls queueReport during
 * write, and a later read picks up the reply. One mutex guards the state, and changed_ wakes
 * blocked reads so that they look at it again. Times are microseconds since epoch_, taken from the
 * steady clock or from a virtual clock that moves only when told to or when a read waits.
 */
#include "platform/FakeHidDevice.h"

#include "platform/Clock.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace platform {

namespace {
// Means "no deadline" or "nothing to wait for". As the largest value it loses every std::min
// against a real time.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kUsPerMs = 1000;
}  // namespace

FakeHidDevice::FakeHidDevice(QString path, std::uint16_t vendorId, std::uint16_t productId,
                             std::uint16_t releaseNumber)
    : path_(std::move(path)),
      vendorId_(vendorId),
      productId_(productId),
      releaseNumber_(releaseNumber) {}

// All three ids must match exactly; zero is not a wildcard.
QStringList FakeHidDevice::enumerate(std::uint16_t vendorId, std::uint16_t productId,
                                     std::uint16_t releaseNumber) {
    std::lock_guard guard(lock_);
    if (!present_ || vendorId != vendorId_ || productId != productId_ ||
        releaseNumber != releaseNumber_)
        return {};
    return {path_};
}

// The flags are reset first, so a failed open also ends an earlier session. Only attempts with the
// right path on a present device use up a refusal: after refuseOpens(2) the third such attempt
// succeeds. Reports already queued stay queued.
bool FakeHidDevice::open(const QString& path) {
    std::lock_guard guard(lock_);
    open_ = false;
    broken_ = false;
    if (!present_ || path != path_) return false;
    if (openRefusals_ > 0) {
        --openRefusals_;
        return false;
    }
    open_ = true;
    ++openCount_;
    return true;
}

HidResult FakeHidDevice::write(const HidReport& report) {
    Responder responder;
    {
        std::lock_guard guard(lock_);
        if (!open_) return HidResult::NotOpen;
        // A report with a non-zero first byte is refused and not recorded.
        if (broken_ || report[0] != 0) return HidResult::Failed;
        written_.push_back(report);
        responder = responder_;
    }
    // Called with the lock released, because the responder receives this device and may call
    // methods that take lock_. The local copy stays valid if setResponder replaces the original
    // meanwhile.
    if (responder) responder(report, *this);
    return HidResult::Ok;
}

// A zero time-out takes only a report that is already due; a negative one waits without limit.
HidResult FakeHidDevice::read(HidReport& report, int timeoutMs) {
    std::unique_lock guard(lock_);
    // The time-out is the program's, in its clock's milliseconds. The virtual clock counts in
    // those; on real time the wait lasts what they are under the clock's scale, as the link's
    // socket time-outs do.
    std::int64_t waitUs = static_cast<std::int64_t>(timeoutMs) * kUsPerMs;
    if (!virtualClock_ && timeoutMs > 0)
        waitUs = std::max<std::int64_t>(
            1,
            std::chrono::ceil<std::chrono::microseconds>(Clock::realDuration(timeoutMs)).count());
    // Fixed once before the loop, so that wake-ups do not lengthen the wait.
    const std::int64_t deadline = timeoutMs < 0 ? kNever : nowLocked() + waitUs;
    for (;;) {
        if (!open_) return HidResult::NotOpen;
        if (broken_) return HidResult::Failed;
        const std::int64_t now = nowLocked();
        // A held report at the front also blocks those behind it, which keeps the order of
        // arrival.
        const bool frontHeld = !pending_.empty() && pending_.front().holdKey != 0;
        if (!pending_.empty() && !frontHeld && pending_.front().dueUs <= now) {
            report = pending_.front().report;
            report[0] = 0;
            pending_.pop_front();
            return HidResult::Ok;
        }
        // Checked after the queue, so a report due exactly at the deadline is still delivered.
        if (now >= deadline) return HidResult::TimedOut;
        // With now at 0, a deadline of 100000 and a front report due at 30000, wake is 30000 and
        // the next pass delivers it. Due at 150000, wake is 100000 and the read times out.
        const std::int64_t wake =
            std::min(deadline, pending_.empty() || frontHeld ? kNever : pending_.front().dueUs);
        if (virtualClock_ && wake != kNever) {
            virtualNowUs_ = wake;  // the wait passes in no real time
        } else if (wake == kNever) {
            // Nothing will arrive unless another thread queues it, closes or unplugs the device.
            changed_.wait(guard);
        } else {
            changed_.wait_until(guard, epoch_ + std::chrono::microseconds(wake));
        }
    }
}

// Stops at the first report that is held or not yet due. With now at 50000, reports due at 10000
// and 90000 leave only the second.
void FakeHidDevice::discardInput() {
    std::lock_guard guard(lock_);
    const std::int64_t now = nowLocked();
    while (!pending_.empty() && pending_.front().holdKey == 0 && pending_.front().dueUs <= now)
        pending_.pop_front();
}

void FakeHidDevice::close() {
    std::lock_guard guard(lock_);
    open_ = false;
    broken_ = false;
    pending_.clear();
    // A read blocked in another thread wakes and returns NotOpen.
    changed_.notify_all();
}

bool FakeHidDevice::isOpen() const {
    std::lock_guard guard(lock_);
    return open_;
}

void FakeHidDevice::setPresent(bool present) {
    std::lock_guard guard(lock_);
    if (present_ && !present) {
        pending_.clear();
        // open_ stays true after unplugging, so reads and writes return Failed rather than
        // NotOpen. Plugging in again does not clear this; only open or close does.
        broken_ = open_;
    }
    present_ = present;
    changed_.notify_all();
}

bool FakeHidDevice::isPresent() const {
    std::lock_guard guard(lock_);
    return present_;
}

void FakeHidDevice::refuseOpens(int count) {
    std::lock_guard guard(lock_);
    openRefusals_ = std::max(count, 0);
}

int FakeHidDevice::openRefusalsLeft() const {
    std::lock_guard guard(lock_);
    return openRefusals_;
}

void FakeHidDevice::setResponder(Responder responder) {
    std::lock_guard guard(lock_);
    responder_ = std::move(responder);
}

void FakeHidDevice::queueReport(const HidReport& report, int delayMs, std::uint64_t holdKey) {
    std::lock_guard guard(lock_);
    if (!present_) return;  // an unplugged device sends nothing
    std::int64_t due = nowLocked() + std::max<std::int64_t>(delayMs, 0) * kUsPerMs;
    // Due times never decrease along the queue, so read need only look at the front. At time 0, a
    // 50 ms report followed by a 10 ms one puts both at 50000.
    if (!pending_.empty()) due = std::max(due, pending_.back().dueUs);
    pending_.push_back({report, due, holdKey});
    changed_.notify_all();
}

// Frees keys up to and including upTo: 5 releases 3 and 5 but not 8. Due times are kept, so a
// report already past its time can be read at once.
void FakeHidDevice::releaseHeld(std::uint64_t upTo) {
    std::lock_guard guard(lock_);
    for (Pending& p : pending_)
        if (p.holdKey <= upTo) p.holdKey = 0;
    changed_.notify_all();
}

std::size_t FakeHidDevice::pendingReports() const {
    std::lock_guard guard(lock_);
    return pending_.size();
}

std::vector<HidReport> FakeHidDevice::writtenReports() const {
    std::lock_guard guard(lock_);
    return written_;
}

void FakeHidDevice::clearWritten() {
    std::lock_guard guard(lock_);
    written_.clear();
}

int FakeHidDevice::openCount() const {
    std::lock_guard guard(lock_);
    return openCount_;
}

void FakeHidDevice::setVirtualClock(bool on) {
    std::lock_guard guard(lock_);
    if (on == virtualClock_) return;
    if (on) {
        // Must be read before the flag is set, since nowLocked would then return the old virtual
        // value. Starting at the real reading keeps queued due times valid.
        virtualNowUs_ = nowLocked();
        virtualClock_ = true;
    } else {
        // Due times were set against the virtual reading; shift them onto real time.
        const std::int64_t realNow =
            std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - epoch_).count();
        // With the virtual clock at 500000 and real time at 200000 the shift is -300000: a report
        // due at 600000 moves to 300000, still 100 ms ahead.
        const std::int64_t shift = realNow - virtualNowUs_;
        for (Pending& p : pending_) p.dueUs += shift;
        virtualClock_ = false;
    }
    changed_.notify_all();
}

std::int64_t FakeHidDevice::nowMs() const {
    std::lock_guard guard(lock_);
    return nowLocked() / kUsPerMs;
}

// Has no effect on real time, and the virtual clock cannot be moved back.
void FakeHidDevice::advanceClock(std::int64_t ms) {
    std::lock_guard guard(lock_);
    if (!virtualClock_ || ms <= 0) return;
    virtualNowUs_ += ms * kUsPerMs;
    changed_.notify_all();
}

// The caller must hold lock_, as the clock fields are read without taking it here.
std::int64_t FakeHidDevice::nowLocked() const {
    if (virtualClock_) return virtualNowUs_;
    return std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - epoch_).count();
}

}  // namespace platform
