#pragma once
// One request on its way to the processor: the finished device frame and the bookkeeping the
// link keeps while the frame waits in the queue, goes out and is answered.
//
// The item owns its frame. The frame and its length are set together (SetData), so the length
// can never claim more bytes than the buffer holds. An item belongs to whoever built it until it
// is queued and to the queue from then on; only the thread that holds the queue lock touches a
// queued item.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

// One USB HID report: byte 0 the report id (always 0), bytes 1-64 frame bytes.
inline constexpr std::size_t HidReportSize = 65;
inline constexpr std::size_t HidReportPayload = HidReportSize - 1;
using HidReport = std::array<std::uint8_t, HidReportSize>;

class CSendData {
public:
    CSendData() = default;
    CSendData(const CSendData&) = delete;
    CSendData& operator=(const CSendData&) = delete;

    // The frame. The item keeps the bytes; the length is their number.
    void SetData(std::vector<std::uint8_t> frame);
    const std::uint8_t* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    int GetLength() const { return static_cast<int>(m_data.size()); }
    std::span<const std::uint8_t> Frame() const { return m_data; }

    // Cuts the next report out of the frame: when frame bytes are left, clears all 65 bytes of
    // the report, copies up to 64 frame bytes into bytes 1-64 and returns 1; once the whole frame
    // has been cut, returns 0 and leaves the report as it was. A frame of n bytes gives
    // ceiling(n / 64) reports, the last padded with zeros.
    int NextChunk(HidReport& report);
    // Starts the frame again from its first byte.
    void Rewind() { m_readPos = 0; }
    // Index of the next frame byte to transmit.
    int GetReadPos() const { return m_readPos; }

    // How often the network cycle has sent the item; the firmware loops count retries here.
    void SetAttempts(int n) { m_attempts = n; }
    int GetAttempts() const { return m_attempts; }
    // 1 when the item belongs to a bulk sequence.
    void SetBulk(int on) { m_bulk = on; }
    int IsBulk() const { return m_bulk; }
    // Progress position reported when the item is answered; 0 reports none.
    void SetProgressPos(int pos) { m_progressPos = pos; }
    int GetProgressPos() const { return m_progressPos; }
    // Last item of a bulk read or write sequence. With no link type (linkType 0) the mark counts
    // only once the frame is fully transmitted; with a link type it is returned as stored.
    void SetReadEnd(int on) { m_readEnd = on; }
    void SetWriteEnd(int on) { m_writeEnd = on; }
    int GetReadEnd(int linkType) const;
    int GetWriteEnd(int linkType) const;
    // Firmware-transfer command code; 0 for every ordinary frame.
    void SetCommandCode(int code) { m_commandCode = code; }
    int GetCommandCode() const { return m_commandCode; }
    // End-of-block-send mark (0 in every item this program queues).
    void SetBlockEnd(int on) { m_blockEnd = on; }
    int GetBlockEnd() const { return m_blockEnd; }
    // 1 for a request whose answer may take up to 50 s (the network module's factory reset).
    void SetLongWait(int on) { m_longWait = on; }
    int IsLongWait() const { return m_longWait; }
    // Set when the processor asked for the item again.
    void SetResend(int on) { m_resend = on; }
    int IsResend() const { return m_resend; }

    // Per-reply bookkeeping of the older transfer scheme, kept for the bulk code that still
    // stamps it. Pending starts at 1; with no link type it reports whether unsent bytes remain.
    void SetPending(int on) { m_pending = on; }
    int IsPending(int linkType) const;
    void SetSkipReply(int n) { m_skipReply = n; }
    int GetSkipReply() const { return m_skipReply; }
    void SetRetryWindow(int n) { m_retryWindow = n; }
    int GetRetryWindow() const { return m_retryWindow; }

private:
    std::vector<std::uint8_t> m_data;
    int m_attempts = 0;
    int m_bulk = 0;
    int m_progressPos = 0;
    int m_readEnd = 0;
    int m_writeEnd = 0;
    int m_readPos = 0;
    int m_commandCode = 0;
    int m_blockEnd = 0;
    int m_longWait = 0;
    int m_resend = 0;
    int m_pending = 1;
    int m_skipReply = 0;
    int m_retryWindow = 0;
};
