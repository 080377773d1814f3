#pragma once
// Process-wide pointers and values that belong to the application shell: the main view (as the
// rest of the program knows it), its command engine, the page shown, the folders the program
// started from and the help files. All of them are for the user-interface thread only.
#include <QString>

class CLTM372View;
class CKTVCommand;

// The main view, set by its initial update and cleared when it goes away. Two names for the one
// view: LinkView is how the device link's code finds it.
extern CLTM372View* MainView;
extern CLTM372View* LinkView;
// The main view's command engine while the view exists.
extern CKTVCommand* TheCommandEngine;

// 1 at load. Only the start-form commands, which nothing sends, change it; the frame's title
// follows it.
extern int ViewMode;

// The current folder when the program started, and the help files beside it.
extern QString StartFolder;
extern QString HelpFileChinese;
extern QString HelpFileEnglish;

// The response graph's line setting (registry value Line_Set), 1 at load.
extern int LineSetting;

// 1 while the left/right pairs of outputs are held together (the speaker positions are frozen).
extern int LrLinkMode;

// The sound-field entry in use is byte 64 of the processor's settings record.
inline constexpr int SoundFieldIndexByte = 64;

// The input mode (byte 0 of system unit 2) and the sound-field index as they stand; both are
// written by the I/O worker's reply dispatch, so they are read under the model lock.
int CurrentInputMode();
int CurrentSoundFieldIndex();
// The mode row, the source and the view's copies of mode and page follow system unit 2 as it
// stands; returns the input mode.
int SelectInputSettingsOfUnit2();
