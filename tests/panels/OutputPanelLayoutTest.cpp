// The output panel built from template 136 in both languages: every control bound to its class
// and set up, the language switch, and the pictures of the panel and of the locked-data page
// saved for a person to look at (build/test/tests/screens/).
#include "OutputPanelFixture.h"
#include "controls/value/ValueType.h"
#include "panels/Encryption.h"

using namespace paneltest;
using platform::RGB;

namespace {

// Reads the entries in order without opening the list, so a whole list can be compared at once.
QStringList listTexts(CComBoxBtn* list) {
    QStringList out;
    for (int i = 0; i < list->GetCount(); ++i) out << list->GetDropList()->GetText(i);
    return out;
}

// The position is the selection index: 0 is 12dB/Oct, each step up to 6 adds 6 dB, and 7 is OFF.
const QStringList kSlopesEn = {"12dB/Oct", "18dB/Oct", "24dB/Oct", "30dB/Oct",
                               "36dB/Oct", "42dB/Oct", "48dB/Oct", "OFF"};

}  // namespace

// Per-band controls have the id of band 0 plus the band, so the frequency fields run from 5200 to
// 5230. SCOPED_TRACE names the band when a check in the loop fails.
TEST_F(OutputPanelTest, EveryControlOfTheTemplateIsBoundAndSetUp) {
    for (int b = 0; b < 31; ++b) {
        SCOPED_TRACE(b);
        int lo = 0, hi = 0;
        spin(5240 + b)->GetRange32(lo, hi);
        EXPECT_EQ(std::pair(lo, hi), std::pair(20, 20000));
        EXPECT_EQ(edit(5200 + b)->GetType(), NUM_FREQ_INT);
        spin(4540 + b)->GetRange32(lo, hi);
        EXPECT_EQ(std::pair(lo, hi), std::pair(0, 295));
        EXPECT_EQ(edit(4500 + b)->GetType(), NUM_Q);
        spin(5040 + b)->GetRange32(lo, hi);
        // 80 to 320 is a span of 240 steps, the same figure as the slider's maximum below.
        EXPECT_EQ(std::pair(lo, hi), std::pair(80, 320));
        EXPECT_EQ(edit(5000 + b)->GetType(), NUM_DB_TENTH);
        EXPECT_EQ(slider(5100 + b)->GetRangeMax(), 240);
        EXPECT_EQ(slider(5100 + b)->GetValueMode(), 10);
        // Bands count from 0 in the code and from 1 on screen, so band 30 is labelled 31.
        EXPECT_EQ(number(b)->GetText(), QString::number(b + 1));
        EXPECT_EQ(number(b)->GetTextColor(), RGB(147, 156, 171));
        EXPECT_NE(xp(5320 + b), nullptr);
        // Values go through the spins; none of them is shown.
        for (int id : {5240 + b, 4540 + b, 5040 + b}) EXPECT_TRUE(spin(id)->isHidden());
        EXPECT_TRUE(edit(5000 + b)->isVisible());
    }
    EXPECT_NE(ctl<CCFStatic>(4000), nullptr);
    // The panel's own pointer has to be the very control with this id, since the mode is read
    // through it next.
    EXPECT_EQ(panel->m_pGraph, ctl<CCFStatic>(4000));
    EXPECT_EQ(panel->m_pGraph->GetMode(), 4);
    for (int id : {1976, 5686, 5687}) EXPECT_TRUE(xp(id)->isVisible());
    for (int id : {1001, 2825}) EXPECT_TRUE(bit(id)->isVisible());
    EXPECT_EQ(edit(2827)->GetType(), NUM_LEVEL_DB);
    EXPECT_EQ(slider(2826)->GetRangeMax(), 600);
    EXPECT_EQ(edit(2817)->GetType(), NUM_DELAY_MS);
    int lo = 0, hi = 0;
    spin(2828)->GetRange32(lo, hi);
    EXPECT_EQ(hi, 960);
    EXPECT_EQ(edit(1004)->GetType(), NUM_FREQ_HZ);
    EXPECT_EQ(edit(1005)->GetType(), NUM_FREQ_HZ);
    spin(2848)->GetRange32(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(0, 206));
    spin(2849)->GetRange32(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(0, 20000));
    EXPECT_EQ(listTexts(combo(1012)), kSlopesEn);
    EXPECT_EQ(listTexts(combo(1013)), kSlopesEn);
    EXPECT_EQ(combo(4703)->GetCount(), 31);
    EXPECT_EQ(combo(4703)->GetDropList()->GetText(17), "1.0KHz");
    for (int u = 0; u < 3; ++u) {
        EXPECT_EQ(spin(4013 + u)->GetSpinType(), 2);
        EXPECT_NE(edit(4010 + u)->Overlay(), nullptr);
    }
    // Controls the template creates and the panel never shows.
    for (int id : {2829, 2828, 1351, 1352, 4002, 4003, 4004, 4010, 4011, 4012, 2806,
                   2807, 2848, 2849, 2853, 4703, 4704, 5311, 5688, 5689, 2883})
        EXPECT_TRUE(panel->child(id) ? panel->child(id)->isHidden() : panel->item(id)->isHidden())
            << id;
    EXPECT_EQ(panel->itemText(5901), "Freq");
}

// Works without the fixture, which would call ApplyLanguage. The panel has no view here, and both
// values of ChineseUi must give the same initial texts.
TEST(OutputPanelCreation, FamilyListsStartChineseAndTheDelayUnitsEnglish) {
    // Whatever the language, until the view applies it.
    InitParameterModel();
    for (int chinese : {0, 1}) {
        ChineseUi = chinese;
        COutputDlg panel;
        ASSERT_TRUE(panel.create());
        auto* family = qobject_cast<CComBoxBtn*>(panel.child(COutputDlg::IDC_HPF_FAMILY));
        auto* units = qobject_cast<CComBoxBtn*>(panel.child(COutputDlg::IDC_DELAY_UNIT));
        // Stops before a null list is read if an id is missing or belongs to another class.
        ASSERT_TRUE(family && units);
        EXPECT_EQ(listTexts(family), QStringList({"宁克-锐", "巴特沃斯", "贝塞尔"}));
        EXPECT_EQ(listTexts(units), QStringList({"Ms", "Cm", "Inch"}));
    }
    ChineseUi = 0;
}

TEST_F(OutputPanelTest, ALanguageSwitchRelabelsEverythingAndKeepsEverySelection) {
    // No selector is left on entry 0, so a refill that fell back to the first entry would be
    // noticed. The slope lists get different entries, 5 and 7, which would also show them being
    // mixed up.
    combo(1010)->SetCurSel(2);
    combo(1012)->SetCurSel(5);
    combo(1011)->SetCurSel(1);
    combo(1013)->SetCurSel(7);
    combo(4001)->SetCurSel(1);

    // Setting the flag alone relabels nothing; ApplyLanguage does that.
    ChineseUi = 1;
    panel->ApplyLanguage();
    EXPECT_EQ(combo(1010)->GetCurSel(), 2);
    EXPECT_EQ(combo(1010)->GetWindowText(), "贝塞尔");
    EXPECT_EQ(combo(1012)->GetCurSel(), 5);
    EXPECT_EQ(combo(1011)->GetWindowText(), "巴特沃斯");
    EXPECT_EQ(combo(1013)->GetWindowText(), "关闭");
    EXPECT_EQ(combo(1012)->GetDropList()->GetText(7), "关闭");
    EXPECT_EQ(combo(4001)->GetWindowText(), "厘米");
    EXPECT_EQ(panel->itemText(5901), "频率");
    EXPECT_EQ(SpeakerMenu.menuId, kSpeakerMenuChinese);
    EXPECT_EQ(bit(5311)->GetCheck(), 1);
    // A level of 0 is shown as a word, not a number, so this field has a text that depends on the
    // language.
    edit(2827)->SetValue(0);
    edit(2827)->UpdateText();
    EXPECT_EQ(text(2827), "关闭");

    ChineseUi = 0;
    panel->ApplyLanguage();
    EXPECT_EQ(combo(1010)->GetWindowText(), "Bessel");
    EXPECT_EQ(combo(1013)->GetWindowText(), "OFF");
    EXPECT_EQ(combo(4001)->GetWindowText(), "Cm");
    EXPECT_EQ(combo(1012)->GetCurSel(), 5);
    // No UpdateText was called since the switch back, so ApplyLanguage itself has to renew the
    // field's text.
    EXPECT_EQ(text(2827), "OFF");
    EXPECT_EQ(SpeakerMenu.menuId, kSpeakerMenuEnglish);
    EXPECT_EQ(bit(5311)->GetCheck(), 0);
}

TEST_F(OutputPanelTest, TheEqualiserButtonsShowTheFacesOfTheLanguage) {
    // repaint draws at once instead of waiting for the event loop, so the bitmap numbers read next
    // belong to the present state.
    auto faces = [&] {
        panel->repaint();
        return std::vector<int>{xp(1976)->GetShownBitmap(), xp(5686)->GetShownBitmap(),
                                xp(5687)->GetShownBitmap()};
    };
    // The default output: every band at 0 dB (all-bypass checked), parametric mode.
    EXPECT_EQ(faces(), (std::vector<int>{8822, 740, 359}));
    // The data and the buttons' states stay as they are, so the language alone accounts for the
    // three new numbers.
    ChineseUi = 1;
    panel->ApplyLanguage();
    EXPECT_EQ(faces(), (std::vector<int>{7002, 744, 7004}));
}

// ---- pictures ---------------------------------------------------------------------------------

namespace {

// Something to look at: a shaped equaliser, a crossover, a level and a delay on output 1.
void ShapeOutput(CKTV_Data& data) {
    CKTV_OutData* out = data.GetOutput(0);
    {
        // The lock covers the band and crossover writes and is released before the output's own
        // setters below.
        std::lock_guard lock(ModelMutex());
        // One code for each of the 31 bands, as the loop reads an entry per band. They run from
        // 160 to 260, inside the 80 to 320 of the gain spins.
        const int gains[] = {260, 250, 230, 210, 200, 190, 180, 200, 215, 235, 240,
                             230, 200, 170, 160, 180, 200, 220, 240, 250, 230, 200,
                             190, 185, 200, 215, 230, 245, 250, 240, 225};
        for (int b = 0; b < 31; ++b) out->GetBand(b)->SetGainCode(gains[b]);
        out->GetHpf()->SetFreq(40, 0);
        out->GetHpf()->SetSlope(2, 0);
        out->GetLpf()->SetFreq(16000, 0);
        out->GetLpf()->SetSlope(0, 0);
    }
    out->SetLevel(540);
    out->SetDelay(96);
    out->SetPolarity(1);
}

}  // namespace

TEST_F(OutputPanelTest, PicturesOfThePanelInBothLanguages) {
    ShapeOutput(*data);
    // ShapeOutput changes only the data; this loads it into the controls.
    ASSERT_EQ(panel->RefreshAll(), 1);
    for (int chinese : {0, 1}) {
        ChineseUi = chinese;
        panel->ApplyLanguage();
        panel->RefreshChannel();
        pump();
        // grab returns device pixels, so the size below holds at a pixel ratio of 1; at 2 the
        // image would be 2560 by 1224.
        const QImage shot = panel->grab().toImage();
        EXPECT_EQ(shot.size(), QSize(1280, 612));
        const QString path =
            screensFolder() + (chinese ? "/output_panel_cn.png" : "/output_panel_en.png");
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
    }
}

// Panel and page are siblings over the same rectangle of a plain host, and grabs of the host tell
// which of them is seen. The model and the fonts are set up here because the fixture is not used.
TEST(LockedPage, ShowsThePictureOfTheLanguageAndReplacesTheOutputPanel) {
    InitParameterModel();
    CreateUiFonts();
    ChineseUi = 0;
    platform::Window host;
    // The grabs are compared with the page's bitmaps as whole images, and images of different size
    // are unequal, so the host must have exactly the picture's size.
    host.resize(1280, 613);
    CKTV_Data data;
    auto* panel = new COutputDlg(&host);
    auto* page = new CEncryption(&host);
    ASSERT_TRUE(panel->create());
    ASSERT_TRUE(page->create());
    // The template has no controls, so what the page shows comes from its own painting.
    EXPECT_TRUE(page->dialogTemplate().controls.empty());
    panel->BindDataSet(&data);
    for (QWidget* w : std::initializer_list<QWidget*>{panel, page}) w->setGeometry(0, 0, 1280, 613);
    ASSERT_EQ(panel->RefreshAll(), 1);

    // Unlocked: the view shows the output panel and hides the page.
    page->hide();
    panel->ShowPanel(5);
    host.show();
    pump();
    EXPECT_TRUE(panel->child(COutputDlg::IDC_LEVEL)->isVisible());
    // Kept to prove later that the locked view looks different.
    const QImage editing = host.grab().toImage();

    // Locked: the page in place of the panel; no editing control can be reached.
    panel->ShowPanel(0);
    page->show();
    pump();
    EXPECT_FALSE(panel->child(COutputDlg::IDC_LEVEL)->isVisible());
    EXPECT_FALSE(panel->child(COutputDlg::kBandIds.gain)->isVisible());
    // Images in different formats compare as unequal, so both sides are brought to the same one
    // first.
    QImage en = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(en, editing.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(en, page->m_bmpLockedEn.convertToFormat(QImage::Format_RGB32));
    // The padlock is red in the middle of the graph area.
    const QColor lock = en.pixelColor(712, 185);
    // High red alone would also fit white; the low green rules that out.
    EXPECT_GT(lock.red(), 150);
    EXPECT_LT(lock.green(), 90);

    // A language switch shows at the next repaint.
    ChineseUi = 1;
    // update only schedules the repaint and pump lets it happen. Nothing else tells the page about
    // the new language, so it has to consult ChineseUi when it paints.
    page->update();
    pump();
    QImage cn = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(cn, page->m_bmpLockedCn.convertToFormat(QImage::Format_RGB32));
    // Without this, two identical bitmaps would pass the comparisons above.
    EXPECT_NE(cn, en);
    EXPECT_TRUE(en.save(screensFolder() + "/locked_page_en.png"));
    EXPECT_TRUE(cn.save(screensFolder() + "/locked_page_cn.png"));
    // There is no TearDown here, so the flag is put back for the tests that follow.
    ChineseUi = 0;
}
