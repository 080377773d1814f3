// The mouse: presses, releases and double clicks on cells, the right click with the
// machine-preset menu, the wheel, and clicks on fixed cells. The grid is shaped for the
// processor preset dialog: a press on the heading row only arms the release, a press in column 0
// acts on column 1, moving the mouse does nothing, and every release over a cell is posted to
// the owner as a command.
#include "controls/grid/GridCtrl.h"
#include "controls/grid/VirtualKey.h"

#include "model/Globals.h"

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>

using namespace gridwin;
using platform::CPoint;
using platform::CRect;

namespace {

CPoint pointOf(const QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    return {p.x(), p.y()};
}

}  // namespace

// ---- Qt events ----------------------------------------------------------------------------

void CGridCtrl::mousePressEvent(QMouseEvent* e) {
    m_keyModifiers = e->modifiers();
    const unsigned flags = MouseKeyFlags(e->buttons(), e->modifiers());
    if (e->button() == Qt::LeftButton) {
        // Qt delivers the second press of a double click before the double click itself; the
        // grid sees only the double click, as a window that takes double clicks does. So a
        // left press waits until it is clear that no double click comes with it: at the next
        // turn of the event loop, or at the next mouse message.
        m_pendingPress = PendingPress{flags, pointOf(e)};
        QMetaObject::invokeMethod(
            this, [this] { FlushPendingPress(); }, Qt::QueuedConnection);
    } else if (e->button() == Qt::RightButton) {
        FlushPendingPress();
        OnRButtonDown(flags, pointOf(e));
    }
    e->accept();
}

void CGridCtrl::FlushPendingPress() {
    if (!m_pendingPress) return;
    const PendingPress press = *m_pendingPress;
    m_pendingPress.reset();
    OnLButtonDown(press.flags, press.point);
}

void CGridCtrl::mouseReleaseEvent(QMouseEvent* e) {
    m_keyModifiers = e->modifiers();
    FlushPendingPress();
    if (e->button() == Qt::LeftButton)
        OnLButtonUp(MouseKeyFlags(e->buttons(), e->modifiers()), pointOf(e));
    // A right press that opened no menu ends its selection gesture with its release, so that
    // the keyboard works on (an armed edit waits for the next left release).
    else if (e->button() == Qt::RightButton && m_nMouseMode == GM_SELECT_ROWS)
        m_nMouseMode = GM_IDLE;
    e->accept();
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
    m_keyModifiers = e->modifiers();
    // The second press of a double click is the double click alone; the right button has
    // none.
    if (e->button() == Qt::LeftButton) {
        m_pendingPress.reset();
        OnLButtonDblClk(MouseKeyFlags(e->buttons(), e->modifiers()), pointOf(e));
    }
    e->accept();
}

void CGridCtrl::mouseMoveEvent(QMouseEvent* e) {
    FlushPendingPress();
    OnMouseMove(MouseKeyFlags(e->buttons(), e->modifiers()), pointOf(e));
    e->accept();
}

void CGridCtrl::wheelEvent(QWheelEvent* e) {
    const QPoint p = e->position().toPoint();
    OnMouseWheel(MouseKeyFlags(e->buttons(), e->modifiers()),
                 static_cast<short>(std::clamp(e->angleDelta().y(), -32768, 32767)),
                 CPoint(p.x(), p.y()));
    e->accept();
}

// ---- handlers -----------------------------------------------------------------------------

void CGridCtrl::ReleaseCapture() {
    m_bMouseCaptured = false;
}

void CGridCtrl::OnLButtonDown(unsigned nFlags, CPoint point) {
    const QWidget* focusBefore = QApplication::focusWidget();
    m_keyModifiers = Qt::NoModifier;
    if (nFlags & MK_SHIFT) m_keyModifiers |= Qt::ShiftModifier;
    if (nFlags & MK_CONTROL) m_keyModifiers |= Qt::ControlModifier;

    m_nMouseMode = GM_SELECT_ROWS;
    m_ptButtonDown = point;
    m_cellButtonDown = CellFromPoint(point, true);

    // The heading row only arms the release (which reports the click).
    if (m_cellButtonDown.row == 0) return;
    // The number column stands for the row: a press there acts on the name beside it.
    if (m_cellButtonDown.col == 0) m_cellButtonDown.col = 1;
    if (!IsValid(m_cellButtonDown)) return;

    m_cellSelectionStart = IsShiftDown() ? m_cellFocus : m_cellButtonDown;

    // Taking the focus ends an in-place edit (its box loses the focus).
    TakeFocus();

    SetFocusCell(-1, -1);
    SetFocusCell(m_cellButtonDown.row, m_cellButtonDown.col);
    SetItemState(m_cellButtonDown.row, m_cellButtonDown.col, GCS_SELECTED);
    InvalidateRect(nullptr);

    if (m_bDragDropEnabled && focusBefore == this &&
        (GetItemState(m_cellButtonDown.row, m_cellButtonDown.col) & GCS_SELECTED)) {
        m_nMouseMode = GM_PREPARE_DRAG;
        return;
    }

    SetCapture();

    m_mapPrevSelected.clear();
    if (IsCtrlDown()) m_mapPrevSelected = m_mapSelected;

    if (m_cellButtonDown.row < m_nFixedRowCount) {
        OnFixedRowClick(m_cellButtonDown);
        return;
    }
    if (m_cellButtonDown.col < m_nFixedColumnCount) return;

    m_nMouseMode = m_bListMode ? GM_SELECT_ROWS : GM_SELECT_CELLS;
    ExtendSelection(m_cellButtonDown);
}

void CGridCtrl::OnLButtonUp(unsigned nFlags, CPoint point) {
    if (m_bMouseCaptured) {
        ReleaseCapture();
        if (m_nTimerId != 0) {
            killTimer(m_nTimerId);
            m_nTimerId = 0;
        }
    }

    if (m_nMouseMode == GM_PREPARE_EDIT) {
        OnEditCell(m_cellFocus.row, m_cellFocus.col, VK_LBUTTON);
    } else if (m_nMouseMode == GM_PREPARE_DRAG) {
        ClearSelection();
    }

    m_nMouseMode = GM_IDLE;
    setCursor(Qt::ArrowCursor);

    if (!IsValid(m_cellButtonDown) || !m_bHasWindow) return;
    if (platform::Window* owner = GetOwner())
        owner->postMessage(platform::WM_COMMAND,
                           platform::MAKEWPARAM(static_cast<unsigned>(ctrlId()), 0),
                           reinterpret_cast<platform::LPARAM>(this));
}

void CGridCtrl::OnLButtonDblClk(unsigned nFlags, CPoint point) {
    const CCellID cell = CellFromPoint(point, true);
    if (!IsValid(cell) || m_nMouseMode != GM_IDLE) return;

    if (m_bEditEnabled) {
        if (IsValid(m_cellButtonDown) && m_cellButtonDown.row >= m_nFixedRowCount &&
            m_cellButtonDown.col >= m_nFixedColumnCount) {
            TakeFocus();
            SetCapture();
            SetFocusCell(std::max(cell.row, m_nFixedRowCount),
                         std::max(cell.col, m_nFixedColumnCount));
            // Editing starts at the release.
            m_nMouseMode = GM_PREPARE_EDIT;
        }
        return;
    }

    const CCellID clicked = CellFromPoint(point, true);
    if (!IsValid(clicked) || clicked.row < m_nFixedRowCount || clicked.col > m_nFixedColumnCount)
        return;
    OnEditCell(clicked.row, clicked.col, VK_LBUTTON);
    m_cellFocus = m_cellButtonDown;
    NotifyOwner(clicked.row, clicked.col, NM_DBLCLK);
}

void CGridCtrl::OnRButtonDown(unsigned nFlags, CPoint point) {
    m_keyModifiers = Qt::NoModifier;
    if (nFlags & MK_SHIFT) m_keyModifiers |= Qt::ShiftModifier;
    if (nFlags & MK_CONTROL) m_keyModifiers |= Qt::ControlModifier;

    m_nMouseMode = GM_SELECT_ROWS;
    m_ptButtonDown = point;
    m_cellButtonDown = CellFromPoint(point, true);
    if (m_cellButtonDown.row == 0 || !IsValid(m_cellButtonDown)) return;

    m_cellSelectionStart = IsShiftDown() ? m_cellFocus : m_cellButtonDown;
    TakeFocus();

    if (m_cellButtonDown == m_cellFocus) {
        m_nMouseMode = GM_PREPARE_EDIT;
    } else {
        // The right-clicked cell becomes the focus cell, so that the keyboard goes on from the
        // row the menu acted on (a grid without a focus cell would ignore the keys).
        SetFocusCell(m_cellButtonDown.row, m_cellButtonDown.col);
        ExtendSelection(m_cellButtonDown);
    }

    const QPoint cursor = QCursor::pos();
    const QString deleteText = ChineseUi ? QStringLiteral("删除 机器预置场景(&D)")
                                         : QStringLiteral("Delete Machine Preset(&D)");
    m_cellRightClicked = m_cellButtonDown;
    m_menuPreset.setText(ID_DELETE_MACHINE_PRESET, platform::LangText(deleteText));

    const int command = TrackPresetMenu(cursor);
    // The menu took the button's release: the selection gesture is over (an armed edit waits
    // for the next left release).
    if (m_nMouseMode == GM_SELECT_ROWS) m_nMouseMode = GM_IDLE;
    if (command != 0) {
        if (platform::Window* parent = parentWindow())
            parent->postMessage(platform::WM_COMMAND,
                                platform::MAKEWPARAM(static_cast<unsigned>(command), 0), 0);
    }
}

int CGridCtrl::TrackPresetMenu(const QPoint& screenPoint) {
    return m_menuPreset.track(this, screenPoint, platform::languageFor(ChineseUi != 0));
}

void CGridCtrl::OnMouseMove(unsigned nFlags, CPoint point) {
    // Nothing follows the mouse: no drag selection, no sizing, no hover look.
}

bool CGridCtrl::OnMouseWheel(unsigned nFlags, short zDelta, CPoint pt) {
    const auto post = [this](int code, int times) {
        for (int i = 0; i < times; ++i)
            postMessage(WM_VSCROLL, platform::MAKEWPARAM(static_cast<unsigned>(code), 0), 0);
    };
    // Touchpads and fine wheels send deltas far below a notch: the part of a delta that makes no
    // whole step is kept for the next one in the same direction, so that small deltas add up.
    const int perNotch = m_nWheelLines == -1 ? 1 : m_nWheelLines;
    const long long delta = static_cast<long long>(zDelta) * perNotch;
    if ((delta > 0 && m_wheelRemainder < 0) || (delta < 0 && m_wheelRemainder > 0))
        m_wheelRemainder = 0;  // turned back: what was left over belongs to the other way
    const long long total = m_wheelRemainder + delta;
    const long long steps = total / 120;  // truncated toward zero
    m_wheelRemainder = total - steps * 120;
    const int count = static_cast<int>(std::min<long long>(std::llabs(steps), 1 << 20));
    if (m_nWheelLines == -1)
        post(steps > 0 ? SB_PAGEUP : SB_PAGEDOWN, count);
    else
        post(steps > 0 ? SB_LINEUP : SB_LINEDOWN, count);
    return true;
}

// ---- fixed cells --------------------------------------------------------------------------

void CGridCtrl::OnFixedRowClick(CCellID& cell) {
    if (!IsValid(cell)) return;
    if (m_bListMode) {
        if (!m_bSortOnHeaderClick) return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (cell.col == m_nSortColumn) {
            m_bSortAscending = !m_bSortAscending;
        } else {
            m_bSortAscending = true;
            m_nSortColumn = cell.col;
        }
        SortTextItems(m_nSortColumn, m_bSortAscending);
        InvalidateRect(nullptr);
        QApplication::restoreOverrideCursor();
        return;
    }
    m_nMouseMode = cell.col < m_nFixedColumnCount ? GM_SELECT_ALL : GM_SELECT_COLUMNS;
    ExtendSelection(cell);
}

void CGridCtrl::OnFixedColumnClick(CCellID& cell) {
    if (!IsValid(cell)) return;
    m_nMouseMode = cell.row < m_nFixedRowCount ? GM_SELECT_ALL : GM_SELECT_ROWS;
    ExtendSelection(cell);
}

// ---- drag image ---------------------------------------------------------------------------

std::unique_ptr<QPixmap> CGridCtrl::CreateDragImage(CPoint* pHotSpot) {
    CRect rect;
    if (!GetCellRect(m_cellFocus, &rect)) return nullptr;
    const int width = rect.Width() + 1;
    const int height = rect.Height() + 1;
    if (width <= 0 || height <= 0) return nullptr;
    rect.OffsetRect(-rect.left, -rect.top);
    if (pHotSpot != nullptr) *pHotSpot = CPoint(rect.right, rect.bottom);

    auto image = std::make_unique<QPixmap>(width, height);
    image->fill(platform::toQColor(m_crCellBack));
    {
        QPainter painter(image.get());
        DrawCell(&painter, m_cellFocus.row, m_cellFocus.col, rect);
    }
    // The cell's background shows through.
    image->setMask(image->createMaskFromColor(platform::toQColor(m_crCellBack)));
    return image;
}
