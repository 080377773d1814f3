#pragma once
// The grid: a window that shows a table of cells, with fixed (heading) rows at the top and fixed
// columns at the left that never scroll, a focus cell, a selection, keyboard navigation and
// scrolling by whole rows and columns. The processor preset dialog shows its preset list in one
// (through the combo grid, which derives from this class).
//
// The class is split by concern over several sources:
//   GridCtrl.cpp           construction, the window, settings, fonts, system colours, notification
//   GridCtrlCells.cpp      the cell store: counts, rows, columns, cells, attributes, sizes
//   GridCtrlGeometry.cpp   cell geometry, scroll bars and scrolling
//   GridCtrlPaint.cpp      painting the grid and drawing single cells
//   GridCtrlSelection.cpp  focus cell, selection and the keyboard
//   GridCtrlEvents.cpp     Qt events and window messages turned into the handlers
//   GridCtrlMouse.cpp      the mouse, the machine-preset menu and the wheel
//   GridCtrlEdit.cpp       editing cells in place
//   GridCtrlClipboard.cpp  the clipboard commands and drag and drop
//   GridCtrlSort.cpp       sorting rows and sizing rows and columns to their contents
//   GridCtrlPrint.cpp      printing the grid
//
// A grid can be used before it has a window: structural changes, attributes and geometry work
// on a constructed grid; it redraws, shows scroll bars and notifies its owner only once it has
// become a window (SubclassWindow or Create). Everything runs on the user-interface thread.
//
// Rows and columns are 0-based and count the fixed ones. Bad indexes never crash: getters give
// neutral values, setters and deletions refuse with false, inserts give -1.
#include "controls/grid/CellRange.h"
#include "controls/grid/GridCellItem.h"
#include "controls/grid/GridDropTarget.h"
#include "controls/grid/GridNotify.h"
#include "controls/grid/LogFont.h"
#include "controls/grid/PrintInfo.h"
#include "controls/grid/TitleTip.h"
#include "platform/Gdi.h"
#include "platform/Resources.h"
#include "platform/Window.h"

#include <QFont>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class GridScrollBar;
class QMimeData;
class QPainter;
class QPixmap;
class QPrinter;

namespace platform {
class Dialog;
}

// What the mouse is doing (m_nMouseMode). Value 5 is not used.
inline constexpr int GM_IDLE = 0;
inline constexpr int GM_SELECT_ALL = 1;
inline constexpr int GM_SELECT_COLUMNS = 2;
inline constexpr int GM_SELECT_ROWS = 3;
inline constexpr int GM_SELECT_CELLS = 4;
inline constexpr int GM_OVER_ROW_BORDER = 6;
inline constexpr int GM_SIZE_ROW = 7;
inline constexpr int GM_OVER_COLUMN_BORDER = 8;
inline constexpr int GM_SIZE_COLUMN = 9;
inline constexpr int GM_PREPARE_EDIT = 10;
inline constexpr int GM_PREPARE_DRAG = 11;
inline constexpr int GM_DRAGGING = 12;

// Grid lines drawn (m_nGridLines).
inline constexpr int GVL_NONE = 0;
inline constexpr int GVL_HORZ = 1;
inline constexpr int GVL_VERT = 2;
inline constexpr int GVL_BOTH = 3;

// Commands of the machine-preset popup menu, which reach the grid's parent.
inline constexpr int ID_LOAD_MACHINE_PRESET = 714;
inline constexpr int ID_SAVE_MACHINE_PRESET = 713;
inline constexpr int ID_DELETE_MACHINE_PRESET = 715;

// The comparison of CGridCtrl::SortItems: the lParam values of two cells and the caller's sort
// data; negative, zero or positive as the first sorts before, with or after the second.
using PFNLVCOMPARE = int (*)(platform::LPARAM lParam1, platform::LPARAM lParam2,
                             platform::LPARAM lParamSort);

class CGridCtrl : public platform::Window {
    Q_OBJECT

public:
    using CRect = platform::CRect;
    using CPoint = platform::CPoint;
    using CSize = platform::CSize;
    using COLORREF = platform::COLORREF;

    // The id of the auto-scroll timer (the value of WM_LBUTTONDOWN).
    static constexpr unsigned kAutoScrollTimerId = gridwin::WM_LBUTTONDOWN;

    explicit CGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0,
                       QWidget* parent = nullptr);
    ~CGridCtrl() override;
    CGridCtrl(const CGridCtrl&) = delete;
    CGridCtrl& operator=(const CGridCtrl&) = delete;

    // A new grid with no rows and no columns, owned by the caller.
    static CGridCtrl* CreateObject();

    // ---- the window -----------------------------------------------------------------------
    // Makes the grid a child window of parent at rect (right and bottom exclusive) with the
    // control id; shown when style has WS_VISIBLE. Every row takes the default height and every
    // column the default width. False when the grid already is a window.
    bool Create(const CRect& rect, QWidget* parent, unsigned nID,
                std::uint32_t dwStyle = platform::WS_CHILD | platform::WS_TABSTOP |
                                        platform::WS_VISIBLE);
    // Takes over this widget as the grid's window where a dialog placed it (the dialog binding);
    // sizes set before stay. False when the grid already is a window.
    bool SubclassWindow();
    bool HasWindow() const { return m_bHasWindow; }
    // Ends the window: the grid stops redrawing and notifying; the cells stay.
    void DestroyWindow();

    // The window that hears the grid's notifications: the one set, else the parent window.
    void SetOwner(platform::Window* owner) { m_pOwner = owner; }
    platform::Window* GetOwner() const;

    // The area the cells are drawn in: the window less its scroll bars, from (0, 0).
    CRect GetClientRect() const;

    // ---- counts and structure -------------------------------------------------------------
    int GetRowCount() const { return m_nRowCount; }
    int GetColumnCount() const { return m_nColumnCount; }
    int GetFixedRowCount() const { return m_nFixedRowCount; }
    int GetFixedColumnCount() const { return m_nFixedColumnCount; }
    bool SetRowCount(int nRows = 10);
    bool SetColumnCount(int nCols = 10);
    bool SetFixedRowCount(int nFixedRows = 1);
    bool SetFixedColumnCount(int nFixedCols = 1);

    int InsertColumn(const QString& strHeading,
                     unsigned nFormat = platform::DT_CENTER | platform::DT_VCENTER |
                                        platform::DT_SINGLELINE,
                     int nColumn = -1);
    int InsertRow(const QString& strHeading, int nRow = -1);
    bool DeleteColumn(int nColumn);
    bool DeleteRow(int nRow);
    bool DeleteNonFixedRows();
    bool DeleteAllItems();

    // ---- cells ----------------------------------------------------------------------------
    CGridCellItem* GetCell(int nRow, int nCol) const;
    // Puts a cell pointer in place of the old one, which is neither destroyed nor deleted.
    bool SetCell(int nRow, int nCol, CGridCellItem* cell);

    bool IsValid(int nRow, int nCol) const;
    bool IsValid(const CCellID& cell) const { return IsValid(cell.row, cell.col); }
    bool IsValid(const CCellRange& range) const;
    bool IsCellFixed(int nRow, int nCol) const;
    bool IsCellEditable(int nRow, int nCol) const;
    bool IsCellEditable(const CCellID& cell) const { return IsCellEditable(cell.row, cell.col); }

    // ---- attributes -----------------------------------------------------------------------
    virtual bool SetItem(const GridItemInfo* pItem);
    bool GetItem(GridItemInfo* pItem);
    virtual bool SetItemText(int nRow, int nCol, const QString& str);
    virtual QString GetItemText(int nRow, int nCol) const;
    bool SetItemSavedText(int nRow, int nCol, const QString& str);
    QString GetItemSavedText(int nRow, int nCol) const;
    bool SetItemState(int nRow, int nCol, unsigned state);
    unsigned GetItemState(int nRow, int nCol) const;
    bool SetItemFormat(int nRow, int nCol, unsigned nFormat);
    unsigned GetItemFormat(int nRow, int nCol) const;
    bool SetItemImage(int nRow, int nCol, int image);
    int GetItemImage(int nRow, int nCol) const;
    bool SetItemData(int nRow, int nCol, platform::LPARAM lParam);
    platform::LPARAM GetItemData(int nRow, int nCol) const;
    bool SetItemBkColour(int nRow, int nCol, COLORREF cr = CLR_DEFAULT);
    COLORREF GetItemBkColour(int nRow, int nCol) const;
    bool SetItemFgColour(int nRow, int nCol, COLORREF cr = CLR_DEFAULT);
    COLORREF GetItemFgColour(int nRow, int nCol) const;
    bool SetItemFont(int nRow, int nCol, const LOGFONT* lf);
    LOGFONT GetItemFont(int nRow, int nCol) const;

    void SetModified(bool bModified = true, int nRow = -1, int nCol = -1);
    bool GetModified(int nRow = -1, int nCol = -1) const;

    // Direction bits of GetNextItem (the low byte holds the state bits looked for).
    static constexpr unsigned GVNI_ABOVE = 0x100;
    static constexpr unsigned GVNI_BELOW = 0x200;
    static constexpr unsigned GVNI_TOLEFT = 0x400;
    static constexpr unsigned GVNI_TORIGHT = 0x800;
    // The first non-fixed cell after start (row by row, or in the one direction given) whose
    // state has one of the state bits; (-1, -1) when none.
    CCellID GetNextItem(CCellID start, unsigned nFlags) const;

    // ---- sizes ----------------------------------------------------------------------------
    int GetRowHeight(int nRow) const;
    int GetColumnWidth(int nCol) const;
    bool SetRowHeight(int nRow, int height);
    bool SetColumnWidth(int nCol, int width);
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    long GetVirtualWidth() const;
    long GetVirtualHeight() const;
    // The text's extent in the grid font (weight 600 when bold) plus twice the cell margin.
    CSize GetTextExtent(const QString& str, bool bold = false) const;

    int GetDefaultRowHeight() const { return m_nDefaultRowHeight; }
    int GetDefaultColumnWidth() const { return m_nDefaultColumnWidth; }
    int GetCellMargin() const { return m_nCellMargin; }

    // ---- settings -------------------------------------------------------------------------
    void SetCellTextColour(COLORREF cr) { m_crCellText = cr; }
    COLORREF GetCellTextColour() const { return m_crCellText; }
    void SetCellBackColour(COLORREF cr) { m_crCellBack = cr; }
    COLORREF GetCellBackColour() const { return m_crCellBack; }
    void SetGridBackColour(COLORREF cr) { m_crGridBack = cr; }
    COLORREF GetGridBackColour() const { return m_crGridBack; }
    void SetFixedTextColour(COLORREF cr) { m_crFixedText = cr; }
    COLORREF GetFixedTextColour() const { return m_crFixedText; }
    void SetFixedBackColour(COLORREF cr) { m_crFixedBack = cr; }
    COLORREF GetFixedBackColour() const { return m_crFixedBack; }
    void SetGridColor(COLORREF cr) { m_crGridLine = cr; }
    COLORREF GetGridColor() const { return m_crGridLine; }

    void SetGridLines(int nWhichLines = GVL_BOTH) { m_nGridLines = nWhichLines; }
    int GetGridLines() const { return m_nGridLines; }
    void SetEditable(bool bEditable = true);
    bool IsEditable() const { return m_bEditEnabled; }
    void SetSingleSelection(bool bSing = true) { m_bSingleSelection = bSing; }
    bool GetSingleSelection() const { return m_bSingleSelection; }
    void SetListMode(bool bEnableListMode = true) { m_bListMode = bEnableListMode; }
    bool GetListMode() const { return m_bListMode; }
    void EnableSelection(bool bEnable = true) { m_bSelectionEnabled = bEnable; }
    bool IsSelectable() const { return m_bSelectionEnabled; }
    void SetRowResize(bool bResize = true) { m_bRowResizeEnabled = bResize; }
    bool GetRowResize() const { return m_bRowResizeEnabled; }
    void SetColumnResize(bool bResize = true) { m_bColumnResizeEnabled = bResize; }
    bool GetColumnResize() const { return m_bColumnResizeEnabled; }
    void SetDoubleBuffering(bool bBuffer = true) { m_bDoubleBuffered = bBuffer; }
    bool GetDoubleBuffering() const { return m_bDoubleBuffered; }
    void EnableTitleTips(bool bEnable = true) { m_bTitleTipsEnabled = bEnable; }
    bool GetTitleTips() const { return m_bTitleTipsEnabled; }
    // The title-tip popup, a window once the grid is (with title tips enabled). The grid only
    // hides it (when it scrolls); a caller shows it over a cell whose text is cut off.
    CTitleTip& GetTitleTip() { return m_titleTip; }
    // Drag and drop of cell text: drops into editable cells, and BeginOleDrag.
    void EnableDragAndDrop(bool bAllow = true) { m_bDragDropEnabled = bAllow; }
    bool GetDragAndDrop() const { return m_bDragDropEnabled; }
    CGridDropTarget& GetDropTarget() { return m_dropTarget; }
    // The cell carrying the drop highlight under a drag, (-1, -1) before any.
    CCellID GetDragOverCell() const { return m_cellDragOver; }
    void SetSortOnHeaderClick(bool bSort = true) { m_bSortOnHeaderClick = bSort; }
    bool GetSortOnHeaderClick() const { return m_bSortOnHeaderClick; }
    int GetSortColumn() const { return m_nSortColumn; }
    bool GetSortAscending() const { return m_bSortAscending; }
    // The redraw switch: while off the grid neither paints nor invalidates cells, and
    // structural changes neither redraw nor recompute the scroll bars.
    void SetRedraw(bool bAllowDraw, bool bResetScrollBars = false);
    bool GetRedraw() const { return m_bRedraw; }

    // The grid font: copied into every cell; the default sizes and the cell margin follow its
    // metrics, existing sizes stay. The font handle of WM_GETFONT: null before a font was set.
    void SetFont(const LOGFONT& lf, bool bRedraw = true);
    const QFont* GetFont() const { return m_font ? &*m_font : nullptr; }
    const LOGFONT& GetLogFont() const { return m_logFont; }

    // Lines per wheel notch (-1: a page per notch), read once when the grid is made.
    int GetWheelScrollLines() const { return m_nWheelLines; }
    // The user's wheel setting: the text value "WheelScrollLines" of "Control Panel\Desktop" as
    // an unsigned decimal number; 3 when there is no such value or it is longer than 127 bytes.
    static int QueryWheelScrollLines();

    // The machine-preset popup menu (commands 714, 713, 715), its texts in the language of the
    // moment the grid was made.
    const platform::Menu& GetPresetMenu() const { return m_menuPreset; }
    platform::Menu& GetPresetMenu() { return m_menuPreset; }

    int GetMouseMode() const { return m_nMouseMode; }
    void SetMouseMode(int nMode);
    CCellID GetSelectionStart() const { return m_cellSelectionStart; }
    void SetSelectionStart(const CCellID& cell) { m_cellSelectionStart = cell; }
    CCellID GetRightClickedCell() const { return m_cellRightClicked; }

    // Sends WM_NOTIFY with an NM_GRIDVIEW to the owner and returns its answer; 0 without a
    // window or an owner.
    platform::LRESULT NotifyOwner(int nRow, int nCol, int nCode);

    // ---- painting and geometry ------------------------------------------------------------
    virtual void OnDraw(QPainter* pDC);
    void FillBackground(QPainter* pDC);
    bool RepaintCell(int nRow, int nCol, QPainter* pDC = nullptr);
    bool RepaintCell(const CCellID& cell, QPainter* pDC = nullptr) {
        return RepaintCell(cell.row, cell.col, pDC);
    }
    bool RepaintRow(int nRow);
    bool RepaintColumn(int nCol);

    CCellID GetTopLeftScrollCell() const;
    CCellRange GetVisibleCellRange(CRect* pRect = nullptr) const;
    CCellRange GetFullyVisibleCellRange() const;
    // Cell rectangles include their right and bottom pixels (right = left + width - 1), where
    // the grid lines are drawn.
    bool GetCellOrigin(int nRow, int nCol, CPoint* p) const;
    bool GetCellOrigin(const CCellID& cell, CPoint* p) const {
        return GetCellOrigin(cell.row, cell.col, p);
    }
    bool GetCellRect(int nRow, int nCol, CRect* pRect) const;
    bool GetCellRect(const CCellID& cell, CRect* pRect) const {
        return GetCellRect(cell.row, cell.col, pRect);
    }
    bool GetCellTextRect(int nRow, int nCol, CRect* pRect);
    bool GetCellTextRect(const CCellID& cell, CRect* pRect) {
        return GetCellTextRect(cell.row, cell.col, pRect);
    }
    bool GetRangeRect(const CCellRange& range, CRect* pRect) const;
    CCellID CellFromPoint(CPoint point, bool bAllowFixedCellCheck = false) const;
    bool IsOverRowBorder(CPoint point) const;
    bool IsOverColumnBorder(CPoint point) const;

    int GetScrollPosition(int nBar, bool bGetTrackPos = false) const;
    void SetScrollPosition(int nBar, int nPos, bool bRedraw = true);
    void UpdateScrollBars();
    // The upper ends of the scroll ranges: the non-fixed rows' (columns') size less one, 0 when
    // they all fit.
    int GetVScrollRange() const { return m_nVScrollRange; }
    int GetHScrollRange() const { return m_nHScrollRange; }
    bool IsScrollBarShown(int nBar) const;

    // ---- cell drawing ---------------------------------------------------------------------
    virtual bool DrawFixedCell(QPainter* pDC, int nRow, int nCol, CRect rect,
                               bool bEraseBk = false);
    virtual bool DrawCell(QPainter* pDC, int nRow, int nCol, CRect rect, bool bEraseBk = false);
    virtual CSize GetCellTextExtent(int nRow, int nCol, QPainter* pDC = nullptr);
    bool IsCellVisible(int nRow, int nCol) const;
    bool IsCellVisible(const CCellID& cell) const { return IsCellVisible(cell.row, cell.col); }
    void EnsureVisible(int nRow, int nCol);
    void EnsureVisible(const CCellID& cell) { EnsureVisible(cell.row, cell.col); }
    bool RedrawCell(int nRow, int nCol);
    bool RedrawCell(const CCellID& cell) { return RedrawCell(cell.row, cell.col); }
    bool RedrawRange(const CCellRange& range);

    // ---- focus and selection --------------------------------------------------------------
    CCellID SetFocusCell(int nRow, int nCol) { return SetFocusCellID(CCellID(nRow, nCol)); }
    CCellID SetFocusCellID(CCellID cell);
    CCellID GetFocusCell() const { return m_cellFocus; }
    void SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol,
                          bool bForceRepaint = false);
    void SetSelectedRange(const CCellRange& range, bool bForceRepaint = false);
    void ClearSelection();
    void SelectAllCells();
    void SelectColumnSpan(CCellID currentCell);
    void SelectRowSpan(CCellID currentCell);
    void SelectCellBlock(CCellID currentCell);
    void ExtendSelection(const CCellID& currentCell);
    CCellRange GetSelectionBounds() const;
    CCellRange GetAllCellsRange() const;
    int GetSelectedCount() const { return static_cast<int>(m_mapSelected.size()); }

    // ---- clipboard and drag and drop ------------------------------------------------------
    // Empties the selected cells that may be edited, each between GN_BEGINLABELEDIT and
    // GN_ENDLABELEDIT, and marks them modified.
    virtual void EmptySelectedCells();
    // The selection as text (cells separated by tabs, rows by newlines; unselected cells inside
    // the selection's bounds give empty fields, selected empty cells one blank), owned by the
    // caller; null without a selection.
    virtual std::unique_ptr<QMimeData> CopyTextFromGrid();
    // Writes text split at tabs, commas and newlines into the cells from cell on (fields beyond
    // the grid are dropped). False, nothing written, when the cell is not valid or not editable
    // or there is no text.
    virtual bool PasteTextToGrid(CCellID cell, const QMimeData* pDataObject);
    // The clipboard commands (ID_EDIT_CUT ... and the keyboard's Ctrl+X, Ctrl+C, Ctrl+V, Ctrl+A).
    virtual void OnEditCut();
    virtual void OnEditCopy();
    virtual void OnEditPaste();
    virtual void OnEditSelectAll();
    // Whether the commands can be carried out now.
    void OnUpdateEditCut(gridwin::CCmdUI* pCmdUI) const;
    void OnUpdateEditCopy(gridwin::CCmdUI* pCmdUI) const;
    void OnUpdateEditPaste(gridwin::CCmdUI* pCmdUI) const;
    void OnUpdateEditSelectAll(gridwin::CCmdUI* pCmdUI) const;

    // A drag over the grid, from its drop target; the point is in client coordinates.
    gridwin::DROPEFFECT OnDragEnter(const QMimeData* pDataObject, unsigned dwKeyState,
                                    CPoint point);
    gridwin::DROPEFFECT OnDragOver(const QMimeData* pDataObject, unsigned dwKeyState, CPoint point);
    void OnDragLeave();
    bool OnDrop(const QMimeData* pDataObject, gridwin::DROPEFFECT dropEffect, CPoint point);
    // Drags the selection's text out of the grid (copy or move); a move empties the cells.
    void BeginOleDrag();

    // ---- mouse ----------------------------------------------------------------------------
    // The mouse handlers (key flags MK_..., points in client coordinates).
    void OnLButtonDown(unsigned nFlags, CPoint point);
    void OnLButtonUp(unsigned nFlags, CPoint point);
    void OnLButtonDblClk(unsigned nFlags, CPoint point);
    void OnRButtonDown(unsigned nFlags, CPoint point);
    void OnMouseMove(unsigned nFlags, CPoint point);
    bool OnMouseWheel(unsigned nFlags, short zDelta, CPoint pt);
    // A press on a fixed-row (fixed-column) cell.
    virtual void OnFixedRowClick(CCellID& cell);
    virtual void OnFixedColumnClick(CCellID& cell);
    // A picture of the focus cell for a drag, with the hot spot at its bottom-right corner;
    // null without a focus cell.
    virtual std::unique_ptr<QPixmap> CreateDragImage(CPoint* pHotSpot);

    // ---- sorting and sizing ---------------------------------------------------------------
    // Sorts the rows below the fixed rows by the column's text (character codes, letter case
    // counting); clears the selection and the focus cell first. False for a column that does
    // not exist.
    bool SortTextItems(int nCol, bool bAscending);
    // The rows nLow to nHigh (-1: the last row).
    bool SortTextItems(int nCol, bool bAscending, int nLow, int nHigh);
    // The same by a comparison of the cells' lParam values.
    bool SortItems(PFNLVCOMPARE pfnCompare, int nCol, bool bAscending, platform::LPARAM data);
    bool SortItems(PFNLVCOMPARE pfnCompare, int nCol, bool bAscending, platform::LPARAM data,
                   int nLow, int nHigh);
    // Sizes to the widest (tallest) cell text; not redrawn until the next paint.
    bool AutoSizeColumn(int nCol);
    bool AutoSizeRow(int nRow);
    void AutoSizeColumns();
    void AutoSizeRows();
    void AutoSize();
    // Spreads the columns (rows) over the client area exactly.
    void ExpandColumnsToFit();
    void ExpandRowsToFit();
    void ExpandToFit();

    // ---- printing -------------------------------------------------------------------------
    // The print job: asks for a printer with the print dialog (a test queues the answer
    // "print": a PDF file to print into, or an empty text for Cancel), then prints every page.
    void Print();
    // The print job on a printer the caller has set up; true when every page was printed and
    // the document ended. A grid without scrollable rows prints nothing (false).
    bool Print(QPrinter* printer);
    virtual void OnBeginPrinting(QPainter* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(QPainter* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(QPainter* pDC, CPrintInfo* pInfo);
    virtual void PrintColumnHeadings(QPainter* pDC, CPrintInfo* pInfo);
    virtual void PrintHeader(QPainter* pDC, CPrintInfo* pInfo);
    virtual void PrintFooter(QPainter* pDC, CPrintInfo* pInfo);
    // The measurements of the last print job.
    CSize GetPrintCharSize() const { return m_CharSize; }
    int GetPrintPageWidth() const { return m_nPageWidth; }
    int GetPrintPageHeight() const { return m_nPageHeight; }
    int GetPrintRowAreaHeight() const { return m_nRowAreaHeight; }
    // The page on which each scrollable row is printed (row - fixed rows), for the last job.
    const std::vector<int>& GetPrintRowPages() const { return m_arPrintRowPage; }

    // ---- editing --------------------------------------------------------------------------
    // Starts editing a cell; nChar is the key or character that started it (VK_LBUTTON for the
    // mouse). Scrolls the cell into view, then opens the in-place editor over an editable cell.
    virtual void OnEditCell(int nRow, int nCol, unsigned nChar);
    // Makes the in-place editor window over rect.
    virtual void CreateInPlaceEditControl(const CRect& rect, std::uint32_t dwStyle, unsigned nID,
                                          int nRow, int nCol, const QString& text, unsigned nChar);
    // Stores an edited text; a changed text that the cell takes marks it modified.
    virtual void OnEndEditCell(int nRow, int nCol, const QString& str);

    // ---- window-message handlers ----------------------------------------------------------
    void OnPaint(const CRect& updateRect);
    bool OnEraseBkgnd() { return true; }
    void OnHScroll(unsigned nSBCode, unsigned nPos);
    void OnVScroll(unsigned nSBCode, unsigned nPos);
    void OnSize();
    unsigned OnGetDlgCode() const;
    void OnSysColorChange();
    // The mouse capture went to another window (null for none).
    void OnCaptureChanged(QWidget* pWnd);
    // Applies the cursor of the mouse mode (sizing arrows over borders, the arrow otherwise).
    void OnSetCursor();
    void OnSetFont(const LOGFONT* lf, bool bRedraw);
    void OnKeyDown(unsigned nChar, unsigned nRepCnt = 1, unsigned nFlags = 0);
    void OnChar(unsigned nChar, unsigned nRepCnt = 1, unsigned nFlags = 0);
    // The end-of-edit report of an in-place editor (WM_NOTIFY GN_ENDLABELEDIT from control
    // IDC_INPLACE_EDIT, whose lParam is the record's address).
    void OnEndInPlaceEdit(const GridDispInfo* pDispInfo, platform::LRESULT* pResult);

protected:
    // Runs a drag of data out of the grid and returns what the drop did; Qt's drag by default.
    virtual Qt::DropAction ExecDrag(std::unique_ptr<QMimeData> data, Qt::DropActions allowed);
    // Shows the machine-preset menu at a screen point and returns the chosen command (0 for
    // none).
    virtual int TrackPresetMenu(const QPoint& screenPoint);

    // The cell factory and its undoing; a derived grid may make cells of its own kind.
    virtual CGridCellItem* CreateCell(int nRow, int nCol);
    virtual void DestroyCell(CGridCellItem* cell, int nRow, int nCol);

    // Marks an area of the client for repainting (all of it for null). Every redraw of the grid
    // goes through here.
    virtual void InvalidateRect(const CRect* rect, bool bErase = true);
    // Moves the pixels of area by (dx, dy) and repaints what is uncovered.
    virtual void ScrollWindow(int dx, int dy, const CRect& area);

    // Whether a modifier key is held during the message being handled.
    bool IsShiftDown() const { return (m_keyModifiers & Qt::ShiftModifier) != 0; }
    bool IsCtrlDown() const { return (m_keyModifiers & Qt::ControlModifier) != 0; }
    void SetKeyModifiers(Qt::KeyboardModifiers modifiers) { m_keyModifiers = modifiers; }

    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    void onTimer(unsigned id) override;
    void OnTimer(unsigned nIDEvent);

    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

    // The system colours, read from the application palette.
    static COLORREF SysColor(int index);

    // Cells selected before the current selection gesture that are to stay selected.
    std::unordered_map<std::uint64_t, CCellID> m_mapSelected;
    std::unordered_map<std::uint64_t, CCellID> m_mapPrevSelected;
    static std::uint64_t SelectionKey(int nRow, int nCol);

private:
    void PreSubclassWindow();
    void LayoutScrollBars();
    GridScrollBar* Bar(int nBar) const;
    // Scrolling by a scroll code along the rows (SB_VERT) or the columns (SB_HORZ).
    void ScrollAlong(int nBar, unsigned nSBCode);
    // Over the resize zone of a fixed line's border: a row's (SB_VERT) or a column's (SB_HORZ).
    bool IsOverBorder(CPoint point, int nBar) const;
    void ResetScrollBars();
    void DestroyAndDelete(int nRow, int nCol);
    void BuildPresetMenu();
    void TakeFocus();
    void HideTitleTip() { m_titleTip.Hide(); }
    bool IsPrinting(QPainter* pDC) const;
    // The drop highlight of a cell on or off, repainted.
    void SetDropHilite(const CCellID& cell, bool bOn);
    // Takes the mouse for the grid (a press's capture) and gives it back.
    void SetCapture() { m_bMouseCaptured = true; }
    void ReleaseCapture();
    // Runs a left press that waited to see whether a double click came with it.
    void FlushPendingPress();
    // Exchanges two rows' cells and heights.
    void SwapRows(int nRow1, int nRow2);
    // The page of each scrollable row by the print layout's row area.
    void CountPrintPages();
    // One printed cell's grid lines.
    void PrintCellLines(QPainter* pDC, const CRect& rect, int nRow, int nCol, bool bFirstRow);
    // The print font in bold.
    QFont BoldPrinterFont() const;

    // colours
    COLORREF m_crCellText = 0;
    COLORREF m_crCellBack = 0;
    COLORREF m_crGridBack = 0;
    COLORREF m_crFixedText = 0;
    COLORREF m_crFixedBack = 0;
    COLORREF m_crGridLine = platform::RGB(192, 192, 192);
    COLORREF m_crSysWindowText = 0;
    COLORREF m_crSysWindow = 0;
    COLORREF m_crSys3DFace = 0;
    COLORREF m_crSysShadow = 0;

    // switches
    int m_nGridLines = GVL_BOTH;
    bool m_bEditEnabled = true;
    bool m_bModified = false;
    bool m_bDragDropEnabled = false;
    bool m_bListMode = false;
    bool m_bSingleSelection = false;
    bool m_bRedraw = true;
    bool m_bSelectionEnabled = true;
    bool m_bSortOnHeaderClick = true;
    bool m_bTabKeyHandled = true;
    bool m_bDoubleBuffered = true;
    bool m_bTitleTipsEnabled = true;

    platform::Menu m_menuPreset;

    // the cell store
    int m_nRowCount = 0;
    int m_nFixedRowCount = 0;
    int m_nColumnCount = 0;
    int m_nFixedColumnCount = 0;
    std::vector<unsigned> m_arRowHeight;
    std::vector<unsigned> m_arColumnWidth;
    int m_nCellMargin = 0;
    int m_nDefaultColumnWidth = 30;
    int m_nDefaultRowHeight = 10;
    int m_nVScrollRange = 0;
    int m_nHScrollRange = 0;
    LOGFONT m_logFont;
    std::optional<QFont> m_font;
    void* m_pImageList = nullptr;  // no image list can be attached: cells show no images
    std::vector<std::unique_ptr<GridRow>> m_arRows;

    // the mouse and the focus
    int m_nMouseMode = GM_IDLE;
    CPoint m_ptButtonDown;
    CPoint m_ptLastMouse;
    CCellID m_cellButtonDown;
    CCellID m_cellSelectionStart;
    CCellID m_cellRightClicked;
    CCellID m_cellFocus;
    unsigned m_nTimerId = 0;
    int m_nResizeZone = 3;
    bool m_bRowResizeEnabled = true;
    bool m_bColumnResizeEnabled = true;
    int m_nWheelLines = 3;
    // Wheel delta (times the lines of a notch) not yet turned into a scroll step.
    long long m_wheelRemainder = 0;
    bool m_bMouseCaptured = false;
    struct PendingPress {
        unsigned flags = 0;
        CPoint point;
    };
    std::optional<PendingPress> m_pendingPress;

    CTitleTip m_titleTip;
    CCellID m_cellDragOver;
    CGridDropTarget m_dropTarget;

    // printing (one job's measurements)
    std::optional<QFont> m_PrinterFont;
    CSize m_CharSize;
    int m_nPageWidth = 0;
    int m_nPageHeight = 0;
    CSize m_PaperSize;
    int m_nRowAreaHeight = 0;
    std::vector<int> m_arPrintRowPage;

    bool m_bSortAscending = true;
    int m_nSortColumn = -1;

    // the window
    bool m_bHasWindow = false;
    QPointer<platform::Window> m_pOwner;
    GridScrollBar* m_pHScroll = nullptr;
    GridScrollBar* m_pVScroll = nullptr;
    Qt::KeyboardModifiers m_keyModifiers;
};

// Binds the grid to the control nIDC of a dialog's template (the grid takes the control's place
// and becomes a window), once: a grid that already is a window is left alone. False when the
// dialog has no such control.
bool DDX_GridControl(platform::Dialog& dialog, int nIDC, CGridCtrl& rControl);
