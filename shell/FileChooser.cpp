#include "shell/FileChooser.h"

#include "controls/skin/FileDialogST.h"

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
    // The wrapper takes the filter in the system's form: zeros in place of the bars.
    QString filter = choice.filter;
    filter.replace(QLatin1Char('|'), QChar(0));
    const unsigned flags =
        OFN_HIDEREADONLY | (choice.open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    // A name ending in a separator starts the dialog in that folder with no name filled in.
    const QString start = choice.folder.isEmpty() ? QString() : choice.folder + QLatin1Char('/');
    CFileDialogST dialog(choice.open, choice.defaultExt, start, flags, filter, choice.owner);
    return dialog.Run() == CFileDialogST::IDOK ? dialog.GetChosenPath() : QString();
}
