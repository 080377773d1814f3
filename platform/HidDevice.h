#pragma once
// The USB link's view of a HID device: find the processor's interfaces, open one by path, and move
// 65-byte reports. Byte 0 of every report is the report id, always 0 for the processor; bytes 1
// to 64 are frame bytes. Implementations: HidApiDevice (the real device) and FakeHidDevice (tests
// and the simulator).
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr std::size_t kHidReportSize = 65;
using HidReport = std::array<std::uint8_t, kHidReportSize>;

enum class HidResult {
    Ok,
    TimedOut,  // no report within the time-out
    NotOpen,   // no device is open
    Failed,    // the device refused the transfer or is gone; also a report id other than 0
};

class HidDevice {
public:
    virtual ~HidDevice() = default;

    // Paths of the present HID interfaces whose vendor id, product id and version (release)
    // number all match, in the system's order. Does not touch the open device.
    virtual QStringList enumerate(std::uint16_t vendorId, std::uint16_t productId,
                                  std::uint16_t releaseNumber) = 0;

    // Opens the interface at path for reading and writing (closing any device open before).
    virtual bool open(const QString& path) = 0;

    // Writes one report; report[0] must be 0.
    virtual HidResult write(const HidReport& report) = 0;

    // Waits at most timeoutMs (negative: without limit) for one input report. On Ok, report[0] is
    // 0 and bytes 1 to 64 hold the report (zero filled when the device sent fewer). On any other
    // result report is left as it was. timeoutMs is the program's clock (platform::Clock): the
    // real device runs only where its scale is 1, the fake one follows the scale.
    virtual HidResult read(HidReport& report, int timeoutMs) = 0;

    // Drops input reports that are already waiting (used when a device is opened and after a
    // read was given up, so a late reply is not taken for the next request's).
    virtual void discardInput() = 0;

    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

}  // namespace platform
