/*
 * Runs one print job from preparation to clean-up. RunJob builds a CPrintInfo and hands it by
 * reference to the steps, so what OnPreparePrinting and OnBeginPrinting write there decides the
 * printer and the page range of the loop. The job owns the printer and CPrintInfo only borrows it.
 * Between pages the waiting events are run; a page that cannot be started or an ending application
 * aborts the job, and OnEndPrinting still follows.
 */
#include "controls/value/PrinterJob.h"

#include "platform/ModalLoops.h"
#include "platform/ScriptedAnswers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QVariant>
#include <QVariantMap>

#include <algorithm>

bool PumpWaitingMessages() {
    if (QCoreApplication::closingDown()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Asked again because an event just run may have begun the shutdown.
    return !QCoreApplication::closingDown();
}

CPrinterJob::CPrinterJob() : m_strDocTitle(QStringLiteral("senza nome")) {}

CPrinterJob::~CPrinterJob() = default;

void CPrinterJob::OnPrint(QPainter&, CPrintInfo&) {}
void CPrinterJob::OnEndPrinting(QPainter&, CPrintInfo&) {}
void CPrinterJob::OnBeginPrinting(QPainter&, CPrintInfo&) {}

bool CPrinterJob::OnPreparePrinting(CPrintInfo& info, bool preview) {
    return preview ? true : DoPreparePrinting(info);
}

bool CPrinterJob::DoPreparePrinting(CPrintInfo& info) {
    // RunJob passes both bounds to std::clamp, which requires min to be no larger than max.
    if (info.m_nMinPage > info.m_nMaxPage) info.m_nMaxPage = info.m_nMinPage;
    info.m_nFromPage = info.m_nMinPage;
    info.m_nToPage = info.m_nMaxPage;

    // Destroys the printer of an earlier job, so no CPrintInfo kept from that job may be used any
    // more.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setDocName(m_strDocTitle);
    info.m_pPrinter = m_printer.get();

    QVariant answer;
    if (platform::takeAnswer(kAnswerKind, &answer)) {
        QString file;
        if (answer.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = answer.toMap();
            file = map.value(QStringLiteral("file")).toString();
            if (map.contains(QStringLiteral("from")))
                m_printer->setFromTo(map.value(QStringLiteral("from")).toInt(),
                                     map.value(QStringLiteral("to")).toInt());
        } else {
            file = answer.toString();
        }
        if (file.isEmpty()) return false;
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(file);
    } else {
        QPrintDialog dialog(m_printer.get());
        dialog.setMinMax(info.m_nMinPage, info.m_nMaxPage);
        if (platform::execModal(dialog) != QDialog::Accepted) return false;
    }
    if (!m_printer->isValid()) return false;
    // fromPage() is 0 when no range was chosen; the full range set above then stays.
    if (m_printer->fromPage() > 0) {
        info.m_nFromPage = m_printer->fromPage();
        info.m_nToPage = m_printer->toPage();
    }
    return true;
}

void CPrinterJob::OnPrepareDC(QPainter&, CPrintInfo& info) {
    info.m_bContinuePrinting = info.m_nMaxPage != CPrintInfo::kNoPageCount || info.m_nCurPage == 1;
}

void CPrinterJob::RunJob() {
    m_nPagesPrinted = 0;
    m_bAborted = false;
    m_nAverageMs = 0;

    CPrintInfo info;
    // An override may return true without calling DoPreparePrinting, so the printer is tested as
    // well.
    if (!OnPreparePrinting(info, false) || !info.m_pPrinter) return;
    QPrinter& printer = *info.m_pPrinter;
    // A file chosen in the print dialog ("print to file") is already on the printer.

    QPainter dc;
    const auto drawArea = [&printer] {
        const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
        return platform::CRect(0, 0, page.width(), page.height());
    };
    info.m_rectDraw = drawArea();
    if (!dc.begin(&printer)) {
        // The document could not be started: dropped without a message.
        OnEndPrinting(dc, info);
        return;
    }
    OnBeginPrinting(dc, info);

    // The page range: the dialog's, within the pages there are; backwards when asked so.
    const int from = std::clamp(info.m_nFromPage, info.m_nMinPage, info.m_nMaxPage);
    const int to = std::clamp(info.m_nToPage, info.m_nMinPage, info.m_nMaxPage);
    const int step = to < from ? -1 : 1;
    // One past the last page in the printing direction: 5 down to 2 ends at 1. Fixed before the
    // loop, so a page count must be set by OnBeginPrinting at the latest; a count of 3 set there
    // clamps an open range to pages 1 to 3.
    const int end = to == CPrintInfo::kNoPageCount ? to : to + step;

    QElapsedTimer clock;
    clock.start();
    bool error = false;
    for (info.m_nCurPage = from; info.m_nCurPage != end; info.m_nCurPage += step) {
        // Decided before newPage, so a refused page leaves no blank sheet behind.
        OnPrepareDC(dc, info);
        if (!info.m_bContinuePrinting) break;
        info.m_rectDraw = drawArea();
        // begin() has already opened the first page.
        if (m_nPagesPrinted > 0 && !printer.newPage()) {
            error = true;
            break;
        }
        OnPrepareDC(dc, info);
        // Keeps the pen, font or transform set by one page from reaching the next.
        dc.save();
        OnPrint(dc, info);
        dc.restore();
        ++m_nPagesPrinted;
        m_nAverageMs = clock.elapsed() / m_nPagesPrinted;
        if (!PumpWaitingMessages()) {
            error = true;
            break;
        }
    }
    if (error) {
        // Must come before dc.end(), which would finish the document.
        printer.abort();
        m_bAborted = true;
    }
    dc.end();
    OnEndPrinting(dc, info);
}
