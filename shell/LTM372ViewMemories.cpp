#include "shell/LTM372View.h"

void CLTM372View::OnRecallButton() {
    PendingCommand(0);
}

void CLTM372View::OnStoreButton() {
    PendingCommand(0);
}

void CLTM372View::OnSoundFieldButton(int entry) {
    PendingCommand(IDC_SOUND_FIELD_1 + entry);
}

void CLTM372View::OnLoadMachinePreset() {
    PendingCommand(0);
}

void CLTM372View::OnSaveAsMachinePreset() {
    PendingCommand(0);
}

void CLTM372View::OnDeleteMachinePreset() {
    PendingCommand(0);
}
