#pragma once
// The popup of a drop-list selector (CComBoxBtn) or drop-down button (CDropBtn): a frameless
// topmost window that holds one CDropList filling it. It is a Qt popup: while it is shown its list
// has the keyboard, and a press anywhere outside it closes it, as a list that loses the focus hides
// its popup. A press on the owner itself goes to the owner, which closes the popup then (the press
// would take the focus from the list).
//
// A user's choice in the list (a click, or a selection changed with the keyboard) hides the popup.
// When the pointer is over the popup at that moment, WM_DROPLIST_SELECT is sent to the owner with
// the chosen index in wParam and 0 in lParam; otherwise (a key pressed while the mouse is
// elsewhere) the remembered index is selected again and nothing is reported. A heading cannot be
// chosen: the popup stays open.
#include "platform/Window.h"

#include <QPointer>
#include <QRect>

class CDropList;

class CDropWnd : public platform::Window {
    Q_OBJECT

public:
    // owner: the window that receives WM_DROPLIST_SELECT; the popup closes with it. Call Create
    // before use.
    explicit CDropWnd(QWidget* owner);
    ~CDropWnd() override;

    // Makes the list (control id 1825) and remembers the owner. false when there is no owner.
    // The id is kept only.
    bool Create(platform::Window* owner, int id);

    CDropList* GetList() const { return m_pList; }
    platform::Window* GetOwner() const { return m_pOwner; }

    // The status of the last show or hide: 0 when it was made by a call, non-zero when the system
    // showed or hid the popup on behalf of another window.
    int GetShowStatus() const { return m_nShowStatus; }
    bool IsShown() const { return isVisible(); }
    // Hides the popup (a call: the show status becomes 0).
    void HidePopup();
    // Places the popup (screen coordinates) and shows it (a call).
    void ShowAt(const QRect& screenRect);

protected:
    bool onCommandFromList(unsigned code);
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void choose();

    QPointer<platform::Window> m_pOwner;
    CDropList* m_pList = nullptr;
    int m_nId = 0;
    int m_nShowStatus = 0;
};
