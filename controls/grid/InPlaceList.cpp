/*
 * Lays a combo box over a grid cell, with or without a typing field, and reports the chosen or
 * typed text to the parent window. Keys reach the combo box first; those it leaves to the field
 * are checked there again, and the ones that end the edit go back to OnKeyDown or OnKeyUp. Both
 * store the end key and move the focus to the grid, and the lost focus leads to EndEdit. That
 * method reports once, guarded by m_bEnded, and queues the close that deletes the box.
 */
#include "controls/grid/InPlaceList.h"

#include "controls/grid/GridNotify.h"
#include "controls/grid/VirtualKey.h"
#include "controls/grid/WindowFont.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QStyle>

using namespace gridwin;
using platform::CRect;

namespace {

// The two low bits hold the combo box's kind as one number, not as separate flags, so they are
// compared as a whole.
bool isDropDownList(std::uint32_t style) {
    return (style & 3) == platform::CBS_DROPDOWNLIST;
}

bool endsOnRelease(unsigned vk) {
    return vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE;
}

}  // namespace

// ---- the edit field -----------------------------------------------------------------------

CInPlaceListEdit::CInPlaceListEdit(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("InPlaceListEdit"));
    setProperty("ctrlId", kEditId);
    setFrame(false);
}

CInPlaceListEdit::~CInPlaceListEdit() = default;

// Null until setLineEdit has made the combo box the field's parent; the callers therefore test the
// result.
CInPlaceList* CInPlaceListEdit::Owner() const {
    return qobject_cast<CInPlaceList*>(parentWidget());
}

void CInPlaceListEdit::keyPressEvent(QKeyEvent* e) {
    // The combo box sees the keys first and passes on only what it leaves to the field; a key
    // that still ends the edit goes up to it.
    const unsigned vk = VirtualKeyOf(e->key());
    const bool ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
    if (CInPlaceList* owner = Owner()) {
        if (ctrl && IsEditorNavigationKey(vk) && owner->OnKeyDown(vk, ctrl)) {
            e->accept();
            return;
        }
        // Only swallowed here: the edit ends in keyReleaseEvent, and QLineEdit must not act on the
        // press.
        if (endsOnRelease(vk)) {
            e->accept();
            return;
        }
    }
    if ((e->modifiers() & Qt::AltModifier) && !e->text().isEmpty()) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void CInPlaceListEdit::keyReleaseEvent(QKeyEvent* e) {
    const unsigned vk = VirtualKeyOf(e->key());
    if (CInPlaceList* owner = Owner(); owner && endsOnRelease(vk)) {
        owner->OnKeyUp(vk);
        e->accept();
        return;
    }
    QLineEdit::keyReleaseEvent(e);
}

void CInPlaceListEdit::contextMenuEvent(QContextMenuEvent* e) {
    e->accept();
}

// ---- the combo box ------------------------------------------------------------------------

CInPlaceList::CInPlaceList(QWidget* pParent, CRect& rect, std::uint32_t dwStyle, unsigned nID,
                           int nRow, int nColumn, const QStringList& Items,
                           const QString& sInitText, unsigned nFirstChar)
    : QComboBox(pParent),
      m_strInitText(sInitText),
      m_nRow(nRow),
      m_nCol(nColumn),
      m_dwStyle(dwStyle),
      m_nID(nID) {
    setAttribute(Qt::WA_DeleteOnClose);
    const int height = rect.Height();
    // The combo box's rectangle takes in its dropped list: four rows and a scroll bar below the
    // cell.
    const int scrollExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // This changes the caller's rectangle, even when there is no parent. With four rows, a cell 20
    // high and a scroll bar of 16, bottom moves down by 4 * 20 + 16 = 96; the box itself keeps the
    // height saved above.
    rect.bottom += m_nVisibleRows * height + scrollExtent;

    if (pParent == nullptr) {
        // No grid to lie over: no box, and no edit.
        m_bEnded = true;
        // An object cannot delete itself inside its constructor, so the event loop does it.
        deleteLater();
        return;
    }
    setObjectName(QStringLiteral("InPlaceList"));
    setProperty("ctrlId", nID);
    if (!isDropDownList(dwStyle)) {
        setEditable(true);
        m_pEdit = new CInPlaceListEdit;
        setLineEdit(m_pEdit);
        // An editable combo box comes with a completer that would add to what the user types, and
        // its default insert policy would put typed text into the list on Enter. Both are turned
        // off.
        setCompleter(nullptr);
        setInsertPolicy(QComboBox::NoInsert);
    }
    setMaxVisibleItems(m_nVisibleRows);
    addItems(Items);

    const QFont font = WindowFont(pParent);
    const QFontMetrics fm(font);
    int widest = 0;
    for (const QString& item : Items) widest = std::max(widest, fm.horizontalAdvance(item));
    // Widest item, scroll bar and two blanks: 70 + 16 + 2 * 4 = 94. A cell 60 wide is widened to
    // 94, one 120 wide stays as it is, and the dropped list is at least 94 wide in both cases.
    const int width = widest + scrollExtent + 2 * fm.horizontalAdvance(QLatin1Char(' '));
    if (width > rect.Width()) rect.right = rect.left + width;
    setFont(font);
    setGeometry(rect.left, rect.top, rect.Width(), height);
    m_nDroppedWidth = width;
    view()->setMinimumWidth(width);

    const int match = findText(sInitText, Qt::MatchStartsWith);
    // Needed for -1 too, since filling an empty combo box makes its first item current. A
    // drop-down list without a match thus shows nothing selected.
    setCurrentIndex(match);
    if (match < 0 && m_pEdit != nullptr) setEditText(sInitText);

    show();
    setFocus(Qt::OtherFocusReason);
    // A drop-down list has no field to type into, so the first character is not used.
    if (m_pEdit == nullptr) return;

    // The match may be longer than the cell's text: for "10" matched by "100" the caret goes to 2,
    // just behind the part the cell had.
    const int initEnd = static_cast<int>(std::min(sInitText.size(), m_pEdit->text().size()));
    switch (nFirstChar) {
        case VK_LBUTTON:
        case VK_RETURN:
            m_pEdit->setSelection(initEnd, 0);
            break;
        case VK_BACK:
            m_pEdit->setSelection(initEnd, 0);
            TypeChar(nFirstChar);
            break;
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            m_pEdit->selectAll();
            break;
        default:
            // A printable character replaces the selected text; for a control code such as Tab,
            // TypeChar inserts nothing and the text stays selected.
            m_pEdit->selectAll();
            TypeChar(nFirstChar);
            break;
    }
}

CInPlaceList::~CInPlaceList() = default;

// Edits the field directly, without passing through the key handlers, so a character given here
// cannot end the edit.
void CInPlaceList::TypeChar(unsigned nChar) {
    if (m_pEdit == nullptr) return;
    if (nChar == VK_BACK)
        m_pEdit->backspace();
    else if (nChar >= 0x20 && nChar != 0x7F)
        m_pEdit->insert(QString(QChar(static_cast<char16_t>(nChar))));
}

bool CInPlaceList::IsPartOf(const QWidget* w) const {
    if (w == nullptr) return false;
    if (w == this || isAncestorOf(w)) return true;
    const QAbstractItemView* list = view();
    // The dropped list lives in a popup window of its own, so its frame and scroll bars are
    // recognised by that window rather than as children of the combo box.
    return list != nullptr && (w == list || list->isAncestorOf(w) || w->window() == list->window());
}

bool CInPlaceList::OnKeyDown(unsigned nChar, bool bCtrl) {
    if (IsEditorNavigationKey(nChar) && (m_bArrowsEnd || bCtrl)) {
        // The key must be stored before FocusGrid, because the report is sent from within that
        // call.
        m_nEndKey = static_cast<int>(nChar);
        FocusGrid();
        return true;
    }
    return false;
}

// Escape first puts the old text back on display, then ends the edit like Tab and Enter. Without a
// field the text is looked up as a whole item, ignoring case; if it is not in the list, nothing
// stays selected.
bool CInPlaceList::OnKeyUp(unsigned nChar) {
    if (nChar == VK_ESCAPE) {
        if (m_pEdit != nullptr)
            setEditText(m_strInitText);
        else
            setCurrentIndex(findText(m_strInitText, Qt::MatchFixedString));
    }
    if (!endsOnRelease(nChar)) return false;
    m_nEndKey = static_cast<int>(nChar);
    FocusGrid();
    return true;
}

// Moving the focus normally ends the edit through focusOutEvent. The second step covers a box that
// did not have the focus and so got no such event.
void CInPlaceList::FocusGrid() {
    if (QWidget* grid = parentWidget()) grid->setFocus(Qt::OtherFocusReason);
    if (!m_bEnded) EndEdit();
}

void CInPlaceList::OnKillFocus(QWidget* pNewWnd) {
    // The focus moving within the combo box (to its edit field or its dropped list) is no end.
    if (IsPartOf(pNewWnd)) return;
    EndEdit();
}

void CInPlaceList::EndEdit() {
    if (m_bEnded) return;
    // Set before the message goes out: its handler may move the focus, which leads back here and
    // would report twice.
    m_bEnded = true;

    // Escape reports the cell's own text, also where the list cannot show it.
    const QString text = m_nEndKey == static_cast<int>(VK_ESCAPE) ? m_strInitText : currentText();

    GridDispInfo dispinfo;
    dispinfo.hdr.hwndFrom = this;
    dispinfo.hdr.idFrom = m_nID;
    dispinfo.hdr.code = GN_ENDLABELEDIT;
    dispinfo.item.mask = GIF_TEXT | GIF_PARAM;
    dispinfo.item.row = m_nRow;
    dispinfo.item.col = m_nCol;
    dispinfo.item.text = text;
    dispinfo.item.lParam = m_nEndKey;

    // The record is a local variable, so the receiver must copy what it wants to keep. A parent
    // that is not a platform window gets no report, but the box still closes.
    if (auto* owner = qobject_cast<platform::Window*>(parentWidget()))
        owner->sendMessage(WM_NOTIFY, m_nID, reinterpret_cast<platform::LPARAM>(&dispinfo));

    // Queued because this often runs inside the box's own key or focus handler; WA_DeleteOnClose
    // then deletes the box.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool CInPlaceList::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // QWidget's event handling would use Tab to move the focus before keyPressEvent saw it.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QComboBox::event(e);
}

void CInPlaceList::keyPressEvent(QKeyEvent* e) {
    e->accept();
    // The box lives on until the queued close runs, and keys arriving in between must not change
    // it.
    if (m_bEnded) return;
    const unsigned vk = VirtualKeyOf(e->key());
    const bool ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
    // Alt with a character does nothing here (the dialog's mnemonics do not fire either).
    if ((e->modifiers() & Qt::AltModifier) && !e->text().isEmpty()) return;
    if (OnKeyDown(vk, ctrl)) return;
    // Tab, Enter and Escape end the edit when they are released.
    if (endsOnRelease(vk)) return;
    QComboBox::keyPressEvent(e);
    // Whatever the combo box leaves stays here, away from the grid and the dialog.
    e->accept();
}

void CInPlaceList::keyReleaseEvent(QKeyEvent* e) {
    e->accept();
    if (m_bEnded) return;
    if (OnKeyUp(VirtualKeyOf(e->key()))) return;
    QComboBox::keyReleaseEvent(e);
    e->accept();
}

void CInPlaceList::focusOutEvent(QFocusEvent* e) {
    QComboBox::focusOutEvent(e);
    // Opening the dropped list takes the focus with the popup reason, and the edit must survive
    // that.
    if (m_bEnded || e->reason() == Qt::PopupFocusReason) return;
    OnKillFocus(QApplication::focusWidget());
}
