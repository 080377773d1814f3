// Printing a list as a ruled table into a PDF file: pages, rows per page, column proportions,
// the header that wraps, and the job's refusals. The PDF's text is read back with pdftotext.
#include "controls/value/ListCtrlPrint.h"
#include "platform/ScriptedAnswers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPainter>
#include <QProcess>
#include <QTreeWidget>

#include <memory>

namespace {

// These tests run real print jobs and judge them by the job's own fields and by the text of the
// PDF each one writes. Print queues one scripted answer in place of the print dialog, RunJob takes
// it, and RecordingPrint notes page numbers and sizes before the base class draws. The list widget
// is shared by all jobs of a test, while a job serves one run and NewJob replaces it, because its
// page record only grows.
QString PdfFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + "/print";
    QDir().mkpath(folder);
    return folder;
}

// The text of each page of a PDF (pdftotext, layout kept), or an empty list when it cannot be read.
QStringList PdfPages(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A missing program, a run beyond 30 seconds or an error code gives an empty list, so callers
    // assert the page count before they index a page.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    // The text ends each page with a form feed, so three pages split into four pieces; the blank
    // last one is dropped to make the size equal the page count.
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// Records the pages a job prints and the header's size, over the real printing.
class RecordingPrint : public CListCtrlPrint {
public:
    std::vector<int> pages;
    QSize header;
    QRect margined;  // the drawing area less the margins
    // The measuring works on copies of m_rectDraw, so the base class still gets the full area and
    // takes off the margins itself. After a run, header and margined hold the values of the last
    // page printed.
    void OnPrint(QPainter& dc, CPrintInfo& info) override {
        pages.push_back(info.m_nCurPage);
        margined = info.m_rectDraw.toQRect();
        SubtractMargins(dc, margined);
        QRect rect = info.m_rectDraw.toQRect();
        SubtractMargins(dc, rect);
        header = PrintPageHeader(dc, rect, info.m_nCurPage, info.GetMaxPage(), true);
        CListCtrlPrint::OnPrint(dc, info);
    }
};

struct PrintFixture : ::testing::Test {
    QTreeWidget list;
    std::unique_ptr<RecordingPrint> job = std::make_unique<RecordingPrint>();

    void SetUp() override {
        // The scripted answers are shared by the whole test program; clearing them here and in
        // TearDown keeps a leftover answer from reaching another test's job.
        platform::ScriptedAnswers::clear();
        list.setColumnCount(3);
        list.setHeaderLabels({"Name", "Value", "Unit"});
        // The widths stand at 1:2:1, which the column proportion test relies on.
        list.header()->resizeSection(0, 50);
        list.header()->resizeSection(1, 100);
        list.header()->resizeSection(2, 50);
        list.headerItem()->setTextAlignment(1, Qt::AlignRight);
        job->m_pList = &list;
        job->m_strPageFormat = "Page %d of %d";
        job->m_strFooterText = "footer line";
    }
    void TearDown() override { platform::ScriptedAnswers::clear(); }

    void Fill(int rows) {
        list.clear();
        for (int r = 0; r < rows; ++r)
            list.addTopLevelItem(new QTreeWidgetItem(
                {QStringLiteral("row%1").arg(r + 1), QStringLiteral("v%1").arg(r + 1), "dB"}));
    }
    // Runs a fresh job into a PDF; returns its path.
    QString Print(const QString& name, const QVariant& answer = {}) {
        const QString pdf = PdfFolder() + "/" + name + ".pdf";
        // An old file is removed first, so a file found after the run was written by that run.
        QFile::remove(pdf);
        // Only a default QVariant is replaced by the path. A null QString still makes a valid
        // QVariant, so it goes through unchanged and plays the cancelled dialog.
        platform::ScriptedAnswers::push(CPrinterJob::kAnswerKind, answer.isValid() ? answer : pdf);
        job->RunJob();
        return pdf;
    }
    // Measures the capacity with a one-row run of the current job. That leaves one row in the list
    // and one page in the job's record, so a caller needs NewJob and Fill before its own run.
    int RowsPerPage() {
        Fill(1);
        Print("probe");
        return job->m_nRowsPerPage;
    }
    void NewJob() {
        auto fresh = std::make_unique<RecordingPrint>();
        fresh->m_pList = &list;
        fresh->m_strPageFormat = job->m_strPageFormat;
        fresh->m_strFooterText = job->m_strFooterText;
        fresh->m_strTitleText = job->m_strTitleText;
        // The texts must be copied before this move, which destroys the old job.
        job = std::move(fresh);
    }
};

}  // namespace

TEST(ListCtrlPrintFormat, CentreBitWinsAndAlignmentsRoundTrip) {
    EXPECT_EQ(CListCtrlPrint::AlignmentForFormat(HDF_CENTER | HDF_RIGHT), Qt::AlignHCenter);
    EXPECT_EQ(CListCtrlPrint::AlignmentForFormat(HDF_RIGHT), Qt::AlignRight);
    EXPECT_EQ(CListCtrlPrint::AlignmentForFormat(HDF_LEFT), Qt::AlignLeft);
    // Qt::AlignCenter also carries the vertical centre bit, as the next case does, so the
    // conversion has to look at the horizontal bits alone.
    EXPECT_EQ(CListCtrlPrint::FormatForAlignment(Qt::AlignCenter), HDF_CENTER);
    EXPECT_EQ(CListCtrlPrint::FormatForAlignment(Qt::AlignRight | Qt::AlignVCenter), HDF_RIGHT);
}

TEST_F(PrintFixture, RowsFillWholePagesAndTheLastPageIsRuledToItsEnd) {
    const int perPage = RowsPerPage();
    ASSERT_GT(perPage, 10);

    NewJob();
    // If a page held 40 rows, this would be 85 rows: two full pages and a third with five.
    Fill(2 * perPage + 5);
    const QString pdf = Print("rows_partial");
    EXPECT_EQ(job->PageCount(), 3);
    EXPECT_EQ(job->pages, (std::vector<int>{1, 2, 3}));
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 3) << "pdftotext (poppler-utils) reads " << pdf.toStdString();
    EXPECT_TRUE(pages[0].contains("Page 1 of 3"));
    EXPECT_TRUE(pages[2].contains("Page 3 of 3"));
    for (int r = 0; r < 2 * perPage + 5; ++r) {
        // The trailing space keeps "row1 " from matching row10 or row100.
        const QString label = QStringLiteral("row%1 ").arg(r + 1);
        // Rows count from 0 here: with 40 to a page, index 39 (row40) is on page 0 and index 40
        // (row41) on page 1.
        const int page = r / perPage;
        EXPECT_TRUE(pages[page].contains(label)) << r + 1;
    }
    EXPECT_FALSE(pages[2].contains(QStringLiteral("row%1 ").arg(2 * perPage + 6)));
    for (const QString& page : pages) {
        EXPECT_TRUE(page.contains("Name")) << "the heading row on every page";
        EXPECT_TRUE(page.contains("footer line"));
    }

    NewJob();
    // An exact multiple must not add an empty third page.
    Fill(2 * perPage);
    Print("rows_exact");
    EXPECT_EQ(job->PageCount(), 2);
    EXPECT_EQ(job->pages, (std::vector<int>{1, 2}));
}

TEST_F(PrintFixture, ColumnsKeepTheirProportionsAcrossThePrintableWidth) {
    Fill(3);
    Print("columns");
    // Three columns have four edges, column i lying between edges i and i + 1.
    ASSERT_EQ(job->m_pColumnX.size(), 4u);
    const int first = job->m_pColumnX[1] - job->m_pColumnX[0];
    const int second = job->m_pColumnX[2] - job->m_pColumnX[1];
    EXPECT_NEAR(second, 2 * first, 2);
    EXPECT_EQ(job->m_pColumnFormat[1], HDF_RIGHT);
    EXPECT_EQ(job->m_pColumnHeading[2], "Unit");
    // The last column ends at the right margin.
    EXPECT_NEAR(job->m_pColumnX[3], job->margined.width(), 2);
    EXPECT_GT(job->margined.left(), 0) << "a left margin";
}

TEST_F(PrintFixture, ALongTitleWrapsAndPushesTheHeadingsDown) {
    Fill(2);
    job->m_strTitleText = "short";
    Print("title_short");
    // Read now, because NewJob discards the job that holds it.
    const int oneLine = job->header.height();
    ASSERT_GT(oneLine, 0);

    NewJob();
    job->m_strTitleText = QString("a rather long title word ").repeated(20);
    const QString pdf = Print("title_long");
    EXPECT_GE(job->header.height(), 2 * oneLine - 2) << "wrapped onto further lines";
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    const QStringList lines = pages[0].split('\n');
    // The last title line and the first heading line are kept. Without a heading the -1 stays and
    // the comparison fails.
    int lastTitleLine = -1, headingLine = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains("title word")) lastTitleLine = i;
        if (lines[i].contains("Name") && headingLine < 0) headingLine = i;
    }
    EXPECT_GT(headingLine, lastTitleLine);
}

TEST_F(PrintFixture, NothingPrintsWithoutRowsColumnsListOrAPrinter) {
    // A cancelled dialog.
    Fill(3);
    Print("cancelled", QString());
    EXPECT_EQ(job->PagesPrinted(), 0);
    EXPECT_FALSE(QFile::exists(PdfFolder() + "/cancelled.pdf"));

    // No rows: the dialog is not even asked.
    NewJob();
    list.clear();
    Print("empty");
    EXPECT_EQ(job->PagesPrinted(), 0);
    // The answer queued by Print is still there, which shows that the job stopped before asking;
    // it is cleared so that the next job cannot take it.
    EXPECT_EQ(platform::ScriptedAnswers::pending(CPrinterJob::kAnswerKind), 1);
    platform::ScriptedAnswers::clear();

    NewJob();
    job->m_pList = nullptr;
    Print("nolist");
    EXPECT_EQ(job->PagesPrinted(), 0);
    platform::ScriptedAnswers::clear();

    // A page range: only those pages.
    NewJob();
    const int perPage = RowsPerPage();
    NewJob();
    Fill(perPage * 3);
    const QString pdf = PdfFolder() + "/range.pdf";
    // The range includes both ends, so pages 2 and 3 of three are printed. The file is the same
    // path Print builds from the name, so its removal of an old file applies here too.
    Print("range", QVariantMap{{"file", pdf}, {"from", 2}, {"to", 3}});
    EXPECT_EQ(job->pages, (std::vector<int>{2, 3}));
    EXPECT_EQ(PdfPages(pdf).size(), 2);
}

TEST_F(PrintFixture, TheRowFontShrinksSoThatTheTextsOfNarrowColumnsStayWhole) {
    Fill(3);
    Print("fit_roomy");
    EXPECT_DOUBLE_EQ(job->m_fontRows.pointSizeF(), 8.0) << "short texts keep 8 points";

    // Twelve columns whose texts are long for their share of the page.
    NewJob();
    list.clear();
    list.setColumnCount(12);
    QStringList row;
    for (int c = 0; c < 12; ++c) {
        list.header()->resizeSection(c, 40);
        row << QStringLiteral("-80.0dBu/Oct");
    }
    list.addTopLevelItem(new QTreeWidgetItem(row));
    const QString pdf = Print("fit_narrow");
    EXPECT_LT(job->m_fontRows.pointSizeF(), 8.0);
    EXPECT_GE(job->m_fontRows.pointSizeF(), CListCtrlPrint::kMinRowPoints);
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    // A value cut short or broken over two lines would not match, and the count would fall below
    // twelve.
    EXPECT_EQ(pages[0].count("-80.0dBu/Oct"), 12) << "every value whole";
}
