/*
 * Decides whether a connected processor fits this program and words the warning when its major
 * version differs. Both functions take the program's side from DeviceVersionPrefix, so changing
 * that constant moves verdict and warning together.
 */
#include "link/DeviceVersion.h"

VersionVerdict CheckDeviceVersion(const std::array<char, 8>& version) {
    // The product characters are judged first, so a text that also differs in the major version
    // still counts as OtherProduct. Against MDVQ-EV1.00, MDVQ-EV2 gives OtherMajor, while MDVQ-XV2
    // stops at index 5.
    for (int i = 0; i < 7; ++i)
        if (version[i] != DeviceVersionPrefix[i]) return VersionVerdict::OtherProduct;
    return version[7] == DeviceVersionPrefix[7] ? VersionVerdict::Accepted
                                                : VersionVerdict::OtherMajor;
}

QString VersionWarningText(char deviceMajor, bool chinese) {
    const QChar P = QLatin1Char(DeviceVersionPrefix[7]);
    const QChar D = QLatin1Char(deviceMajor);
    // A character that is no digit counts as 0.
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : 0; };
    const int p = digit(DeviceVersionPrefix[7]);
    const int d = digit(deviceMajor);
    // The digits only decide which side is older; the text shows the characters themselves. With
    // own major 1, device major 2 asks for PWBT-MV2.01 to PWBT-MV2.99.
    if (p == d) return QString();
    if (chinese)
        return p > d ? QStringLiteral("设备版本比PC软件版本号低，只有版本号为“MWBT-MV") + P +
                           QStringLiteral(".01到MWBT-MV") + P +
                           QStringLiteral(".99”之间的设备才能和该版本的PC软件连接。")
                     : QStringLiteral("PC软件版本比设备版本号低，只有版本号为“PWBT-MV") + D +
                           QStringLiteral(".01到PWBT-MV") + D +
                           QStringLiteral(".99”之间的PC软件才能和该版本的设备连接。");
    return p > d ? QStringLiteral(
                       " If device version is lower than the software version, only "
                       "the device at version, MWBT-MV") +
                       P + QStringLiteral(".01 to MWBT-MV") + P +
                       QStringLiteral(".99, can be connected with this software.")
                 : QStringLiteral(
                       " If software version is lower than the device version, only "
                       "the software at version, PWBT-MV") +
                       D + QStringLiteral(".01 to PWBT-MV") + D +
                       QStringLiteral(".99, can be connected with this device.");
}
