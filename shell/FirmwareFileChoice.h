#pragma once
// Choosing the firmware image file (the view's ChooseFirmwareFile): an open-file chooser for
// ".bin" files that must exist, starting in the firmware folder. A scripted answer
// (platform::ScriptedAnswers::KindOpenFile, the path; empty: cancelled) is taken first when a
// test queued one, and nothing is shown then.
//
// User-interface thread.
#include <QString>

#include <functional>

class QWidget;

// Cancelled: 0, nothing changes. Chosen: FirmwareFileName := the full path; a file whose
// extension is not exactly "bin" (letter case counts) returns 0 with the path kept; otherwise
// keepFolder gets the file's folder (the view makes it the firmware folder and saves its DspMcu
// settings) and 1 is returned.
int ChooseFirmwareFile(const QString& startFolder,
                       const std::function<void(const QString& folder)>& keepFolder,
                       QWidget* owner = nullptr);
