#pragma once
// The constant tables that tie the processor's integer codes to engineering units: the frequency
// grid every response curve is computed and drawn on, the Q value of each bandwidth code, and the
// band-centre frequencies the equalisers are built from.
#include <array>

inline constexpr int kFrequencyGridSize = 241;
inline constexpr int kQTableSize = 296;

// 241 frequencies in Hz, strictly rising, one twenty-fourth of an octave apart (1000 Hz at index
// 136). Below 100 Hz they carry one decimal, from 100 Hz on they are whole hertz; the last point
// is 20000, not the 20159 the progression would give.
extern const std::array<double, kFrequencyGridSize> FrequencyGrid;

// Q of bandwidth code i (N = 0.05 + 0.01 i octaves): sqrt(2^N) / (2^N - 1) to three decimals,
// strictly falling from 28.852 to 0.404. The Q code of a band record indexes this table.
extern const std::array<double, kQTableSize> QTable;

// Band-centre frequencies in Hz.
inline constexpr std::array<int, 31> IsoBandFrequencies{
    20,  25,   32,   40,   50,   63,   80,   100,  125,  160,  200,  250,   315,   400,   500,  630,
    800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
inline constexpr std::array<int, 7> IsoContinuationFrequencies{24, 30, 36, 44, 54, 66, 80};
inline constexpr std::array<int, 15> Band15Frequencies{
    20, 32, 53, 87, 143, 235, 386, 632, 1035, 1696, 2778, 4551, 7455, 12210, 20000};
inline constexpr std::array<int, 9> OctaveBandFrequencies{40,   80,   160,  317,  632,
                                                          1261, 2515, 5018, 10000};
inline constexpr std::array<int, 3> EffectBandFrequencies{100, 1000, 10000};
