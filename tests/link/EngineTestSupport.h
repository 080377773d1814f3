#pragma once
// Shared pieces of the command engine's tests: reply frames as the processor sends them, the
// deliveries a transport makes of them, and a window that records what the engine tells it.
#include "link/KTVCommand.h"
#include "model/DeviceFrame.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace enginetest {

// A reply frame, 89 89 89 EE included, with a correct check byte and trailer.
inline std::vector<std::uint8_t> Reply(std::uint8_t reply, std::uint8_t slot, std::uint8_t block,
                                       std::uint8_t channel, std::uint8_t unit,
                                       std::vector<std::uint8_t> payload = {}) {
    FrameAddress a;
    a.command = reply;
    a.slot = slot;
    a.blockType = block;
    a.channel = channel;
    a.unit = unit;
    return AssembleFrame(a, payload);
}

inline std::vector<std::uint8_t> Ack() {
    return Reply(CKTVCommand::ReplyAcknowledge, 0, BlockSystem, 5, 0);
}
inline std::vector<std::uint8_t> Data(std::uint8_t slot, std::uint8_t block, std::uint8_t channel,
                                      std::uint8_t unit, std::vector<std::uint8_t> payload) {
    return Reply(CKTVCommand::ReplyData, slot, block, channel, unit, std::move(payload));
}

// A payload whose bytes differ from their neighbours and from a zeroed record.
inline std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 7 * i + 1);
    return bytes;
}

// Feeds the bytes in deliveries of `piece` bytes; returns the engine's answer to each.
inline std::vector<int> FeedInPieces(CKTVCommand& engine, std::span<const std::uint8_t> bytes,
                                     std::size_t piece) {
    std::vector<int> results;
    for (std::size_t pos = 0; pos < bytes.size(); pos += piece)
        results.push_back(
            engine.ReceiveBytes(bytes.subspan(pos, std::min(piece, bytes.size() - pos))));
    return results;
}

// The input reports a HID device delivers for one reply: 64 frame bytes each, the first report
// starting with the frame, the last zero padded.
inline std::vector<HidReport> AsReports(std::span<const std::uint8_t> frame) {
    std::vector<HidReport> reports;
    for (std::size_t pos = 0; pos < frame.size(); pos += HidReportPayload) {
        HidReport r{};
        const std::size_t n = std::min(HidReportPayload, frame.size() - pos);
        std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(pos), n, r.begin() + 1);
        reports.push_back(r);
    }
    return reports;
}

// An item standing for a queued request; the progress position tells items apart.
inline std::unique_ptr<CSendData> Request(int tag, int longWait = 0) {
    auto item = std::make_unique<CSendData>();
    item->SetData(std::vector<std::uint8_t>(24, 0x11));
    item->SetProgressPos(tag);
    item->SetLongWait(longWait);
    return item;
}

struct Message {
    unsigned msg = 0;
    platform::WPARAM wParam = 0;
    platform::LPARAM lParam = 0;
    bool sent = false;  // delivered synchronously (sendMessage), not from the event queue
    bool onUiThread = false;

    bool operator==(const Message& o) const {
        return msg == o.msg && wParam == o.wParam && lParam == o.lParam && sent == o.sent;
    }
};

inline void PrintTo(const Message& m, std::ostream* os) {
    *os << "{0x" << std::hex << m.msg << std::dec << ", " << m.wParam << ", " << m.lParam
        << (m.sent ? ", sent}" : ", posted}");
}

// The view's stand-in: records every message; an optional handler runs inside the delivery.
class MessageRecorder : public platform::Window {
public:
    std::vector<Message> received;  // user-interface thread only
    std::function<void(const Message&)> handler;

    // Delivers the messages posted so far and returns everything received, then forgets it.
    std::vector<Message> Take() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return std::exchange(received, {});
    }

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override {
        Message m{msg, w, l, m_inPostedDelivery == 0, QThread::currentThread() == qApp->thread()};
        received.push_back(m);
        if (handler) handler(m);
        return 0;
    }

    bool event(QEvent* e) override {
        // Posted messages come through the event loop; a send runs onMessage directly (on this
        // thread) or through the servicing of pending sends, never as a posted event.
        ++m_inPostedDelivery;
        const bool handled = platform::Window::event(e);
        --m_inPostedDelivery;
        return handled;
    }

private:
    int m_inPostedDelivery = 0;
};

}  // namespace enginetest
