/*
 * Paints the tabs, tab edges and page frame of a tab control in a look chosen by one set of flags
 * shared across the process. The colour functions turn those flags and the system button face into
 * a base colour, and the painters derive highlights and shadows from it by scaling its channels.
 * PaintTab also records the index it paints, and TabBackColor reads that index. The edge and frame
 * painters therefore depend on which tab was painted before them.
 */
#include "controls/skin/EnTabCtrl.h"

#include "controls/skin/SkinSysColor.h"
#include "platform/Resources.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace platform;

int EnTabLookFlags = 0;

namespace {

void fill(QPainter& p, const CRect& r, COLORREF c) {
    if (!r.IsRectEmpty()) p.fillRect(r.toQRect(), toQColor(c));
}

// The tabs' labels are at most 99 characters.
constexpr int MaxLabelLength = 99;
// Pixels reserved for an image at the left of a label.
constexpr int ImageAdvance = 19;

}  // namespace

QString CEnTabCtrl::FitTabText(const QString& text, const QFont& font, int width) {
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width));
}

CEnTabCtrl::CEnTabCtrl(QWidget* parent)
    : CBaseTabCtrl(parent, 0), m_tabFont(makeFont(QStringLiteral("Microsoft Verdana"), 20, 400)) {}

CEnTabCtrl::~CEnTabCtrl() = default;

// The flags are read once here, after the base set-up has run, so a look enabled later does not
// add the style through this override.
void CEnTabCtrl::PreSubclassWindow(std::uint32_t style, std::uint32_t exStyle) {
    CBaseTabCtrl::PreSubclassWindow(style, exStyle);
    if (EnTabLookFlags != 0)
        CBaseTabCtrl::PreSubclassWindow(GetStyle() | TCS_OWNERDRAWFIXED, exStyle);
}

// Only stores the flags and requests no repaint; the painters read them afresh each time they run.
void CEnTabCtrl::EnableCustomLook(bool enable, int flags) {
    EnTabLookFlags = enable ? flags : 0;
}

// Truncation, not rounding: 255 at 0.9 gives 229. A factor out of range is reported, then clamped.
COLORREF CEnTabCtrl::DarkenColor(COLORREF color, double factor) {
    if (!(factor > 0.0 && factor < 1.0))
        qWarning("CEnTabCtrl::DarkenColor: factor %f is not between 0 and 1", factor);
    const float f = static_cast<float>(std::clamp(factor, 0.0, 1.0));
    auto scale = [f](int channel) { return static_cast<int>(static_cast<float>(channel) * f); };
    return RGB(scale(GetRValue(color)), scale(GetGValue(color)), scale(GetBValue(color)));
}

COLORREF CEnTabCtrl::LightenColor(COLORREF color, double factor) {
    // Written as a negation so that a NaN factor is also caught and replaced by 1.
    if (!(factor > 1.0)) {
        qWarning("CEnTabCtrl::LightenColor: factor %f is not above 1", factor);
        factor = 1.0;
    }
    const float f = static_cast<float>(factor);
    auto scale = [f](int channel) {
        return std::min(255, static_cast<int>(static_cast<float>(channel) * f));
    };
    return RGB(scale(GetRValue(color)), scale(GetGValue(color)), scale(GetBValue(color)));
}

// For an unselected tab, LookColor counts only with LookFullEdges or without LookSelfDrawn;
// otherwise the background colour is returned first. Tab 3 has its own fixed colour, so
// m_nCurrentTab must already name the tab being painted.
COLORREF CEnTabCtrl::TabBackColor(bool selected) const {
    const int f = EnTabLookFlags;
    const COLORREF face = SkinSysColor(SysColor::ButtonFace);
    if (selected) {
        if (f & LookHighlightSelected)
            return (f & LookColor) ? LightenColor(RGB(0, 0, 0), 1.9) : LightenColor(face, 1.4);
        return face;
    }
    if ((f & LookFullEdges) || !(f & LookSelfDrawn)) {
        if (f & LookColor)
            return m_nCurrentTab == 3 ? RGB(227, 228, 238) : DarkenColor(RGB(127, 168, 222), 0.9);
        return DarkenColor(face, 0.9);
    }
    return BackgroundColor();
}

COLORREF CEnTabCtrl::TabTextColor(bool selected) const {
    return selected ? DarkenColor(RGB(255, 0, 0), 0.9) : DarkenColor(RGB(255, 255, 255), 0.9);
}

void CEnTabCtrl::PaintTab(TabDrawItem* record) {
    if (!record || !record->hDC) return;
    QPainter& p = *record->hDC;
    const bool selected = record->itemID == GetCurSel();
    // Must be set before TabBackColor is called below, which picks the colour by this index.
    m_nCurrentTab = record->itemID;
    CRect r = record->rcItem;
    r.bottom += selected ? -1 : 2;

    // The face: flat, or a vertical gradient in 2-pixel bands.
    const COLORREF c1 = TabBackColor(selected);
    const int f = EnTabLookFlags;
    if ((f & LookGradient) && DisplayBitsPerPixel() >= 16) {
        COLORREF c2;
        if (selected) {
            // Without LookHighlightSelected the face also starts at this colour, so the gradient
            // of a selected tab comes out flat.
            c2 = SkinSysColor(SysColor::ButtonFace);
        } else {
            const bool ownBack = (f & LookColor) && GetBkgndColor() != DefaultBkgnd;
            c2 = DarkenColor(ownBack ? GetBkgndColor() : SkinSysColor(SysColor::ButtonFace), 0.7);
        }
        const int h = r.Height();
        for (int y = 0; y < h; y += 2) {
            // Multiplying before dividing keeps the integer steps fine: from 200 to 100 over 20
            // rows, the band at y = 18 gets 110. The end colour itself is never reached, and an
            // empty height skips the loop and so the division.
            auto mix = [y, h](int a, int b) { return a + y * (b - a) / h; };
            const COLORREF band =
                RGB(mix(GetRValue(c1), GetRValue(c2)), mix(GetGValue(c1), GetGValue(c2)),
                    mix(GetBValue(c1), GetBValue(c2)));
            fill(p, CRect(r.left, r.top + y, r.right, std::min(r.top + y + 2, r.bottom)), band);
        }
    } else {
        fill(p, r, c1);
    }

    // The label.
    CRect label(r.left + 3, r.top + 3 + (selected ? 1 : 0), r.right - 3, r.bottom);
    QString text = GetItemText(record->itemID).left(MaxLabelLength);
    const int image = GetItemImage(record->itemID);
    const QList<QPixmap>& images = GetImageList();
    if (!images.isEmpty()) {
        if (image >= 0 && image < images.size()) p.drawPixmap(label.left, label.top, images[image]);
        // Moved even when this tab has no valid image, so that labels start alike on all tabs.
        label.left += ImageAdvance;
    }
    // Measured in the font the label is drawn in, so that a label that fits is never cut.
    text = FitTabText(text, m_tabFont, label.Width());

    const QFont previous = p.font();
    p.setFont(m_tabFont);
    p.setPen(toQColor(TabTextColor(selected)));
    p.setBackgroundMode(Qt::TransparentMode);
    drawText(p, label, text, DT_CENTER | DT_NOPREFIX);
    // The painter came with the record, so its font is put back; the pen and background mode stay
    // changed.
    p.setFont(previous);
}

void CEnTabCtrl::PaintTabEdges(TabDrawItem* record) {
    if (!record || !record->hDC) return;
    if (!(EnTabLookFlags & LookSelfDrawn))
        qWarning("CEnTabCtrl::PaintTabEdges: the edges belong to the self-drawn look (flag 0x01)");
    QPainter& p = *record->hDC;
    const bool selected = record->itemID == GetCurSel();
    const COLORREF back = TabBackColor(selected);
    // Both edge colours scale the tab's own face, so on a black selected tab they are black too.
    const COLORREF hi = LightenColor(back, 1.5);
    const COLORREF sh = DarkenColor(back, 0.75);
    int L = record->rcItem.left, T = record->rcItem.top, R = record->rcItem.right,
        B = record->rcItem.bottom;

    if (selected || (EnTabLookFlags & LookFullEdges)) {
        B += selected ? -1 : 1;
        // The edges depend on the tab's index: 3 has none, 0 and 4 are dark on three sides, and 9
        // has no right edge.
        switch (record->itemID) {
            case 3:
                break;
            case 0:
            case 4:
                fill(p, CRect(L, T, L + 4, B), sh);
                fill(p, CRect(L, T, R, T + 1), sh);
                fill(p, CRect(R - 3, T, R, B), sh);
                break;
            case 9:
                fill(p, CRect(L, T, L + 3, B), hi);
                fill(p, CRect(L, T, R, T + 1), hi);
                break;
            default:
                fill(p, CRect(L, T, L + 4, B), hi);
                fill(p, CRect(L, T, R, T + 1), hi);
                fill(p, CRect(R - 4, T, R, B), sh);
                break;
        }
    } else {
        // This strip lies outside the tab, over the 6 pixels to its left.
        fill(p, CRect(L - 6, T, L, B), sh);
        fill(p, CRect(R - 1, T, R, B), sh);
    }
}

void CEnTabCtrl::PaintPageFrame(TabDrawItem* record) {
    if (!record || !record->hDC) return;
    // The colour of an unselected tab, which follows the tab painted last.
    const COLORREF c = TabBackColor(false);
    const COLORREF topLeft = LightenColor(c, 1.5);
    const COLORREF bottomRight = DarkenColor(c, 0.75);
    QPainter& p = *record->hDC;
    const CRect& r = record->rcItem;
    const int x = r.left, y = r.top, cx = r.Width(), cy = r.Height();
    fill(p, CRect(x, y, x + cx - 1, y + 1), topLeft);
    fill(p, CRect(x, y, x + 1, y + cy - 1), topLeft);
    // Drawn last and at full length, the right and bottom lines own the top-right and bottom-left
    // corners, which the lighter lines stop one pixel short of.
    fill(p, CRect(x + cx - 1, y, x + cx, y + cy), bottomRight);
    fill(p, CRect(x, y + cy - 1, x + cx, y + cy), bottomRight);
}
