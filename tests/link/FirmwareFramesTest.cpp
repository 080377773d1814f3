// The firmware frames of an image: their order, layout, payloads and progress positions, and
// how many are built per call.
#include "tests/link/FirmwareTestSupport.h"

#include "link/FirmwareFrames.h"
#include "model/DeviceFrame.h"

#include <gtest/gtest.h>

using namespace firmwaretest;

namespace {

// Builds the complete frame sequence for small made-up images and checks codes, payloads, progress
// positions and the number of building calls. An image is loaded into the frame builder, which
// puts its frames into the engine's queue a few at a time, and BuildAll gathers them in order. The
// handshake 0xFF and 0x36 come first, then the processor part as 0x3A and addressed 0x3B chunks,
// then the controller part as 0x37 and 0x38 chunks, with 0x39 at the end. A part the image lacks
// is left out of the sequence.
std::vector<int> Codes(const std::vector<BuiltFrame>& frames) {
    std::vector<int> codes;
    for (const BuiltFrame& f : frames) codes.push_back(f.code);
    return codes;
}

class FirmwareFrames : public ::testing::Test {
protected:
    // The parsed image is destroyed on return while the tests build frames afterwards, so the
    // builder has to hold on to whatever it needs from it. A failed ASSERT here leaves only this
    // helper; the calling test runs on.
    void Load(const std::vector<std::uint8_t>& file) {
        CFirmwareImage image;
        ASSERT_TRUE(image.Parse(file));
        frames.Load(image);
    }

    LinkStateGuard guard;
    CKTVCommand engine;
    // Takes the engine in its initialiser, so it must stay declared after it; members are built in
    // this order and destroyed in reverse.
    CFirmwareFrames frames{engine};
    std::vector<int> ranges;  // what the progress window's bar was given
};

TEST_F(FirmwareFrames, EveryFrameIsAFirmwareWriteOfBlockNine) {
    Load(ControllerImage(Bytes(60, 1)));
    for (const BuiltFrame& f : BuildAll(frames, engine)) {
        SCOPED_TRACE(f.code);
        const std::vector<std::uint8_t>& b = f.frame;
        ASSERT_GE(b.size(), 16u);
        const std::uint8_t header[] = {0x89, 0x89, 0x89, 0xEE, 0xA1, 1, 0, 9};
        EXPECT_TRUE(std::equal(std::begin(header), std::end(header), b.begin()));
        EXPECT_EQ(b[8], f.code);
        EXPECT_EQ(b[9], 0);   // unit
        EXPECT_EQ(b[10], 0);  // link flag: nothing of an earlier frame is left there
        EXPECT_EQ(b[11], 0);
        // Every frame carries 16 bytes besides its payload, the check byte and the closing 0xAA
        // among them, so a full 48-byte payload makes a 64-byte frame.
        EXPECT_EQ(b.size(), 16u + f.Payload().size());
        EXPECT_EQ(b.back(), 0xAA);
        EXPECT_EQ(b[b.size() - 2], FrameCheckByte(b));
    }
}

TEST_F(FirmwareFrames, ControllerOnlyImageOfFourBytes) {
    frames.SetProgressWindowRangeHook([this](int upper) { ranges.push_back(upper); });
    Load(ControllerImage({0xA1, 0xB2, 0xC3, 0xD4}));
    int calls = 0;
    const std::vector<BuiltFrame> built = BuildAll(frames, engine, &calls);
    ASSERT_EQ(Codes(built), (std::vector<int>{0xFF, 0x36, 0x37, 0x38, 0x39}));
    EXPECT_EQ(calls, 2);  // the handshake, then everything else at once

    // Each length is 16 plus the payload: 48, 16, 4, 48 and 1 bytes.
    const int lengths[] = {64, 32, 20, 64, 17};
    const int positions[] = {0, 1, 2, 3, 3};
    for (std::size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(built[i].frame.size(), static_cast<std::size_t>(lengths[i])) << i;
        EXPECT_EQ(built[i].pos, positions[i]) << i;
    }
    std::vector<std::uint8_t> handshake(48);
    for (std::size_t i = 0; i < 48; ++i) handshake[i] = i % 2 ? 0x11 : 0x43;
    EXPECT_EQ(built[0].Payload(), handshake);
    EXPECT_EQ(built[1].Payload(), std::vector<std::uint8_t>(16, 0));
    EXPECT_EQ(built[2].Payload(), (std::vector<std::uint8_t>{0xA1, 0xB2, 0xC3, 0xD4}));
    // All four image bytes already went out in the 0x37 frame, yet one 0x38 chunk is still sent,
    // made of padding alone.
    EXPECT_EQ(built[3].Payload(), std::vector<std::uint8_t>(48, 0xFF));
    EXPECT_EQ(built[4].Payload(), std::vector<std::uint8_t>{0x12});
    // The bar is given its upper end once, and 3 equals the highest position in the sequence.
    EXPECT_EQ(ranges, std::vector<int>{3});
}

TEST_F(FirmwareFrames, ControllerChunksGoOneCallEachAndTheLastIsPaddedWithFF) {
    // 105 bytes: 4 go into 0x37, and the other 101 fill two chunks of 48 and leave 5 for a third.
    const std::vector<std::uint8_t> part = Bytes(4 + 48 + 48 + 5, 0x21);
    Load(ControllerImage(part));
    int calls = 0;
    const std::vector<BuiltFrame> built = BuildAll(frames, engine, &calls);
    ASSERT_EQ(Codes(built), (std::vector<int>{0xFF, 0x36, 0x37, 0x38, 0x38, 0x38, 0x39}));
    // The handshake takes one call, 0x36, 0x37 and the first chunk share the second, the middle
    // chunk has the third, and the last chunk and 0x39 share the fourth.
    EXPECT_EQ(calls, 4);
    std::vector<std::uint8_t> sent = built[2].Payload();
    for (int i = 3; i <= 5; ++i) {
        const auto payload = built[static_cast<std::size_t>(i)].Payload();
        ASSERT_EQ(payload.size(), 48u);
        sent.insert(sent.end(), payload.begin(), payload.end());
    }
    std::vector<std::uint8_t> expected = part;
    // 4 + 144 = 148 bytes are sent for the 105 of the part, so 43 bytes of 0xFF follow the data.
    expected.resize(4 + 3 * 48, 0xFF);
    EXPECT_EQ(sent, expected);
    // The check byte covers the 105 bytes of the part, not the padding sent after them.
    EXPECT_EQ(built.back().Payload(),
              std::vector<std::uint8_t>{CFirmwareImage::ComputeCheckByte(part)});
    // Positions count the items of each call; the end frame shares the last chunk's.
    EXPECT_EQ(built[3].pos, 3);
    EXPECT_EQ(built[4].pos, 1);
    EXPECT_EQ(built[5].pos, 1);
    EXPECT_EQ(built[6].pos, 1);
}

TEST_F(FirmwareFrames, FullImageSendsTheProcessorPartByAddressThenTheController) {
    frames.SetProgressWindowRangeHook([this](int upper) { ranges.push_back(upper); });
    const std::vector<std::uint8_t> processor = ProcessorPart(7);
    // 54 bytes: 4 for 0x37, then 48 and 2, which gives the two 0x38 chunks.
    const std::vector<std::uint8_t> controller = Bytes(4 + 50, 0x44);
    Load(FullImage(processor, controller));
    int calls = 0;
    const std::vector<BuiltFrame> built = BuildAll(frames, engine, &calls);

    // Handshake, 0x36, 0x3A, 5958 chunks, 0x37, two 0x38, 0x39; no second 0x36.
    ASSERT_EQ(built.size(), 3u + 5958u + 4u);
    EXPECT_EQ(Codes({built.begin(), built.begin() + 3}), (std::vector<int>{0xFF, 0x36, 0x3A}));
    EXPECT_EQ(Codes({built.end() - 4, built.end()}), (std::vector<int>{0x37, 0x38, 0x38, 0x39}));
    EXPECT_EQ(calls, 1 + 5958 + 2);
    EXPECT_EQ(built[1].pos, 1);
    EXPECT_EQ(built[2].pos, 2);
    EXPECT_EQ(built[3].pos, 3);

    // The last chunk starts at 5957 * 44 = 262108 and holds 44 bytes, 9 more than the part has
    // left; the spare room takes them. The 0xEE fill makes a range that was never written show up
    // in the final comparison.
    std::vector<std::uint8_t> written(processor.size() + 64, 0xEE);
    std::uint32_t expectedAddress = 0;
    for (std::size_t i = 3; i < 3 + 5958; ++i) {
        ASSERT_EQ(built[i].code, 0x3B);
        const std::vector<std::uint8_t> p = built[i].Payload();
        ASSERT_EQ(p.size(), 48u);
        // The first four payload bytes are the target offset, lowest byte first, which leaves 44
        // of the 48 for data.
        const std::uint32_t address = p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24);
        // Must stop the test on a mismatch, because the copy below uses the address as an index
        // into the buffer.
        ASSERT_EQ(address, expectedAddress);
        std::copy(p.begin() + 4, p.end(), written.begin() + address);
        expectedAddress += 44;
    }
    // The last chunk carries 35 bytes and 9 zeros.
    const std::vector<std::uint8_t> last = built[3 + 5957].Payload();
    EXPECT_TRUE(std::equal(processor.end() - 35, processor.end(), last.begin() + 4));
    EXPECT_EQ(std::vector<std::uint8_t>(last.end() - 9, last.end()),
              std::vector<std::uint8_t>(9, 0));
    EXPECT_TRUE(std::equal(processor.begin(), processor.end(), written.begin()));

    EXPECT_EQ(built[built.size() - 4].Payload(),
              std::vector<std::uint8_t>(controller.begin(), controller.begin() + 4));
    EXPECT_EQ(built.back().Payload(),
              std::vector<std::uint8_t>{CFirmwareImage::ComputeCheckByte(controller)});
    EXPECT_EQ(ranges.size(), 1u);
}

TEST_F(FirmwareFrames, ProcessorOnlyImagesEndWithTheLastChunk) {
    for (bool emptyControllerPart : {false, true}) {
        SCOPED_TRACE(emptyControllerPart ? "empty controller part" : "processor only");
        Load(FullImage(ProcessorPart(), {}, !emptyControllerPart));
        const std::vector<BuiltFrame> built = BuildAll(frames, engine);
        // Handshake, 0x36, 0x3A, the chunks and 0x39; neither 0x37 nor 0x38 appears, whether the
        // controller part is absent or just empty.
        ASSERT_EQ(built.size(), 3u + 5958u + 1u);
        const BuiltFrame& chunk = built[built.size() - 2];
        const BuiltFrame& end = built.back();
        EXPECT_EQ(chunk.code, 0x3B);
        EXPECT_EQ(end.code, 0x39);
        // The end frame keeps its one-byte payload without controller data, with the same value as
        // for the four-byte controller image.
        EXPECT_EQ(end.Payload(), std::vector<std::uint8_t>{0x12});
        EXPECT_EQ(end.pos, chunk.pos);
    }
}

TEST_F(FirmwareFrames, NothingIsBuiltWithoutAnImage) {
    frames.NextFirmwareFrame();
    EXPECT_EQ(engine.GetCount(), 0);
    Load(ControllerImage(Bytes(20, 3)));
    // Clear has to drop an image that was loaded but not yet started, so the next call queues
    // nothing.
    frames.Clear();
    frames.NextFirmwareFrame();
    EXPECT_EQ(engine.GetCount(), 0);
    EXPECT_EQ(frames.HasControllerPart(), 0);
}

TEST_F(FirmwareFrames, ReadingAnImageStartsOverWithTheHandshake) {
    Load(ControllerImage(Bytes(200, 3)));
    // Two calls stop in the middle of the first image: its 196 bytes after 0x37 need five chunks,
    // and only one has been built.
    frames.NextFirmwareFrame();
    frames.NextFirmwareFrame();
    // Empties the queue, so that frames of the first image are not counted with those of the
    // second.
    TakeQueued(engine);
    Load(ControllerImage(Bytes(8, 3)));
    EXPECT_EQ(frames.HandshakeFrameDue(), 1);
    EXPECT_EQ(Codes(BuildAll(frames, engine)), (std::vector<int>{0xFF, 0x36, 0x37, 0x38, 0x39}));
}

}  // namespace
