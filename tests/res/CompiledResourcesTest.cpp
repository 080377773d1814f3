// The resources as compiled into the program: every data file of res/ loads cleanly, and the
// shipped templates, menus and strings read back as written.
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace platform;

namespace {

QStringList* capturedWarnings = nullptr;

void captureMessages(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (capturedWarnings && type == QtWarningMsg) capturedWarnings->append(msg);
}

// Collects the warnings logged while it lives.
class WarningCollector {
public:
    WarningCollector() {
        capturedWarnings = &warnings;
        m_previous = qInstallMessageHandler(captureMessages);
    }
    ~WarningCollector() {
        qInstallMessageHandler(m_previous);
        capturedWarnings = nullptr;
    }
    QStringList warnings;

private:
    QtMessageHandler m_previous;
};

std::vector<int> idsIn(const QString& folder) {
    std::vector<int> ids;
    for (const QFileInfo& f : QDir(folder).entryInfoList({"*.json"}, QDir::Files)) {
        bool ok = false;
        const int id = f.completeBaseName().toInt(&ok);
        EXPECT_TRUE(ok && id > 0) << "file name is not an id: " << f.fileName().toStdString();
        if (ok) ids.push_back(id);
    }
    return ids;
}

}  // namespace

// A wrong hand edit of any data file fails here, naming the file and the field.
TEST(CompiledResources, EveryDataFileLoadsCleanly) {
    const Resources res;  // a fresh instance, so that nothing is cached or already reported
    WarningCollector log;
    const std::vector<int> dialogs = idsIn(":/dialogs");
    const std::vector<int> menus = idsIn(":/menus");
    ASSERT_FALSE(dialogs.empty()) << "the data resources are not linked in";
    ASSERT_FALSE(menus.empty());
    for (int id : dialogs) {
        const DialogTemplate t = res.dialogTemplate(id);
        EXPECT_TRUE(t.isValid()) << "dialog " << id;
        EXPECT_FALSE(t.fontFace.isEmpty()) << "dialog " << id;
        EXPECT_GT(t.fontPointSize, 0) << "dialog " << id;
        EXPECT_FALSE(t.size.isEmpty()) << "dialog " << id;
    }
    for (int id : menus) EXPECT_TRUE(res.menu(id).isValid()) << "menu " << id;
    EXPECT_TRUE(res.hasString(128));
    EXPECT_TRUE(log.warnings.isEmpty()) << log.warnings.join('\n').toStdString();
}

TEST(CompiledResources, MessageBoxTemplate) {
    const DialogTemplate t = Resources::global().dialogTemplate(115);
    ASSERT_TRUE(t.isValid());
    EXPECT_EQ(t.fontFace, "Arial");
    EXPECT_EQ(t.fontPointSize, 9);
    EXPECT_EQ(t.size, QSize(183, 78));
    EXPECT_EQ(t.caption.get(Language::English), "AfxMessageBox");
    EXPECT_TRUE(t.hasStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME));
    ASSERT_EQ(t.controls.size(), 3u);

    struct Expected {
        int id;
        ControlKind kind;
        const char* text;
        QRect rect;
    };
    const Expected expected[] = {
        {1, ControlKind::PushButton, "OK", QRect(37, 56, 50, 14)},
        {2, ControlKind::PushButton, "Cancel", QRect(101, 56, 50, 14)},
        {1001, ControlKind::Static, "", QRect(-1, 25, 184, 27)},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const DialogControl& c = t.controls[i];
        EXPECT_EQ(c.id, expected[i].id);
        EXPECT_EQ(c.kind(), expected[i].kind) << c.id;
        EXPECT_EQ(c.text.get(Language::English), expected[i].text) << c.id;
        EXPECT_EQ(c.rect, expected[i].rect) << c.id;
        EXPECT_TRUE(c.visible()) << c.id;
    }
    EXPECT_TRUE(t.control(1)->hasStyle(BS_DEFPUSHBUTTON | WS_TABSTOP));
    EXPECT_FALSE(t.control(2)->hasStyle(BS_DEFPUSHBUTTON));
    EXPECT_TRUE(t.control(1001)->hasStyle(SS_CENTER));
}

TEST(CompiledResources, MainFormKeepsHiddenAndDisabledControls) {
    const DialogTemplate t = Resources::global().dialogTemplate(101);
    ASSERT_TRUE(t.isValid());
    EXPECT_TRUE(t.isChild());
    EXPECT_EQ(t.size, QSize(856, 418));
    ASSERT_NE(t.control(1368), nullptr);
    EXPECT_EQ(t.control(1368)->kind(), ControlKind::Tab);
    EXPECT_EQ(t.control(1368)->rect, QRect(1, 68, 854, 350));
    EXPECT_FALSE(t.control(8803)->visible());
    const DialogControl* lamp = t.control(2776);
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(lamp->visible());
    EXPECT_FALSE(lamp->enabled());
    EXPECT_EQ(lamp->text.get(Language::English), "未连接设备");
    const DialogControl* lock = t.control(1415);
    EXPECT_FALSE(lock->visible());
    EXPECT_FALSE(lock->enabled());
}

TEST(CompiledResources, PresetMenuAsTheViewTrimsIt) {
    const Menu menu = Resources::global().menu(112);
    ASSERT_TRUE(menu.isValid());
    Menu popup = menu.subMenu(0);
    ASSERT_EQ(popup.count(), 9);
    EXPECT_TRUE(popup.items()[3].separator);
    EXPECT_EQ(popup.items()[4].text.get(Language::Chinese), "加载 电脑上场景文件(&O)");
    EXPECT_EQ(popup.items()[4].text.get(Language::English), "Load PC Presets File(&O)");
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(popup.removeAt(0));
    std::vector<int> ids;
    for (const MenuItem& item : popup.items()) ids.push_back(item.separator ? 0 : item.id);
    EXPECT_EQ(ids, (std::vector<int>{723, 725, 0, 724, 726}));
}

TEST(CompiledResources, StringTableHoldsBothLanguagesTexts) {
    const Resources& res = Resources::global();
    EXPECT_EQ(res.string(6103, Language::Chinese), "加载 电脑上场景文件(&O)");
    EXPECT_EQ(res.string(6123, Language::English), "Load PC Presets File(&O)");
    EXPECT_EQ(res.string(6134, Language::English), "About(&A)");
    EXPECT_EQ(res.string(128, Language::Chinese), "KQ715");
    EXPECT_TRUE(res.string(105, Language::English).isEmpty()) << "the table has no string 105";
}

TEST(CompiledResources, CursorForTheHand) {
    EXPECT_EQ(Resources::global().cursor(213).shape(), Qt::PointingHandCursor);
}
