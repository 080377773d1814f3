/*
 * Turns the system's serial ports into list entries. EnumerateSerialPorts asks the lister for raw
 * ports, passes each through MakeSerialPortInfo and, if asked, opens it briefly to see whether it
 * is free.
 */
#include "link/EnumSerial.h"

#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>

std::vector<SystemSerialPort> SystemSerialPorts() {
    std::vector<SystemSerialPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SystemSerialPort port;
        port.devicePath = info.systemLocation();
        port.portName = info.portName();
        port.description = info.description();
        // A vendor identifier is taken as the sign of a USB port. friendlyName stays empty here,
        // so these ports take the port name branch of MakeSerialPortInfo.
        port.usbBus = info.hasVendorIdentifier();
        ports.push_back(port);
    }
    return ports;
}

bool MakeSerialPortInfo(const SystemSerialPort& port, SerialPortInfo& entry) {
    // Clears what the caller's entry held before. When false is returned the entry may be half
    // filled and must not be used.
    entry = SerialPortInfo{};
    entry.devicePath = port.devicePath;
    if (!port.friendlyName.isEmpty()) {
        if (port.description.isEmpty()) return false;
        const qsizetype open = port.friendlyName.indexOf(QLatin1Char('('));
        // For "USB Serial Port (COM7)" open is 16 and close is 21, so the four characters COM7
        // become the display name.
        const qsizetype close =
            open < 0 ? -1 : port.friendlyName.indexOf(QLatin1Char(')'), open + 1);
        if (close < 0) return false;
        entry.displayName = port.friendlyName.mid(open + 1, close - open - 1);
        if (entry.displayName.isEmpty()) return false;
        entry.usb = port.friendlyName.contains(QLatin1String("USB")) || port.usbBus ? 1 : 0;
        entry.description = port.description;
    } else {
        entry.portName = port.portName;
        entry.usb = port.usbBus ? 1 : 0;
        entry.description = port.description;
        if (entry.devicePath.isEmpty() && !entry.portName.isEmpty())
            entry.devicePath = entry.portName;
    }
    if (entry.displayName.isEmpty()) entry.displayName = entry.portName;
    if (entry.description.isEmpty()) entry.description = entry.displayName;
    // cut > 0 keeps a description that begins with " (" from being cut to nothing.
    const qsizetype cut = entry.description.indexOf(QLatin1String(" ("));
    if (cut > 0 && entry.description.endsWith(QLatin1Char(')'))) entry.description.truncate(cut);
    return !entry.displayName.isEmpty() || !entry.portName.isEmpty();
}

int IsSerialPortFree(const QString& devicePath) {
    QSerialPort port(devicePath);
    // Any failure to open counts as not free, a missing port or missing rights included.
    if (!port.open(QIODevice::ReadWrite)) return 0;
    port.close();
    return 1;
}

void EnumerateSerialPorts(std::vector<SerialPortInfo>& list, bool busyTest,
                          const SerialPortLister& lister) {
    // Emptied before the lister is checked, so an empty lister leaves no stale ports behind.
    list.clear();
    if (!lister) return;
    for (const SystemSerialPort& port : lister()) {
        SerialPortInfo entry;
        if (!MakeSerialPortInfo(port, entry)) continue;
        if (busyTest && !IsSerialPortFree(entry.devicePath)) continue;
        list.push_back(entry);
    }
}
