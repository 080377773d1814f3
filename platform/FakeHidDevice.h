#pragma once
// A HID device in memory, for tests and the processor simulator. It can be plugged in and out,
// hands every written report to a responder that may queue replies, and returns queued reports
// to reads. With the virtual clock a read that waits moves the device's own clock forward instead
// of sleeping, so a 2000 ms time-out costs no real time.
//
// Its waits, each in the time it belongs to:
// - A read's time-out is the program's wait for its processor, given in the program's clock
//   (platform::Clock). On real time it lasts what that is under the clock's scale, as the link's
//   socket time-outs do: a reply wait of 300000 ms is three seconds of real time at the tests'
//   scale of 0.01, not five minutes.
// - A report's delay is the simulated processor's pace, in real milliseconds on real time, as the
//   simulator's network module keeps it: a processor that answers 300 ms late does so whatever
//   scale the program's clock runs at.
// - With the virtual clock no real time passes at all; its milliseconds are the program's, so a
//   delay and a time-out count alike.
#include "platform/HidDevice.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class FakeHidDevice : public HidDevice {
public:
    // Receives each written report on the writer's thread, without the device's lock held, so it
    // may call queueReport (or any other member) on the device.
    using Responder = std::function<void(const HidReport& written, FakeHidDevice& device)>;

    explicit FakeHidDevice(QString path = QStringLiteral("fake-hid:kq715"),
                           std::uint16_t vendorId = 0x0483, std::uint16_t productId = 0x5750,
                           std::uint16_t releaseNumber = 0x0200);

    // HidDevice. enumerate lists path() only while the device is plugged in and the three ids
    // match; open accepts only path() while plugged in. Reports queued before an open stay queued;
    // close drops them.
    QStringList enumerate(std::uint16_t vendorId, std::uint16_t productId,
                          std::uint16_t releaseNumber) override;
    bool open(const QString& path) override;
    HidResult write(const HidReport& report) override;
    HidResult read(HidReport& report, int timeoutMs) override;
    void discardInput() override;  // drops the reports already due; later ones still arrive
    void close() override;
    bool isOpen() const override;

    const QString& path() const { return path_; }

    // Plugged in at construction. Unplugging drops the queued reports and breaks an open handle:
    // its reads and writes fail (and a waiting read returns Failed) until it is closed.
    void setPresent(bool present);
    bool isPresent() const;
    // The next count opens fail while the device is plugged in, as they do for a device the
    // system lists a moment before it lets the user open it.
    void refuseOpens(int count);
    int openRefusalsLeft() const;

    void setResponder(Responder responder);

    // Queues an input report that becomes readable delayMs after now on the device's clock (real
    // milliseconds, or the virtual clock's) and,
    // with a hold key other than 0, once releaseHeld has reached that key. Reports are read in
    // the order queued; a report is never read before an earlier one. A read waits for a held
    // report as for a late one: until its own time-out, which the virtual clock skips to.
    void queueReport(const HidReport& report, int delayMs = 0, std::uint64_t holdKey = 0);
    // Releases the queued reports held under keys up to upTo.
    void releaseHeld(std::uint64_t upTo);
    std::size_t pendingReports() const;

    // Every report written so far, oldest first.
    std::vector<HidReport> writtenReports() const;
    void clearWritten();
    int openCount() const;

    // The device's clock in ms: real time since construction, or with the virtual clock a counter
    // that only waits and advanceClock move. Switching keeps the current reading. (Kept in
    // microseconds: a time-out of a few clock ms is a fraction of a real one at a small scale.)
    void setVirtualClock(bool on);
    std::int64_t nowMs() const;
    void advanceClock(std::int64_t ms);  // virtual clock only; wakes a waiting read

private:
    using Steady = std::chrono::steady_clock;
    struct Pending {
        HidReport report;
        std::int64_t dueUs;
        std::uint64_t holdKey;  // 0 once released (or never held)
    };

    std::int64_t nowLocked() const;  // microseconds

    const QString path_;
    const std::uint16_t vendorId_;
    const std::uint16_t productId_;
    const std::uint16_t releaseNumber_;
    const Steady::time_point epoch_ = Steady::now();

    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool present_ = true;
    bool open_ = false;
    bool broken_ = false;
    int openCount_ = 0;
    int openRefusals_ = 0;
    bool virtualClock_ = false;
    std::int64_t virtualNowUs_ = 0;
    std::deque<Pending> pending_;
    std::vector<HidReport> written_;
    Responder responder_;
};

}  // namespace platform
