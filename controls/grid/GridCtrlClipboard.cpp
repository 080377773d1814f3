// Cell text in and out of the grid: the clipboard commands (cells separated by tabs, rows by
// newlines), and drag and drop through the grid's drop target.
#include "controls/grid/GridCtrl.h"

#include "platform/ModalLoops.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QPixmap>

#include <vector>

using namespace gridwin;
using platform::CPoint;

// ---- copying out --------------------------------------------------------------------------

std::unique_ptr<QMimeData> CGridCtrl::CopyTextFromGrid() {
    // The bounds are the rectangle around all selected cells, so it can also hold cells that are
    // not selected. Without a valid rectangle the result is null, and cut, copy and drag all stop
    // on that before they touch the clipboard or a cell.
    const CCellRange selection = GetSelectionBounds();
    if (!IsValid(selection)) return nullptr;

    QString text;
    for (int row = selection.GetTopRow(); row <= selection.GetBottomRow(); ++row) {
        for (int col = selection.GetLeftCol(); col <= selection.GetRightCol(); ++col) {
            // An unselected cell inside the rectangle adds no text, but its separator below is
            // still written.
            if (GetItemState(row, col) & GCS_SELECTED) {
                const QString cellText = GetItemText(row, col);
                // An empty cell is written as one blank because PasteTextToGrid counts a run of
                // separators as one. The cells "a", empty, "c" give "a\t \tc", which is three
                // fields; "a\t\tc" would be only two and would put "c" one column too far left.
                text += cellText.isEmpty() ? QStringLiteral(" ") : cellText;
            }
            if (col != selection.GetRightCol()) text += QLatin1Char('\t');
        }
        if (row != selection.GetBottomRow()) text += QLatin1Char('\n');
    }

    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

// ---- pasting in ---------------------------------------------------------------------------

bool CGridCtrl::PasteTextToGrid(CCellID cell, const QMimeData* pDataObject) {
    if (!IsValid(cell) || !IsCellEditable(cell) || pDataObject == nullptr ||
        !pDataObject->hasText())
        return false;

    // The text ends at its first zero, as a C string would.
    QString buffer = pDataObject->text();
    if (const qsizetype zero = buffer.indexOf(QChar(u'\0')); zero >= 0) buffer.truncate(zero);

    int lineIndex = 0;
    qsizetype start = 0;
    // The test is <= so that a text ending in a newline gets one last pass with an empty line. For
    // "a\n" that pass has start 2 and size 2, finds no newline, stores nothing and leaves at the
    // break, so the final newline does not empty another row.
    while (start <= buffer.size()) {
        const qsizetype newline = buffer.indexOf(QLatin1Char('\n'), start);
        QString line = buffer.mid(start, newline < 0 ? -1 : newline - start);
        // A blank line inside the text still stands for its row: one blank, which empties the
        // row's first cell.
        if (line.isEmpty() && newline >= 0) line = QStringLiteral(" ");

        // Fields at tabs, commas and newlines; runs of separators count as one.
        int fieldIndex = 0;
        qsizetype pos = 0;
        while (pos < line.size()) {
            while (pos < line.size() && (line[pos] == u'\t' || line[pos] == u',')) ++pos;
            // Separators at the end of a line make no field: "a\t" stores one cell.
            if (pos >= line.size()) break;
            qsizetype end = pos;
            while (end < line.size() && line[end] != u'\t' && line[end] != u',') ++end;
            const QString field = line.mid(pos, end - pos);
            pos = end;

            // Lines go down and fields go right from the start cell. With the start at row 2,
            // column 3, the text "a\tb\nc" fills (2,3), (2,4) and (3,3). Fields that land outside
            // the grid are dropped.
            const CCellID target(cell.row + lineIndex, cell.col + fieldIndex);
            ++fieldIndex;
            if (!IsValid(target)) continue;
            NotifyOwner(target.row, target.col, GN_BEGINLABELEDIT);
            // Trimming turns the blank that stands for an empty cell back into an empty text, and
            // removes the carriage return left by lines that end in "\r\n".
            SetItemText(target.row, target.col, field.trimmed());
            SetModified(true, target.row, target.col);
            NotifyOwner(target.row, target.col, GN_ENDLABELEDIT);
            // A move within the grid needs this: BeginOleDrag empties the cells still selected
            // after the drop. If (1,1) and (2,1) are moved one row down, (2,1) and (3,1) receive
            // the text and are deselected, so only (1,1) is emptied afterwards.
            SetItemState(target.row, target.col,
                         GetItemState(target.row, target.col) & ~GCS_SELECTED);
        }
        if (newline < 0) break;
        start = newline + 1;
        ++lineIndex;
    }

    InvalidateRect(nullptr);
    // True means the text was accepted, not that a cell changed; a text of tabs alone stores
    // nothing.
    return true;
}

void CGridCtrl::EmptySelectedCells() {
    if (!m_bEditEnabled) return;
    // Emptying a cell deselects it, so the walk goes over the cells selected at the start.
    std::vector<CCellID> selected;
    selected.reserve(m_mapSelected.size());
    for (const auto& entry : m_mapSelected) selected.push_back(entry.second);

    for (const CCellID& cell : selected) {
        // Cells that may not be edited keep their text and stay in the selection.
        if (!IsCellEditable(cell)) continue;
        CGridCellItem* item = GetCell(cell.row, cell.col);
        if (item == nullptr) continue;
        NotifyOwner(cell.row, cell.col, GN_BEGINLABELEDIT);
        DestroyCell(item, cell.row, cell.col);
        SetModified(true, cell.row, cell.col);
        NotifyOwner(cell.row, cell.col, GN_ENDLABELEDIT);
    }
    InvalidateRect(nullptr);
}

// ---- the commands -------------------------------------------------------------------------

void CGridCtrl::OnEditCut() {
    if (!m_bEditEnabled) return;
    std::unique_ptr<QMimeData> data = CopyTextFromGrid();
    if (!data) return;
    QApplication::clipboard()->setMimeData(data.release());  // the clipboard takes it over
    // This must come after the copy, which reads both the texts and the selection that emptying
    // removes.
    EmptySelectedCells();
}

void CGridCtrl::OnEditCopy() {
    std::unique_ptr<QMimeData> data = CopyTextFromGrid();
    if (data) QApplication::clipboard()->setMimeData(data.release());
}

void CGridCtrl::OnEditPaste() {
    if (!m_bEditEnabled) return;
    CCellID cell = m_cellFocus;
    // Without a focus cell the text goes to the first scrollable cell in view.
    if (!IsValid(cell)) cell = GetTopLeftScrollCell();
    if (!IsValid(cell)) return;
    // The clipboard keeps ownership of this object, so it is only read here and not deleted.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data != nullptr) PasteTextToGrid(cell, data);
}

void CGridCtrl::OnEditSelectAll() {
    SelectAllCells();
}

void CGridCtrl::OnUpdateEditCopy(CCmdUI* pCmdUI) const {
    if (pCmdUI == nullptr) return;
    const CCellRange selection = GetSelectionBounds();
    pCmdUI->Enable(selection.Count() != 0 && IsValid(selection));
}

void CGridCtrl::OnUpdateEditCut(CCmdUI* pCmdUI) const {
    if (pCmdUI == nullptr) return;
    const CCellRange selection = GetSelectionBounds();
    pCmdUI->Enable(m_bEditEnabled && selection.Count() != 0 && IsValid(selection));
}

void CGridCtrl::OnUpdateEditPaste(CCmdUI* pCmdUI) const {
    if (pCmdUI == nullptr) return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    pCmdUI->Enable(IsValid(m_cellFocus) && IsCellEditable(m_cellFocus) && data != nullptr &&
                   data->hasText());
}

void CGridCtrl::OnUpdateEditSelectAll(CCmdUI* pCmdUI) const {
    if (pCmdUI != nullptr) pCmdUI->Enable(m_bSelectionEnabled);
}

// ---- drag and drop ------------------------------------------------------------------------

void CGridCtrl::SetDropHilite(const CCellID& cell, bool bOn) {
    const unsigned state = GetItemState(cell.row, cell.col);
    SetItemState(cell.row, cell.col, bOn ? state | GCS_DROPHILITED : state & ~GCS_DROPHILITED);
    RepaintCell(cell);
}

DROPEFFECT CGridCtrl::OnDragEnter(const QMimeData* pDataObject, unsigned dwKeyState, CPoint point) {
    if (!m_bDragDropEnabled || pDataObject == nullptr || !pDataObject->hasText())
        return DROPEFFECT_NONE;
    // Passing false leaves out the fixed cells, so headers are no drop targets. The cell is
    // remembered for OnDragOver, which compares it with the cell now under the pointer, and for
    // OnDrop.
    m_cellDragOver = CellFromPoint(point, false);
    if (!IsValid(m_cellDragOver) || !IsCellEditable(m_cellDragOver)) return DROPEFFECT_NONE;
    SetDropHilite(m_cellDragOver, true);
    return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

DROPEFFECT CGridCtrl::OnDragOver(const QMimeData* pDataObject, unsigned dwKeyState, CPoint point) {
    if (!m_bDragDropEnabled || !m_bEditEnabled || pDataObject == nullptr || !pDataObject->hasText())
        return DROPEFFECT_NONE;
    const CCellID cell = CellFromPoint(point, false);
    if (!IsValid(cell)) {
        // The highlight is removed first, since OnDragLeave finds the cell through m_cellDragOver.
        OnDragLeave();
        m_cellDragOver = CCellID();
        return DROPEFFECT_NONE;
    }
    if (!IsCellEditable(cell)) return DROPEFFECT_NONE;
    // The highlight changes only when the pointer reaches another cell, which spares repaints
    // while it moves inside one.
    if (cell != m_cellDragOver) {
        if (IsValid(m_cellDragOver)) SetDropHilite(m_cellDragOver, false);
        m_cellDragOver = cell;
        SetDropHilite(m_cellDragOver, true);
    }
    return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

// This removes the highlight but keeps m_cellDragOver; OnDrop relies on that, as it calls this and
// then pastes at that same cell.
void CGridCtrl::OnDragLeave() {
    if (IsValid(m_cellDragOver)) SetDropHilite(m_cellDragOver, false);
}

// The target is the cell last remembered during the drag, not one worked out from the point.
bool CGridCtrl::OnDrop(const QMimeData* pDataObject, DROPEFFECT dropEffect, CPoint point) {
    if (!m_bDragDropEnabled || !IsCellEditable(m_cellDragOver)) return false;
    m_nMouseMode = GM_IDLE;
    OnDragLeave();
    return PasteTextToGrid(m_cellDragOver, pDataObject);
}

void CGridCtrl::BeginOleDrag() {
    if (!m_bDragDropEnabled) return;
    std::unique_ptr<QMimeData> data = CopyTextFromGrid();
    if (!data) return;
    const CCellID topLeft = GetSelectionBounds().GetTopLeft();
    NotifyOwner(topLeft.row, topLeft.col, GN_BEGINDRAG);
    m_nMouseMode = GM_DRAGGING;
    const Qt::DropAction result = ExecDrag(std::move(data), Qt::CopyAction | Qt::MoveAction);
    // Only a move empties the source; after a copy or a cancelled drag the cells stay as they are.
    if (result == Qt::MoveAction) EmptySelectedCells();
    // Qt's drag loop has ended and given the mouse back.
    if (m_nMouseMode == GM_DRAGGING) m_nMouseMode = GM_IDLE;
}

Qt::DropAction CGridCtrl::ExecDrag(std::unique_ptr<QMimeData> data, Qt::DropActions allowed) {
    auto* drag = new QDrag(this);
    // The drag owns the data from here on, and the grid is the drag's parent, so neither is
    // deleted here.
    drag->setMimeData(data.release());
    CPoint hotSpot;
    if (std::unique_ptr<QPixmap> image = CreateDragImage(&hotSpot)) {
        drag->setPixmap(*image);
        drag->setHotSpot(QPoint(hotSpot.x, hotSpot.y));
    }
    return platform::execDrag(*drag, allowed, Qt::MoveAction);
}
