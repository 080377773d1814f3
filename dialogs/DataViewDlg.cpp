// CDataViewDlg: set-up, the table and its contents, printing. The export is in
// DataViewDlgExport.cpp.
#include "dialogs/DataViewDlg.h"

#include "controls/value/ListCtrlPrint.h"

#include "model/Effect_Data.h"
#include "model/Filter.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/MIC_InData.h"
#include "model/Music_InData.h"
#include "model/ParameterImage.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <functional>
#include <mutex>

using platform::LPARAM;

const QString CDataViewDlg::kPrintHeader =
    QStringLiteral("This is the report of the file\r\nMultiline!\r\n");
const QString CDataViewDlg::kPrintFooter =
    QStringLiteral("Just a huar for the footers\r\neventually multiline too ..");
// The two printf-style %d take the page number and then the page count; a changed text must keep
// both, in that order.
const QString CDataViewDlg::kPrintPageFormat = QStringLiteral("Page %d of %d");

namespace {

// The rows of a band: type, gain, frequency, bandwidth (or shelf slope), Q, then a gap.
constexpr int kRowsPerBand = 6;
// Nine bands of six rows fill rows 0 to 53. The fixed rows below start after that, so a tenth band
// would run into them.
constexpr int kMaxBands = 9;  // the microphone's; the other channels list fewer

// Rows after the bands.
constexpr int kRowReserved1 = 55, kRowReserved2 = 56;
// A base row with two more behind it: 58 to 60 here, 62 to 64 for the low-pass.
constexpr int kRowHpf = 58;  // family, frequency, slope
constexpr int kRowLpf = 62;
// Row numbers skipped between the groups, such as 61, 65 and 69, are never written and appear as
// blank separators.
constexpr int kRowPolarity = 66, kRowDelay = 67, kRowLevel = 68;
constexpr int kRowLeftSource = 70, kRowRightSource = 71, kRowThird = 72;
constexpr int kRowOn = 73, kRowMicLevel = 74;
constexpr int kRowLimiter = 76;  // threshold, attack, release
constexpr int kRowThreshold = 79;
// The first block takes five rows, 82 to 86, the second four, 88 to 91. The table needs more than
// 91 rows, since writes to a row that does not exist are dropped silently.
constexpr int kRowEffectA = 82, kRowEffectB = 88;

// Labels of the rows after the bands that name what the cells beside them hold.
struct TailLabel {
    int row;
    const char* en;
    // RowLabel decodes both texts as UTF-8, so the source file has to stay in that encoding.
    const char* cn;
};
constexpr TailLabel kTailLabels[] = {
    {kRowHpf, "HPF_Type", "低切类型"},
    {kRowHpf + 1, "HPF_Freq", "低切频率"},
    {kRowHpf + 2, "HPF_Oct", "低切斜率"},
    {kRowLpf, "LPF_Type", "高切类型"},
    {kRowLpf + 1, "LPF_Freq", "高切频率"},
    {kRowLpf + 2, "LPF_Oct", "高切斜率"},
    {kRowPolarity, "POL", "相  位"},
    {kRowDelay, "Delay", "延  时"},
    {kRowLevel, "Gain", "增益"},
    {kRowLeftSource, "IN L", "输入左"},
    {kRowRightSource, "IN R", "输入右"},
    {kRowOn, "Mute", "静  音"},
    {kRowLimiter, "Threshold", "限幅电平"},
    {kRowLimiter + 1, "Attach", "响应时间"},
    {kRowLimiter + 2, "Release", "释放时间"},
};

// Band b's six rows from row 6b.
void FillBand(QTreeWidget* list, int column, int band, const CFilter* f) {
    // A channel without this filter leaves the band's cells blank.
    if (!f) return;
    auto set = [&](int row, const QString& text) {
        // topLevelItem returns null for a row outside the table, so such a write is ignored.
        if (QTreeWidgetItem* it = list->topLevelItem(row)) it->setText(column, text);
    };
    // Bands count from 0 here: band 2 starts at row 12, with its gain in row 13 and its frequency
    // in row 14.
    const int r = kRowsPerBand * band;
    set(r, f->GetTypeText());
    set(r + 1, f->GetGainText());
    set(r + 2, f->GetFreqText());
    // A peaking filter fills five rows. Any other kind puts its slope in the bandwidth row and
    // leaves the Q row blank.
    if (f->GetKind() == 0) {  // peaking
        set(r + 3, f->GetBandwidthText());
        set(r + 4, f->GetQText());
    } else {
        set(r + 3, f->GetShelfSlopeText());
    }
}

}  // namespace

CDataViewDlg::CDataViewDlg(QWidget* parent)
    : Dialog(IDD, parent, platform::languageFor(ChineseUi != 0)) {}

CDataViewDlg::~CDataViewDlg() = default;

QTreeWidget* CDataViewDlg::List() const {
    // Looked up afresh on each call. The result is null if the item is absent or is not a tree
    // widget, so callers test it before using the list.
    platform::DialogItem* it = item(IdList);
    return it ? it->widgetAs<QTreeWidget>() : nullptr;
}

// ---- set-up -----------------------------------------------------------------------------------

bool CDataViewDlg::onInitDialog() {
    // Has to come first: the button captions and row labels used below are set in it.
    SetLanguageTexts();
    setItemText(IdPrint, m_strPrint);
    setItemText(IdExport, m_strExport);
    SetListLook();
    // FillTable reads this copy and not the language list, so it must be assigned before the table
    // is filled.
    m_shownRowLabels = m_languageRowLabels;
    Refresh(parentWidget());
    // A report that opens blank shows nothing to print or export: with a data set the table is
    // there from the start.
    if (m_pKTVData) FillTable();
    return true;
}

void CDataViewDlg::SetLanguageTexts() {
    const bool cn = ChineseUi != 0;
    setWindowTitle(cn ? QStringLiteral("参数值显示") : QStringLiteral("Report"));
    m_strPrint = cn ? QStringLiteral("打印") : QStringLiteral("Print");
    m_strClose = cn ? QStringLiteral("关闭") : QStringLiteral("close");
    m_strExport = cn ? QStringLiteral("导出Excel") : QStringLiteral("Export Excel");
    // Emptied first because the loop appends; a second call would otherwise double the titles. The
    // row labels are handled likewise.
    m_columnTitles.clear();
    for (int i = 0; i < kColumnTitles; ++i) m_columnTitles << ColumnTitle(i, cn);
    m_languageRowLabels.clear();
    for (int r = 0; r < kRows; ++r) m_languageRowLabels << RowLabel(r, cn);
}

QString CDataViewDlg::ColumnTitle(int column, bool chinese) {
    // Each channel column is titled after what it lists: the microphone, the four music inputs,
    // the effect block, then the outputs CH1 to CH8 as the rest of the program names them.
    if (column == 0) return chinese ? QStringLiteral("参数") : QStringLiteral("Args");
    if (column == 1) return chinese ? QStringLiteral("麦克风") : QStringLiteral("Mic");
    // Column 2 is Music 1 and column 5 is Music 4.
    if (column >= 2 && column <= 5)
        return (chinese ? QStringLiteral("音乐%1") : QStringLiteral("Music %1")).arg(column - 1);
    if (column == 6) return chinese ? QStringLiteral("效果") : QStringLiteral("Effect");
    // Column 7 becomes CH1 and column 14 CH8, matching the outputs that FillTable writes there.
    if (column >= 7 && column < kColumns) return QStringLiteral("CH%1").arg(column - 6);
    return {};
}

QString CDataViewDlg::RowLabel(int row, bool chinese) {
    if (row < 0 || row >= kRows) return {};
    if (row < kRowsPerBand * kMaxBands) {
        // Labels count bands from 1, while FillBand counts from 0. Row 13 gives 13 / 6 + 1 = 3
        // with remainder 1, so it reads "EQ3 Gain".
        const int b = row / kRowsPerBand + 1;
        switch (row % kRowsPerBand) {
            case 0:
                return chinese ? QStringLiteral("均衡%1类型").arg(b)
                               : QStringLiteral("EQ%1 Type").arg(b);
            case 1:
                return chinese ? QStringLiteral("均衡%1增益").arg(b)
                               : QStringLiteral("EQ%1 Gain").arg(b);
            case 2:
                return chinese ? QStringLiteral("均衡%1频率").arg(b)
                               : QStringLiteral("EQ%1 Freq").arg(b);
            // For filters that are not peaking, the cell beside this label holds the shelf slope.
            case 3:
                return chinese ? QStringLiteral("均衡%1宽度").arg(b)
                               : QStringLiteral("EQ%1 Oct").arg(b);
            case 4:
                return chinese ? QStringLiteral("均衡%1Q值").arg(b)
                               : QStringLiteral("EQ%1 Q").arg(b);
            // Remainder 5 is the gap row between two bands.
            default:
                return {};
        }
    }
    for (const TailLabel& t : kTailLabels)
        if (t.row == row) return QString::fromUtf8(chinese ? t.cn : t.en);
    // Rows without an entry in the table, separators among them, get an empty label.
    return {};
}

void CDataViewDlg::SetListLook() {
    QTreeWidget* list = List();
    if (!list) return;
    const QColor back = platform::toQColor(kListBackground);
    const QColor text = platform::toQColor(kListText);
    // Grid lines and whole-row selection, as a report list shows them.
    list->setStyleSheet(QStringLiteral("QTreeWidget { background: %1; color: %2; }"
                                       "QTreeWidget::item { border-right: 1px solid #c0c0c0;"
                                       " border-bottom: 1px solid #c0c0c0; }")
                            .arg(back.name(), text.name()));
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    // Lets Qt measure one row and use its height for all, which holds only while every row has the
    // same height.
    list->setUniformRowHeights(true);
    list->setItemsExpandable(false);
    // Column widths stay as the table sets them: a divider cannot be dragged.
    list->header()->setSectionResizeMode(QHeaderView::Fixed);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsMovable(false);
    // Until FillTable sets the real columns, the list shows no table.
    list->setColumnCount(0);
    list->setHeaderLabels({});
}

void CDataViewDlg::Refresh(QWidget*) {}

bool CDataViewDlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    if (code == platform::BN_CLICKED) {
        switch (id) {
            case IdPrint:
                OnPrint();
                return true;
            case IdExport:
                OnExportExcel();
                return true;
            // Closing ends the dialog with IDOK; there is no separate cancel result here, as the
            // report changes no data.
            case IdCloseCommand:
                endDialog(platform::IDOK);
                return true;
            default:
                break;
        }
    }
    return Dialog::onCommand(id, code, lParam);
}

// ---- the table --------------------------------------------------------------------------------

void CDataViewDlg::FillTable() {
    QTreeWidget* list = List();
    if (!list) return;
    // Deletes the old rows, so the table can be filled again; pointers to earlier items are
    // invalid from here on.
    list->clear();

    // Columns: the labels, then one per channel, all centred.
    QStringList titles;
    for (int c = 0; c < kColumns; ++c)
        titles << (c < m_columnTitles.size() ? m_columnTitles[c] : QString());
    // The sections must exist before the loop below can size them and align their headings.
    list->setColumnCount(kColumns);
    list->setHeaderLabels(titles);
    for (int c = 0; c < kColumns; ++c) {
        // Besides the label column, only columns 1 and 2, the microphone and the first music
        // input, get the wide setting.
        list->header()->resizeSection(
            c, c == 0 ? kLabelColumnWidth : (c <= 2 ? kWideColumnWidth : kColumnWidth));
        list->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    }

    // Rows are built without a parent and added in one call, which also hands their ownership to
    // the tree.
    QList<QTreeWidgetItem*> rows;
    for (int r = 0; r < kRows; ++r) {
        auto* it = new QTreeWidgetItem;
        it->setText(0, r < m_shownRowLabels.size() ? m_shownRowLabels[r] : QString());
        for (int c = 0; c < kColumns; ++c) it->setTextAlignment(c, Qt::AlignCenter);
        rows << it;
    }
    list->addTopLevelItems(rows);
    // The labelled rows are already in place, so without a data set the report shows its frame
    // with empty cells.
    if (!m_pKTVData) return;

    // The filters and the channel records are read as one consistent picture.
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    auto set = [list](int row, int column, const QString& text) {
        if (QTreeWidgetItem* it = list->topLevelItem(row)) it->setText(column, text);
    };
    // A null filter leaves its rows blank, and with slopes false the third row of each group stays
    // blank too.
    auto crossover = [&](int column, const CFilter* hpf, const CFilter* lpf, bool slopes) {
        if (hpf) {
            set(kRowHpf, column, hpf->GetFamilyText());
            set(kRowHpf + 1, column, hpf->GetFreqText());
            if (slopes) set(kRowHpf + 2, column, hpf->GetSlopeText());
        }
        if (lpf) {
            set(kRowLpf, column, lpf->GetFamilyText());
            set(kRowLpf + 1, column, lpf->GetFreqText());
            if (slopes) set(kRowLpf + 2, column, lpf->GetSlopeText());
        }
    };

    // Column 1: the microphone.
    if (CMIC_InData* mic = m_pKTVData->GetMicIn(0)) {
        const int col = 1;
        // Nine bands use all the band rows, 0 to 53.
        for (int b = 0; b < 9; ++b) FillBand(list, col, b, mic->GetBand(b));
        crossover(col, mic->GetHpf(), mic->GetLpf(), true);
        set(kRowLevel, col, mic->GetGainText());
        set(kRowOn, col, mic->GetOnText());
        set(kRowMicLevel, col, mic->GetLevelText());
        set(kRowThreshold, col, mic->GetThresholdText());
    }
    // Columns 2-5: the music inputs.
    for (int i = 0; i < 4; ++i) {
        CMusic_InData* in = m_pKTVData->GetMusicIn(i);
        if (!in) continue;
        const int col = 2 + i;
        // Seven bands end at row 41; rows 42 to 53 keep their labels but have no values in these
        // columns.
        for (int b = 0; b < 7; ++b) FillBand(list, col, b, in->GetBand(b));
        set(kRowLevel, col, in->GetLevelText());
        set(kRowOn, col, in->GetOnText());
        set(kRowThreshold, col, in->GetThresholdText());
    }
    // Column 6: the effect block.
    if (CEffect_Data* fx = m_pKTVData->GetEffectData()) {
        const int col = 6;
        for (int b = 0; b < 3; ++b) FillBand(list, col, b, fx->GetFilter(b));
        // False here: the effect block shows family and frequency of its filters but no slope.
        crossover(col, fx->GetHPF(), fx->GetLPF(), false);
        set(kRowLevel, col, fx->GetLevelDText());
        const QString a[] = {fx->GetLevelAText(), fx->GetDelayText(), fx->GetBalanceText(),
                             fx->GetLevelBText(), fx->GetCountAText()};
        // The count has to match the array above. The five texts land in rows 82 to 86, and row 87
        // stays empty before the next block.
        for (int r = 0; r < 5; ++r) set(kRowEffectA + r, col, a[r]);
        const QString b[] = {fx->GetLevelCText(), fx->GetTimeText(), fx->GetShortDelayText(),
                             fx->GetCountBText()};
        // Four texts, in rows 88 to 91.
        for (int r = 0; r < 4; ++r) set(kRowEffectB + r, col, b[r]);
    }
    // Columns 7-14: the outputs.
    for (int o = 0; o < 8; ++o) {
        CKTV_OutData* out = m_pKTVData->GetOutput(o);
        if (!out) continue;
        const int col = 7 + o;
        // Outputs 1 and 2 list six bands, rows 0 to 35; the others list three, rows 0 to 17.
        const int bands = o < 2 ? 6 : 3;
        for (int b = 0; b < bands; ++b) FillBand(list, col, b, out->GetBand(b));
        // Index 5 is output 6, in column 12; the two reserved rows stay blank for the others.
        if (o == 5) {
            set(kRowReserved1, col, out->GetReservedText1());
            set(kRowReserved2, col, out->GetReservedText2());
        }
        // Every output shows its high-pass; only output 6 its low-pass.
        crossover(col, out->GetHpf(), o == 5 ? out->GetLpf() : nullptr, true);
        set(kRowPolarity, col, out->GetPolarityText());
        set(kRowDelay, col, out->GetDelayText());
        set(kRowLevel, col, out->GetLevelText());
        set(kRowLeftSource, col, out->GetLeftSourceText());
        set(kRowRightSource, col, out->GetRightSourceText());
        set(kRowThird, col, out->GetPercent3Text());
        set(kRowOn, col, out->GetOnText());
        set(kRowLimiter, col, out->GetLimitThresholdText());
        set(kRowLimiter + 1, col, out->GetLimitAttackText());
        set(kRowLimiter + 2, col, out->GetLimitReleaseText());
    }
}

// ---- printing ---------------------------------------------------------------------------------

void CDataViewDlg::OnPrint() {
    CListCtrlPrint job;
    job.m_strTitleText = kPrintHeader;
    // The print dialog offers the document name as the file name of a print to file.
    job.m_strDocTitle = kPrintHeader;
    job.m_strFooterText = kPrintFooter;
    job.m_strPageFormat = kPrintPageFormat;
    // The job gets a pointer to the live list, so it prints the table as last filled and does not
    // read the data set again.
    job.m_pList = List();
    job.RunJob();
}
