/*
 * Turns the list into pages in three steps that must run in order, since each uses the members the
 * one before filled. OnPreparePrinting takes the row count and the column widths, formats and
 * headings from the list; OnBeginPrinting turns the widths into column edges on paper, settles the
 * row font and measures the page parts to get rows per page and page count; OnPrint then draws one
 * page from those results. The same part methods serve measuring and drawing, so both agree on
 * heights. Cell texts are read from the list again while drawing, so it must stay alive and
 * unchanged until the job ends.
 */
#include "controls/value/ListCtrlPrint.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPaintDevice>
#include <QPainter>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {

// The row and title heights get 4 pixels of air at 96 dots per inch; on the printer as much.
int Air(const QPainter& dc) {
    // At 600 dots per inch this gives 4 * 600 / 96 = 25; the lower bound matters below 24, where
    // the division gives 0.
    const int dpi = dc.device() ? dc.device()->logicalDpiY() : 96;
    return std::max(1, 4 * dpi / 96);
}

QString Lines(const QString& text) {
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return out;
}

QFont PointFont(const QString& face, int points) {
    QFont font(face);
    // Qt refuses a point size of zero or less, so such a setting becomes 1.
    font.setPointSize(std::max(1, points));
    font.setKerning(false);
    return font;
}

// Height of the box given to boundingRect: so tall that wrapped text is limited by the width alone
// and its full height comes back.
constexpr int kTallBox = 1 << 20;

// A cell's text stays inside its cell: a text too wide for the column is cut at its edges rather
// than written over the neighbour's.
void DrawCellText(QPainter& dc, const QRect& cell, int format, const QString& text) {
    if (text.isEmpty()) return;
    dc.save();
    // The left and top pixels are left out because the grid lines run there. Intersecting keeps a
    // clip the painter already has.
    dc.setClipRect(cell.adjusted(1, 1, 0, 0), Qt::IntersectClip);
    dc.drawText(cell, int(CListCtrlPrint::AlignmentForFormat(format) | Qt::AlignVCenter), text);
    dc.restore();
}

}  // namespace

CListCtrlPrint::CListCtrlPrint() = default;
CListCtrlPrint::~CListCtrlPrint() = default;

Qt::Alignment CListCtrlPrint::AlignmentForFormat(int format) {
    if (format & HDF_CENTER) return Qt::AlignHCenter;
    if (format & HDF_RIGHT) return Qt::AlignRight;
    return Qt::AlignLeft;
}

// An alignment with neither bit, such as an unset or justified one, counts as left.
int CListCtrlPrint::FormatForAlignment(Qt::Alignment alignment) {
    if (alignment & Qt::AlignHCenter) return HDF_CENTER;
    if (alignment & Qt::AlignRight) return HDF_RIGHT;
    return HDF_LEFT;
}

QString CListCtrlPrint::PageText(int page, int pages) const {
    // Only the two integer fields and "%%" are understood: the format is never handed to a
    // printf, so a stray field cannot read what is not there.
    QString out;
    // Counts the number fields met so far: "%d/%d" on page 2 of 5 gives "2/5", and a third field
    // prints 0. A percent sign at the end or before another character is copied as it stands.
    int field = 0;
    for (qsizetype i = 0; i < m_strPageFormat.size(); ++i) {
        const QChar c = m_strPageFormat.at(i);
        if (c == QLatin1Char('%') && i + 1 < m_strPageFormat.size()) {
            const QChar next = m_strPageFormat.at(i + 1);
            if (next == QLatin1Char('d')) {
                out += QString::number(field == 0 ? page : field == 1 ? pages : 0);
                ++field;
                ++i;
                continue;
            }
            if (next == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// A missing list, or one without rows or columns, returns false before the base class is asked.
bool CListCtrlPrint::OnPreparePrinting(CPrintInfo& info, bool preview) {
    info.SetMinPage(1);
    if (!m_pList) return false;
    m_nRows = m_pList->topLevelItemCount();
    if (m_nRows <= 0) return false;
    m_nColumns = m_pList->columnCount();
    if (m_nColumns <= 0) return false;

    // One entry more than there are columns, for the right edge of the last. Entry 0 stays 0 and
    // entry i + 1 holds the plain width of column i until OnBeginPrinting adds them up.
    m_pColumnX.assign(static_cast<std::size_t>(m_nColumns) + 1, 0);
    m_pColumnFormat.assign(static_cast<std::size_t>(m_nColumns), 0);
    m_pColumnHeading.assign(static_cast<std::size_t>(m_nColumns), QString());
    const QTreeWidgetItem* header = m_pList->headerItem();
    for (int i = 0; i < m_nColumns; ++i) {
        const auto at = static_cast<std::size_t>(i);
        m_pColumnX[at + 1] = std::max(0, m_pList->columnWidth(i));
        if (header) {
            m_pColumnFormat[at] = FormatForAlignment(Qt::Alignment(header->textAlignment(i)) &
                                                     Qt::AlignHorizontal_Mask);
            m_pColumnHeading[at] = header->text(i).left(127);
        }
    }
    return CPrinterJob::OnPreparePrinting(info, preview);
}

// Fractions are dropped: 10 mm at 600 dots per inch is 236.2, so the edge moves by 236.
void CListCtrlPrint::SubtractMargins(QPainter& dc, QRect& rect) const {
    const double dpiX = dc.device() ? dc.device()->logicalDpiX() : 96;
    const double dpiY = dc.device() ? dc.device()->logicalDpiY() : 96;
    const auto toX = [&](int mm) { return static_cast<int>(mm * dpiX / 25.4); };
    const auto toY = [&](int mm) { return static_cast<int>(mm * dpiY / 25.4); };
    rect.setLeft(rect.left() + toX(m_rcPageMargins.left));
    rect.setTop(rect.top() + toY(m_rcPageMargins.top));
    rect.setRight(rect.right() - toX(m_rcPageMargins.right));
    rect.setBottom(rect.bottom() - toY(m_rcPageMargins.bottom));
}

void CListCtrlPrint::OnBeginPrinting(QPainter& dc, CPrintInfo& info) {
    m_fontRows = PointFont(m_strRowFace, m_nRowPoints);
    m_fontTitle = PointFont(m_strTitleFace, m_nTitlePoints);
    m_fontFooter = PointFont(m_strFooterFace, m_nFooterPoints);
    const auto extent = [&dc](const QFont& font) {
        const QFontMetrics metrics(font, dc.device());
        return QSize(metrics.horizontalAdvance(QLatin1Char('X')), metrics.height());
    };
    m_sizeRowChar = extent(m_fontRows) + QSize(0, Air(dc));
    m_sizeTitleChar = extent(m_fontTitle) + QSize(0, Air(dc));
    m_sizeFooterChar = extent(m_fontFooter);

    // Widths become running edges in place: 100, 50, 50 turn into 0, 100, 150, 200. A second run
    // without OnPreparePrinting would add up edges instead of widths.
    for (int i = 1; i <= m_nColumns; ++i)
        m_pColumnX[static_cast<std::size_t>(i)] += m_pColumnX[static_cast<std::size_t>(i) - 1];

    QRect rect = info.m_rectDraw.toQRect();
    SubtractMargins(dc, rect);
    const int total = m_nColumns > 0 ? m_pColumnX[static_cast<std::size_t>(m_nColumns)] : 0;
    if (total > 0) {
        // Scaling the edges, not the widths, keeps rounding from piling up across the columns.
        // With 1000 units of paper the edges 0, 100, 150, 200 become 0, 500, 750, 1000.
        const double scale = static_cast<double>(rect.width()) / total;
        for (int& x : m_pColumnX) x = static_cast<int>(x * scale);
    } else {
        // Columns of no width on screen share the page equally.
        for (int i = 0; i <= m_nColumns; ++i)
            m_pColumnX[static_cast<std::size_t>(i)] = rect.width() * i / std::max(1, m_nColumns);
    }

    // Needs the final column edges, and must come before the measuring below, which uses the row
    // height it may change.
    FitRowFont(dc);

    // Measuring pass: each call takes its height off the rectangle, so what is left at the end is
    // the room for rows.
    PrintColumnHeadings(dc, rect, true);
    PrintPageHeader(dc, rect, 0, 0, true);
    const QSize note = PrintPageNote(dc, rect, true);
    const QSize footer = PrintPageFooter(dc, rect, true);
    m_sizeFooterArea = QSize(rect.width(), note.height() + footer.height() + 2);

    // Paper on which not even one row fits still prints one row per page.
    m_nRowsPerPage = std::max(1, rect.height() / (RowHeight() + 1) - 1);
    // Rounds up, so a part page counts: 101 rows at 50 a page give (101 + 49) / 50 = 3.
    m_nPageCount = (m_nRows + m_nRowsPerPage - 1) / m_nRowsPerPage;
    info.SetMaxPage(std::max(1, m_nPageCount));
}

void CListCtrlPrint::FitRowFont(QPainter& dc) {
    // Columns scaled to the paper may be too narrow for their texts: the row font shrinks (not
    // below kMinRowPoints) until the widest text of every column fits, so no value is cut.
    const QFontMetricsF metrics(m_fontRows, dc.device());
    const double pad = Air(dc);
    double scale = 1.0;
    for (int j = 0; j < m_nColumns; ++j) {
        const auto at = static_cast<std::size_t>(j);
        // The room is the column less one pad, so a fitted text does not touch the lines.
        const double room = m_pColumnX[at + 1] - m_pColumnX[at] - pad;
        double widest = metrics.horizontalAdvance(m_pColumnHeading[at]);
        for (int r = 0; r < m_nRows; ++r)
            if (const QTreeWidgetItem* item = m_pList->topLevelItem(r))
                widest = std::max(widest, metrics.horizontalAdvance(item->text(j)));
        // One scale serves the whole table, set by the tightest column: room 80 for a text of 100
        // gives 0.8, and 8 points become 6.4. Columns without room are passed over, as they would
        // push the scale to zero or below.
        if (widest > 0 && room > 0 && widest > room) scale = std::min(scale, room / widest);
    }
    if (scale >= 1.0) return;
    m_fontRows.setPointSizeF(std::max(kMinRowPoints, m_fontRows.pointSizeF() * scale));
    // The row height has to follow the new font, because the rows per page and the drawing both
    // depend on it.
    const QFontMetrics fitted(m_fontRows, dc.device());
    m_sizeRowChar = QSize(fitted.horizontalAdvance(QLatin1Char('X')), fitted.height() + Air(dc));
}

void CListCtrlPrint::OnEndPrinting(QPainter&, CPrintInfo&) {}

void CListCtrlPrint::OnPrint(QPainter& dc, CPrintInfo& info) {
    QRect rect = info.m_rectDraw.toQRect();
    SubtractMargins(dc, rect);
    dc.setBackgroundMode(Qt::TransparentMode);
    // A pen of width 0 is one device pixel wide at any resolution.
    dc.setPen(QPen(Qt::black, 0));
    dc.setBrush(Qt::NoBrush);

    // The order sets the layout: each call moves the top down, so the headings land under the
    // title and the rows under the headings.
    PrintPageHeader(dc, rect, info.m_nCurPage, info.GetMaxPage(), false);
    PrintColumnHeadings(dc, rect, false);

    dc.save();
    dc.setFont(m_fontRows);
    const int rowHeight = RowHeight();
    int y = rect.top();
    // Pages count from 1: with 50 rows a page, page 3 starts at row 100 and ends with row 149.
    const int first = (info.m_nCurPage - 1) * m_nRowsPerPage;
    for (int row = first; row < info.m_nCurPage * m_nRowsPerPage; ++row) {
        // Past the last row the item is null and the cells are ruled but left empty.
        const QTreeWidgetItem* item = row < m_nRows ? m_pList->topLevelItem(row) : nullptr;
        QRect cell;
        for (int j = 0; j < m_nColumns; ++j) {
            const auto at = static_cast<std::size_t>(j);
            // Both corners belong to the cell, so it is rowHeight + 1 units high; the step to the
            // next row is the same.
            cell = QRect(QPoint(rect.left() + m_pColumnX[at], y),
                         QPoint(rect.left() + m_pColumnX[at + 1], y + rowHeight));
            if (item) DrawCellText(dc, cell, m_pColumnFormat[at], item->text(j));
            // Up the left side and along the top.
            dc.drawLine(cell.bottomLeft(), cell.topLeft());
            dc.drawLine(cell.topLeft(), QPoint(cell.right(), cell.top()));
        }
        // Cells draw only their left and top lines, so the right end of the row is closed here and
        // the bottom of the table after the loop.
        if (m_nColumns > 0) dc.drawLine(QPoint(cell.right(), cell.top()), cell.bottomRight());
        y += rowHeight + 1;
    }
    dc.drawLine(QPoint(rect.left(), y), QPoint(rect.right(), y));
    dc.restore();

    // Starts again from the full page, since the header and headings have moved the first
    // rectangle's top.
    QRect bottom = info.m_rectDraw.toQRect();
    SubtractMargins(dc, bottom);
    bottom.setTop(bottom.bottom() - m_sizeFooterArea.height());
    PrintPageNote(dc, bottom, false);
    PrintPageFooter(dc, bottom, false);
}

QSize CListCtrlPrint::PrintPageHeader(QPainter& dc, QRect& rect, int page, int pages,
                                      bool measureOnly) {
    dc.save();
    dc.setFont(m_fontTitle);
    // Stays empty without a page format, which leaves the title the full width.
    QRect pageBox(rect.topLeft(), QSize(0, 0));
    if (!m_strPageFormat.isEmpty()) {
        const QString text = PageText(page, pages);
        const int flags = Qt::TextWordWrap | Qt::AlignRight;
        const QRect measured =
            dc.boundingRect(QRect(rect.left(), rect.top(), rect.width(), kTallBox), flags, text);
        // QRect's right edge is inclusive, hence the + 1: a text 100 wide in a rectangle from 0 to
        // 999 starts at 900.
        pageBox = QRect(rect.right() - measured.width() + 1, rect.top(), measured.width(),
                        measured.height());
        if (!measureOnly) dc.drawText(pageBox, flags, text);
    }
    int height = pageBox.height();
    if (!m_strTitleText.isEmpty()) {
        const QString text = Lines(m_strTitleText);
        const int flags = Qt::TextWordWrap | Qt::AlignLeft;
        // The title wraps beside the page number; the width stays at least 1 if the number fills
        // the line.
        const int width = std::max(1, rect.width() - pageBox.width());
        const QRect measured =
            dc.boundingRect(QRect(rect.left(), rect.top(), width, kTallBox), flags, text);
        if (!measureOnly)
            dc.drawText(QRect(rect.left(), rect.top(), width, measured.height()), flags, text);
        height = std::max(height, measured.height());
    }
    rect.setTop(rect.top() + height);
    dc.restore();
    return QSize(pageBox.width(), height);
}

QSize CListCtrlPrint::PrintColumnHeadings(QPainter& dc, QRect& rect, bool measureOnly) {
    const int rowHeight = RowHeight();
    if (!measureOnly) {
        dc.save();
        dc.setFont(m_fontRows);
        const QRect row(rect.left(), rect.top(), rect.width(), rowHeight);
        dc.drawRect(row);
        for (int j = 0; j < m_nColumns; ++j) {
            const auto at = static_cast<std::size_t>(j);
            const QRect cell(QPoint(rect.left() + m_pColumnX[at], rect.top()),
                             QPoint(rect.left() + m_pColumnX[at + 1], rect.top() + rowHeight));
            dc.drawRect(cell);
            DrawCellText(dc, cell, m_pColumnFormat[at], m_pColumnHeading[at]);
            dc.drawLine(cell.bottomLeft(), cell.topLeft());
            dc.drawLine(cell.topLeft(), QPoint(cell.right(), cell.top()));
        }
        dc.restore();
    }
    rect.setTop(rect.top() + rowHeight);
    return QSize(0, rowHeight);
}

// Takes no height and leaves the rectangle alone, so it does not affect the row count.
QSize CListCtrlPrint::PrintPageNote(QPainter&, QRect&, bool) {
    return QSize(0, 0);
}

QSize CListCtrlPrint::PrintPageFooter(QPainter& dc, QRect& rect, bool measureOnly) {
    dc.save();
    dc.setFont(m_fontFooter);
    int height = 0;
    if (!m_strFooterText.isEmpty()) {
        const QString text = Lines(m_strFooterText);
        const int flags = Qt::TextWordWrap | Qt::AlignLeft;
        const QRect measured =
            dc.boundingRect(QRect(rect.left(), rect.top(), rect.width(), kTallBox), flags, text);
        if (!measureOnly)
            dc.drawText(QRect(rect.left(), rect.top(), rect.width(), measured.height()), flags,
                        text);
        height = measured.height();
    }
    // While measuring, this takes the footer's height from the rows' room; while drawing, the
    // rectangle is already the strip at the page's foot.
    rect.setBottom(rect.bottom() - height);
    dc.restore();
    return QSize(0, height);
}
