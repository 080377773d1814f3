// The input mixer page: built from its template, set up, loaded from the output's record, painted,
// and the
// input groups of ShowInputMode.
#include "controls/skin/BitButton.h"
#include "controls/skin/BitmapSlider.h"
#include "controls/value/NumEdit.h"
#include "controls/value/NumSpin.h"
#include "model/Globals.h"
#include "model/KTV_OutData.h"
#include "model/ParameterImage.h"
#include "platform/AfxMessageBox.h"
#include "platform/ScriptedAnswers.h"
#include "tests/dialogs/MixerTestSupport.h"

#include <QLabel>
#include <QLineEdit>

using namespace mixtest;
using platform::ScriptedAnswers;

namespace {

// The strips as the page's layout gives them: input, edit, slider, up-down, minus, plus, idle
// slider, label, and the edit's and slider's places in dialog units.
struct StripRow {
    int k, edit, slider, spin, minus, plus, idle, label;
    int editX, editY, sliderX, sliderY;
};
constexpr StripRow kStrips[] = {
    {1, 2818, 2837, 2838, 2882, 2898, 2930, 2912, 116, 42, 193, 39},
    {2, 2820, 2839, 2840, 2883, 2899, 2931, 2915, 616, 42, 693, 39},
    {3, 2822, 2841, 2842, 2884, 2900, 2932, 2916, 116, 207, 193, 204},
    {4, 2824, 2843, 2844, 2885, 2901, 2933, 2917, 616, 207, 693, 205},
    {5, 2826, 2845, 2846, 2886, 2902, 2934, 2918, 116, 435, 193, 432},
    {6, 2828, 2847, 2848, 2887, 2903, 2935, 2919, 616, 435, 693, 432},
    {7, 2830, 2849, 2850, 2888, 2904, 2936, 2920, 116, 373, 193, 370},
    {8, 2832, 2851, 2852, 2889, 2905, 2937, 2921, 616, 373, 693, 370},
    {9, 2834, 2853, 2854, 2890, 2906, 2938, 2922, 116, 458, 193, 454},
    {10, 2836, 2855, 2856, 2891, 2907, 2939, 2923, 616, 458, 693, 454},
    {11, 2860, 2858, 2859, 2892, 2908, 2940, 2924, 116, 521, 193, 517},
    {12, 2864, 2862, 2863, 2893, 2909, 2941, 2925, 616, 521, 693, 518},
    {13, 2868, 2866, 2867, 2894, 2910, 2942, 2926, 116, 490, 193, 487},
    {14, 2872, 2870, 2871, 2895, 2911, 2943, 2927, 616, 491, 693, 487},
    {15, 2876, 2874, 2875, 2896, 2913, 2944, 2928, 116, 546, 193, 543},
    {16, 2880, 2878, 2879, 2897, 2914, 2945, 2929, 616, 547, 693, 544},
};

class MixerPageTest : public MixerFixture {
protected:
    void SetUp() override {
        MixerFixture::SetUp();
        // The levels as a load of the empty image leaves them.
        for (int o = 0; o < 8; ++o)
            for (int k = 1; k <= 16; ++k) LoadLevel(o, k, 0);
    }
};

}  // namespace

// Every strip's controls sit under their ids, bound to the right classes, at their places, with
// the set-up's state; in both languages, with the tooltips of that language.
TEST_F(MixerPageTest, BuildsFromTemplateInBothLanguages) {
    // Some levels, so that the screens show the strips at work.
    for (int k = 1; k <= 16; ++k) LoadLevel(0, k, (k * 37) % 101);
    for (int chinese : {0, 1}) {
        SCOPED_TRACE(chinese);
        ChineseUi = chinese;
        BuildPage();
        ASSERT_TRUE(page->isCreated());
        EXPECT_EQ(page->dialogTemplate().controls.size(), 130u);
        for (const StripRow& s : kStrips) {
            SCOPED_TRACE(s.k);
            auto* edit = qobject_cast<CNumEdit*>(page->child(s.edit));
            auto* slider = qobject_cast<CBitmapSlider*>(page->child(s.slider));
            auto* spin = qobject_cast<CNumSpin*>(page->child(s.spin));
            auto* minus = qobject_cast<CBitButton*>(page->child(s.minus));
            auto* plus = qobject_cast<CBitButton*>(page->child(s.plus));
            auto* idle = qobject_cast<CBitmapSlider*>(page->child(s.idle));
            auto* spare = qobject_cast<CBitButton*>(page->child(CMixInPutCom::SpareId(s.k)));
            ASSERT_TRUE(edit && slider && spin && minus && plus && idle && spare);
            ASSERT_TRUE(page->item(s.label));
            EXPECT_EQ(page->m_editMix[s.k - 1], edit);
            EXPECT_EQ(page->m_sliderMix[s.k - 1], slider);

            EXPECT_EQ(edit->pos(), page->dluToPixels(QRect(s.editX, s.editY, 32, 12)).topLeft());
            EXPECT_EQ(slider->pos(),
                      page->dluToPixels(QRect(s.sliderX, s.sliderY, 1, 1)).topLeft());
            EXPECT_EQ(slider->size(), QSize(334, 24));  // the channel bitmap's size
            EXPECT_EQ(idle->pos(), slider->pos());

            EXPECT_TRUE(edit->isVisibleTo(page));
            EXPECT_TRUE(slider->isVisibleTo(page));
            EXPECT_FALSE(spin->isVisibleTo(page));
            EXPECT_FALSE(minus->isVisibleTo(page));
            EXPECT_FALSE(plus->isVisibleTo(page));
            EXPECT_FALSE(spare->isVisibleTo(page));
            EXPECT_FALSE(idle->isVisibleTo(page));
            EXPECT_FALSE(page->item(s.label)->isVisibleTo(page));

            EXPECT_EQ(edit->GetType(), NUM_INT_PLAIN);
            EXPECT_EQ(edit->GetMin(), 0);
            EXPECT_EQ(edit->GetMax(), 100);
            EXPECT_EQ(spin->GetBuddy(), edit);
            EXPECT_EQ(slider->GetValueMode(), 33);
            EXPECT_EQ(slider->GetRangeMax(), 100);
            EXPECT_FALSE(slider->IsVertical());
            EXPECT_EQ(slider->GetBuddy(), edit);
            EXPECT_EQ(edit->GetPartner(), static_cast<CNumEditPartner*>(slider));
            EXPECT_EQ(edit->editControl()->font().pixelSize(), UiFont3.pixelSize());

            const QString name = CMixInPutCom::InputName(s.k, chinese != 0);
            EXPECT_EQ(edit->toolTip(), name);
            EXPECT_EQ(slider->toolTip(), name);
        }
        EXPECT_EQ(CMixInPutCom::InputName(13, true), QStringLiteral("数字左"));
        EXPECT_EQ(CMixInPutCom::InputName(16, false), QStringLiteral("Bluetooth-R"));
        EXPECT_FALSE(page->child(platform::IDOK)->isEnabled());

        ASSERT_TRUE(showActive(view.get()));
        EXPECT_TRUE(saveScreen(view.get(), chinese ? "mixer_page_cn.png" : "mixer_page_en.png"));
        view.reset();
        page = nullptr;
    }
}

// The sixteen levels of the current output come from its record, the AUX, S/PDIF and Bluetooth
// strips included, and follow the output selection; the refresh writes and sends nothing.
TEST_F(MixerPageTest, RefreshShowsTheCurrentOutputsLevels) {
    BuildPage();
    for (int k = 1; k <= 16; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(page->m_editMix[k - 1]->GetValue(), 0);
        EXPECT_EQ(page->m_editMix[k - 1]->GetWindowText(), QStringLiteral("0"));
        EXPECT_EQ(page->m_sliderMix[k - 1]->GetPos(), 0);
        // Thumb at the left end of the travel: the left margin plus half the thumb.
        EXPECT_LE(page->m_sliderMix[k - 1]->GetThumbRect().left(), 6);
    }
    EXPECT_EQ(page->m_pCurOutput, data->GetOutput(0));

    for (int k = 1; k <= 16; ++k) LoadLevel(3, k, 6 * k);
    // A level the user set since the load is shown as set; the image keeps the processor's.
    data->GetOutput(3)->SetMixIn(16, 1);
    std::array<int, 16> record{};
    for (int k = 1; k <= 16; ++k) record[k - 1] = data->GetOutput(3)->GetMixIn(k);
    const PresetImage processor = Image();
    CurrentOutputIndex = 3;
    ASSERT_EQ(page->RefreshFromImage(), 1);
    for (int k = 1; k <= 16; ++k) {
        SCOPED_TRACE(k);
        const int i = k - 1;
        const int shown = k == 16 ? 1 : 6 * k;
        EXPECT_EQ(page->m_nMixLevel[i], shown);
        EXPECT_EQ(page->m_editMix[i]->GetValue(), shown);
        EXPECT_EQ(page->m_sliderMix[i]->GetPos(), shown);
        EXPECT_EQ(page->m_sliderIdle[i]->GetPos(), shown);
        EXPECT_EQ(page->m_labelMix[i]->text(), QString::number(shown));
        EXPECT_EQ(data->GetOutput(3)->GetMixIn(k), record[i]) << "the refresh writes no record";
    }
    EXPECT_TRUE(ImageIs(processor)) << "the refresh writes no image";
    EXPECT_EQ(page->m_pCurOutput, data->GetOutput(3));
    pump();
    EXPECT_TRUE(view->messages.empty());
    EXPECT_EQ(data->GetOutput(3)->IsMix1Changed() + data->GetOutput(3)->IsMix2Changed(), 0);
}

// A stored level above 100 is refused: Yes stops the refresh and asks the view for the default
// data; No shows it cut to 100 and goes on. The image and the record keep the byte either way.
TEST_F(MixerPageTest, RefusedLevelAsksOnceAndYesStopsTheRefresh) {
    BuildPage();
    for (int k = 1; k <= 16; ++k) LoadLevel(0, k, 10 + k);
    LoadLevel(0, 6, 101);
    ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, platform::IDYES);
    EXPECT_EQ(page->RefreshFromImage(), 0);
    EXPECT_EQ(ScriptedAnswers::pending(ScriptedAnswers::KindMessageBox), 0);
    EXPECT_EQ(view->command98, 1);
    for (int k = 1; k <= 16; ++k) {
        SCOPED_TRACE(k);
        const int i = k - 1;
        const int edit = k < 6 ? 10 + k : k == 6 ? 100 : 0;
        const int slider = k < 6 ? 10 + k : 0;
        EXPECT_EQ(page->m_editMix[i]->GetValue(), edit);
        EXPECT_EQ(page->m_sliderMix[i]->GetPos(), slider);
        EXPECT_EQ(page->m_labelMix[i]->text(), QString::number(slider));
    }
    EXPECT_EQ(ImageLevel(0, 6), 101);
}

TEST_F(MixerPageTest, RefusedLevelWithNoShowsItCutAndGoesOn) {
    BuildPage();
    for (int k = 1; k <= 16; ++k) LoadLevel(0, k, 10 + k);
    LoadLevel(0, 6, 101);
    ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, platform::IDNO);
    EXPECT_EQ(page->RefreshFromImage(), 1);
    EXPECT_EQ(view->command98, 0);
    for (int k = 1; k <= 16; ++k) {
        SCOPED_TRACE(k);
        const int i = k - 1;
        const int shown = k == 6 ? 100 : 10 + k;
        EXPECT_EQ(page->m_editMix[i]->GetValue(), shown);
        EXPECT_EQ(page->m_sliderMix[i]->GetPos(), shown);
        EXPECT_EQ(page->m_sliderIdle[i]->GetPos(), shown);
        EXPECT_EQ(page->m_labelMix[i]->text(), QString::number(shown));
    }
    EXPECT_EQ(ImageLevel(0, 6), 101);
    EXPECT_EQ(data->GetOutput(0)->GetMixIn(6), 101) << "the cut level is only shown";
}

// The tooltips keep the language of the set-up; the background follows the language at every
// repaint.
TEST_F(MixerPageTest, TooltipsKeepTheirLanguageWhileTheBackgroundFollows) {
    ChineseUi = 0;
    BuildPage();
    ASSERT_TRUE(showActive(view.get()));
    // The title band of the picture: no control covers it.
    const QRect band(0, 0, 300, 22);
    auto shown = [&] { return page->grab(band).toImage().convertToFormat(QImage::Format_RGB32); };
    auto picture = [&](const QPixmap& p) {
        return p.copy(band).toImage().convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(shown(), picture(page->m_bmpBackEn));

    ChineseUi = 1;
    page->update();
    pump();
    EXPECT_EQ(shown(), picture(page->m_bmpBackCn));
    EXPECT_NE(picture(page->m_bmpBackCn), picture(page->m_bmpBackEn));
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(page->m_editMix[k - 1]->toolTip(), CMixInPutCom::InputName(k, false));
        EXPECT_EQ(page->m_sliderMix[k - 1]->toolTip(), CMixInPutCom::InputName(k, false));
    }
}

// Each mode makes one input group active and the others idle; the up-downs and spare buttons
// stay as they are; any other mode changes nothing.
TEST_F(MixerPageTest, ShowInputModeSwitchesTheGroups) {
    BuildPage();
    for (int k = 1; k <= 16; ++k) LoadLevel(0, k, 5 * k);
    page->RefreshFromImage();
    struct Case {
        int mode, first, last;
    };
    for (const Case& c : {Case{0, 13, 14}, Case{1, 1, 6}, Case{2, 15, 16}, Case{3, 7, 12}}) {
        SCOPED_TRACE(c.mode);
        page->ShowInputMode(c.mode);
        for (int k = 1; k <= 16; ++k) {
            SCOPED_TRACE(k);
            const int i = k - 1;
            const bool active = k >= c.first && k <= c.last;
            EXPECT_EQ(page->m_editMix[i]->isVisibleTo(page), active);
            EXPECT_EQ(page->m_sliderMix[i]->isVisibleTo(page), active);
            EXPECT_EQ(page->m_btnDown[i]->isVisibleTo(page), active);
            EXPECT_EQ(page->m_btnUp[i]->isVisibleTo(page), active);
            EXPECT_EQ(page->m_sliderIdle[i]->isVisibleTo(page), !active);
            EXPECT_EQ(page->m_labelMix[i]->isVisibleTo(page), !active);
            EXPECT_FALSE(page->m_spinMix[i]->isVisibleTo(page));
            EXPECT_FALSE(page->m_btnSpare[i]->isVisibleTo(page));
        }
    }
    ASSERT_TRUE(showActive(view.get()));
    EXPECT_TRUE(saveScreen(view.get(), "mixer_page_input_mode3.png"));

    for (int mode : {-1, 4, 99}) {
        page->ShowInputMode(mode);
        for (int k = 1; k <= 16; ++k)
            EXPECT_EQ(page->m_editMix[k - 1]->isVisibleTo(page), k >= 7 && k <= 12);
    }
}

// The eight route cells live with the page, are never created as windows and never show; their
// refresh (the view's language switch) changes nothing.
TEST_F(MixerPageTest, RouteCellsStayUncreated) {
    BuildPage();
    ASSERT_TRUE(showActive(view.get()));
    ASSERT_EQ(page->m_RouteCell.size(), 8u);
    page->RefreshRouteCells();
    pump();
    for (const CRouteMixCom& cell : page->m_RouteCell) {
        EXPECT_FALSE(cell.isCreated());
        EXPECT_FALSE(cell.isVisible());
        EXPECT_EQ(cell.m_nChannel, 0);
        EXPECT_EQ(cell.m_bPressed, 0);
    }
}
