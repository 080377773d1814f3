#pragma once
// CButton: the plain button that the skinned buttons build on. It gives a platform::Window the
// behaviour of the system's button control: a style word (button type, alignment, WS_GROUP), a
// window text, the pushed state while the left button or the space bar holds it, the click
// notification to the parent (WM_COMMAND, BN_CLICKED), the check of framework-drawn check boxes
// and radio buttons, the BM_ messages, and painting either by the owner (DrawItem, for the
// owner-drawn types) or in the theme's standard look.
//
// Subclassing: a button bound to a dialog template (Dialog::bind) takes the template's style the
// first time it is polished, shown or painted, and runs PreSubclassWindow once; a button made in
// code gets its style from Create. Skinned buttons decide there whether they draw themselves.
//
// Pointer tracking in the system's terms: a subclass asks for a leave notice (TrackMouseLeave) or
// a hover notice (TrackMouseHover) from its mouse-move handler and gets OnMouseLeave or
// OnMouseHover. While the left button is held the button keeps the mouse; a move outside then
// delivers the pending leave notice and only moves the pushed state, as the system's buttons do.
//
// Focus: a click focuses the button before its press handler runs, and the Tab key reaches it
// when its style has WS_TABSTOP. A subclass that must take the focus itself, after its press
// handler has noted its state, sets Qt::NoFocus in its constructor; the style then decides only
// whether Tab reaches it.
#include "platform/DialogItem.h"
#include "platform/Gdi.h"
#include "platform/Resources.h"
#include "platform/Window.h"

#include <QPointer>

#include <cstdint>
#include <vector>

class QPainter;

// Button messages and their values.
inline constexpr unsigned BM_GETCHECK = 0x00F0;
inline constexpr unsigned BM_SETCHECK = 0x00F1;
inline constexpr unsigned BM_GETSTATE = 0x00F2;
inline constexpr unsigned BM_SETSTATE = 0x00F3;
inline constexpr unsigned BM_CLICK = 0x00F5;

// Check and state values of BM_GETCHECK and BM_GETSTATE.
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr unsigned BST_PUSHED = 0x4;
inline constexpr unsigned BST_FOCUS = 0x8;

// Button notification codes (the high word of WM_COMMAND); BN_CLICKED is platform's.
inline constexpr unsigned BN_DOUBLECLICKED = 5;

// Item states of an owner-draw record.
inline constexpr unsigned ODS_SELECTED = 0x1;
inline constexpr unsigned ODS_DISABLED = 0x4;
inline constexpr unsigned ODS_CHECKED = 0x8;
inline constexpr unsigned ODS_FOCUS = 0x10;
inline constexpr unsigned ODA_DRAWENTIRE = 0x1;
inline constexpr unsigned ODT_BUTTON = 4;

// What an owner-drawn button is asked to draw: the painter (the device context), the item
// rectangle (the client area) and the item state (ODS_ bits).
struct DRAWITEMSTRUCT {
    unsigned CtlType = ODT_BUTTON;
    unsigned CtlID = 0;
    unsigned itemAction = ODA_DRAWENTIRE;
    unsigned itemState = 0;
    QPainter* hDC = nullptr;
    platform::CRect rcItem;
};

class CButton : public platform::Window {
    Q_OBJECT

public:
    // Show commands of ShowWindow.
    enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5 };

    explicit CButton(QWidget* parent = nullptr);
    ~CButton() override;

    // Makes the button in code, as a template would: parent, position and size in pixels,
    // control id, caption and style (WS_VISIBLE shows it, WS_DISABLED disables it). The
    // subclassing step runs at once. Returns false without a parent.
    bool Create(const QString& caption, std::uint32_t style, const QRect& rect, QWidget* parent,
                int id);

    std::uint32_t GetStyle() const { return m_style; }
    // Removes the bits, then adds the others, and repaints.
    void ModifyStyle(std::uint32_t remove, std::uint32_t add);
    unsigned GetButtonType() const { return m_style & platform::BS_TYPEMASK; }
    // Whether the type asks the owner to draw (DrawItem) rather than the standard look.
    bool IsOwnerDraw() const;

    QString GetWindowText() const { return windowTitle(); }
    void SetWindowText(const QString& text) { setWindowTitle(text); }
    int GetDlgCtrlID() const { return ctrlId(); }

    // BM_GETSTATE: BST_PUSHED while held, BST_FOCUS with the focus, the check in the low bits.
    unsigned GetState() const;
    // BM_SETSTATE: the pushed look on or off.
    void SetState(bool pushed);
    // The standard check of framework-drawn check boxes and radio buttons (BM_GETCHECK and
    // BM_SETCHECK). Skinned buttons keep their own check and hide these.
    int GetCheck() const { return m_stdCheck; }
    void SetCheck(int check);
    // BM_CLICK: a click as the user makes it; nothing while disabled.
    void Click();

    // The resources the button loads its faces from (borrowed); the program's own by default.
    void SetResources(const platform::Resources* res) { m_res = res; }
    const platform::Resources& Res() const;

    // Runs the subclassing step now, when it has not run yet.
    void EnsureSubclassed();
    bool IsSubclassed() const { return m_subclassed; }

    // Whether the left button, pressed on this button, is still held (the mouse capture).
    bool HasCapture() const { return m_captured; }

protected:
    // Once, when the button takes its style. The default does nothing.
    virtual void PreSubclassWindow();
    // Owner drawing of the owner-drawn types. The framework's own draws nothing.
    virtual void DrawItem(const DRAWITEMSTRUCT& dis);
    // Before a mouse press, double click or key is handled: return true to consume it.
    virtual bool PreTranslateMessage(QEvent* event);
    // The notices asked for with TrackMouseLeave / TrackMouseHover.
    virtual void OnMouseLeave() {}
    virtual void OnMouseHover() {}

    // TrackMouseEvent: a leave notice when the pointer next leaves the button (once), a hover
    // notice after the current mouse move (once).
    void TrackMouseLeave() { m_leaveTracked = true; }
    void TrackMouseHover() { m_hoverTracked = true; }
    // Cancels a pending leave notice; false when none was pending.
    bool CancelMouseLeave();
    bool IsLeaveTracked() const { return m_leaveTracked; }

    // The parent's window area under the button repainted (with erasing).
    void RefreshParentArea();

    // Default handling of the mouse and keys (the system's button): pushed state, capture and
    // the click notification. Subclasses call these from their overrides.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;

    // The standard look of a framework-drawn button (push button, check box, radio button).
    void DrawStandard(QPainter& painter);

private:
    void SetPushed(bool pushed);
    // Tab reaches the button with WS_TABSTOP; the click part of the focus policy is kept.
    void ApplyTabStop();
    // What a completed click does before it is reported: automatic check boxes toggle,
    // automatic radio buttons check themselves and clear the rest of their group.
    void AutoCheck();

    std::uint32_t m_style = 0;
    bool m_styleGiven = false;
    bool m_subclassed = false;
    bool m_pushed = false;
    bool m_captured = false;
    bool m_spaceHeld = false;
    int m_stdCheck = BST_UNCHECKED;
    bool m_leaveTracked = false;
    bool m_hoverTracked = false;
    const platform::Resources* m_res = nullptr;
};

// The style word of any control: a CButton's own, a plain dialog item's, or the template's.
std::uint32_t ControlStyle(const QWidget* control);

// The controls of a control's dialog group, in the dialog's order, starting with the control
// itself and wrapping round to the one before it (GetNextDlgGroupItem). A group starts at a
// control with WS_GROUP and runs to the next one. Siblings of a dialog come in template order.
std::vector<platform::Window*> DialogGroup(platform::Window* control);
