#include "shell/LTM372View.h"

void CLTM372View::OnSystemButton() {
    PendingCommand(0);
}

void CLTM372View::OnAdvancedSettings() {
    PendingCommand(0);
}

void CLTM372View::OnLanguageMenu() {
    PendingCommand(0);
}

void CLTM372View::OnHelpMenu() {
    PendingCommand(0);
}

void CLTM372View::OnAboutMenu() {
    PendingCommand(0);
}

void CLTM372View::OnFactoryReset() {
    PendingCommand(0);
}
