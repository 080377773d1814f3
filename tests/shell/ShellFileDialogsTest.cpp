// The file dialogs as the user meets them from the preset menu and the firmware update: no name
// filled in, the remembered folder or, when that and the documents folder are gone, the home
// folder; Qt's own texts of the dialog (buttons, labels) in the interface language, switched with
// it.
#include "tests/shell/ShellTestSupport.h"

#include "shell/FileFolders.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace shelltest;

namespace {

// What the next file dialog offered; it is cancelled as soon as it is up.
struct OfferedDialog {
    bool shown = false;
    QString name;
    QString folder;
    QStringList texts;  // its buttons' and labels' texts
};

class FileDialogCatcher : public QObject {
public:
    // The dialog's picture goes to `screen` under the screens folder when one is given.
    FileDialogCatcher(OfferedDialog* seen, QString screen)
        : m_seen(seen), m_screen(std::move(screen)) {
        m_timer.setInterval(2);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }

private:
    void Poll() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        m_seen->shown = true;
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            m_seen->name = edit->text();
        m_seen->folder = dialog->directory().absolutePath();
        for (QAbstractButton* b : dialog->findChild<QDialogButtonBox*>()->buttons())
            m_seen->texts << b->text();
        for (const char* label : {"fileNameLabel", "fileTypeLabel", "lookInLabel"})
            if (auto* l = dialog->findChild<QLabel*>(QString::fromLatin1(label)))
                m_seen->texts << l->text();
        if (!m_screen.isEmpty()) dialog->grab().save(screensFolder() + "/" + m_screen);
        dialog->reject();
    }

    OfferedDialog* m_seen;
    QString m_screen;
    QTimer m_timer;
};

bool HasChinese(const QString& text) {
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return han.match(text).hasMatch();
}

class FileDialogsTest : public SimViewFixture {
protected:
    void SetUp() override {
        SimViewFixture::SetUp();
        m_savedHome = qgetenv("HOME");
        // A home without a documents folder.
        qputenv("HOME", home.path().toLocal8Bit());
        ASSERT_FALSE(QFileInfo::exists(CFileFolders::DocumentsFolder()));
        platform::RegKey::deleteKey(CFileFolders::KeyName);
    }
    void TearDown() override {
        SimViewFixture::TearDown();
        qputenv("HOME", m_savedHome);
        platform::RegKey::deleteKey(CFileFolders::KeyName);
    }

    OfferedDialog Offered(int command, const QString& screen) {
        OfferedDialog seen;
        FileDialogCatcher catcher(&seen, screen);
        if (command == 0) {
            view->ChooseFirmwareFile();
        } else {
            PopupChooser chooser([command](const auto&) { return command; });
            QTest::mouseClick(view->child(CLTM372View::IDC_PRESET_MENU), Qt::LeftButton, {},
                              QPoint(5, 5));
        }
        return seen;
    }

    QTemporaryDir home;
    QByteArray m_savedHome;
};

}  // namespace

TEST_F(FileDialogsTest, NoNameIsOfferedAndAMissingFolderGivesTheHomeFolderInBothLanguages) {
    StartView(false, false);
    QTemporaryDir remembered;
    struct Row {
        int command;  // 0: the firmware file
        int chinese;
        bool rememberFolder;
    };
    const Row rows[] = {
        {CLTM372View::ID_FILE_SAVE, 0, false}, {CLTM372View::ID_FILE_LOAD, 0, false}, {0, 0, false},
        {CLTM372View::ID_FILE_SAVE, 1, false}, {CLTM372View::ID_FILE_LOAD, 1, true},  {0, 1, false},
        {CLTM372View::ID_FILE_SAVE, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "command " << row.command << ", chinese " << row.chinese
                                        << ", remembered " << row.rememberFolder);
        if (ChineseUi != row.chinese) view->ToggleLanguage(1);
        {
            platform::RegKey key;
            ASSERT_TRUE(key.create(CFileFolders::KeyName));
            for (const QString& name :
                 {QStringLiteral("File_Path"), QStringLiteral("AllFile_Path")})
                ASSERT_TRUE(key.setStringValue(
                    name, row.rememberFolder ? remembered.path() : home.filePath("gone")));
        }
        const OfferedDialog seen = Offered(
            row.command,
            row.command == CLTM372View::ID_FILE_SAVE && !row.rememberFolder
                ? QStringLiteral("file_dialog_save_%1.png").arg(row.chinese ? "chinese" : "english")
                : QString());
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.name, QString());
        EXPECT_EQ(seen.folder, row.rememberFolder ? remembered.path() : home.path());
        ASSERT_GE(seen.texts.size(), 4);
        for (const QString& text : seen.texts)
            EXPECT_EQ(HasChinese(text), row.chinese != 0) << text.toStdString();
    }
    view->ToggleLanguage(ChineseUi ? 1 : 0);
}
