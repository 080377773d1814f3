// The view's four preset-file commands on a small host: the chosen path and its extension, the
// remembered folders, the data objects written before a save and loaded after a load, the order
// of what a load sets off (the sending under QueueLock, WM_PRESETS_LOADED last), the input mode
// of an all-presets file, cancelled choices, and every failure as the user's message.
#include "shell/PresetFileCommands.h"

#include "PresetFileTestSupport.h"

#include "shell/FileFolders.h"

#include "link/LinkMessages.h"
#include "link/QueueLock.h"
#include "model/ChangeScanFlags.h"
#include "model/ChannelSelection.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/KTV_OutData.h"
#include "model/ModeRowTable.h"
#include "platform/Dialog.h"
#include "platform/RegKey.h"
#include "platform/ScriptedAnswers.h"
#include "platform/Window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include <future>
#include <string>
#include <vector>

using platform::ScriptedAnswers;

namespace {

// Stands in for the main view: records the messages posted to it.
class ViewHost : public platform::Window {
public:
    struct Posted {
        unsigned msg;
        platform::WPARAM wParam;
        platform::LPARAM lParam;
    };
    // Grows with each delivered message and is never cleared here, so a test that loops over loads
    // clears it before each run to count one load's messages.
    std::vector<Posted> posted;

protected:
    // Runs only when the event loop delivers a posted message. Tests therefore read the record
    // through the fixture's Posted(), which pumps events first.
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override {
        posted.push_back({msg, w, l});
        return 0;
    }
};

// Whether another thread finds QueueLock taken.
bool QueueLockHeldElsewhere() {
    // The probe needs a thread of its own, because the caller may be the very thread that holds
    // the lock and its own attempt would say nothing about others. launch::async forces a new
    // thread; a deferred task would run on the caller's thread inside get().
    return std::async(std::launch::async,
                      [] {
                          const bool got = QueueLock().tryLock();
                          // A lock won by the probe is given back at once, so asking leaves
                          // QueueLock as it was found.
                          if (got) QueueLock().unlock();
                          return !got;
                      })
        .get();
}

// Reads the remembered folder straight from the registry key, not through CFileFolders, so a test
// sees what was really stored. A key that cannot be opened gives a null string, which then fails
// the comparison with a real folder.
QString Stored(int which) {
    platform::RegKey key;
    QString value;
    if (!key.open(CFileFolders::KeyName)) return QString();
    key.queryStringValue(CFileFolders::ValueName(which), &value);
    return value;
}

// Runs the commands against a recording host and recording hooks. The action hooks share one log,
// so a single vector comparison checks both which of them ran and in what order; user messages go
// to a separate list.
class PresetFileCommandsTest : public PresetFileTest {
protected:
    void SetUp() override {
        PresetFileTest::SetUp();
        // Removed here and again in TearDown, so that folders remembered by one test cannot decide
        // the outcome of another.
        platform::RegKey::deleteKey(CFileFolders::KeyName);
        ModeTableSet.Fill();
        ChineseUi = 0;
        AllPresetsFilePath = QString();
        data = std::make_unique<CKTV_Data>();

        CPresetFileCommands::Hooks hooks;
        hooks.refreshLinkState = [this] { log.push_back("refreshLinkState"); };
        hooks.checkSpeakerTypes = [this](int keep) {
            log.push_back("checkSpeakerTypes " + std::to_string(keep));
        };
        hooks.setPresetNameFromTitle = [this](const QString& title) {
            log.push_back("title " + title.toStdString());
        };
        // The lock is probed while the hook is running, so the " locked" suffix says whether the
        // command held QueueLock during the send itself, not before or after it.
        hooks.writePresetToDevice = [this](int slot, int full) {
            log.push_back("writePresetToDevice " + std::to_string(slot) + " " +
                          std::to_string(full) + (QueueLockHeldElsewhere() ? " locked" : ""));
        };
        hooks.writeAllMemoriesToDevice = [this] {
            log.push_back(std::string("writeAllMemoriesToDevice") +
                          (QueueLockHeldElsewhere() ? " locked" : ""));
        };
        hooks.selectInputSource = [this](int mode) {
            log.push_back("selectInputSource " + std::to_string(mode));
        };
        hooks.refreshPanels = [this] { log.push_back("refreshPanels"); };
        hooks.selectAssignedChannel = [this] { log.push_back("selectAssignedChannel"); };
        hooks.showLoadedPresetName = [this] { log.push_back("showLoadedPresetName"); };
        // Kept out of the log, so a failure can be checked for "no action ran" and "one message
        // shown" independently.
        hooks.showMessage = [this](const QString& text, int code) {
            messages.push_back({text, code});
        };
        // The commands get a raw pointer to the data objects, while the fixture keeps ownership.
        // The data must therefore outlive the commands.
        commands = std::make_unique<CPresetFileCommands>(data.get(), folders, host.ref(), hooks);
    }
    void TearDown() override {
        // The commands go first because they hold the raw pointer to data.
        commands.reset();
        data.reset();
        platform::RegKey::deleteKey(CFileFolders::KeyName);
        ChineseUi = 0;
        PresetFileTest::TearDown();
    }

    // The messages posted to the host once the event loop has run.
    std::vector<ViewHost::Posted> Posted() {
        // Delivers what the commands have posted before the record is copied. The copy holds
        // everything since the last clear, not just what this call delivered.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return host.posted;
    }
    // Covers hooks and posted messages but not user messages, which the callers check themselves.
    // It holds only if neither the log nor the host has collected anything earlier in the test.
    void ExpectNothingDone() {
        EXPECT_TRUE(log.empty());
        EXPECT_TRUE(Posted().empty());
    }

    struct Message {
        QString text;
        int code;
    };
    ViewHost host;
    CFileFolders folders;
    std::unique_ptr<CKTV_Data> data;
    std::unique_ptr<CPresetFileCommands> commands;
    std::vector<std::string> log;
    std::vector<Message> messages;
};

// The delay code of output `k` in a saved file's current preset.
int FileDelay(const QString& path, bool complete, int k) {
    Json root = ParsePresetFile(path);
    // In an all-presets file "data" is an array and its entry 0 is read as the current preset; in
    // a single-preset file "data" is the preset itself.
    cJSON* entry =
        complete ? cJSON_GetArrayItem(At(root.get(), {"data"}), 0) : At(root.get(), {"data"});
    cJSON* block = cJSON_GetArrayItem(At(entry, {"output", "output"}), k);
    // The delay is stored as two bytes, low byte first, at indexes 252 and 253 of the output's
    // block. For 1234 these are 210 and 4: 210 | (4 << 8) = 1234.
    return cJSON_GetArrayItem(block, 252)->valueint |
           (cJSON_GetArrayItem(block, 253)->valueint << 8);
}

}  // namespace

TEST_F(PresetFileCommandsTest, SaveWritesTheDataObjectsUnderTheChosenNameWithItsExtension) {
    struct Case {
        const char* chosen;
        const char* written;
        const char* title;
    };
    // The extension is added unless the name already ends in it, and the comparison is
    // case-sensitive: name.JSSH becomes name.JSSH.jssh, while done.jssh stays as it is. In these
    // cases the title is the part before the first dot, so mine.txt gives "mine".
    const Case cases[] = {{"mine.txt", "mine.txt.jssh", "mine"},
                          {"name.JSSH", "name.JSSH.jssh", "name"},
                          {"plain", "plain.jssh", "plain"},
                          {"done.jssh", "done.jssh", "done"}};
    // Set on the data object only, not on the image. The file can hold 1234 only if the save first
    // copies the objects into the image.
    data->GetOutput(2)->SetDelay(1234);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        log.clear();
        // Marked as edited before each save, so the 0 checked below must come from that save.
        PresetEdited = 1;
        ScriptedAnswers::push(ScriptedAnswers::KindSaveFile, Path(c.chosen));
        EXPECT_EQ(commands->SavePresetFile(), 1);
        ASSERT_TRUE(QFileInfo::exists(Path(c.written)));
        EXPECT_EQ(FileDelay(Path(c.written), false, 2), 1234);  // the object, written first
        EXPECT_EQ(log, std::vector<std::string>{std::string("title ") + c.title});
        EXPECT_EQ(PresetEdited.load(), 0);
    }
    EXPECT_TRUE(messages.empty());
    // The files went to the test's folder, yet the stored folder is the documents folder: a
    // single-preset save does not remember where the user saved. A load does, as the next test
    // checks.
    EXPECT_EQ(Stored(CFileFolders::SinglePresets), CFileFolders::DocumentsFolder());
    EXPECT_TRUE(Posted().empty());
}

TEST_F(PresetFileCommandsTest, LoadRefreshesSendsUnderTheQueueLockAndAnnouncesTheLoad) {
    {
        std::lock_guard lock(ModelMutex());
        CurrentImage.outputs[2].delay.set(777);
        // One locked output in the file is enough for the load to set DataLocked to 1, which is
        // checked below.
        CurrentImage.outputs[3].lockByte = LockedMark;
    }
    ASSERT_EQ(CJsonPresetFile().SaveSingle(Path("stage.jssh")), 1);
    // Resets the model and then the data objects from it, so that neither still holds the 777 just
    // saved. Finding it after the load proves that it came through the file and reached the
    // objects.
    InitParameterModel();
    data->LoadFromImage(CurrentImage, -1);
    // A selection left over from before the load, which the load must reset to -1.
    ChannelSelection.selected = 3;

    ScriptedAnswers::push(ScriptedAnswers::KindOpenFile, Path("stage.jssh"));
    EXPECT_EQ(commands->LoadPresetFile(), 1);
    // The whole sequence is compared, so an extra, missing or swapped step fails. The device write
    // must carry " locked", and the channel selection follows it without that mark.
    EXPECT_EQ(
        log, (std::vector<std::string>{"refreshLinkState", "checkSpeakerTypes 0", "title stage",
                                       "writePresetToDevice 0 0 locked", "selectAssignedChannel"}));
    EXPECT_EQ(data->GetOutput(2)->GetDelay(), 777);
    EXPECT_EQ(ChannelSelection.selected, -1);
    EXPECT_EQ(DataLocked.load(), 1);
    EXPECT_EQ(Stored(CFileFolders::SinglePresets), dir.path());
    // The log was compared before events are pumped here, so the hooks are known to have run
    // before the host receives the message.
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].msg, WM_PRESETS_LOADED);
    EXPECT_EQ(posted[0].wParam, 0u);
    EXPECT_EQ(posted[0].lParam, 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PresetFileCommandsTest, AllPresetsFileIsChosenFirstAndWrittenFromTheImageOnceRead) {
    // Saving all presets takes two calls: this one only settles the path and remembers the folder,
    // and SaveAllPresetsFile writes later, once the image has been filled. Hence no file may exist
    // in between.
    ScriptedAnswers::push(ScriptedAnswers::KindSaveFile, Path("backup"));
    EXPECT_EQ(commands->ChooseAllPresetsFile(), 1);
    EXPECT_EQ(AllPresetsFilePath.get(), Path("backup.jsah"));
    EXPECT_EQ(Stored(CFileFolders::AllPresets), dir.path());
    EXPECT_FALSE(QFileInfo::exists(Path("backup.jsah")));

    // The memories arrive; the image, not the data objects, is what the file gets.
    data->GetOutput(2)->SetDelay(999);
    {
        std::lock_guard lock(ModelMutex());
        CurrentImage.outputs[2].delay.set(555);
    }
    EXPECT_EQ(commands->SaveAllPresetsFile(), 1);
    EXPECT_EQ(FileDelay(Path("backup.jsah"), true, 2), 555);
    EXPECT_TRUE(messages.empty());
    ExpectNothingDone();
}

TEST_F(PresetFileCommandsTest, AllPresetsLoadAppliesTheInputModeAndSendsEverything) {
    struct Case {
        std::uint8_t source;  // byte 4 of the loaded unit 2
        int selected;
    };
    // 255 means no source; a code no row has (only a file can hold it) is taken the same way.
    const Case cases[] = {{255, kModeNoSource}, {3, 3}, {200, kModeNoSource}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        {
            std::lock_guard lock(ModelMutex());
            // Byte 0 becomes SelectedInputMode (2), byte 1 SelectedInputPage (1), and byte 4 picks
            // the selected mode row. The first two stay the same for all cases, so only the
            // handling of the source varies.
            SystemUnit2 = {2, 1, 0, 0, c.source, 0, 0, 0};
            // Six bytes are the five letters and the terminating zero, which the string comparison
            // after the load relies on.
            std::memcpy(PresetMemories[2].name, "Third", 6);
        }
        ASSERT_EQ(CJsonPresetFile().SaveComplete(Path("all.jsah")), 1);
        // Clears the model after saving, so the values checked below can only come from the file.
        InitParameterModel();
        log.clear();
        host.posted.clear();

        ScriptedAnswers::push(ScriptedAnswers::KindOpenFile, Path("all.jsah"));
        EXPECT_EQ(commands->LoadAllPresetsFile(), 1);
        EXPECT_EQ(SelectedInputMode, 2);
        EXPECT_EQ(SelectedInputPage, 1);
        EXPECT_EQ(ModeTableSet.selected, c.selected);
        // The input source is selected before anything is refreshed or sent, and the panels are
        // refreshed only after the memories have gone out under the lock. Unlike a single load, no
        // title hook runs; showLoadedPresetName comes last instead.
        EXPECT_EQ(log, (std::vector<std::string>{"selectInputSource 2", "refreshLinkState",
                                                 "checkSpeakerTypes 0",
                                                 "writeAllMemoriesToDevice locked", "refreshPanels",
                                                 "selectAssignedChannel", "showLoadedPresetName"}));
        {
            std::lock_guard lock(ModelMutex());
            EXPECT_STREQ(reinterpret_cast<const char*>(PresetMemories[2].name), "Third");
        }
        EXPECT_EQ(Stored(CFileFolders::AllPresets), dir.path());
        const auto posted = Posted();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].msg, WM_PRESETS_LOADED);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(PresetFileCommandsTest, FailedLoadsAndSavesTellTheUserInTheirLanguageAndDoNothingElse) {
    // Both files are valid, so the cases that open them with the wrong command fail because of the
    // kind of file, not because of damaged content.
    ASSERT_EQ(CJsonPresetFile().SaveSingle(Path("one.jssh")), 1);
    ASSERT_EQ(CJsonPresetFile().SaveComplete(Path("all.jsah")), 1);
    WriteFile(Path("junk.jssh"), "junk");

    struct Case {
        const char* name;
        std::function<int()> run;
        QString chinese;
        QString english;
    };
    const std::vector<Case> cases = {
        {"all-presets file as a single preset",
         [&] {
             ScriptedAnswers::push(ScriptedAnswers::KindOpenFile, Path("all.jsah"));
             return commands->LoadPresetFile();
         },
         QStringLiteral("读场景文件错误!"), QStringLiteral("Read presets file  error!")},
        {"junk as a single preset",
         [&] {
             ScriptedAnswers::push(ScriptedAnswers::KindOpenFile, Path("junk.jssh"));
             return commands->LoadPresetFile();
         },
         QStringLiteral("读场景文件错误!"), QStringLiteral("Read presets file  error!")},
        {"single preset as all presets",
         [&] {
             ScriptedAnswers::push(ScriptedAnswers::KindOpenFile, Path("one.jssh"));
             return commands->LoadAllPresetsFile();
         },
         QStringLiteral("读整机场景文件错误!"), QStringLiteral("Read all presets file error!")},
        {"save into a missing folder",
         [&] {
             // The folder "none" is never created, so the file cannot be opened for writing.
             ScriptedAnswers::push(ScriptedAnswers::KindSaveFile, Path("none/x"));
             return commands->SavePresetFile();
         },
         QStringLiteral("保存场景文件错误!"), QStringLiteral("Save presets file error!")},
        {"all presets into a missing folder",
         [&] {
             // Sets the path directly, without the chooser, because the write is the step meant to
             // fail here.
             AllPresetsFilePath = Path("none/x.jsah");
             return commands->SaveAllPresetsFile();
         },
         QStringLiteral("保存整机场景文件错误!"), QStringLiteral("Save all presets file error!")},
    };
    // Each case runs in both languages. The message code follows the language and not the kind of
    // failure: -2 with the Chinese text, -3 with the English one.
    for (int chinese : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (chinese ? " (Chinese)" : " (English)"));
            ChineseUi = chinese;
            messages.clear();
            PresetEdited = 1;
            data->WriteAllToImage();  // what a save does first, so that it changes nothing here
            // Taken after the objects are written to the image. A failed load must leave the model
            // equal to this snapshot, with nothing half applied.
            const ModelState before = ModelState::Take();
            EXPECT_EQ(c.run(), 0);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, chinese ? c.chinese : c.english);
            EXPECT_EQ(messages[0].code, chinese ? -2 : -3);
            EXPECT_TRUE(ModelState::Take() == before);
            // A failed command must not clear the edited mark, or unsaved changes would pass for
            // saved ones.
            EXPECT_EQ(PresetEdited.load(), 1);
            ExpectNothingDone();
        }
    }
}

TEST_F(PresetFileCommandsTest, CancelledChoicesDoNothingAndSayNothing) {
    // A path from an earlier choice, which a cancelled chooser must leave in place.
    AllPresetsFilePath = QStringLiteral("kept");
    for (const auto& [kind, run] : std::vector<std::pair<QString, std::function<int()>>>{
             {ScriptedAnswers::KindSaveFile, [&] { return commands->SavePresetFile(); }},
             {ScriptedAnswers::KindOpenFile, [&] { return commands->LoadPresetFile(); }},
             {ScriptedAnswers::KindSaveFile, [&] { return commands->ChooseAllPresetsFile(); }},
             {ScriptedAnswers::KindOpenFile, [&] { return commands->LoadAllPresetsFile(); }}}) {
        // An empty path is how the chooser reports a cancel. The command returns 0, as for a
        // failure, so the empty message list is what tells the two apart.
        ScriptedAnswers::push(kind, QString());
        EXPECT_EQ(run(), 0);
        // The answer must have been used up, which proves that the command really asked, and with
        // the expected kind of dialog.
        EXPECT_EQ(ScriptedAnswers::pending(kind), 0);
    }
    EXPECT_EQ(AllPresetsFilePath.get(), "kept");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    ExpectNothingDone();
}

TEST_F(PresetFileCommandsTest, WithoutAMessageHookTheProgramsMessageBoxAnswers) {
    // Empty hooks: each one has to be tested before it is called, because calling an empty
    // std::function throws.
    CPresetFileCommands plain(data.get(), folders, host.ref(), {});
    WriteFile(Path("junk.jssh"), "junk");
    ScriptedAnswers::push(ScriptedAnswers::KindOpenFile, Path("junk.jssh"));
    // Scripted so that the fallback message box is answered without a user; that it is no longer
    // pending below shows the box was asked for.
    ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, platform::IDOK);
    EXPECT_EQ(plain.LoadPresetFile(), 0);
    EXPECT_EQ(ScriptedAnswers::pending(ScriptedAnswers::KindMessageBox), 0);

    // With no hooks at all a good load still loads and announces itself.
    ASSERT_EQ(CJsonPresetFile().SaveSingle(Path("good.jssh")), 1);
    ScriptedAnswers::push(ScriptedAnswers::KindOpenFile, Path("good.jssh"));
    EXPECT_EQ(plain.LoadPresetFile(), 1);
    // One message in total, so the failed load before it posted none.
    EXPECT_EQ(Posted().size(), 1u);
}

TEST(FileChooser, FiltersTakeTheDialogsForm) {
    // The input is a list of label and pattern pairs separated by bars and closed by a double bar.
    // Each pair becomes "label (patterns)", with semicolons between patterns turned into spaces;
    // an empty input gives an empty list.
    EXPECT_EQ(FileDialogFilters(QStringLiteral(".jssh|*.jssh||")),
              QStringList{QStringLiteral(".jssh (*.jssh)")});
    EXPECT_EQ(FileDialogFilters(QStringLiteral("Text|*.txt;*.log|All|*.*||")),
              (QStringList{QStringLiteral("Text (*.txt *.log)"), QStringLiteral("All (*.*)")}));
    EXPECT_TRUE(FileDialogFilters(QString()).isEmpty());
}

// Without a scripted answer the chooser is a real dialog: it starts in the folder with the
// command's filter, and a name typed without extension gets the default one.
TEST(FileChooser, ShowsADialogInTheFolderWithTheFilter) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The open case needs a file that exists to choose.
    WriteFile(dir.filePath("a.jssh"), "x");
    struct Case {
        bool open;
        QString typed;  // empty: cancel
        QString result;
    };
    const Case cases[] = {{true, dir.filePath("a.jssh"), dir.filePath("a.jssh")},
                          {false, QStringLiteral("new"), dir.filePath("new.jssh")},
                          {true, QString(), QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QString folderSeen;
        QStringList filtersSeen;
        // Queued before ChooseFile blocks, so it fires inside the dialog's own event loop and can
        // act as the user there. The captured locals stay valid because they belong to this loop
        // pass.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            folderSeen = dialog->directory().absolutePath();
            filtersSeen = dialog->nameFilters();
            if (c.typed.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(c.typed);
                // accept() is protected in QFileDialog but public in QDialog, hence the cast. The
                // call is virtual, so the file dialog's own version still runs.
                static_cast<QDialog*>(dialog)->accept();  // as the OK button does
            }
        });
        FileChoice choice;
        choice.open = c.open;
        choice.defaultExt = PresetFileExt;
        choice.filter = PresetFileFilter;
        choice.folder = dir.path();
        EXPECT_EQ(ChooseFile(choice), c.result);
        // Both sides go through QDir, so a difference in how the path is written cannot fail the
        // comparison.
        EXPECT_EQ(folderSeen, QDir(dir.path()).absolutePath());
        EXPECT_EQ(filtersSeen, QStringList{QStringLiteral(".jssh (*.jssh)")});
    }
}
