#pragma once
// The owner-drawn list: a report-style list that draws its rows itself. Every cell can take a
// background and a text colour (per column, per row or per single cell, over the list's own
// colours); every column keeps the alignment it was inserted with; rows can be given a fixed
// height. The header is a CHeaderCtrlCl (gradient, hot tracking, a height factor) and its columns
// cannot be resized; most navigation keys do nothing (Page Up still moves the selection). When
// the rows do not fit, a vertical scroll bar shows how many there are and scrolls them.
//
// Colour lookups take the earliest matching entry, so a second colour for the same column or row
// does not replace the first; only SetItemBkColor and SetItemTextColor empty their list first, so
// that only the most recent single cell keeps its colour.
//
// A left click tells the parent which row and column it hit: WM_NOTIFY with NM_CLICK and an
// NMITEMACTIVATE (iItem -1 below the last row).
//
// User-interface thread only.
#include "controls/value/ControlMessages.h"
#include "controls/value/HeaderCtrlCl.h"
#include "controls/value/WheelSteps.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QString>
#include <QStringList>

#include <vector>

class QScrollBar;

// List-view notification codes and styles the owners use.
inline constexpr unsigned NM_CLICK = static_cast<unsigned>(-2);
inline constexpr unsigned LVS_EX_GRIDLINES = 0x01;
inline constexpr unsigned LVS_EX_FULLROWSELECT = 0x20;
// Column formats of InsertColumn.
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;

// The record of NM_CLICK: the row and column clicked.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = -1;
};

class CListCtrlCl : public platform::Window {
    Q_OBJECT

public:
    using COLORREF = platform::COLORREF;

    static constexpr int kDefaultRowHeight = 16;

    explicit CListCtrlCl(QWidget* parent = nullptr);
    ~CListCtrlCl() override;

    // ---- columns and rows
    // Records the heading and the alignment (format 0 left, 1 right, 2 centred, others centred)
    // and inserts the column; returns its index, or -1.
    int InsertColumn(int nCol, const QString& heading, int format = LVCFMT_LEFT, int width = 60,
                     int subItem = -1);
    // Removes every heading text (the alignments stay).
    bool ClearHeaderTexts();
    int GetColumnCount() const { return static_cast<int>(m_columnWidths.size()); }
    int GetColumnWidth(int nCol) const;
    QString GetHeadingText(int nCol) const;
    // '0' left, '1' centred, '2' right, one per inserted column.
    const QString& GetAlignments() const { return m_HeaderCtrl->m_strAlign; }

    int InsertItem(int nItem, const QString& text);
    bool DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    bool SetItemText(int nItem, int nSubItem, const QString& text);
    QString GetItemText(int nItem, int nSubItem) const;

    // ---- header
    void SetHeaderGradient(int red, int green, int blue, int step);
    void SetHeaderHeightScale(float factor);
    void SetHeaderFontSize(int height, int width);
    void SetHeaderTextColor(COLORREF colour);
    CHeaderCtrlCl* GetHeaderCtrl() const { return m_HeaderCtrl; }
    int HeaderHeight() const;

    // ---- look
    // Row height for every row; 0 or less keeps the default.
    bool SetRowHeight(int height);
    int GetRowHeight() const;
    bool SetDefaultTextColor(COLORREF colour);
    COLORREF GetDefaultTextColor() const { return m_crDefaultText; }
    void SetRowFontSize(int height, int width);
    void SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const { return m_crBack; }
    void SetTextBkColor(COLORREF colour) { m_crTextBack = colour; }
    COLORREF GetTextBkColor() const { return m_crTextBack; }
    void SetExtendedStyle(unsigned style) { m_extendedStyle = style; }
    unsigned GetExtendedStyle() const { return m_extendedStyle; }

    void SetColumnBkColor(int nCol, COLORREF colour);
    void SetColumnTextColor(int nCol, COLORREF colour);
    void SetRowBkColor(int nRow, COLORREF colour);
    void SetRowTextColor(int nRow, COLORREF colour);
    void SetItemBkColor(int nCol, int nRow, COLORREF colour);
    void SetItemTextColor(int nCol, int nRow, COLORREF colour);
    bool GetColumnBkColor(int nCol, COLORREF& colour) const;
    bool GetColumnTextColor(int nCol, COLORREF& colour) const;
    bool GetItemBkColor(int nCol, int nRow, COLORREF& colour) const;
    bool GetItemTextColor(int nCol, int nRow, COLORREF& colour) const;

    // The colours a cell is drawn with, by the rules above (selected rows on the highlight).
    COLORREF CellBackground(int nRow, int nCol) const;
    COLORREF CellTextColour(int nRow, int nCol) const;

    // ---- selection
    // Selects (and focuses) one row; -1 selects none.
    void SetSelectedItem(int nItem);
    int GetSelectedItem() const { return m_selected; }
    // Scrolls until the row is visible.
    void EnsureVisible(int nItem);
    int GetTopIndex() const { return m_top; }
    // Rows that fit below the header (at least 1).
    int GetCountPerPage() const;
    // The vertical scroll bar; shown only while the rows do not fit.
    QScrollBar* VerticalScrollBar() const { return m_scroll; }
    // The row and column at a point of the client area (-1 where none).
    int HitTestRow(const QPoint& point) const;
    int HitTestColumn(const QPoint& point) const;
    QRect GetCellRect(int nItem, int nSubItem) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ColorEntry {
        int row = -1;
        int col = -1;
        COLORREF colour = 0;
    };
    static bool FindColumn(const std::vector<ColorEntry>& list, int nCol, COLORREF& colour);
    static bool FindCell(const std::vector<ColorEntry>& list, int nCol, int nRow, COLORREF& colour);
    void DrawRow(QPainter& painter, int nRow);
    // Places the header and the scroll bar and brings the scroll range up to date.
    void Relayout();
    void SetTop(int top);
    int RowsWidth() const;

    CHeaderCtrlCl* m_HeaderCtrl = nullptr;
    QScrollBar* m_scroll = nullptr;

    std::vector<int> m_columnWidths;
    std::vector<QStringList> m_rows;
    int m_nItemHeight = 0;
    std::vector<ColorEntry> m_ColumnBkColors;
    std::vector<ColorEntry> m_ItemBkColors;
    std::vector<ColorEntry> m_ColumnTextColors;
    std::vector<ColorEntry> m_ItemTextColors;
    COLORREF m_crDefaultText = platform::RGB(0, 0, 0);
    COLORREF m_crBack = platform::RGB(255, 255, 255);
    COLORREF m_crTextBack = platform::RGB(255, 255, 255);
    int m_nRowFontHeight = 12;
    int m_nRowFontWidth = 0;
    unsigned m_extendedStyle = 0;
    int m_selected = -1;
    int m_top = 0;
    CWheelSteps m_wheel;
};
