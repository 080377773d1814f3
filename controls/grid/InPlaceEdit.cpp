#include "controls/grid/InPlaceEdit.h"

#include "controls/grid/GridCtrl.h"
#include "controls/grid/VirtualKey.h"
#include "controls/grid/WindowFont.h"
#include "platform/Text.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>

using namespace gridwin;
using platform::CRect;

namespace {

Qt::Alignment alignmentOf(std::uint32_t style) {
    if (style & platform::ES_RIGHT) return Qt::AlignRight | Qt::AlignVCenter;
    if (style & platform::ES_CENTER) return Qt::AlignHCenter | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

CInPlaceEdit::CInPlaceEdit(QWidget* pParent, const CRect& rect, std::uint32_t dwStyle, unsigned nID,
                           int nRow, int nColumn, const QString& sInitText, unsigned nFirstChar)
    : QLineEdit(pParent),
      m_nRow(nRow),
      m_nCol(nColumn),
      m_strInitText(sInitText),
      m_bArrowsEnd(nFirstChar != VK_LBUTTON),
      m_rcCell(rect),
      m_nID(nID) {
    setAttribute(Qt::WA_DeleteOnClose);
    if (pParent == nullptr) {
        // An edit box belongs over a grid; without one there is no box and nothing to edit.
        m_bEnded = true;
        deleteLater();
        return;
    }
    setObjectName(QStringLiteral("InPlaceEdit"));
    setFrame(false);
    // A thin border, and no padding, so the text sits in the cell as the cell draws it.
    setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid palette(window-text); "
                       "padding: 0px; margin: 0px; }"));
    setAlignment(alignmentOf(dwStyle));
    setDragEnabled(false);
    setAcceptDrops(false);
    setGeometry(m_rcCell.toQRect());
    setFont(WindowFont(pParent));

    setText(sInitText);
    show();
    setFocus(Qt::OtherFocusReason);

    switch (nFirstChar) {
        case VK_LBUTTON:
        case VK_RETURN:
            setSelection(static_cast<int>(text().size()), 0);
            break;
        case VK_BACK:
            setSelection(static_cast<int>(text().size()), 0);
            OnChar(nFirstChar);
            break;
        case VK_TAB:
        case VK_SPACE:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            selectAll();
            break;
        default:
            selectAll();
            OnChar(nFirstChar);
            break;
    }
}

CInPlaceEdit::~CInPlaceEdit() = default;

unsigned CInPlaceEdit::OnGetDlgCode() const {
    return DLGC_WANTALLKEYS;
}

template <typename Edit>
void CInPlaceEdit::Limited(Edit edit) {
    const QString before = text();
    const int cursor = cursorPosition();
    const int selStart = selectionStart();
    const int selLength = static_cast<int>(selectedText().size());
    edit();
    const std::size_t bytes = platform::gbLength(text());
    // As the system's edit box: no typing past the limit, yet a longer text given at the start
    // stays whole, and shortening it is allowed.
    if (bytes > kTextLimit && bytes > platform::gbLength(before)) {
        setText(before);
        if (selLength > 0)
            setSelection(selStart, selLength);
        else
            setCursorPosition(cursor);
    }
}

bool CInPlaceEdit::OnKeyDown(unsigned nChar) {
    if (IsEditorNavigationKey(nChar) && (m_bArrowsEnd || m_bCtrlDown)) {
        m_nEndKey = nChar;
        FocusGrid();
        return true;
    }
    return false;
}

void CInPlaceEdit::OnChar(unsigned nChar) {
    if (nChar == VK_TAB || nChar == VK_RETURN) {
        m_nEndKey = nChar;
        FocusGrid();
        return;
    }
    if (nChar == VK_ESCAPE) {
        // The cell keeps the text it had: that text is what is reported.
        setText(m_strInitText);
        m_nEndKey = nChar;
        FocusGrid();
        return;
    }
    if (nChar == VK_BACK) {
        Limited([this] { backspace(); });
    } else if (nChar >= 0x20 && nChar != 0x7F) {
        const QString typed = QString(QChar(static_cast<char16_t>(nChar)));
        Limited([this, &typed] { insert(typed); });
    }
    Widen();
}

void CInPlaceEdit::Widen() {
    const QFontMetrics fm(font());
    const int width = fm.horizontalAdvance(text() + QStringLiteral("  "));
    if (width <= m_rcCell.Width()) return;

    int limit = m_rcCell.left + width;
    if (auto* grid = qobject_cast<CGridCtrl*>(parentWidget()))
        limit = std::min(limit, grid->GetClientRect().right);
    else if (parentWidget() != nullptr)
        limit = std::min(limit, parentWidget()->width());
    m_rcCell.right = std::max(m_rcCell.right, limit);
    setGeometry(m_rcCell.toQRect());
}

void CInPlaceEdit::FocusGrid() {
    if (QWidget* grid = parentWidget()) grid->setFocus(Qt::OtherFocusReason);
    // A box that never had the focus (its window is not the active one) ends here.
    if (!m_bEnded) EndEdit();
}

void CInPlaceEdit::OnKillFocus(QWidget* pNewWnd) {
    EndEdit();
}

void CInPlaceEdit::EndEdit() {
    if (m_bEnded) return;
    m_bEnded = true;

    GridDispInfo dispinfo;
    dispinfo.hdr.hwndFrom = this;
    dispinfo.hdr.idFrom = m_nID;
    dispinfo.hdr.code = GN_ENDLABELEDIT;
    dispinfo.item.mask = GIF_TEXT | GIF_PARAM;
    dispinfo.item.row = m_nRow;
    dispinfo.item.col = m_nCol;
    dispinfo.item.text = text();
    dispinfo.item.lParam = static_cast<platform::LPARAM>(m_nEndKey);

    // A grid that is itself going away is no longer a platform window and hears nothing.
    if (auto* owner = qobject_cast<platform::Window*>(parentWidget()))
        owner->sendMessage(WM_NOTIFY, m_nID, reinterpret_cast<platform::LPARAM>(&dispinfo));

    // Closed later, once the report's consequences (a new editor) have settled.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool CInPlaceEdit::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Tab belongs to the box, not to the dialog's focus chain.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* e) {
    e->accept();
    if (m_bEnded) return;
    m_bCtrlDown = (e->modifiers() & Qt::ControlModifier) != 0;
    const unsigned vk = VirtualKeyOf(e->key());

    // Alt with a character (the system-character message) does nothing in the box.
    if ((e->modifiers() & Qt::AltModifier) && !e->text().isEmpty()) return;

    if (vk != 0 && OnKeyDown(vk)) return;
    if (vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE) {
        OnChar(vk);
        return;
    }
    Limited([this, e] { QLineEdit::keyPressEvent(e); });
    e->accept();
    const QString typed = e->text();
    if (!typed.isEmpty() && typed.at(0).unicode() >= 0x20) Widen();
}

void CInPlaceEdit::inputMethodEvent(QInputMethodEvent* e) {
    Limited([this, e] { QLineEdit::inputMethodEvent(e); });
    if (!e->commitString().isEmpty()) Widen();
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // A popup (a menu, an input method's list) takes Qt's focus, never the system's: the edit
    // goes on.
    if (e->reason() == Qt::PopupFocusReason) return;
    OnKillFocus(QApplication::focusWidget());
}

void CInPlaceEdit::contextMenuEvent(QContextMenuEvent* e) {
    // No context menu over the box.
    e->accept();
}
