#include "shell/ViewGlobals.h"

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

int CurrentSoundFieldIndex() {
    std::lock_guard lock(ModelMutex());
    return SystemSettings[SoundFieldIndexByte];
}
