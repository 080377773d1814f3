// The grid's window procedure: Qt events and numbered window messages turned into the grid's
// handlers, and the editing entry points the keyboard reaches.
#include "controls/grid/GridCtrl.h"

#include <QKeyEvent>

using namespace gridwin;
using platform::CRect;

namespace {

// The virtual-key code of a Qt key; 0 for keys the grid has no use for.
unsigned virtualKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<unsigned>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<unsigned>('0' + (key - Qt::Key_0));
    switch (key) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Delete:
            return VK_DELETE;
        default:
            return 0;
    }
}

}  // namespace

platform::LRESULT CGridCtrl::onMessage(unsigned msg, platform::WPARAM wParam,
                                       platform::LPARAM lParam) {
    switch (msg) {
        case WM_SETFONT:
            OnSetFont(reinterpret_cast<const LOGFONT*>(wParam), lParam != 0);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<platform::LRESULT>(GetFont());
        case WM_KEYDOWN:
            OnKeyDown(static_cast<unsigned>(wParam),
                      platform::LOWORD(static_cast<platform::WPARAM>(lParam)),
                      platform::HIWORD(static_cast<platform::WPARAM>(lParam)));
            return 0;
        case WM_CHAR:
            OnChar(static_cast<unsigned>(wParam),
                   platform::LOWORD(static_cast<platform::WPARAM>(lParam)),
                   platform::HIWORD(static_cast<platform::WPARAM>(lParam)));
            return 0;
        case WM_HSCROLL:
            OnHScroll(platform::LOWORD(wParam), platform::HIWORD(wParam));
            return 0;
        case WM_VSCROLL:
            OnVScroll(platform::LOWORD(wParam), platform::HIWORD(wParam));
            return 0;
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
            if (hdr != nullptr && hdr->code == GN_ENDLABELEDIT &&
                hdr->idFrom == static_cast<std::uintptr_t>(IDC_INPLACE_EDIT)) {
                platform::LRESULT result = 0;
                OnEndInPlaceEdit(reinterpret_cast<const GridDispInfo*>(lParam), &result);
                return result;
            }
            return 0;
        }
        default:
            return platform::Window::onMessage(msg, wParam, lParam);
    }
}

void CGridCtrl::onTimer(unsigned id) {
    OnTimer(id);
}

bool CGridCtrl::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            m_keyModifiers = key->modifiers();
            // Tab moves between cells while the grid wants it; otherwise the dialog moves the
            // focus on.
            if (OnGetDlgCode() & DLGC_WANTTAB) {
                keyPressEvent(key);
                return true;
            }
            if (!focusNextPrevChild(key->key() == Qt::Key_Tab &&
                                    !(key->modifiers() & Qt::ShiftModifier)))
                key->ignore();
            return true;
        }
    }
    return platform::Window::event(e);
}

void CGridCtrl::keyPressEvent(QKeyEvent* e) {
    m_keyModifiers = e->modifiers();
    const unsigned vk = virtualKey(e->key());
    // Enter and Escape belong to the dialog around the grid (its default and cancel buttons).
    if (vk == VK_RETURN || vk == VK_ESCAPE) {
        e->ignore();
        return;
    }
    // Keys that neither move nor type (function keys, lone modifiers) go on to the parent.
    if (vk == 0 && e->text().isEmpty()) {
        e->ignore();
        return;
    }
    const auto flags =
        static_cast<platform::LPARAM>(e->isAutoRepeat() ? 0x40000000 : 0) | std::max(1, e->count());
    if (vk != 0) sendMessage(WM_KEYDOWN, vk, flags);

    // The character the key types, as WM_CHAR would carry it.
    const QString text = e->text();
    if (!text.isEmpty()) {
        const char16_t ch = text.at(0).unicode();
        if ((ch >= 0x20 && ch != 0x7F) || ch == VK_BACK || ch == VK_TAB)
            sendMessage(WM_CHAR, ch, flags);
    } else if (vk == VK_TAB) {
        sendMessage(WM_CHAR, VK_TAB, flags);
    }
    e->accept();
}

void CGridCtrl::resizeEvent(QResizeEvent* e) {
    LayoutScrollBars();
    OnSize();
    platform::Window::resizeEvent(e);
}

void CGridCtrl::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange)
        OnSysColorChange();
    platform::Window::changeEvent(e);
}

// ---- editing entry points -----------------------------------------------------------------

void CGridCtrl::OnEditSelectAll() {
    SelectAllCells();
}

void CGridCtrl::OnEditCut() {
    // The clipboard commands are not part of this grid yet; the keys do nothing.
}

void CGridCtrl::OnEditCopy() {}

void CGridCtrl::OnEditPaste() {}

void CGridCtrl::OnEditCell(int nRow, int nCol, unsigned nChar) {
    // There is nothing to scroll to without a cell (typing into a grid without a focus cell).
    if (!IsValid(nRow, nCol)) return;
    EnsureVisible(nRow, nCol);
    if (!IsCellEditable(nRow, nCol) || !IsCellVisible(nRow, nCol)) return;

    CRect rect;
    if (!GetCellRect(nRow, nCol, &rect)) return;
    NotifyOwner(nRow, nCol, GN_BEGINLABELEDIT);

    GridItemInfo item;
    item.mask = GIF_TEXT | GIF_FORMAT;
    item.row = nRow;
    item.col = nCol;
    if (!GetItem(&item)) return;

    std::uint32_t style = platform::ES_LEFT;
    if (item.format & platform::DT_RIGHT)
        style = platform::ES_RIGHT;
    else if (item.format & platform::DT_CENTER)
        style = platform::ES_CENTER;
    CreateInPlaceEditControl(rect, style, IDC_INPLACE_EDIT, nRow, nCol, item.text, nChar);
}

void CGridCtrl::CreateInPlaceEditControl(const CRect& rect, std::uint32_t dwStyle, unsigned nID,
                                         int nRow, int nCol, const QString& text, unsigned nChar) {
    // The in-place edit box is not part of this grid yet: a grid that allows editing opens no
    // editor, and a derived grid brings its own.
}

void CGridCtrl::OnEndEditCell(int nRow, int nCol, const QString& str) {
    // An edit of a cell that has gone meanwhile leaves the grid unmodified.
    if (!GetCell(nRow, nCol)) return;
    if (GetItemText(nRow, nCol) != str) SetModified(true, nRow, nCol);
    SetItemText(nRow, nCol, str);
}
