#pragma once
// Where the help of a language is: the help file in the folder the program started in (as the
// processor's own software had it: CH_Help.chm, EN_Help.chm), else the help shipped with the
// program (CH_Help.html, EN_Help.html), in the folder "help" beside the program (a build) or in
// the installation's share folder (PREFIX/bin/.. /share/kq715-tuner/help), so that a program
// started from the desktop, in any folder, finds it.
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// The places looked at, in order. startFolderFile is HelpFileChinese or HelpFileEnglish;
// programFolder the folder of the running program.
QStringList HelpFileCandidates(bool chinese, const QString& startFolderFile,
                               const QString& programFolder);

// The first of the candidates that is a file, or an empty text when there is none.
QString FindHelpFile(bool chinese, const QString& startFolderFile, const QString& programFolder);

// Shows the file with the desktop's program for its type, through the desktop's opener (xdg-open;
// open on macOS) run as a process of its own, or the system's desktop services where there is no
// such opener. Returns at once; `failed` is called later, from the event loop and only while
// `context` lives, when nothing showed the file: the opener could not start or ended with a
// failure (no program for the type), or the desktop services refused it.
// User-interface thread.
void LaunchHelpFile(const QString& file, QObject* context, std::function<void()> failed);
