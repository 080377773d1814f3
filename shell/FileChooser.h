#pragma once
// The open and save-as choosers of the file commands: a scripted answer first (tests), otherwise
// a modal file dialog with the command's filter, default extension and folder.
#include <QString>
#include <QStringList>

class QWidget;

struct FileChoice {
    bool open = true;    // true: an existing file to open; false: a file to save as
    QString defaultExt;  // "jssh": added when the user types a name without extension
    QString filter;      // ".jssh|*.jssh||": pairs of description and pattern, '|' between them
    QString folder;      // where the dialog starts
    QWidget* owner = nullptr;
};

// The chosen path, or an empty text when the user cancelled. Takes the next scripted answer of
// platform::ScriptedAnswers::KindOpenFile or KindSaveFile (a path; empty: cancelled) when one is
// queued, and shows nothing then. The save-as dialog asks before it replaces an existing file.
QString ChooseFile(const FileChoice& choice);

// The filter in the dialog's form: ".jssh|*.jssh||" gives ".jssh (*.jssh)".
QStringList FileDialogFilters(const QString& filter);
