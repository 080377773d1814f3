/*
 * Keeps a row of tabs with one selection, paints it with the page frame below, and lets the user
 * change tabs by click or arrow key. Tab rectangles are not stored: ItemRects works them out
 * afresh for painting, hit testing and callers, so a change of text, images or size needs only a
 * repaint. The draw mode decides who paints: 0 the control, 1 the control with PaintTab filling
 * each tab, 2 the replaceable paint operations alone. User choices go through SelectByUser, which
 * asks the parent first, while SetCurSel changes the selection without telling it. The window
 * style is read once, when Qt polishes the widget.
 */
#include "controls/skin/BaseTabCtrl.h"

#include "controls/skin/TemplateStyle.h"

#include "controls/skin/HandCursor.h"
#include "controls/skin/SkinSysColor.h"
#include "platform/Resources.h"
#include "platform/Theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

using namespace platform;

namespace {

constexpr int TabRowTop = 2;    // tabs start 2 pixels below the top and right of the left edge
constexpr int TabPaddingX = 6;  // label to tab edge
constexpr int TabPaddingY = 4;
constexpr int ImageAdvance = 19;  // an image and its gap before the label

// Empty and inverted rectangles are skipped, so callers may pass strips that have shrunk to
// nothing.
void fill(QPainter& p, const CRect& r, COLORREF c) {
    if (!r.IsRectEmpty()) p.fillRect(r.toQRect(), toQColor(c));
}

// Draw3dRect: top and left lines in one colour, bottom and right in the other.
void draw3dRect(QPainter& p, const CRect& r, COLORREF topLeft, COLORREF bottomRight) {
    // The top and left lines stop one pixel short, so the top-right and bottom-left corners take
    // the second colour. For a 10 by 10 rectangle at 0,0 the top line covers x 0 to 8 and the
    // right line is the whole column x 9.
    const int x = r.left, y = r.top, cx = r.Width(), cy = r.Height();
    fill(p, CRect(x, y, x + cx - 1, y + 1), topLeft);
    fill(p, CRect(x, y, x + 1, y + cy - 1), topLeft);
    fill(p, CRect(x + cx - 1, y, x + cx, y + cy), bottomRight);
    fill(p, CRect(x, y + cy - 1, x + cx, y + cy), bottomRight);
}

}  // namespace

CBaseTabCtrl::CBaseTabCtrl(QWidget* parent, int drawMode) : Window(parent) {
    EnableDraw(drawMode);
    LoadHandCursor(m_hHandCursor);
    // Without tracking, Qt reports moves only while a button is held, and the cursor would not
    // change on plain hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

CBaseTabCtrl::~CBaseTabCtrl() = default;

void CBaseTabCtrl::EnsureSubclassed() {
    // PreSubclassWindow sets the flag, so a later polish cannot overwrite style bits changed since
    // the first one.
    if (m_bSubclassed) return;
    std::uint32_t style = 0, exStyle = 0;
    TemplateStyles(this, &style, &exStyle);
    PreSubclassWindow(style, exStyle);
}

void CBaseTabCtrl::PreSubclassWindow(std::uint32_t style, std::uint32_t) {
    m_bSubclassed = true;
    m_style = style;
    // The assignment above drops the bit EnableDraw set during construction, so it is put back for
    // modes 1 and 2.
    if (m_nDrawMode != 0) m_style |= TCS_OWNERDRAWFIXED;
    update();
}

void CBaseTabCtrl::SetBkgndColor(COLORREF color) {
    m_crBack = color;
    update();
}

bool CBaseTabCtrl::EnableDraw(int mode) {
    // A refused mode leaves both the current mode and the style bit as they were.
    if (mode < 0 || mode > 2) {
        qWarning("CBaseTabCtrl::EnableDraw: draw mode %d is not 0, 1 or 2", mode);
        return false;
    }
    m_nDrawMode = mode;
    if (mode != 0)
        m_style |= TCS_OWNERDRAWFIXED;
    else
        m_style &= ~static_cast<std::uint32_t>(TCS_OWNERDRAWFIXED);
    update();
    return true;
}

// ---- items -------------------------------------------------------------------------------------

int CBaseTabCtrl::InsertItem(int index, const QString& text, int image) {
    // An index out of range is moved to the nearest end rather than refused, so the returned
    // position may differ from the one asked for.
    index = std::clamp(index, 0, GetItemCount());
    m_items.insert(m_items.begin() + index, Item{text, image});
    // The selection stays with its tab, not its number: with tab 2 selected, inserting at 1 or at
    // 2 makes it tab 3, while inserting at 3 leaves it at 2.
    if (m_nCurSel < 0)
        m_nCurSel = 0;  // the first tab is selected as soon as there is one
    else if (m_nCurSel >= index)
        ++m_nCurSel;
    update();
    return index;
}

bool CBaseTabCtrl::DeleteItem(int index) {
    if (index < 0 || index >= GetItemCount()) return false;
    m_items.erase(m_items.begin() + index);
    // Deleting the selected tab leaves none selected; no neighbour takes over. Deleting an earlier
    // one moves the number down with its tab.
    if (m_nCurSel == index)
        m_nCurSel = -1;
    else if (m_nCurSel > index)
        --m_nCurSel;
    update();
    return true;
}

void CBaseTabCtrl::DeleteAllItems() {
    m_items.clear();
    m_nCurSel = -1;
    update();
}

QString CBaseTabCtrl::GetItemText(int index) const {
    return index >= 0 && index < GetItemCount() ? m_items[index].text : QString();
}

int CBaseTabCtrl::GetItemImage(int index) const {
    return index >= 0 && index < GetItemCount() ? m_items[index].image : -1;
}

bool CBaseTabCtrl::SetItemText(int index, const QString& text) {
    if (index < 0 || index >= GetItemCount()) return false;
    m_items[index].text = text;
    update();
    return true;
}

// Returns the tab selected before. The result -1 means either a bad index, with nothing changed,
// or that no tab was selected until now.
int CBaseTabCtrl::SetCurSel(int index) {
    if (index < 0 || index >= GetItemCount()) return -1;
    const int previous = m_nCurSel;
    m_nCurSel = index;
    update();
    return previous;
}

void CBaseTabCtrl::SetImageList(const QList<QPixmap>& images) {
    m_images = images;
    update();
}

// ---- geometry ----------------------------------------------------------------------------------

CSize CBaseTabCtrl::SetItemSize(CSize size) {
    // A positive height replaces the one measured from the font; the width counts only with the
    // fixed-width style. The old size is returned so that a caller can restore it.
    const CSize previous = m_itemSize;
    m_itemSize = size;
    update();
    return previous;
}

int CBaseTabCtrl::ItemHeight() const {
    if (m_itemSize.cy > 0) return m_itemSize.cy;
    // A font 13 pixels high gives tabs of 13 + 2 * 4 = 21 pixels.
    return QFontMetrics(ItemFont()).height() + 2 * TabPaddingY;
}

// Lays the tabs side by side without gaps, in item order, so the result can be indexed by tab
// number. These are the plain rectangles; the painting code enlarges the selected tab on its own
// copy.
std::vector<CRect> CBaseTabCtrl::ItemRects() const {
    std::vector<CRect> rects;
    const QFontMetrics fm(ItemFont());
    const int h = ItemHeight();
    const bool fixedWidth = (m_style & TCS_FIXEDWIDTH) && m_itemSize.cx > 0;
    int x = TabRowTop;
    for (const Item& item : m_items) {
        int w = fm.horizontalAdvance(item.text) + 2 * TabPaddingX;
        // Once there is an image list, every tab gets the room, even one without an image, and
        // PaintStandard shifts every label to match. A 30-pixel label then needs 30 + 12 + 19 = 61
        // pixels, so the first tab runs from x 2 to 63.
        if (!m_images.isEmpty()) w += ImageAdvance;
        if (fixedWidth) w = m_itemSize.cx;
        rects.emplace_back(x, TabRowTop, x + w, TabRowTop + h);
        x += w;
    }
    return rects;
}

bool CBaseTabCtrl::GetItemRect(int index, CRect* rect) const {
    // On failure the caller's rectangle is left untouched.
    if (!rect || index < 0 || index >= GetItemCount()) return false;
    *rect = ItemRects()[static_cast<std::size_t>(index)];
    return true;
}

int CBaseTabCtrl::HitTest(CPoint point) const {
    // Tests the plain rectangles, so the extra pixels painted around the selected tab do not count
    // as part of it. A point on the shared edge belongs to the right-hand tab, as right edges are
    // exclusive.
    const std::vector<CRect> rects = ItemRects();
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].PtInRect(point)) return static_cast<int>(i);
    return -1;
}

void CBaseTabCtrl::AdjustRect(bool larger, CRect* rect) const {
    if (!rect) return;
    // The page area sits inside a 2-pixel border, below the tab row when there are tabs.
    const int top = m_items.empty() ? 2 : TabRowTop + ItemHeight() + 2;
    // One sign turns the same offsets both ways: false shrinks a window rectangle to its page
    // area, true grows a page area to the window. With 21-pixel tabs top is 25, so 0,0,200,100
    // shrinks to 2,25,198,98, and growing that gives the first rectangle back.
    const int sign = larger ? -1 : 1;
    rect->left += sign * 2;
    rect->top += sign * top;
    rect->right -= sign * 2;
    rect->bottom -= sign * 2;
}

CRect CBaseTabCtrl::PageArea() const {
    CRect r = CRect::fromQRect(rect());
    AdjustRect(false, &r);
    return r;
}

COLORREF CBaseTabCtrl::BackgroundColor() const {
    // The default value is resolved at each call, so the control follows the current button face
    // colour until it is given one of its own.
    return m_crBack == DefaultBkgnd ? SkinSysColor(SysColor::ButtonFace) : m_crBack;
}

int CBaseTabCtrl::DisplayBitsPerPixel() const {
    const QScreen* s = screen();
    return s ? s->depth() : 32;
}

// ---- the drawing operations of the base: to be replaced ----------------------------------------

void CBaseTabCtrl::PaintTab(TabDrawItem*) {
    // Nothing is drawn here, so without a replacement the inside of the tab keeps the erased
    // background.
    qWarning("CBaseTabCtrl::PaintTab: a self-drawn tab control must replace PaintTab");
}

void CBaseTabCtrl::PaintPageFrame(TabDrawItem*) {
    qWarning("CBaseTabCtrl::PaintPageFrame: a self-drawn tab control must replace PaintPageFrame");
}

void CBaseTabCtrl::PaintTabEdges(TabDrawItem*) {
    qWarning("CBaseTabCtrl::PaintTabEdges: a self-drawn tab control must replace PaintTabEdges");
}

COLORREF CBaseTabCtrl::TabBackColor(bool) const {
    return RGB(255, 0, 0);
}

COLORREF CBaseTabCtrl::TabTextColor(bool) const {
    return SkinSysColor(SysColor::WindowText);
}

// ---- painting ----------------------------------------------------------------------------------

void CBaseTabCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    EraseBackground(p);
    p.setFont(font());
    switch (m_nDrawMode) {
        case 2:
            PaintSelf(p);
            break;
        case 1:
            if (!(m_style & TCS_OWNERDRAWFIXED))
                qWarning("CBaseTabCtrl: draw mode 1 without the owner-drawn tab style");
            PaintStandard(p, true);
            break;
        default:
            PaintStandard(p, false);
            break;
    }
}

// Fills the whole client area with the face colour, then lays the background colour around the tab
// row, above, left and right of it, but not under the tabs.
void CBaseTabCtrl::EraseBackground(QPainter& p) {
    const CRect client = CRect::fromQRect(rect());
    fill(p, client, SkinSysColor(SysColor::ButtonFace));

    CRect tabs;  // the union of the tab rectangles; empty without tabs
    for (const CRect& r : ItemRects()) {
        if (tabs.IsRectEmpty()) {
            tabs = r;
        } else {
            tabs.left = std::min(tabs.left, r.left);
            tabs.top = std::min(tabs.top, r.top);
            tabs.right = std::max(tabs.right, r.right);
            tabs.bottom = std::max(tabs.bottom, r.bottom);
        }
    }
    // For tabs covering 2,2 to 102,23, h is 21 and the grown rectangle is 104 wide and starts at y
    // -1. The strips are then y 0 to 2 across the top, x 0 to 2 on the left and x 102 to the
    // client edge on the right, the side ones down to y 23.
    const int h = tabs.Height();
    CRect grown = tabs;
    grown.InflateRect(2, 3);
    const COLORREF c = BackgroundColor();
    fill(p, CRect(client.left, client.top, client.right, grown.top + 3), c);
    fill(p, CRect(client.left, client.top, 2, client.top + h + 2), c);
    fill(p, CRect(client.left + grown.Width() - 2, client.top, client.right, client.top + h + 2),
         c);
}

void CBaseTabCtrl::PaintSelf(QPainter& p) {
    TabDrawItem record;
    record.CtlID = ctrlId();
    record.hwndItem = this;
    record.hDC = &p;
    record.rcItem = CRect::fromQRect(rect());
    // The frame begins where the tab row ends: 21-pixel tabs put the page area at 25 and the frame
    // at 23. It is painted even when there are no tabs.
    record.rcItem.top = PageArea().top - 2;
    PaintPageFrame(&record);
    if (m_items.empty()) return;

    const std::vector<CRect> rects = ItemRects();
    // The selected tab is left out here and painted last, because its larger rectangle overlaps
    // the frame and must cover it.
    for (int i = GetItemCount() - 1; i >= 0; --i) {
        if (i == m_nCurSel) continue;
        record.itemID = i;
        record.itemState = 0;
        record.rcItem = rects[static_cast<std::size_t>(i)];
        // With a row from y 2 to 23, the other tabs end at 21, two pixels above the frame, while
        // the selected one spans 0 to 25 and reaches two pixels into it.
        record.rcItem.bottom -= 2;
        PaintTab(&record);
        PaintTabEdges(&record);
    }
    if (m_nCurSel >= 0 && m_nCurSel < GetItemCount()) {
        record.itemID = m_nCurSel;
        record.itemState = TabDrawItem::Selected;
        record.rcItem = rects[static_cast<std::size_t>(m_nCurSel)];
        record.rcItem.top -= 2;
        record.rcItem.bottom += 2;
        PaintTab(&record);
        PaintTabEdges(&record);
    }
}

void CBaseTabCtrl::PaintStandard(QPainter& p, bool ownerDrawnTabs) {
    const Theme& theme = Theme::current();
    const COLORREF light = SkinSysColor(SysColor::ButtonHighlight);
    const COLORREF dark = SkinSysColor(SysColor::ButtonShadow);
    CRect frame = CRect::fromQRect(rect());
    frame.top = PageArea().top - 2;
    // The frame goes first, so that the selected tab can later paint over its top line.
    draw3dRect(p, frame, light, dark);

    const std::vector<CRect> rects = ItemRects();
    auto paintOne = [&](int i, bool selected) {
        CRect r = rects[static_cast<std::size_t>(i)];
        if (selected) {
            // Widening by two pixels covers the edges of both neighbours, which works only because
            // the selected tab is painted after them.
            r.InflateRect(2, 0);
            r.top -= 2;
            r.bottom += 1;  // over the frame line: the selected tab opens into its page
        }
        if (ownerDrawnTabs) {
            // The record points at the painter of this paint event, so PaintTab must not keep it
            // after returning.
            TabDrawItem record;
            record.CtlID = ctrlId();
            record.itemID = i;
            record.itemState = selected ? TabDrawItem::Selected : 0;
            record.hwndItem = this;
            record.hDC = &p;
            record.rcItem = r;
            PaintTab(&record);
        } else {
            p.fillRect(r.toQRect(), selected ? theme.face.lighter(115) : theme.face);
            if (selected) p.fillRect(QRect(r.left, r.top, r.Width(), 2), theme.accent);
            p.setPen(selected ? theme.text : theme.text.darker(125));
            CRect label = r;
            if (!m_images.isEmpty()) {
                const int image = m_items[static_cast<std::size_t>(i)].image;
                // A tab whose image number is outside the list is drawn without an image, but its
                // label is still shifted.
                if (image >= 0 && image < m_images.size())
                    p.drawPixmap(label.left + TabPaddingX, label.top + TabPaddingY,
                                 m_images[image]);
                label.left += ImageAdvance;
            }
            drawText(p, label, m_items[static_cast<std::size_t>(i)].text,
                     DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        // The edges come after the content, so they stay visible over whatever PaintTab or the
        // fill has drawn.
        fill(p, CRect(r.left, r.top, r.left + 1, r.bottom), light);
        fill(p, CRect(r.left, r.top, r.right, r.top + 1), light);
        fill(p, CRect(r.right - 1, r.top, r.right, r.bottom), dark);
    };
    for (int i = GetItemCount() - 1; i >= 0; --i)
        if (i != m_nCurSel) paintOne(i, false);
    if (m_nCurSel >= 0 && m_nCurSel < GetItemCount()) paintOne(m_nCurSel, true);
}

// ---- input -------------------------------------------------------------------------------------

LRESULT CBaseTabCtrl::Notify(unsigned code) {
    Window* parent = parentWindow();
    // Without a parent the answer is 0, which SelectByUser takes as consent.
    if (!parent) return 0;
    NMHDR header;
    header.hwndFrom = this;
    header.idFrom = static_cast<WPARAM>(ctrlId());
    header.code = code;
    // The header lives on this stack frame, so a receiver may use its address only while handling
    // the message.
    return parent->sendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

bool CBaseTabCtrl::SelectByUser(int index) {
    // Also turns away the -1 that HitTest gives for a click beside the tabs, and the tab already
    // selected, so neither sends a notification.
    if (index < 0 || index >= GetItemCount() || index == m_nCurSel) return false;
    if (Notify(TCN_SELCHANGING) != 0) return false;  // the parent keeps the old page
    // The order matters: during the first message the old tab is still the selected one, and by
    // the second the new one is.
    SetCurSel(index);
    Notify(TCN_SELCHANGE);
    return true;
}

void CBaseTabCtrl::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        const QPoint pos = e->position().toPoint();
        SelectByUser(HitTest(CPoint(pos.x(), pos.y())));
    }
    Window::mousePressEvent(e);
}

void CBaseTabCtrl::keyPressEvent(QKeyEvent* e) {
    // At either end of the row the key goes on to the base class. A key that names a neighbour is
    // used up even if the parent refuses the change. With no selection, Right tries tab 0.
    if (e->key() == Qt::Key_Left && m_nCurSel > 0) {
        SelectByUser(m_nCurSel - 1);
        return;
    }
    if (e->key() == Qt::Key_Right && m_nCurSel + 1 < GetItemCount()) {
        SelectByUser(m_nCurSel + 1);
        return;
    }
    Window::keyPressEvent(e);
}

void CBaseTabCtrl::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // TrackHand must come first: it raises the flag that ApplyCursor reads and clears.
    TrackHand(CPoint(pos.x(), pos.y()));
    ApplyCursor();
    Window::mouseMoveEvent(e);
}

void CBaseTabCtrl::TrackHand(CPoint point) {
    const int tab = HitTest(point);
    // The hand only over a tab that choosing would change; tab 3 never shows it.
    if (tab >= 0 && tab != m_nCurSel && tab != 3) m_bHandPending = true;
}

void CBaseTabCtrl::ApplyCursor() {
    // The flag lasts for one move, so the arrow returns as soon as a move no longer asks for the
    // hand. The arrow also stands in when no hand cursor was loaded.
    if (m_bHandPending) {
        if (m_hHandCursor)
            setCursor(*m_hHandCursor);
        else
            setCursor(Qt::ArrowCursor);
        m_bHandPending = false;
    } else {
        setCursor(Qt::ArrowCursor);
    }
}

bool CBaseTabCtrl::event(QEvent* e) {
    // Qt sends Polish before the widget is first shown, so the style bits are known before the
    // first painting.
    if (e->type() == QEvent::Polish) EnsureSubclassed();
    if (e->type() == QEvent::FontChange) update();
    return Window::event(e);
}
