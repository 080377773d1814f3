// The language and the settings the main view keeps: the language from the system at the first
// start only and the stored one afterwards, the settings keys and values, the firmware file and
// folder remembered between runs, the graph line setting, a settings file that cannot be written,
// the help files, and the "Custom" preset name across a language switch.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/BitButton.h"
#include "controls/skin/XPButton.h"
#include "link/TransferProgress.h"
#include "shell/FileFolders.h"
#include "shell/HelpFiles.h"
#include "shell/LTM372App.h"
#include "tests/support/ChildTest.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

using namespace shelltest;

namespace {

QString StoredValue(const QString& key, const QString& value) {
    platform::RegKey k;
    QString text;
    if (!k.open(key) || !k.queryStringValue(value, &text)) return QStringLiteral("<missing>");
    return text;
}

void Store(const QString& key, const QString& value, const QString& text) {
    platform::RegKey k;
    ASSERT_TRUE(k.create(key));
    ASSERT_TRUE(k.setStringValue(value, text));
}

class SettingsTest : public SimViewFixture {
protected:
    // A fresh view over the same settings (the program started again).
    void Restart() { RestartView(false, false); }

    // Help, chosen in the system menu, in the language; returns once the opener it ran has ended
    // and what that reported has been shown.
    void ChooseHelp(int chinese) {
        ChineseUi = chinese;
        {
            PopupChooser chooser([](const auto&) { return CLTM372View::ID_HELP; });
            QTest::mouseClick(view->child(CLTM372View::IDC_SYSTEM_MENU), Qt::LeftButton, {},
                              QPoint(5, 5));
        }
        EXPECT_TRUE(waitUntil([&] { return view->findChildren<QProcess*>().isEmpty(); }));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

// The desktop's opener (xdg-open), played by a script that is alone on PATH while this lives: it
// notes the file it is given and ends with the exit code. A script whose interpreter is missing
// cannot start; with no script, there is no opener at all.
class FakeOpener {
public:
    enum Kind { Ends, CannotStart, Absent };

    explicit FakeOpener(int exitCode, Kind kind = Ends) : m_path(qgetenv("PATH")) {
        if (kind != Absent) {
            QFile script(m_dir.filePath("xdg-open"));
            EXPECT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(kind == CannotStart ? "#!/nonexistent/sh\n" : "#!/bin/sh\n");
            script.write(QStringLiteral("printf '%s\\n' \"$1\" >> '%1'\nexit %2\n")
                             .arg(m_dir.filePath("opened"))
                             .arg(exitCode)
                             .toUtf8());
            script.close();
            EXPECT_TRUE(script.setPermissions(script.permissions() | QFile::ExeOwner));
        }
        qputenv("PATH", m_dir.path().toLocal8Bit());
    }
    ~FakeOpener() { qputenv("PATH", m_path); }

    // The files it was given (as file URLs, which every opener takes), in order.
    QStringList opened() const {
        QFile log(m_dir.filePath("opened"));
        if (!log.open(QIODevice::ReadOnly)) return {};
        QStringList files;
        for (const QString& url :
             QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts)) {
            EXPECT_TRUE(url.startsWith("file://")) << url.toStdString();
            files << QUrl(url).toLocalFile();
        }
        return files;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

// Empty help files of both languages in folder, made the program's help files.
bool PlaceHelpFiles(const QTemporaryDir& folder) {
    for (const char* name : {"CH_Help.chm", "EN_Help.chm"}) {
        QFile f(folder.filePath(name));
        if (!f.open(QIODevice::WriteOnly)) return false;
    }
    HelpFileChinese = folder.filePath("CH_Help.chm");
    HelpFileEnglish = folder.filePath("EN_Help.chm");
    return true;
}

}  // namespace

TEST_F(SettingsTest, FirstStartTakesTheSystemLanguageLaterStartsTheStoredOne) {
    struct Row {
        const char* stored;  // nullptr: no language stored yet
        int systemChinese;
        int shown;
        const char* storedAfter;
    };
    const Row rows[] = {
        {nullptr, 1, 1, "Chinese"},   {nullptr, 0, 0, "English"},  {"English", 1, 0, "English"},
        {"Chinese", 0, 1, "Chinese"}, {"german", 1, 0, "English"}, {"", 0, 0, "English"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "(none)");
        view.reset();
        resetProcessState();
        if (row.stored) Store("DspMcu", "Language", QString::fromUtf8(row.stored));
        ChineseUi = row.systemChinese;
        StartView(false, false);
        EXPECT_EQ(ChineseUi.load(), row.shown);
        EXPECT_EQ(StoredValue("DspMcu", "Language"), row.storedAfter);
        // The view shows it: the connect button's face of the language.
        EXPECT_EQ(view->ConnectButton()->ChooseBitmap(), row.shown ? 8751 : 8753);
    }
}

// The system's language is read once per process, so the Chinese system is a child process of
// this test with LANG=zh_CN: it starts the program, chooses English, and starts it again.
TEST(LanguageAtStart, AChineseSystemStartsInEnglishOnceEnglishWasChosen) {
    if (qEnvironmentVariable("KQ715_CHILD_CASE") != QLatin1String("zh_CN")) {
        if (!testsupport::CanStartChildTests)
            GTEST_SKIP() << "no child process in a ThreadSanitizer build";
        QProcess child;
        QProcessEnvironment env = testsupport::ChildTestEnvironment();
        for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            env.insert(QString::fromLatin1(name), QStringLiteral("zh_CN.UTF-8"));
        env.insert(QStringLiteral("KQ715_CHILD_CASE"), QStringLiteral("zh_CN"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=LanguageAtStart.*")});
        ASSERT_TRUE(child.waitForFinished(300000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }

    resetProcessState();
    ASSERT_EQ(CLTM372App::SystemLocaleIsChinese(), 1);
    platform::FakeHidDevice device;
    device.setPresent(false);
    auto fake = std::make_shared<nettest::FakeNet>();
    fake->answer = platform::PingResult::NotAnswered;
    auto start = [&] {
        CLinkServices s;
        s.hid = &device;
        s.net = fake->services(fake);
        s.timing = viewTiming();
        auto app = std::make_unique<CLTM372App>(s);
        EXPECT_TRUE(app->InitInstance({QStringLiteral("kq715-tuner")}));
        return app;
    };

    // The first start on a Chinese system is Chinese, and the language is stored.
    auto app = start();
    EXPECT_EQ(ChineseUi.load(), 1);
    EXPECT_EQ(StoredValue("DspMcu", "Language"), "Chinese");
    // The user chooses English from the system menu ("English" in the Chinese menu).
    {
        PopupChooser chooser([](const std::vector<PopupChooser::Entry>& entries) {
            for (const auto& e : entries)
                if (e.text == QLatin1String("English")) return e.id;
            return 0;
        });
        QTest::mouseClick(app->View()->child(CLTM372View::IDC_SYSTEM_MENU), Qt::LeftButton, {},
                          QPoint(5, 5));
    }
    EXPECT_EQ(ChineseUi.load(), 0);
    EXPECT_EQ(StoredValue("DspMcu", "Language"), "English");
    app.reset();

    // The program again, on the same Chinese system: English, and the menu offers "中文".
    LanguageSetting = QString();
    ChineseUi = 0;
    app = start();
    EXPECT_EQ(ChineseUi.load(), 0);
    EXPECT_EQ(app->View()->ConnectButton()->ChooseBitmap(), 8753);
    const platform::MenuItem* language =
        app->View()->SystemMenu().findCommand(CLTM372View::ID_LANGUAGE);
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->text.en, QStringLiteral("中文"));
    app.reset();
    resetProcessState();
}

TEST_F(SettingsTest, SettingsFileHoldsItsKeysFromTheFirstStart) {
    platform::RegKey::deleteKey(CFileFolders::KeyName);
    StartView(false, false);
    const QString documents = CFileFolders::DocumentsFolder();
    EXPECT_EQ(StoredValue("DspMcu", "Name"), "");
    EXPECT_EQ(StoredValue("DspMcu", "Path"), documents);
    EXPECT_EQ(StoredValue("DspMcu", "Language"), "English");
    EXPECT_EQ(StoredValue("Line_Set", "Line_Set"), "1");
    for (const char* value : {"File_Path", "AllFile_Path", "Map_Path", "Hex"})
        EXPECT_EQ(StoredValue("PC_File", value), documents) << value;
    EXPECT_EQ(LineSetting, 1);
}

// The settings file as a user finds it after working with the program: the program's own keys
// and nothing else, whatever an earlier version left in it.
TEST_F(SettingsTest, TheSettingsFileHoldsOnlyTheProgramsOwnValues) {
    const QString file = platform::RegKey::storageLocation();
    {
        // What earlier versions wrote into every key.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[General]\n%25key=\n\n[PC_File]\n%25key=\n\n[USB]\n%25key=\n");
    }
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    view->ToggleLanguage(1);
    view->ToggleLanguage(1);
    view->SaveLineSetting(2);
    view->Folders().LoadFileFolder(CFileFolders::SinglePresets);
    view->Folders().LoadFileFolder(CFileFolders::AllPresets);

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    const QMap<QString, QStringList> expected = {
        {"DspMcu", {"Language", "Name", "Path"}},
        {"Line_Set", {"Line_Set"}},
        // The key was there already: the folders asked for.
        {"PC_File", {"AllFile_Path", "File_Path"}},
        {"USB", {device.path()}},
    };
    QMap<QString, QStringList> found;
    QString group;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith('[')) {
            group = line.mid(1, line.size() - 2);
            found[group];
        } else {
            found[group] << QUrl::fromPercentEncoding(line.section('=', 0, 0).toUtf8());
        }
    }
    for (QStringList& names : found) names.sort();
    EXPECT_EQ(found, expected) << text.toStdString();
}

TEST_F(SettingsTest, TheFirmwareFileAndFolderAreRememberedWhenChosen) {
    StartView(false, false);
    QTemporaryDir folder;
    const QString image = folder.filePath("kq715.bin");
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    platform::ScriptedAnswers::push(platform::ScriptedAnswers::KindOpenFile, image);
    ASSERT_EQ(view->ChooseFirmwareFile(), 1);
    // Written at once, not at exit.
    EXPECT_EQ(StoredValue("DspMcu", "Name"), image);
    EXPECT_EQ(StoredValue("DspMcu", "Path"), folder.path());

    Restart();
    EXPECT_EQ(FirmwareFileName.get(), image);
    EXPECT_EQ(view->Folders().Folder(CFileFolders::Firmware), folder.path());

    // A remembered folder that is gone: the documents folder is used (and stored with the
    // language at start).
    Store("DspMcu", "Path", folder.filePath("gone"));
    Restart();
    EXPECT_EQ(view->Folders().Folder(CFileFolders::Firmware), CFileFolders::DocumentsFolder());
    EXPECT_EQ(StoredValue("DspMcu", "Path"), CFileFolders::DocumentsFolder());
}

TEST_F(SettingsTest, LineSettingIsReadAsANumberAndWrittenWhenItChanges) {
    struct Row {
        const char* stored;  // nullptr: the key without its value
        int read;
    };
    for (const Row& row : {Row{"3", 3}, Row{"0", 0}, Row{"abc", 0}, Row{nullptr, 0}}) {
        SCOPED_TRACE(row.stored ? row.stored : "(no value)");
        RestartView(false, false, [&] {
            platform::RegKey::deleteKey("Line_Set");
            if (row.stored)
                Store("Line_Set", "Line_Set", row.stored);
            else
                ASSERT_TRUE(platform::RegKey().create("Line_Set"));
        });
        EXPECT_EQ(LineSetting, row.read);
        EXPECT_EQ(view->GetLineSetting(), row.read);
    }
    view->SaveLineSetting(2);
    EXPECT_EQ(LineSetting, 2);
    EXPECT_EQ(StoredValue("Line_Set", "Line_Set"), "2");
}

TEST_F(SettingsTest, ASettingsFileThatCannotBeWrittenIsToldOnceAndTheProgramGoesOn) {
    StartView(false, false);
    const QString file = platform::RegKey::storageLocation();
    const QString saved = file + ".saved";
    QFile::remove(saved);
    ASSERT_TRUE(QFile::rename(file, saved));
    // A folder where the file should be: nothing can be written there.
    ASSERT_TRUE(QDir().mkpath(file));

    MessageBoxWatcher boxes;
    view->ToggleLanguage(1);
    view->ToggleLanguage(1);
    view->SaveLineSetting(4);
    view->Folders().SetFolder(CFileFolders::SinglePresets, QDir::tempPath());
    view->Folders().SaveFileFolder(CFileFolders::SinglePresets);

    QDir(file).removeRecursively();
    ASSERT_TRUE(QFile::rename(saved, file));
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join("|").toStdString();
    EXPECT_TRUE(boxes.boxes.front().text.contains(file));
    // The program went on with the settings it holds.
    EXPECT_EQ(ChineseUi.load(), 0);
    EXPECT_EQ(LineSetting, 4);
    EXPECT_TRUE(view->isVisible());
}

TEST_F(SettingsTest, HelpOpensTheFileOfTheLanguageWithTheDesktopsOpener) {
    if (!testsupport::CanStartChildTests)
        GTEST_SKIP() << "the opener is a child process: none in a ThreadSanitizer build";
    StartView(false, false);
    QTemporaryDir folder;
    ASSERT_TRUE(PlaceHelpFiles(folder));
    FakeOpener opener(0);
    MessageBoxWatcher boxes;
    ChooseHelp(0);
    ChooseHelp(1);
    ChineseUi = 0;
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(opener.opened(), (QStringList{HelpFileEnglish, HelpFileChinese}));
}

// Without a help file in the start folder (a program started from the desktop, anywhere), Help
// opens the help shipped with the program: beside it (a build), else in the installation's share
// folder; with neither, the message. The folders it lays out beside the test program are shared
// by every process that runs this program at once, so it holds their lock while they exist.
TEST_F(SettingsTest, WithoutTheStartFoldersFileHelpOpensTheShippedHelp) {
    if (!testsupport::CanStartChildTests)
        GTEST_SKIP() << "the opener is a child process: none in a ThreadSanitizer build";
    StartView(false, false);
    QTemporaryDir start;
    HelpFileChinese = start.filePath("CH_Help.chm");
    HelpFileEnglish = start.filePath("EN_Help.chm");
    const QDir program(QCoreApplication::applicationDirPath());
    const ShippedHelpLock shippedHelp;
    ASSERT_TRUE(shippedHelp.locked()) << "another run keeps the lock";
    const QString beside = program.filePath("help");
    const QString shareRoot = QDir::cleanPath(program.filePath("../share"));
    const QString share = shareRoot + "/kq715-tuner/help";
    ASSERT_FALSE(QFileInfo::exists(beside));
    ASSERT_FALSE(QFileInfo::exists(shareRoot));
    struct Row {
        const char* folder;  // nullptr: no shipped help
        int chinese;
    };
    const Row rows[] = {{"beside", 0}, {"beside", 1}, {"share", 0},
                        {"share", 1},  {nullptr, 0},  {nullptr, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.folder ? row.folder : "none") << row.chinese);
        const QString name = row.chinese ? "CH_Help.html" : "EN_Help.html";
        QString expected;
        if (row.folder) {
            const QString folder = QString::fromLatin1(row.folder) == "beside" ? beside : share;
            ASSERT_TRUE(QDir().mkpath(folder));
            expected = folder + "/" + name;
            QFile f(expected);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        FakeOpener opener(0);
        MessageBoxWatcher boxes;
        ChooseHelp(row.chinese);
        QDir(beside).removeRecursively();
        QDir(shareRoot).removeRecursively();
        if (row.folder) {
            EXPECT_EQ(opener.opened(), QStringList{expected});
            EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
        } else {
            EXPECT_TRUE(opener.opened().isEmpty());
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text,
                      row.chinese ? QStringLiteral("没有发现帮助文件!") : "Not find help file!");
        }
    }
    ChineseUi = 0;
}

// A help file that is there, on a desktop where nothing shows it: the opener finds no program for
// its type (and ends with 3, as xdg-open does), cannot start, or is missing while the desktop
// services refuse the file. The message says so and where the file lies, not that it is missing.
TEST_F(SettingsTest, HelpThatNothingCanOpenSaysWhereItLies) {
    if (!testsupport::CanStartChildTests)
        GTEST_SKIP() << "the opener is a child process: none in a ThreadSanitizer build";
    StartView(false, false);
    QTemporaryDir folder;
    ASSERT_TRUE(PlaceHelpFiles(folder));
    struct Row {
        const char* what;
        FakeOpener::Kind kind;
        int exitCode;
        bool reached;  // the opener got the file
    };
    const Row rows[] = {{"no program for the type", FakeOpener::Ends, 3, true},
                        {"opener cannot start", FakeOpener::CannotStart, 0, false},
                        {"no opener", FakeOpener::Absent, 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeOpener opener(row.exitCode, row.kind);
        MessageBoxWatcher boxes;
        ChooseHelp(0);
        ChooseHelp(1);
        ChineseUi = 0;
        const QStringList reached{HelpFileEnglish, HelpFileChinese};
        EXPECT_EQ(opener.opened(), row.reached ? reached : QStringList());
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[0].text, "The help file could not be opened. It is here:\n" +
                                           QDir::toNativeSeparators(HelpFileEnglish));
        EXPECT_EQ(boxes.boxes[0].caption, "Help");
        EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("无法打开帮助文件。帮助文件位于:\n") +
                                           QDir::toNativeSeparators(HelpFileChinese));
        EXPECT_EQ(boxes.boxes[1].caption, QStringLiteral("帮助"));
    }
}

TEST_F(SettingsTest, CustomPresetNameFollowsTheLanguageOnlyWhileOnlineWithoutAMemory) {
    StartView(false, false);
    CBitButton* label = view->BitButton(CLTM372View::IDC_PRESET_NAME);
    ASSERT_NE(label, nullptr);
    struct Row {
        const char* name;
        int online;
        int slot;
        const char* chineseText;
    };
    const Row rows[] = {
        {"Custom", 1, 0, "自定义"},
        {"Custom", 0, 0, "Custom"},
        {"Custom", 1, 3, "Custom"},
        {"Rock", 1, 0, "Rock"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeviceOnline = row.online;
        {
            std::lock_guard lock(ModelMutex());
            CurrentSlotByte = static_cast<std::uint8_t>(row.slot);
        }
        label->SetWindowText(QString::fromUtf8(row.name));
        view->ToggleLanguage(1);
        EXPECT_EQ(label->GetWindowText(), QString::fromUtf8(row.chineseText));
        view->ToggleLanguage(1);
        EXPECT_EQ(label->GetWindowText(), QString::fromUtf8(row.name));
    }
    DeviceOnline = 0;
}

TEST_F(SettingsTest, ClosingTheProgressWindowForTheDialogsLeavesNoWayToIt) {
    StartView(true, false);
    ASSERT_TRUE(WaitOnline());
    ASSERT_NE(ProgressWindow.load(), nullptr);
    EXPECT_FALSE(view->IsProgressShowing());
    view->CloseProgressWindow();
    EXPECT_EQ(ProgressWindow.load(), nullptr);
    EXPECT_FALSE(view->IsProgressShowing());
    // A long operation afterwards (the factory reset) finds no window and still reaches the
    // processor.
    view->SendSystemCommand(96, 0);
    EXPECT_TRUE(waitUntil([&] { return simulator.state().factoryResets == 1; }));
    EXPECT_TRUE(view->isEnabled());
}
