// The factory-reset confirmation and the view's command around it.
#include "tests/dialogs/SettingsDialogTestSupport.h"

#include "dialogs/INIT.h"
#include "model/Globals.h"
#include "platform/AfxMessageBox.h"
#include "platform/DialogItem.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace dialogtest;

namespace {

// Checks the reset confirmation both as a window of its own and through RunFactoryResetCommand,
// the view's command that puts it up. A modal test first calls EndWhenShown, which leaves a step
// to act on the dialog from inside its loop, and only then starts the loop; in the other order
// nothing would end the wait. The outcome is read from the fixture: frames queued in view, calls
// recorded there and message boxes collected in boxes.
class InitDlgTest : public DialogFixture {};

// Ends the confirmation that the next modal loop shows, the way the step says.
enum class End { Confirm, Cancel, Escape, CloseBox };

// Call it before the modal loop starts. The step answers false for any widget that is not a CINIT
// and true once it has acted on one.
void EndWhenShown(End how) {
    whenModal([how](QWidget* w) {
        auto* d = qobject_cast<CINIT*>(w);
        if (!d) return false;
        switch (how) {
            case End::Confirm:
                d->item(platform::IDOK)->click();
                break;
            case End::Cancel:
                d->item(platform::IDCANCEL)->click();
                break;
            case End::Escape:
                QTest::keyClick(d, Qt::Key_Escape);
                break;
            case End::CloseBox:
                d->close();
                break;
        }
        return true;
    });
}

}  // namespace

TEST_F(InitDlgTest, TextsFollowTheLanguageAndOnlyTheWarningIsLargeAndRed) {
    struct Case {
        int chinese;
        const char* warning;
        const char* explanation;
        const char* ok;
        const char* cancel;
        const char* title;
    };
    const Case cases[] = {
        {0, "Warning! ", "   This operation will restore factory Settings", "OK", "Quit",
         "Restore factory settings"},
        {1, "警告!", "   该操作将引起设备重启并恢复到出厂时的状态", "确定", "取消", "恢复出厂设置"},
    };
    for (const Case& c : cases) {
        // The language is set before the dialog is built, since its texts are expected to follow
        // the value in force at creation.
        ChineseUi = c.chinese;
        CINIT dlg;
        ASSERT_TRUE(dlg.create());
        ASSERT_TRUE(showActive(&dlg));
        EXPECT_EQ(dlg.itemText(CINIT::IdWarning), QString::fromUtf8(c.warning));
        EXPECT_EQ(dlg.itemText(CINIT::IdExplanation), QString::fromUtf8(c.explanation));
        EXPECT_EQ(dlg.itemText(platform::IDOK), QString::fromUtf8(c.ok));
        EXPECT_EQ(dlg.itemText(platform::IDCANCEL), QString::fromUtf8(c.cancel));
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(c.title));

        // The window's own font is the bold 16-pixel one; the warning has the 24-pixel one in red;
        // the explanation and the buttons keep the template's font and colours.
        const QFont templateFont = platform::Dialog::templateFont("Arial", 9);
        EXPECT_EQ(dlg.font().pixelSize(), UiFont6.pixelSize());
        EXPECT_TRUE(dlg.font().bold());
        auto* warning = dlg.item(CINIT::IdWarning)->widgetAs<QLabel>();
        auto* explanation = dlg.item(CINIT::IdExplanation)->widgetAs<QLabel>();
        ASSERT_TRUE(warning && explanation);
        EXPECT_EQ(warning->font().pixelSize(), UiFont7.pixelSize());
        EXPECT_EQ(explanation->font().pixelSize(), templateFont.pixelSize());
        EXPECT_FALSE(explanation->font().bold());
        for (int id : {platform::IDOK, platform::IDCANCEL}) {
            auto* button = dlg.item(id)->widgetAs<QPushButton>();
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->font().pixelSize(), templateFont.pixelSize());
            EXPECT_FALSE(button->font().bold());
        }
        // A font tells nothing about colour, so the painted pixels are searched. Smoothed glyph
        // edges blend with the background, so one exact (255, 0, 0) pixel is enough and ends the
        // scan.
        const QImage shot = warning->grab().toImage();
        bool red = false;
        for (int y = 0; y < shot.height() && !red; ++y)
            for (int x = 0; x < shot.width() && !red; ++x)
                red = shot.pixelColor(x, y) == QColor(255, 0, 0);
        EXPECT_TRUE(red) << "the warning is drawn in pure red";
        // Here not one pixel may be pure red; the assertion leaves the test at the first hit
        // instead of reporting each pixel.
        const QImage rest = explanation->grab().toImage();
        for (int y = 0; y < rest.height(); ++y)
            for (int x = 0; x < rest.width(); ++x)
                ASSERT_NE(rest.pixelColor(x, y), QColor(255, 0, 0));
        saveScreen(&dlg, QStringLiteral("INIT_%1").arg(c.chinese ? "cn" : "en"));
    }
}

TEST_F(InitDlgTest, ConfirmEndsWithOkEverythingElseWithCancel) {
    const std::pair<End, int> cases[] = {{End::Confirm, platform::IDOK},
                                         {End::Cancel, platform::IDCANCEL},
                                         {End::Escape, platform::IDCANCEL},
                                         {End::CloseBox, platform::IDCANCEL}};
    // A new dialog for each ending keeps one end code from carrying over to the next. The ending
    // is cast to int because a scoped enum has no stream output of its own.
    for (auto [how, result] : cases) {
        CINIT dlg;
        EndWhenShown(how);
        EXPECT_EQ(dlg.doModal(), result) << static_cast<int>(how);
    }
}

TEST_F(InitDlgTest, ConfirmedWithALinkQueuesExactlyTheFactoryResetFrame) {
    EndWhenShown(End::Confirm);
    RunFactoryResetCommand(*view);
    // The whole list is compared, so a second frame or a nonzero data byte would fail as well as a
    // missing frame.
    EXPECT_EQ(view->Drain(), (std::vector<std::string>{"W 9/0/96 [0 0 0 0 0 0 0 0]"}));
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(InitDlgTest, ConfirmedWithoutALinkQueuesNothingAndSaysSoInASelfClosingBox) {
    for (int chinese : {0, 1}) {
        ChineseUi = chinese;
        view->connected = 0;
        // Without this the second language would find two boxes and the count of one below would
        // fail.
        boxes->boxes.clear();
        EndWhenShown(End::Confirm);
        RunFactoryResetCommand(*view);
        EXPECT_EQ(view->queue.GetCount(), 0);
        ASSERT_EQ(boxes->boxes.size(), 1u);
        EXPECT_EQ(boxes->boxes[0].text, chinese ? QStringLiteral("没有连接可以打开")
                                                : QStringLiteral("No connection can be opened"));
        EXPECT_EQ(boxes->boxes[0].type, platform::MB_OK);
        EXPECT_EQ(boxes->boxes[0].code, 2000);
    }
}

TEST_F(InitDlgTest, RefusedDoesNothingWithOrWithoutALink) {
    // The three refusals run one after another with nothing cleared between them, so the checks
    // after the inner loop cover them all. With linked at 0 they also show that the no-connection
    // box depends on a confirmation and not on the missing link alone.
    for (int linked : {1, 0}) {
        view->connected = linked;
        for (End how : {End::Cancel, End::Escape, End::CloseBox}) {
            EndWhenShown(how);
            RunFactoryResetCommand(*view);
        }
        EXPECT_EQ(view->queue.GetCount(), 0);
        EXPECT_TRUE(boxes->boxes.empty());
        EXPECT_TRUE(view->calls.isEmpty());
    }
}
