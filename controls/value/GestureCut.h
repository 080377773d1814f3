#pragma once
// A press that a control follows until its release (a drag, an arrow held down, a held key)
// loses its release when something takes the input away first: the control disabled (itself or a
// window above it), hidden, its window blocked by a modal one (a box the program raises by
// itself), or a bulk transfer holding its window (shell/TransferHold.h). Qt delivers the release
// to nobody then, so a control that waited for it would go on following the pointer, or
// stepping, with no hand on it.
//
// A control that tracks a press asks Cuts for each event it receives (in its event()): on a cut
// it ends the gesture where it stands, reports the value reached once as its release would, and
// takes nothing more of it. Two more signs of a lost release: a move that arrives during a drag
// with the button no longer held (ButtonGone) ends the drag without moving; and a key held across
// a cut does not go on acting by its repeats (KeyActs) until it is pressed afresh.
//
// User-interface thread only.
#include <QEvent>

class QKeyEvent;
class QMouseEvent;
class QWidget;

class CGestureCut {
public:
    // The event a transfer hold sends to the widgets of a window it takes.
    static QEvent::Type EventType();
    // Sends it to the window and every widget in it.
    static void CutWindow(QWidget* window);

    // Whether e, delivered to w, cuts a gesture of w. Any cut also stops the repeats of a key
    // pressed before it.
    bool Cuts(const QWidget* w, const QEvent* e);
    // Whether a key press may act: a fresh press always (and the stop is over), a repeat only when
    // no cut came since the press.
    bool KeyActs(const QKeyEvent* e);
    // A move during a drag without the left button: the release went elsewhere.
    static bool ButtonGone(const QMouseEvent* e);

private:
    bool m_keyStopped = false;
};
