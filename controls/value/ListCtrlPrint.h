#pragma once
// Prints a report-style list as a ruled table: a title with the page number on every page, the
// heading row, as many rows as fit and a footer. The columns keep their proportions on screen and
// are stretched or shrunk to the printable width; the last page is ruled down to its end. When a
// column gets too narrow for its texts, the row font shrinks so that every value stays whole.
//
// The caller sets m_pList and the texts, runs RunJob once and drops the object.
#include "controls/value/PrinterJob.h"

#include <QFont>
#include <QSize>
#include <QString>

#include <vector>

class QTreeWidget;

// Header format bits of a column, as the list's header gives them.
inline constexpr int HDF_LEFT = 0;
inline constexpr int HDF_RIGHT = 1;
inline constexpr int HDF_CENTER = 2;

class CListCtrlPrint : public CPrinterJob {
public:
    // The smallest the row font gets to let the texts of narrow columns fit.
    static constexpr double kMinRowPoints = 5.0;

    CListCtrlPrint();
    ~CListCtrlPrint() override;

    void OnPrint(QPainter& dc, CPrintInfo& info) override;
    void OnEndPrinting(QPainter& dc, CPrintInfo& info) override;
    void OnBeginPrinting(QPainter& dc, CPrintInfo& info) override;
    bool OnPreparePrinting(CPrintInfo& info, bool preview = false) override;

    // The rectangle less the margins (millimetres to the painter's units).
    void SubtractMargins(QPainter& dc, QRect& rect) const;
    // Each draws its part unless measuring, moves the rectangle's top down (the footer: its
    // bottom up) by the height it takes and returns its size.
    QSize PrintPageHeader(QPainter& dc, QRect& rect, int page, int pages, bool measureOnly);
    QSize PrintColumnHeadings(QPainter& dc, QRect& rect, bool measureOnly);
    QSize PrintPageNote(QPainter& dc, QRect& rect, bool measureOnly);
    QSize PrintPageFooter(QPainter& dc, QRect& rect, bool measureOnly);

    // Qt alignment of a column's texts by its header format: the centre bit wins over the right.
    static Qt::Alignment AlignmentForFormat(int format);
    // The header format of a Qt alignment.
    static int FormatForAlignment(Qt::Alignment alignment);

    struct Margins {
        int left = 10;
        int top = 10;
        int right = 10;
        int bottom = 10;
    };
    Margins m_rcPageMargins;  // millimetres
    QFont m_fontRows;
    QFont m_fontTitle;
    QFont m_fontFooter;
    QSize m_sizeRowChar;
    QSize m_sizeTitleChar;
    QSize m_sizeFooterChar;
    std::vector<int> m_pColumnX;
    std::vector<int> m_pColumnFormat;
    std::vector<QString> m_pColumnHeading;
    int m_nRowsPerPage = 1;
    int m_nColumns = 0;
    int m_nRows = 0;
    QTreeWidget* m_pList = nullptr;
    QString m_strTitleText;
    QString m_strFooterText;
    QString m_strPageFormat;  // two integer fields: the page and the page count
    QString m_strTitleFace = QStringLiteral("Arial");
    QString m_strFooterFace = QStringLiteral("Times New Roman");
    QString m_strRowFace = QStringLiteral("Arial");
    int m_nTitlePoints = 12;
    int m_nFooterPoints = 6;
    int m_nRowPoints = 8;
    QSize m_sizeFooterArea;

    int RowHeight() const { return m_sizeRowChar.height(); }
    int PageCount() const { return m_nPageCount; }

private:
    QString PageText(int page, int pages) const;
    void FitRowFont(QPainter& dc);
    int m_nPageCount = 0;
};
