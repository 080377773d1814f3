/*
 * Keeps rows of texts, column widths and colour entries, and paints them below a child header.
 * Changes to the rows, the row height, the header factor or the widget's size go through Relayout,
 * which places the header and scroll bar and then calls SetTop to keep the first visible row in
 * range. Painting, hit testing and scrolling all derive positions from that row, the header height
 * and the row height. Column widths are held here and copied to the header after each insertion,
 * while headings and alignments are stored only in the header.
 */
#include "controls/value/ListCtrlCl.h"

#include "model/Globals.h"
#include "platform/Theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

using platform::COLORREF;

CListCtrlCl::CListCtrlCl(QWidget* parent) : Window(parent) {
    setFocusPolicy(Qt::StrongFocus);
    m_HeaderCtrl = new CHeaderCtrlCl(this);
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->hide();
    // SetTop stores m_top before it moves the bar, so the signal it causes finds equal values and
    // stops here. Only a change that began at the bar itself goes on to scroll the rows.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (value == m_top) return;
        m_top = value;
        update();
    });
    Relayout();
}

CListCtrlCl::~CListCtrlCl() = default;

// ---- columns and rows ------------------------------------------------------------------------

int CListCtrlCl::InsertColumn(int nCol, const QString& heading, int format, int width, int) {
    if (nCol < 0) return -1;
    // An index past the end appends: with 3 columns, 10 becomes 3.
    const int at = std::min(nCol, GetColumnCount());
    // Headings and alignments are kept in the order of the calls, as the drawing reads them.
    m_HeaderCtrl->m_ColumnTexts.append(heading);
    m_HeaderCtrl->m_strAlign.append(format == LVCFMT_LEFT    ? QLatin1Char('0')
                                    : format == LVCFMT_RIGHT ? QLatin1Char('2')
                                                             : QLatin1Char('1'));
    m_columnWidths.insert(m_columnWidths.begin() + at, std::max(0, width));
    // Existing rows get an empty text at the same index, so the texts after it move along with
    // their columns.
    for (QStringList& row : m_rows) row.insert(at, QString());
    m_HeaderCtrl->SetItemWidths(m_columnWidths);
    update();
    return at;
}

bool CListCtrlCl::ClearHeaderTexts() {
    m_HeaderCtrl->m_ColumnTexts.clear();
    return true;
}

int CListCtrlCl::GetColumnWidth(int nCol) const {
    return nCol >= 0 && nCol < GetColumnCount() ? m_columnWidths[static_cast<std::size_t>(nCol)]
                                                : 0;
}

QString CListCtrlCl::GetHeadingText(int nCol) const {
    return m_HeaderCtrl->m_ColumnTexts.value(nCol);
}

int CListCtrlCl::InsertItem(int nItem, const QString& text) {
    if (nItem < 0) return -1;
    const int at = std::min(nItem, GetItemCount());
    QStringList row;
    // A row has at least one text even before the first column exists, because the next step
    // writes to index 0.
    for (int c = 0; c < std::max(1, GetColumnCount()); ++c) row.append(QString());
    row[0] = text;
    m_rows.insert(m_rows.begin() + at, row);
    Relayout();
    update();
    return at;
}

bool CListCtrlCl::DeleteAllItems() {
    m_rows.clear();
    m_selected = -1;
    m_top = 0;
    Relayout();
    update();
    return true;
}

bool CListCtrlCl::SetItemText(int nItem, int nSubItem, const QString& text) {
    if (nItem < 0 || nItem >= GetItemCount() || nSubItem < 0) return false;
    QStringList& row = m_rows[static_cast<std::size_t>(nItem)];
    // The limit is the row's own number of texts; a write never lengthens a row.
    if (nSubItem >= row.size()) return false;
    row[nSubItem] = text;
    update();
    return true;
}

QString CListCtrlCl::GetItemText(int nItem, int nSubItem) const {
    if (nItem < 0 || nItem >= GetItemCount()) return QString();
    return m_rows[static_cast<std::size_t>(nItem)].value(nSubItem);
}

// ---- header ------------------------------------------------------------------------------------

void CListCtrlCl::SetHeaderGradient(int red, int green, int blue, int step) {
    m_HeaderCtrl->m_nTopRed = red;
    m_HeaderCtrl->m_nTopGreen = green;
    m_HeaderCtrl->m_nTopBlue = blue;
    m_HeaderCtrl->m_nGradientStep = step;
}

void CListCtrlCl::SetHeaderHeightScale(float factor) {
    m_HeaderCtrl->m_fHeightScale = factor;
    // The header's height decides where the rows start: lay out again at once.
    Relayout();
}

void CListCtrlCl::SetHeaderFontSize(int height, int width) {
    m_HeaderCtrl->m_nHeaderFontHeight = height;
    m_HeaderCtrl->m_nHeaderFontWidth = width;
}

void CListCtrlCl::SetHeaderTextColor(COLORREF colour) {
    m_HeaderCtrl->m_crHeaderText = colour;
}

int CListCtrlCl::HeaderHeight() const {
    return std::max(0, m_HeaderCtrl->LayoutHeight());
}

// ---- look ------------------------------------------------------------------------------------

bool CListCtrlCl::SetRowHeight(int height) {
    m_nItemHeight = height;
    Relayout();
    // Taller rows mean fewer on a page, so the selected row may have dropped out of view. With
    // nothing selected the call does nothing.
    EnsureVisible(m_selected);
    update();
    return true;
}

int CListCtrlCl::GetRowHeight() const {
    // The result is always above 0, which the divisions in GetCountPerPage and HitTestRow depend
    // on.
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
    // Row -1 marks an entry for the whole column; FindColumn compares the column alone.
    m_ColumnBkColors.push_back({-1, nCol, colour});
}

void CListCtrlCl::SetColumnTextColor(int nCol, COLORREF colour) {
    m_ColumnTextColors.push_back({-1, nCol, colour});
}

void CListCtrlCl::SetRowBkColor(int nRow, COLORREF colour) {
    // The row colour is stored as one entry per column present now, so a column inserted later
    // does not get it. The entries share their list with SetItemBkColor, which empties it: set
    // single cells first and rows afterwards if both are to show.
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

// Writes colour only on a match. CellBackground and CellTextColour rely on this: they pass in the
// colour found so far and keep it when nothing matches.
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
    // The highlight outranks every other background. The test for 0 or more keeps row -1 from
    // counting as selected when m_selected is -1.
    if (nRow == m_selected && nRow >= 0) {
        const QColor accent = platform::Theme::current().accent;
        return platform::RGB(accent.red(), accent.green(), accent.blue());
    }
    // Goes from the general to the particular, so the later lookup wins: the list's colour, then
    // the column's, then the cell's.
    COLORREF colour = m_crBack;
    GetColumnBkColor(nCol, colour);
    GetItemBkColor(nCol, nRow, colour);
    return colour;
}

COLORREF CListCtrlCl::CellTextColour(int nRow, int nCol) const {
    // The same order as for backgrounds, but selection plays no part, so a selected row keeps its
    // text colours.
    COLORREF colour = m_crDefaultText;
    GetColumnTextColor(nCol, colour);
    GetItemTextColor(nCol, nRow, colour);
    return colour;
}

// ---- selection and geometry ------------------------------------------------------------------

int CListCtrlCl::GetCountPerPage() const {
    // Counts whole rows only: a height of 200 with a 20-pixel header and 16-pixel rows gives 180 /
    // 16 = 11. The minimum of 1 covers a list too low for even one row.
    return std::max(1, (height() - HeaderHeight()) / GetRowHeight());
}

int CListCtrlCl::RowsWidth() const {
    // isHidden reflects the bar's own state even while the window is not yet shown, when isVisible
    // would be false in any case.
    return width() - (!m_scroll->isHidden() ? m_scroll->width() : 0);
}

void CListCtrlCl::Relayout() {
    const int header = HeaderHeight();
    m_HeaderCtrl->setGeometry(0, 0, width(), header);
    const int perPage = GetCountPerPage();
    // The last top row that still fills the page: 30 rows at 11 a page give 19. It is 0 when all
    // rows fit, which also hides the bar below.
    const int maxTop = std::max(0, GetItemCount() - perPage);
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_scroll->setGeometry(width() - barWidth, header, barWidth, std::max(0, height() - header));
    // A shrinking range can pull the bar's value down and so change m_top through the connected
    // handler, before SetTop settles it at the end.
    m_scroll->setRange(0, maxTop);
    m_scroll->setPageStep(perPage);
    m_scroll->setSingleStep(1);
    m_scroll->setVisible(maxTop > 0);
    SetTop(std::min(m_top, maxTop));
}

void CListCtrlCl::SetTop(int top) {
    const int maxTop = std::max(0, GetItemCount() - GetCountPerPage());
    m_top = std::clamp(top, 0, maxTop);
    // m_top must already hold the new value here, or the bar's signal would be taken for a scroll
    // by the user.
    if (m_scroll->value() != m_top) m_scroll->setValue(m_top);
    update();
}

void CListCtrlCl::SetSelectedItem(int nItem) {
    // An index outside the rows clears the selection instead of being ignored.
    m_selected = nItem >= 0 && nItem < GetItemCount() ? nItem : -1;
    update();
}

void CListCtrlCl::EnsureVisible(int nItem) {
    if (nItem < 0 || nItem >= GetItemCount()) return;
    // Scrolls no further than needed. A row above the page becomes the top row; one below it
    // becomes the last whole row: with 11 a page, row 15 sets the top to 5, showing 5 to 15.
    if (nItem < m_top)
        SetTop(nItem);
    else if (nItem >= m_top + GetCountPerPage())
        SetTop(nItem - GetCountPerPage() + 1);
}

QRect CListCtrlCl::GetCellRect(int nItem, int nSubItem) const {
    if (nItem < 0 || nItem >= GetItemCount() || nSubItem < 0 || nSubItem >= GetColumnCount())
        return QRect();
    int x = 0;
    for (int c = 0; c < nSubItem; ++c) x += GetColumnWidth(c);
    // Rows scrolled off the top get a position above the header's lower edge, so the rectangle may
    // lie outside the visible area.
    const int y = HeaderHeight() + (nItem - m_top) * GetRowHeight();
    return QRect(x, y, GetColumnWidth(nSubItem), GetRowHeight());
}

int CListCtrlCl::HitTestRow(const QPoint& point) const {
    // This also keeps the difference below from being negative; division rounds towards 0, so a
    // point just above the rows would otherwise count as the top row.
    if (point.y() < HeaderHeight()) return -1;
    // With a 20-pixel header, 16-pixel rows and top row 5, y = 60 gives 5 + 40 / 16 = row 7.
    const int row = m_top + (point.y() - HeaderHeight()) / GetRowHeight();
    return row < GetItemCount() ? row : -1;
}

int CListCtrlCl::HitTestColumn(const QPoint& point) const {
    int x = 0;
    for (int c = 0; c < GetColumnCount(); ++c) {
        x += GetColumnWidth(c);
        // A column's right edge belongs to the next one: with widths 60 and 40, x = 60 is column
        // 1. A column of width 0 is passed over unless the point lies left of the list.
        if (point.x() < x) return c;
    }
    return -1;
}

// ---- input -----------------------------------------------------------------------------------

void CListCtrlCl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    if (p.y() < HeaderHeight()) return;  // the header: no sorting, no sizing
    const int row = HitTestRow(p);
    // A click below the last row leaves the selection alone, but the parent is still told, with
    // iItem -1.
    if (row >= 0) SetSelectedItem(row);
    // The record lives on the stack and is passed by address, so a receiver must copy what it
    // wants to keep after the call.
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
                SetSelectedItem(
                    std::max(0, (m_selected < 0 ? 0 : m_selected) - GetCountPerPage() + 1));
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
    // Three rows a notch; a touchpad's small deltas add up to notches.
    const int steps = m_wheel.Add(event->angleDelta().y());
    // A positive step moves towards the first row, from top row 9 to 6, and SetTop stops at both
    // ends.
    if (steps != 0) SetTop(m_top - steps * 3);
    // Accepted even when nothing moved, so that a parent does not scroll in its place.
    event->accept();
}

// ---- drawing ---------------------------------------------------------------------------------

void CListCtrlCl::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    Relayout();
}

void CListCtrlCl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole area is filled first, because the rows cover neither the space right of the last
    // column nor that below the last row.
    painter.fillRect(rect(), platform::toQColor(m_crBack));
    // Keeps the rows out of the header's band and the scroll bar's strip.
    painter.setClipRect(QRect(0, HeaderHeight(), RowsWidth(), height() - HeaderHeight()));
    // One row more than fits is drawn, to fill the partly visible space at the bottom.
    const int last = std::min(GetItemCount(), m_top + GetCountPerPage() + 1);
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
            // The lines take the last pixel row and column inside the cell, so they must follow
            // the background fill, which would cover them.
            painter.drawLine(cell.bottomLeft(), cell.bottomRight());
            painter.drawLine(cell.topRight(), cell.bottomRight());
        }
        const QString& alignments = m_HeaderCtrl->m_strAlign;
        const QChar align = c < alignments.size() ? alignments.at(c) : QLatin1Char('1');
        const Qt::Alignment h = align == QLatin1Char('0')   ? Qt::AlignLeft
                                : align == QLatin1Char('2') ? Qt::AlignRight
                                                            : Qt::AlignHCenter;
        painter.setPen(platform::toQColor(CellTextColour(nRow, c)));
        // The text keeps 2 pixels clear at either side, and at most 255 characters of it are
        // drawn; the stored text stays whole.
        painter.drawText(cell.adjusted(2, 0, -2, 0), int(h | Qt::AlignVCenter),
                         GetItemText(nRow, c).left(255));
    }
}
