// The remembered file folders in PC_File: the key created with the documents folder everywhere,
// a remembered folder read back, a vanished folder replaced and rewritten, a save without the key.
#include "shell/FileFolders.h"

#include "platform/RegKey.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Reads the value straight from the registry key, past any CFileFolders object, so a test can tell
// what was saved from what an object merely holds. A missing key or value gives a text that equals
// no folder.
QString Stored(int which) {
    platform::RegKey key;
    QString value;
    if (!key.open(CFileFolders::KeyName) ||
        !key.queryStringValue(CFileFolders::ValueName(which), &value))
        return QStringLiteral("<missing>");
    return value;
}

class FileFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The key outlives a test, so one left by an aborted run is removed before the first check
        // as well as afterwards.
        platform::RegKey::deleteKey(CFileFolders::KeyName);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { platform::RegKey::deleteKey(CFileFolders::KeyName); }
    QTemporaryDir dir;
    CFileFolders folders;
};

}  // namespace

TEST_F(FileFoldersTest, MissingKeyIsCreatedWithTheDocumentsFolderForAllFour) {
    // Puts a folder other than the documents folder in memory first, so the loop shows that
    // creating the key resets every folder, not only the one asked for.
    folders.SetFolder(CFileFolders::Firmware, dir.path());
    EXPECT_EQ(folders.LoadFileFolder(CFileFolders::AllPresets), 1);
    const QString documents = CFileFolders::DocumentsFolder();
    for (int which = 1; which <= CFileFolders::Count; ++which) {
        SCOPED_TRACE(which);
        EXPECT_EQ(folders.Folder(which), documents);
        EXPECT_EQ(Stored(which), documents);
    }
    EXPECT_EQ(CFileFolders::ValueName(1), "File_Path");
    EXPECT_EQ(CFileFolders::ValueName(2), "AllFile_Path");
    EXPECT_EQ(CFileFolders::ValueName(3), "Map_Path");
    EXPECT_EQ(CFileFolders::ValueName(4), "Hex");
}

TEST_F(FileFoldersTest, RememberedFolderComesBackAndAVanishedOneFallsBack) {
    // Without the key, the save below would store the documents folder instead of the chosen one,
    // as the last test shows.
    folders.LoadFileFolder(1);  // creates the key
    folders.SetFolder(CFileFolders::SinglePresets, dir.path());
    EXPECT_EQ(folders.SaveFileFolder(CFileFolders::SinglePresets), 1);
    EXPECT_EQ(Stored(1), dir.path());

    CFileFolders other;
    other.LoadFileFolder(CFileFolders::SinglePresets);
    EXPECT_EQ(other.Folder(CFileFolders::SinglePresets), dir.path());

    // This folder is never created. Setting and saving accept it unchecked; only the load notices
    // that it is missing.
    const QString gone = dir.filePath("gone");
    folders.SetFolder(CFileFolders::AllPresets, gone);
    folders.SaveFileFolder(CFileFolders::AllPresets);
    EXPECT_EQ(Stored(2), gone);
    other.LoadFileFolder(CFileFolders::AllPresets);
    EXPECT_EQ(other.Folder(CFileFolders::AllPresets), CFileFolders::DocumentsFolder());
    EXPECT_EQ(Stored(2), CFileFolders::DocumentsFolder());  // written back
}

TEST_F(FileFoldersTest, SaveWithoutTheKeyLosesTheChosenFolder) {
    // No load comes first, so the key is missing: the save creates it with the defaults, drops the
    // chosen folder and still returns 1.
    folders.SetFolder(CFileFolders::SinglePresets, dir.path());
    EXPECT_EQ(folders.SaveFileFolder(CFileFolders::SinglePresets), 1);
    EXPECT_EQ(folders.Folder(CFileFolders::SinglePresets), CFileFolders::DocumentsFolder());
    EXPECT_EQ(Stored(1), CFileFolders::DocumentsFolder());

    // 0 only makes sure the key exists.
    platform::RegKey::deleteKey(CFileFolders::KeyName);
    EXPECT_EQ(folders.SaveFileFolder(0), 1);
    EXPECT_TRUE(platform::RegKey::keyExists(CFileFolders::KeyName));
    EXPECT_EQ(CFileFolders::IsFolderMissing(dir.path()), 0);
    EXPECT_EQ(CFileFolders::IsFolderMissing(dir.filePath("nothing")), 1);
}
