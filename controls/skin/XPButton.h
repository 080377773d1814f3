#pragma once
// CXPButton: a push button whose whole face is one bitmap, lettering included, chosen by the
// check state, hover and press, with two looks that override them (the disabled look, then the
// locked face). It takes the size of the face it draws. A chosen id of 0 keeps the last face.
// Disabled (SetDisabled, or its window disabled with its parent) it shows its disabled face, or
// where it has none its resting face dimmed (platform::dimmedFace), lettering kept.
//
// Reports: the click as WM_COMMAND / BN_CLICKED; with mouse-over reports on, one
// WM_CONTROL_MOUSEOVER (sent) when the pointer enters; with auto-repeat on,
// WM_XPBUTTON_REPEAT (posted, wParam the id, lParam the count from 1) every 80 ms while held.
// A new button is checked.
#include "controls/skin/Button.h"
#include "controls/skin/HandCursor.h"

#include <QCursor>
#include <QFont>
#include <QPointer>
#include <QString>

#include <optional>

class CXPButton : public CButton {
    Q_OBJECT

public:
    static constexpr unsigned RepeatTimer = 7;
    static constexpr unsigned RepeatPeriodMs = 80;
    enum class HoverSound { Beep, Wave };

    explicit CXPButton(QWidget* parent = nullptr);
    ~CXPButton() override;

    // The checked set (normal, hover, pressed), then the unchecked set. Draws the face.
    void SetBitmaps(int checkedNormal, int checkedHover, int checkedPressed, int normal, int hover,
                    int pressed);
    // Stores the check (non-zero: checked) and draws the face, also when unchanged.
    void SetCheck(int check);
    int GetCheck() const { return m_nCheck; }
    void EnableMouseMoveNotify(bool on) { m_bMouseNotify = on; }

    // The disabled look: draws the face, then disables (on) or enables (off) the window.
    void SetDisabled(bool on);
    bool GetDisabled() const { return m_bDisabled; }
    void SetDisabledBitmaps(int checked, int unchecked);
    // The locked face ignores hover and press.
    void SetFaceLock(bool on);
    bool GetFaceLock() const { return m_bFaceLock; }
    void SetFaceLockBitmaps(int checked, int unchecked);

    // Caption colours and font. The faces carry their lettering, so the button paints no
    // caption; these are kept for owners that read them.
    void SetTextColor(platform::COLORREF colour);
    void SetTextColor2(platform::COLORREF colour);
    void SetHoverTextColor(platform::COLORREF colour);
    platform::COLORREF GetTextColor() const { return m_crText; }
    platform::COLORREF GetTextColor2() const { return m_crText2; }
    platform::COLORREF GetHoverTextColor() const { return m_crHover; }
    const QFont& GetCaptionFont() const { return m_font; }

    // A label (borrowed) whose area is repainted after each face of a captioned button.
    void SetLinkedLabel(QWidget* label) { m_pLabel = label; }

    void EnableHoverSound(bool on) { m_bHoverSound = on; }
    bool IsHoverSoundEnabled() const { return m_bHoverSound; }
    // Mode 0: silent. An empty name beeps; any other plays the program's hover sound.
    void SetSound(int mode, const QString& name);

    void EnableAutoRepeat(bool on) { m_bAutoRepeat = on; }
    int GetRepeatCount() const { return m_nRepeat; }
    bool IsHover() const { return m_bHover; }
    bool IsPressed() const { return m_bPressed; }
    void SetHandCursor(bool on);

    // The face id the button shows (the last one drawn; 0 before the first).
    int GetShownBitmap() const { return m_nShownBitmap; }
    // The id the current state chooses (0: keep the shown face).
    int ChooseBitmap() const;

protected:
    void PreSubclassWindow() override;
    void DrawItem(const DRAWITEMSTRUCT& dis) override;
    void OnMouseLeave() override;
    void onTimer(unsigned id) override;
    // Sounds the hover sound. The program holds no sound of its own, so Wave plays nothing.
    virtual void PlayHoverSound(HoverSound sound);

    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct FaceSet {
        int normal = 0;
        int hover = 0;
        int pressed = 0;
    };
    void DrawFace();
    void UpdateCursor();
    // Disabled by SetDisabled or with its window.
    bool ShowsDisabled() const;
    // The disabled face of the check state (0: none).
    int DisabledFace() const;

    platform::COLORREF m_crText = platform::RGB(0, 0, 0);
    platform::COLORREF m_crText2 = platform::RGB(255, 0, 0);
    platform::COLORREF m_crHover = platform::RGB(255, 0, 0);
    FaceSet m_unchecked;
    FaceSet m_checked;
    int m_nDisabledChecked = 0;
    int m_nDisabledUnchecked = 0;
    int m_nLockUnchecked = 0;
    int m_nLockChecked = 0;
    bool m_bHoverSound = false;
    int m_nCheck = 1;
    bool m_bFaceLock = false;
    QFont m_font;
    std::optional<QCursor> m_hCursor;
    bool m_bHandCursor = true;
    QString m_strCaption;
    bool m_bUseCaption = false;
    bool m_bHover = false;
    bool m_bPressed = false;
    QString m_strSound;
    int m_nSoundMode = 0;
    bool m_bDisabled = false;
    bool m_bAutoRepeat = false;
    QPointer<QWidget> m_pLabel;
    int m_nRepeat = 0;
    bool m_bMouseNotify = false;
    std::optional<QPoint> m_lastMouse;
    int m_nShownBitmap = 0;
};
