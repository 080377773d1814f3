// CFirmwareTransfer: the firmware cycle over the network module.
#include "link/FirmwareTransfer.h"

#include "link/LinkState.h"
#include "link/Net_Socket.h"

#include <algorithm>

namespace {

// Blocks go out exactly as the USB reports: a 0 byte, then 64 frame bytes.
constexpr std::size_t kBlockSize = HidReportSize;

}  // namespace

bool CFirmwareTransfer::NetReachable() const {
    return m_services.net != nullptr && m_services.net->GetReachable() != 0;
}

bool CFirmwareTransfer::NetSendBlock(const std::uint8_t* bytes, std::size_t count) {
    // A stop ends a wait for the module to take the block at once.
    return m_services.net->Send(bytes, static_cast<int>(count), StopFlag()) == 1;
}

void CFirmwareTransfer::RunNetFirmwareCycle() {
    if (!NetReachable()) {
        Pause(m_timing.firmwareUnreachablePauseMs);
        return;
    }
    m_cycleStart = Now();
    if (NetSendFirmwareRequest() == 1) NetReceiveFirmwareReply();
}

int CFirmwareTransfer::NetSendFirmwareRequest() {
    if (!NetReachable()) return 0;
    if (!FillQueue()) return 0;
    HeadCopy head;
    if (!TakeHead(head)) return 0;
    FirmwareCommand = head.code;
    int attempts = head.attempts;
    if (attempts > m_timing.firmwareNetAttempts) {
        ReportLinkFailed(false);
        return 0;
    }
    if (head.code == CFirmwareFrames::HandshakeCode) return NetHandshake(head);

    CNet_Socket& net = *m_services.net;
    CSendData chunks;
    chunks.SetData(head.frame);
    while (chunks.NextChunk(m_outputReport)) {
        if (!NetSendBlock(m_outputReport.data(), kBlockSize)) {
            if (Leaving()) return 0;  // the stop ended the send: nothing to reconnect
            net.Close();
            if (Pause(m_timing.firmwareNetResendWaitMs)) return 0;
            // The whole frame goes out again on a new connection; that is another attempt, so
            // a module that keeps dropping the link ends the update instead of holding it.
            if (!NetReachable() || net.Connect(StopFlag()) != 1 || Leaving()) {
                if (Leaving()) return 0;
                ReportLinkFailed(false);
                return 0;
            }
            attempts = CountAttempt(head);
            if (attempts > m_timing.firmwareNetAttempts) {
                ReportLinkFailed(false);
                return 0;
            }
            chunks.Rewind();
            continue;
        }
        if (!NetReachable() || Leaving()) return 0;
    }
    return 1;
}

int CFirmwareTransfer::NetHandshake(const HeadCopy& head) {
    CNet_Socket& net = *m_services.net;
    HidReport block;
    FillHandshakeReport(block);
    // Back to back, without pause: the module's bootloader listens for this pattern.
    for (;;) {
        if (!NetSendBlock(block.data(), kBlockSize)) {
            if (Leaving()) return 0;
            net.Close();
            if (Pause(m_timing.firmwareNetReconnectWaitMs)) return 0;
            // A stop ends the ping and the connect at once, rather than waiting seconds for them.
            net.Connect(StopFlag());
            if (Leaving()) return 0;
        }
        Tip(TipConnectedNetwork);
        if (SinceCycleStartMs() > m_timing.firmwareNetHandshakeSeconds * 1000.0) {
            PopHeadIf(head);
            return 0;
        }
        if (!NetReachable() || Leaving()) return 0;
    }
}

int CFirmwareTransfer::NetReceiveFirmwareReply() {
    const int code = FirmwareCommand.load();
    if (code == CFirmwareFrames::HEXEnd) {
        // The processor restarts with its new program: the update is over once HEXEnd is out.
        m_reply.FinishFirmwareUpdate(m_engine);
        return 1;
    }
    CNet_Socket& net = *m_services.net;
    const int timeoutMs = m_timing.FirmwareNetReceiveMs(code);
    // Failed receives and stray bytes are read past only until the answer is overdue; then
    // they count as a time-out.
    const double limitMs = timeoutMs > 0 ? timeoutMs : m_timing.netReceiveTimeoutMs;
    const auto reconnectOrFail = [&] {
        if (NetReachable()) {
            net.Close();
            net.Connect(StopFlag());
            if (Leaving()) return 0;
        } else {
            ReportLinkFailed(false);
        }
        return 1;
    };
    for (;;) {
        if (timeoutMs >= 0) net.SetReceiveTimeout(timeoutMs);
        if (code == CFirmwareFrames::IAP_DSP_REQUEST_INFO) Tip(TipErasing);
        if (!NetReachable() || Leaving()) return 0;
        int count = -1;
        // However long the command may take (the erase allows 50 s), a stop ends the wait at
        // once.
        const int result = net.Receive16(&count, StopFlag());
        if (Leaving()) return 0;
        if (result == NetErrReset) {
            if (Pause(m_timing.firmwareNetReconnectWaitMs)) return 0;
            return reconnectOrFail();
        }
        if (result == NetErrTimedOut) return reconnectOrFail();
        if (count == 0) return 0;  // the module closed the connection
        if (count > 0) {
            if (m_engine.ReceiveNetBlock(count) == 1) return 1;
        } else if (!net.IsOpen()) {
            return 0;  // nothing can come; the next send reconnects
        }
        if (SinceCycleStartMs() > limitMs) return reconnectOrFail();
    }
}
