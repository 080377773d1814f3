// Reading firmware image files: the two layouts, the tags, the sizes, the check byte and the
// block count, and every kind of file that is not an image.
#include "tests/link/FirmwareTestSupport.h"

#include "link/FirmwareImage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace firmwaretest;

namespace {

// Builds image files in memory, runs them through CFirmwareImage and compares the parts, counts,
// check byte and status that come out. GoodCases supplies the accepted files and
// RefusesWhatIsNotAnImage the rejected ones; the Bytes helper is deterministic, so an expected
// part can be rebuilt from its length and seed. Sizes are given relative to kTagAt, the offset of
// the controller tag in a full file, because the limits of both layouts meet there. The last test
// goes through real files in a temporary directory.
constexpr std::size_t kTagAt = CFirmwareImage::ControllerTagOffset;

// controllerPart is the expected content without its tag. It is empty both for a file that ends
// before the controller tag and for one that ends right after it; controller tells the two apart.
struct GoodCase {
    const char* name;
    std::vector<std::uint8_t> file;
    bool processor;
    bool controller;
    std::vector<std::uint8_t> controllerPart;
    int blockCount;
};

// A full file counts (controller bytes + 4) / 48 + 5957 blocks, rounded down; a controller-only
// file leaves out the 5957. So 4 bytes add 8 / 48 = 0, 44 add 48 / 48 = 1, and 52 still add 1. The
// largest controller-only part, kTagAt - 5 bytes, makes a file of kTagAt - 1 with its tag.
std::vector<GoodCase> GoodCases() {
    const auto controller = [](std::size_t m) { return Bytes(m, 0x70); };
    return {
        {"full, 52-byte controller part", FullImage(ProcessorPart(), controller(52)), true, true,
         controller(52), (52 + 4) / 48 + 5957},
        {"full, 4-byte controller part", FullImage(ProcessorPart(), controller(4)), true, true,
         controller(4), 5957},
        {"full, 44-byte controller part", FullImage(ProcessorPart(), controller(44)), true, true,
         controller(44), 5958},
        {"full, empty controller part", FullImage(ProcessorPart(), {}), true, true, {}, 5957},
        {"processor only", FullImage(ProcessorPart(), {}, true), true, false, {}, 5957},
        {"controller only, 4 bytes", ControllerImage(controller(4)), false, true, controller(4),
         8 / 48},
        {"controller only, 100 bytes", ControllerImage(controller(100)), false, true,
         controller(100), 104 / 48},
        {"controller only, largest", ControllerImage(controller(kTagAt - 5)), false, true,
         controller(kTagAt - 5), static_cast<int>((kTagAt - 1) / 48)},
    };
}

TEST(FirmwareImage, ReadsBothLayouts) {
    for (const GoodCase& c : GoodCases()) {
        SCOPED_TRACE(c.name);
        CFirmwareImage image;
        ASSERT_TRUE(image.Parse(c.file));
        EXPECT_TRUE(image.ok());
        EXPECT_EQ(image.HasProcessorPart(), c.processor);
        EXPECT_EQ(image.HasControllerPart(), c.controller);
        // The processor part lies between the 4-byte tag and the one unused byte before kTagAt, so
        // the slice drops both.
        if (c.processor)
            EXPECT_EQ(image.ProcessorPart(),
                      std::vector<std::uint8_t>(c.file.begin() + 4, c.file.begin() + kTagAt - 1));
        else
            EXPECT_TRUE(image.ProcessorPart().empty());
        EXPECT_EQ(image.ControllerPart(), c.controllerPart);
        EXPECT_EQ(image.BlockCount(), c.blockCount);
        // The total is 6 above the block count, so the 4-byte controller-only file, with 0 blocks,
        // still totals 6.
        EXPECT_EQ(image.BlockTotal(), c.blockCount + 6);
        EXPECT_EQ(image.CheckByte(), CFirmwareImage::ComputeCheckByte(c.controllerPart));
    }
}

// Bytes from index 4 on are XORed into the seed 0x12. In the fourth case 0x01 ^ 0x02 ^ 0x04 ^ 0x08
// = 0x0F, giving 0x1D; in the last the two 0xA5 cancel and leave the seed.
TEST(FirmwareImage, CheckByteIsSeedXorControllerBytesAfterTheStart) {
    struct Case {
        std::vector<std::uint8_t> part;
        std::uint8_t check;
    };
    const Case cases[] = {
        {{}, 0x12},
        {{1, 2, 3, 4}, 0x12},  // the start bytes do not count
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x12}, 0x00},
        {{9, 9, 9, 9, 0x01, 0x02, 0x04, 0x08}, 0x12 ^ 0x0F},
        {{0, 0, 0, 0, 0xA5, 0xA5}, 0x12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CFirmwareImage::ComputeCheckByte(c.part), c.check);
        // Parse refuses a controller-only file whose part is under 4 bytes, so the empty part is
        // checked through the static function alone.
        if (c.part.size() >= 4) {
            CFirmwareImage image;
            ASSERT_TRUE(image.Parse(ControllerImage(c.part)));
            EXPECT_EQ(image.CheckByte(), c.check);
        }
    }
}

// The truncated files sit close to the limits. A processor-only file needs kTagAt bytes, so kTagAt
// - 1 is refused. After a processor part, a controller tag with nothing behind it is accepted in
// ReadsBothLayouts, while 1 or 3 bytes behind it are refused here.
TEST(FirmwareImage, RefusesWhatIsNotAnImage) {
    const std::vector<std::uint8_t> full = FullImage(ProcessorPart(), Bytes(60, 1));
    const auto withTagAt = [&](std::size_t at, const char* tag) {
        std::vector<std::uint8_t> f = full;
        std::memcpy(f.data() + at, tag, 4);
        return f;
    };
    const auto truncated = [&](std::size_t size) {
        return std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<long>(size));
    };
    std::vector<std::uint8_t> bigController = ControllerImage(Bytes(kTagAt, 2));
    std::vector<std::uint8_t> oversized =
        FullImage(ProcessorPart(), Bytes(CFirmwareImage::MaxControllerPartSize + 1, 4));

    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
    } cases[] = {
        {"empty file", {}},
        {"three bytes", {'W', 'M', 'C'}},
        {"controller tag alone", ControllerImage({})},
        {"controller part of 3 bytes", ControllerImage({1, 2, 3})},
        {"lower-case controller tag", withTagAt(0, "wmcu")},
        {"processor tag in a short file", truncated(kTagAt - 1)},
        {"processor tag missing", withTagAt(0, "WDSQ")},
        {"controller tag where the processor tag belongs", withTagAt(0, "WMCU")},
        {"controller tag cut off", truncated(kTagAt + 2)},
        {"controller tag wrong", withTagAt(kTagAt, "WMCV")},
        {"controller part of 1 byte", truncated(kTagAt + 5)},
        {"controller part of 3 bytes after the processor", truncated(kTagAt + 7)},
        {"controller-only file too long for its layout", bigController},
        {"oversized", oversized},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFirmwareImage image;
        // An image read before is forgotten, whatever the refused file held.
        ASSERT_TRUE(image.Parse(ControllerImage(Bytes(8, 5))));
        EXPECT_FALSE(image.Parse(c.file));
        EXPECT_EQ(image.status(), CFirmwareImage::Status::Refused);
        EXPECT_FALSE(image.refusal().isEmpty());
        EXPECT_FALSE(image.HasProcessorPart());
        EXPECT_FALSE(image.HasControllerPart());
        EXPECT_TRUE(image.ProcessorPart().empty());
        EXPECT_TRUE(image.ControllerPart().empty());
        EXPECT_EQ(image.BlockTotal(), 0);
    }
}

// In the 5-byte file the tag fills offsets 1 to 4. Offset 2 leaves only 3 bytes, 5 is the end
// itself and 99 lies beyond it, so the answer must be 0 without comparing bytes outside the span.
TEST(FirmwareImage, TagTestsNeverReadPastTheEnd) {
    const std::vector<std::uint8_t> file = {'x', 'W', 'M', 'C', 'U'};
    EXPECT_EQ(CFirmwareImage::IsControllerTag(file, 1), 1);
    EXPECT_EQ(CFirmwareImage::IsControllerTag(file, 2), 0);
    EXPECT_EQ(CFirmwareImage::IsControllerTag(file, 5), 0);
    EXPECT_EQ(CFirmwareImage::IsControllerTag(file, 99), 0);
    EXPECT_EQ(CFirmwareImage::IsProcessorTag(std::span<const std::uint8_t>{}, 0), 0);
    const std::vector<std::uint8_t> dsp = {'W', 'D', 'S', 'P'};
    EXPECT_EQ(CFirmwareImage::IsProcessorTag(dsp, 0), 1);
    EXPECT_EQ(CFirmwareImage::IsControllerTag(dsp, 0), 0);
}

TEST(FirmwareImage, ReadsFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& name, const std::vector<std::uint8_t>& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    };

    CFirmwareImage image;
    const auto part = Bytes(70, 9);
    EXPECT_TRUE(image.ReadFile(write("mcu.bin", ControllerImage(part))));
    EXPECT_EQ(image.ControllerPart(), part);

    // A failed open has its own status, apart from Refused, and still drops the part read from
    // mcu.bin.
    EXPECT_FALSE(image.ReadFile(dir.filePath("missing.bin")));
    EXPECT_EQ(image.status(), CFirmwareImage::Status::CannotOpen);
    EXPECT_FALSE(image.HasControllerPart());

    // Refused by its size alone.
    EXPECT_FALSE(image.ReadFile(
        write("big.bin", std::vector<std::uint8_t>(CFirmwareImage::MaxFileSize + 1, 'W'))));
    EXPECT_EQ(image.status(), CFirmwareImage::Status::Refused);

    EXPECT_FALSE(image.ReadFile(write("short.bin", {'W', 'M', 'C', 'U', 1})));
    EXPECT_EQ(image.status(), CFirmwareImage::Status::Refused);
}

}  // namespace
