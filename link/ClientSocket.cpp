/*
 * Moves bytes from a TCP socket, or from a receiver set in its place, into the shared NetRxBuffer
 * and on to the command engine. StartTiming arms a time limit, which arriving data or StopTiming
 * lifts. While it is armed, a waiting timer message can close the socket.
 */
#include "link/ClientSocket.h"

#include "link/LinkState.h"
#include "link/Net_Socket.h"
#include "platform/Clock.h"

#include <cmath>

std::atomic<int> ClientSocketReplied{0};

CClientSocket::CClientSocket(CKTVCommand* engine) : m_engine(engine) {}

CClientSocket::~CClientSocket() {
    Close();
}

void CClientSocket::SetReceiver(Receiver receiver) {
    m_receiver = std::move(receiver);
}

int CClientSocket::Receive(std::uint8_t* buffer, int capacity) {
    if (m_receiver) return m_receiver(buffer, capacity);
    std::size_t received = 0;
    const platform::NetError error =
        m_socket.receive(buffer, static_cast<std::size_t>(capacity), &received, false);
    if (error == platform::NetError::Ok) return static_cast<int>(received);
    return error == platform::NetError::WouldBlock ? 0 : -1;
}

void CClientSocket::OnReceive(int) {
    m_timing = 0;
    const int n = Receive(NetRxBuffer.data(), kNetRxBufferSize);
    // The buffer is filled before this check, so bytes that arrive while the link is down are
    // taken off the socket and dropped. A count of 0 or -1 still reaches the engine, without the
    // pause.
    if (!NetLinkUp || m_engine == nullptr) return;
    if (n > 0) platform::Clock::sleepMs(ReceivePauseMs);
    if (m_engine->ReceiveNetBlock(n) == 1) ClientSocketReplied = 1;
}

bool CClientSocket::OnMessagePending(bool timerMessageWaiting) {
    if (timerMessageWaiting && m_timing) {
        m_elapsedMs = platform::Clock::nowMs() - m_startMs;
        // The floor makes the limit two full seconds: 1999 ms gives 1 and waits on, 2000 ms gives
        // 2 and cancels.
        if (std::floor(m_elapsedMs / 1000.0) > 1) {
            // The timer message is taken and the blocking call given up.
            m_cancelled = true;
            m_socket.close();
            return false;
        }
    }
    return true;
}

int CClientSocket::StartTiming() {
    m_startMs = platform::Clock::nowMs();
    m_timing = 1;
    m_cancelled = false;
    m_timerId = TimingTimerId;
    return m_timerId;
}

void CClientSocket::StopTiming() {
    m_timing = 0;
    m_timerId = 0;
}

int CClientSocket::Send(const void*, int length) {
    return length;
}

void CClientSocket::Close() {
    m_socket.close();
}

int CClientSocket::ReceiveIntoBuffer() {
    const int n = Receive(NetRxBuffer.data(), kNetRxBufferSize);
    OnBytesReceived(n);
    return n;
}
