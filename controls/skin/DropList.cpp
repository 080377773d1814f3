/*
 * Keeps and paints the entries of a popup list, with its own scrolling, mouse and keyboard
 * handling. Entries live in two parallel containers, m_items for the look and m_texts for the
 * text, which must change together. m_nCurSel is both the selection and the highlight: hovering
 * moves it silently, while a click or an acting key goes through userSelect, which notifies the
 * parent. Measuring rows, setting the scroll bar and scrolling to the selection are put off while
 * the list is hidden, and showEvent catches up. Scrolling meets in m_nTopIndex, which the scroll
 * bar and SetTopIndex keep in step.
 */
#include "controls/skin/DropList.h"

#include "platform/DialogItem.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

using namespace platform;

CDropList::CDropList(QWidget* parent) : Window(parent) {
    setCtrlId(ListId);
    // Without tracking, Qt sends moves only while a button is held, and the highlight could not
    // follow a free pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pScrollBar = new QScrollBar(Qt::Vertical, this);
    // A scroll bar that took the focus would make the list lose it and emit focusLost.
    m_pScrollBar->setFocusPolicy(Qt::NoFocus);
    m_pScrollBar->hide();
    connect(m_pScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        m_nTopIndex = value;
        update();
    });
}

CDropList::~CDropList() = default;

// ---- entries ------------------------------------------------------------------------------------

int CDropList::AddString(const QString& text) {
    const DropListItem item;  // white, not a heading
    // The first entry opens group 1 even though it is no heading.
    if (m_items.empty()) ++m_nGroupCount;
    // This runs before the second entry goes in, so an m_nSelIndex of 0, as ResetContent leaves
    // it, selects the first entry; a larger one is refused by SetCurSel.
    if (m_items.size() == 1) SetCurSel(m_nSelIndex);
    AppendItem(item, text);
    return GetCount() - 1;
}

int CDropList::InsertString(int index, const QString& text) {
    // An index of -1 appends, and one equal to the count is allowed too and does the same.
    if (index < -1 || index > GetCount()) return LB_ERR;
    const DropListItem item;
    if (m_items.empty()) ++m_nGroupCount;
    if (m_items.size() == 1) SetCurSel(m_nSelIndex);
    if (index == -1) index = GetCount();
    insertAt(index, item, text);
    return index;
}

int CDropList::AddGroupItem(const QString& text, int group, COLORREF textColor,
                            COLORREF highlightTextColor) {
    // A group number one above the count starts a new group with a heading; a lower one adds a
    // plain entry, at the end of the list whatever the number. With one group present, 1 gives an
    // entry, 2 a heading, and 3 is refused with -1.
    if (group > m_nGroupCount + 1) return -1;
    DropListItem item;
    item.textColor = textColor;
    item.highlightTextColor = highlightTextColor;
    if (group == m_nGroupCount + 1) {
        item.heading = 1;
        ++m_nGroupCount;
    }
    AppendItem(item, text);
    return GetCount() - 1;
}

void CDropList::AppendItem(const DropListItem& item, const QString& text) {
    insertAt(GetCount(), item, text);
}

void CDropList::insertAt(int index, const DropListItem& item, const QString& text) {
    m_items.insert(m_items.begin() + index, item);
    m_texts.insert(m_texts.begin() + index, text);
    m_nCurrentItem = index;
    // The selection stays with its entry: with entry 2 selected, an insertion at 2 makes it 3. No
    // selection (-1) is never shifted, as index is at least 0.
    if (m_nCurSel >= index) ++m_nCurSel;
    // A list on screen measures the new entry at once; a hidden one when its rows are needed.
    if (!isVisible())
        m_bHeightStale = true;
    else if (!m_bHeightStale)
        m_nItemHeight = std::max(m_nItemHeight, lineHeight(text));
    updateScrollBar();
    update();
}

int CDropList::DeleteString(int index) {
    if (index < 0 || index >= GetCount()) return LB_ERR;
    int last = index;
    // Deleting a heading takes its whole group, up to the next heading or the end. With headings
    // at 0 and 3, deleting 0 removes entries 0 to 2.
    if (m_items[index].heading) {
        while (last + 1 < GetCount() && !m_items[last + 1].heading) ++last;
        --m_nGroupCount;
    }
    removeRange(index, last);
    return GetCount();
}

void CDropList::removeRange(int first, int last) {
    // Both ends of the range are included. A selection behind it moves up (5 becomes 2 when 1 to 3
    // go), and one inside it is cleared.
    m_items.erase(m_items.begin() + first, m_items.begin() + last + 1);
    m_texts.erase(m_texts.begin() + first, m_texts.begin() + last + 1);
    const int removed = last - first + 1;
    if (m_nCurSel > last)
        m_nCurSel -= removed;
    else if (m_nCurSel >= first)
        m_nCurSel = -1;
    // The current item becomes the entry that moved into the gap, or the last one, or -1 when the
    // list is now empty.
    m_nCurrentItem = std::min(first, GetCount() - 1);
    fitItemHeight();
    updateScrollBar();
    update();
}

void CDropList::ResetContent() {
    m_items.clear();
    m_texts.clear();
    m_nGroupCount = 0;
    m_nSelIndex = 0;
    m_nCurSel = -1;
    m_nCurrentItem = -1;
    m_nTopIndex = 0;
    fitItemHeight();
    updateScrollBar();
    update();
}

QString CDropList::GetText(int index) const {
    if (index < 0 || index >= GetCount()) return {};
    return m_texts[static_cast<std::size_t>(index)];
}

const DropListItem* CDropList::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    // The pointer leads into m_items, so it must not be kept across adding or removing entries.
    return &m_items[static_cast<std::size_t>(index)];
}

const DropListItem* CDropList::CurrentItem() const {
    return GetItem(m_nCurrentItem);
}

// ---- selection ----------------------------------------------------------------------------------

int CDropList::SetCurSel(int index) {
    // Clearing answers LB_ERR just as a refused index does, so the result does not tell the two
    // apart. Neither case notifies the parent.
    if (index == -1) {
        m_nCurSel = -1;
        update();
        return LB_ERR;  // as a list box answers a cleared selection
    }
    if (index < 0 || index >= GetCount()) return LB_ERR;
    m_nCurSel = index;
    m_nCurrentItem = index;
    ensureVisible(index);
    update();
    return index;
}

void CDropList::userSelect(int index, std::optional<QPoint> pointer) {
    if (index >= 0 && index < GetCount()) {
        m_nCurSel = index;
        m_nCurrentItem = index;
        ensureVisible(index);
        update();
    }
    // Stored before the notification so that it is current when the parent handles it; a choice by
    // key has no pointer position. The parent is notified even when the index is out of range, as
    // after a click in an empty list.
    m_selPointer = pointer;
    notifyParent(LBN_SELCHANGE);
}

// ---- look ---------------------------------------------------------------------------------------

void CDropList::SetFont(const QFont* font, int cellHeight) {
    // The first font stays; later calls are ignored. It is held by pointer, so its owner must keep
    // it alive as long as the list.
    if (m_bFontSet || font == nullptr) return;
    m_bFontSet = true;
    m_pItemFont = font;
    QWidget::setFont(*font);
    m_headingFont = *font;
    m_headingFont.setWeight(QFont::Bold);
    SetItemHeight(cellHeight > 0 ? cellHeight : QFontMetrics(*font).height());
}

void CDropList::SetItemHeight(int height) {
    // At least 1, because the geometry code divides by the row height. This is the lower limit to
    // which rows return when a taller entry goes.
    m_nSetItemHeight = std::max(1, height);
    m_nItemHeight = m_nSetItemHeight;
    fitItemHeight();
    updateScrollBar();
    update();
}

int CDropList::lineHeight(const QString& text) const {
    const QFontMetrics fm(m_pItemFont ? *m_pItemFont : font());
    // Latin text keeps the cell it was drawn for; only a taller face's line grows the rows.
    const int line = fm.boundingRect(text).height();
    // 0 means the text asks for no extra height. With a font height of 15, a text measuring 19
    // gives 19 and one measuring 12 gives 0.
    return line > fm.height() ? line : 0;
}

void CDropList::fitItemHeight() {
    // Hidden, the entries are measured only when the rows are needed: the list of a selector
    // often holds entries of the other language for a moment, and measuring one draws its face in.
    m_bHeightStale = true;
    if (isVisible()) rowHeight();
}

int CDropList::rowHeight() const {
    // The height is worked out on demand and cached, so a const caller may trigger the measuring.
    // The rows share one height: with 14 set and a single text needing 19, each row becomes 19.
    if (m_bHeightStale) {
        int height = m_nSetItemHeight;
        for (const QString& text : m_texts) height = std::max(height, lineHeight(text));
        m_nItemHeight = height;
        m_bHeightStale = false;
    }
    return m_nItemHeight;
}

void CDropList::SetItemColor(COLORREF color) {
    m_crItem = color;
    repaint();
}

void CDropList::SetHighlightColor(COLORREF color) {
    m_crHighlight = color;
    repaint();
}

// ---- geometry and scrolling ---------------------------------------------------------------------

int CDropList::VisibleRows() const {
    // Counts whole rows: a height of 100 with rows of 15 gives 6. The minimum of 1 keeps paging
    // and scrolling sensible in a very low list.
    return std::max(1, height() / rowHeight());
}

bool CDropList::IsScrollBarVisible() const {
    // Worked out from the entries, not asked of the scroll bar widget, so it also holds before
    // updateScrollBar has run.
    return GetCount() * rowHeight() > height();
}

int CDropList::clientWidth() const {
    return width() - (IsScrollBarVisible() ? m_pScrollBar->width() : 0);
}

CRect CDropList::GetItemRect(int index) const {
    if (index < 0 || index >= GetCount()) return {};
    const int row = rowHeight();
    // Relative to the first row shown: with top index 3 and rows of 15, entry 5 starts at 30.
    // Entries scrolled off above get a negative top.
    const int top = (index - m_nTopIndex) * row;
    return {0, top, clientWidth(), top + row};
}

int CDropList::ItemFromPoint(QPoint point) const {
    // Points over the scroll bar belong to no entry, nor do those below the last one. With top
    // index 3 and rows of 15, y 47 gives entry 6.
    if (point.x() < 0 || point.x() >= clientWidth() || point.y() < 0) return -1;
    const int index = m_nTopIndex + point.y() / rowHeight();
    return index < GetCount() ? index : -1;
}

void CDropList::SetTopIndex(int index) {
    // The last page stays full: 10 entries with 6 visible rows can scroll to top index 4 at most.
    const int maxTop = std::max(0, GetCount() - VisibleRows());
    m_nTopIndex = std::clamp(index, 0, maxTop);
    m_pScrollBar->setValue(m_nTopIndex);
    update();
}

void CDropList::ensureVisible(int index) {
    // Hidden, the selection is brought into view when the list shows.
    if (!isVisible()) {
        m_bEnsureSelectionVisible = true;
        return;
    }
    // Scrolls no further than needed. With 6 rows from top index 0, entry 8 moves the top to 3,
    // which makes it the last whole row.
    if (index < m_nTopIndex)
        SetTopIndex(index);
    else if (index >= m_nTopIndex + VisibleRows())
        SetTopIndex(index - VisibleRows() + 1);
}

void CDropList::updateScrollBar() {
    // Hidden, the bar is set when the list shows.
    if (!isVisible()) return;
    const bool show = IsScrollBarVisible();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_pScrollBar->setGeometry(width() - extent, 0, extent, height());
    const int maxTop = std::max(0, GetCount() - VisibleRows());
    // The range has to be set before SetTopIndex, since the bar limits any value it is given to
    // its range.
    m_pScrollBar->setRange(0, maxTop);
    m_pScrollBar->setPageStep(VisibleRows());
    m_pScrollBar->setVisible(show);
    if (m_nTopIndex > maxTop) SetTopIndex(maxTop);
}

// ---- painting -----------------------------------------------------------------------------------

void CDropList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Empty list area shows the list's own background.
    painter.fillRect(rect(), toQColor(BackgroundColor));
    // One row more than fits whole, for the entry cut off at the bottom edge.
    const int rows = VisibleRows() + 1;
    for (int i = m_nTopIndex; i < GetCount() && i < m_nTopIndex + rows; ++i)
        DrawItem(painter, i, i == m_nCurSel);
}

void CDropList::DrawItem(QPainter& painter, int index, bool highlighted) {
    if (index < 0 || index >= GetCount()) return;
    const DropListItem& item = m_items[static_cast<std::size_t>(index)];
    const QString& text = m_texts[static_cast<std::size_t>(index)];

    // Inflated by a pixel so that neighbouring entries share their border lines.
    CRect r = GetItemRect(index);
    r.InflateRect(1, 1);

    COLORREF fill = m_crItem;
    COLORREF textColor = item.textColor;
    // A heading keeps its plain look even when the selection is on it.
    if (highlighted && !item.heading) {
        fill = m_crHighlight;
        textColor = item.highlightTextColor;
    }
    painter.save();
    // The inflated rectangle reaches a pixel past the client width; the clip keeps it off the
    // scroll bar.
    painter.setClipRect(QRect(0, 0, clientWidth(), height()));
    // A GDI rectangle: the outline on the edge pixels, the fill inside.
    painter.fillRect(r.toQRect(), toQColor(fill));
    painter.setPen(toQColor(m_crItem));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));

    // r.right is one past the client width after inflating, so both margins are 4: a width of 100
    // gives an area from 4 to 96.
    CRect area(4, r.top, r.right - 5, r.bottom);
    painter.setPen(toQColor(textColor));
    if (item.heading) {
        painter.setFont(m_headingFont);
        const QFontMetrics fm(m_headingFont);
        const int w = fm.horizontalAdvance(text);
        const int h = fm.height();
        // Centred in the text area, as the measuring pass leaves it.
        CRect measured;
        measured.left = area.left + (area.Width() - w) / 2;
        measured.right = measured.left + w;
        measured.top = area.top + (area.Height() - h) / 2;
        measured.bottom = measured.top + h;
        drawText(painter, measured, text, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
        // A line at half the text's height runs from the heading to the right edge.
        const int y = measured.top + measured.Height() / 2;
        painter.setPen(QPen(toQColor(item.textColor), 1));
        painter.drawLine(measured.right + 2, y, clientWidth() - 2, y);
    } else {
        painter.setFont(m_pItemFont ? *m_pItemFont : font());
        drawText(painter, area, text,
                 DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    painter.restore();
}

// ---- input --------------------------------------------------------------------------------------

bool CDropList::event(QEvent* event) {
    // m_cut sees every event before its handler runs; keyPressEvent then asks it whether a key may
    // act.
    m_cut.Cuts(this, event);
    return Window::event(event);
}

void CDropList::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    updateScrollBar();
}

void CDropList::showEvent(QShowEvent* event) {
    Window::showEvent(event);
    // A key held while the list was away (closed by a cut, or by a choice) was not pressed here.
    m_nFollowedKey = 0;
    // The scroll bar's range must be right before ensureVisible scrolls, or the bar would hold the
    // new top index back.
    updateScrollBar();
    if (m_bEnsureSelectionVisible) {
        m_bEnsureSelectionVisible = false;
        if (m_nCurSel >= 0 && m_nCurSel < GetCount()) ensureVisible(m_nCurSel);
    }
}

void CDropList::mouseMoveEvent(QMouseEvent* event) {
    // The highlight follows the mouse; nobody is told.
    const int index = ItemFromPoint(event->position().toPoint());
    // Off the entries the last highlight stays, so leaving the rows does not clear the selection.
    if (index >= 0 && index != m_nCurSel) {
        m_nCurSel = index;
        m_nCurrentItem = index;
        update();
    }
    Window::mouseMoveEvent(event);
}

void CDropList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return Window::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    // Marks that the press began here; mouseReleaseEvent does not take a release without it as a
    // choice.
    m_bPressed = true;
    const int index = ItemFromPoint(event->position().toPoint());
    if (index >= 0) {
        m_nCurSel = index;
        m_nCurrentItem = index;
        update();
    }
}

void CDropList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_bPressed) return Window::mouseReleaseEvent(event);
    m_bPressed = false;
    // A click reports on release, also when the entry was already selected.
    userSelect(m_nCurSel, event->globalPosition().toPoint());
}

void CDropList::keyPressEvent(QKeyEvent* event) {
    const int count = GetCount();
    if (count == 0) return Window::keyPressEvent(event);
    const int cur = m_nCurSel;
    // -2 stands for a key the list has no use for, which goes to the base class; -1 is taken, as
    // cur may be -1 with nothing selected.
    int next = -2;
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            next = cur <= 0 ? 0 : cur - 1;
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            next = cur < 0 ? 0 : std::min(cur + 1, count - 1);
            break;
        case Qt::Key_Home:
            next = 0;
            break;
        case Qt::Key_End:
            next = count - 1;
            break;
        case Qt::Key_PageUp:
            // A page is one row less than is visible, so one entry stays in view as a link: with 6
            // rows, Page Down goes from 2 to 7.
            next = std::max(0, (cur < 0 ? 0 : cur) - (VisibleRows() - 1));
            break;
        case Qt::Key_PageDown:
            next = std::min(count - 1, (cur < 0 ? 0 : cur) + (VisibleRows() - 1));
            break;
        default: {
            // A letter selects the next entry that starts with it.
            const QString typed = event->text();
            if (typed.size() == 1 && typed.at(0).isPrint() && !typed.at(0).isSpace()) {
                // The search starts after the current entry, wraps round and tries the current one
                // last: with 5 entries and 3 selected the order is 4, 0, 1, 2, 3. Typing a letter
                // again thus steps through its matches.
                for (int step = 1; step <= count; ++step) {
                    const int i = ((cur < 0 ? -1 : cur) + step) % count;
                    if (m_texts[static_cast<std::size_t>(i)].startsWith(typed,
                                                                        Qt::CaseInsensitive)) {
                        next = i;
                        break;
                    }
                }
            }
            break;
        }
    }
    if (next == -2) return Window::keyPressEvent(event);
    event->accept();
    // Auto-repeats act only for a key whose first press arrived here since the list was shown. A
    // key that leaves the selection where it is reports nothing.
    if (!event->isAutoRepeat()) m_nFollowedKey = event->key();
    if (!m_cut.KeyActs(event) || event->key() != m_nFollowedKey) return;
    if (next != cur) userSelect(next, std::nullopt);
}

void CDropList::wheelEvent(QWheelEvent* event) {
    // Three entries a notch; a touchpad's small deltas add up to notches.
    const int notches = m_wheel.Add(event->angleDelta().y());
    // Turning the wheel up gives positive notches and lowers the top index: from 7, one notch
    // leads to 4. SetTopIndex stops at both ends.
    if (notches != 0 && IsScrollBarVisible()) SetTopIndex(m_nTopIndex - 3 * notches);
    // Accepted even when nothing scrolls, so the wheel does not go on to the parent widget.
    event->accept();
}

void CDropList::focusOutEvent(QFocusEvent* event) {
    Window::focusOutEvent(event);
    // Sent for every loss of focus, whatever its reason.
    emit focusLost();
}
