#pragma once
// What the grid tells its owner, and the window-message vocabulary it speaks.
//
// The grid sends its owner WM_NOTIFY with an NM_GRIDVIEW (wParam the grid's control id, lParam
// the record's address; the record lives only while the message is handled). An in-place editor
// reports the end of an edit to the grid with WM_NOTIFY and a GridDispInfo.
#include "controls/grid/GridCellItem.h"
#include "platform/Window.h"

#include <cstdint>

class QWidget;

// The standard window-message, scroll-code and key numbers the grid uses, in a namespace of
// their own so they cannot clash with the same names defined elsewhere in the program.
namespace gridwin {

inline constexpr unsigned WM_SETFONT = 0x0030;
inline constexpr unsigned WM_GETFONT = 0x0031;
inline constexpr unsigned WM_NOTIFY = 0x004E;
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr unsigned WM_CHAR = 0x0102;
inline constexpr unsigned WM_HSCROLL = 0x0114;
inline constexpr unsigned WM_VSCROLL = 0x0115;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;
inline constexpr unsigned WM_MOUSEWHEEL = 0x020A;

// The framework's edit commands (WM_COMMAND ids), which the grid carries out on its cells.
inline constexpr unsigned ID_EDIT_COPY = 0xE122;
inline constexpr unsigned ID_EDIT_CUT = 0xE123;
inline constexpr unsigned ID_EDIT_PASTE = 0xE125;
inline constexpr unsigned ID_EDIT_SELECT_ALL = 0xE12A;

// Key and button state of mouse messages and drags.
inline constexpr unsigned MK_LBUTTON = 0x01;
inline constexpr unsigned MK_RBUTTON = 0x02;
inline constexpr unsigned MK_SHIFT = 0x04;
inline constexpr unsigned MK_CONTROL = 0x08;
inline constexpr unsigned MK_MBUTTON = 0x10;

// What a drop would do with the dragged data.
using DROPEFFECT = unsigned;
inline constexpr DROPEFFECT DROPEFFECT_NONE = 0;
inline constexpr DROPEFFECT DROPEFFECT_COPY = 1;
inline constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
inline constexpr DROPEFFECT DROPEFFECT_SCROLL = 0x80000000;

// Scroll bars, and the codes of WM_HSCROLL / WM_VSCROLL (low word of wParam).
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINELEFT = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_LINERIGHT = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGELEFT = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_PAGERIGHT = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_LEFT = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_RIGHT = 7;
inline constexpr int SB_ENDSCROLL = 8;

// Virtual-key codes (letters and digits are their upper-case ASCII codes).
inline constexpr unsigned VK_LBUTTON = 0x01;
inline constexpr unsigned VK_BACK = 0x08;
inline constexpr unsigned VK_TAB = 0x09;
inline constexpr unsigned VK_RETURN = 0x0D;
inline constexpr unsigned VK_SHIFT = 0x10;
inline constexpr unsigned VK_CONTROL = 0x11;
inline constexpr unsigned VK_ESCAPE = 0x1B;
inline constexpr unsigned VK_SPACE = 0x20;
inline constexpr unsigned VK_PRIOR = 0x21;
inline constexpr unsigned VK_NEXT = 0x22;
inline constexpr unsigned VK_END = 0x23;
inline constexpr unsigned VK_HOME = 0x24;
inline constexpr unsigned VK_LEFT = 0x25;
inline constexpr unsigned VK_UP = 0x26;
inline constexpr unsigned VK_RIGHT = 0x27;
inline constexpr unsigned VK_DOWN = 0x28;
inline constexpr unsigned VK_DELETE = 0x2E;

// Dialog codes: which keys a control wants for itself.
inline constexpr unsigned DLGC_WANTARROWS = 0x01;
inline constexpr unsigned DLGC_WANTTAB = 0x02;
inline constexpr unsigned DLGC_WANTALLKEYS = 0x04;
inline constexpr unsigned DLGC_WANTCHARS = 0x80;

// System colour indexes.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_3DFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_3DHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;

// The header of every WM_NOTIFY record. The sender is any window: the grid, or an in-place
// editor that is a plain Qt widget.
struct NMHDR {
    QWidget* hwndFrom = nullptr;
    std::uintptr_t idFrom = 0;
    int code = 0;
};

inline constexpr int NM_DBLCLK = -3;

// The state of a command that a menu or tool bar asks its handler for before it shows it.
struct CCmdUI {
    unsigned m_nID = 0;
    bool m_bEnabled = true;
    void Enable(bool bOn = true) { m_bEnabled = bOn; }
};

}  // namespace gridwin

// Notification codes of the grid (the list-view codes of the same meaning).
inline constexpr int GN_SELCHANGING = -100;
inline constexpr int GN_SELCHANGED = -101;
inline constexpr int GN_DELETEITEM = -103;
inline constexpr int GN_BEGINLABELEDIT = -105;
inline constexpr int GN_ENDLABELEDIT = -106;
inline constexpr int GN_BEGINDRAG = -109;

// The control id of the in-place editors.
inline constexpr int IDC_INPLACE_EDIT = 8;

// The record of every notification the grid sends its owner.
struct NM_GRIDVIEW {
    gridwin::NMHDR hdr;
    int iRow = -1;
    int iColumn = -1;
};

// The end-of-edit report of an in-place editor: the item's row, column, text (GIF_TEXT) and the
// key that ended the edit in lParam (GIF_PARAM).
struct GridDispInfo {
    gridwin::NMHDR hdr;
    GridItemInfo item;
};
