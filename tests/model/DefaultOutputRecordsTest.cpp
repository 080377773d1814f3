// The twelve default output records, byte for byte, and their application to an image.
#include "model/DefaultOutputRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the built-in output records against bytes built independently of the block structs. A Row
// holds only what differs between records, and Expected expands it to a full 296-byte block with
// the values all records share. One test compares each record with its row, the other applies the
// records to an image and checks that the bytes before the outputs stay as they were.
struct Row {
    std::uint8_t type;
    std::uint16_t hpf;
    std::uint8_t hpfFamily, hpfSlope;
    std::uint16_t lpf;
    std::uint8_t lpfFamily, lpfSlope;
    std::uint8_t unit33[8];
    std::uint8_t unit34[8];
};

// The table of the default records as the product defines it.
const Row Rows[12] = {
    {1, 20, 1, 6, 500, 1, 6, {100, 0, 0, 0, 0, 0, 0, 0}, {100, 0, 0, 0, 100, 0, 100, 0}},
    {5, 20, 1, 6, 500, 1, 6, {0, 100, 0, 0, 0, 0, 0, 0}, {0, 100, 0, 0, 0, 100, 0, 100}},
    {7, 600, 1, 6, 1500, 1, 6, {100, 0, 0, 0, 0, 0, 0, 0}, {100, 0, 0, 0, 100, 0, 100, 0}},
    {11, 600, 1, 6, 1500, 1, 6, {0, 100, 0, 0, 0, 0, 0, 0}, {0, 100, 0, 0, 0, 100, 0, 100}},
    {21, 2200, 0, 1, 20000, 0, 1, {100, 0, 0, 0, 0, 0, 0, 0}, {100, 0, 0, 0, 100, 0, 100, 0}},
    {18, 2200, 0, 1, 20000, 0, 1, {0, 100, 0, 0, 0, 0, 0, 0}, {0, 100, 0, 0, 0, 100, 0, 100}},
    {21, 20, 1, 6, 20000, 1, 6, {0, 0, 100, 0, 0, 0, 0, 0}, {0, 0, 100, 0, 100, 0, 100, 0}},
    {24, 20, 1, 6, 20000, 1, 6, {0, 0, 0, 100, 0, 0, 0, 0}, {0, 0, 0, 100, 0, 100, 0, 100}},
    {1, 20, 1, 6, 500, 1, 6, {0, 0, 100, 0, 0, 0, 0, 0}, {0, 0, 100, 0, 100, 0, 100, 0}},
    {5, 20, 1, 6, 500, 1, 6, {0, 0, 0, 100, 0, 0, 0, 0}, {0, 0, 0, 100, 0, 100, 0, 100}},
    {7, 20, 1, 6, 20000, 1, 6, {50, 50, 0, 0, 0, 0, 0, 0}, {50, 50, 0, 0, 100, 100, 100, 100}},
    {11, 20, 0, 2, 150, 0, 2, {100, 100, 0, 0, 0, 0, 0, 0}, {100, 100, 0, 0, 100, 100, 100, 100}},
};

// The 31 third-octave centre frequencies from 20 Hz to 20 kHz; the index is the band index within
// an output.
const int Iso[31] = {20,   25,   32,   40,   50,   63,    80,    100,   125,  160,  200,
                     250,  315,  400,  500,  630,  800,   1000,  1250,  1600, 2000, 2500,
                     3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};

// Starts from zeros, so each byte not assigned below must be zero in the record too, such as the
// delay at 252 and the last two bytes of each band.
Bytes Expected(const Row& row) {
    Bytes b(296, 0);
    // Stores the low byte first by hand, without the structs' setters, so a byte order mistake
    // there cannot cancel out: 20000 becomes 20 4E.
    auto u16 = [&](std::size_t at, int v) {
        b[at] = static_cast<std::uint8_t>(v & 0xFF);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    for (int n = 0; n < 31; ++n) {
        u16(8 * n, Iso[n]);
        u16(8 * n + 2, 600);
        u16(8 * n + 4, 52);
    }
    b[248] = 1;     // on
    u16(250, 600);  // level 0 dB
    b[255] = row.type;
    u16(256, row.hpf);
    b[258] = row.hpfFamily;
    b[259] = row.hpfSlope;
    u16(260, row.lpf);
    b[262] = row.lpfFamily;
    b[263] = row.lpfSlope;
    // Unit 33 starts at 33 * 8 = 264 and unit 34 at 272, so the two arrays fill bytes 264 to 279.
    for (int k = 0; k < 8; ++k) {
        b[264 + k] = row.unit33[k];
        b[272 + k] = row.unit34[k];
    }
    u16(280, 420);
    u16(282, 20);
    u16(284, 20);
    // Unit 36 as marker, lock byte and six code bytes. The last code byte is 0 here.
    const std::uint8_t lock[8] = {32, 0, 32, 32, 32, 32, 32, 0};
    std::memcpy(&b[288], lock, 8);
    return b;
}

}  // namespace

TEST(DefaultOutputRecords, EveryRecordByteForByte) {
    // The row index follows the record index, so the order of Rows is part of the check. The null
    // check is fatal because the record is dereferenced right after it.
    for (int r = 0; r < DefaultOutputRecordCount; ++r) {
        const OutputBlock* record = DefaultOutputRecord(r);
        ASSERT_NE(record, nullptr);
        auto bytes = RecordBytes(*record);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), Expected(Rows[r])) << "record " << r;
    }
    EXPECT_EQ(DefaultOutputRecord(-1), nullptr);
    EXPECT_EQ(DefaultOutputRecord(12), nullptr);
}

TEST(DefaultOutputRecords, ApplyReplacesExactlyTheEightOutputs) {
    auto image = std::make_unique<PresetImage>();
    // A non-zero fill makes a byte that was left alone differ from one that was written as zero.
    std::memset(image.get(), 0x3C, sizeof(PresetImage));
    ApplyDefaultOutputRecords(*image);
    const auto bytes = RecordBytes(*image);
    for (std::size_t i = 0; i < 1448; ++i) ASSERT_EQ(bytes[i], 0x3C) << "byte " << i;
    // Only the first eight of the twelve records are applied, record j to output j. With the 1448
    // bytes checked above, these blocks cover the whole image.
    for (int j = 0; j < 8; ++j) {
        const auto out = RecordBytes(image->outputs[j]);
        EXPECT_EQ(Bytes(out.begin(), out.end()), Expected(Rows[j])) << "output " << j;
    }
    // Bands 10-31 are set by the records (they are zero after start).
    EXPECT_EQ(image->outputs[2].bands[9].frequency.get(), 160);
    // Band index 30 is the last one, and index 9 above is the tenth entry of the frequency list,
    // 160 Hz.
    EXPECT_EQ(image->outputs[2].bands[30].frequency.get(), 20000);
}
