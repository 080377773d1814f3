#include "shell/FileChooser.h"

#include "platform/ScriptedAnswers.h"

#include <QFileDialog>
#include <QVariant>

QStringList FileDialogFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;  // the "||" that ends the list
        filters << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(';', ' '));
    }
    return filters;
}

QString ChooseFile(const FileChoice& choice) {
    QVariant answer;
    const QString kind = choice.open ? platform::ScriptedAnswers::KindOpenFile
                                     : platform::ScriptedAnswers::KindSaveFile;
    if (platform::takeAnswer(kind, &answer)) return answer.toString();

    QFileDialog dialog(choice.owner, QString(), choice.folder);
    dialog.setAcceptMode(choice.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(choice.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(FileDialogFilters(choice.filter));
    dialog.setDefaultSuffix(choice.defaultExt);
    if (dialog.exec() != QDialog::Accepted) return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}
