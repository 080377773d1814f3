#include "shell/HelpFiles.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The desktop's own opener, found on PATH when it is asked for; empty where the desktop services
// of the system report a file they cannot open themselves (Windows).
QString DesktopOpener() {
#if defined(Q_OS_MACOS)
    return QStandardPaths::findExecutable(QStringLiteral("open"));
#elif defined(Q_OS_UNIX)
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
#else
    return QString();
#endif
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

void LaunchHelpFile(const QString& file, QObject* context, std::function<void()> failed) {
    const QPointer<QObject> alive(context);
    auto report = [alive, failed = std::move(failed)] {
        // From the event loop, never from inside the opener's signal: the message is modal.
        if (alive) QMetaObject::invokeMethod(alive, failed, Qt::QueuedConnection);
    };
    const QString opener = DesktopOpener();
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file))) report();
        return;
    }
    // The opener's verdict is its exit code (xdg-open: 3 when no program takes the file's type,
    // 4 when the one it chose failed). It is not waited for: on a bare desktop it runs the viewer
    // itself and lasts as long as that does.
    auto* process = new QProcess(context);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, report](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) report();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, report](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;  // finished follows
                         report();
                         process->deleteLater();
                     });
    // An opener still running when its window goes is ended then, quietly; a viewer it started
    // is a process of its own and stays.
    QObject::connect(context, &QObject::destroyed, process, [process] {
        process->disconnect();
        process->kill();
        process->waitForFinished();
    });
    process->start(opener, {QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString()});
}
