/*
 * Keeps four remembered folders in memory and mirrors each in a string value under one registry
 * key. Loading and saving both open the key first and, when that fails, go through a full reset
 * that creates it and puts the documents folder everywhere. Fallback values are written through
 * one helper, which passes a failure on to the handler.
 */
#include "shell/FileFolders.h"

#include "platform/RegKey.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr const char* kValueNames[CFileFolders::Count] = {"File_Path", "AllFile_Path", "Map_Path",
                                                          "Hex"};

}  // namespace

CFileFolders::CFileFolders() {
    m_folders.fill(DocumentsFolder());
}

QString CFileFolders::DocumentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Folder numbers start at 1 and the array at 0, so 4 reads kValueNames[3], "Hex".
QString CFileFolders::ValueName(int which) {
    return Valid(which) ? QString::fromLatin1(kValueNames[which - 1]) : QString();
}

int CFileFolders::IsFolderMissing(const QString& path) {
    return path.isEmpty() || !QFileInfo(path).isDir() ? 1 : 0;
}

QString CFileFolders::Folder(int which) const {
    return Valid(which) ? m_folders[which - 1] : QString();
}

void CFileFolders::SetFolder(int which, const QString& folder) {
    if (Valid(which)) m_folders[which - 1] = folder;
}

void CFileFolders::Write(platform::RegKey& key, const QString& name, const QString& value) {
    if (!key.setStringValue(name, value) && m_onWriteFailed) m_onWriteFailed();
}

void CFileFolders::ResetAll(platform::RegKey& key) {
    key.create(KeyName);
    const QString documents = DocumentsFolder();
    for (int which = 1; which <= Count; ++which) {
        m_folders[which - 1] = documents;
        Write(key, ValueName(which), documents);
    }
}

int CFileFolders::LoadFileFolder(int which) {
    platform::RegKey key;
    if (!key.open(KeyName)) {
        ResetAll(key);
        return 1;
    }
    if (Valid(which)) {
        QString folder;
        // The read comes first, so the path is tested only when one was obtained.
        if (!key.queryStringValue(ValueName(which), &folder) || IsFolderMissing(folder)) {
            folder = DocumentsFolder();
            Write(key, ValueName(which), folder);
        }
        m_folders[which - 1] = folder;
    }
    return 1;
}

int CFileFolders::SaveFileFolder(int which) {
    platform::RegKey key;
    if (!key.open(KeyName)) {
        ResetAll(key);
        return 1;
    }
    // A failure of this write is not reported by itself; the handler is called only when writing
    // the fallback fails too.
    if (Valid(which) && !key.setStringValue(ValueName(which), m_folders[which - 1])) {
        m_folders[which - 1] = DocumentsFolder();
        Write(key, ValueName(which), m_folders[which - 1]);
    }
    return 1;
}
