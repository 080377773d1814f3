#pragma once
// The modal loops that wait for the user: dialogs run with Dialog::doModal, Qt's own dialogs
// (file choosers, print dialogs) run with execModal, pop-up menus run with execPopup and drags
// run with execDrag. Each registers itself for as long as its loop runs, innermost last.
//
// A program that must end while some of them run (its exit button, the system closing its main
// window, a desktop session that ends) ends them all at once: endAll ends every registered loop,
// innermost first, and closes whatever Qt itself shows over them (a file chooser's "replace the
// file?" question, a pop-up opened by a Qt widget), then refuses every further loop until allow
// (a program on its way out never allows them again; tests do, between programs): a loop asked
// for meanwhile returns at once as cancelled, showing nothing. The program goes on once depth()
// is 0, that is once every loop has returned to the code that ran it, so that none of that code
// finds its windows gone.
//
// User-interface thread only.
#include <QPoint>
#include <Qt>

#include <cstdint>
#include <functional>

class QAction;
class QDialog;
class QDrag;
class QMenu;
class QObject;

namespace platform {

class ModalLoops {
public:
    // One running loop, registered from construction to destruction. `end` ends the loop with a
    // code (a dialog's end code); it is not called once `owner` has been destroyed.
    class Scope {
    public:
        Scope(QObject* owner, std::function<void(int code)> end);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::uint64_t id_;
    };

    // The number of loops still running.
    static int depth();
    // Ends every running loop with code and closes Qt's own modal windows and pop-ups; refuses
    // further loops (with code) until allow. Safe to call again while loops unwind.
    static void endAll(int code);
    static void allow();
    // Whether loops are refused, and the code a refused dialog returns.
    static bool refused();
    static int refusedCode();
};

// Qt's dialog run as one of the loops. QDialog::Rejected at once, showing nothing, while loops
// are refused; the dialog is rejected when they are all ended.
int execModal(QDialog& dialog);

// A pop-up menu run as one of the loops at the screen point: the action chosen, or null (closed
// without a choice, or at once while loops are refused).
QAction* execPopup(QMenu& menu, const QPoint& at);

// A drag run as one of the loops: the drop action, Qt::IgnoreAction when it was cancelled (also at
// once while loops are refused).
Qt::DropAction execDrag(QDrag& drag, Qt::DropActions supported, Qt::DropAction defaultAction);

}  // namespace platform
