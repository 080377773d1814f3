#pragma once
// A tab control that can paint its tabs itself. Draw mode 0 paints the standard look; mode 1
// paints the standard frame with the tab faces and labels by PaintTab; mode 2 paints everything
// through the five drawing operations a derived class replaces (PaintTab, PaintPageFrame,
// PaintTabEdges, TabBackColor, TabTextColor).
//
// A left press on a tab selects it: TCN_SELCHANGING goes to the parent first (a non-zero answer
// keeps the old tab), then TCN_SELCHANGE, both as WM_NOTIFY with an NMHDR (sent, so the pointer is
// valid while the parent handles it). Left and Right keys step the selection the same way. The
// pages are ordinary windows the owner places in the page area (AdjustRect).
#include "controls/skin/ControlMessages.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QCursor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

// Tab notification codes (NMHDR::code).
inline constexpr unsigned TCN_SELCHANGE = 0u - 551u;
inline constexpr unsigned TCN_SELCHANGING = 0u - 552u;

// The draw-item record of one tab (or of the page frame) handed to the drawing operations.
struct TabDrawItem {
    static constexpr unsigned TypeTab = 101;     // ODT_TAB
    static constexpr unsigned DrawEntire = 0x1;  // ODA_DRAWENTIRE
    static constexpr unsigned Selected = 0x1;    // ODS_SELECTED

    unsigned CtlType = TypeTab;
    int CtlID = 0;
    int itemID = 0;
    unsigned itemAction = DrawEntire;
    unsigned itemState = 0;
    platform::Window* hwndItem = nullptr;
    QPainter* hDC = nullptr;
    platform::CRect rcItem;
};

class CBaseTabCtrl : public platform::Window {
    Q_OBJECT

public:
    // The background colour that stands for the system button face.
    static constexpr platform::COLORREF DefaultBkgnd = 0xFFFFFFFFu;

    explicit CBaseTabCtrl(QWidget* parent = nullptr, int drawMode = 0);
    ~CBaseTabCtrl() override;

    // The subclassing step: takes the template's style and adds TCS_OWNERDRAWFIXED when the draw
    // mode is not 0.
    virtual void PreSubclassWindow(std::uint32_t style, std::uint32_t exStyle = 0);
    // Runs the subclassing step with the template's styles, once; a control bound in place of a
    // template control does so by itself when it is first polished.
    void EnsureSubclassed();
    std::uint32_t GetStyle() const { return m_style; }

    // -1 (DefaultBkgnd) for the system button face. Redraws.
    void SetBkgndColor(platform::COLORREF color);
    platform::COLORREF GetBkgndColor() const { return m_crBack; }
    // 0 standard painting, 1 standard with owner-drawn tabs, 2 everything by this class. Another
    // value is a programming error: refused (false), nothing changes.
    bool EnableDraw(int mode);
    int GetDrawMode() const { return m_nDrawMode; }

    // The tabs.
    int InsertItem(int index, const QString& text, int image = -1);
    bool DeleteItem(int index);
    void DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    QString GetItemText(int index) const;
    int GetItemImage(int index) const;
    bool SetItemText(int index, const QString& text);
    // The selected tab, -1 for none.
    int GetCurSel() const { return m_nCurSel; }
    // Selects without notifying; returns the previous selection, or -1 for an invalid index.
    int SetCurSel(int index);
    // A tab's rectangle in client coordinates (before the selected tab is drawn larger).
    bool GetItemRect(int index, platform::CRect* rect) const;
    // The tab under a client point, or -1.
    int HitTest(platform::CPoint point) const;
    // larger false: a window rectangle in, its page area out; true: the other way round.
    void AdjustRect(bool larger, platform::CRect* rect) const;
    // The tab height (cy, 0: from the font) and, with TCS_FIXEDWIDTH, the width of every tab
    // (cx). Returns the previous size.
    platform::CSize SetItemSize(platform::CSize size);
    // The images a tab's image index picks; empty for none.
    void SetImageList(const QList<QPixmap>& images);
    const QList<QPixmap>& GetImageList() const { return m_images; }

    // Whether the next cursor request shows the hand (set by a move over a tab that can be
    // chosen, cleared by the request).
    bool IsHandPending() const { return m_bHandPending; }
    bool HasHandCursor() const { return m_hHandCursor.has_value(); }

protected:
    // The five drawing operations. The base versions of the first three are programming errors
    // (they draw nothing).
    virtual void PaintTab(TabDrawItem* record);
    virtual void PaintPageFrame(TabDrawItem* record);
    virtual void PaintTabEdges(TabDrawItem* record);
    virtual platform::COLORREF TabBackColor(bool selected) const;
    virtual platform::COLORREF TabTextColor(bool selected) const;

    // The font the tabs are sized for (the one their labels are drawn in).
    virtual QFont ItemFont() const { return font(); }
    // Colour depth of the display the control is on.
    virtual int DisplayBitsPerPixel() const;

    // The background colour, with the default resolved.
    platform::COLORREF BackgroundColor() const;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* e) override;

private:
    struct Item {
        QString text;
        int image = -1;
    };

    void EraseBackground(QPainter& painter);
    void PaintSelf(QPainter& painter);
    void PaintStandard(QPainter& painter, bool ownerDrawnTabs);
    // The selection a user makes: asks the parent, selects, reports. False when nothing changed.
    bool SelectByUser(int index);
    platform::LRESULT Notify(unsigned code);
    // Which tab is offered the hand cursor, and the cursor request that follows each move.
    void TrackHand(platform::CPoint point);
    void ApplyCursor();
    int ItemHeight() const;
    std::vector<platform::CRect> ItemRects() const;
    platform::CRect PageArea() const;

    platform::COLORREF m_crBack = DefaultBkgnd;
    int m_nDrawMode = 0;
    std::optional<QCursor> m_hHandCursor;
    bool m_bHandPending = false;

    std::uint32_t m_style = 0;
    platform::CSize m_itemSize;
    std::vector<Item> m_items;
    int m_nCurSel = -1;
    QList<QPixmap> m_images;
    bool m_bSubclassed = false;
};
