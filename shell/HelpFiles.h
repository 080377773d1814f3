#pragma once
// Where the help of a language is: the help file in the folder the program started in (as the
// processor's own software had it: CH_Help.chm, EN_Help.chm), else the help shipped with the
// program (CH_Help.html, EN_Help.html), in the folder "help" beside the program (a build) or in
// the installation's share folder (PREFIX/bin/.. /share/kq715-tuner/help), so that a program
// started from the desktop, in any folder, finds it.
#include <QString>
#include <QStringList>

#include <functional>

// The places looked at, in order. startFolderFile is HelpFileChinese or HelpFileEnglish;
// programFolder the folder of the running program.
QStringList HelpFileCandidates(bool chinese, const QString& startFolderFile,
                               const QString& programFolder);

// The first of the candidates that is a file, or an empty text when there is none.
QString FindHelpFile(bool chinese, const QString& startFolderFile, const QString& programFolder);

// What shows a help file to the user: by default the desktop's handler for its type (through
// xdg-open or the like, which a bare desktop may lack). True when the file was handed over.
using HelpLauncher = std::function<bool(const QString& file)>;
// Puts in another launcher (a test's); an empty one puts the desktop's back.
void SetHelpLauncher(HelpLauncher launcher);
bool LaunchHelpFile(const QString& file);
