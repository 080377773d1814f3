/*
 * Asks the user for files or a folder and keeps the answer as text for later queries. Run takes a
 * prepared answer if there is one, else shows a Qt dialog, and writes the result to m_szFile,
 * which until then holds the folder and name to start with. The path getters cut that buffer up
 * with SplitPath and NextSelection walks it, so the layout Run writes and the one NextSelection
 * reads must change together. PickFolder stands apart, with its own result in m_szSelectedFolder.
 */
#include "controls/skin/FileDialogST.h"

#include "platform/ModalLoops.h"
#include "platform/ScriptedAnswers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QVariant>

#include <algorithm>

namespace {

constexpr QChar kZero = QChar(0);

bool EndsWithSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'));
}

}  // namespace

CFileDialogST::CFileDialogST() = default;

// OFN_EXPLORER is added to whatever the caller passes because it makes NextSelection look for the
// zeros that Run writes; without the flag the walk splits at spaces.
CFileDialogST::CFileDialogST(bool openFileDialog, const QString& defExt, const QString& fileName,
                             unsigned flags, const QString& filter, QWidget* parent)
    : m_bOpenFileDialog(openFileDialog),
      m_nFlags(flags | OFN_EXPLORER),
      m_strDefExt(defExt),
      m_strFilter(filter),
      m_pOwner(parent),
      m_szFile(fileName) {}

CFileDialogST::~CFileDialogST() = default;

// ".jssh\0*.jssh\0\0" splits into ".jssh", "*.jssh" and two empty parts: the first pair becomes a
// filter and the empty description at index 2 ends the loop. A last description without a pattern
// is left out.
QStringList CFileDialogST::NameFilters(const QString& filter) {
    const QStringList parts = filter.split(kZero);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;  // the second zero that ends the list
        // Patterns are parted by semicolons in the request but by spaces in a Qt filter: "*.a;*.b"
        // becomes "*.a *.b".
        filters << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(';', ' '));
    }
    return filters;
}

int CFileDialogST::Run() {
    QStringList chosen;
    QVariant answer;
    const QString kind = m_bOpenFileDialog ? platform::ScriptedAnswers::KindOpenFile
                                           : platform::ScriptedAnswers::KindSaveFile;
    if (platform::takeAnswer(kind, &answer)) {
        chosen = answer.typeId() == QMetaType::QStringList ? answer.toStringList()
                                                           : QStringList{answer.toString()};
        // An empty answer leaves an empty list and so ends as IDCANCEL, like a dismissed dialog.
        chosen.removeAll(QString());
    } else {
        // The buffer holds the folder to start in and the name to offer ("folder/" offers
        // none). A folder that does not exist gives the home folder; it is never offered as a
        // name, which the dialog would do with a missing folder given to it as its start.
        const QFileInfo start(m_szFile);
        // QFileInfo gives "." as the path of a bare name; the folder then stays empty and the
        // dialog keeps its own start folder.
        QString folder = start.path() == QLatin1String(".") ? QString() : start.path();
        if (!folder.isEmpty() && !QFileInfo(folder).isDir()) folder = QDir::homePath();
        QFileDialog dialog(m_pOwner);
        if (!folder.isEmpty()) dialog.setDirectory(folder);
        dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        if (m_bOpenFileDialog)
            dialog.setFileMode((m_nFlags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                                                                 : QFileDialog::ExistingFile);
        else
            dialog.setFileMode(QFileDialog::AnyFile);
        // Qt asks before overwriting by default, so a missing flag has to switch the question off.
        if (!(m_nFlags & OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilters(NameFilters(m_strFilter));
        dialog.setDefaultSuffix(m_strDefExt);
        if (!m_szFile.isEmpty()) dialog.selectFile(start.fileName());
        if (platform::execModal(dialog) == QDialog::Accepted) chosen = dialog.selectedFiles();
    }
    if (chosen.isEmpty()) return IDCANCEL;

    if (chosen.size() == 1) {
        m_szFile = chosen.front();
        m_szFileTitle = QFileInfo(m_szFile).fileName();
    } else {
        // A selection: the folder of the first, then every name, each ended by a zero.
        const QString folder = QFileInfo(chosen.front()).path();
        // /d/a.txt and /d/b.txt become "/d\0a.txt\0b.txt\0\0". The first file's folder stands for
        // the whole selection.
        m_szFile = folder + kZero;
        for (const QString& path : chosen) m_szFile += QFileInfo(path).fileName() + kZero;
        m_szFile += kZero;
        m_szFileTitle = QFileInfo(chosen.front()).fileName();
    }
    return IDOK;
}

// Everything before the first zero: the full path after a single choice, the folder after a
// multiple one.
QString CFileDialogST::GetChosenPath() const {
    return m_szFile.section(kZero, 0, 0);
}

// C:\docs\a.tar.gz gives "C:", "\docs\", "a.tar" and ".gz". Joined in order the parts give the
// path back, since dir keeps its last separator and ext its dot.
CFileDialogST::PathParts CFileDialogST::SplitPath(const QString& path) {
    PathParts parts;
    QString rest = path;
    if (rest.size() >= 2 && rest.at(1) == QLatin1Char(':')) {
        parts.drive = rest.left(2);
        rest = rest.mid(2);
    }
    const qsizetype slash =
        std::max(rest.lastIndexOf(QLatin1Char('/')), rest.lastIndexOf(QLatin1Char('\\')));
    parts.dir = rest.left(slash + 1);
    const QString name = rest.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    parts.fname = dot < 0 ? name : name.left(dot);
    parts.ext = dot < 0 ? QString() : name.mid(dot);
    return parts;
}

QString CFileDialogST::GetChosenTitle() const {
    return SplitPath(GetChosenPath()).fname;
}

QString CFileDialogST::GetChosenExt() const {
    return SplitPath(GetChosenPath()).ext;
}

QString CFileDialogST::GetChosenFolder() const {
    const PathParts parts = SplitPath(GetChosenPath());
    return parts.drive + parts.dir;
}

QString CFileDialogST::GetChosenDrive() const {
    return SplitPath(GetChosenPath()).drive;
}

// In "/d\0a.txt\0b.txt\0\0" the first call skips the folder to index 3, returns /d/a.txt and
// leaves pos at 9; the second returns /d/b.txt, finds the closing zero at 15 and sets kNoPosition.
QString CFileDialogST::NextSelection(POSITION& pos) const {
    if (pos == kNoPosition) return QString();
    const bool explorer = (m_nFlags & OFN_EXPLORER) != 0;
    const QChar separator = explorer ? kZero : QLatin1Char(' ');
    const QString whole = GetChosenPath();
    if (pos == 0) {
        if (!(m_nFlags & OFN_ALLOWMULTISELECT)) {
            pos = kNoPosition;
            return whole;
        }
        const qsizetype first = m_szFile.indexOf(separator);
        // Run stores a single choice without zeros, so the search fails here; a separator with no
        // name after it also means one file.
        if (first < 0 || first + 1 >= m_szFile.size() || m_szFile.at(first + 1) == kZero) {
            pos = kNoPosition;  // one file: the buffer is its path
            return whole;
        }
        pos = first + 1;
    }
    const QString folder = explorer ? whole : m_szFile.section(QLatin1Char(' '), 0, 0);
    qsizetype end = m_szFile.indexOf(separator, pos);
    // With spaces as separators the last name has none after it and ends at a zero or at the end
    // of the buffer.
    if (!explorer && end < 0) end = m_szFile.indexOf(kZero, pos);
    if (end < 0) end = m_szFile.size();
    const QString name = m_szFile.mid(pos, end - pos);
    pos = end + 1;
    if (pos >= m_szFile.size() || m_szFile.at(pos) == kZero) pos = kNoPosition;
    if (folder.isEmpty()) return QLatin1Char('/') + name;
    return EndsWithSeparator(folder) ? folder + name : folder + QLatin1Char('/') + name;
}

int CFileDialogST::PickFolder(const QString& title, const QString& initialFolder, unsigned,
                              QWidget* parent) {
    QVariant answer;
    QString folder;
    if (platform::takeAnswer(kAnswerFolder, &answer)) {
        folder = answer.toString();
    } else {
        QFileDialog dialog(parent, title, initialFolder);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (!initialFolder.isEmpty()) dialog.setDirectory(initialFolder);
        if (platform::execModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            folder = dialog.selectedFiles().front();
    }
    // A cancelled dialog and an empty prepared answer both end here, and the folder picked earlier
    // stays.
    if (folder.isEmpty()) return IDCANCEL;
    m_szSelectedFolder = folder;
    return IDOK;
}
