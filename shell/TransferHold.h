#pragma once
// While a bulk transfer runs (the read-back after a connect or a reconnect, a recall, a store, a
// preset file's memories, the factory reset) the transfer owns the program's windows: the editor's
// data is being replaced or written out as a whole, and a store, recall, load or edit made
// meanwhile would be half applied or undone by what the transfer brings. So every window the
// program had up when the transfer began takes no input from the user until it ends: the main
// window, the memory dialog and its name box, the settings, level-and-delay, mixer and link
// dialogs alike, whichever were open. A click on one of them brings the progress window forward
// instead, which says what is going on; nothing of it reaches the window (not even the focus,
// which a press would otherwise move before any widget sees it), and a key or a shortcut goes
// nowhere. A gesture under way in a window it takes (a drag, an arrow held down) ends where it
// stands as the hold begins, since its release would be eaten (controls/value/GestureCut.h).
//
// Windows shown after the hold began keep their input: the user could not have opened them (the
// program put them up, as a message box). A message box keeps its input in any case: a box must
// be answerable, and what an answer would store or recall is refused while a transfer runs.
//
// Who may touch it: the progress window (CDisplayDlg) owns the one hold and is the only caller of
// Begin and End (it begins the hold when it shows for a transfer and ends it when it hides, and
// when it steps aside because nothing has come from the processor for the link's reply time; the
// windows take input again as soon as the transfer is over, even if it has not hidden yet). Anyone
// on the user-interface thread may ask IsHolding and Begun; the store and recall paths ask Begun,
// to refuse what arrives anyway (a store whose name box was open when a transfer began).
//
// User-interface thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class CTransferHold : public QObject {
public:
    // exempt: the window that shows the transfer (never held). running: whether the transfer
    // still runs; the window that shows it may stay a moment after it has ended (it hides at its
    // next tick), and from the end on the windows take input again.
    CTransferHold(QWidget* exempt, std::function<bool()> running);
    ~CTransferHold() override;
    CTransferHold(const CTransferHold&) = delete;
    CTransferHold& operator=(const CTransferHold&) = delete;

    // Holds every visible window of the program but the exempt one. Begun again while holding,
    // it takes in the windows that have come up since (and counts as another transfer).
    void Begin();
    // Lets every window take input again.
    void End();

    bool IsHolding() const { return m_holding && (!m_running || m_running()); }
    // How many holds have begun since the program started: a path that waits for the user (a name
    // box) compares it before and after to learn whether a transfer came in between.
    unsigned Begun() const { return m_begun; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the event's receiver (a widget, or the window system's window of one) belongs to a
    // held window.
    bool IsHeld(QObject* watched) const;

    QPointer<QWidget> m_exempt;
    std::function<bool()> m_running;
    std::vector<QPointer<QWidget>> m_held;
    bool m_holding = false;
    unsigned m_begun = 0;
};
