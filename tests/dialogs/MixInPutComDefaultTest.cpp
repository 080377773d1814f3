// The input mixer page: the default mix of a speaker position, written into the output record
// (the change scan packs it into the image) and shown on the strips.
#include "controls/skin/BitmapSlider.h"
#include "controls/value/NumEdit.h"
#include "model/ChangeScanFlags.h"
#include "model/DeviceOnline.h"
#include "model/KTV_OutData.h"
#include "model/ParameterImage.h"
#include "model/SendData.h"
#include "tests/dialogs/MixerTestSupport.h"

#include <set>

using namespace mixtest;

namespace {

class DefaultMixTest : public MixerFixture {
protected:
    void SetUp() override {
        MixerFixture::SetUp();
        BuildPage();
        view->clear();
    }
    // Every input's level in the record and on the strips equals the expected one.
    void ExpectMix(int o, const std::array<int, 16>& expected, bool shown) {
        for (int k = 1; k <= 16; ++k) {
            SCOPED_TRACE(k);
            const int i = k - 1;
            EXPECT_EQ(data->GetOutput(o)->GetMixIn(k), expected[i]);
            if (!shown) continue;
            EXPECT_EQ(page->m_editMix[i]->GetValue(), expected[i]);
            EXPECT_EQ(page->m_sliderMix[i]->GetPos(), expected[i]);
            EXPECT_EQ(page->m_sliderIdle[i]->GetPos(), expected[i]);
            EXPECT_EQ(page->m_labelMix[i]->text(), QString::number(expected[i]));
        }
    }
};

// Levels by input for a position: `full` inputs at 100, `half` inputs at 50, the rest 0.
std::array<int, 16> Row(std::set<int> full, std::set<int> half = {}) {
    std::array<int, 16> row{};
    for (int k : full) row[k - 1] = 100;
    for (int k : half) row[k - 1] = 50;
    return row;
}

}  // namespace

TEST_F(DefaultMixTest, EachPositionGetsItsRow) {
    struct Case {
        int type;
        std::array<int, 16> row;
    };
    const Case cases[] = {
        {0, Row({})},
        {1, Row({1, 7})},
        {5, Row({1, 7})},
        {6, Row({1, 7})},
        {7, Row({2, 8})},
        {12, Row({2, 8})},
        {13, Row({3, 7})},
        {15, Row({3, 7})},
        {16, Row({4, 8})},
        {18, Row({4, 8})},
        {19, Row({}, {1, 2, 7, 8})},
        {20, Row({}, {1, 2, 7, 8})},
        {21, Row({}, {1, 2, 7, 8})},
        {22, Row({1, 7})},
        {23, Row({2, 8})},
        {24, Row({1, 2, 7, 8})},
    };
    const PresetImage processor = Image();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        page->ApplyDefaultMix(0, c.type);
        ExpectMix(0, c.row, true);
        EXPECT_EQ(page->m_nMixLevel, c.row);
        EXPECT_EQ(page->m_pCurOutput, data->GetOutput(0));
        // The image is what the processor holds (a read-back under way fills it): the page
        // never writes it.
        EXPECT_TRUE(ImageIs(processor));
    }
    pump();
    EXPECT_TRUE(view->messages.empty()) << "the default mix posts nothing";
}

// Online the default mix marks both mix units and the change scan packs them into the image as it
// sends them. The same position twice marks nothing the second time, while the strips are written
// again; the image keeps what the processor was last known to hold.
TEST_F(DefaultMixTest, SamePositionTwiceMarksNothingButRewritesTheStrips) {
    DeviceOnline = 1;
    CKTV_OutData* out = data->GetOutput(0);
    page->ApplyDefaultMix(0, 24);
    EXPECT_EQ(out->IsMix1Changed(), 1);
    EXPECT_EQ(out->IsMix2Changed(), 1);  // inputs 9-16 went from the start-up 100 to 0
    EXPECT_EQ(ImageLevel(0, 1), 0) << "not in the image before the scan sends it";
    for (int unit : {33, 34}) {
        PresetEdited = 0;  // no "Custom" name write between the units
        std::unique_ptr<CSendData> frame = data->SendNextChange();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->Frame()[9], unit);
    }
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(ImageLevel(0, k), Row({1, 2, 7, 8})[k - 1]) << k;
    EXPECT_EQ(out->IsMix1Changed() + out->IsMix2Changed(), 0);

    SetImageLevel(0, 2, 9);
    SetImageLevel(0, 12, 9);
    const PresetImage processor = Image();
    page->m_editMix[1]->SetValue(3);
    page->ApplyDefaultMix(0, 24);
    EXPECT_EQ(out->IsMix1Changed(), 0);
    EXPECT_EQ(out->IsMix2Changed(), 0);
    ExpectMix(0, Row({1, 2, 7, 8}), true);
    EXPECT_TRUE(ImageIs(processor));
}

// A position for output 5 while output 2 is current: output 5 gets the mix in its record; the
// view's refresh afterwards shows output 2 again and the edits write output 2.
TEST_F(DefaultMixTest, AnotherOutputGetsItsMixAndThePageReturnsToTheCurrentOne) {
    for (int k = 1; k <= 16; ++k) LoadLevel(2, k, k);
    CurrentOutputIndex = 2;
    page->RefreshFromImage();

    const PresetImage processor = Image();
    page->ApplyDefaultMix(5, 16);
    EXPECT_EQ(page->m_pCurOutput, data->GetOutput(5));
    ExpectMix(5, Row({4, 8}), true);
    ASSERT_EQ(page->RefreshFromImage(), 1);
    EXPECT_EQ(page->m_pCurOutput, data->GetOutput(2));
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(page->m_editMix[k - 1]->GetValue(), k);
    for (int k = 1; k <= 16; ++k)
        EXPECT_EQ(data->GetOutput(2)->GetMixIn(k), k) << "output 2 untouched";
    EXPECT_TRUE(ImageIs(processor));
}

// A type above 24 applies the levels the page holds; an output outside 0-7 changes nothing.
TEST_F(DefaultMixTest, UnknownTypeKeepsTheHeldLevelsAndUnknownOutputsAreIgnored) {
    for (int k = 1; k <= 16; ++k) LoadLevel(0, k, 4 * k);
    page->RefreshFromImage();
    page->ApplyDefaultMix(1, 25);
    std::array<int, 16> held{};
    for (int k = 1; k <= 16; ++k) held[k - 1] = 4 * k;
    ExpectMix(1, held, true);

    page->ApplyDefaultMix(3, 200);
    page->ApplyDefaultMix(3, -1);
    ExpectMix(3, held, false);

    CKTV_OutData* current = page->m_pCurOutput;
    for (int o : {-1, 8, 100}) page->ApplyDefaultMix(o, 0);
    EXPECT_EQ(page->m_pCurOutput, current);
    EXPECT_EQ(page->m_nMixLevel, held);
    EXPECT_EQ(page->m_editMix[15]->GetValue(), 64);
}
