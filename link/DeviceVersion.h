#pragma once
// The check of the version text the processor sends (system reply 4) against the version this
// program talks to, and the warning shown when the major versions differ.
#include <QString>

#include <array>

// The version prefix of the processors this program talks to: characters 0-6 must match,
// character 7 is the major version.
inline constexpr char DeviceVersionPrefix[] = "MDVQ-EV1.00";

enum class VersionVerdict {
    Accepted,      // the same product and major version: the processor's data is read
    OtherProduct,  // characters 0-6 differ: closed without a word
    OtherMajor,    // character 7 differs: closed with VersionWarningText
};

// The first eight characters of the processor's version text.
VersionVerdict CheckDeviceVersion(const std::array<char, 8>& version);

// The warning for a processor of another major version: which side is older and which versions
// of the other side fit. Empty when neither major character is a larger digit than the other.
QString VersionWarningText(char deviceMajor, bool chinese);
