#pragma once
// Every wait, time-out and retry limit of the I/O worker, the USB and TCP transports and the
// network watchdog, in one table that is handed to whoever needs it. The defaults are the values
// the processor and its network module are known to work with; tests hand in their own table
// rather than the code asking whether it runs under test.
//
// Times are clock milliseconds (platform/Clock.h). Sleeps and event waits follow the clock's
// scale by themselves; the socket time-outs and the ping's time-out are handed to the kernel and
// to the ping program in real time, converted through the same scale (see RealMs), so that the
// proportions between all of them stay what they are in the field.
struct LinkTiming {
    // ---- I/O worker, both transports ----
    int workerWaitMs = 5000;        // longest wait on the worker's four events
    int cyclePauseMs = 5;           // after every normal cycle
    int transportDownPauseMs = 50;  // when the selected transport is not connected
    int failurePauseMs = 10;        // before a cycle that ran out of time reports the failure

    // ---- USB HID ----
    int reportWriteWaitMs = 20;           // per 65-byte report write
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
    int viewReconnectWaitMs = 500;  // between closing and reconnecting the network link
    int disconnectPauseMs = 500;    // after stopping the worker, before the link is closed
};

// The real duration of a wait of clockMs clock milliseconds, in whole milliseconds for the kernel
// or a child process: 0 for 0 (callers treat 0 as "no limit" where the system does), at least 1
// otherwise, so that a scaled time-out never turns into "no limit".
int RealMs(int clockMs);
