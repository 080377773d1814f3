// The file dialog wrapper: the scripted dialogs, the parts of a chosen path and the walk over a
// multiple selection.
#include "controls/skin/FileDialogST.h"
#include "platform/ScriptedAnswers.h"

#include <gtest/gtest.h>

using platform::ScriptedAnswers;

namespace {
// Runs CFileDialogST against answers queued in ScriptedAnswers, so that Run() and PickFolder()
// return without a user, and checks the path buffers they leave. A test pushes an answer of the
// matching kind before the call that uses it; an empty answer means cancelled. The queue is shared
// between tests, so the fixture clears it before and after each one.
struct Answers : ::testing::Test {
    void SetUp() override { ScriptedAnswers::clear(); }
    void TearDown() override { ScriptedAnswers::clear(); }
};
// NextSelection returns the path at pos and moves pos on, until it becomes kNoPosition. The limit
// of ten turns a walk that never ends into a failed comparison instead of a hang.
QStringList Walk(const CFileDialogST& d) {
    QStringList out;
    CFileDialogST::POSITION pos = d.FirstSelection();
    while (pos != CFileDialogST::kNoPosition && out.size() < 10) out << d.NextSelection(pos);
    return out;
}
}  // namespace

TEST_F(Answers, AChosenFileIsSplitIntoItsParts) {
    // The filter holds null characters inside, so its length is given: 5 + 1 + 6 + 1 + 1 = 14.
    // Without it the string would stop after the first ".jssh".
    CFileDialogST d(true, "jssh", QString(), OFN_FILEMUSTEXIST,
                    QString::fromLatin1(".jssh\0*.jssh\0\0", 14));
    // The caller passed just OFN_FILEMUSTEXIST; the constructor adds this flag itself.
    EXPECT_EQ(d.m_nFlags & OFN_EXPLORER, OFN_EXPLORER);
    ScriptedAnswers::push(ScriptedAnswers::KindOpenFile, "/home/me/presets/Hall.A.jssh");
    ASSERT_EQ(d.Run(), CFileDialogST::IDOK);
    EXPECT_EQ(d.GetChosenPath(), "/home/me/presets/Hall.A.jssh");
    EXPECT_EQ(d.GetChosenName(), "Hall.A.jssh");
    // Only the last dot separates the extension, so "Hall.A.jssh" keeps "Hall.A" as its title. The
    // extension keeps its dot and the folder its final slash.
    EXPECT_EQ(d.GetChosenTitle(), "Hall.A");
    EXPECT_EQ(d.GetChosenExt(), ".jssh");
    EXPECT_EQ(d.GetChosenFolder(), "/home/me/presets/");
    EXPECT_EQ(d.GetChosenDrive(), "");
    EXPECT_EQ(CFileDialogST::SplitPath("C:\\dsp\\a.bin").drive, "C:");
    // Descriptions and patterns alternate between the nulls, and each pair becomes one entry of
    // the form "description (pattern)".
    EXPECT_EQ(CFileDialogST::NameFilters(QString::fromLatin1(".jssh\0*.jssh\0All\0*.*\0\0", 23)),
              (QStringList{".jssh (*.jssh)", "All (*.*)"}));

    // Cancelled: IDCANCEL, the buffers as they were.
    ScriptedAnswers::push(ScriptedAnswers::KindOpenFile, QString());
    EXPECT_EQ(d.Run(), CFileDialogST::IDCANCEL);
    EXPECT_EQ(d.GetChosenPath(), "/home/me/presets/Hall.A.jssh");
}

TEST_F(Answers, ASelectionIsWalkedFolderByName) {
    // One file with multiple selection allowed: the whole path once.
    CFileDialogST one(true, QString(), QString(), OFN_ALLOWMULTISELECT);
    ScriptedAnswers::push(ScriptedAnswers::KindOpenFile, "/data/a.bin");
    ASSERT_EQ(one.Run(), CFileDialogST::IDOK);
    EXPECT_EQ(Walk(one), (QStringList{"/data/a.bin"}));

    CFileDialogST three(true, QString(), QString(), OFN_ALLOWMULTISELECT);
    ScriptedAnswers::push(ScriptedAnswers::KindOpenFile,
                          QStringList{"/data/x/a.bin", "/data/x/b.bin", "/data/x/c.bin"});
    ASSERT_EQ(three.Run(), CFileDialogST::IDOK);
    EXPECT_EQ(Walk(three), (QStringList{"/data/x/a.bin", "/data/x/b.bin", "/data/x/c.bin"}));

    // A buffer whose folder ends in a separator (a drive root) gets no second one.
    CFileDialogST root(true, QString(), QString(), OFN_ALLOWMULTISELECT);
    // The buffer is written by hand as the folder, then the bare names, with a null after each and
    // one more at the end: 3 + 1 + 5 + 1 + 5 + 1 + 1 = 17.
    root.m_szFile = QString::fromLatin1("C:\\\0a.bin\0b.bin\0\0", 17);
    EXPECT_EQ(Walk(root), (QStringList{"C:\\a.bin", "C:\\b.bin"}));

    // Without multiple selection the buffer is one path.
    CFileDialogST single(true);
    single.m_szFile = "/x/y.bin";
    EXPECT_EQ(Walk(single), (QStringList{"/x/y.bin"}));
}

TEST_F(Answers, TheFolderPickerKeepsItsBufferWhenCancelled) {
    CFileDialogST d;
    ScriptedAnswers::push(CFileDialogST::kAnswerFolder, "/music");
    EXPECT_EQ(d.PickFolder("Folder", "/"), CFileDialogST::IDOK);
    EXPECT_EQ(d.GetPickedFolder(), "/music");
    ScriptedAnswers::push(CFileDialogST::kAnswerFolder, QString());
    // The start folder differs from the earlier pick, so the check below would notice if a
    // cancelled dialog stored it.
    EXPECT_EQ(d.PickFolder("Folder", "/tmp"), CFileDialogST::IDCANCEL);
    EXPECT_EQ(d.GetPickedFolder(), "/music");
}
