#include "controls/value/ListCtrlCl.h"

#include "model/Globals.h"
#include "platform/Theme.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

using platform::COLORREF;

CListCtrlCl::CListCtrlCl(QWidget* parent) : Window(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

CListCtrlCl::~CListCtrlCl() = default;

// ---- columns and rows ------------------------------------------------------------------------

int CListCtrlCl::InsertColumn(int nCol, const QString& heading, int format, int width, int) {
    if (nCol < 0) return -1;
    const int at = std::min(nCol, GetColumnCount());
    // Headings and alignments are kept in the order of the calls, as the drawing reads them.
    m_headings.append(heading);
    m_alignments.append(format == LVCFMT_LEFT    ? QLatin1Char('0')
                        : format == LVCFMT_RIGHT ? QLatin1Char('2')
                                                 : QLatin1Char('1'));
    m_columnWidths.insert(m_columnWidths.begin() + at, std::max(0, width));
    for (QStringList& row : m_rows) row.insert(at, QString());
    update();
    return at;
}

bool CListCtrlCl::ClearHeaderTexts() {
    m_headings.clear();
    update();
    return true;
}

int CListCtrlCl::GetColumnWidth(int nCol) const {
    return nCol >= 0 && nCol < GetColumnCount() ? m_columnWidths[static_cast<std::size_t>(nCol)]
                                                : 0;
}

QString CListCtrlCl::GetHeadingText(int nCol) const {
    return m_headings.value(nCol);
}

int CListCtrlCl::InsertItem(int nItem, const QString& text) {
    if (nItem < 0) return -1;
    const int at = std::min(nItem, GetItemCount());
    QStringList row;
    for (int c = 0; c < std::max(1, GetColumnCount()); ++c) row.append(QString());
    row[0] = text;
    m_rows.insert(m_rows.begin() + at, row);
    update();
    return at;
}

bool CListCtrlCl::DeleteAllItems() {
    m_rows.clear();
    m_selected = -1;
    m_top = 0;
    update();
    return true;
}

bool CListCtrlCl::SetItemText(int nItem, int nSubItem, const QString& text) {
    if (nItem < 0 || nItem >= GetItemCount() || nSubItem < 0) return false;
    QStringList& row = m_rows[static_cast<std::size_t>(nItem)];
    if (nSubItem >= row.size()) return false;
    row[nSubItem] = text;
    update();
    return true;
}

QString CListCtrlCl::GetItemText(int nItem, int nSubItem) const {
    if (nItem < 0 || nItem >= GetItemCount()) return QString();
    return m_rows[static_cast<std::size_t>(nItem)].value(nSubItem);
}

// ---- look ------------------------------------------------------------------------------------

bool CListCtrlCl::SetRowHeight(int height) {
    m_nItemHeight = height;
    EnsureVisible(m_selected);
    update();
    return true;
}

int CListCtrlCl::GetRowHeight() const {
    return m_nItemHeight > 0 ? m_nItemHeight : kDefaultRowHeight;
}

bool CListCtrlCl::SetDefaultTextColor(COLORREF colour) {
    m_crDefaultText = colour;
    return true;
}

void CListCtrlCl::SetRowFontSize(int height, int width) {
    m_nRowFontHeight = height;
    m_nRowFontWidth = width;
}

void CListCtrlCl::SetBkColor(COLORREF colour) {
    m_crBack = colour;
}

void CListCtrlCl::SetColumnBkColor(int nCol, COLORREF colour) {
    m_ColumnBkColors.push_back({-1, nCol, colour});
}

void CListCtrlCl::SetColumnTextColor(int nCol, COLORREF colour) {
    m_ColumnTextColors.push_back({-1, nCol, colour});
}

void CListCtrlCl::SetRowBkColor(int nRow, COLORREF colour) {
    for (int c = 0; c < GetColumnCount(); ++c) m_ItemBkColors.push_back({nRow, c, colour});
}

void CListCtrlCl::SetRowTextColor(int nRow, COLORREF colour) {
    for (int c = 0; c < GetColumnCount(); ++c) m_ItemTextColors.push_back({nRow, c, colour});
}

void CListCtrlCl::SetItemBkColor(int nCol, int nRow, COLORREF colour) {
    m_ItemBkColors.clear();
    m_ItemBkColors.push_back({nRow, nCol, colour});
}

void CListCtrlCl::SetItemTextColor(int nCol, int nRow, COLORREF colour) {
    m_ItemTextColors.clear();
    m_ItemTextColors.push_back({nRow, nCol, colour});
}

bool CListCtrlCl::FindColumn(const std::vector<ColorEntry>& list, int nCol, COLORREF& colour) {
    for (const ColorEntry& e : list) {
        if (e.col == nCol) {
            colour = e.colour;
            return true;
        }
    }
    return false;
}

bool CListCtrlCl::FindCell(const std::vector<ColorEntry>& list, int nCol, int nRow,
                           COLORREF& colour) {
    for (const ColorEntry& e : list) {
        if (e.col == nCol && e.row == nRow) {
            colour = e.colour;
            return true;
        }
    }
    return false;
}

bool CListCtrlCl::GetColumnBkColor(int nCol, COLORREF& colour) const {
    return FindColumn(m_ColumnBkColors, nCol, colour);
}

bool CListCtrlCl::GetColumnTextColor(int nCol, COLORREF& colour) const {
    return FindColumn(m_ColumnTextColors, nCol, colour);
}

bool CListCtrlCl::GetItemBkColor(int nCol, int nRow, COLORREF& colour) const {
    return FindCell(m_ItemBkColors, nCol, nRow, colour);
}

bool CListCtrlCl::GetItemTextColor(int nCol, int nRow, COLORREF& colour) const {
    return FindCell(m_ItemTextColors, nCol, nRow, colour);
}

COLORREF CListCtrlCl::CellBackground(int nRow, int nCol) const {
    if (nRow == m_selected && nRow >= 0) {
        const QColor accent = platform::Theme::current().accent;
        return platform::RGB(accent.red(), accent.green(), accent.blue());
    }
    COLORREF colour = m_crBack;
    GetColumnBkColor(nCol, colour);
    GetItemBkColor(nCol, nRow, colour);
    return colour;
}

COLORREF CListCtrlCl::CellTextColour(int nRow, int nCol) const {
    COLORREF colour = m_crDefaultText;
    GetColumnTextColor(nCol, colour);
    GetItemTextColor(nCol, nRow, colour);
    return colour;
}

// ---- selection and geometry ------------------------------------------------------------------

int CListCtrlCl::VisibleRows() const {
    return std::max(1, (height() - kHeaderHeight) / GetRowHeight());
}

void CListCtrlCl::SetSelectedItem(int nItem) {
    m_selected = nItem >= 0 && nItem < GetItemCount() ? nItem : -1;
    update();
}

void CListCtrlCl::EnsureVisible(int nItem) {
    if (nItem < 0 || nItem >= GetItemCount()) return;
    if (nItem < m_top)
        m_top = nItem;
    else if (nItem >= m_top + VisibleRows())
        m_top = nItem - VisibleRows() + 1;
    update();
}

QRect CListCtrlCl::GetCellRect(int nItem, int nSubItem) const {
    if (nItem < 0 || nItem >= GetItemCount() || nSubItem < 0 || nSubItem >= GetColumnCount())
        return QRect();
    int x = 0;
    for (int c = 0; c < nSubItem; ++c) x += GetColumnWidth(c);
    const int y = kHeaderHeight + (nItem - m_top) * GetRowHeight();
    return QRect(x, y, GetColumnWidth(nSubItem), GetRowHeight());
}

int CListCtrlCl::HitTestRow(const QPoint& point) const {
    if (point.y() < kHeaderHeight) return -1;
    const int row = m_top + (point.y() - kHeaderHeight) / GetRowHeight();
    return row < GetItemCount() ? row : -1;
}

int CListCtrlCl::HitTestColumn(const QPoint& point) const {
    int x = 0;
    for (int c = 0; c < GetColumnCount(); ++c) {
        x += GetColumnWidth(c);
        if (point.x() < x) return c;
    }
    return -1;
}

// ---- input -----------------------------------------------------------------------------------

void CListCtrlCl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    if (p.y() < kHeaderHeight) return;  // the header: no sorting, no sizing
    const int row = HitTestRow(p);
    if (row >= 0) SetSelectedItem(row);
    NMITEMACTIVATE record;
    record.hdr.hwndFrom = this;
    record.hdr.idFrom = static_cast<platform::WPARAM>(ctrlId());
    record.hdr.code = NM_CLICK;
    record.iItem = row;
    record.iSubItem = HitTestColumn(p);
    if (platform::Window* parent = parentWindow())
        parent->sendMessage(WM_NOTIFY, record.hdr.idFrom,
                            reinterpret_cast<platform::LPARAM>(&record));
}

void CListCtrlCl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_PageUp:
            if (GetItemCount() > 0) {
                SetSelectedItem(std::max(0, (m_selected < 0 ? 0 : m_selected) - VisibleRows() + 1));
                EnsureVisible(m_selected);
            }
            event->accept();
            return;
        case Qt::Key_Tab:
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_Delete:
            event->accept();  // ignored: the list does not move
            return;
        default:
            Window::keyPressEvent(event);
    }
}

void CListCtrlCl::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 120;
    const int maxTop = std::max(0, GetItemCount() - VisibleRows());
    m_top = std::clamp(m_top - steps * 3, 0, maxTop);
    update();
    event->accept();
}

// ---- drawing ---------------------------------------------------------------------------------

void CListCtrlCl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), platform::toQColor(m_crBack));

    // The header: a vertical gradient with the headings centred.
    const platform::Theme& theme = platform::Theme::current();
    const QRect header(0, 0, width(), kHeaderHeight);
    QLinearGradient gradient(header.topLeft(), header.bottomLeft());
    gradient.setColorAt(0, theme.face.lighter(125));
    gradient.setColorAt(1, theme.face.darker(110));
    painter.fillRect(header, gradient);
    painter.setFont(UiFont3);
    int x = 0;
    for (int c = 0; c < GetColumnCount(); ++c) {
        const QRect cell(x, 0, GetColumnWidth(c), kHeaderHeight);
        painter.setPen(theme.border);
        painter.drawLine(cell.topRight(), cell.bottomRight());
        painter.setPen(theme.text);
        painter.drawText(cell, Qt::AlignCenter, m_headings.value(c));
        x += GetColumnWidth(c);
    }

    const int last = std::min(GetItemCount(), m_top + VisibleRows() + 1);
    for (int r = m_top; r < last; ++r) DrawRow(painter, r);
}

void CListCtrlCl::DrawRow(QPainter& painter, int nRow) {
    const QFont& font = ChineseUi ? UiFont6 : UiFont1;
    painter.setFont(font);
    for (int c = 0; c < GetColumnCount(); ++c) {
        const QRect cell = GetCellRect(nRow, c);
        if (cell.isEmpty()) continue;
        // Column 0's background reaches two pixels further left.
        const QRect back = c == 0 ? cell.adjusted(-2, 0, 0, 0) : cell;
        painter.fillRect(back, platform::toQColor(CellBackground(nRow, c)));
        if (m_extendedStyle & LVS_EX_GRIDLINES) {
            painter.setPen(platform::toQColor(platform::RGB(192, 192, 192)));
            painter.drawLine(cell.bottomLeft(), cell.bottomRight());
            painter.drawLine(cell.topRight(), cell.bottomRight());
        }
        const QChar align = c < m_alignments.size() ? m_alignments.at(c) : QLatin1Char('1');
        const Qt::Alignment h = align == QLatin1Char('0')   ? Qt::AlignLeft
                                : align == QLatin1Char('2') ? Qt::AlignRight
                                                            : Qt::AlignHCenter;
        painter.setPen(platform::toQColor(CellTextColour(nRow, c)));
        painter.drawText(cell.adjusted(2, 0, -2, 0), int(h | Qt::AlignVCenter),
                         GetItemText(nRow, c).left(255));
    }
}
