#pragma once
// The state the input equaliser page and its mode bar share with the rest of the program: the
// current input source and analog channel mode (the view's copies of bytes 0 and 1 of system unit
// 2) and byte access to system units 2 and 5, which the I/O worker's change scan reads, so every
// access holds ModelMutex().
#include "model/ParameterImage.h"

#include <cstdint>
#include <mutex>

namespace inputpage {

// Input sources: 0 S/PDIF, 1 Hi.Level, 2 Phone, 3 AUX1, 4 AUX2, 5 AUX3, 6 low-level AUX4.
inline constexpr int kSourceCount = 7;
// The data set holds music inputs 0-3 only.
inline constexpr int kMusicInputs = 4;

// The current input source (mirror of system unit 2 byte 0).
inline int& Source() {
    return SelectedInputMode;
}
// The analog channel mode 0-2 (mirror of system unit 2 byte 1).
inline int& Mode() {
    return SelectedInputPage;
}

// System unit 2: 0 source, 1 channel mode, 2 optional inputs fitted, 3 one-way (0) or two-way
// (1), 4 second source (255 none). System unit 5: byte 4 the input edit lock.
inline constexpr int kUnit2Source = 0;
inline constexpr int kUnit2Mode = 1;
inline constexpr int kUnit2Fitted = 2;
inline constexpr int kUnit2Crossover = 3;
inline constexpr int kUnit2SecondSource = 4;
inline constexpr int kUnit5EditLock = 4;
inline constexpr int kNoSecondSource = 255;

inline int Unit2(int byte) {
    std::lock_guard lock(ModelMutex());
    return reinterpret_cast<const std::uint8_t*>(&SystemUnit2)[byte & 7];
}
inline void SetUnit2(int byte, int value) {
    std::lock_guard lock(ModelMutex());
    reinterpret_cast<std::uint8_t*>(&SystemUnit2)[byte & 7] = static_cast<std::uint8_t>(value);
}
inline int Unit5(int byte) {
    std::lock_guard lock(ModelMutex());
    return reinterpret_cast<const std::uint8_t*>(&SystemUnit5)[byte & 7];
}
inline void SetUnit5(int byte, int value) {
    std::lock_guard lock(ModelMutex());
    reinterpret_cast<std::uint8_t*>(&SystemUnit5)[byte & 7] = static_cast<std::uint8_t>(value);
}

}  // namespace inputpage
