#include "tools/sim/SimHidLink.h"

#include <algorithm>

namespace sim {

SimHidLink::SimHidLink(Kq715Simulator& simulator, platform::FakeHidDevice& device,
                       bool virtualClock)
    : simulator_(simulator), device_(device) {
    if (virtualClock) device_.setVirtualClock(true);
    device_.setResponder([this](const platform::HidReport& written, platform::FakeHidDevice& d) {
        onReport(written, d);
    });
    releaseListener_ =
        simulator_.addReleaseListener([this](std::uint64_t upTo) { device_.releaseHeld(upTo); });
}

SimHidLink::~SimHidLink() {
    simulator_.removeReleaseListener(releaseListener_);
    device_.setResponder({});
}

void SimHidLink::QueueReply(platform::FakeHidDevice& device, std::span<const std::uint8_t> frame,
                            int delayMs, std::uint64_t holdKey) {
    constexpr std::size_t chunk = platform::kHidReportSize - 1;
    for (std::size_t pos = 0; pos < frame.size(); pos += chunk) {
        platform::HidReport report{};
        const std::size_t n = std::min(chunk, frame.size() - pos);
        std::copy_n(frame.begin() + static_cast<long>(pos), n, report.begin() + 1);
        device.queueReport(report, pos == 0 ? delayMs : 0, pos == 0 ? holdKey : 0);
    }
}

void SimHidLink::onReport(const platform::HidReport& written, platform::FakeHidDevice& device) {
    std::lock_guard guard(mutex_);
    // A device opened again starts a new conversation: a frame cut off by the close is dropped.
    const int opened = device.openCount();
    if (opened != openCount_) {
        reader_.reset();
        repeat_.reset();
        openCount_ = opened;
    }
    const std::span<const std::uint8_t> bytes(written.data() + 1, written.size() - 1);
    for (const SimRequest& request : reader_.feed(bytes)) {
        const SimResponse response = simulator_.handle(request);
        if (response.dropLink) {
            device.setPresent(false);
            reader_.reset();
            return;
        }
        if (!response.reply) continue;
        // Whatever leaves first carries the delay and the hold; the rest queues behind it.
        if (repeat_) QueueReply(device, *repeat_, response.delayMs, response.holdKey);
        const bool first = !repeat_;
        QueueReply(device, *response.reply, first ? response.delayMs : 0,
                   first ? response.holdKey : 0);
        repeat_.reset();
        if (response.repeatLater) repeat_ = response.reply;
        // A release that came between the answer and its queueing found nothing to let go.
        if (response.holdKey != 0 && simulator_.isReleased(response.holdKey))
            device.releaseHeld(response.holdKey);
    }
}

}  // namespace sim
