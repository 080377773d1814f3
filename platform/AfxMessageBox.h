#pragma once
// The framework's message-box entry for code below the shell: the controls, the model and the
// link ask for a message box here, and the program answers with its own message dialog, which the
// shell installs at start (as an application overrides the framework's DoMessageBox). Until one
// is installed (and in tests of the lower layers) a scripted answer is taken when one is queued,
// else the text is logged and the box counts as closed.
#include "platform/Dialog.h"

#include <QString>

#include <functional>

namespace platform {

// Types: the low four bits choose the buttons, bits 4-7 are icon bits, bits 8-11 the default
// button (the first unless MB_DEFBUTTON2 names the second: No of a Yes/No question).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_TYPEMASK = 0xF;
constexpr unsigned MB_ICONMASK = 0xF0;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFMASK = 0xF00;

// (text, type, code) -> result. The code chooses the caption and the self-closing time.
using MessageBoxHandler = std::function<int(const QString& text, unsigned type, int code)>;

// Installs the handler every AfxMessageBox goes to; null restores the fallback. Any thread.
void setMessageBoxHandler(MessageBoxHandler handler);

// Shows a message box and returns its result (IDOK, IDCANCEL, IDYES, IDNO). helpId is the
// program's caption-and-timeout code. Any thread: the handler takes the box to the
// user-interface thread.
int AfxMessageBox(const QString& text, unsigned type = MB_OK, int helpId = 0);

// The result of a box the user closed without choosing: IDNO for YES/NO, IDCANCEL for OK/Cancel,
// else IDOK.
int closedMessageBoxResult(unsigned type);

}  // namespace platform
