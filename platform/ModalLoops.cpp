/*
 * Keeps one process-wide list of the modal loops now running, so that they can all be ended from
 * outside. The exec functions test the refusal flag, register a Scope and then block inside Qt's
 * exec; the Scope's destructor drops the entry once that returns. endAll only asks the loops to
 * end and removes no entry itself, so the depth falls as the blocked calls return.
 */
#include "platform/ModalLoops.h"

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

struct Loop {
    std::uint64_t id;
    QPointer<QObject> owner;
    std::function<void(int)> end;
};

struct State {
    std::vector<Loop> loops;  // innermost last
    std::uint64_t nextId = 1;
    bool refused = false;
    int refusedCode = 0;
};

State& state() {
    static State s;
    return s;
}

// What Qt shows modally without a loop of ours around it: the pop-ups of its widgets and the
// questions of its own dialogs. A window that will not close is left after a few tries.
void closeQtModalWindows() {
    // Closing one pop-up can uncover another beneath it, so the active one is asked for afresh
    // each pass; the limit stops a pop-up that ignores close() from holding the loop for ever.
    constexpr int kTries = 16;
    for (int i = 0; i < kTries; ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) break;
        popup->close();
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog && dialog->isVisible() && dialog->isModal()) dialog->reject();
    }
}

}  // namespace

ModalLoops::Scope::Scope(QObject* owner, std::function<void(int code)> end)
    : id_(state().nextId++) {
    state().loops.push_back({id_, owner, std::move(end)});
}

ModalLoops::Scope::~Scope() {
    auto& loops = state().loops;
    // Erased by id, not popped from the back, so a Scope removes its own entry whatever the order
    // of destruction.
    loops.erase(std::remove_if(loops.begin(), loops.end(),
                               [this](const Loop& loop) { return loop.id == id_; }),
                loops.end());
}

int ModalLoops::depth() {
    return static_cast<int>(state().loops.size());
}

void ModalLoops::endAll(int code) {
    State& s = state();
    // Set before the callbacks run, so that a loop their code asks for is already refused.
    s.refused = true;
    s.refusedCode = code;
    // Copied: ending a loop may run code that registers or removes others.
    const std::vector<Loop> running = s.loops;
    // With A, B and C registered in that order, C is ended first and A last.
    for (auto it = running.rbegin(); it != running.rend(); ++it)
        if (it->owner && it->end) it->end(code);
    closeQtModalWindows();
}

void ModalLoops::allow() {
    state().refused = false;
}

bool ModalLoops::refused() {
    return state().refused;
}

int ModalLoops::refusedCode() {
    return state().refusedCode;
}

int execModal(QDialog& dialog) {
    if (ModalLoops::refused()) return QDialog::Rejected;
    QPointer<QDialog> alive(&dialog);
    ModalLoops::Scope scope(&dialog, [alive](int) {
        if (alive) alive->reject();
    });
    return dialog.exec();
}

QAction* execPopup(QMenu& menu, const QPoint& at) {
    if (ModalLoops::refused()) return nullptr;
    QPointer<QMenu> alive(&menu);
    ModalLoops::Scope scope(&menu, [alive](int) {
        if (alive) alive->close();
    });
    return menu.exec(at);
}

Qt::DropAction execDrag(QDrag& drag, Qt::DropActions supported, Qt::DropAction defaultAction) {
    if (ModalLoops::refused()) return Qt::IgnoreAction;
    ModalLoops::Scope scope(&drag, [](int) { QDrag::cancel(); });
    return drag.exec(supported, defaultAction);
}

}  // namespace platform
