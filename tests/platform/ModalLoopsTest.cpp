// The stack of modal loops: every kind of loop that waits for the user is counted, ending them
// all unwinds a nested stack of them (also a Qt question no loop of ours opened), and while they
// are refused a loop asked for returns at once without showing anything.
#include "platform/Dialog.h"
#include "platform/ModalLoops.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace platform;

namespace {

DialogTemplate boxTemplate() {
    DialogTemplate t;
    t.id = 901;
    t.fontFace = "Arial";
    t.fontPointSize = 8;
    t.caption = LangText("Box");
    t.size = QSize(120, 60);
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    DialogControl ok;
    ok.id = IDOK;
    ok.className = QStringLiteral("Button");
    ok.text = LangText("OK");
    ok.rect = QRect(35, 40, 50, 14);
    ok.style = BS_DEFPUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE;
    t.controls = {ok};
    return t;
}

// Runs `step` from the event loop of whatever loop runs next.
void soon(std::function<void()> step) {
    QTimer::singleShot(0, qApp, std::move(step));
}

// A stack that does not unwind would hang the suite: it is ended here, loudly.
class Watchdog {
public:
    Watchdog() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            std::fprintf(stderr, "ModalLoopsTest: the modal loops did not end\n");
            std::abort();
        });
        timer_.start(30000);
    }

private:
    QTimer timer_;
};

class ModalLoopsTest : public ::testing::Test {
protected:
    void TearDown() override { ModalLoops::allow(); }
    Watchdog watchdog;
};

}  // namespace

TEST_F(ModalLoopsTest, EndingAllUnwindsANestedStackOfEveryKind) {
    // A dialog, in it a file chooser, over it Qt's own question (no loop of ours), and a pop-up
    // menu over that: the exit comes from the innermost.
    std::vector<int> depths;
    QStringList returned;
    QAction* chosen = reinterpret_cast<QAction*>(1);

    Dialog dialog(boxTemplate());
    soon([&] {
        depths.push_back(ModalLoops::depth());
        QFileDialog chooser(&dialog);
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        soon([&] {
            depths.push_back(ModalLoops::depth());
            QMessageBox question(QMessageBox::Question, QStringLiteral("Replace?"),
                                 QStringLiteral("Replace the file?"),
                                 QMessageBox::Yes | QMessageBox::No, &chooser);
            soon([&] {
                QMenu menu(&question);
                menu.addAction(QStringLiteral("Entry"));
                soon([&] {
                    depths.push_back(ModalLoops::depth());
                    ModalLoops::endAll(IDCANCEL);
                });
                chosen = execPopup(menu, QPoint(10, 10));
                returned << QStringLiteral("menu");
            });
            question.exec();  // what Qt's dialogs do inside themselves
            returned << QStringLiteral("question");
            EXPECT_FALSE(question.isVisible());
        });
        EXPECT_EQ(execModal(chooser), QDialog::Rejected);
        returned << QStringLiteral("chooser");
        EXPECT_FALSE(chooser.isVisible());
    });
    EXPECT_EQ(dialog.doModal(), IDCANCEL);
    returned << QStringLiteral("dialog");

    // The dialog, the chooser, the menu: Qt's question is no loop of ours, yet it ended too.
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(returned.join(QLatin1Char(' ')), QStringLiteral("menu question chooser dialog"));
    EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(ModalLoops::depth(), 0);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ModalLoopsTest, RefusedLoopsReturnAtOnceUntilAllowed) {
    ModalLoops::endAll(IDABORT);
    ASSERT_TRUE(ModalLoops::refused());

    bool shown = false;
    QTimer spy;
    QObject::connect(&spy, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) shown = shown || w->isVisible();
    });
    spy.start(0);

    Dialog dialog(boxTemplate());
    EXPECT_EQ(dialog.doModal(), IDABORT);
    EXPECT_TRUE(dialog.isEnded());
    QFileDialog chooser;
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(execModal(chooser), QDialog::Rejected);
    QMenu menu;
    menu.addAction(QStringLiteral("Entry"));
    EXPECT_EQ(execPopup(menu, QPoint(10, 10)), nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_EQ(ModalLoops::depth(), 0);

    // Allowed again: a dialog waits for its user.
    ModalLoops::allow();
    Dialog again(boxTemplate());
    soon([&] {
        EXPECT_TRUE(again.isVisible());
        EXPECT_EQ(ModalLoops::depth(), 1);
        again.item(IDOK)->click();
    });
    EXPECT_EQ(again.doModal(), IDOK);
}

TEST_F(ModalLoopsTest, ALoopWhoseOwnerIsGoneIsNotEnded) {
    // A loop ends by its owner; once the owner has gone, ending all leaves it alone (its own
    // code unwinds it) and still counts it while it runs.
    int ended = 0;
    {
        auto* owner = new QObject;
        ModalLoops::Scope scope(owner, [&](int) { ++ended; });
        EXPECT_EQ(ModalLoops::depth(), 1);
        delete owner;
        ModalLoops::endAll(IDCANCEL);
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(ModalLoops::depth(), 1);
    }
    EXPECT_EQ(ModalLoops::depth(), 0);
}
