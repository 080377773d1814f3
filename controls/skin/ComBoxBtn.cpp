/*
 * A button that works as a drop-down selector: its caption is the chosen entry and its popup list
 * is a CDropWnd. CreateDropList must succeed before entries can be added or the list shown. A
 * press opens or closes the popup, a click on an entry comes back as WM_DROPLIST_SELECT in
 * onMessage, and the wheel steps through the entries without opening the list; both ways update
 * the caption and post the choice to the parent window. Hover, highlight and disabled state only
 * choose the face, font and colour that DrawItem uses.
 */
#include "controls/skin/ComBoxBtn.h"

#include "controls/skin/ControlMessages.h"
#include "controls/skin/DropList.h"
#include "controls/skin/DropWnd.h"
#include "controls/skin/HandCursor.h"
#include "model/Globals.h"
#include "platform/Resources.h"
#include "platform/Theme.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>

using namespace platform;

CComBoxBtn::CComBoxBtn(QWidget* parent) : CButton(parent) {
    m_fontOwnNormal = makeFont(QStringLiteral("Arial"), CaptionFontHeight, 400);
    m_fontOwnHover = makeFont(QStringLiteral("Arial"), CaptionFontHeight, 400);
    // The font pointers refer to this object's own fonts until SetFonts replaces them.
    m_pFontNormal = &m_fontOwnNormal;
    m_pFontHover = &m_fontOwnHover;
    LoadHandCursor(m_hCursor);
    if (m_bUseHandCursor && m_hCursor)
        setCursor(*m_hCursor);
    else
        setCursor(Qt::ArrowCursor);
}

// The popup is a child object of the selector and goes with it.
CComBoxBtn::~CComBoxBtn() = default;

void CComBoxBtn::PreSubclassWindow() {
    const unsigned type = GetButtonType();
    // The order of the tests matters. Owner-draw is 11 (binary 1011) and would pass both, so the
    // first one claims it together with 3 and 7; an automatic radio button is 9 (1001), fails the
    // first test and passes the second. A plain push button is 0, passes neither and becomes
    // owner-drawn.
    if ((type & 3) == 3) {
        m_nKind = 2;  // check boxes, group boxes, owner-draw: the standard drawing
    } else if ((type & 9) == 9) {
        m_nKind = 4;  // automatic radio buttons
    } else {
        m_nKind = 0;
        ModifyStyle(0, BS_OWNERDRAW);
    }
}

// ---- set-up -------------------------------------------------------------------------------------

void CComBoxBtn::SetBitmap(int nNormalID, int nHoverID) {
    m_nNormalID = nNormalID;
    m_nHoverID = nHoverID;
    const QPixmap face = Res().bitmap(nNormalID, languageFor(ChineseUi.load() != 0));
    // The button takes the size of its normal face; a bitmap that cannot be loaded leaves the size
    // as it was.
    if (!face.isNull()) resize(face.size());
}

void CComBoxBtn::SetDisabledBitmap(int nID) {
    m_nDisabledID = nID;
}

bool CComBoxBtn::CreateDropList(Window* pNotifyWnd, int nNotifyID) {
    if (m_pDropWnd == nullptr) {
        m_rcClient = CRect::fromQRect(rect());
        // The list gets the width the button has at this moment, and resizeEvent does not change
        // it afterwards, so the button should have its final size, for instance from SetBitmap,
        // before this call.
        m_nListWidth = m_rcClient.Width();
        auto* drop = new CDropWnd(this);
        if (!drop->Create(this, nNotifyID)) {
            // m_pDropWnd is still null here, so a later call can try again.
            delete drop;
            return false;
        }
        m_pDropWnd = drop;
        m_pDropWnd->GetList()->SetFont(&m_fontOwnNormal, CaptionFontHeight);
    }
    // A second call keeps the list and only takes the new notification.
    m_pNotifyWnd = pNotifyWnd;
    m_nNotifyID = nNotifyID;
    return true;
}

CDropWnd* CComBoxBtn::GetDropWnd() const {
    return m_pDropWnd;
}

CDropList* CComBoxBtn::GetDropList() const {
    return m_pDropWnd ? m_pDropWnd->GetList() : nullptr;
}

// ---- entries ------------------------------------------------------------------------------------

int CComBoxBtn::AddString(const QString& text) {
    if (!m_pDropWnd) return CDropList::LB_ERR;
    const int index = GetDropList()->AddString(text);
    // m_nItemCount is the limit used by SetCurSel and the wheel. Entries have to be added and
    // cleared through the selector, because a change made directly on GetDropList() would leave
    // this count behind.
    ++m_nItemCount;
    return index;
}

int CComBoxBtn::InsertString(int nIndex, const QString& text) {
    if (!m_pDropWnd) return CDropList::LB_ERR;
    const int index = GetDropList()->InsertString(nIndex, text);
    if (index != CDropList::LB_ERR) ++m_nItemCount;
    return index;
}

void CComBoxBtn::ResetContent() {
    if (!m_pDropWnd) return;
    GetDropList()->ResetContent();
    // The caption is not touched, so the last chosen text stays visible until an entry is selected
    // again.
    m_nItemCount = 0;
}

void CComBoxBtn::SetCurSel(int nIndex) {
    CDropList* list = GetDropList();
    // An empty selector has no entry to show; its caption stays.
    if (list == nullptr || m_nItemCount <= 0) return;
    // An index out of range is moved to the nearest entry: with three entries, -1 selects 0 and 7
    // selects 2. This function does not post the choice to the parent; wheelEvent does that itself
    // after calling it.
    const int index = std::min(std::max(nIndex, 0), m_nItemCount - 1);
    list->SetCurSel(index);
    SetWindowText(list->GetText(index));
    RepaintNow();
}

int CComBoxBtn::GetCurSel() const {
    const CDropList* list = GetDropList();
    return list ? list->GetCurSel() : CDropList::LB_ERR;
}

// ---- look ---------------------------------------------------------------------------------------

void CComBoxBtn::SetTextColors(COLORREF crNormal, COLORREF crHover) {
    m_crNormal = crNormal;
    m_crHover = crHover;
}

void CComBoxBtn::SetFonts(const QFont* pNormal, const QFont* pHover) {
    // Only the pointers are kept, so the caller's fonts must live as long as the selector draws
    // with them.
    m_pFontNormal = pNormal;
    m_pFontHover = pHover;
    m_bOwnFonts = false;
}

void CComBoxBtn::SetHighlight(bool bHighlight) {
    if (m_bHighlight == bHighlight) return;
    m_bHighlight = bHighlight;
    update();
}

void CComBoxBtn::SetHighlightColor(int, COLORREF crHighlight) {
    // The first argument is ignored, and the colour shows at the next paint, since no redraw is
    // requested here.
    m_crHighlight = crHighlight;
}

void CComBoxBtn::SetHover(bool bHover) {
    if (m_bHover == bHover) return;
    m_bHover = bHover;
    update();
}

void CComBoxBtn::RepaintNow() {
    update();
    // update() only schedules a paint; a visible button is painted at once so that the new caption
    // shows without waiting for the event loop.
    if (isVisible()) repaint();
}

void CComBoxBtn::DrawItem(const DRAWITEMSTRUCT& dis) {
    QPainter& painter = *dis.hDC;
    if (m_nKind == 2) return DrawStandard(painter);
    if (m_nKind == 4) return;

    // A disabled selector without a disabled face of its own shows its normal look dimmed.
    const bool disabled = (dis.itemState & ODS_DISABLED) != 0;
    if (disabled && m_nDisabledID == 0) {
        // The size is fitted before rect() is read for the dimmed drawing, so that the area
        // matches the face.
        if (m_nNormalID != 0) FitToFace(m_nNormalID);
        drawDimmed(painter, rect(),
                   [&](QPainter& look) { DrawLook(look, m_nNormalID, NormalFont(), m_crNormal); });
        return;
    }
    // From here on the first matching state wins: disabled before hover, and hover before
    // highlight. The highlight changes only the caption colour, not the face.
    if (disabled) {
        // Without a font of its own, this look uses the one already set on the painter.
        DrawLook(painter, m_nDisabledID, nullptr, m_crDisabled);
    } else if (m_bHover) {
        DrawLook(painter, m_nHoverID, HoverFont(), m_crHover);
    } else {
        // The selector with this control id is also highlighted while SourceMatchesMode is not
        // zero, without any call to SetHighlight.
        const bool sourceHighlight = ctrlId() == SourceSelectorId && SourceMatchesMode != 0;
        DrawLook(painter, m_nNormalID, NormalFont(),
                 (m_bHighlight || sourceHighlight) ? m_crHighlight : m_crNormal);
    }
}

void CComBoxBtn::FitToFace(int faceID) {
    // The face is looked up for the current language at each call, so after a language switch the
    // button follows the size of the other bitmap at its next paint.
    const QSize face = Res().bitmap(faceID, languageFor(ChineseUi.load() != 0)).size();
    if (size() != face) resize(face);
}

void CComBoxBtn::DrawLook(QPainter& painter, int faceID, const QFont* font, COLORREF color) {
    if (faceID != 0) {
        FitToFace(faceID);
        painter.drawPixmap(QRect(QPoint(0, 0), size()),
                           Res().bitmap(faceID, languageFor(ChineseUi.load() != 0)));
    } else {
        painter.fillRect(rect(), palette().color(QPalette::Button));
    }

    const QString caption = GetWindowText();
    if (caption.isEmpty()) return;
    painter.save();
    if (font) painter.setFont(*font);
    painter.setPen(toQColor(color));
    // The right end holds the face's triangle.
    CRect area = CRect::fromQRect(rect());
    // On a button 100 pixels wide the caption is centred between 5 and 80, not over the whole
    // width.
    area.left += 5;
    area.right -= 20;
    drawText(painter, area, caption, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    painter.restore();
}

// ---- popup --------------------------------------------------------------------------------------

void CComBoxBtn::ShowDropList() {
    if (!m_pDropWnd) return;
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    const CRect button(topLeft.x(), topLeft.y(), topLeft.x() + width(), topLeft.y() + height());
    const QScreen* scr = screen();
    // Without a screen, a very large rectangle stands in for the work area, so the list opens
    // downwards.
    const CRect work =
        CRect::fromQRect(scr ? scr->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20));

    const CDropList* list = GetDropList();
    int h = m_nMaxListHeight;
    const int rows = list->GetCount();
    // The list shrinks to its rows when they need less than the maximum height; an empty list gets
    // the full maximum.
    if (rows > 0 && rows * list->GetItemHeight() < m_nMaxListHeight)
        h = rows * list->GetItemHeight();

    // The list overlaps the button's last row of pixels.
    CRect drop(button.left, button.bottom - 1, button.left + m_nListWidth, button.bottom + h);
    // Take a button from 100 to 120 and five rows of 16 pixels, so h is 80. The list would span
    // 119 to 200; if the work area ends at 180, it is moved to 20 to 100 instead.
    if (drop.bottom > work.bottom) {
        // No room below: the list sits on top of the button.
        drop.bottom = button.top;
        drop.top = button.top - h;
    }
    m_rcDrop = drop;
    m_pDropWnd->ShowAt(drop.toQRect());
}

LRESULT CComBoxBtn::onMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DROPLIST_SELECT) {
        // The popup's report of a click on an entry.
        CDropList* list = GetDropList();
        const int index = static_cast<int>(wParam);
        // The index is checked against the list as it is now, and a report that no longer matches
        // an entry is dropped without a notification.
        if (list == nullptr || index < 0 || index >= list->GetCount()) return 0;
        SetWindowText(list->GetText(index));
        m_bHover = true;
        RepaintNow();
        if (Window* parent = parentWindow())
            parent->postMessage(WM_DROPLIST_SELECT, static_cast<WPARAM>(m_nNotifyID),
                                static_cast<LPARAM>(index));
        list->SetSelIndex(index);
        return 1;
    }
    return CButton::onMessage(msg, wParam, lParam);
}

// ---- input --------------------------------------------------------------------------------------

void CComBoxBtn::mousePressEvent(QMouseEvent* event) {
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
    update();
    CButton::mousePressEvent(event);
}

void CComBoxBtn::mouseMoveEvent(QMouseEvent* event) {
    if (!m_bHover) {
        m_bHover = true;
        update();
    }
    TrackMouseLeave();
    TrackMouseHover();

    const QPoint point = event->position().toPoint();
    // Several move events at the same point are reported to the parent only once.
    if (m_bMouseMoveNotify && m_ptLastMouse != point) {
        m_ptLastMouse = point;
        Window* parent = parentWindow();
        if (m_pDropWnd && m_pDropWnd->IsShown()) {
            if (parent)
                parent->sendMessage(WM_CONTROL_MOUSEOVER, MouseOverListOpen,
                                    static_cast<LPARAM>(ctrlId()));
            // The keyboard focus goes to the open list while the pointer moves over the button.
            if (m_pDropWnd) m_pDropWnd->GetList()->setFocus(Qt::OtherFocusReason);
        } else if (!hasFocus() && parent) {
            parent->sendMessage(WM_CONTROL_MOUSEOVER,
                                MouseKeyFlags(event->buttons(), event->modifiers()),
                                static_cast<LPARAM>(ctrlId()));
        }
    }
    CButton::mouseMoveEvent(event);
}

void CComBoxBtn::OnMouseLeave() {
    m_bHover = false;
    update();
}

void CComBoxBtn::wheelEvent(QWheelEvent* event) {
    // The event is accepted in every case, so a scrolling parent does not move along with the
    // selector.
    event->accept();
    const QPoint delta = event->angleDelta();
    if (delta.y() == 0 && delta.x() != 0) return;  // a sideways wheel is not this message
    // Small steps add up until they make a full notch: three deltas of -40 reach -120 and move one
    // entry on. The clamp also limits a single delta of -240 to one entry.
    m_nWheelDelta = std::clamp(m_nWheelDelta + delta.y(), -120, 120);
    const int count = m_nItemCount;
    const int current = GetCurSel();
    int index;
    if (m_nWheelDelta == -120) {
        index = std::min(current + 1, count - 1);  // toward the user: the next entry
    } else if (m_nWheelDelta == 120) {
        index = std::max(current - 1, 0);
    } else {
        return;  // less than a notch so far
    }
    // The sum starts again from zero after each step, even when there is no entry to move to.
    m_nWheelDelta = 0;
    // An empty selector has nothing to choose or report.
    if (count <= 0 || !m_pDropWnd) return;
    SetCurSel(index);
    // The choice is posted even if the index stayed the same, as at the first or last entry, so
    // the parent must accept a repeated value.
    if (Window* parent = parentWindow())
        parent->postMessage(WM_DROPLIST_SELECT, static_cast<WPARAM>(m_nNotifyID),
                            static_cast<LPARAM>(GetCurSel()));
}

void CComBoxBtn::focusOutEvent(QFocusEvent* event) {
    m_bHover = false;
    update();
    CButton::focusOutEvent(event);
}

void CComBoxBtn::resizeEvent(QResizeEvent* event) {
    CButton::resizeEvent(event);
    // Only the stored client rectangle follows the new size; ShowDropList reads the button's
    // position and height itself when it opens the list.
    m_rcClient = CRect::fromQRect(rect());
}
