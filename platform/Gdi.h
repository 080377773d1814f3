#pragma once
// The drawing vocabulary the system's code is written in: COLORREF, rectangles and points with
// Win32 semantics, DT_ text flags, and fonts chosen by face, pixel height and weight.
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>

#include <cstdint>

class QPainter;

namespace platform {

using COLORREF = std::uint32_t;  // 0x00BBGGRR

constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) {
    return c & 0xFF;
}
constexpr int GetGValue(COLORREF c) {
    return (c >> 8) & 0xFF;
}
constexpr int GetBValue(COLORREF c) {
    return (c >> 16) & 0xFF;
}
QColor toQColor(COLORREF c, int alpha = 255);
COLORREF fromQColor(const QColor& c);

struct CPoint {
    int x = 0;
    int y = 0;
    constexpr CPoint() = default;
    constexpr CPoint(int px, int py) : x(px), y(py) {}
    constexpr bool operator==(const CPoint&) const = default;
    QPoint toQPoint() const { return {x, y}; }
};

struct CSize {
    int cx = 0;
    int cy = 0;
    constexpr bool operator==(const CSize&) const = default;
};

// right and bottom are exclusive, as in Win32: width = right - left.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr bool PtInRect(CPoint p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    constexpr void OffsetRect(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    constexpr void InflateRect(int dx, int dy) {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    constexpr void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    constexpr bool operator==(const CRect&) const = default;
    QRect toQRect() const { return QRect(left, top, Width(), Height()); }
    static CRect fromQRect(const QRect& r) {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
};

// DrawText flags (the values Win32 gives them).
enum : unsigned {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_NOCLIP = 0x100,
    DT_NOPREFIX = 0x800,
    DT_END_ELLIPSIS = 0x8000,
};
// Qt alignment and text flags for a DT_ combination, as DrawText reads them: DT_VCENTER and
// DT_BOTTOM act only together with DT_SINGLELINE (otherwise the text starts at the top);
// DT_WORDBREAK wraps only multi-line text; '&' marks a mnemonic unless DT_NOPREFIX is given;
// the text is clipped to the rectangle unless DT_NOCLIP is given. DT_END_ELLIPSIS has no Qt
// flag: drawText below honours it.
int alignmentFromDt(unsigned dtFlags);

// DrawText: draws text in the painter's font and pen within rect by DT_ flags, including
// DT_END_ELLIPSIS (a line too wide for the rectangle ends in "...").
void drawText(QPainter& painter, const CRect& rect, const QString& text, unsigned dtFlags);

// A font as the system's code asks for it (CreateFont): face, height in pixels, weight 0..1000.
// A positive height is the character cell (ascent + descent), as Win32 reads it: a 16-pixel
// Arial has an em of 14 pixels, so text is as wide as the layout was drawn for. A negative
// height is the em itself; 0 leaves the default size. Weight 0 is normal (400); values above 900
// clamp to 900. "Arial" is served by Liberation Sans, "Times New Roman" by Liberation Serif,
// "Courier New" by Liberation Mono, Chinese text by Noto Sans CJK SC; an unknown face falls back
// to Liberation Sans, as a Swiss font would on Windows. Kerning is off, as in GDI text output.
QFont makeFont(const QString& face, int pixelHeight, int weight = 400);

// The narrow cut of a font's face, at the same size and weight, for a text that must take less
// room without getting smaller: Arial (Liberation Sans) has Arial Narrow (Liberation Sans Narrow,
// also what makeFont gives for "Arial Narrow"). A font whose face has no narrow cut comes back as
// it is.
QFont narrowFont(const QFont& font);

// Registers the font substitutions (Arial -> Liberation Sans, and so on, each with the Chinese
// face behind it) for every font the program makes, including those not made by makeFont.
// Call once, right after the QApplication is created. Calling it again does no harm.
void setupFonts();

}  // namespace platform
