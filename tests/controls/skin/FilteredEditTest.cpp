// The filtered edits: the double-byte guard of the name edit, and the code edit's filter, for
// typed, pasted and dropped text alike.
#include "controls/skin/ChEnEdit.h"
#include "controls/skin/PassWordEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

namespace {

// Sends text into two filtered line edits by key events, clipboard and drag and drop, and compares
// what is left in them. With its guard on, CChEnEdit puts a space before a double-byte character
// that would start at an odd byte; with the guard off it refuses such characters. CPassWordEdit
// lets letters and digits through in these cases and drops spaces, signs and Chinese characters.
// The helpers act on the inner QLineEdit from editControl(), and text goes in at its cursor or,
// for a drop, at the given point.
void Type(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
    }
}

// Uses the real shortcut instead of calling paste(), so the key handling of the control is tested
// too. The clipboard is shared by the whole application and is therefore set right before the key.
void Paste(QLineEdit* control, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(control, Qt::Key_V, Qt::ControlModifier);
}

void Drop(QLineEdit* control, const QString& text, QPoint at) {
    // Both events keep only a pointer to this object, so it must outlive the second sendEvent.
    QMimeData mime;
    mime.setText(text);
    // A drop goes to the widget that took the drag's entry.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &drop);
}

struct EditWindow : ::testing::Test {
    QWidget window;
    // Exists to take the focus away from the edit under test, which sets off the padding on focus
    // loss.
    QLineEdit other{&window};
    void Show(QWidget* edit) {
        edit->setGeometry(10, 10, 160, 22);
        other.setGeometry(10, 40, 160, 22);
        window.show();
        window.activateWindow();
        // Focus events depend on the window being active; without the wait, the focus-loss checks
        // could run too early.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

}  // namespace

TEST(ChEnEditPadding, FocusLossPadsOnlyAfterAnOddRunOfSingleBytes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"ab中c文", "ab中c 文"},  // only the second double-byte character moves
        {"a中", "a 中"},         {"中文", "中文"}, {"abc", "abc"}, {"a中b中", "a 中b 中"}, {"", ""},
    };
    // In "ab中c文" the first Chinese character starts at byte 2 and stays. It ends at 4, "c" takes
    // byte 4, and the next would start at 5, so one space moves it to 6.
    for (const Case& c : cases)
        EXPECT_EQ(CChEnEdit::PadForEvenPositions(QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
            << c.in;
    EXPECT_EQ(CChEnEdit::ByteLength(QString::fromUtf8("ab中")), 4);
}

TEST_F(EditWindow, GuardOnPadsTypedAndPastedCharactersOntoEvenBytes) {
    auto* edit = new CChEnEdit(&window);
    Show(edit);
    QLineEdit* control = edit->editControl();
    control->setFocus();

    edit->SetWindowText("abc");
    // Typing goes in at the cursor. Behind "abc" the new character would start at byte 3, so it
    // gets a space: 3 + 1 + 2 = 6 bytes.
    control->end(false);
    Type(control, QString::fromUtf8("中"));
    EXPECT_EQ(edit->GetWindowText(), QString::fromUtf8("abc 中"));
    EXPECT_EQ(CChEnEdit::ByteLength(edit->GetWindowText()), 6);

    edit->SetWindowText("ab");
    control->end(false);
    Type(control, QString::fromUtf8("中"));
    EXPECT_EQ(edit->GetWindowText(), QString::fromUtf8("ab中"));

    // Pasting runs each character through the same rule.
    edit->SetWindowText("x");
    // The paste continues after "x": a space fills byte 1, the first character takes 2 and 3, "y"
    // takes 4, a space fills 5 and the last starts at 6. The line break is dropped.
    control->end(false);
    Paste(control, QString::fromUtf8("中y文\n"));
    EXPECT_EQ(edit->GetWindowText(), QString::fromUtf8("x 中y 文"));

    // Focus loss tidies a text that was set from outside.
    edit->SetWindowText(QString::fromUtf8("ab中c文"));
    // SetWindowText does not pad by itself; moving the focus does, once the events have been
    // processed.
    other.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(edit->GetWindowText(), QString::fromUtf8("ab中c 文"));
}

TEST_F(EditWindow, GuardOffRefusesDoubleByteCharactersHoweverTheyArrive) {
    auto* edit = new CChEnEdit(&window);
    edit->SetDbcsGuard(false);
    // The longest text in this test has 8 characters, so the limit is never reached and a missing
    // character was refused by the filter.
    edit->SetLimitText(13);
    Show(edit);
    QLineEdit* control = edit->editControl();
    control->setFocus();

    Type(control, QString::fromUtf8("Ab中1文"));
    EXPECT_EQ(edit->GetWindowText(), "Ab1");
    Paste(control, QString::fromUtf8("x 中-y"));
    EXPECT_EQ(edit->GetWindowText(), "Ab1x -y");
    // x 2 lies before the first character, so the accepted "Z" lands in front while the
    // double-byte character beside it is refused.
    Drop(control, QString::fromUtf8("文Z"), QPoint(2, 10));
    EXPECT_EQ(edit->GetWindowText(), "ZAb1x -y") << "dropped at the start";
    other.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(edit->GetWindowText(), "ZAb1x -y") << "no padding with the guard off";
}

TEST_F(EditWindow, CodeEditFiltersPasteAndDropLikeTyping) {
    auto* edit = new CPassWordEdit(&window);
    Show(edit);
    QLineEdit* control = edit->editControl();
    control->setFocus();

    Paste(control, QString::fromUtf8("x y-中文!"));
    EXPECT_EQ(edit->GetWindowText(), "xy");
    QApplication::clipboard()->setText("Q7 !");
    // Shift+Insert is a second paste shortcut and must not bypass the filter that Ctrl+V goes
    // through.
    QTest::keyClick(control, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(edit->GetWindowText(), "xyQ7");
    // x 150 in a control 160 wide lies behind the short text, so the drop appends.
    Drop(control, "_A-1", QPoint(150, 10));
    EXPECT_EQ(edit->GetWindowText(), "xyQ7A1");
    EXPECT_EQ(control->contextMenuPolicy(), Qt::NoContextMenu) << "no unfiltered menu Paste";
}
