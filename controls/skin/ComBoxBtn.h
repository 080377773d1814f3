#pragma once
// The drop-list selector: the skinned stand-in for a drop-down combo box. An owner-drawn button
// shows the chosen entry's text over a face bitmap (a dark field with a small down triangle at its
// right end; a second face while the mouse is over it). Disabled without a disabled face of its own
// it shows its normal face and caption dimmed (platform::dimmedFace). A left press opens a popup
// list (CDropWnd with its CDropList) right under the button, or above it when the list would leave
// the screen's work area; a click on an entry closes the list, makes the entry the caption and
// posts WM_DROPLIST_SELECT (wParam the notification id, lParam the index) to the button's parent.
// Turning the mouse wheel over the button steps the choice one entry per full notch and reports
// each step the same way, also when the choice already is at the first or last entry.
//
// Owners set a selector up in this order: SetBitmap, CreateDropList, ResetContent, AddString per
// entry, EnableMouseMoveNotify, SetCurSel; on a language switch they empty, refill and select
// again. Without a popup (CreateDropList not called, or failed) every list operation does nothing.
#include "controls/skin/Button.h"
#include "platform/Gdi.h"

#include <QCursor>
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <optional>

class CDropWnd;
class CDropList;

// Kept by the main view: 1 while the input mode matches the input source. The input-source
// selector (control id 4706) then paints its normal caption in the highlight colour.
// User-interface thread only.
inline int SourceMatchesMode = 0;

class CComBoxBtn : public CButton {
    Q_OBJECT

public:
    static constexpr int MaxListHeight = 130;
    static constexpr int SourceSelectorId = 4706;
    // The caption's font: Arial with a cell of 14 pixels (the list's item height).
    static constexpr int CaptionFontHeight = 14;

    explicit CComBoxBtn(QWidget* parent = nullptr);
    ~CComBoxBtn() override;

    // The normal and hover faces; the button takes the normal face's size.
    void SetBitmap(int nNormalID, int nHoverID);
    void SetDisabledBitmap(int nID);
    // Makes the popup list; false when it cannot be made (the selector then has no list).
    // The choice is reported to the parent with nNotifyID in wParam.
    bool CreateDropList(platform::Window* pNotifyWnd, int nNotifyID);

    int AddString(const QString& text);
    int InsertString(int nIndex, const QString& text);
    void ResetContent();
    int GetCount() const { return m_nItemCount; }
    // Selects the entry, clamped to the list (negative: the first, beyond the end: the last), and
    // makes its text the caption; repaints at once. Reports nothing. Nothing on an empty list.
    void SetCurSel(int nIndex);
    // The list's selection, -1 for none.
    int GetCurSel() const;

    void EnableMouseMoveNotify(bool bEnable) { m_bMouseMoveNotify = bEnable; }
    void SetTextColors(platform::COLORREF crNormal, platform::COLORREF crHover);
    // Borrowed fonts for the normal and hover caption, in place of the selector's own.
    void SetFonts(const QFont* pNormal, const QFont* pHover);
    void SetHighlight(bool bHighlight);
    void SetHighlightColor(int nBitmapID, platform::COLORREF crHighlight);

    // The hover flag: set while the mouse is over the button (and after a choice in the list);
    // cleared by leaving, a press or the loss of focus. Owners may clear it.
    bool GetHover() const { return m_bHover; }
    void SetHover(bool bHover);

    // Opens (or re-places) the popup.
    void ShowDropList();
    CDropWnd* GetDropWnd() const;
    CDropList* GetDropList() const;
    int GetNotifyID() const { return m_nNotifyID; }
    // 0 paints itself; 2 and 4 are left to the standard drawing.
    int GetButtonKind() const { return m_nKind; }
    // The popup's place when it was last opened (screen coordinates).
    QRect GetDropRect() const { return m_rcDrop.toQRect(); }

protected:
    void PreSubclassWindow() override;
    void DrawItem(const DRAWITEMSTRUCT& dis) override;
    void OnMouseLeave() override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RepaintNow();
    // The selector takes the size of the face.
    void FitToFace(int faceID);
    // The face (the button colour for id 0) and the caption over it, clear of the triangle.
    void DrawLook(QPainter& painter, int faceID, const QFont* font, platform::COLORREF color);
    const QFont* NormalFont() const { return m_pFontNormal; }
    const QFont* HoverFont() const { return m_pFontHover; }

    int m_nKind = 0;
    int m_nNormalID = 0;
    int m_nHoverID = 0;
    int m_nDisabledID = 0;
    platform::COLORREF m_crNormal = platform::RGB(255, 255, 255);
    platform::COLORREF m_crHover = platform::RGB(255, 255, 255);
    platform::COLORREF m_crHighlight = platform::RGB(255, 0, 0);
    platform::COLORREF m_crDisabled = platform::RGB(155, 155, 155);
    QFont m_fontOwnNormal;
    QFont m_fontOwnHover;
    const QFont* m_pFontNormal = nullptr;
    const QFont* m_pFontHover = nullptr;
    bool m_bOwnFonts = true;
    bool m_bHighlight = false;
    bool m_bHover = false;
    std::optional<QCursor> m_hCursor;
    bool m_bUseHandCursor = true;
    CDropWnd* m_pDropWnd = nullptr;
    int m_nListWidth = 0;
    int m_nMaxListHeight = MaxListHeight;
    QPointer<platform::Window> m_pNotifyWnd;
    int m_nNotifyID = 0;
    platform::CRect m_rcClient;
    platform::CRect m_rcDrop;
    int m_nWheelDelta = 0;
    int m_nItemCount = 0;
    bool m_bMouseMoveNotify = false;
    std::optional<QPoint> m_ptLastMouse;
};
