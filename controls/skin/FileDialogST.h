#pragma once
// The open and save dialogs and the folder picker, run without dialog classes of their own: the
// wrapper keeps the request (flags, filter, default extension, owner), runs the chosen dialog and
// splits the chosen path into its parts. It also walks a multiple selection, which it keeps as the
// system's dialogs hand it over: the folder, then each name, every part ended by a zero character.
//
// Tests answer the dialogs with platform::ScriptedAnswers: KindOpenFile or KindSaveFile (a path,
// or a QStringList for a multiple selection; empty: cancelled) and kAnswerFolder (a folder).
//
// User-interface thread only; the dialogs are modal.
#include <QString>
#include <QStringList>

class QWidget;

// Flags of the request.
inline constexpr unsigned OFN_READONLY = 0x1;
inline constexpr unsigned OFN_OVERWRITEPROMPT = 0x2;
inline constexpr unsigned OFN_HIDEREADONLY = 0x4;
inline constexpr unsigned OFN_ALLOWMULTISELECT = 0x200;
inline constexpr unsigned OFN_FILEMUSTEXIST = 0x1000;
inline constexpr unsigned OFN_EXPLORER = 0x80000;

class CFileDialogST {
public:
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;
    static constexpr int kMaxPath = 260;
    static inline const QString kAnswerFolder = QStringLiteral("folder");

    // A walk position: the index into the file buffer, or kNoPosition after the last name.
    using POSITION = qsizetype;
    static constexpr POSITION kNoPosition = -1;

    // A dialog for the folder picker only.
    CFileDialogST();
    // filter: pairs of description and pattern, each ended by a zero character, the list by a
    // second one (".jssh\0*.jssh\0\0"); it is taken as it is.
    CFileDialogST(bool openFileDialog, const QString& defExt = QString(),
                  const QString& fileName = QString(), unsigned flags = 0,
                  const QString& filter = QString(), QWidget* parent = nullptr);
    virtual ~CFileDialogST();

    // Shows the dialog; IDOK when a file was chosen, IDCANCEL otherwise (the buffers then stay).
    virtual int Run();

    QString GetChosenPath() const;
    QString GetChosenName() const { return m_szFileTitle; }
    QString GetChosenTitle() const;
    QString GetChosenExt() const;
    QString GetChosenFolder() const;
    QString GetChosenDrive() const;

    POSITION FirstSelection() const { return 0; }
    // The full path of the next selected file; pos becomes kNoPosition after the last.
    QString NextSelection(POSITION& pos) const;

    // Shows the folder picker, opening at initialFolder when given; IDOK when one was chosen.
    int PickFolder(const QString& title, const QString& initialFolder = QString(),
                   unsigned flags = 0, QWidget* parent = nullptr);
    QString GetPickedFolder() const { return m_szSelectedFolder; }

    // The filter as the Qt dialog lists it: ".jssh\0*.jssh\0\0" gives ".jssh (*.jssh)".
    static QStringList NameFilters(const QString& filter);
    // The parts of a path, as the run-time library's splitter gives them (the drive is empty
    // where paths have none).
    struct PathParts {
        QString drive, dir, fname, ext;
    };
    static PathParts SplitPath(const QString& path);

    bool m_bOpenFileDialog = true;
    unsigned m_nFlags = 0;
    QString m_strDefExt;
    QString m_strFilter;
    QWidget* m_pOwner = nullptr;
    QString m_szFile;       // the chosen path, or the folder and names of a selection
    QString m_szFileTitle;  // the chosen file's name with its extension
    QString m_szSelectedFolder;
};
