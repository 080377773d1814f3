#pragma once
// One cell of the grid with its attributes, the row that holds a grid row's cell pointers, and
// the record through which callers set and read several attributes of a cell at once.
#include "controls/grid/LogFont.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QString>

#include <vector>

// A colour of a cell that means "the grid's colour".
inline constexpr platform::COLORREF CLR_DEFAULT = 0xFF000000;

// Cell state bits. Other bits are stored unchanged.
inline constexpr unsigned GCS_FOCUSED = 0x01;
inline constexpr unsigned GCS_SELECTED = 0x02;
inline constexpr unsigned GCS_DROPHILITED = 0x04;
inline constexpr unsigned GCS_READONLY = 0x08;
inline constexpr unsigned GCS_MODIFIED = 0x20;

// Which fields of a GridItemInfo an operation uses.
inline constexpr unsigned GIF_TEXT = 0x01;
inline constexpr unsigned GIF_IMAGE = 0x02;
inline constexpr unsigned GIF_PARAM = 0x04;
inline constexpr unsigned GIF_STATE = 0x08;
inline constexpr unsigned GIF_BKCLR = 0x10;
inline constexpr unsigned GIF_FGCLR = 0x20;
inline constexpr unsigned GIF_FORMAT = 0x40;
inline constexpr unsigned GIF_FONT = 0x80;

// A cell. The grid creates and deletes every cell; a row only points at them.
class CGridCellItem {
public:
    CGridCellItem() = default;
    virtual ~CGridCellItem() = default;

    unsigned state = 0;
    unsigned format = 0;  // DT_ flags of the text
    QString text;
    QString savedText;  // written together with the text by CGridCtrl::SetItemText
    int image = -1;     // index into the grid's image list; -1 none
    platform::COLORREF backColour = CLR_DEFAULT;
    platform::COLORREF textColour = CLR_DEFAULT;
    LOGFONT font;
    platform::LPARAM lParam = 0;
};

// One grid row: a cell pointer per column. Owns no cells.
class GridRow {
public:
    int GetSize() const { return static_cast<int>(m_cells.size()); }
    void SetSize(int n) { m_cells.resize(static_cast<std::size_t>(n < 0 ? 0 : n), nullptr); }
    CGridCellItem* GetAt(int i) const {
        return i >= 0 && i < GetSize() ? m_cells[static_cast<std::size_t>(i)] : nullptr;
    }
    void SetAt(int i, CGridCellItem* cell) {
        if (i >= 0 && i < GetSize()) m_cells[static_cast<std::size_t>(i)] = cell;
    }
    void Add(CGridCellItem* cell) { m_cells.push_back(cell); }
    void InsertAt(int i, CGridCellItem* cell) {
        if (i >= 0 && i <= GetSize()) m_cells.insert(m_cells.begin() + i, cell);
    }
    void RemoveAt(int i) {
        if (i >= 0 && i < GetSize()) m_cells.erase(m_cells.begin() + i);
    }

private:
    std::vector<CGridCellItem*> m_cells;
};

// The record of CGridCtrl::SetItem and CGridCtrl::GetItem; mask says which fields count.
struct GridItemInfo {
    int row = 0;
    int col = 0;
    unsigned mask = 0;
    unsigned state = 0;
    unsigned format = 0;
    QString text;
    int image = 0;
    platform::COLORREF backColour = 0;
    platform::COLORREF textColour = 0;
    platform::LPARAM lParam = 0;
    LOGFONT font;
};
