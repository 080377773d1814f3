#pragma once
// Byte access to system units 2 and 5 for the settings dialogs, which name their values by byte
// position. Each read and write holds ModelMutex(), as the change scan reads the units from the
// I/O worker. A byte index outside 0-7 reads 0 and writes nothing.
#include "model/ParameterImage.h"

#include <cstdint>
#include <mutex>

namespace settingsbytes {

static_assert(sizeof(SystemUnit2Record) == 8 && sizeof(SystemUnit5Record) == 8);

inline int Read(const void* unit, int byte) {
    if (byte < 0 || byte > 7) return 0;
    std::lock_guard lock(ModelMutex());
    return static_cast<const std::uint8_t*>(unit)[byte];
}

inline void Write(void* unit, int byte, int value) {
    if (byte < 0 || byte > 7) return;
    std::lock_guard lock(ModelMutex());
    static_cast<std::uint8_t*>(unit)[byte] = static_cast<std::uint8_t>(value);
}

inline int Unit2(int byte) {
    return Read(&SystemUnit2, byte);
}
inline void SetUnit2(int byte, int value) {
    Write(&SystemUnit2, byte, value);
}
inline int Unit5(int byte) {
    return Read(&SystemUnit5, byte);
}
inline void SetUnit5(int byte, int value) {
    Write(&SystemUnit5, byte, value);
}

// Unit 2: byte 0 the main input source, byte 4 the second source, bytes 5-7 the three advanced
// input values. Unit 5: byte 2 a fine time, byte 3 the input noise threshold, byte 4 the input
// edit lock, byte 5 a level, byte 7 a copy of the threshold.
inline constexpr int kMainSource = 0;
inline constexpr int kSecondSource = 4;
inline constexpr int kLevelValue = 5;
inline constexpr int kDbValue = 6;
inline constexpr int kTimeValue = 7;
inline constexpr int kFineTime = 2;
inline constexpr int kNoiseThreshold = 3;
inline constexpr int kEditLock = 4;
inline constexpr int kUnit5Level = 5;
inline constexpr int kNoiseThresholdCopy = 7;

}  // namespace settingsbytes
