#pragma once
// The drop-down button: a second drop-list button of the control library, painted with brushes
// rather than bitmaps: a flat rectangle with a thin black border, the caption at the left and a
// small filled down triangle at the right, in another colour while the mouse is over it. A press
// opens the same popup list as the drop-list selector (CDropWnd with its CDropList), always right
// under the button; a click on an entry closes it, makes the entry the caption (unless switched
// off) and posts WM_DROPLIST_SELECT (wParam the notification id, lParam the index) to the parent.
//
// The button must have the owner-draw style (BS_OWNERDRAW) before Setup; it does not switch the
// style itself. Entries are added through the list (GetDropList).
#include "controls/skin/Button.h"
#include "platform/Gdi.h"

#include <QFont>
#include <QPointer>
#include <QRect>

class CDropWnd;
class CDropList;

class CDropBtn : public CButton {
    Q_OBJECT

public:
    static constexpr int MaxListHeight = 100;
    static constexpr int OwnFontHeight = 15;
    static constexpr platform::COLORREF Default = static_cast<platform::COLORREF>(-1);

    explicit CDropBtn(QWidget* parent = nullptr);
    ~CDropBtn() override;

    // Colours: crNormal Default gives the default pair of faces (crHover is then ignored);
    // crArrow Default gives green; crSecond Default gives black. Without a font the button makes
    // its own (Arial, 15-pixel cell). The caption and rectangle are not used. Makes the popup
    // (its id nNotifyID + 1); false when that fails.
    bool Setup(const QString& caption, const QRect& rect, platform::Window* pParent, int nNotifyID,
               platform::COLORREF crNormal = Default, platform::COLORREF crHover = Default,
               platform::COLORREF crArrow = Default, platform::COLORREF crSecond = Default,
               const QFont* pFont = nullptr);

    // Whether a choice becomes the caption (on by default).
    void SetUpdateCaption(bool bUpdate) { m_bUpdateCaption = bUpdate; }
    bool GetHover() const { return m_bHover; }
    void ShowDropList();
    CDropWnd* GetDropWnd() const { return m_pDropWnd; }
    CDropList* GetDropList() const;
    QRect GetDropRect() const { return m_rcDrop.toQRect(); }
    platform::COLORREF GetNormalColor() const { return m_crNormal; }
    platform::COLORREF GetHoverColor() const { return m_crHover; }
    platform::COLORREF GetArrowColor() const { return m_crArrow; }

protected:
    void DrawItem(const DRAWITEMSTRUCT& dis) override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RepaintNow();

    int m_nListWidth = 0;
    int m_nMaxListHeight = MaxListHeight;
    int m_nNotifyID = 0;
    bool m_bOwnFont = false;
    bool m_bUpdateCaption = true;
    bool m_bHover = false;
    QPointer<platform::Window> m_pParent;
    platform::CRect m_rcClient;
    platform::CRect m_rcDrop;
    platform::COLORREF m_crNormal = platform::RGB(255, 217, 205);
    platform::COLORREF m_crHover = platform::RGB(233, 229, 255);
    platform::COLORREF m_crArrow = platform::RGB(0, 255, 0);
    platform::COLORREF m_crSecond = platform::RGB(0, 0, 0);
    QFont m_ownFont;
    const QFont* m_pFont = nullptr;
    CDropWnd* m_pDropWnd = nullptr;
};
