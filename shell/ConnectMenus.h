#pragma once
// The pop-up of processors that the Connect button and the update dialog's Update button show
// when there is more than one to choose from: "USB1", "USB2", ... (command firstUsbId + k for
// entry k of ConnectPathList), then, when the network module answers, one entry with its address.
#include "platform/Resources.h"

// networkId 0: no network entry.
platform::Menu DevicesMenu(int menuId, int usbCount, int firstUsbId, int networkId);
