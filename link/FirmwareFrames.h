#pragma once
// The firmware frames of an update, built lazily from the image: each time the firmware cycle
// finds the request queue empty, NextFirmwareFrame queues the next frame or frames.
//
// Firmware frames are write frames of block type 9 whose channel byte carries the firmware
// command; each send item carries the command as its command code and, except the handshake, a
// progress position of 1 or more:
//
//   code  command                payload                                  frame length
//   0xFF  handshake              48 bytes 43 11 43 11 ... (never sent)    64
//   0x36  HEXApply               16 zero bytes                            32
//   0x3A  IAP_DSP_REQUEST_INFO   16 zero bytes                            32
//   0x3B  IAP_DSP_DATA           u32 address (LE) + 44 processor bytes    64
//   0x37  HEXStart               the first 4 controller bytes             20
//   0x38  HEXData                48 controller bytes                      64
//   0x39  HEXEnd                 the check byte                           17
//
// Order: handshake, 0x36, then the processor part (0x3A, one 0x3B per 44 bytes, the last chunk
// zero padded), then the controller part (0x37, one 0x38 per 48 bytes, the last padded with
// 0xFF), then 0x39. A controller part that follows a processor part needs no 0x36 of its own.
//
// Threads: Load and Clear run on the user-interface thread while no firmware cycle runs;
// NextFirmwareFrame runs on the I/O worker. The state has a lock of its own, which is never held
// while the queue is touched.
#include "link/FirmwareImage.h"
#include "link/KTVCommand.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CFirmwareFrames {
public:
    enum : int {
        HandshakeCode = 0xFF,
        HEXApply = 0x36,
        HEXStart = 0x37,
        HEXData = 0x38,
        HEXEnd = 0x39,
        IAP_DSP_REQUEST_INFO = 0x3A,
        IAP_DSP_DATA = 0x3B,
        IAP_DSP_END_INF = 0x3C,  // never built
    };
    static constexpr std::size_t HandshakePayloadSize = 48;
    static constexpr std::size_t CommandPayloadSize = 16;
    static constexpr std::size_t ProcessorChunkData = 44;
    static constexpr std::size_t ControllerChunkData = 48;
    static constexpr std::uint8_t ControllerPadding = 0xFF;

    // Sets the range of the progress window's bar (0 to upper).
    using RangeHook = std::function<void(int upper)>;

    explicit CFirmwareFrames(CKTVCommand& engine);

    void SetProgressWindowRangeHook(RangeHook hook);

    // Starts over with an image: the handshake is due next, then its frames.
    void Load(const CFirmwareImage& image);
    // Nothing is due any more (a refused image leaves nothing to send).
    void Clear();

    // Queues the next frame or frames; nothing once the image is used up.
    void NextFirmwareFrame();
    // The builders; each queues what it builds. The handshake is built whenever asked; the
    // other two go on from where the image's frames stand.
    void BuildHandshakeFrame();
    void BuildProcessorFrames();
    void BuildControllerFrames();

    int HasProcessorPart() const { return m_hasProcessor.load(); }
    int HasControllerPart() const { return m_hasController.load(); }
    std::uint8_t FirmwareCheckByte() const;
    // 1 while the handshake is the next frame.
    int HandshakeFrameDue() const;
    // Image bytes still to be cut into frames.
    std::size_t ProcessorBytesLeft() const;
    std::size_t ControllerBytesLeft() const;

    // One firmware frame as a send item (command code `code`, progress position `pos`).
    static std::unique_ptr<CSendData> MakeFirmwareItem(int code,
                                                       std::span<const std::uint8_t> payload,
                                                       int pos);
    // The handshake item: 48 bytes of 43 11 pairs, no progress position.
    static std::unique_ptr<CSendData> MakeHandshakeItem();

private:
    // A builder's output: queued after the state lock is released. rangeUpper > 0 when HEXEnd
    // was built.
    struct Batch {
        std::vector<std::unique_ptr<CSendData>> items;
        int rangeUpper = 0;
    };
    void BuildProcessorLocked(Batch& batch);
    void BuildControllerLocked(Batch& batch, int queued);
    void Queue(Batch batch);

    CKTVCommand& m_engine;

    mutable std::mutex m_mutex;
    RangeHook m_rangeHook;
    std::vector<std::uint8_t> m_processor;
    std::size_t m_processorUsed = 0;
    std::vector<std::uint8_t> m_controller;
    std::size_t m_controllerUsed = 0;
    std::uint8_t m_checkByte = CFirmwareImage::CheckByteSeed;
    bool m_handshakeDue = false;
    int m_processorStep = 0;
    int m_controllerStep = 0;
    std::uint32_t m_processorChunkAddress = 0;
    std::atomic<int> m_hasProcessor{0};
    std::atomic<int> m_hasController{0};
};
