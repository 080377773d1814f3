#pragma once
// The link state shared by the transports, the I/O worker, the firmware update and the view.
// Each is one int written whole by one thread and read by others without a lock, hence atomic.
#include <atomic>

extern std::atomic<int> LinkType;          // 0 none, 1 USB, 2 network, 3 serial
extern std::atomic<int> TransferEnabled;   // USB transfers may run; the USB loops stop at 0
extern std::atomic<int> NetLinkUp;         // 1 while the TCP link is up
extern std::atomic<int> TransferBusy;      // a bulk sequence or the module reset is under way
extern std::atomic<int> HandshakePending;  // the handshake reply is still awaited
extern std::atomic<int> FirmwareRequired;  // the processor asked for firmware; no transfers
extern std::atomic<int> FirmwareMode;      // a firmware update is under way
extern std::atomic<int> FirmwareDone;      // the firmware transfer has finished
extern std::atomic<int> UpdatePaused;      // the update dialog is aborting; no transfers
