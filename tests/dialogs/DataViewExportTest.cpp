// The parameter table's Excel export: a real workbook written under the build folder and read
// back, the save dialog's start and title, the product variants, and the ways an export ends
// without writing.
#include "dialogs/DataViewDlg.h"

#include "DataViewFixture.h"
#include "model/KTV_OutData.h"
#include "platform/ScriptedAnswers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

using namespace systempagetest;
using platform::ScriptedAnswers;

namespace {

class DataViewExportTest : public DataViewFixture {
protected:
    void SetUp() override {
        DataViewFixture::SetUp();
        folder = QCoreApplication::applicationDirPath() + "/dataview_export";
        QDir(folder).removeRecursively();
    }
    void Answer(const QString& path) { ScriptedAnswers::push(ScriptedAnswers::KindSaveFile, path); }
    void ClickExport(CDataViewDlg& d) {
        d.sendMessage(platform::WM_COMMAND, platform::MAKEWPARAM(CDataViewDlg::IdExport, 0));
    }
    QString folder;
};

TEST_F(DataViewExportTest, WritesTheListAsARealWorkbook) {
    data->GetOutput(0)->SetPolarity(1);
    data->GetOutput(0)->SetDelay(120);
    data->GetOutput(7)->SetLimitThreshold(170);
    CDataViewDlg& d = Open();
    d.FillTable();
    // A text that would have broken a quoted statement is just text in a cell.
    d.List()->topLevelItem(91)->setText(14, "it's, \"quoted\"");
    const QString path = folder + "/sub/report.xlsx";  // the folders do not exist yet
    Answer(path);
    ClickExport(d);
    EXPECT_EQ(ScriptedAnswers::pending(ScriptedAnswers::KindSaveFile), 0);
    ASSERT_TRUE(QFileInfo::exists(path));

    const Workbook book = ReadWorkbook(path);
    ASSERT_TRUE(book.read);
    if (book.cells.isEmpty()) GTEST_SKIP() << "no unzip: only the zip structure was checked";
    EXPECT_EQ(book.sheetName, "PW930");
    // Row 1: the column titles; then one row per list row, column A the labels.
    EXPECT_EQ(book.cells.value("A1"), "Args");
    // Every column is titled after its channel, the outputs CH1 to CH8 included.
    const QStringList titles = {"Args",    "Mic",    "Music 1", "Music 2", "Music 3",
                                "Music 4", "Effect", "CH1",     "CH2",     "CH3",
                                "CH4",     "CH5",    "CH6",     "CH7",     "CH8"};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(book.cells.value(QString(QChar('A' + c)) + "1"), titles[c]) << c;
    // Columns wide enough for their texts: the label column for "EQ31 Type" and the like, the
    // output column for the quoted text written into it.
    EXPECT_GE(book.columnWidths.value(1), 11.0);
    EXPECT_GE(book.columnWidths.value(15), QString("it's, \"quoted\"").size());
    for (int c = 1; c <= titles.size(); ++c) EXPECT_GT(book.columnWidths.value(c), 8.43) << c;
    EXPECT_EQ(book.cells.value("A2"), "EQ1 Type");
    EXPECT_EQ(book.cells.value("A5"), "EQ1 Oct");
    EXPECT_EQ(book.cells.value("A68"), "POL");
    EXPECT_EQ(book.cells.value("H68"), "Pol-");      // output 1's polarity
    EXPECT_EQ(book.cells.value("O78"), "-13.0dBu");  // output 8's threshold
    // Delay and gain in their real units: output 1's 2.5 ms, the microphone's and music input
    // 1's gains as they start.
    EXPECT_EQ(book.cells.value("H69"), "2.500ms");
    EXPECT_EQ(book.cells.value("B70"), "-20.0dB");
    EXPECT_EQ(book.cells.value("C70"), "-15.0dB");
    EXPECT_EQ(book.cells.value("H3"), d.List()->topLevelItem(1)->text(7));
    EXPECT_EQ(book.cells.value("O93"), "it's, \"quoted\"");
    EXPECT_FALSE(book.cells.contains("A94"));
    EXPECT_FALSE(book.cells.contains("P1"));
}

TEST_F(DataViewExportTest, AnEmptyListDoesNothingAtAll) {
    CDataViewDlg& d = Open(false);
    Answer(folder + "/never.xlsx");
    ClickExport(d);
    // No save dialog was shown: the answer is still queued and nothing was written.
    EXPECT_EQ(ScriptedAnswers::pending(ScriptedAnswers::KindSaveFile), 1);
    EXPECT_TRUE(d.LastExportRequest().initialPath.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(DataViewExportTest, EveryExportStartsInTheSameFolderAndReplacesAnOldFile) {
    CDataViewDlg& d = Open();
    d.FillTable();
    const QString path = folder + "/twice.xlsx";
    QDir().mkpath(folder);
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an old file that is no workbook");
    }
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Answer(path);
        EXPECT_TRUE(d.ExportToExcel(d.List(), CDataViewDlg::kExportTable));
        const CDataViewDlg::ExportFileRequest& r = d.LastExportRequest();
        EXPECT_EQ(r.initialPath, host.folder + "/MusicFile/PW930");
        EXPECT_EQ(r.title, "Load");
        EXPECT_EQ(r.filter, "Excel(*.xlsx)");
        EXPECT_TRUE(ZipMemberNames(path).contains("xl/worksheets/sheet1.xml"));
    }
}

TEST_F(DataViewExportTest, ChineseTitleAndFirstColumn) {
    ChineseUi = 1;
    CDataViewDlg& d = Open();
    d.FillTable();
    const QString path = folder + "/cn.xlsx";
    Answer(path);
    ASSERT_TRUE(d.ExportToExcel(d.List(), CDataViewDlg::kExportTable));
    EXPECT_EQ(d.LastExportRequest().title, QString::fromUtf8("导出"));
    const Workbook book = ReadWorkbook(path);
    ASSERT_TRUE(book.read);
    if (book.cells.isEmpty()) GTEST_SKIP() << "no unzip: only the zip structure was checked";
    EXPECT_EQ(book.cells.value("A1"), QString::fromUtf8("参数"));
    EXPECT_EQ(book.cells.value("A2"), QString::fromUtf8("均衡1类型"));
}

TEST_F(DataViewExportTest, OnlyVariantsOneAndTwoExport) {
    CDataViewDlg& d = Open();
    d.FillTable();
    for (int variant : {0, 1, 2, 3}) {
        SCOPED_TRACE(variant);
        host.variant = variant;
        const QString path = folder + QStringLiteral("/variant%1.xlsx").arg(variant);
        Answer(path);
        ClickExport(d);
        const bool runs = variant == 1 || variant == 2;
        EXPECT_EQ(QFileInfo::exists(path), runs);
        if (!runs) ScriptedAnswers::clear();
    }
}

TEST_F(DataViewExportTest, CancelOrAnOldFileThatCannotGoWritesNothing) {
    CDataViewDlg& d = Open();
    d.FillTable();
    Answer(QString());  // cancelled
    EXPECT_FALSE(d.ExportToExcel(d.List(), CDataViewDlg::kExportTable));
    EXPECT_FALSE(QFileInfo::exists(folder));

    // A folder of the chosen name cannot be deleted as a file: the export ends there.
    const QString blocked = folder + "/blocked.xlsx";
    QDir().mkpath(blocked + "/inside");
    Answer(blocked);
    EXPECT_FALSE(d.ExportToExcel(d.List(), CDataViewDlg::kExportTable));
    EXPECT_TRUE(QFileInfo(blocked).isDir());

    // A path the writer cannot create (its folder is a file) reports failure.
    const QString plain = folder + "/plain.txt";
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Answer(plain + "/out.xlsx");
    EXPECT_FALSE(d.ExportToExcel(d.List(), CDataViewDlg::kExportTable));
    EXPECT_TRUE(QFileInfo(plain).isFile());
}

TEST_F(DataViewExportTest, MakeFoldersCreatesEveryFolderAlongThePath) {
    const QString file = folder + "/a/b/c.xlsx";
    EXPECT_FALSE(CDataViewDlg::MakeFolders(file, true));  // the file itself is not made
    EXPECT_TRUE(QFileInfo(folder + "/a/b").isDir());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(CDataViewDlg::MakeFolders(folder + "/x/y", false));
    EXPECT_TRUE(QFileInfo(folder + "/x/y").isDir());
    EXPECT_FALSE(CDataViewDlg::GetExcelDriver().isEmpty());
}

}  // namespace
