// The level lamp: segments lit by the packed level byte, the layout of twelve segments in
// thirteenths, painting only when a segment changed, and clearing.
#include "controls/skin/SLamp.h"

#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;
using namespace skintest;

namespace {

class LampTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = std::make_unique<RecordingParent>(200, 60);
        lamp = new CSLamp(parent.get());
        lamp->setCtrlId(4800);
        lamp->setGeometry(10, 10, 130, 12);
        lamp->InitLayout();
        showAndSettle(parent.get());
    }

    std::string lit() const {
        std::string s;
        for (int i = 0; i < CSLamp::SegmentCount; ++i) s += lamp->IsLit(i) ? '#' : '.';
        return s;
    }

    std::unique_ptr<RecordingParent> parent;
    CSLamp* lamp = nullptr;
};

}  // namespace

TEST_F(LampTest, LevelByteLightsGreenCountAndWarningBits) {
    EXPECT_EQ(lit(), "############") << "all on at construction";
    struct Step {
        std::uint8_t level;
        const char* segments;
    } steps[] = {
        {0x45, "#####....#.."},  // five green and amber
        {0x05, "#####......."},  // only the amber segment goes off
        {0x0C, "#####......."},  // 12: the green part stays, no warning bits
        {0x3C, "#####.....##"},  // 12 with orange and red: only the warnings change
        {0x09, "#########..."}, {0x80, "............"},  // bit 0x80 means nothing; 0 green
        {0x7F, ".........###"},                          // 15 keeps the green part
        {0x70, ".........###"},
    };
    for (const Step& s : steps) {
        lamp->SetLevel(s.level);
        EXPECT_EQ(lit(), s.segments) << std::hex << int(s.level);
    }
}

TEST_F(LampTest, SegmentsAreAThirteenthWideWithOnePixelGaps) {
    EXPECT_EQ(lamp->SegmentWidth(), 10);
    EXPECT_EQ(lamp->SegmentHeight(), 12);
    EXPECT_EQ(lamp->SegmentRect(0), CRect(0, 1, 10, 12));
    EXPECT_EQ(lamp->SegmentRect(11).right, 131) << "one pixel beyond the client area";

    lamp->SetLevel(0x52);  // two green, amber, red
    const QImage image = snap(lamp);
    EXPECT_EQ(px(image, 5, 0), CSLamp::BackColor) << "the top row of a segment is left out";
    EXPECT_EQ(px(image, 5, 6), CSLamp::GreenColor);
    EXPECT_EQ(px(image, 10, 6), CSLamp::BackColor) << "gap";
    EXPECT_EQ(px(image, 11 + 5, 6), CSLamp::GreenColor);
    EXPECT_EQ(px(image, 22 + 5, 6), CSLamp::UnlitColor);
    EXPECT_EQ(px(image, 9 * 11 + 5, 6), CSLamp::AmberColor);
    EXPECT_EQ(px(image, 10 * 11 + 5, 6), CSLamp::UnlitColor);
    EXPECT_EQ(px(image, 11 * 11 + 5, 6), CSLamp::RedColor);
    EXPECT_EQ(px(image, 129, 6), CSLamp::RedColor) << "the last segment runs to the edge";
    lamp->SetLevel(0x20);
    EXPECT_EQ(px(snap(lamp), 10 * 11 + 5, 6), CSLamp::OrangeColor);
}

TEST_F(LampTest, TheSameLevelTwicePaintsOnce) {
    PaintCounter paints(lamp);
    lamp->SetLevel(0x45);
    EXPECT_EQ(paints.count, 1) << "the first level always paints";
    lamp->SetLevel(0x45);
    EXPECT_EQ(paints.count, 1);
    lamp->SetLevel(0x4F);  // 15 keeps the green part: the same segments
    EXPECT_EQ(paints.count, 1);
    lamp->SetLevel(0x46);
    EXPECT_EQ(paints.count, 2);
}

TEST_F(LampTest, ClearTurnsEverythingOffAndPaints) {
    lamp->SetLevel(0x79);
    PaintCounter paints(lamp);
    lamp->Clear();
    EXPECT_EQ(paints.count, 1);
    EXPECT_EQ(lit(), "............");
    EXPECT_EQ(countNear(snap(lamp), lamp->rect(), CSLamp::GreenColor), 0);
    // The repaint flag stays set after a clear: the next level paints even if it is all off.
    const int before = paints.count;
    lamp->SetLevel(0x00);
    EXPECT_EQ(paints.count, before + 1);
    lamp->SetLevel(0x00);
    EXPECT_EQ(paints.count, before + 1);
}

TEST(LampLayout, APaintBeforeTheLayoutShowsOnlyTheBackground) {
    RecordingParent parent(100, 40);
    CSLamp lamp(&parent);
    lamp.setGeometry(0, 0, 65, 10);
    const QImage image = snap(&lamp);
    EXPECT_EQ(countNear(image, image.rect(), CSLamp::BackColor), 65 * 10);
    lamp.InitLayout();
    EXPECT_EQ(lamp.SegmentWidth(), 5);
}
