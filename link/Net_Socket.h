#pragma once
// The TCP client of the processor's network module, and the probes that decide whether the module
// can be reached at all: the PC must be on the module's subnet and the module must answer a ping.
// A watchdog thread (CPing_Net_Thread) runs those probes while no network link is open and tells
// the view, with WM_DEVICE_REACHABLE, when the module answers; the view then connects.
//
// Threads: Connect runs on whichever thread calls it while the I/O worker is stopped: the
// connection manager's connect thread (CConnectionManager, which keeps every connect of the view
// and of the firmware update off the user-interface thread), or the worker itself; Send, Receive
// run on the worker. The worker hands them its stop flag: a stop (on the user-interface thread)
// sets the flag and their wait ends within a few ms; the stopping thread never touches the
// connection while the worker may use it. CheckSubnet, PingDevice and CheckReachable may run on the
// watchdog thread at the same time as on another thread: they share no working state. The
// watchdog never touches the TCP connection. The reachable flag is written by the watchdog's
// pings, by Connect's ping when the module no longer answers, and by the view after the module's
// factory reset.
//
// Safety: every ping and connect passes the platform's loopback guard; with KQ715_LOOPBACK_ONLY=1
// an address outside 127.0.0.0/8 is never pinged or connected, whatever ping function is in use.
#include "link/LinkTiming.h"
#include "platform/Net.h"
#include "platform/Sync.h"
#include "platform/Window.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CPing_Net_Thread;

// The network receive buffer: CNet_Socket::Receive fills it and the command engine reads it.
inline constexpr int kNetRxBufferSize = 400;
extern std::array<std::uint8_t, kNetRxBufferSize> NetRxBuffer;

// What CNet_Socket::Receive returns for a failed receive that the network cycle tells apart (the
// numbers the link has always used for them). Any other failure returns 0 with a count of -1.
inline constexpr int NetErrWouldBlock = 10035;
inline constexpr int NetErrAborted = 10053;
inline constexpr int NetErrReset = 10054;
inline constexpr int NetErrTimedOut = 10060;

// Clears the network link state (NetLinkUp); the network close code calls it.
void ResetLinkCountersB();

class CNet_Socket {
public:
    // The system services the probes use; tests hand in their own adapters and ping.
    struct Services {
        // The PC's IPv4 adapters, each with its first address and that address's mask.
        std::function<std::vector<platform::Adapter>()> adapters;
        // One ping of a dotted IPv4 address with a real-time limit in milliseconds, ended at once
        // when cancel (if given) is set. Only called for addresses the loopback guard allows.
        std::function<platform::PingResult(const QString& address, int realTimeoutMs,
                                           const std::atomic<bool>* cancel)>
            ping;

        // The system's adapter list and ping program.
        static Services system();
    };

    // Starts the watchdog thread, its timer still off (StartWatch turns it on).
    explicit CNet_Socket(const LinkTiming& timing = LinkTiming{},
                         Services services = Services::system());
    ~CNet_Socket();
    CNet_Socket(const CNet_Socket&) = delete;
    CNet_Socket& operator=(const CNet_Socket&) = delete;

    // The window told about a reachable module (the view). A destroyed window is simply skipped.
    void SetView(platform::WindowRef view);

    // 1 when connected to DeviceAddress:DevicePort. Refuses unless the module is known to be
    // reachable and answers a fresh ping; a module that no longer answers is no longer reachable
    // (the watchdog looks for it again). Any open connection is closed first. Setting cancel ends
    // the ping and the connect at once.
    int Connect(const std::atomic<bool>* cancel = nullptr);
    // Closes the connection; returns 1.
    int Close();
    bool IsOpen() const { return m_client.isOpen(); }

    // Sends the whole frame; 1 on success. Setting stop ends a wait for the module to take it
    // at once (0, LastError Cancelled).
    int Send(const void* bytes, int length, const std::atomic<bool>* stop = nullptr);

    // Receives up to 400 bytes (Receive16: 16) into NetRxBuffer, waiting at most the receive
    // time-out. *outCount gets the count, -1 on a failure. Returns the count when the receive
    // worked (0 when the peer has closed the connection: see LastError), one of the NetErr codes
    // for the failures the cycle tells apart, else 0. Setting stop ends the wait at once (0 with
    // a count of -1, LastError Cancelled); the connection stays as it is.
    int Receive(int* outCount, const std::atomic<bool>* stop = nullptr);
    int Receive16(int* outCount, const std::atomic<bool>* stop = nullptr);

    // Sets the receive time-out of the open connection (clock ms); on failure, or without a
    // connection, closes it and returns 0. The next Connect applies the usual time-out again.
    int SetReceiveTimeout(int ms);

    // The platform's verdict on the last connect, send or receive.
    platform::NetError LastError() const { return m_lastError; }

    // 1 when one of the PC's adapters is on the module's subnet: in every octet where the
    // adapter's mask is 255 the adapter's address equals DeviceAddress, and the mask has at least
    // one such octet.
    int CheckSubnet() const;
    // 1 when one ping of DeviceAddress was answered within the ping time-out. Setting cancel ends
    // it at once (0).
    int PingDevice(const std::atomic<bool>* cancel = nullptr) const;

    // One watchdog probe; returns the reachable flag. Off the subnet the flag drops to 0. While
    // it is 0 the module is pinged, and an answer sets it and posts WM_DEVICE_REACHABLE to the
    // view at once (the connection manager holds its connect for the settle time of an update,
    // as every connect the program makes by itself). Once it is 1 no further
    // ping is made. Each step gives up, returning 0, once running is false; the probe's pauses
    // end early when halt is set, and its ping when stop is set.
    int CheckReachable(const std::atomic<bool>& running,
                       const platform::ManualResetEvent* halt = nullptr,
                       const std::atomic<bool>* stop = nullptr);

    // Turns the watchdog's timer on (watchPeriodMs).
    void StartWatch();
    // Turns it off, after a running probe has finished; keepThread 0 also ends the thread (at
    // program exit: the watch cannot be started again).
    void StopWatch(int keepThread);
    CPing_Net_Thread* Watchdog() const { return m_watchdog.get(); }

    // 1 after the module answered while the PC was on its subnet. The view reads it to offer the
    // network, and clears it after the module's factory reset so that the watchdog looks again.
    int GetReachable() const { return m_reachable.load(); }
    void SetReachable(int reachable) { m_reachable.store(reachable ? 1 : 0); }
    // The result of the last ping of a watchdog probe.
    int LastPing() const { return m_lastPing.load(); }

    const LinkTiming& Timing() const { return m_timing; }

private:
    int ReceiveInto(int capacity, int* outCount, const std::atomic<bool>* stop);
    void PostToView(unsigned msg, platform::WPARAM wParam, platform::LPARAM lParam);

    const LinkTiming m_timing;
    const Services m_services;
    platform::TcpClient m_client;
    platform::NetError m_lastError = platform::NetError::NotConnected;
    std::atomic<int> m_reachable{0};
    std::atomic<int> m_lastPing{0};
    int m_sendTimeout;     // clock ms, applied at every connect
    int m_receiveTimeout;  // clock ms, applied at every connect

    mutable std::mutex m_viewMutex;
    platform::WindowRef m_view;

    std::unique_ptr<CPing_Net_Thread> m_watchdog;  // last: it refers to the members above
};
