#pragma once
// Shared pieces of the firmware tests: image files as the update tool writes them, the frames a
// firmware builder queued, and a guard that puts the link's global state back after a test.
#include "link/FirmwareFrames.h"
#include "link/FirmwareImage.h"
#include "link/FirmwareTransfer.h"
#include "link/KTVCommand.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/QueueLock.h"
#include "model/Globals.h"
#include "platform/AfxMessageBox.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace firmwaretest {

// The firmware commands' answer waits, long enough for a loaded machine: at the test clock scale
// the data chunk's 2 s would be 20 ms of real time, which a machine with every core busy
// overruns, and the update then reconnects or fails where the test expects it to run through.
// A command that reads no answer keeps its wait.
inline void PatientFirmwareWaits(LinkTiming& t) {
    for (LinkTiming::FirmwareWait& wait : t.firmwareWaits) {
        wait.netReceiveMs = std::max(wait.netReceiveMs, wait.netReceiveMs < 0 ? -1 : 50000);
        wait.usbSeconds = std::max(wait.usbSeconds, wait.usbSeconds == 0 ? 0 : 50);
    }
}

inline std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + 31 * i + (i >> 8));
    return bytes;
}

inline void Append(std::vector<std::uint8_t>& file, const char* tag) {
    file.insert(file.end(), tag, tag + 4);
}

// "WDSP", the processor part, the unused byte, then "WMCU" and the controller part unless
// processorOnly.
inline std::vector<std::uint8_t> FullImage(const std::vector<std::uint8_t>& processor,
                                           const std::vector<std::uint8_t>& controller,
                                           bool processorOnly = false) {
    std::vector<std::uint8_t> file;
    Append(file, "WDSP");
    file.insert(file.end(), processor.begin(), processor.end());
    file.push_back(0x5A);
    if (processorOnly) return file;
    Append(file, "WMCU");
    file.insert(file.end(), controller.begin(), controller.end());
    return file;
}

inline std::vector<std::uint8_t> ControllerImage(const std::vector<std::uint8_t>& controller) {
    std::vector<std::uint8_t> file;
    Append(file, "WMCU");
    file.insert(file.end(), controller.begin(), controller.end());
    return file;
}

inline std::vector<std::uint8_t> ProcessorPart(std::uint8_t seed = 3) {
    return Bytes(CFirmwareImage::ProcessorPartSize, seed);
}

// One queued firmware frame as the builder left it.
struct BuiltFrame {
    int code = 0;
    int pos = 0;
    std::vector<std::uint8_t> frame;

    std::vector<std::uint8_t> Payload() const {
        const std::size_t n = frame[12] | (frame[13] << 8);
        return {frame.begin() + 14, frame.begin() + 14 + static_cast<std::ptrdiff_t>(n)};
    }
};

// Takes every queued item out of the engine, oldest first.
inline std::vector<BuiltFrame> TakeQueued(CKTVCommand& engine) {
    std::vector<BuiltFrame> out;
    std::lock_guard lock(QueueLock());
    while (const CSendData* head = engine.GetHead()) {
        out.push_back({head->GetCommandCode(),
                       head->GetProgressPos(),
                       {head->Frame().begin(), head->Frame().end()}});
        engine.PopHead();
    }
    return out;
}

// Every frame of the image, built as the firmware cycle builds them (one call per empty queue);
// calls counts the calls that queued something.
inline std::vector<BuiltFrame> BuildAll(CFirmwareFrames& frames, CKTVCommand& engine,
                                        int* calls = nullptr) {
    std::vector<BuiltFrame> all;
    int n = 0;
    for (;;) {
        frames.NextFirmwareFrame();
        std::vector<BuiltFrame> batch = TakeQueued(engine);
        if (batch.empty()) break;
        ++n;
        all.insert(all.end(), batch.begin(), batch.end());
    }
    if (calls) *calls = n;
    return all;
}

// A message box as the link asked for it.
struct ShownBox {
    QString text;
    unsigned type = 0;
    int code = 0;
};

// Restores the link state, the language, the firmware file name and the message box handler.
class LinkStateGuard {
public:
    LinkStateGuard() : m_fileName(FirmwareFileName.get()), m_chinese(ChineseUi.load()) {
        Clear();
        platform::setMessageBoxHandler([this](const QString& text, unsigned type, int code) {
            std::lock_guard lock(m_boxMutex);
            m_boxes.push_back({text, type, code});
            return 1;
        });
    }
    ~LinkStateGuard() {
        platform::setMessageBoxHandler(nullptr);
        Clear();
        FirmwareFileName = m_fileName;
        ChineseUi = m_chinese;
    }
    LinkStateGuard(const LinkStateGuard&) = delete;
    LinkStateGuard& operator=(const LinkStateGuard&) = delete;

    std::vector<ShownBox> Boxes() {
        std::lock_guard lock(m_boxMutex);
        return m_boxes;
    }

private:
    static void Clear() {
        LinkType = 0;
        TransferEnabled = 0;
        NetLinkUp = 0;
        TransferBusy = 0;
        FirmwareMode = 0;
        FirmwareDone = 0;
        UpdatePaused = 0;
        FirmwareCommand = 0;
    }

    QString m_fileName;
    int m_chinese;
    std::mutex m_boxMutex;
    std::vector<ShownBox> m_boxes;
};

}  // namespace firmwaretest
