#pragma once
// The simulated processor behind a FakeHidDevice: every report the program writes goes to the
// simulator, and each reply comes back as input reports of 64 frame bytes, the first report of a
// reply starting with the reply's first byte and the last one zero padded. A slow reply is queued
// with its delay on the device's clock; with the virtual clock (the default) the program's waits
// then take no real time. A held reply is queued held (FakeHidDevice's hold key) and becomes
// readable when the simulator releases it: the hold lives in the queued report, since the link
// answers on the writer's thread, which must never wait. The drop-connection fault unplugs the
// device; plug it in again with FakeHidDevice::setPresent(true).
#include "platform/FakeHidDevice.h"
#include "tools/sim/Kq715Simulator.h"
#include "tools/sim/SimFrameReader.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace sim {

class SimHidLink {
public:
    // Installs the link as the device's responder. The simulator and the device must outlive it,
    // and no thread may be writing to the device when it is destroyed.
    SimHidLink(Kq715Simulator& simulator, platform::FakeHidDevice& device,
               bool virtualClock = true);
    ~SimHidLink();
    SimHidLink(const SimHidLink&) = delete;
    SimHidLink& operator=(const SimHidLink&) = delete;

    // Queues a reply frame as input reports (first report after delayMs, held under holdKey).
    static void QueueReply(platform::FakeHidDevice& device, std::span<const std::uint8_t> frame,
                           int delayMs, std::uint64_t holdKey = 0);

private:
    void onReport(const platform::HidReport& written, platform::FakeHidDevice& device);

    Kq715Simulator& simulator_;
    platform::FakeHidDevice& device_;
    std::mutex mutex_;
    SimFrameReader reader_;
    int openCount_ = -1;
    std::optional<std::vector<std::uint8_t>> repeat_;  // a reply that leaves once more
    int releaseListener_ = 0;
};

}  // namespace sim
