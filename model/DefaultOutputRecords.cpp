/*
 * Builds a table of default output blocks at compile time from compact rows. A row holds what
 * differs between records; the builder adds the shared band, level, limiter and lock values and
 * stores numbers in the little-endian layout. The table is constant at run time, so looking up a
 * record needs no lock, whereas applying the records writes into the caller's image.
 */
#include "model/DefaultOutputRecords.h"

namespace {

// Entry n is the frequency in Hz of band n + 1, so the order must follow the band slots: entry 17,
// 1000 Hz, goes to band 18.
constexpr std::uint16_t IsoBandFrequencies[31] = {
    20,  25,   32,   40,   50,   63,   80,   100,  125,  160,  200,  250,   315,   400,   500,  630,
    800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};

struct Crossover {
    std::uint16_t hpfFrequency;
    std::uint8_t hpfFamily;
    std::uint8_t hpfSlope;
    std::uint16_t lpfFrequency;
    std::uint8_t lpfFamily;
    std::uint8_t lpfSlope;
};

struct RecordRow {
    std::uint8_t speakerType;
    Crossover crossover;
    std::uint8_t mix[16];  // inputs 1-16
};

// A row's position is its record number, and rows 0-7 land in outputs 0-7, so reordering them
// moves channels. A missing row would still compile and leave a zeroed row at the end. Row 0 mixes
// inputs 1, 9, 13 and 15 at 100.
constexpr RecordRow Rows[DefaultOutputRecordCount] = {
    {1, {20, 1, 6, 500, 1, 6}, {100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0, 100, 0}},
    {5, {20, 1, 6, 500, 1, 6}, {0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0, 100}},
    {7, {600, 1, 6, 1500, 1, 6}, {100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0, 100, 0}},
    {11, {600, 1, 6, 1500, 1, 6}, {0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0, 100}},
    {21, {2200, 0, 1, 20000, 0, 1}, {100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0, 100, 0}},
    {18, {2200, 0, 1, 20000, 0, 1}, {0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0, 100}},
    {21, {20, 1, 6, 20000, 1, 6}, {0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 100, 0}},
    {24, {20, 1, 6, 20000, 1, 6}, {0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 100}},
    {1, {20, 1, 6, 500, 1, 6}, {0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 100, 0}},
    {5, {20, 1, 6, 500, 1, 6}, {0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 100}},
    {7, {20, 1, 6, 20000, 1, 6}, {50, 50, 0, 0, 0, 0, 0, 0, 50, 50, 0, 0, 100, 100, 100, 100}},
    {11, {20, 0, 2, 150, 0, 2}, {100, 100, 0, 0, 0, 0, 0, 0, 100, 100, 0, 0, 100, 100, 100, 100}},
};

constexpr OutputBlock BuildRecord(const RecordRow& row) {
    OutputBlock block{};
    for (int n = 0; n < 31; ++n) {
        BandRecord& band = block.bands[n];
        band.frequency.set(IsoBandFrequencies[n]);
        band.gain.set(FlatGainField);
        band.qCode.set(DefaultQCode);
        band.slope = 0;
        band.kind = 0;
    }
    block.on = 1;
    block.polarity = 0;
    // 600 x 0.1 - 60 = 0 dB.
    block.level.set(600);
    block.delay.set(0);
    block.eqBypass = 0;
    block.speakerType = row.speakerType;

    block.crossover.hpfFrequency.set(row.crossover.hpfFrequency);
    block.crossover.hpfFamily = row.crossover.hpfFamily;
    block.crossover.hpfSlope = row.crossover.hpfSlope;
    block.crossover.lpfFrequency.set(row.crossover.lpfFrequency);
    block.crossover.lpfFamily = row.crossover.lpfFamily;
    block.crossover.lpfSlope = row.crossover.lpfSlope;

    for (int k = 0; k < 8; ++k) {
        // The 16 mix values are split in two: row 0's mix[12], input 13, lands in mix2[4].
        block.mix1[k] = row.mix[k];
        block.mix2[k] = row.mix[8 + k];
    }

    // 420 x 0.1 - 30 = 12 dBu.
    block.limitThreshold.set(420);
    block.limitAttack.set(20);
    block.limitRelease.set(20);
    block.limiterZero[0] = 0;
    block.limiterZero[1] = 0;

    // Not locked: marker ' ', lock byte 0, five spaces and a zero where the code would go.
    block.lockMarker = UnlockedMark;
    block.lockByte = 0;
    for (int k = 0; k < 5; ++k) block.lockCode[k] = ' ';
    block.lockCode[5] = 0;
    return block;
}

constexpr std::array<OutputBlock, DefaultOutputRecordCount> BuildRecords() {
    std::array<OutputBlock, DefaultOutputRecordCount> records{};
    for (int r = 0; r < DefaultOutputRecordCount; ++r) records[r] = BuildRecord(Rows[r]);
    return records;
}

}  // namespace

// `constinit` makes the build fail unless the table is computed at compile time, so static
// initialisers elsewhere already see it filled.
constinit const std::array<OutputBlock, DefaultOutputRecordCount> DefaultOutputRecords =
    BuildRecords();

const OutputBlock* DefaultOutputRecord(int r) noexcept {
    if (r < 0 || r >= DefaultOutputRecordCount) return nullptr;
    return &DefaultOutputRecords[static_cast<std::size_t>(r)];
}

// Whole blocks are copied, so each output's level, delay and lock bytes are replaced too.
void ApplyDefaultOutputRecords(PresetImage& image) noexcept {
    for (int i = 0; i < OutputBlockCount; ++i) image.outputs[i] = DefaultOutputRecords[i];
}
