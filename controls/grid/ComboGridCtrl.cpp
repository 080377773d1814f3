/*
 * Keeps a text list per column and lets it decide which texts a cell takes and which editor opens
 * on it. Every method that needs a list finds it through FindColumnList, where -1 means an
 * unrestricted column that behaves as in CGridCtrl. Both text setters ask IsTextAllowed first and
 * reach the base class only once the text has passed.
 */
#include "controls/grid/ComboGridCtrl.h"

#include "controls/grid/InPlaceList.h"

CComboGridCtrl::CComboGridCtrl(QWidget* parent) : CGridCtrl(0, 0, 0, 0, parent) {}

CComboGridCtrl::~CComboGridCtrl() = default;

bool CComboGridCtrl::SetColumnCombo(int nColIndex, const QStringList& Strings) {
    if (nColIndex < GetFixedColumnCount()) return false;
    const int existing = FindColumnList(nColIndex);
    if (existing >= 0) {
        // Replacing in place keeps one entry per column, so the first match in FindColumnList is
        // the only one.
        m_ColumnLists[static_cast<std::size_t>(existing)].Strings = Strings;
        return true;
    }
    m_ColumnLists.push_back({nColIndex, Strings});
    return true;
}

int CComboGridCtrl::FindColumnList(int nColIndex) const {
    for (std::size_t i = 0; i < m_ColumnLists.size(); ++i)
        if (m_ColumnLists[i].nColIndex == nColIndex) return static_cast<int>(i);
    return -1;
}

QStringList CComboGridCtrl::GetColumnList(int nColIndex) const {
    const int index = FindColumnList(nColIndex);
    return index < 0 ? QStringList() : m_ColumnLists[static_cast<std::size_t>(index)].Strings;
}

bool CComboGridCtrl::IsTextAllowed(int nRow, int nCol, const QString& str) const {
    const int index = FindColumnList(nCol);
    // With the list "On", "Off", the text "on" is refused below the fixed rows, and so is an empty
    // text, unless the list contains it.
    if (index < 0 || nRow < GetFixedRowCount()) return true;
    return m_ColumnLists[static_cast<std::size_t>(index)].Strings.contains(str, Qt::CaseSensitive);
}

bool CComboGridCtrl::SetItemText(int nRow, int nCol, const QString& str) {
    if (!IsTextAllowed(nRow, nCol, str)) return false;
    return CGridCtrl::SetItemText(nRow, nCol, str);
}

bool CComboGridCtrl::SetItem(const GridItemInfo* pItem) {
    if (pItem == nullptr || GetCell(pItem->row, pItem->col) == nullptr) return false;
    // Without GIF_TEXT in the mask the record's text is not checked, so a state or colour change
    // passes.
    if ((pItem->mask & GIF_TEXT) && !IsTextAllowed(pItem->row, pItem->col, pItem->text))
        return false;
    return CGridCtrl::SetItem(pItem);
}

bool CComboGridCtrl::SetItemListIndex(int nRow, int nCol, int nIndex) {
    const int list = FindColumnList(nCol);
    if (list < 0) return false;
    const QStringList& strings = m_ColumnLists[static_cast<std::size_t>(list)].Strings;
    if (nIndex < 0 || nIndex >= strings.size()) return false;
    // The text comes from the list itself, so the base setter is called without the check.
    return CGridCtrl::SetItemText(nRow, nCol, strings.at(nIndex));
}

void CComboGridCtrl::CreateInPlaceEditControl(const CRect& rect, std::uint32_t dwStyle,
                                              unsigned nID, int nRow, int nCol, const QString& text,
                                              unsigned nChar) {
    const int list = FindColumnList(nCol);
    if (list < 0) {
        CGridCtrl::CreateInPlaceEditControl(rect, dwStyle, nID, nRow, nCol, text, nChar);
        return;
    }
    // The drop list owns itself from here on (closed and deleted when its edit ends).
    CRect listRect = rect;
    // The drop list takes m_nComboStyle; dwStyle only reaches the base edit control.
    new CInPlaceList(this, listRect, m_nComboStyle, nID, nRow, nCol,
                     m_ColumnLists[static_cast<std::size_t>(list)].Strings, text, nChar);
}
