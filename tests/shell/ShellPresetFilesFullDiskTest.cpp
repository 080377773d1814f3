// Preset files saved through the view's menu onto a disk that cannot take them: a file system
// without space (a small tmpfs of the test's own, where the test may mount one) and, everywhere,
// writes refused by the process's file size limit. The old file stays as it was, the user gets
// the program's save error, and nothing acts as if the save had worked.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/BitButton.h"
#include "model/ChangeScanFlags.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>

using namespace shelltest;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A 1 MiB tmpfs (room for both kinds of preset file) mounted over a temporary folder for the
// test's lifetime.
class SmallTmpfs {
public:
    SmallTmpfs() {
        if (m_dir.isValid())
            m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                                "size=1m") == 0;
        if (!m_mounted) m_why = std::strerror(errno);
    }
    ~SmallTmpfs() {
        if (m_mounted) ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const char* why() const { return m_why; }
    QString folder() const { return m_dir.path(); }

    // Takes every byte that is left; true when the file system reported that it is full.
    bool Fill() {
        QFile filler(FillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
        const QByteArray block(4096, 'x');
        for (int i = 0; i < 8192; ++i) {
            if (filler.write(block) != block.size()) return filler.error() != QFileDevice::NoError;
        }
        return false;
    }
    // Gives the space back.
    void Unfill() { QFile::remove(FillerPath()); }

private:
    QString FillerPath() const { return m_dir.filePath(QStringLiteral("filler")); }

    QTemporaryDir m_dir;
    bool m_mounted = false;
    const char* m_why = "";
};

// While it lives, no file of this process may grow beyond `bytes`: a write past that fails
// (EFBIG) as a write onto a full disk does. SIGXFSZ is ignored so that the write reports the
// error instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

class ViewPresetFilesFullDisk : public SimViewFixture {
protected:
    void ChoosePresetMenuCommand(int command) {
        PopupChooser chooser([command](const auto&) { return command; });
        QTest::mouseClick(view->child(CLTM372View::IDC_PRESET_MENU), Qt::LeftButton, {},
                          QPoint(5, 5));
        ASSERT_EQ(chooser.shown.size(), 1u);
    }
    QString PresetName() const {
        return view->BitButton(CLTM372View::IDC_PRESET_NAME)->GetWindowText();
    }

    // Saves the current preset into `path` through the menu, as the user does.
    void SaveSingle(const QString& path) {
        platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindSaveFile, path);
        ChoosePresetMenuCommand(CLTM372View::ID_FILE_SAVE);
    }
    // Reads all six memories from the processor into `chosen` + ".jsah" through the menu and
    // waits until the read is over.
    void SaveAll(const QString& chosen) {
        platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindSaveFile, chosen);
        ChoosePresetMenuCommand(CLTM372View::ID_ALL_SAVE);
        EXPECT_TRUE(waitUntil([] { return TransferBusy == 0; }));
    }

    // An edit that reaches the processor: the preset is "Custom" and edited afterwards.
    void EditPreset(int level) {
        view->GetData()->GetOutput(4)->SetLevel(level);
        ASSERT_TRUE(
            waitUntil([&] { return simulator.state().current.outputs[4].level.get() == level; }));
        ASSERT_TRUE(waitUntil([&] { return PresetName() == "Custom"; }));
        ASSERT_EQ(PresetEdited.load(), 1);
    }

    // Over an existing single-preset file and an existing all-presets file in `folder`, a save
    // made while `breakDisk` is in force fails in both languages: the files hold what they held,
    // no temporary file is left beside them, each save shows the program's error once, and the
    // preset keeps its name and its edited state.
    void ExpectFailedSavesKeepTheOldFiles(const QString& folder,
                                          const std::function<std::shared_ptr<void>()>& breakDisk) {
        // Only the disk fails here: a reply late on a loaded machine is waited for, not taken for
        // a lost link (which would end the read of the memories before the file is written).
        StartView(true, false, slowAnswerTiming());
        ASSERT_TRUE(WaitOnline());
        const QString single = QDir(folder).filePath("Road Trip.jssh");
        const QString all = QDir(folder).filePath("everything");
        SaveSingle(single);
        SaveAll(all);
        const QByteArray oldSingle = ReadAll(single);
        const QByteArray oldAll = ReadAll(all + ".jsah");
        ASSERT_FALSE(oldSingle.isEmpty());
        ASSERT_FALSE(oldAll.isEmpty());
        const QStringList filesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden);

        struct Language {
            int chinese;
            QString single;
            QString all;
        };
        const Language languages[] = {
            {0, "Save presets file error!", "Save all presets file error!"},
            {1, QStringLiteral("保存场景文件错误!"), QStringLiteral("保存整机场景文件错误!")},
        };
        for (const Language& l : languages) {
            SCOPED_TRACE(l.chinese ? "Chinese" : "English");
            ChineseUi = l.chinese;
            EditPreset(l.chinese ? 300 : 250);
            MessageBoxWatcher boxes;
            {
                const std::shared_ptr<void> broken = breakDisk();
                SaveSingle(single);
                EXPECT_EQ(boxes.texts(), QStringList{l.single});
                SaveAll(all);
                EXPECT_TRUE(waitUntil([&] { return boxes.boxes.size() >= 2; }));
            }
            EXPECT_EQ(boxes.texts(), (QStringList{l.single, l.all}));
            EXPECT_EQ(ReadAll(single), oldSingle);
            EXPECT_EQ(ReadAll(all + ".jsah"), oldAll);
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), filesBefore);
            EXPECT_EQ(PresetName(), "Custom");
            EXPECT_EQ(PresetEdited.load(), 1);
        }
        ChineseUi = 0;
    }
};

}  // namespace

TEST_F(ViewPresetFilesFullDisk, SavesOntoAFullFileSystemKeepTheOldFiles) {
    SmallTmpfs disk;
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs could be mounted here: " << disk.why();
    ExpectFailedSavesKeepTheOldFiles(disk.folder(), [&disk]() -> std::shared_ptr<void> {
        EXPECT_TRUE(disk.Fill());
        return std::shared_ptr<void>(nullptr, [&disk](void*) { disk.Unfill(); });
    });
}

TEST_F(ViewPresetFilesFullDisk, SavesWhoseWritesAreRefusedKeepTheOldFiles) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ExpectFailedSavesKeepTheOldFiles(folder.path(),
                                     [] { return std::make_shared<FileSizeLimit>(512); });
}
