// The grid's window procedure: Qt events and numbered window messages turned into the grid's
// handlers.
#include "controls/grid/GridCtrl.h"
#include "controls/grid/VirtualKey.h"

#include <QKeyEvent>

using namespace gridwin;
using platform::CRect;

platform::LRESULT CGridCtrl::onMessage(unsigned msg, platform::WPARAM wParam,
                                       platform::LPARAM lParam) {
    switch (msg) {
        case WM_SETFONT:
            // In this grid wParam carries a pointer to a LOGFONT, not a font handle.
            OnSetFont(reinterpret_cast<const LOGFONT*>(wParam), lParam != 0);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<platform::LRESULT>(GetFont());
        case WM_KEYDOWN:
            // The low word of lParam is the repeat count and the high word holds the flags, as
            // keyPressEvent packs them.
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
            // The position in the high word has only 16 bits; ScrollAlong does not use it and asks
            // the bar for its tracking position.
            OnHScroll(platform::LOWORD(wParam), platform::HIWORD(wParam));
            return 0;
        case WM_VSCROLL:
            OnVScroll(platform::LOWORD(wParam), platform::HIWORD(wParam));
            return 0;
        case platform::WM_COMMAND:
            // The edit commands of a menu or tool bar over the grid.
            switch (platform::LOWORD(wParam)) {
                case ID_EDIT_CUT:
                    OnEditCut();
                    return 0;
                case ID_EDIT_COPY:
                    OnEditCopy();
                    return 0;
                case ID_EDIT_PASTE:
                    OnEditPaste();
                    return 0;
                case ID_EDIT_SELECT_ALL:
                    OnEditSelectAll();
                    return 0;
                default:
                    return platform::Window::onMessage(msg, wParam, lParam);
            }
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
            // Code and id together identify the in-place editor's report, and only then is lParam
            // read as the larger GridDispInfo. Other notifications are answered with 0.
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

// Tab has to be caught here, because QWidget::event would use it to move the focus before
// keyPressEvent could see it.
bool CGridCtrl::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Set before OnGetDlgCode runs, and also for the path that never reaches
            // keyPressEvent.
            m_keyModifiers = key->modifiers();
            // Tab moves between cells while the grid wants it; otherwise the dialog moves the
            // focus on.
            if (OnGetDlgCode() & DLGC_WANTTAB) {
                keyPressEvent(key);
                return true;
            }
            // Only Tab without Shift goes forward; Backtab, or Tab with Shift, goes back. If no
            // widget takes the focus, the ignored event passes on to the parent.
            if (!focusNextPrevChild(key->key() == Qt::Key_Tab &&
                                    !(key->modifiers() & Qt::ShiftModifier)))
                key->ignore();
            return true;
        }
    }
    return platform::Window::event(e);
}

// Turns one Qt key press into up to two messages, WM_KEYDOWN and then WM_CHAR, in the order
// Windows sends them.
void CGridCtrl::keyPressEvent(QKeyEvent* e) {
    m_keyModifiers = e->modifiers();
    const unsigned vk = VirtualKeyOf(e->key());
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
    // The count is at least 1 and bit 30 marks auto-repeat. A repeated key with count 1 gives
    // 0x40000001, which onMessage splits into count 1 and flags 0x4000.
    const auto flags =
        static_cast<platform::LPARAM>(e->isAutoRepeat() ? 0x40000000 : 0) | std::max(1, e->count());
    if (vk != 0) sendMessage(WM_KEYDOWN, vk, flags);

    // The character the key types, as WM_CHAR would carry it.
    const QString text = e->text();
    if (!text.isEmpty()) {
        // Only the first UTF-16 unit is sent. Control characters other than backspace and tab are
        // held back, so Ctrl+C, whose text is U+0003, sends no WM_CHAR.
        const char16_t ch = text.at(0).unicode();
        if ((ch >= 0x20 && ch != 0x7F) || ch == VK_BACK || ch == VK_TAB)
            sendMessage(WM_CHAR, ch, flags);
    } else if (vk == VK_TAB) {
        // A tab key that comes without text still sends its character.
        sendMessage(WM_CHAR, VK_TAB, flags);
    }
    e->accept();
}

void CGridCtrl::resizeEvent(QResizeEvent* e) {
    // The bars are placed from the widget's new size before OnSize runs.
    LayoutScrollBars();
    OnSize();
    platform::Window::resizeEvent(e);
}

void CGridCtrl::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange)
        OnSysColorChange();
    platform::Window::changeEvent(e);
}
