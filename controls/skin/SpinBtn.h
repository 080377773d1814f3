#pragma once
// The step button: the skinned face of a numeric edit (CNumEdit) in display mode. It covers the
// edit, paints one of four bitmaps of the edit's skin with the edit's value text on top, and
// while the mouse is held on the arrow at its left or right end steps the numeric spin bound to
// the edit (CNumSpin::StepBy) down or up, every 100 ms.
//
// The edit owns it (CNumEdit::CreateOverlay) and drives it through CNumEditOverlay: it shows the
// button while read-only, copies its text into the button's window text and presses the button
// (SetPressed) while it has the focus read-only. Only a pressed (active) button lights its arrows
// and steps. A left press on the button takes the focus, then posts WM_LBUTTONDOWN to the edit,
// which takes the focus back and presses the button again; the next mouse move lights the arrow
// under the mouse, and the repeat starts as the mouse rests on it.
//
// Faces: 0 idle, 1 down arrow lit, 2 active, 3 up arrow lit (SetBitmaps in that order). The
// arrow zones are the first and last 1/5.5 of the width at SetBitmaps. Disabled without a
// disabled face it shows its idle face and text dimmed (platform::dimmedFace).
#include "controls/skin/Button.h"
#include "controls/value/GestureCut.h"
#include "controls/value/NumEditOverlay.h"
#include "controls/value/NumSpin.h"

#include <QCursor>
#include <QPointer>

#include <array>
#include <optional>

class QFont;

class CSpinBtn : public CButton, public CNumEditOverlay {
    Q_OBJECT

public:
    // How the button draws, decided from its button type at subclassing.
    enum Kind { KindOwnDrawing = 0, KindStandard = 2, KindRadio = 4 };
    enum Face { FaceIdle = 0, FaceDownLit = 1, FaceActive = 2, FaceUpLit = 3 };

    static constexpr unsigned kRepeatTimerId = 2;
    static constexpr int kRepeatPeriodMs = 100;
    static constexpr platform::COLORREF kTextColor = platform::RGB(255, 255, 255);
    static constexpr platform::COLORREF kDisabledTextColor = platform::RGB(155, 155, 155);

    explicit CSpinBtn(QWidget* parent = nullptr);
    ~CSpinBtn() override;

    // The overlay operations the numeric edit uses.
    platform::Window* OverlayWindow() override { return this; }
    bool Create(const QString& caption, std::uint32_t style, const platform::CRect& rect,
                platform::Window* parent, unsigned id) override;
    // TRUE: active, face 2; FALSE: inactive, face 0. Repaints.
    void SetPressed(bool pressed) override;
    void SetBuddy(int id, CNumSpin* spin) override;

    // The four face bitmaps (idle, down lit, active, up lit). The button takes the idle face's
    // size and the arrow zones are computed from it.
    void SetBitmaps(int idle, int downLit, int active, int upLit);
    void SetDisabledBitmap(int id) { m_nDisabledBitmap = id; }

    int GetKind() const { return m_nKind; }
    int GetFaceState() const { return m_nState; }
    bool IsActive() const { return m_bActive; }
    bool IsHeld() const { return m_bHeld; }
    bool HasFocusFlag() const { return m_bFocus; }
    CNumSpin* GetBuddySpin() const { return m_pBuddy.data(); }
    int GetBuddyId() const { return m_nBuddyId; }
    const platform::CRect& DownZone() const { return m_rcDown; }
    const platform::CRect& MiddleZone() const { return m_rcMiddle; }
    const platform::CRect& UpZone() const { return m_rcUp; }
    // The bitmap of the last paint (0 when the face was filled).
    int ShownBitmap() const { return m_nShownBitmap; }

protected:
    void PreSubclassWindow() override;
    void DrawItem(const DRAWITEMSTRUCT& dis) override;
    void OnMouseLeave() override;
    void OnMouseHover() override;
    // What a full wheel notch up or down would do: nothing, the wheel never steps.
    virtual void OnWheelStepUp() {}
    virtual void OnWheelStepDown() {}

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void onTimer(unsigned id) override;

private:
    // Records the face shown and gives the button its size: the rectangle to draw in.
    platform::CRect TakeFaceSize(int bitmap, const platform::CRect& item);
    // The face (the button colour for id 0) and the text over it.
    void DrawLook(QPainter& painter, const platform::CRect& client, int bitmap, bool disabled);
    // One step of the bound spin by the lit arrow; nothing while inactive or off the arrows.
    void StepBuddy();
    void StepBuddyAs(bool active, int face);
    // The face of an active button for a point: the zone under it (none outside the zones).
    void FaceFromPoint(const QPoint& at);
    // Asks for a hover notice once the mouse has rested for ms milliseconds.
    void TrackHover(int ms);
    void StopRepeat();
    void SetFace(int face);

    int m_nKind = KindOwnDrawing;
    std::array<int, 4> m_nBitmaps{0, 0, 0, 0};
    int m_nDisabledBitmap = 0;
    platform::COLORREF m_crText = kTextColor;
    const QFont* m_pTextFont = nullptr;  // borrowed; none: the button's own font
    platform::COLORREF m_crDisabledText = kDisabledTextColor;
    bool m_bFocus = false;   // set by a press, cleared by losing the focus; gates the wheel
    bool m_bActive = false;  // set and cleared only by SetPressed
    bool m_bHeld = false;    // the left button went down here and has not come up or left
    CGestureCut m_cut;
    std::optional<QCursor> m_hCursor;
    bool m_bUseHandCursor = false;  // nothing sets it: the button shows the arrow
    int m_nRepeatPeriod = kRepeatPeriodMs;
    platform::CRect m_rcDown;
    platform::CRect m_rcMiddle;
    platform::CRect m_rcUp;
    int m_nState = FaceIdle;
    int m_nBuddyId = 0;
    QPointer<CNumSpin> m_pBuddy;
    bool m_bBound = false;
    short m_nWheelAccum = 0;
    int m_nShownBitmap = 0;
    bool m_bActiveBeforePress = false;
    int m_nStateBeforePress = FaceIdle;
};
