#include "shell/LTM372View.h"

void CLTM372View::OnLockButton() {
    PendingCommand(0);
}

void CLTM372View::OnOutputMapButton() {
    PendingCommand(0);
}

void CLTM372View::OnLrLinkButton() {
    PendingCommand(0);
}
