#include "shell/HelpFiles.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

HelpLauncher& Launcher() {
    static HelpLauncher launcher;
    return launcher;
}

}  // namespace

QStringList HelpFileCandidates(bool chinese, const QString& startFolderFile,
                               const QString& programFolder) {
    const QString shipped =
        chinese ? QStringLiteral("CH_Help.html") : QStringLiteral("EN_Help.html");
    const QDir program(programFolder);
    return {
        startFolderFile, program.filePath(QStringLiteral("help/") + shipped),
        QDir::cleanPath(program.filePath(QStringLiteral("../share/kq715-tuner/help/") + shipped))};
}

QString FindHelpFile(bool chinese, const QString& startFolderFile, const QString& programFolder) {
    for (const QString& candidate : HelpFileCandidates(chinese, startFolderFile, programFolder))
        if (!candidate.isEmpty() && QFileInfo(candidate).isFile()) return candidate;
    return QString();
}

void SetHelpLauncher(HelpLauncher launcher) {
    Launcher() = std::move(launcher);
}

bool LaunchHelpFile(const QString& file) {
    if (Launcher()) return Launcher()(file);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}
