/*
 * Answers message-box requests from the installed handler, else from a queued scripted answer,
 * else with the result of a closed box.
 */
#include "platform/AfxMessageBox.h"

#include "platform/ScriptedAnswers.h"

#include <QVariant>

#include <mutex>

namespace platform {

namespace {

std::mutex& handlerMutex() {
    static std::mutex m;
    return m;
}

MessageBoxHandler& handlerSlot() {
    static MessageBoxHandler h;
    return h;
}

}  // namespace

void setMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard lock(handlerMutex());
    handlerSlot() = std::move(handler);
}

int closedMessageBoxResult(unsigned type) {
    // The mask drops icon and default-button bits: 0x104, Yes/No with the second button as
    // default, becomes 0x4 and gives IDNO.
    switch (type & MB_TYPEMASK) {
        case MB_YESNO:
            return IDNO;
        case MB_OKCANCEL:
            return IDCANCEL;
        default:
            return IDOK;
    }
}

int AfxMessageBox(const QString& text, unsigned type, int helpId) {
    MessageBoxHandler handler;
    {
        // The handler is copied under the lock and called after its release, so it can open
        // another box or replace the handler without deadlock.
        std::lock_guard lock(handlerMutex());
        handler = handlerSlot();
    }
    if (handler) return handler(text, type, helpId);

    QVariant answer;
    if (takeAnswer(ScriptedAnswers::KindMessageBox, &answer)) return answer.toInt();
    qWarning("message box (no dialog installed): %s", qUtf8Printable(text));
    return closedMessageBoxResult(type);
}

}  // namespace platform
