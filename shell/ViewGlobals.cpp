/*
 * Defines the shell's shared state with its load values, and carries the processor's records into
 * it through copies taken under the model lock.
 */
#include "shell/ViewGlobals.h"

#include "model/ModeRowTable.h"
#include "model/ParameterImage.h"

#include <mutex>

CLTM372View* MainView = nullptr;
CLTM372View* LinkView = nullptr;
CKTVCommand* TheCommandEngine = nullptr;
int ViewMode = 1;
QString StartFolder;
QString HelpFileChinese;
QString HelpFileEnglish;
int LrLinkMode = 0;
int LineSetting = 1;

int CurrentInputMode() {
    std::lock_guard lock(ModelMutex());
    return SystemUnit2.inputMode;
}

int SelectInputSettingsOfUnit2() {
    SystemUnit2Record unit2;
    {
        // One copy keeps mode, page and source from the same moment.
        std::lock_guard lock(ModelMutex());
        unit2 = SystemUnit2;
    }
    ModeTableSet.SelectRow(unit2.inputMode, unit2.inputPage);
    // Source 255 selects 6; another value, such as 2, is taken unchanged.
    ModeTableSet.selected = unit2.inputSource == 255 ? 6 : unit2.inputSource;
    SelectedInputMode = unit2.inputMode;
    SelectedInputPage = unit2.inputPage;
    return unit2.inputMode;
}

int CurrentSoundFieldIndex() {
    std::lock_guard lock(ModelMutex());
    return SystemSettings[SoundFieldIndexByte];
}
