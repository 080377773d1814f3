/*
 * Runs an open-file dialog and turns its outcome into 0 or 1, handing the path on through
 * FirmwareFileName and the folder through the callback.
 */
#include "shell/FirmwareFileChoice.h"

#include "controls/skin/FileDialogST.h"
#include "model/Globals.h"

#include <QFileInfo>

int ChooseFirmwareFile(const QString& startFolder,
                       const std::function<void(const QString& folder)>& keepFolder,
                       QWidget* owner) {
    // A name ending in a separator opens the dialog in that folder with no name filled in.
    const QString start = startFolder.isEmpty() ? QString() : startFolder + QLatin1Char('/');
    // Each QChar(0) ends one part, description then pattern; the extra one ends the list.
    static const QString filter =
        QStringLiteral(".bin") + QChar(0) + QStringLiteral("*.bin") + QChar(0) + QChar(0);
    CFileDialogST dialog(true, QString(), start, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter,
                         owner);
    if (dialog.Run() != CFileDialogST::IDOK) return 0;
    const QString path = dialog.GetChosenPath();
    if (path.isEmpty()) return 0;
    const QFileInfo file(path);
    FirmwareFileName = file.absoluteFilePath();
    // suffix() is what follows the last dot, so "a.b.bin" passes and "a.BIN" does not.
    if (file.suffix() != QLatin1String("bin")) return 0;
    if (keepFolder) keepFolder(file.absolutePath());
    return 1;
}
