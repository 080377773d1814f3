#include "platform/HidApiDevice.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

// hidapi keeps its last global error in one unguarded string, so enumeration and opening must
// never run on two threads at once.
std::mutex& globalLock() {
    static std::mutex lock;
    return lock;
}

// A read polls the device in slices this long, releasing the device lock between them.
constexpr int kReadSliceMs = 50;

// Upper bound of reports dropped by one discard, so a device that streams without pause cannot
// hold the caller.
constexpr int kMaxDiscardedReports = 256;

}  // namespace

HidApiDevice::HidApiDevice() = default;

HidApiDevice::~HidApiDevice() {
    close();
}

bool HidApiDevice::available() {
    static const bool initialised = hid_init() == 0;
    return initialised;
}

QStringList HidApiDevice::enumerate(std::uint16_t vendorId, std::uint16_t productId,
                                    std::uint16_t releaseNumber) {
    QStringList paths;
    if (!available()) return paths;
    std::lock_guard guard(globalLock());
    hid_device_info* list = hid_enumerate(vendorId, productId);
    for (const hid_device_info* it = list; it != nullptr; it = it->next) {
        if (it->path == nullptr || it->vendor_id != vendorId || it->product_id != productId ||
            it->release_number != releaseNumber)
            continue;
        paths.append(QString::fromLocal8Bit(it->path));
    }
    hid_free_enumeration(list);
    return paths;
}

bool HidApiDevice::open(const QString& path) {
    close();
    if (!available() || path.isEmpty()) return false;
    hid_device* opened = nullptr;
    {
        std::lock_guard guard(globalLock());
        opened = hid_open_path(path.toLocal8Bit().constData());
    }
    if (opened == nullptr) return false;
    std::lock_guard guard(lock_);
    if (device_ != nullptr) hid_close(device_);  // another thread opened one meanwhile
    device_ = opened;
    return true;
}

HidResult HidApiDevice::write(const HidReport& report) {
    if (report[0] != 0) return HidResult::Failed;
    std::lock_guard guard(lock_);
    if (device_ == nullptr) return HidResult::NotOpen;
    const int n = hid_write(device_, report.data(), report.size());
    return n == static_cast<int>(report.size()) ? HidResult::Ok : HidResult::Failed;
}

HidResult HidApiDevice::read(HidReport& report, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    std::array<std::uint8_t, kHidReportSize - 1> data{};
    for (;;) {
        int slice = kReadSliceMs;
        if (timeoutMs >= 0) {
            const auto left = static_cast<int>(std::max<long long>(0, timeoutMs - elapsedMs()));
            slice = std::min(slice, left);
        }
        int n;
        {
            std::lock_guard guard(lock_);
            if (device_ == nullptr) return HidResult::NotOpen;
            // hidapi hands over the report without its id byte for devices that use id 0.
            n = hid_read_timeout(device_, data.data(), data.size(), slice);
        }
        if (n < 0) return HidResult::Failed;
        if (n > 0) {
            report[0] = 0;
            const auto count = std::min<std::size_t>(static_cast<std::size_t>(n), data.size());
            std::copy_n(data.begin(), count, report.begin() + 1);
            std::fill(report.begin() + 1 + static_cast<std::ptrdiff_t>(count), report.end(), 0);
            return HidResult::Ok;
        }
        if (timeoutMs >= 0 && elapsedMs() >= timeoutMs) return HidResult::TimedOut;
    }
}

void HidApiDevice::discardInput() {
    std::array<std::uint8_t, kHidReportSize - 1> data{};
    std::lock_guard guard(lock_);
    if (device_ == nullptr) return;
    for (int i = 0; i < kMaxDiscardedReports; ++i) {
        if (hid_read_timeout(device_, data.data(), data.size(), 0) <= 0) break;
    }
}

void HidApiDevice::close() {
    std::lock_guard guard(lock_);
    if (device_ != nullptr) hid_close(device_);
    device_ = nullptr;
}

bool HidApiDevice::isOpen() const {
    std::lock_guard guard(lock_);
    return device_ != nullptr;
}

}  // namespace platform
