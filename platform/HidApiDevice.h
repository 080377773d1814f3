#pragma once
// The processor's HID interface through hidapi (hidraw backend on Linux).
//
// Threads: one HidApiDevice may be used from several threads. Each call into hidapi for this
// device holds the device's lock, and a read waits in short slices, so a close or write from
// another thread waits at most one slice; calls into hidapi's global state (enumerate, open) are
// serialised across all devices.
#include "platform/HidDevice.h"

#include <mutex>

struct hid_device_;

namespace platform {

class HidApiDevice : public HidDevice {
public:
    HidApiDevice();
    ~HidApiDevice() override;
    HidApiDevice(const HidApiDevice&) = delete;
    HidApiDevice& operator=(const HidApiDevice&) = delete;

    QStringList enumerate(std::uint16_t vendorId, std::uint16_t productId,
                          std::uint16_t releaseNumber) override;
    bool open(const QString& path) override;
    HidResult write(const HidReport& report) override;
    HidResult read(HidReport& report, int timeoutMs) override;
    void discardInput() override;
    void close() override;
    bool isOpen() const override;

    // False when hidapi could not be initialised; every call then finds no device.
    static bool available();

private:
    mutable std::mutex lock_;
    hid_device_* device_ = nullptr;
};

}  // namespace platform
