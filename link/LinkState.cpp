/*
 * Defines the link's shared atomics, which start at 0: no link, transfers off and no firmware
 * update running.
 */
#include "link/LinkState.h"

std::atomic<int> LinkType{0};
std::atomic<int> TransferEnabled{0};
std::atomic<int> NetLinkUp{0};
std::atomic<int> TransferBusy{0};
std::atomic<int> HandshakePending{0};
std::atomic<int> FirmwareRequired{0};
std::atomic<int> FirmwareMode{0};
std::atomic<int> FirmwareDone{0};
std::atomic<int> UpdatePaused{0};
std::atomic<int> UpgradeWaiting{0};
