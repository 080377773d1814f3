// Printing the grid: the page layout (header, column headings, the rows that fit, footer), the
// page count, and whole jobs into PDF files under the build folder.
#include "tests/controls/grid/GridTestSupport.h"

#include <QFile>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QRegularExpression>

#include "platform/ScriptedAnswers.h"

#include <gtest/gtest.h>

namespace {

// A paint engine that keeps the texts drawn through it with their place on the page.
class TextRecordingEngine : public QPaintEngine {
public:
    struct Text {
        QString text;
        QPointF at;  // device coordinates
    };
    std::vector<Text> texts;

    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyTransform) m_transform = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        texts.push_back({item.text(), m_transform.map(p)});
    }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    Type type() const override { return QPaintEngine::User; }

private:
    QTransform m_transform;
};

// A page of A4 proportions at 300 dots per inch that records its texts.
class RecordingPage : public QPaintDevice {
public:
    static constexpr int kWidth = 2480;
    static constexpr int kHeight = 3508;
    mutable TextRecordingEngine engine;

    QPaintEngine* paintEngine() const override { return &engine; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return kWidth;
            case PdmHeight:
                return kHeight;
            case PdmWidthMM:
                return 210;
            case PdmHeightMM:
                return 297;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 300;
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return 0x7FFFFFFF;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
            default:
                return 0;
        }
    }
};

// The number of pages in a PDF file Qt wrote.
int PdfPageCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QString content = QString::fromLatin1(file.readAll());
    return static_cast<int>(content.count(QRegularExpression("/Type\\s*/Page(?![s\\w])")));
}

// A grid of a heading row and eleven rows in a dialog titled "Processor Presets".
class GridPrint : public ::testing::Test {
protected:
    void SetUp() override {
        owner.setWindowTitle("Processor Presets");
        grid = new TestGrid(12, 3, 1, 1, &owner);
        grid->setWindowTitle("not the caption");
        for (int row = 0; row < 12; ++row) grid->SetRowHeight(row, 20);
        grid->SetColumnWidth(0, 40);
        grid->SetColumnWidth(1, 200);
        grid->SetColumnWidth(2, 120);
        grid->resize(300, 200);
        grid->SubclassWindow();
        grid->SetItemText(0, 1, "Name");
        grid->SetItemText(0, 2, "Kind");
        for (int row = 1; row < 12; ++row) {
            grid->SetItemText(row, 0, QString::number(row));
            grid->SetItemText(row, 1, QString("Row%1").arg(row));
            grid->SetItemText(row, 2, "kind");
        }
    }
    // Prints every page onto recording pages, as the print job would; the texts of each page.
    std::vector<std::vector<TextRecordingEngine::Text>> PrintPages(CPrintInfo* info = nullptr) {
        CPrintInfo local;
        CPrintInfo& pinfo = info ? *info : local;
        std::vector<std::vector<TextRecordingEngine::Text>> pages;
        RecordingPage measure;
        {
            QPainter dc(&measure);
            grid->OnBeginPrinting(&dc, &pinfo);
        }
        for (int page = pinfo.GetMinPage(); page <= pinfo.GetMaxPage(); ++page) {
            RecordingPage device;
            QPainter dc(&device);
            pinfo.m_nCurPage = page;
            grid->OnPrint(&dc, &pinfo);
            dc.end();
            pages.push_back(device.engine.texts);
        }
        {
            QPainter dc(&measure);
            grid->OnEndPrinting(&dc, &pinfo);
        }
        return pages;
    }
    static bool Has(const std::vector<TextRecordingEngine::Text>& texts, const QString& text) {
        for (const auto& t : texts)
            if (t.text == text) return true;
        return false;
    }
    static QPointF At(const std::vector<TextRecordingEngine::Text>& texts, const QString& text) {
        for (const auto& t : texts)
            if (t.text == text) return t.at;
        return {-1, -1};
    }
    // The row area's height for this grid's columns, found by a first layout.
    int RowArea() {
        PrintPages();
        return grid->GetPrintRowAreaHeight();
    }

    NotifyOwnerWindow owner;
    TestGrid* grid = nullptr;
};

}  // namespace

TEST_F(GridPrint, OnePageWithHeaderHeadingsRowsAndFooter) {
    CPrintInfo info;
    const auto pages = PrintPages(&info);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(info.GetMaxPage(), 1);
    const auto& page = pages[0];
    EXPECT_TRUE(Has(page, "KQ715"));
    EXPECT_TRUE(Has(page, "Processor Presets"));
    EXPECT_FALSE(Has(page, "not the caption"));
    EXPECT_TRUE(Has(page, "Name"));
    EXPECT_TRUE(Has(page, "Kind"));
    for (int row = 1; row < 12; ++row) EXPECT_TRUE(Has(page, QString("Row%1").arg(row)));
    EXPECT_TRUE(Has(page, "Page 1 of 1"));

    // Top to bottom: the header, the headings, the rows, the footer at the foot of the page;
    // the caption centred and the title at the right.
    const QPointF title = At(page, "KQ715");
    const QPointF caption = At(page, "Processor Presets");
    EXPECT_GT(title.x(), caption.x());
    EXPECT_LT(title.y(), At(page, "Name").y());
    EXPECT_LT(At(page, "Name").y(), At(page, "Row1").y());
    EXPECT_LT(At(page, "Row1").y(), At(page, "Row11").y());
    EXPECT_GT(At(page, "Page 1 of 1").y(), RecordingPage::kHeight * 0.95);
    EXPECT_LT(At(page, "Page 1 of 1").x(), RecordingPage::kWidth * 0.1);
    EXPECT_LT(title.y(), RecordingPage::kHeight * 0.05);

    // The layout follows the grid's width: the page is the columns and four characters of
    // margin on each side, its height in the paper's proportion.
    const platform::CSize cs = grid->GetPrintCharSize();
    EXPECT_GT(cs.cx, 0);
    EXPECT_GT(cs.cy, 0);
    EXPECT_EQ(grid->GetPrintPageWidth(), 360 + 8 * cs.cx);
    EXPECT_NEAR(grid->GetPrintPageHeight(),
                grid->GetPrintPageWidth() * double(RecordingPage::kHeight) / RecordingPage::kWidth,
                1.0);
    EXPECT_EQ(grid->GetPrintRowAreaHeight(), grid->GetPrintPageHeight() - 20 - 6 * cs.cy);
}

TEST_F(GridPrint, AWiderGridPrintsSmallerOnTheSamePaper) {
    PrintPages();
    const int narrow = grid->GetPrintPageWidth();
    const int narrowArea = grid->GetPrintRowAreaHeight();
    grid->SetColumnWidth(2, 520);
    PrintPages();
    EXPECT_EQ(grid->GetPrintPageWidth(), narrow + 400);
    EXPECT_GT(grid->GetPrintRowAreaHeight(), narrowArea);
}

TEST_F(GridPrint, RowsThatDoNotFitStartTheNextPage) {
    const int area = RowArea();
    ASSERT_GT(area, 60);
    const struct {
        std::vector<int> heights;  // rows 1, 2, 3; the others 0
        std::vector<int> pages;    // the page of rows 1, 2, 3
    } cases[] = {
        {{area - 30, 20, 10}, {1, 1, 1}},  // exactly the row area
        {{area - 30, 20, 11}, {1, 1, 2}},  // one unit over: row 3 moves on
        {{20, area + 50, 20}, {1, 2, 3}},  // taller than the area: a page of its own
        {{area + 50, 20, 20}, {1, 2, 2}},
    };
    for (const auto& c : cases) {
        for (int row = 1; row < 12; ++row) grid->SetRowHeight(row, 0);
        for (int i = 0; i < 3; ++i)
            grid->SetRowHeight(i + 1, c.heights[static_cast<std::size_t>(i)]);
        CPrintInfo info;
        const auto pages = PrintPages(&info);
        const std::vector<int> rowPages(grid->GetPrintRowPages().begin(),
                                        grid->GetPrintRowPages().begin() + 3);
        EXPECT_EQ(rowPages, c.pages) << c.heights[0] << "," << c.heights[1] << "," << c.heights[2];
        ASSERT_EQ(static_cast<int>(pages.size()), c.pages.back());
        EXPECT_EQ(info.GetMaxPage(), c.pages.back());
        // Every row is printed on its page, and only there; every page has its headings and
        // its footer.
        for (std::size_t p = 0; p < pages.size(); ++p) {
            for (int i = 0; i < 3; ++i) {
                const bool here = c.pages[static_cast<std::size_t>(i)] == static_cast<int>(p) + 1;
                EXPECT_EQ(Has(pages[p], QString("Row%1").arg(i + 1)), here)
                    << "page " << p + 1 << " row " << i + 1;
            }
            EXPECT_TRUE(Has(pages[p], "Name"));
            EXPECT_TRUE(Has(pages[p], QString("Page %1 of %2").arg(p + 1).arg(c.pages.back())));
        }
    }
}

TEST_F(GridPrint, AJobPrintsIntoAPdfFile) {
    // Enough rows for several pages.
    grid->SetRowCount(120);
    for (int row = 12; row < 120; ++row) grid->SetItemText(row, 1, QString("Row%1").arg(row));
    const QString path = ScreensFolder() + "/grid_print.pdf";
    QFile::remove(path);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    EXPECT_TRUE(grid->Print(&printer));
    EXPECT_EQ(printer.docName(), "KQ715");
    ASSERT_TRUE(QFile::exists(path));
    const int pages = grid->GetPrintRowPages().back();
    EXPECT_GT(pages, 1);
    EXPECT_EQ(PdfPageCount(path), pages);

    // The same job through the print dialog, answered by the test.
    const QString viaDialog = ScreensFolder() + "/grid_print_dialog.pdf";
    QFile::remove(viaDialog);
    platform::ScriptedAnswers::push("print", viaDialog);
    grid->Print();
    EXPECT_EQ(PdfPageCount(viaDialog), pages);
    // Cancel prints nothing.
    const QString cancelled = ScreensFolder() + "/grid_print_cancelled.pdf";
    QFile::remove(cancelled);
    platform::ScriptedAnswers::push("print", QString());
    grid->Print();
    EXPECT_FALSE(QFile::exists(cancelled));
}

TEST_F(GridPrint, APageForAPersonToLookAt) {
    grid->SetItemText(3, 1, "A much longer preset name");
    QImage image(1240, 1754, QImage::Format_RGB32);
    image.fill(Qt::white);
    CPrintInfo info;
    {
        QPainter dc(&image);
        grid->OnBeginPrinting(&dc, &info);
        info.m_nCurPage = 1;
        grid->OnPrint(&dc, &info);
        grid->OnEndPrinting(&dc, &info);
    }
    EXPECT_TRUE(image.save(ScreensFolder() + "/grid_print_page.png"));
    // Something was drawn in the header band and in the rows.
    int dark = 0;
    for (int y = 0; y < image.height() / 4; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    EXPECT_GT(dark, 100);
}

TEST(GridPrintEdges, NothingToPrintGivesNoPages) {
    const QString path = ScreensFolder() + "/grid_print_empty.pdf";
    QFile::remove(path);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    CGridCtrl headingsOnly(1, 3, 1, 1);
    EXPECT_FALSE(headingsOnly.Print(&printer));
    CGridCtrl empty;
    EXPECT_FALSE(empty.Print(&printer));
    EXPECT_FALSE(empty.Print(nullptr));
    EXPECT_FALSE(QFile::exists(path));

    // The steps on their own refuse without a device or a record.
    CPrintInfo info;
    empty.OnBeginPrinting(nullptr, &info);
    empty.OnPrint(nullptr, &info);
    empty.PrintHeader(nullptr, nullptr);
    empty.PrintFooter(nullptr, nullptr);
    empty.PrintColumnHeadings(nullptr, nullptr);
    QImage image(100, 100, QImage::Format_RGB32);
    QPainter dc(&image);
    empty.OnBeginPrinting(&dc, &info);
    empty.OnPrint(&dc, &info);  // no font made: nothing
    EXPECT_EQ(info.GetMaxPage(), 0xFFFF);
}
