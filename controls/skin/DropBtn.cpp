/*
 * Runs a button that paints itself and drops a popup list beneath itself. Setup comes first: it
 * stores the colours and font and creates the popup, and until it has succeeded the list
 * operations find no popup and do nothing. A press opens the popup, or takes it down if it is
 * open. A choice comes back as WM_DROPLIST_SELECT to onMessage, which updates the caption and
 * posts the choice on to the parent window. The mouse handlers keep m_bHover, which picks the face
 * colour in DrawItem, and leave the hover look alone while the list is open.
 */
#include "controls/skin/DropBtn.h"

#include "controls/skin/ControlMessages.h"
#include "controls/skin/DropList.h"
#include "controls/skin/DropWnd.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

using namespace platform;

CDropBtn::CDropBtn(QWidget* parent) : CButton(parent) {}

// The popup is a child object of the button and goes with it.
CDropBtn::~CDropBtn() = default;

bool CDropBtn::Setup(const QString&, const QRect&, Window* pParent, int nNotifyID,
                     COLORREF crNormal, COLORREF crHover, COLORREF crArrow, COLORREF crSecond,
                     const QFont* pFont) {
    // crNormal alone decides whether the default pair is used; crHover is not tested by itself.
    if (crNormal == Default) {
        m_crNormal = RGB(255, 217, 205);
        m_crHover = RGB(233, 229, 255);
    } else {
        m_crNormal = crNormal;
        m_crHover = crHover;
    }
    m_crArrow = crArrow == Default ? RGB(0, 255, 0) : crArrow;
    m_crSecond = crSecond == Default ? RGB(0, 0, 0) : crSecond;
    if (pFont == nullptr) {
        m_ownFont = makeFont(QStringLiteral("Arial"), OwnFontHeight, 400);
        m_pFont = &m_ownFont;
        m_bOwnFont = true;
    } else {
        // The caller's font is kept by pointer, not copied, so it must outlive the button.
        m_pFont = pFont;
        m_bOwnFont = false;
    }

    m_rcClient = CRect::fromQRect(rect());
    m_nListWidth = m_rcClient.Width();
    // The popup is made once. A later Setup changes the colours, font pointer and notification id
    // but keeps the existing popup with its id, and the list keeps the font it was first given.
    if (m_pDropWnd == nullptr) {
        auto* drop = new CDropWnd(this);
        if (!drop->Create(this, nNotifyID + 1)) {
            // m_pDropWnd stays null after a failure, which is what the other methods test. The
            // colours and font set above remain changed.
            delete drop;
            return false;
        }
        m_pDropWnd = drop;
        // A cell height of 0 makes the list take its row height from the metrics of the caller's
        // font.
        m_pDropWnd->GetList()->SetFont(m_pFont, m_bOwnFont ? OwnFontHeight : 0);
    }
    m_pParent = pParent;
    m_nNotifyID = nNotifyID;
    update();
    return true;
}

CDropList* CDropBtn::GetDropList() const {
    return m_pDropWnd ? m_pDropWnd->GetList() : nullptr;
}

void CDropBtn::RepaintNow() {
    // update() alone would wait for the event loop; on a visible button repaint() draws the new
    // look before returning.
    update();
    if (isVisible()) repaint();
}

// ---- popup --------------------------------------------------------------------------------------

void CDropBtn::ShowDropList() {
    if (!m_pDropWnd) return;
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    const CRect button(topLeft.x(), topLeft.y(), topLeft.x() + width(), topLeft.y() + height());
    const CDropList* list = GetDropList();
    // The height shrinks to fit a short list and is otherwise the maximum: 4 rows of 15 pixels
    // give 60, while 10 rows would need 150 and get 100. An empty list also gets the full 100.
    int h = m_nMaxListHeight;
    const int rows = list->GetCount();
    if (rows > 0 && rows * list->GetItemHeight() < m_nMaxListHeight)
        h = rows * list->GetItemHeight();
    // Always below the button, whatever room the screen has there.
    m_rcDrop = CRect(button.left, button.bottom - 1, button.left + m_nListWidth, button.bottom + h);
    m_pDropWnd->ShowAt(m_rcDrop.toQRect());
}

LRESULT CDropBtn::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    // The message changes its layout here: the popup sends the index in wParam, while the parent
    // gets the notification id in wParam and the index in lParam. An index outside the current
    // list changes nothing and answers 0.
    if (msg == WM_DROPLIST_SELECT) {
        CDropList* list = GetDropList();
        const int index = static_cast<int>(wParam);
        if (list == nullptr || index < 0 || index >= list->GetCount()) return 0;
        if (m_bUpdateCaption) {
            SetWindowText(list->GetText(index));
            RepaintNow();
        }
        if (Window* parent = parentWindow())
            parent->postMessage(WM_DROPLIST_SELECT, static_cast<WPARAM>(m_nNotifyID),
                                static_cast<LPARAM>(index));
        list->SetSelIndex(index);
        return 1;
    }
    return CButton::onMessage(msg, wParam, lParam);
}

// ---- input --------------------------------------------------------------------------------------

void CDropBtn::mouseMoveEvent(QMouseEvent* event) {
    const bool shown = m_pDropWnd && m_pDropWnd->IsShown();
    // Hover does not start while the list is shown. Qt delivers moves from outside the button
    // while a mouse button is held on it, so a drag off the button reaches the branches below; the
    // popup test then needs screen coordinates.
    if (rect().contains(event->position().toPoint())) {
        if (!m_bHover && !shown) {
            m_bHover = true;
            RepaintNow();
        }
    } else if (shown) {
        // Off the button while the list is open: the list stays while the pointer is on it.
        if (!m_pDropWnd->frameGeometry().contains(event->globalPosition().toPoint()))
            m_pDropWnd->HidePopup();
    } else if (m_bHover) {
        m_bHover = false;
        RepaintNow();
    }
    CButton::mouseMoveEvent(event);
}

void CDropBtn::leaveEvent(QEvent* event) {
    // The pointer left: unless the list is open (which keeps the hover look), the face returns.
    if (m_bHover && !(m_pDropWnd && m_pDropWnd->IsShown())) {
        m_bHover = false;
        RepaintNow();
    }
    CButton::leaveEvent(event);
}

void CDropBtn::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return CButton::mousePressEvent(event);
    m_bHover = false;
    if (m_pDropWnd) {
        if (m_pDropWnd->IsShown() || m_pDropWnd->GetShowStatus() != 0) {
            // An open list has the keyboard, which this press takes from it: the list closes.
            // A list the system showed or hid for another window is only taken down.
            m_pDropWnd->HidePopup();
        } else {
            ShowDropList();
        }
    }
    CButton::mousePressEvent(event);
}

void CDropBtn::focusInEvent(QFocusEvent* event) {
    CButton::focusInEvent(event);
    // While the list is open, focus that arrives at the button is handed on, so the keys go to the
    // list.
    if (m_pDropWnd && m_pDropWnd->IsShown()) m_pDropWnd->GetList()->setFocus(Qt::OtherFocusReason);
}

void CDropBtn::resizeEvent(QResizeEvent* event) {
    CButton::resizeEvent(event);
    // DrawItem limits the caption with m_rcClient, so it has to follow the button's size.
    m_rcClient = CRect::fromQRect(rect());
}

// ---- painting -----------------------------------------------------------------------------------

void CDropBtn::DrawItem(const DRAWITEMSTRUCT& dis) {
    QPainter& painter = *dis.hDC;
    const CRect r = dis.rcItem;
    painter.save();

    // The face: a black outline filled in the normal or hover colour.
    painter.fillRect(r.toQRect(), toQColor(m_bHover ? m_crHover : m_crNormal));
    painter.setPen(QPen(toQColor(RGB(0, 0, 0)), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));

    const QFont font = m_pFont ? *m_pFont : this->font();
    painter.setFont(font);
    const QFontMetrics fm(font);
    const CSize m{fm.horizontalAdvance(QStringLiteral("M")), fm.height()};
    const QString caption = GetWindowText();
    const CSize t{fm.horizontalAdvance(caption), fm.height()};
    const int v = (r.Height() - t.cy) / 2;

    // The arrow: a small filled triangle pointing down, as wide as an "M".
    const int x = r.right - (m.cx + 5);
    const int y = v + m.cy / 3;
    const QPolygon arrow(
        {QPoint(x, y), QPoint(x + m.cx - 1, y), QPoint(x + m.cx / 2, y + m.cx / 2)});
    painter.setPen(QPen(toQColor(m_crArrow), 1));
    painter.setBrush(toQColor(m_crArrow));
    painter.drawPolygon(arrow);

    painter.setPen(toQColor(m_crArrow));
    const CRect area(5, 0, m_rcClient.right - (m.cx + 10), m_rcClient.bottom);
    drawText(painter, area, caption, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    painter.restore();
}
