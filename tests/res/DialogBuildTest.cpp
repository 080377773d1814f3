// The shipped templates built into dialogs: the main form fills its frame, and every template
// builds one control per entry.
#include "platform/Dialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace platform;

TEST(DialogBuild, MainFormFillsTheChildFrame) {
    QWidget frame;
    Dialog form(101, &frame);
    ASSERT_TRUE(form.create());
    EXPECT_EQ(form.baseUnits(), QSize(6, 14));
    EXPECT_EQ(form.size(), QSize(1284, 732));
    EXPECT_FALSE(form.isWindow());

    DialogItem* tab = form.item(1368);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->geometry(), QRect(2, 119, 1281, 613));
    EXPECT_EQ(tab->kind(), ControlKind::Tab);
    DialogItem* lamp = form.item(2776);
    ASSERT_NE(lamp, nullptr);
    EXPECT_FALSE(lamp->isEnabled());
    EXPECT_TRUE(lamp->isVisibleTo(&form));
    EXPECT_EQ(lamp->text(), "未连接设备");
    EXPECT_FALSE(form.item(8803)->isVisibleTo(&form));
}

TEST(DialogBuild, EveryTemplateBuildsOneControlPerEntry) {
    for (const QFileInfo& f : QDir(":/dialogs").entryInfoList({"*.json"}, QDir::Files)) {
        const int id = f.completeBaseName().toInt();
        Dialog dialog(id);
        ASSERT_TRUE(dialog.create()) << id;
        const auto items = dialog.findChildren<DialogItem*>(QString(), Qt::FindDirectChildrenOnly);
        EXPECT_EQ(items.size(), static_cast<qsizetype>(dialog.dialogTemplate().controls.size()))
            << id;
        for (const DialogControl& c : dialog.dialogTemplate().controls) {
            if (c.id == -1) continue;
            ASSERT_NE(dialog.child(c.id), nullptr) << id << "/" << c.id;
            EXPECT_EQ(dialog.child(c.id)->geometry().topLeft(), dialog.controlRect(c.id).topLeft())
                << id << "/" << c.id;
        }
    }
}
