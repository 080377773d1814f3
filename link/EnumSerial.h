#pragma once
// The PC's serial ports, for the connection dialog's and the update dialog's port lists.
//
// The system describes each port either by a friendly name ("USB Serial Port (COM7)") with a
// device description, or by its port name. The entry of the list is built the same way in both
// cases:
//   - with a friendly name: the description is needed too; the display name is the text between
//     the first "(" and the ")" after it, the port is a USB port when the friendly name holds
//     "USB", the port name stays empty; an entry whose display name comes out empty is left out;
//   - otherwise the port name is taken;
//   - then an empty display name takes the port name, an empty description the display name,
//     and a description "Name (something)" is cut to "Name".
// With the busy test a port that cannot be opened exclusively (another program has it) is left
// out.
#include <QString>

#include <functional>
#include <vector>

struct SerialPortInfo {
    QString devicePath;   // what opens the port
    QString portName;     // e.g. "ttyUSB0"; may be empty
    QString displayName;  // what the lists show
    int usb = 0;          // 1 for a USB serial adapter
    QString description;
};

// One port as the system reports it.
struct SystemSerialPort {
    QString devicePath;
    QString portName;
    QString friendlyName;  // empty when the system gives none
    QString description;
    bool usbBus = false;  // the system knows the port sits on USB
};
using SerialPortLister = std::function<std::vector<SystemSerialPort>()>;

// The system's ports (QSerialPortInfo), in its order.
std::vector<SystemSerialPort> SystemSerialPorts();

// Builds the entry of one port; false when it is left out.
bool MakeSerialPortInfo(const SystemSerialPort& port, SerialPortInfo& entry);

// Fills list (emptied first) with the ports the lister reports (the system's by default).
void EnumerateSerialPorts(std::vector<SerialPortInfo>& list, bool busyTest,
                          const SerialPortLister& lister = SystemSerialPorts);

// 1 when the port opens exclusively (it is closed again at once).
int IsSerialPortFree(const QString& devicePath);
