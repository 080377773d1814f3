#pragma once
// A whole print job for any object, outside a document: it asks for a printer with the print
// dialog, starts the document and prints page after page, letting the user interface breathe
// between pages. A derived class fills in the steps that make the pages (OnPreparePrinting,
// OnBeginPrinting, OnPrint, OnEndPrinting).
//
// Tests answer the print dialog with platform::ScriptedAnswers, kind CPrinterJob::kAnswerKind:
// a path prints the whole range into that PDF file; a QVariantMap {"file", "from", "to"} prints
// pages from..to; an empty answer cancels.
//
// User-interface thread only.
#include "controls/value/PrintInfo.h"

#include <QRect>
#include <QString>

#include <memory>

class QPainter;
class QPrinter;

// The abort check of a job: runs the events waiting in the thread's queue so that windows keep
// painting while pages print. False when the application is ending.
bool PumpWaitingMessages();

class CPrinterJob {
public:
    static inline const QString kAnswerKind = QStringLiteral("print");

    CPrinterJob();
    virtual ~CPrinterJob();
    CPrinterJob(const CPrinterJob&) = delete;
    CPrinterJob& operator=(const CPrinterJob&) = delete;

    // Runs the job once: nothing is printed when the dialog is cancelled, when OnPreparePrinting
    // refuses or when the document cannot be started.
    virtual void RunJob();

    // The printing steps. The base class prints nothing.
    virtual void OnPrint(QPainter& dc, CPrintInfo& info);
    virtual void OnEndPrinting(QPainter& dc, CPrintInfo& info);
    virtual void OnBeginPrinting(QPainter& dc, CPrintInfo& info);
    // True to go on; the base class shows the print dialog unless previewing.
    virtual bool OnPreparePrinting(CPrintInfo& info, bool preview = false);

    // Shows the print dialog (or takes the scripted answer); true when a printer was chosen.
    bool DoPreparePrinting(CPrintInfo& info);
    // Whether the page in info goes on: without a page count only page 1 does.
    void OnPrepareDC(QPainter& dc, CPrintInfo& info);

    // What the last job did: pages printed, and whether it was aborted.
    int PagesPrinted() const { return m_nPagesPrinted; }
    bool Aborted() const { return m_bAborted; }
    // The average time of a printed page in milliseconds (0 before a page is printed).
    qint64 AverageMsPerPage() const { return m_nAverageMs; }

    QString m_strDocTitle;  // the document name the printer is given

private:
    std::unique_ptr<QPrinter> m_printer;
    int m_nPagesPrinted = 0;
    bool m_bAborted = false;
    qint64 m_nAverageMs = 0;
};
