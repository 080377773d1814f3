#pragma once
// The folders the file commands remember, one per kind of file, kept in the registry key
// PC_File: 1 "File_Path" (single-preset files), 2 "AllFile_Path" (all-presets files),
// 3 "Map_Path" (output-map files), 4 "Hex" (the firmware folder). A folder that is missing from
// the registry or no longer exists falls back to the user's documents folder.
//
// The main view owns one and delegates to it. User-interface thread.
#include <QString>

#include <array>
#include <functional>

namespace platform {
class RegKey;
}

class CFileFolders {
public:
    static constexpr int SinglePresets = 1;
    static constexpr int AllPresets = 2;
    static constexpr int OutputMap = 3;
    static constexpr int Firmware = 4;
    static constexpr int Count = 4;

    // Every folder starts as the documents folder.
    CFileFolders();

    // Fills folder `which` (1-4) from the registry. When PC_File is missing, the key is created
    // and all four folders become the documents folder, written back. A value that cannot be read
    // or is not an existing folder becomes the documents folder, written back. Returns 1.
    int LoadFileFolder(int which);
    // Writes folder `which` (1-4) to the registry; 0 only makes sure the key exists. When PC_File
    // is missing, it is created and all four folders become the documents folder (the folder
    // given is then lost). A failed write stores the documents folder instead. Returns 1.
    int SaveFileFolder(int which);

    // Folder `which` (1-4); an empty text for any other number.
    QString Folder(int which) const;
    // Sets folder `which` (1-4); other numbers are ignored.
    void SetFolder(int which, const QString& folder);

    // 1 when the path is not an existing folder.
    static int IsFolderMissing(const QString& path);
    // The user's documents folder (not created when missing).
    static QString DocumentsFolder();
    // The registry value name of folder `which`, or an empty text.
    static QString ValueName(int which);

    static inline const QString KeyName = QStringLiteral("PC_File");

    // Called when a folder could not be written to the settings (the main view tells the user).
    void SetWriteFailureHandler(std::function<void()> handler) {
        m_onWriteFailed = std::move(handler);
    }

private:
    static bool Valid(int which) { return which >= 1 && which <= Count; }
    // Creates PC_File and puts the documents folder into all four folders and values.
    void ResetAll(platform::RegKey& key);

    // Writes one value; a failure reaches the handler.
    void Write(platform::RegKey& key, const QString& name, const QString& value);

    std::array<QString, Count> m_folders;
    std::function<void()> m_onWriteFailed;
};
