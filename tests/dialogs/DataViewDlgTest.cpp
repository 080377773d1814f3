// The parameter table: its texts in both languages, the table FillTable builds from the data set
// (every channel's texts in their rows, the row labels beside them), the fixed column widths and
// the commands that end it.
#include "dialogs/DataViewDlg.h"

#include "DataViewFixture.h"
#include "model/Effect_Data.h"
#include "model/Filter.h"
#include "model/KTV_OutData.h"
#include "model/MIC_InData.h"
#include "model/Music_InData.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace systempagetest;

namespace {

using DataViewTest = DataViewFixture;

TEST_F(DataViewTest, OpensEmptyWithoutADataSetWithEnglishTexts) {
    CDataViewDlg& d = Open(false);
    EXPECT_EQ(d.windowTitle(), "Report");
    EXPECT_EQ(d.item(CDataViewDlg::IdPrint)->widgetAs<QPushButton>()->text(), "Print");
    EXPECT_EQ(d.item(CDataViewDlg::IdExport)->widgetAs<QPushButton>()->text(), "Export Excel");
    EXPECT_EQ(d.CloseCaption(), "close");
    // A title over every column, naming what the column lists.
    EXPECT_EQ(d.ColumnTitles(),
              QStringList({"Args", "Mic", "Music 1", "Music 2", "Music 3", "Music 4", "Effect",
                           "CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"}));
    ASSERT_TRUE(d.List());
    EXPECT_EQ(d.List()->topLevelItemCount(), 0);
    EXPECT_EQ(d.RowLabels().size(), CDataViewDlg::kRows);
    EXPECT_EQ(d.RowLabels()[0], "EQ1 Type");
}

TEST_F(DataViewTest, ChineseTexts) {
    ChineseUi = 1;
    CDataViewDlg& d = Open();
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("参数值显示"));
    EXPECT_EQ(d.item(CDataViewDlg::IdPrint)->widgetAs<QPushButton>()->text(),
              QString::fromUtf8("打印"));
    EXPECT_EQ(d.item(CDataViewDlg::IdExport)->widgetAs<QPushButton>()->text(),
              QString::fromUtf8("导出Excel"));
    EXPECT_EQ(d.CloseCaption(), QString::fromUtf8("关闭"));
    EXPECT_EQ(d.ColumnTitles()[0], QString::fromUtf8("参数"));
    EXPECT_EQ(d.ColumnTitles()[1], QString::fromUtf8("麦克风"));
    EXPECT_EQ(d.ColumnTitles()[3], QString::fromUtf8("音乐2"));
    EXPECT_EQ(d.ColumnTitles()[6], QString::fromUtf8("效果"));
    EXPECT_EQ(d.ColumnTitles()[14], "CH8");
    d.FillTable();
    EXPECT_EQ(d.List()->headerItem()->text(0), QString::fromUtf8("参数"));
    EXPECT_EQ(Cell(d, 0, 0), QString::fromUtf8("均衡1类型"));
    EXPECT_EQ(Cell(d, 3, 0), QString::fromUtf8("均衡1宽度"));
    EXPECT_EQ(Cell(d, 58, 0), QString::fromUtf8("低切类型"));
    EXPECT_EQ(Cell(d, 66, 0), QString::fromUtf8("相  位"));
    EXPECT_EQ(Cell(d, 77, 0), QString::fromUtf8("响应时间"));
    // The data model's own Chinese texts come with it.
    EXPECT_EQ(Cell(d, 66, 7), data->GetOutput(0)->GetPolarityText());
    d.show();
    pump();
    saveScreen(&d, "parameter_table_cn");
}

TEST_F(DataViewTest, RowLabelsNameTheRowsTheCellsFill) {
    struct Case {
        int row;
        const char* en;
    };
    for (const Case& c :
         {Case{0, "EQ1 Type"}, Case{1, "EQ1 Gain"},  Case{2, "EQ1 Freq"},  Case{3, "EQ1 Oct"},
          Case{4, "EQ1 Q"},    Case{5, ""},          Case{48, "EQ9 Type"}, Case{52, "EQ9 Q"},
          Case{54, ""},        Case{58, "HPF_Type"}, Case{60, "HPF_Oct"},  Case{62, "LPF_Type"},
          Case{66, "POL"},     Case{67, "Delay"},    Case{68, "Gain"},     Case{69, ""},
          Case{70, "IN L"},    Case{71, "IN R"},     Case{73, "Mute"},     Case{76, "Threshold"},
          Case{77, "Attach"},  Case{78, "Release"},  Case{91, ""},         Case{92, ""},
          Case{-1, ""}}) {
        EXPECT_EQ(CDataViewDlg::RowLabel(c.row, false), QString::fromLatin1(c.en)) << c.row;
    }
}

TEST_F(DataViewTest, FillTableListsEveryChannel) {
    // Distinct values, so that a text in the wrong column or row shows.
    CKTV_OutData* out1 = data->GetOutput(0);
    out1->GetBand(0)->SetGainCode(260);
    out1->GetBand(0)->SetBandwidthCode(100);
    out1->GetBand(1)->SetKind(CFilter::kLowShelf);
    out1->GetBand(1)->SetSlope(1, 0);
    out1->GetBand(1)->SetGainCode(230);
    out1->SetPolarity(1);
    out1->SetDelay(150);
    out1->SetLevel(450);
    for (int o = 0; o < 8; ++o) {
        data->GetOutput(o)->SetLimitThreshold(100 + 10 * o);
        data->GetOutput(o)->SetLimitAttack(3 + o);
    }
    data->GetOutput(7)->SetOn(0);
    data->GetMusicIn(2)->SetThreshold(60);
    CDataViewDlg& d = Open();  // opening with the data set fills the table
    QTreeWidget* list = d.List();
    ASSERT_EQ(list->columnCount(), CDataViewDlg::kColumns);
    ASSERT_EQ(list->topLevelItemCount(), CDataViewDlg::kRows);
    EXPECT_EQ(list->headerItem()->text(0), "Args");
    EXPECT_EQ(list->headerItem()->text(1), "Mic");
    EXPECT_EQ(list->headerItem()->text(7), "CH1");  // output 1's column
    EXPECT_EQ(list->headerItem()->text(14), "CH8");
    EXPECT_EQ(list->header()->sectionSize(0), 110);
    EXPECT_EQ(list->header()->sectionSize(2), 90);
    EXPECT_EQ(list->header()->sectionSize(3), 80);
    EXPECT_EQ(list->header()->sectionSize(14), 80);
    EXPECT_EQ(list->topLevelItem(10)->textAlignment(5), int(Qt::AlignCenter));

    // Output 1 (column 7): band 1 peaking with its bandwidth and Q, band 2 a shelf.
    const CFilter* b1 = out1->GetBand(0);
    EXPECT_EQ(Cell(d, 0, 7), b1->GetTypeText());
    EXPECT_EQ(Cell(d, 1, 7), "6.0dB");
    EXPECT_EQ(Cell(d, 2, 7), b1->GetFreqText());
    EXPECT_EQ(Cell(d, 3, 7), "1.05Oct");
    EXPECT_EQ(Cell(d, 3, 0), "EQ1 Oct");
    EXPECT_EQ(Cell(d, 4, 7), b1->GetQText());
    EXPECT_EQ(Cell(d, 5, 7), "");
    EXPECT_EQ(Cell(d, 6, 7), out1->GetBand(1)->GetTypeText());
    EXPECT_EQ(Cell(d, 7, 7), "3.0dB");
    EXPECT_EQ(Cell(d, 9, 7), "12dB/Oct");
    EXPECT_EQ(Cell(d, 10, 7), "");  // a shelf has no Q
    // Outputs 1 and 2 list six bands, the others three.
    EXPECT_FALSE(Cell(d, 30, 8).isEmpty());
    EXPECT_TRUE(Cell(d, 30, 9).isEmpty());
    EXPECT_FALSE(Cell(d, 12, 14).isEmpty());
    EXPECT_TRUE(Cell(d, 18, 14).isEmpty());

    // The rows of every output, outputs 4 to 8 included.
    for (int o = 0; o < 8; ++o) {
        SCOPED_TRACE(o);
        CKTV_OutData* out = data->GetOutput(o);
        const int col = 7 + o;
        EXPECT_EQ(Cell(d, 58, col), out->GetHpf()->GetFamilyText());
        EXPECT_EQ(Cell(d, 59, col), out->GetHpf()->GetFreqText());
        EXPECT_EQ(Cell(d, 60, col), out->GetHpf()->GetSlopeText());
        EXPECT_EQ(Cell(d, 62, col), o == 5 ? out->GetLpf()->GetFamilyText() : QString());
        EXPECT_EQ(Cell(d, 63, col), o == 5 ? out->GetLpf()->GetFreqText() : QString());
        EXPECT_EQ(Cell(d, 66, col), out->GetPolarityText());
        EXPECT_EQ(Cell(d, 67, col), out->GetDelayText());
        EXPECT_EQ(Cell(d, 68, col), out->GetLevelText());
        EXPECT_EQ(Cell(d, 70, col), out->GetLeftSourceText());
        EXPECT_EQ(Cell(d, 71, col), out->GetRightSourceText());
        EXPECT_EQ(Cell(d, 72, col), out->GetPercent3Text());
        EXPECT_EQ(Cell(d, 73, col), out->GetOnText());
        EXPECT_EQ(Cell(d, 76, col), out->GetLimitThresholdText());
        EXPECT_EQ(Cell(d, 77, col), out->GetLimitAttackText());
        EXPECT_EQ(Cell(d, 78, col), out->GetLimitReleaseText());
        EXPECT_EQ(Cell(d, 79, col), "");
    }
    EXPECT_EQ(Cell(d, 66, 7), "Pol-");
    EXPECT_EQ(Cell(d, 68, 7), "-15.0dB");
    EXPECT_EQ(Cell(d, 76, 14), "-13.0dBu");
    EXPECT_EQ(Cell(d, 77, 14), "4ms");
    EXPECT_EQ(Cell(d, 73, 14), "OFF");

    // The microphone (column 1): nine bands, its crossover with slopes, its own rows.
    CMIC_InData* mic = data->GetMicIn(0);
    EXPECT_EQ(Cell(d, 48, 1), mic->GetBand(8)->GetTypeText());
    EXPECT_EQ(Cell(d, 60, 1), mic->GetHpf()->GetSlopeText());
    EXPECT_EQ(Cell(d, 64, 1), mic->GetLpf()->GetSlopeText());
    EXPECT_EQ(Cell(d, 68, 1), mic->GetGainText());
    EXPECT_EQ(Cell(d, 73, 1), mic->GetOnText());
    EXPECT_EQ(Cell(d, 74, 1), mic->GetLevelText());
    EXPECT_EQ(Cell(d, 79, 1), mic->GetThresholdText());
    EXPECT_EQ(Cell(d, 66, 1), "");
    // The music inputs (columns 2-5): seven bands, level, on, threshold, no crossover.
    CMusic_InData* in3 = data->GetMusicIn(2);
    EXPECT_EQ(Cell(d, 36, 4), in3->GetBand(6)->GetTypeText());
    EXPECT_EQ(Cell(d, 42, 4), "");
    EXPECT_EQ(Cell(d, 58, 4), "");
    EXPECT_EQ(Cell(d, 68, 4), in3->GetLevelText());
    EXPECT_EQ(Cell(d, 79, 4), "-60.0dBu");
    // The effect block (column 6): three filters, crossover without slopes, its level rows.
    CEffect_Data* fx = data->GetEffectData();
    EXPECT_EQ(Cell(d, 12, 6), fx->GetFilter(2)->GetTypeText());
    EXPECT_EQ(Cell(d, 18, 6), "");
    EXPECT_EQ(Cell(d, 58, 6), fx->GetHPF()->GetFamilyText());
    EXPECT_EQ(Cell(d, 60, 6), "");
    EXPECT_EQ(Cell(d, 63, 6), fx->GetLPF()->GetFreqText());
    EXPECT_EQ(Cell(d, 68, 6), fx->GetLevelDText());
    const QString effectA[] = {fx->GetLevelAText(), fx->GetDelayText(), fx->GetBalanceText(),
                               fx->GetLevelBText(), fx->GetCountAText()};
    for (int r = 0; r < 5; ++r) EXPECT_EQ(Cell(d, 82 + r, 6), effectA[r]);
    const QString effectB[] = {fx->GetLevelCText(), fx->GetTimeText(), fx->GetShortDelayText(),
                               fx->GetCountBText()};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(Cell(d, 88 + r, 6), effectB[r]);

    // Filling again replaces the table rather than adding to it.
    d.FillTable();
    EXPECT_EQ(list->topLevelItemCount(), CDataViewDlg::kRows);
    d.show();
    pump();
    saveScreen(&d, "parameter_table_en");
}

// The delay and gain rows in the units the panels show: an output's delay in milliseconds of its
// 1/48 ms steps, the microphone's gain and the music inputs' levels in dB of their 0.1 dB steps
// (600 is 0 dB).
TEST_F(DataViewTest, DelayAndGainRowsShowTheirRealUnits) {
    data->GetOutput(0)->SetDelay(120);
    data->GetOutput(1)->SetDelay(960);
    data->GetOutput(2)->SetDelay(1);
    data->GetMusicIn(3)->SetLevel(0);
    CDataViewDlg& d = Open();
    EXPECT_EQ(Cell(d, 67, 0), "Delay");
    EXPECT_EQ(Cell(d, 67, 7), "2.500ms");
    EXPECT_EQ(Cell(d, 67, 8), "20.000ms");
    EXPECT_EQ(Cell(d, 67, 9), "0.021ms");
    EXPECT_EQ(Cell(d, 67, 10), "0.000ms");
    EXPECT_EQ(Cell(d, 68, 0), "Gain");
    EXPECT_EQ(Cell(d, 68, 1), "-20.0dB");  // the microphone as it starts
    EXPECT_EQ(Cell(d, 68, 2), "-15.0dB");  // music input 1 as it starts
    EXPECT_EQ(Cell(d, 68, 3), "0.0dB");
    EXPECT_EQ(Cell(d, 68, 5), "-60.0dB");
    EXPECT_EQ(Cell(d, 68, 7), "0.0dB");  // output 1, as its level always read
}

TEST_F(DataViewTest, FillTableWithoutADataSetGivesLabelsOnly) {
    CDataViewDlg d;
    ASSERT_TRUE(d.create());
    d.FillTable();
    EXPECT_EQ(d.List()->topLevelItemCount(), CDataViewDlg::kRows);
    EXPECT_EQ(Cell(d, 58, 0), "HPF_Type");
    EXPECT_EQ(Cell(d, 58, 7), "");
}

TEST_F(DataViewTest, DraggingAHeaderDividerChangesNoWidth) {
    CDataViewDlg& d = OpenShown();
    d.FillTable();
    QHeaderView* header = d.List()->header();
    pump();
    const int edge = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
    const int y = header->height() / 2;
    QWidget* port = header->viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(port, QPoint(edge + 40, y));
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(edge + 40, y));
    EXPECT_EQ(header->sectionSize(1), 90);
    EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Fixed);
}

TEST_F(DataViewTest, CommandOneThreeSixEightEndsWithOkAndTheCloseBoxWithCancel) {
    {
        CDataViewDlg d;
        d.m_pKTVData = data.get();
        QTimer::singleShot(0, [&] {
            d.sendMessage(platform::WM_COMMAND,
                          platform::MAKEWPARAM(CDataViewDlg::IdCloseCommand, 0));
        });
        EXPECT_EQ(d.doModal(), platform::IDOK);
    }
    CDataViewDlg d;
    QTimer::singleShot(0, [&] { d.close(); });
    EXPECT_EQ(d.doModal(), platform::IDCANCEL);
}

}  // namespace
