#pragma once
// Every wait, time-out and retry limit of the I/O worker, the USB and TCP transports, the firmware
// transfer and the network watchdog, in one table that is handed to whoever needs it. The defaults
// are the values the processor and its network module are known to work with; tests hand in their
// own table rather than the code asking whether it runs under test.
//
// Times are clock milliseconds (platform/Clock.h). Sleeps and event waits follow the clock's
// scale by themselves; the socket time-outs and the ping's time-out are handed to the kernel and
// to the ping program in real time, converted through the same scale (see RealMs), so that the
// proportions between all of them stay what they are in the field.
#include <array>

struct LinkTiming {
    // ---- I/O worker, both transports ----
    int workerWaitMs = 5000;        // longest wait on the worker's four events
    int cyclePauseMs = 5;           // after every normal cycle
    int transportDownPauseMs = 50;  // when the selected transport is not connected
    int failurePauseMs = 10;        // before a cycle that ran out of time reports the failure

    // ---- USB HID ----
    int reportWriteWaitMs = 20;  // per 65-byte report write
    // Sends of one item: the first and the resends the processor asks for (a short or damaged
    // reply is asked for again a few times). The next attempt ends the link, so a processor that
    // asks for every request again is not asked forever.
    int usbSendAttempts = 3;
    int replyWaitMs = 2000;               // for each report of the reply
    int longReplyWaitMs = 50000;          // the same for a long-wait request
    double cycleLimitSeconds = 3.0;       // a whole cycle, write included, counted per report
    double longCycleLimitSeconds = 50.0;  // the same for a long-wait request

    // ---- TCP ----
    int netSendTimeoutMs = 1000;     // SO_SNDTIMEO
    int netReceiveTimeoutMs = 1000;  // SO_RCVTIMEO: one silent second ends a receive
    // A blocking connect has no limit of its own on some systems; the module answered a ping
    // just before, so a few seconds are plenty and keep the caller from hanging.
    int netConnectTimeoutMs = 3000;
    // The network cycle gives up once this many whole seconds have passed since its start
    // without a valid reply.
    int netCycleLimitSeconds = 4;
    int netReconnectWaitMs = 2000;  // between closing the socket and connecting again
    int netSendAttempts = 2;        // sends of one item; the next attempt fails the link
    // After sending the long-wait request (the network module's factory reset) nothing is read:
    // the module restarts. The cycle waits this long, clears the busy flag, waits again and
    // reports the result.
    int longWaitRestartMs = 30000;
    int longWaitSettleMs = 4000;

    // ---- Network watchdog ----
    int watchPeriodMs = 500;      // the watchdog's tick
    int pingTimeoutMs = 3000;     // a ping still running after this is killed and counts as lost
    int probePauseMs = 1000;      // at the end of every probe
    int firmwareSettleMs = 5000;  // before announcing a module that returned after an update

    // ---- Connection handling of the view ----
    // After a lost link (or a connect the processor did not take) the view looks for the
    // processor again by itself, every quietReconnectMs: soon enough that it is back within a
    // few seconds of the processor's return, seldom enough that a processor that stays away
    // costs one ping and one connect now and then.
    int quietReconnectMs = 2000;
    // A processor that answered and failed part way through its read-back held the window (the
    // progress window is up) for the whole read-back. The next attempt waits four times as long
    // as that read-back held it, each further such failure in a row four times longer again, up
    // to quietBackOffMaxMs: the window stays the user's most of the time, and a processor that
    // has been mended is still found by itself.
    int quietBackOffMaxMs = 600000;
    int disconnectPauseMs = 500;  // after stopping the worker, before the link is closed
    // A transfer holds the windows only while the processor answers: once no frame has come for
    // this long (or for the link's reply time, if that is shorter) the windows are the user's
    // again until data flows. A frame answers in milliseconds and a whole read-back takes some
    // 0.2 s, so half a second without one means the processor is not answering.
    int quietHoldMs = 500;

    // ---- Firmware transfer ----
    // How long each firmware command may take to be answered: the USB reader waits in slices of
    // firmwareUsbSliceMs, at most usbSeconds of them (0: no reply is waited for); the network
    // reader sets netReceiveMs as its receive time-out (-1: left as it is). The processor needs
    // its time: the erase of the processor part (0x3A) takes tens of seconds.
    struct FirmwareWait {
        int command;
        int usbSeconds;
        int netReceiveMs;
    };
    std::array<FirmwareWait, 7> firmwareWaits{{
        {0x36, 3, 10000},   // HEXApply: the processor restarts into its bootloader
        {0x37, 8, 8000},    // HEXStart
        {0x38, 2, 2000},    // HEXData
        {0x39, 2, -1},      // HEXEnd (the network side reads no reply)
        {0x3A, 40, 50000},  // IAP_DSP_REQUEST_INFO: erases the processor part
        {0x3B, 10, 10000},  // IAP_DSP_DATA
        {0x3C, 20, 8000},   // IAP_DSP_END_INF
    }};
    int firmwareUsbSliceMs = 1000;
    int firmwareHandshakePauseMs = 5;          // between the reports of the USB handshake burst
    double firmwareUsbHandshakeSeconds = 1.0;  // length of the USB handshake burst
    double firmwareNetHandshakeSeconds = 4.0;  // length of the network handshake burst
    int firmwareApplyRestartMs = 5000;     // after HEXApply over USB, before the device is reopened
    int firmwareIdlePauseMs = 50;          // nothing to send, or no device to send it to
    int firmwareUnreachablePauseMs = 100;  // the network module does not answer its watchdog
    int firmwareNetResendWaitMs = 1000;    // after a failed send, before connecting again
    int firmwareNetReconnectWaitMs = 2000;  // after a failed handshake send or a reset connection
    int firmwareUsbAttempts = 2;            // sends of one frame over USB ...
    int firmwareEraseAttempts = 4;          // ... of the erase command over USB
    int firmwareNetAttempts = 2;            // ... of any frame over the network

    // The USB wait of a firmware command in seconds, 0 for a command without one.
    int FirmwareUsbWaitSeconds(int command) const;
    // The network receive time-out of a firmware command, -1 for a command that leaves it.
    int FirmwareNetReceiveMs(int command) const;
};

// The real duration of a wait of clockMs clock milliseconds, in whole milliseconds for the kernel
// or a child process: 0 for 0 (callers treat 0 as "no limit" where the system does), at least 1
// otherwise, so that a scaled time-out never turns into "no limit".
int RealMs(int clockMs);
