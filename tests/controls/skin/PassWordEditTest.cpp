// The code edit of the login dialog: what typing lets through.
#include "controls/skin/PassWordEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace {

// Types text into the login code edit one key press per character, with key code 0 so that the
// character alone identifies the key, and the test then checks what the edit has kept.
void Type(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
    }
}

}  // namespace

TEST(PassWordEdit, TakesOnlyDigitsAndLatinLettersAndShowsThemMasked) {
    QWidget window;
    auto* edit = new CPassWordEdit(&window);
    edit->setGeometry(10, 10, 120, 22);
    window.show();
    QLineEdit* control = edit->editControl();
    EXPECT_EQ(control->echoMode(), QLineEdit::Password);

    // Five of the twelve characters pass. After one backspace four remain, so the limit of 6
    // leaves room for just K and W.
    Type(control, "a-b_c 9Z.,!中");
    EXPECT_EQ(edit->GetWindowText(), "abc9Z");
    QTest::keyClick(control, Qt::Key_Backspace);
    EXPECT_EQ(edit->GetWindowText(), "abc9");

    edit->SetLimitText(6);
    Type(control, "KW3157");
    EXPECT_EQ(edit->GetWindowText(), "abc9KW");
    EXPECT_TRUE(CPassWordEdit::IsAccepted('\b'));
    EXPECT_FALSE(CPassWordEdit::IsAccepted(' '));
}
