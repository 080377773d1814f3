/*
 * Overrides the global device address and port from two environment variables, each checked on its
 * own, so a rejected value is logged and leaves its global as it was.
 */
#include "link/DeviceEnvironment.h"

#include "model/Globals.h"
#include "platform/Net.h"

#include <QDebug>

int ApplyDeviceEnvironment(const QProcessEnvironment& environment) {
    int applied = 0;
    const QString addressKey = QStringLiteral("KQ715_DEVICE_ADDRESS");
    const QString portKey = QStringLiteral("KQ715_DEVICE_PORT");

    if (environment.contains(addressKey)) {
        const QString address = environment.value(addressKey);
        // Only dotted IPv4 text: the link never resolves host names.
        if (platform::parseIpv4(address)) {
            DeviceAddress = address;
            ++applied;
        } else {
            qWarning() << addressKey << "is not a dotted IPv4 address:" << address;
        }
    }
    if (environment.contains(portKey)) {
        const QString text = environment.value(portKey);
        bool ok = false;
        // Empty text, or text such as 0x50 in base 10, clears ok.
        const uint port = text.toUInt(&ok, 10);
        // Checked before the cast to 16 bits, where 65536 would wrap to 0.
        if (ok && port >= 1 && port <= 65535) {
            DevicePort = static_cast<std::uint16_t>(port);
            ++applied;
        } else {
            qWarning() << portKey << "is not a port number from 1 to 65535:" << text;
        }
    }
    // From 0 to 2: an unset or rejected variable is not counted.
    return applied;
}
