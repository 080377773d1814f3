#pragma once
// The link state shared by the link's threads (user interface, I/O worker, watchdog, firmware
// loops). Each is one int written whole, hence atomic; none guards anything else.
#include <atomic>

// The current link: 0 none, 1 USB, 2 network, 3 serial.
extern std::atomic<int> LinkType;
// Transfers may run; the USB loops stop at their next check once it is 0.
extern std::atomic<int> TransferEnabled;
// 1 while the TCP link is up.
extern std::atomic<int> NetLinkUp;
// A long operation (the network module's factory reset) is under way.
extern std::atomic<int> TransferBusy;
// The handshake read is queued and its answer not yet in.
extern std::atomic<int> HandshakePending;
// The processor answered with no data: it needs firmware. Pauses the normal cycle.
extern std::atomic<int> FirmwareRequired;
// A firmware update is under way; the worker runs the firmware cycle.
extern std::atomic<int> FirmwareMode;
// The firmware transfer has finished.
extern std::atomic<int> FirmwareDone;
// The firmware-update code has paused the normal cycle.
extern std::atomic<int> UpdatePaused;
// The update dialog waits for its device to come back (its poll thread retries); a device that
// arrives meanwhile is left to it.
extern std::atomic<int> UpgradeWaiting;
