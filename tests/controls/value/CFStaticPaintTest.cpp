// The response graph's plot: layout and grid, the scales, the curves of the bound output and the
// other visible outputs, the selected filter's area, side handles and settings text, the labels,
// and the pictures of the other modes.
#include "model/Globals.h"
#include "tests/controls/value/ResponseGraphFixture.h"

#include <optional>

namespace {

const QRgb kAccentRgb = qRgb(215, 173, 26);
const QRgb kAreaRgb = qRgb(68, 86, 98);
const QRgb kGridRgb = qRgb(52, 52, 52);

// A grey pixel of the other outputs' curves: equal channels brighter than the grid.
bool IsCurveGrey(QRgb c) {
    return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) >= 75;
}

class ResponseGraphPaintTest : public ResponseGraphTest {
protected:
    // The texts drawn in handle rectangles (labels) and the one drawn elsewhere (settings).
    std::vector<CCFStatic::DrawnText> Labels() const {
        std::vector<CCFStatic::DrawnText> out;
        for (const auto& t : graph->LastTexts())
            if (t.rect.Width() == 16 && t.rect.Height() == 16) out.push_back(t);
        return out;
    }
    std::optional<CCFStatic::DrawnText> Settings() const {
        for (const auto& t : graph->LastTexts())
            if (!(t.rect.Width() == 16 && t.rect.Height() == 16)) return t;
        return std::nullopt;
    }
    std::optional<CCFStatic::DrawnText> LabelOf(const QString& text) const {
        for (const auto& t : Labels())
            if (t.text == text) return t;
        return std::nullopt;
    }
    // Whether a column holds a pixel near the colour between rows y0 and y1.
    bool ColumnHas(int x, int y0, int y1, QRgb colour, int tolerance = 40) const {
        return CountNear(graph->Picture(), QRect(x, y0, 1, y1 - y0 + 1), colour, tolerance) > 0;
    }
};

TEST_F(ResponseGraphPaintTest, LayoutGivesPlotGridAndTimer) {
    EXPECT_EQ(graph->GetClientRect(), platform::CRect(0, 0, 650, 270));
    EXPECT_EQ(graph->GetPlotRect(), platform::CRect(40, 10, 640, 250));
    // x = log10(f / 20) * (600 / 3), truncated, plus the inset 40.
    EXPECT_EQ(graph->GetGridX(0), 40);
    EXPECT_EQ(graph->GetGridX(8), 179);   // 100 Hz
    EXPECT_EQ(graph->GetGridX(17), 379);  // 1 kHz
    EXPECT_EQ(graph->GetGridX(26), 579);  // 10 kHz
    EXPECT_TRUE(graph->hasTimer(CCFStatic::kNotifyTimerId));
    // The outputs took the plot: their handles and curves are in the graph's pixels.
    std::lock_guard lock(ModelMutex());
    EXPECT_EQ(Output(3)->GetPlotWidth(), kW);
    EXPECT_EQ(Output(3)->GetPlotHeight(), kH);
    EXPECT_EQ(Band(17)->GetHandleRect(), platform::CRect(371, 122, 387, 138));
}

TEST_F(ResponseGraphPaintTest, WidthNotDivisibleByThreeLeavesTheRightEdgeUnused) {
    auto* odd = new TestGraph(host.get());
    odd->setGeometry(0, 0, 651, 270);
    odd->BindData(data.get(), 4);
    odd->SelectOutputChannel(1);
    EXPECT_EQ(odd->GetPlotRect().right, 641);
    std::lock_guard lock(ModelMutex());
    // 20 kHz lies at 3 * (601 / 3) = 600 pixels into the plot, a pixel left of its right edge.
    EXPECT_FLOAT_EQ(Output(1)->GetCurvePointsF()[240].x, 640.0f);
    EXPECT_EQ(odd->GetGridX(26), 579);
}

TEST_F(ResponseGraphPaintTest, BackgroundFrameAndGridOfEachMode) {
    graph->PaintNow();
    const QImage& pic = graph->Picture();
    EXPECT_EQ(PixelAt(pic, 40, 30), kGridRgb) << "mode 4 border";
    EXPECT_EQ(PixelAt(pic, 379, 20), kGridRgb) << "1 kHz line";
    EXPECT_EQ(PixelAt(pic, 600, 40), kGridRgb) << "the +9 dB line: top + 240 / 8";
    EXPECT_EQ(PixelAt(pic, 600, 249), kGridRgb) << "the bottom edge";
    EXPECT_EQ(PixelAt(pic, 600, 25), qRgb(0, 0, 0)) << "between the lines the plot is black";
    // The scale texts are grey on black, left of and below the plot.
    EXPECT_GT(CountNear(pic, QRect(6, 5, 30, 14), qRgb(100, 100, 100), 30), 0) << "+12";
    EXPECT_GT(CountNear(pic, QRect(169, 250, 30, 14), qRgb(100, 100, 100), 30), 0) << "100";

    graph->SetMode(0);
    EXPECT_EQ(PixelAt(graph->Picture(), 40, 30), qRgb(255, 255, 255)) << "mode 0 border";
    EXPECT_EQ(PixelAt(graph->Picture(), 379, 20), kGridRgb);
    graph->SelectEffect();
    EXPECT_EQ(PixelAt(graph->Picture(), 40, 30), qRgb(0, 180, 0)) << "mode 1 border";
    graph->SelectMusicChannel(0);
    EXPECT_EQ(PixelAt(graph->Picture(), 40, 30), kGridRgb) << "mode 3 border";

    // A mode without a picture draws nothing: the last picture stays.
    const QImage before = graph->Picture().copy();
    graph->SetMode(7);
    EXPECT_EQ(graph->Picture(), before);
}

TEST_F(ResponseGraphPaintTest, BoundCurveInAccentOtherVisibleOutputsInGrey) {
    SetBand(Band(17), 1000, 6.0);
    SetBand(Band(17, 1), 1000, -6.0);
    SetBand(Band(17, 2), 1000, -9.0);
    graph->Redraw(-1);
    // 12 pixels right of 1 kHz the bound curve is near +6 dB (y 70) ...
    EXPECT_TRUE(ColumnHas(391, 60, 100, kAccentRgb));
    // ... and no other output is drawn while no flag is set.
    for (int y = 150; y < 245; ++y) EXPECT_FALSE(IsCurveGrey(PixelAt(graph->Picture(), 391, y)));

    CurveVisibilityFlags[1] = 1;
    graph->Redraw(-1);
    bool grey = false;
    for (int y = 160; y < 200; ++y) grey = grey || IsCurveGrey(PixelAt(graph->Picture(), 391, y));
    EXPECT_TRUE(grey) << "output 2 at -6 dB";
    bool third = false;
    for (int y = 200; y < 240; ++y) third = third || IsCurveGrey(PixelAt(graph->Picture(), 391, y));
    EXPECT_FALSE(third) << "output 3's flag is clear";
}

TEST_F(ResponseGraphPaintTest, TheBoundOutputIsNeverDrawnInGrey) {
    SetBand(Band(17), 1000, 6.0);
    graph->Redraw(-1);
    const QImage without = graph->Picture().copy();
    CurveVisibilityFlags[0] = 1;
    graph->Redraw(-1);
    EXPECT_EQ(graph->Picture(), without);
}

TEST_F(ResponseGraphPaintTest, ForcedIndexSelectsShadesHighlightsAndShowsSettings) {
    SetBand(Band(5), 63, 8.0);
    graph->Redraw(5);
    EXPECT_EQ(graph->GetSelFilter(), Band(5));
    EXPECT_EQ(graph->GetItem(), 5);
    // The area lies between the curve and the 0 dB line below the handle.
    const platform::CRect handle = Band(5)->GetHandleRect();
    const int x = handle.CenterPoint().x;
    EXPECT_GT(CountNear(graph->Picture(), QRect(x - 3, 100, 7, 20), kAreaRgb, 0), 0);
    auto six = LabelOf("6");
    ASSERT_TRUE(six);
    EXPECT_EQ(six->colour, kAccentRgb);
    EXPECT_EQ(LabelOf("7")->colour, qRgb(255, 255, 255));
    auto settings = Settings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->colour, kAccentRgb);
    EXPECT_EQ(settings->rect, Band(5)->GetLabelRect());
    EXPECT_EQ(settings->text, Band(5)->GetDescription());
    EXPECT_TRUE(settings->text.startsWith("63Hz "));

    // Later redraws without an index keep it selected.
    graph->Redraw(-1);
    EXPECT_EQ(graph->GetSelFilter(), Band(5));
    EXPECT_EQ(LabelOf("6")->colour, kAccentRgb);

    // An index the equaliser does not have changes nothing.
    graph->Redraw(40);
    EXPECT_EQ(graph->GetSelFilter(), Band(5));
    EXPECT_EQ(graph->GetItem(), 5);
}

TEST_F(ResponseGraphPaintTest, LabelsNumberBandsAndAlignByPosition) {
    graph->Redraw(-1);
    // 31 bands numbered from 1, then H and L; drawn from the last down to the first.
    const auto labels = Labels();
    ASSERT_EQ(labels.size(), 33u);
    EXPECT_EQ(labels.front().text, "L");
    EXPECT_EQ(labels[1].text, "H");
    EXPECT_EQ(labels.back().text, "1");
    EXPECT_EQ(labels[2].text, "31");
    // A high-pass at 20 Hz right-aligned, a low-pass at 20 kHz left-aligned, a band centred.
    EXPECT_TRUE(LabelOf("H")->format & platform::DT_RIGHT);
    EXPECT_FALSE(LabelOf("L")->format & (platform::DT_RIGHT | platform::DT_CENTER));
    EXPECT_TRUE(LabelOf("18")->format & platform::DT_CENTER);
    // A band whose handle reaches the plot's right edge is left-aligned.
    SetBand(Band(30), 20000, 3.0);
    graph->Redraw(-1);
    EXPECT_EQ(Band(30)->GetHandleRect().right, 640);
    EXPECT_FALSE(LabelOf("31")->format & (platform::DT_RIGHT | platform::DT_CENTER));
}

TEST_F(ResponseGraphPaintTest, NothingSelectedMeansNoAreaNoSideHandlesNoSettings) {
    SetBand(Band(17), 1000, 6.0);
    graph->Redraw(-1);
    ASSERT_EQ(graph->GetSelFilter(), nullptr);
    EXPECT_EQ(CountNear(graph->Picture(), QRect(40, 10, 600, 240), kAreaRgb, 0), 0);
    EXPECT_FALSE(Settings());
    for (const auto& label : Labels())
        EXPECT_EQ(label.colour, qRgb(255, 255, 255)) << qPrintable(label.text);
}

TEST_F(ResponseGraphPaintTest, SideHandlesOfAPeakingBandUnlessItsEqualiserIsBypassed) {
    SetBand(Band(17), 1000, 6.0);
    graph->Redraw(17);
    // From the filter: 1 kHz, +6 dB, one octave in a 600 x 240 plot.
    const platform::CRect low = Band(17)->GetLowSideRect();
    const platform::CRect high = Band(17)->GetHighSideRect();
    EXPECT_EQ(low, platform::CRect(335, 76, 343, 84));
    EXPECT_EQ(high, platform::CRect(415, 76, 423, 84));
    EXPECT_EQ(PixelAt(graph->Picture(), high.left + 4, high.top + 4), kAreaRgb);
    EXPECT_EQ(PixelAt(graph->Picture(), high.left, high.top), kAccentRgb);
    EXPECT_EQ(PixelAt(graph->Picture(), low.left + 4, low.top + 4), kAreaRgb);

    // Bypassed: area and settings text stay, the side handles go.
    Output()->SetEqBypass(1);
    graph->Redraw(-1);
    EXPECT_NE(PixelAt(graph->Picture(), high.left + 4, high.top + 4), kAreaRgb);
    ASSERT_TRUE(Settings());
    EXPECT_EQ(Settings()->text, Band(17)->GetDescription());
}

TEST_F(ResponseGraphPaintTest, MusicPictureShowsFifteenLabelsAndItsOwnCurve) {
    graph->BindData(data.get(), 3);
    graph->SelectMusicChannel(1);
    CMusic_InData* music = data->GetMusicIn(1);
    SetBand(music->GetEq().GetAt(14), 1000, 6.0);
    graph->Redraw(14);
    EXPECT_EQ(Labels().size(), 15u);
    EXPECT_EQ(LabelOf("15")->colour, kAccentRgb);
    EXPECT_TRUE(ColumnHas(391, 60, 100, kAccentRgb));
    ASSERT_TRUE(Settings());
    EXPECT_EQ(Settings()->colour, kAccentRgb);
}

TEST_F(ResponseGraphPaintTest, EffectAndMicPicturesDrawWithoutChangingTheSelection) {
    graph->BindData(data.get(), 1);
    graph->SelectEffect();
    CEffect_Data* effect = data->GetEffectData();
    SetBand(effect->GetEQ().GetAt(1), 1000, 6.0);
    graph->Redraw(1);
    EXPECT_EQ(graph->GetSelFilter(), nullptr) << "modes 1 and 2 draw the forced filter only";
    EXPECT_EQ(Labels().size(), static_cast<std::size_t>(effect->GetFilterCount()));
    for (const auto& label : Labels()) EXPECT_EQ(label.colour, qRgb(255, 255, 255));
    ASSERT_TRUE(Settings());
    EXPECT_EQ(Settings()->colour, qRgb(255, 255, 255));
    // The side handles are outlined in the block's curve colour.
    const platform::CRect high = effect->GetEQ().GetAt(1)->GetHighSideRect();
    EXPECT_EQ(PixelAt(graph->Picture(), high.left, high.top) & 0xFFFFFF,
              platform::toQColor(effect->GetCurveColor()).rgb() & 0xFFFFFF);
    const QColor curve = QColor::fromRgba(effect->GetDrawColor());
    EXPECT_TRUE(ColumnHas(391, 60, 100, curve.rgb() & 0xFFFFFF, 60));

    graph->BindData(data.get(), 2);
    graph->SelectMicChannel(0);
    EXPECT_EQ(graph->GetEq(), &data->GetMicIn(0)->GetEq());
    graph->Redraw(-1);
    EXPECT_EQ(Labels().size(), static_cast<std::size_t>(data->GetMicIn(0)->GetFilterCount()));
    EXPECT_EQ(PixelAt(graph->Picture(), 40, 30), qRgb(0, 180, 0));
}

TEST_F(ResponseGraphPaintTest, ResetForgetsTheSelectionAndEnables) {
    graph->Redraw(3);
    ASSERT_EQ(graph->GetSelFilter(), Band(3));
    graph->Reset(0);
    EXPECT_EQ(graph->GetSelFilter(), nullptr);
    EXPECT_FALSE(graph->isEnabled());
    graph->Reset(1);
    EXPECT_TRUE(graph->isEnabled());
}

TEST_F(ResponseGraphPaintTest, ScreensOfAFewFilters) {
    SetBand(Band(4), 50, 4.5, 1.2);
    SetBand(Band(12), 315, -5.0, 0.8);
    SetBand(Band(17), 1000, 6.0, 1.0);
    SetBand(Band(24), 5000, -3.0, 2.0);
    {
        std::lock_guard lock(ModelMutex());
        Output()->GetHpf()->SetFreq(60, 0);
        Output()->GetLpf()->SetFreq(12000, 0);
    }
    SetBand(Band(10, 1), 200, -7.0, 1.5);
    SetBand(Band(22, 1), 3150, 5.0, 1.0);
    CurveVisibilityFlags[1] = 1;
    graph->Redraw(17);
    graph->PaintNow();
    SaveScreen(graph->grab().toImage(), "response_graph_output.png");

    graph->BindData(data.get(), 3);
    graph->SelectMusicChannel(0);
    SetBand(data->GetMusicIn(0)->GetEq().GetAt(3), 100, 5.0, 1.0);
    SetBand(data->GetMusicIn(0)->GetEq().GetAt(9), 2000, -4.0, 0.6);
    graph->SetMode(3);
    graph->Redraw(9);
    graph->PaintNow();
    SaveScreen(graph->grab().toImage(), "response_graph_music.png");

    graph->BindData(data.get(), 1);
    graph->SelectEffect();
    SetBand(data->GetEffectData()->GetEQ().GetAt(1), 800, 7.0, 1.0);
    graph->Redraw(1);
    graph->PaintNow();
    SaveScreen(graph->grab().toImage(), "response_graph_effect.png");
}

}  // namespace
