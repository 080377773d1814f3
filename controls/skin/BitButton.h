#pragma once
// CBitButton: the push button of the skin. Its face is a bitmap chosen by state (normal, hover,
// pressed, disabled), with a second set shown while the button is checked, and a caption (the
// window text) drawn over it in a colour chosen by the same state. A disabled button given no
// disabled face shows its resting face and caption dimmed (platform::dimmedFace); one whose
// disabled face only says that the button itself is switched off (SetDisabledFaceOwnOnly) shows
// that face only then, and the dimmed resting look while a window above it is disabled (a
// transfer's hold taking the window). The button takes the size of the face it draws. Clicks reach
// the parent as WM_COMMAND / BN_CLICKED; a click does not change the check, the owner does. A few
// control ids report more (see ControlMessages.h):
//  - 2830 posts WM_BITBUTTON_MOUSE: 516 on a right press, 515 on a double click, 513 about
//    210 ms after a left press that no double click followed;
//  - 2819-2824 post WM_BITBUTTON_RCLICK (516, id) on a right press while MemoryDialogOpen is 1.
// With mouse-over reports on, every move to a new point sends WM_CONTROL_MOUSEOVER.
//
// Partner buttons (SetLinkedButtons) light up with this one while it is unchecked.
//
// Subclassing decides how the button draws: a template check box (the two low type bits set)
// keeps the framework's look, an automatic radio button too; every other type becomes owner-drawn
// and shows the bitmaps.
#include "controls/skin/Button.h"
#include "controls/skin/HandCursor.h"
#include "controls/skin/MemoryDialogFlag.h"

#include <QCursor>
#include <QFont>
#include <QPointer>

#include <optional>

class CBitButton : public CButton {
    Q_OBJECT

public:
    // Draw modes chosen at subclassing.
    enum DrawMode { DrawOwn = 0, DrawFramework = 2, DrawNothing = 4 };
    // The timer of button 2830's single-press report.
    static constexpr unsigned PressReportTimer = 501;
    static constexpr unsigned PressReportDelayMs = 200;
    static constexpr int MousePanelButtonId = 2830;
    static constexpr int FirstMemoryButtonId = 2819;
    static constexpr int LastMemoryButtonId = 2824;
    // A caption of several lines keeps this far from the face's edges (its corners are rounded)
    // and is written no smaller than kMinCaptionPixels to get there.
    static constexpr int kCaptionMarginX = 5;
    static constexpr int kCaptionMarginY = 2;
    static constexpr int kMinCaptionPixels = 7;

    explicit CBitButton(QWidget* parent = nullptr);
    ~CBitButton() override;

    // Faces: normal, hover and pressed, then the same three while checked (0: the unchecked
    // set's id of the same state). Redraws.
    void SetBitmaps(int normal, int hover, int pressed, int altNormal = 0, int altHover = 0,
                    int altPressed = 0);
    // One face for all three checked states. Redraws.
    void SetAltBitmap(int id);
    // Faces while disabled, unchecked and checked. Redraws.
    void SetDisabledBitmaps(int unchecked, int checked);
    // The disabled faces only while the button itself is disabled (setEnabled(false) on it): a
    // button disabled through its window, which is the window held, not the button off, draws its
    // resting look dimmed, caption and all, as the other faces of a held window do.
    void SetDisabledFaceOwnOnly(bool on) { m_bDisabledFaceOwnOnly = on; }
    // Faces when not hovering while the selected flag is set, unchecked and checked.
    void SetSelectedBitmaps(int normal, int alt);
    void SetSelected(bool selected);

    // Caption colours (COLORREF) of the normal and the checked set: normal, hover, pressed.
    void SetTextColors(platform::COLORREF normal, platform::COLORREF hover,
                       platform::COLORREF pressed, platform::COLORREF altNormal,
                       platform::COLORREF altHover, platform::COLORREF altPressed);
    void SetDisabledTextColor(platform::COLORREF colour) { m_crDisabled = colour; }
    // Caption fonts (borrowed; null: the window's font), as the colours.
    void SetFonts(const QFont* normal, const QFont* hover, const QFont* pressed,
                  const QFont* altNormal, const QFont* altHover, const QFont* altPressed);
    void SetDisabledFont(const QFont* font) { m_pDisabledFont = font; }
    // DT_ bits of the disabled caption (DT_CENTER at first); vertically centred on one line.
    void SetDisabledTextFormat(unsigned format) { m_nDisabledFormat = format; }
    // Left indent of the disabled caption, in pixels.
    void SetTextIndent(int pixels) { m_nTextIndent = pixels; }
    // Centres the disabled caption on one line, ignoring format and indent.
    void SetCenteredDisabledText(bool on) { m_bCenterDisabled = on; }

    // Checked shows the second set; any non-zero value counts. Unchecking clears the partners'
    // hover. Redraws.
    void SetCheck(int check);
    int GetCheck() const { return m_nCheck; }

    // A caption of several lines, drawn white as a block centred in the button, smaller where it
    // would not fit the face otherwise. The second value is kept only.
    void SetMultiLineText(bool on, int format = 4);
    void EnableMouseMoveNotify(bool on) { m_bMouseNotify = on; }

    // Partners show this button's hover while it is unchecked (borrowed; null for none).
    void SetLinkedButtons(CBitButton* first, CBitButton* second);
    void SetHover(bool hover);
    bool IsHover() const { return m_bHover; }
    bool IsPressed() const { return m_bPressed; }

    void SetTag(int tag) { m_nTag = tag; }
    int GetTag() const { return m_nTag; }

    // Shows (SW_SHOW) or hides (SW_HIDE) the button. Hiding forgets the partners and drops the
    // hover and pressed looks.
    virtual void ShowWindow(int nCmdShow);
    void ShowButton(int nCmdShow) { ShowWindow(nCmdShow); }

    // The hand cursor over the button (on at first); the arrow when off or not loaded.
    void SetUseHandCursor(bool on);
    bool HasHandCursor() const { return m_hCursor.has_value(); }

    int GetDrawMode() const { return m_nDrawMode; }
    // The face id the last draw used (0: none).
    int GetShownBitmap() const { return m_nShownBitmap; }

protected:
    void PreSubclassWindow() override;
    bool PreTranslateMessage(QEvent* event) override;
    void DrawItem(const DRAWITEMSTRUCT& dis) override;
    void OnMouseLeave() override;
    void onTimer(unsigned id) override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct StateSet {
        int bitmap[4] = {0, 0, 0, 0};  // normal, hover, pressed, selected
        platform::COLORREF colour[3] = {0, 0, 0};
        const QFont* font[3] = {nullptr, nullptr, nullptr};
    };
    void DrawButton(const DRAWITEMSTRUCT& dis);
    // Records the face id shown and gives the button the size of that face: the rectangle to
    // draw in (the item's where the resources hold no such image).
    platform::CRect TakeFaceSize(int bitmap, const platform::CRect& item);
    // The face (the button colour for id 0) and the caption over it.
    void DrawLook(QPainter& painter, const platform::CRect& client, int bitmap, bool disabled,
                  const QFont* font, platform::COLORREF colour);
    // The caption font, or a smaller size of it that keeps every line of `text` inside the face
    // (clear of its rounded edges); no smaller than kMinCaptionPixels.
    static QFont FitCaptionFont(const QFont& font, const QString& text, const QRect& face);
    void DrawCaption(QPainter& painter, const platform::CRect& client, bool disabled,
                     const QFont* font, platform::COLORREF colour);
    void SetPartnersHover(bool hover);
    void UpdateCursor();

    int m_nDrawMode = DrawOwn;
    const DRAWITEMSTRUCT* m_pDrawItem = nullptr;
    StateSet m_normal;
    int m_nCheck = 0;
    QPointer<platform::Window> m_reportWnd;
    StateSet m_alt;
    const QFont* m_pDisabledFont = nullptr;
    int m_nDisabledUnchecked = 0;
    int m_nDisabledChecked = 0;
    platform::COLORREF m_crDisabled = platform::RGB(0, 0, 0);
    unsigned m_nDisabledFormat = platform::DT_CENTER;
    bool m_bHover = false;
    bool m_bSelected = false;
    bool m_bPressed = false;
    unsigned m_nAlign = platform::DT_CENTER;
    bool m_bMultiLine = false;
    int m_nMultiLineFormat = 4;
    std::optional<QCursor> m_hCursor;
    bool m_bUseHandCursor = true;
    bool m_bCenterDisabled = false;
    bool m_bDisabledFaceOwnOnly = false;
    int m_nTextIndent = 0;
    int m_nTag = -1;
    bool m_bMouseNotify = false;
    QPoint m_lastMouse{0, 0};
    QPointer<CBitButton> m_partner[2];
    int m_nShownBitmap = 0;
};
