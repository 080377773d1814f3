// The self-closing message box: its hidden window, and the Enter press that closes the box a
// second after it opened.
#include "controls/value/MsgBox.h"
#include "platform/AfxMessageBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

// These tests follow the box from the making of its hidden window to the timer on that window,
// which presses Enter while Show waits for an answer. A handler set for the whole program stands
// in for the platform's message box, so each test sets it before Show and takes it away right
// after.
TEST(MsgBox, CreatesOneHiddenZeroSizedWindowThatNeverTakesTheFocus) {
    QWidget view;
    CMsgBox box;
    EXPECT_FALSE(box.IsCreated());
    EXPECT_EQ(box.GetHiddenWindow(), nullptr);
    box.Create(&view);
    platform::Window* hidden = box.GetHiddenWindow();
    ASSERT_NE(hidden, nullptr);
    box.Create(&view);
    EXPECT_EQ(box.GetHiddenWindow(), hidden) << "a second Create makes no second window";
    EXPECT_EQ(view.findChildren<platform::Window*>().size(), 1);
    // Showing a parent also shows its children unless they were hidden explicitly, so this would
    // reveal a window that was merely not shown yet.
    view.show();
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(hidden->size(), QSize(0, 0));
    EXPECT_EQ(hidden->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(hidden->ctrlId(), CMsgBox::kControlId);
    EXPECT_EQ(hidden->objectName(), CMsgBox::kWindowName);

    CMsgBox failed;
    failed.Create(nullptr);  // no parent: nothing is made, and no second try either
    // IsCreated tells that Create was called, not that a window exists; only GetHiddenWindow tells
    // that.
    EXPECT_TRUE(failed.IsCreated());
    failed.Create(&view);
    EXPECT_EQ(failed.GetHiddenWindow(), nullptr);
}

TEST(MsgBox, TheBoxClosesByItselfAfterASecondWithOneEnterPress) {
    QWidget view;
    CMsgBox box(&view);
    view.show();
    QString shown;
    int result = -1;
    qint64 openMs = 0;
    platform::setMessageBoxHandler([&](const QString& text, unsigned type, int) {
        shown = text;
        EXPECT_EQ(type & platform::MB_TYPEMASK, platform::MB_OK);
        QMessageBox dialog(QMessageBox::Information, "Prompting", text, QMessageBox::Ok);
        QElapsedTimer clock;
        clock.start();
        // exec runs its own event loop, in which the timer fires. Nobody clicks here, so without
        // the Enter press the call would not return.
        result = dialog.exec();
        openMs = clock.elapsed();
        return platform::IDOK;
    });
    box.Show("Saved");
    // The handler refers to local variables of this test and must not outlive them.
    platform::setMessageBoxHandler(nullptr);
    EXPECT_EQ(shown, "Saved");
    EXPECT_EQ(result, QMessageBox::Ok);
    // The timer is already running when the clock starts, so the measured time can fall a little
    // short of the full second.
    EXPECT_GE(openMs, 900);
    EXPECT_LT(openMs, 5000);
    EXPECT_FALSE(box.GetHiddenWindow()->hasTimer(CMsgBox::kTimerId)) << "one press per Show";
}

TEST(MsgBox, ABoxClosedEarlyLeavesNoEnterPressBehind) {
    QWidget view;
    auto* edit = new QLineEdit(&view);
    CMsgBox box(&view);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // The handler answers at once, long before the second is over, so Show itself has to stop the
    // timer; a late press would land in whatever control had the focus.
    platform::setMessageBoxHandler([](const QString&, unsigned, int) { return platform::IDOK; });
    box.Show("quick");
    platform::setMessageBoxHandler(nullptr);
    EXPECT_FALSE(box.GetHiddenWindow()->hasTimer(CMsgBox::kTimerId));

    // Pressing Enter reaches the window with the focus.
    int returns = 0;
    QObject::connect(edit, &QLineEdit::returnPressed, [&] { ++returns; });
    edit->setFocus();
    box.PressEnter();
    EXPECT_EQ(returns, 1);
}
