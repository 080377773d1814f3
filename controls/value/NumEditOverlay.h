#pragma once
// What a numeric edit asks of its overlay: the step button (controls/skin/SpinBtn) that covers
// a read-only edit with the edit's skin and its value text, and whose arrow zones step the spin
// bound to the edit.
//
// The edit lives below the skin controls, so it knows the button only through this interface,
// which the button implements beside its window class
//
//     class CSpinBtn : public CButton, public CNumEditOverlay { ... };
//
// (OverlayWindow returns the button itself). The panel makes the button and hands it over:
//
//     edit.CreateOverlay(4016, std::make_unique<CSpinBtn>());
//     edit.SetStepSpin(4016, &spin);               // SetBuddy on the button
//     static_cast<CSpinBtn*>(edit.Overlay())->SetBitmaps(804, 805, 806, 807);
//
// The edit then creates it as its own child window (Create), hides it at once, gives it its font,
// shows it while the edit is read-only, copies its display text into the button's window text
// (QWidget::windowTitle) whenever it redraws its text, and presses it (SetPressed) while it has
// the focus read-only. The button posts WM_LBUTTONDOWN (0, 0) to the edit after each left press
// so that the edit takes the focus back. The edit owns the button: once created it is a child
// window of the edit and is destroyed with it.
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QString>

#include <cstdint>

class CNumSpin;

class CNumEditOverlay {
public:
    virtual ~CNumEditOverlay() = default;

    // The button's window (the object itself, seen as a window).
    virtual platform::Window* OverlayWindow() = 0;
    // Creates the button window: caption (window text), button style bits (BS_*, WS_VISIBLE),
    // rectangle in the parent's client coordinates, parent window and control id. False when it
    // cannot be created (a null parent).
    virtual bool Create(const QString& caption, std::uint32_t style, const platform::CRect& rect,
                        platform::Window* parent, unsigned id) = 0;
    // The pressed look: on while the read-only edit has the focus.
    virtual void SetPressed(bool pressed) = 0;
    // The spin that the button's arrow zones step, with the id the panel gave it.
    virtual void SetBuddy(int id, CNumSpin* spin) = 0;
};
