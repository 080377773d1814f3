#include "shell/FirmwareFileChoice.h"

#include "model/Globals.h"
#include "platform/ScriptedAnswers.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QVariant>

int ChooseFirmwareFile(const QString& startFolder,
                       const std::function<void(const QString& folder)>& keepFolder,
                       QWidget* owner) {
    QString path;
    QVariant answer;
    if (platform::takeAnswer(platform::ScriptedAnswers::KindOpenFile, &answer))
        path = answer.toString();
    else
        path = QFileDialog::getOpenFileName(owner, QString(), startFolder,
                                            QStringLiteral(".bin (*.bin)"));
    if (path.isEmpty()) return 0;
    const QFileInfo file(path);
    FirmwareFileName = file.absoluteFilePath();
    if (file.suffix() != QLatin1String("bin")) return 0;
    if (keepFolder) keepFolder(file.absolutePath());
    return 1;
}
