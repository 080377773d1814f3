// Printing the parameter table: the Print button runs a print job into a PDF file, whose pages
// hold every row of the table under the fixed header, page numbers and footer, in both languages.
// Page 1 is also written as a picture (screens/dataview_en_print_page1.png, _cn_) to look at.
#include "dialogs/DataViewDlg.h"

#include "DataViewFixture.h"
#include "DialogTestSupport.h"
#include "controls/value/PrinterJob.h"
#include "platform/ScriptedAnswers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

using namespace systempagetest;

namespace {

using DataViewPrintTest = DataViewFixture;

QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext may space out the two blanks of a few Chinese labels differently, and gives some
// characters as CJK radicals of the same shape (U+2E80-U+2FDF, "⻉" for "贝"): lines are compared
// without blanks, and a Chinese character also matches a radical.
QString Plain(const QString& text) {
    return text.normalized(QString::NormalizationForm_KC).remove(QLatin1Char(' '));
}
QRegularExpression Pattern(const QString& text) {
    QString pattern;
    for (const QChar c : Plain(text))
        pattern += c.unicode() >= 0x4E00 ? QStringLiteral("(?:%1|[\\x{2E80}-\\x{2FDF}])").arg(c)
                                         : QRegularExpression::escape(QString(c));
    return QRegularExpression(pattern);
}

TEST_F(DataViewPrintTest, PrintPutsEveryRowOfTheTableIntoThePdfInBothLanguages) {
    for (int chinese : {0, 1}) {
        SCOPED_TRACE(chinese);
        ChineseUi = chinese;
        platform::ScriptedAnswers::clear();
        CDataViewDlg& d = OpenShown();
        const QTreeWidget* list = d.List();
        ASSERT_GT(list->topLevelItemCount(), 0);

        const QString folder = QCoreApplication::applicationDirPath() + "/print";
        QDir().mkpath(folder);
        const QString name =
            chinese ? QStringLiteral("dataview_cn") : QStringLiteral("dataview_en");
        const QString pdf = folder + "/" + name + ".pdf";
        QFile::remove(pdf);
        platform::ScriptedAnswers::push(CPrinterJob::kAnswerKind, pdf);
        QTest::mouseClick(d.item(CDataViewDlg::IdPrint)->widgetAs<QPushButton>(), Qt::LeftButton);
        EXPECT_EQ(platform::ScriptedAnswers::pending(CPrinterJob::kAnswerKind), 0);
        ASSERT_TRUE(QFile::exists(pdf));

        // The document is named after the table, which the print dialog offers as file name.
        EXPECT_TRUE(RunTool("pdfinfo", {pdf})
                        .contains(QRegularExpression(
                            "Title: +" + QRegularExpression::escape(CDataViewDlg::kPrintHeader))))
            << RunTool("pdfinfo", {pdf}).toStdString();

        const QString text = RunTool("pdftotext", {"-layout", pdf, "-"});
        ASSERT_FALSE(text.isEmpty())
            << "pdftotext (poppler-utils, scripts/install-deps) reads " << pdf.toStdString();
        QStringList pages = text.split(QLatin1Char('\f'));
        if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
        ASSERT_GE(pages.size(), 2) << "92 rows do not fit on one page";
        // The header, page numbers and footer are English in both languages.
        for (int p = 0; p < pages.size(); ++p) {
            EXPECT_TRUE(
                pages[p].contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size())))
                << p + 1;
            EXPECT_TRUE(pages[p].contains("This is the report of the file")) << p + 1;
            EXPECT_TRUE(pages[p].contains("Just a huar for the footers")) << p + 1;
            EXPECT_TRUE(pages[p].contains(list->headerItem()->text(0)))
                << "the heading row on page " << p + 1;
        }

        // Every labelled row, in order, each on a line with its first channel's text.
        const QStringList lines = text.split(QLatin1Char('\n'));
        int at = 0;
        int labelled = 0;
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            const QString label = list->topLevelItem(r)->text(0);
            if (label.isEmpty()) continue;
            ++labelled;
            const QString value = list->topLevelItem(r)->text(1);
            bool found = false;
            for (; at < lines.size() && !found; ++at) {
                const QString line = Plain(lines[at]);
                found = Pattern(label).match(line).hasMatch() &&
                        (value.isEmpty() || Pattern(value).match(line).hasMatch());
            }
            EXPECT_TRUE(found) << "row " << r << " '" << label.toStdString() << "' / '"
                               << value.toStdString() << "'";
        }
        EXPECT_GE(labelled, 60) << "the labelled rows of the table";
        // The microphone's gain prints as the table shows it, in dB of its 0.1 dB steps.
        EXPECT_TRUE(text.contains("-20.0dB"));

        const QString png = dlgtest::screensFolder() + "/" + name + "_print_page1";
        RunTool("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", pdf, png});
        EXPECT_TRUE(QFile::exists(png + ".png"));
        dialog.reset();
    }
    ChineseUi = 0;
}

TEST_F(DataViewPrintTest, AnEmptyTablePrintsNothingAndACancelledDialogNeither) {
    platform::ScriptedAnswers::clear();
    CDataViewDlg& d = Open(false);
    const QString pdf = QCoreApplication::applicationDirPath() + "/print/dataview_empty.pdf";
    QFile::remove(pdf);
    platform::ScriptedAnswers::push(CPrinterJob::kAnswerKind, pdf);
    d.OnPrint();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(platform::ScriptedAnswers::pending(CPrinterJob::kAnswerKind), 1)
        << "no dialog for an empty list";
    platform::ScriptedAnswers::clear();

    d.FillTable();
    platform::ScriptedAnswers::push(CPrinterJob::kAnswerKind, QString());
    d.OnPrint();
    EXPECT_FALSE(QFile::exists(pdf));
}

}  // namespace
