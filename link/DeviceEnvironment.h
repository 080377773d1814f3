#pragma once
// Start-up override of the network module's address and port, so that the program can be pointed
// at the simulator (or another module) without touching the settings:
//   KQ715_DEVICE_ADDRESS  dotted IPv4 text, e.g. 127.0.0.1
//   KQ715_DEVICE_PORT     1 to 65535
// The program's main calls ApplyDeviceEnvironment once, before the view starts the watchdog.
#include <QProcessEnvironment>

// Applies the variables that are set and valid to DeviceAddress and DevicePort; a variable that is
// set but invalid is reported as a warning and changes nothing. Returns how many were applied.
int ApplyDeviceEnvironment(
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
