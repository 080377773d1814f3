/*
 * Keeps the recent paths in memory, newest first; Add changes only that list, so a new path
 * outlasts the run only after Save.
 */
#include "shell/RecentFileList.h"

#include <QSettings>

namespace {

QString ValueName(int i) {
    return QStringLiteral("File%1").arg(i + 1);
}

}  // namespace

void CRecentFileList::Load() {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, Organisation, Application);
    store.beginGroup(Section);
    m_files.clear();
    for (int i = 0; i < Size; ++i) {
        const QString path = store.value(ValueName(i)).toString();
        // Gaps close up: with only File1 and File3 set, File3's path lands at index 1 and the next
        // Save writes it as File2.
        if (!path.isEmpty()) m_files << path;
    }
}

bool CRecentFileList::Save() const {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, Organisation, Application);
    store.beginGroup(Section);
    for (int i = 0; i < Size; ++i) {
        if (i < m_files.size())
            store.setValue(ValueName(i), m_files[i]);
        else
            store.remove(ValueName(i));
    }
    store.endGroup();
    store.sync();
    return store.status() == QSettings::NoError;
}

void CRecentFileList::Add(const QString& path) {
    m_files.removeAll(path);
    m_files.prepend(path);
    while (m_files.size() > Size) m_files.removeLast();
}
