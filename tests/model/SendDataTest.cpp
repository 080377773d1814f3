// Send items: cutting a frame into 65-byte HID reports and the end-of-sequence marks.
#include "model/SendData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// A frame whose byte k is (k + 1) & 0xFF, so every byte shows where it came from.
std::vector<std::uint8_t> Counting(int n) {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(n));
    // The value wraps: k = 255 gives 0 and k = 256 gives 1, so a 312-byte frame starts its pattern
    // again from byte 256.
    for (int k = 0; k < n; ++k) frame[k] = static_cast<std::uint8_t>(k + 1);
    return frame;
}

// Every report NextChunk gives for the item until it returns 0.
std::vector<HidReport> AllReports(CSendData& item) {
    // One report object is reused for each call and copied into the list, so bytes a later call
    // failed to rewrite would show up in the comparison.
    std::vector<HidReport> reports;
    HidReport report;
    report.fill(0xEE);  // a stale report: every byte must be rewritten
    while (item.NextChunk(report)) reports.push_back(report);
    return reports;
}

TEST(SendData, ReportsCutAtThe64ByteBoundaries) {
    struct Case {
        int length;
        int reports;
    };
    // The count is the length divided by 64, rounded up: 64 fits one report, 65 needs two, and 312
    // needs five (four full ones and 56 bytes).
    for (const Case c : {Case{1, 1}, Case{16, 1}, Case{24, 1}, Case{63, 1}, Case{64, 1},
                         Case{65, 2}, Case{128, 2}, Case{129, 3}, Case{312, 5}}) {
        SCOPED_TRACE(c.length);
        CSendData item;
        item.SetData(Counting(c.length));
        const auto reports = AllReports(item);
        ASSERT_EQ(static_cast<int>(reports.size()), c.reports);
        // Reassembled, the reports give the frame followed by zero padding only.
        std::vector<std::uint8_t> carried;
        for (const HidReport& r : reports) {
            EXPECT_EQ(r[0], 0) << "report id";
            // Byte 0 is the report id, so only the other 64 bytes of each report belong to the
            // frame.
            carried.insert(carried.end(), r.begin() + 1, r.end());
        }
        const auto frame = Counting(c.length);
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(), carried.begin()));
        // For length 65 the two reports carry 128 bytes, of which the last 63 must be zero.
        EXPECT_TRUE(std::all_of(carried.begin() + c.length, carried.end(),
                                [](std::uint8_t b) { return b == 0; }));
        // The read position counts frame bytes and leaves out the padding: 65 after a 65-byte
        // frame, not 128.
        EXPECT_EQ(item.GetReadPos(), c.length);
    }
}

TEST(SendData, A65ByteFrameEndsWithOneByteAnd63Zeros) {
    CSendData item;
    item.SetData(Counting(65));
    HidReport report;
    ASSERT_EQ(item.NextChunk(report), 1);
    // Position 1 holds the frame's first byte and position 64 its 64th, so the second report
    // begins with value 65.
    EXPECT_EQ(report[1], 1);
    EXPECT_EQ(report[64], 64);
    ASSERT_EQ(item.NextChunk(report), 1);
    EXPECT_EQ(report[0], 0);
    EXPECT_EQ(report[1], 65);
    EXPECT_TRUE(std::all_of(report.begin() + 2, report.end(), [](auto b) { return b == 0; }));
}

TEST(SendData, AfterTheLastReportTheReportIsLeftAloneUntilRewound) {
    CSendData item;
    item.SetData(Counting(70));
    const auto first = AllReports(item);

    HidReport report;
    // No zero padding or frame byte of this 70-byte item equals 0x5A, so a write by the extra call
    // would show.
    report.fill(0x5A);
    EXPECT_EQ(item.NextChunk(report), 0);
    EXPECT_TRUE(std::all_of(report.begin(), report.end(), [](auto b) { return b == 0x5A; }));

    // Rewinding moves only the read position: the frame is kept, and the same two reports come out
    // again.
    item.Rewind();
    EXPECT_EQ(item.GetReadPos(), 0);
    EXPECT_EQ(AllReports(item), first);
}

TEST(SendData, AnEmptyItemGivesNoReport) {
    CSendData item;
    EXPECT_EQ(item.GetData(), nullptr);
    EXPECT_EQ(item.GetLength(), 0);
    HidReport report{};
    // A mark in an otherwise zero report: padding written for an empty item would wipe it out.
    report[3] = 7;
    EXPECT_EQ(item.NextChunk(report), 0);
    EXPECT_EQ(report[3], 7);
}

TEST(SendData, NewItemsStartClearedExceptPending) {
    CSendData item;
    EXPECT_EQ(item.GetAttempts(), 0);
    EXPECT_EQ(item.IsBulk(), 0);
    EXPECT_EQ(item.GetProgressPos(), 0);
    EXPECT_EQ(item.GetCommandCode(), 0);
    EXPECT_EQ(item.GetBlockEnd(), 0);
    EXPECT_EQ(item.IsLongWait(), 0);
    EXPECT_EQ(item.IsResend(), 0);
    EXPECT_EQ(item.GetSkipReply(), 0);
    EXPECT_EQ(item.GetRetryWindow(), 0);
    // A new item is still waiting to be handled, so this flag starts at 1 where the others start
    // at 0.
    EXPECT_EQ(item.IsPending(1), 1);
}

// Without a link type the end marks count only once the whole frame has been cut; with one they
// are reported as stored.
TEST(SendData, EndMarksWaitForTheLastReportOnlyWithoutALinkType) {
    CSendData item;
    // 100 bytes need two reports (64 and 36), which leaves a state between them where the marks
    // are stored but not yet in force.
    item.SetData(Counting(100));
    item.SetReadEnd(1);
    item.SetWriteEnd(1);
    EXPECT_EQ(item.GetReadEnd(0), 0);
    EXPECT_EQ(item.GetWriteEnd(0), 0);
    EXPECT_EQ(item.IsPending(0), 1);
    EXPECT_EQ(item.GetReadEnd(1), 1);
    EXPECT_EQ(item.GetWriteEnd(2), 1);

    HidReport report;
    item.NextChunk(report);
    EXPECT_EQ(item.GetReadEnd(0), 0);
    item.NextChunk(report);
    EXPECT_EQ(item.GetReadEnd(0), 1);
    EXPECT_EQ(item.GetWriteEnd(0), 1);
    // Without a link type, cutting the last report is enough to end the pending state; SetPending
    // has not been called yet.
    EXPECT_EQ(item.IsPending(0), 0);

    // With a link type the stored flag decides, so it has to be cleared explicitly.
    item.SetPending(0);
    EXPECT_EQ(item.IsPending(2), 0);
}

TEST(SendData, NewFrameStartsFromItsFirstByte) {
    CSendData item;
    item.SetData(Counting(80));
    HidReport report;
    item.NextChunk(report);
    // Replaces the frame while 16 bytes of the old one are still uncut; neither they nor the old
    // position may carry over.
    item.SetData(Counting(10));
    EXPECT_EQ(item.GetLength(), 10);
    EXPECT_EQ(item.GetReadPos(), 0);
    ASSERT_EQ(item.NextChunk(report), 1);
    EXPECT_EQ(report[1], 1);
    // The first padding byte after ten frame bytes. The earlier report left 11 here, so zero shows
    // that it was rewritten.
    EXPECT_EQ(report[11], 0);
}

}  // namespace
