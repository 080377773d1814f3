#pragma once
// An event-driven TCP client of the view (CLTM372View::m_ClientSocket). The view constructs it
// with itself and closes it with the network link, but never opens it: the network link runs on
// CNet_Socket. What it does when data arrive is kept all the same, so that it can carry replies if
// it is ever connected.
//
//   OnReceive        the socket has data: up to 400 bytes into NetRxBuffer; while the network
//                    link is up they go to the engine, and a completed reply sets
//                    ClientSocketReplied.
//   OnMessagePending while a blocking call waits: once a timer message is waiting and more than
//                    one whole second has passed since StartTiming, the call is cancelled.
//   Send             does nothing (the firmware writers hand it every report they send).
//
// Threads: one thread at a time (the user-interface thread).
#include "link/KTVCommand.h"
#include "platform/Net.h"

#include <atomic>
#include <cstdint>
#include <functional>

// Set when a delivery through the client socket completed a reply.
extern std::atomic<int> ClientSocketReplied;

class CClientSocket {
public:
    // The id StartTiming reports for the timer of a blocking call.
    static constexpr int TimingTimerId = 1;
    // Pause after bytes arrived, before they go to the engine (clock ms).
    static constexpr int ReceivePauseMs = 10;

    // Receives up to capacity bytes without waiting; the count, 0 when nothing is there, -1 on
    // an error.
    using Receiver = std::function<int(std::uint8_t* buffer, int capacity)>;

    explicit CClientSocket(CKTVCommand* engine = nullptr);
    // Closes the socket.
    ~CClientSocket();
    CClientSocket(const CClientSocket&) = delete;
    CClientSocket& operator=(const CClientSocket&) = delete;

    // Where received bytes come from; by default the socket itself.
    void SetReceiver(Receiver receiver);

    // The socket reports data (error: the system's code, not examined).
    void OnReceive(int error);
    // A message is waiting while a blocking call runs; false when the call was cancelled.
    bool OnMessagePending(bool timerMessageWaiting);
    // Notes the start time and sets the timing flag; returns the timer id.
    int StartTiming();
    void StopTiming();
    // Does nothing; returns the length as sent.
    int Send(const void* bytes, int length);
    void Close();

    // Up to 400 bytes into NetRxBuffer, handed to OnBytesReceived; returns the count.
    int ReceiveIntoBuffer();
    // Always 0.
    int GetPendingCount() const { return 0; }

    bool IsTiming() const { return m_timing != 0; }
    bool WasCancelled() const { return m_cancelled; }
    bool IsOpen() const { return m_socket.isOpen(); }

private:
    int Receive(std::uint8_t* buffer, int capacity);
    // Takes the bytes ReceiveIntoBuffer received; nothing is done with them.
    void OnBytesReceived(int) {}

    CKTVCommand* m_engine;
    Receiver m_receiver;
    platform::TcpClient m_socket;
    int m_timerId = 0;
    int m_timing = 0;
    double m_startMs = 0;
    double m_elapsedMs = 0;
    bool m_cancelled = false;
};
