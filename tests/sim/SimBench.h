#pragma once
// The program's side of the wire for the simulator's tests: sends request frames over the fake
// HID device or a loopback TCP connection and reads the replies back as whole frames.
#include "model/DeviceFrame.h"
#include "model/ParameterImage.h"
#include "model/SendData.h"
#include "platform/FakeHidDevice.h"
#include "platform/Net.h"
#include "tools/sim/Kq715Simulator.h"
#include "tools/sim/SimHidLink.h"
#include "tools/sim/SimTcpServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

using sim::SimDeviceState;
using sim::SimFirmwareState;

namespace simtest {

// A reply frame as the program sees it.
struct Reply {
    std::uint8_t command = 0;
    std::uint8_t address = 0;
    std::uint8_t slot = 0;
    std::uint8_t blockType = 0;
    std::uint8_t channel = 0;
    std::uint8_t unit = 0;
    std::uint8_t linkFlag = 0;
    std::vector<std::uint8_t> payload;
    bool checkOk = false;             // XOR and trailer right
    std::vector<std::uint8_t> frame;  // the whole frame, 89 89 89 EE included
};

// Total length of the frame that starts at bytes[0] (which must be 89 89 89 EE), once its header
// is in; 0 before.
inline std::size_t FrameLength(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 14) return 0;
    return 16 + (bytes[12] | (bytes[13] << 8));
}

inline Reply ParseReply(std::span<const std::uint8_t> frame) {
    Reply r;
    r.frame.assign(frame.begin(), frame.end());
    r.command = frame[4];
    r.address = frame[5];
    r.slot = frame[6];
    r.blockType = frame[7];
    r.channel = frame[8];
    r.unit = frame[9];
    r.linkFlag = frame[10];
    const std::size_t end = frame.size() - 2;
    r.payload.assign(frame.begin() + 14, frame.begin() + static_cast<long>(end));
    std::uint8_t check = 0;
    for (std::size_t i = 4; i < end; ++i) check ^= frame[i];
    r.checkOk = frame[end] == check && frame[end + 1] == 0xAA;
    return r;
}

inline std::vector<std::uint8_t> FrameOf(const std::unique_ptr<CSendData>& item) {
    EXPECT_NE(item, nullptr);
    if (!item) return {};
    return {item->Frame().begin(), item->Frame().end()};
}

// A firmware frame as the program's firmware writer builds it.
inline std::vector<std::uint8_t> FirmwareFrame(std::uint8_t code,
                                               std::vector<std::uint8_t> payload) {
    FrameAddress address;
    address.command = FrameCommandWrite;
    address.blockType = BlockSystem;
    address.channel = code;
    return AssembleFrame(address, payload);
}

// The simulator behind a fake HID device on the virtual clock, opened as the link holds it.
class HidBench {
public:
    HidBench() { device.open(device.path()); }

    // Writes the frame in 65-byte reports, as the program's USB writer cuts it.
    void send(std::span<const std::uint8_t> frame) {
        CSendData item;
        item.SetData({frame.begin(), frame.end()});
        HidReport report{};
        while (item.NextChunk(report)) device.write(report);
    }
    void send(const std::unique_ptr<CSendData>& item) { send(FrameOf(item)); }

    // Reads one reply: its first report must start with the frame (byte 1 = 0x89).
    std::optional<Reply> reply(int timeoutMs = 2000) {
        platform::HidReport report{};
        if (device.read(report, timeoutMs) != platform::HidResult::Ok) return std::nullopt;
        std::vector<std::uint8_t> bytes(report.begin() + 1, report.end());
        const std::uint8_t sync[4] = {0x89, 0x89, 0x89, 0xEE};
        if (!std::equal(sync, sync + 4, bytes.begin())) {
            ADD_FAILURE() << "reply does not start its report";
            return std::nullopt;
        }
        const std::size_t length = FrameLength(bytes);
        while (bytes.size() < length) {
            if (device.read(report, timeoutMs) != platform::HidResult::Ok) return std::nullopt;
            bytes.insert(bytes.end(), report.begin() + 1, report.end());
        }
        bytes.resize(length);
        return ParseReply(bytes);
    }

    std::optional<Reply> ask(std::span<const std::uint8_t> frame) {
        send(frame);
        return reply();
    }
    std::optional<Reply> ask(const std::unique_ptr<CSendData>& item) { return ask(FrameOf(item)); }

    platform::FakeHidDevice device;
    sim::Kq715Simulator simulator;
    sim::SimHidLink link{simulator, device};
};

// The simulator behind its loopback TCP server, with one client connected.
class TcpBench {
public:
    TcpBench() {
        QString error;
        EXPECT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0, &error)) << error.toStdString();
        connect();
    }

    void connect() {
        EXPECT_EQ(client.connect(QStringLiteral("127.0.0.1"), server.port(), 1000),
                  platform::NetError::Ok);
        client.setReceiveTimeout(1000);
        buffer.clear();
    }

    void send(std::span<const std::uint8_t> bytes) {
        EXPECT_EQ(client.send(bytes.data(), bytes.size()), platform::NetError::Ok);
    }

    // Reads one reply frame; bytes after it stay for the next call.
    std::optional<Reply> reply() {
        for (;;) {
            if (buffer.size() >= 4 && buffer[0] != 0x89) {
                ADD_FAILURE() << "stray bytes before a reply";
                return std::nullopt;
            }
            const std::size_t length = FrameLength(buffer);
            if (length != 0 && buffer.size() >= length) {
                Reply r = ParseReply(std::span(buffer).first(length));
                buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(length));
                return r;
            }
            std::uint8_t chunk[1024];
            std::size_t n = 0;
            lastError = client.receive(chunk, sizeof chunk, &n);
            if (lastError != platform::NetError::Ok) return std::nullopt;
            buffer.insert(buffer.end(), chunk, chunk + n);
        }
    }

    std::optional<Reply> ask(std::span<const std::uint8_t> frame) {
        send(frame);
        return reply();
    }
    std::optional<Reply> ask(const std::unique_ptr<CSendData>& item) { return ask(FrameOf(item)); }

    sim::Kq715Simulator simulator;
    sim::SimTcpServer server{simulator};
    platform::TcpClient client;
    std::vector<std::uint8_t> buffer;
    platform::NetError lastError = platform::NetError::Ok;
};

}  // namespace simtest
