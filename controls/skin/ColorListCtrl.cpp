/*
 * Colours the cells of a tree widget used as a flat list. The setters append records to m_colors
 * and repaint at once; at drawing time the delegate asks CellTextColor and CellBackground for each
 * cell, and these search the records. The records are tied to row and column numbers, not to the
 * items themselves, so code that removes rows has to look after them too.
 */
#include "controls/skin/ColorListCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Gives each cell the colours of the list's records before it is drawn.
class CellColorDelegate : public QStyledItemDelegate {
public:
    explicit CellColorDelegate(CColorListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem cell(option);
        // A child item's row counts within its parent, so it is passed as -1 to keep it from
        // taking the colours of the top-level row with the same number.
        const int row = index.parent().isValid() ? -1 : index.row();
        cell.palette.setColor(QPalette::Text, m_list->CellTextColor(row, index.column()));
        cell.backgroundBrush = m_list->CellBackground(row, index.column());
        // The background has to be filled before the base class draws the cell's content over it.
        painter->fillRect(option.rect, cell.backgroundBrush);
        QStyledItemDelegate::paint(painter, cell, index);
    }

private:
    CColorListCtrl* m_list;
};

}  // namespace

CColorListCtrl::CColorListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setItemDelegate(new CellColorDelegate(this));
    // No column can be resized by dragging a divider.
    header()->setSectionResizeMode(QHeaderView::Fixed);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
}

CColorListCtrl::~CColorListCtrl() = default;

void CColorListCtrl::SetCellColor(int item, int subItem, COLORREF text, COLORREF background) {
    m_colors.push_back({item, subItem, platform::toQColor(text), platform::toQColor(background)});
    viewport()->repaint();
}

void CColorListCtrl::SetRowColor(int item, COLORREF text, COLORREF background) {
    // The columns are counted now: a column added later has no record and shows the system colours
    // until the row is coloured again.
    for (int c = 0; c < header()->count(); ++c)
        m_colors.push_back({item, c, platform::toQColor(text), platform::toQColor(background)});
    viewport()->repaint();
}

void CColorListCtrl::ClearColors() {
    m_colors.clear();
    viewport()->repaint();
}

void CColorListCtrl::DeleteAllRows() {
    clear();
    ClearColors();
}

bool CColorListCtrl::DeleteRow(int item) {
    if (item < 0 || item >= topLevelItemCount()) return false;
    // takeTopLevelItem hands the item over to the caller, so it must be deleted here.
    delete takeTopLevelItem(item);
    // Other records keep their numbers: after row 2 is deleted, a record for row 3 colours what
    // used to be row 4.
    m_colors.erase(std::remove_if(m_colors.begin(), m_colors.end(),
                                  [item](const CellColor& c) { return c.item == item; }),
                   m_colors.end());
    return true;
}

QColor CColorListCtrl::CellTextColor(int item, int subItem) const {
    QColor colour = QApplication::palette().color(QPalette::Text);
    for (const CellColor& c : m_colors)
        if (c.item == item && c.subItem == subItem) colour = c.text;
    return colour;
}

QColor CColorListCtrl::CellBackground(int item, int subItem) const {
    QColor colour = QApplication::palette().color(QPalette::Base);
    for (const CellColor& c : m_colors)
        if (c.item == item && c.subItem == subItem) colour = c.background;
    return colour;
}
