// Printing the grid: the whole width scaled to the paper, page after page, each with a header
// (the program's title and the title of the window holding the grid), the fixed rows as column
// headings, the scrollable rows that fit, and a footer (page number, date and time).
#include "controls/grid/GridCtrl.h"

#include "model/Globals.h"
#include "platform/ModalLoops.h"
#include "platform/ScriptedAnswers.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <ctime>

using namespace gridwin;
using platform::CRect;

namespace {

// The string-table entry of the program's title.
constexpr int kAppTitleString = 57344;

// The answer kind a test queues for the print dialog: a PDF file to print into, or an empty
// text for Cancel.
const QString kPrintDialogAnswer = QStringLiteral("print");

QString appTitle() {
    return platform::Resources::global().string(kAppTitleString,
                                                platform::languageFor(ChineseUi != 0));
}

// MulDiv: a * b / c rounded, 0 for a zero divisor.
int mulDiv(int a, int b, int c) {
    if (c == 0) return 0;
    return static_cast<int>(qRound64(static_cast<double>(a) * b / c));
}

// The program's own form of the local date and time.
QString localDateTime() {
    char buffer[128] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (std::strftime(buffer, sizeof(buffer), "%c", &local) == 0) return QString();
    return QString::fromLocal8Bit(buffer);
}

// Logical point (x, y) of the page's mapping: the window's origin and extent over the paper.
void mapPage(QPainter* dc, int originX, int originY, int pageWidth, int pageHeight,
             const platform::CSize& paper) {
    dc->setWindow(originX, originY, pageWidth, pageHeight);
    dc->setViewport(0, 0, paper.cx, paper.cy);
}

}  // namespace

// ---- the job ------------------------------------------------------------------------------

void CGridCtrl::Print() {
    QVariant answer;
    if (platform::takeAnswer(kPrintDialogAnswer, &answer)) {
        const QString file = answer.toString();
        if (file.isEmpty()) return;  // Cancel
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        Print(&printer);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (platform::execModal(dialog) != QDialog::Accepted) return;
    Print(&printer);
}

bool CGridCtrl::Print(QPrinter* printer) {
    if (printer == nullptr) return false;
    // Without scrollable rows there is nothing to print: no pages at all, rather than pages of
    // headings alone.
    if (m_nRowCount - m_nFixedRowCount <= 0) return false;

    printer->setDocName(appTitle());
    QPainter dc;
    if (!dc.begin(printer)) return false;

    CPrintInfo info;
    info.m_rectDraw = CRect(0, 0, printer->width(), printer->height());
    OnBeginPrinting(&dc, &info);

    bool printing = true;
    for (int page = info.GetMinPage(); page <= info.GetMaxPage() && printing; ++page) {
        if (page > info.GetMinPage()) printing = printer->newPage();
        if (!printing) break;
        info.m_nCurPage = page;
        OnPrint(&dc, &info);
    }
    OnEndPrinting(&dc, &info);

    if (!printing) printer->abort();
    dc.end();
    return printing;
}

// ---- setting up ---------------------------------------------------------------------------

void CGridCtrl::CountPrintPages() {
    m_arPrintRowPage.clear();
    int page = 1;
    long long running = 0;
    for (int row = m_nFixedRowCount; row < m_nRowCount; ++row) {
        const int height = GetRowHeight(row);
        running += height;
        // A row that does not fit starts the next page, unless it is the first on its page:
        // a row taller than the row area takes a page of its own and is printed there, cut.
        if (running > m_nRowAreaHeight && running != height) {
            ++page;
            running = height;
        }
        m_arPrintRowPage.push_back(page);
    }
}

void CGridCtrl::OnBeginPrinting(QPainter* pDC, CPrintInfo* pInfo) {
    if (pDC == nullptr || pInfo == nullptr || pDC->device() == nullptr) return;
    if (m_nRowCount - m_nFixedRowCount <= 0) return;

    LOGFONT lf;
    lf.lfHeight = -9;
    lf.lfWeight = 400;
    lf.lfCharSet = 1;        // DEFAULT_CHARSET
    lf.lfOutPrecision = 2;   // OUT_CHARACTER_PRECIS
    lf.lfClipPrecision = 1;  // CLIP_CHARACTER_PRECIS
    SetLogFontFaceName(&lf, QStringLiteral("Times New Roman"));
    m_PrinterFont = LogFontToQFont(lf);

    const QFontMetrics fm(*m_PrinterFont, pDC->device());
    // 52 letters (the alphabet's last capital is not measured).
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ");
    m_CharSize.cy = fm.height();
    m_CharSize.cx = fm.horizontalAdvance(letters.left(52)) / 52;

    m_PaperSize = CSize{pDC->device()->width(), pDC->device()->height()};
    m_nPageWidth = static_cast<int>(GetVirtualWidth()) + 8 * m_CharSize.cx;
    m_nPageHeight = mulDiv(m_nPageWidth, m_PaperSize.cy, m_PaperSize.cx);
    m_nRowAreaHeight = m_nPageHeight - GetFixedRowHeight() - 6 * m_CharSize.cy;

    CountPrintPages();
    pInfo->SetMaxPage(m_arPrintRowPage.empty() ? 0 : m_arPrintRowPage.back());
    pInfo->m_nCurPage = 1;
}

void CGridCtrl::OnEndPrinting(QPainter* pDC, CPrintInfo* pInfo) {
    m_PrinterFont.reset();
}

// ---- one page -----------------------------------------------------------------------------

QFont CGridCtrl::BoldPrinterFont() const {
    QFont bold = m_PrinterFont ? *m_PrinterFont : QFont();
    bold.setWeight(QFont::Bold);
    return bold;
}

void CGridCtrl::OnPrint(QPainter* pDC, CPrintInfo* pInfo) {
    if (pDC == nullptr || pInfo == nullptr || !m_PrinterFont) return;
    pDC->save();
    pDC->setFont(*m_PrinterFont);
    pDC->setPen(QPen(Qt::black, 0));
    pDC->setBrush(Qt::NoBrush);

    const int cx = m_CharSize.cx;
    const int cy = m_CharSize.cy;
    // How far down the page logical 0 lies; the window origin is its negative.
    int down = 0;
    const auto map = [&] {
        mapPage(pDC, -4 * cx, -down, m_nPageWidth, m_nPageHeight, m_PaperSize);
    };
    map();

    pInfo->m_rectDraw = CRect(0, 0, m_nPageWidth - 8 * cx, 2 * cy);
    PrintHeader(pDC, pInfo);
    down += 2 * cy + cy;
    map();

    pInfo->m_rectDraw.bottom = GetFixedRowHeight();
    PrintColumnHeadings(pDC, pInfo);
    down += GetFixedRowHeight();
    map();

    // The rows of this page.
    int firstRow = -1;
    for (std::size_t i = 0; i < m_arPrintRowPage.size(); ++i) {
        if (m_arPrintRowPage[i] == pInfo->m_nCurPage) {
            firstRow = m_nFixedRowCount + static_cast<int>(i);
            break;
        }
    }
    if (firstRow < 0) {
        pDC->restore();
        return;
    }

    pDC->save();
    // A row taller than the row area is cut at the area's end.
    pDC->setClipRect(QRect(-4 * cx, 0, m_nPageWidth, std::max(0, m_nRowAreaHeight)));
    CRect rect;
    rect.bottom = -1;
    for (int row = firstRow; row < m_nRowCount; ++row) {
        const auto index = static_cast<std::size_t>(row - m_nFixedRowCount);
        if (m_arPrintRowPage[index] != pInfo->m_nCurPage) break;
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        rect.right = -1;
        for (int col = 0; col < m_nColumnCount; ++col) {
            rect.left = rect.right + 1;
            rect.right = rect.left + GetColumnWidth(col) - 1;
            DrawCell(pDC, row, col, rect, false);
            PrintCellLines(pDC, rect, row, col, row == firstRow);
        }
    }
    pDC->restore();

    pInfo->m_rectDraw.bottom = 2 * cy;
    down = m_nPageHeight - 2 * cy;
    map();
    PrintFooter(pDC, pInfo);
    mapPage(pDC, 0, 0, m_nPageWidth, m_nPageHeight, m_PaperSize);
    pDC->restore();
}

void CGridCtrl::PrintCellLines(QPainter* pDC, const CRect& rect, int nRow, int nCol,
                               bool bFirstRow) {
    pDC->save();
    pDC->setPen(QPen(Qt::black, 0));
    const int o = nCol == 0 ? 0 : 1;
    const int p = bFirstRow ? 0 : 1;
    if (m_nGridLines == GVL_HORZ || m_nGridLines == GVL_BOTH) {
        pDC->drawLine(rect.left - o, rect.bottom, rect.right, rect.bottom);
        if (nRow == 0) pDC->drawLine(rect.left - o, rect.top, rect.right, rect.top);
    }
    if (m_nGridLines == GVL_VERT || m_nGridLines == GVL_BOTH) {
        pDC->drawLine(rect.right, rect.top - p, rect.right, rect.bottom);
        if (nCol == 0) pDC->drawLine(rect.left, rect.top - p, rect.left, rect.bottom);
    }
    pDC->restore();
}

void CGridCtrl::PrintColumnHeadings(QPainter* pDC, CPrintInfo* pInfo) {
    if (pDC == nullptr) return;
    pDC->save();
    if (m_PrinterFont) pDC->setFont(*m_PrinterFont);
    CRect rect;
    rect.bottom = -1;
    for (int row = 0; row < m_nFixedRowCount; ++row) {
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        rect.right = -1;
        for (int col = 0; col < m_nColumnCount; ++col) {
            rect.left = rect.right + 1;
            rect.right = rect.left + GetColumnWidth(col) - 1;
            DrawFixedCell(pDC, row, col, rect, false);
            PrintCellLines(pDC, rect, row, col, row == 0);
        }
    }
    pDC->restore();
}

void CGridCtrl::PrintHeader(QPainter* pDC, CPrintInfo* pInfo) {
    if (pDC == nullptr || pInfo == nullptr) return;
    const CRect rect = pInfo->m_rectDraw;
    const unsigned flags = platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_NOPREFIX;
    const QString title = appTitle();

    pDC->save();
    pDC->setFont(BoldPrinterFont());
    pDC->setBackgroundMode(Qt::TransparentMode);
    pDC->setPen(QPen(Qt::black, 0));
    platform::drawText(*pDC, rect, title, platform::DT_RIGHT | flags);

    // The caption of the window the grid sits in: the nearest holder with a title.
    QString caption = title;
    if (const QWidget* holder = parentWidget()) {
        caption.clear();
        for (; holder != nullptr; holder = holder->parentWidget()) {
            caption = holder->windowTitle();
            if (!caption.isEmpty()) break;
        }
    }
    platform::drawText(*pDC, rect, caption, platform::DT_CENTER | flags);
    pDC->restore();

    pDC->setPen(QPen(Qt::black, 0));
    pDC->drawLine(rect.left, rect.bottom, rect.right, rect.bottom);
}

void CGridCtrl::PrintFooter(QPainter* pDC, CPrintInfo* pInfo) {
    if (pDC == nullptr || pInfo == nullptr) return;
    CRect rect = pInfo->m_rectDraw;
    pDC->drawLine(rect.left, rect.top, rect.right, rect.top);

    pDC->save();
    pDC->setFont(BoldPrinterFont());
    pDC->setBackgroundMode(Qt::TransparentMode);
    pDC->setPen(QPen(Qt::black, 0));
    rect.OffsetRect(0, m_CharSize.cy / 2);
    const unsigned flags = platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_NOCLIP |
                           platform::DT_NOPREFIX;
    const QString page =
        QStringLiteral("Page %1 of %2").arg(pInfo->m_nCurPage).arg(pInfo->GetMaxPage());
    platform::drawText(*pDC, rect, page, platform::DT_LEFT | flags);
    platform::drawText(*pDC, rect, localDateTime(), platform::DT_RIGHT | flags);
    pDC->restore();
}
