#pragma once
// The framework's list of recently used files: up to four paths kept in the user's settings
// under "Local AppWizard-Generated Applications\KQ715\Recent File List" (values File1 to File4),
// read at start and written back at exit. The program opens no file through the framework, so
// the list keeps what it was given.
//
// User-interface thread only.
#include <QString>
#include <QStringList>

class CRecentFileList {
public:
    static constexpr int Size = 4;
    static inline const QString Organisation =
        QStringLiteral("Local AppWizard-Generated Applications");
    static inline const QString Application = QStringLiteral("KQ715");
    static inline const QString Section = QStringLiteral("Recent File List");

    // Reads File1..File4; empty or missing entries are skipped.
    void Load();
    // Writes the list back as File1..FileN and removes the entries after it; false when the
    // settings could not be written.
    bool Save() const;
    // Puts a path first (once); the list keeps at most Size paths.
    void Add(const QString& path);

    const QStringList& Files() const { return m_files; }

private:
    QStringList m_files;
};
