// The output-map prompt's result for every way it ends, the lock-code dialog's second button in
// its two modes, and the communication log's boxes.
#include "model/DataLock.h"
#include "model/Globals.h"
#include "platform/ScriptedAnswers.h"
#include "shell/LockDataDlg.h"
#include "shell/MessageBox.h"
#include "shell/ReMap_Dlg.h"
#include "shell/UnEncryption.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace platform;

namespace {

// Runs the dialog modally and works it once it is up.
template <class T>
int RunWith(T& dialog, std::function<void(T&)> act) {
    // The zero timer is queued before DoModal blocks, so act first runs inside the dialog's own
    // event loop. Whatever act does has to end the dialog, or DoModal does not return. With the
    // dialog as the timer's context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, act] { act(dialog); });
    return dialog.DoModal();
}

// Returns void because ASSERT_NE needs it. A missing button ends this helper only, without a
// click, and the caller carries on.
void Click(Dialog& dialog, int id) {
    DialogItem* button = dialog.item(id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

}  // namespace

TEST(ReMapDlg, ResultOfEveryEnding) {
    // Emptied and Default both end with IDOK, so the return code cannot tell them apart and
    // m_nResult has to. Cancel, Escape and the close box must agree in both values.
    const struct {
        const char* ending;
        std::function<void(CReMap_Dlg&)> act;
        int result;
        int code;
    } cases[] = {
        {"Emptied", [](CReMap_Dlg& d) { Click(d, IDOK); }, CReMap_Dlg::ResultEmptied, IDOK},
        {"Default", [](CReMap_Dlg& d) { Click(d, CReMap_Dlg::IdDefault); },
         CReMap_Dlg::ResultDefault, IDOK},
        {"Cancel", [](CReMap_Dlg& d) { Click(d, IDCANCEL); }, CReMap_Dlg::ResultCancel, IDCANCEL},
        {"Escape", [](CReMap_Dlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
         CReMap_Dlg::ResultCancel, IDCANCEL},
        {"close box", [](CReMap_Dlg& d) { d.close(); }, CReMap_Dlg::ResultCancel, IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        CReMap_Dlg dialog;
        EXPECT_EQ(RunWith<CReMap_Dlg>(dialog, c.act), c.code);
        EXPECT_EQ(dialog.m_nResult, c.result);
    }
}

TEST(UnEncryption, SecondButtonResetsOnlyLockedData) {
    InitMessageBox();
    // The expected reset follows locked in each row, whatever the mode: mode 0 with locked 1
    // resets, mode 1 with locked 0 does not.
    const struct {
        int mode;
        int locked;
        int reset;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {0, 1, 1}, {1, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " locked " << c.locked);
        DataLocked = c.locked;
        CUnEncryption dialog;
        dialog.m_nMode = c.mode;
        const int code = RunWith<CUnEncryption>(dialog, [](CUnEncryption& d) {
            // A well-formed code is in the field, so an empty m_strCode afterwards comes from the
            // button pressed and not from a lack of input.
            d.CodeEdit()->setText("abcdef");
            Click(d, CUnEncryption::IdSecond);
        });
        // The second button ends with IDCANCEL even when it resets, so a caller learns of the
        // reset from m_bReset alone.
        EXPECT_EQ(code, IDCANCEL);
        EXPECT_EQ(dialog.m_bReset, c.reset);
        EXPECT_TRUE(dialog.m_strCode.isEmpty());  // only OK takes the code
    }
    // Six printable single-byte characters are a code; the others keep the dialog open with the
    // format message and an empty field.
    const struct {
        // A space is accepted inside the code but not at either end: "a b-7!" passes, while "
        // 12345" and "12345 " fail although they are six long. The last row has six characters
        // too, but not single-byte ones.
        const char* typed;
        bool taken;
    } codes[] = {{"a b-7!", true},  {"123456", true},  {"12345", false},
                 {" 12345", false}, {"12345 ", false}, {"密码密码密码", false}};
    for (const auto& c : codes) {
        SCOPED_TRACE(c.typed);
        DataLocked = 0;
        // Meant for the format message: a refused code uses this answer up, an accepted one leaves
        // it pending.
        ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, IDOK);
        CUnEncryption dialog;
        bool stayed = false;
        const QString typed = QString::fromUtf8(c.typed);
        const int code = RunWith<CUnEncryption>(dialog, [&stayed, typed](CUnEncryption& d) {
            d.CodeEdit()->setText(typed);
            Click(d, IDOK);
            // Read straight after the click, while still inside the modal loop. A refused dialog
            // must then be ended through the second button, which is why those rows return
            // IDCANCEL.
            stayed = !d.isEnded();
            if (!stayed) return;
            EXPECT_TRUE(d.CodeEdit()->text().isEmpty());
            Click(d, CUnEncryption::IdSecond);
        });
        EXPECT_EQ(stayed, !c.taken);
        EXPECT_EQ(code, c.taken ? IDOK : IDCANCEL);
        if (c.taken) EXPECT_EQ(dialog.m_strCode, typed);
        // The format message was shown exactly when the code was refused.
        EXPECT_EQ(ScriptedAnswers::pending(ScriptedAnswers::KindMessageBox), c.taken ? 1 : 0);
        // Drops the answer an accepted code left over. Otherwise the second row would count two
        // pending instead of one.
        ScriptedAnswers::clear();
    }
    // Enter is OK.
    DataLocked = 0;
    CUnEncryption dialog;
    EXPECT_EQ(RunWith<CUnEncryption>(dialog,
                                     [](CUnEncryption& d) {
                                         // Nine characters are typed as keystrokes and the field
                                         // keeps the first six, so "xyz" never reaches the code.
                                         QTest::keyClicks(d.CodeEdit(), "a b-7!xyz");
                                         QTest::keyClick(d.CodeEdit(), Qt::Key_Return);
                                     }),
              IDOK);
    EXPECT_EQ(dialog.m_strCode, "a b-7!");
    ReleaseMessageBox();
}

TEST(LockDataDlg, AppendsToItsBoxesAndClearsThem) {
    CLockDataDlg log;
    ASSERT_TRUE(log.create());
    EXPECT_EQ(log.windowTitle(), "Lock");
    log.AppendWritten("A1 04", 0, 1);
    log.AppendWritten("A1 09", 0, 0);
    log.AppendRead("51", 1, 0);
    EXPECT_EQ(log.WrittenText(), "A1 04\nA1 09");
    // Only the text around the delay is compared, since the number of seconds itself is not fixed
    // here.
    EXPECT_TRUE(log.ReadText().startsWith(QString::fromUtf8("51 (延时(秒)=")));
    EXPECT_TRUE(log.ReadText().endsWith(" )"));
    Click(log, CLockDataDlg::IdClear);
    EXPECT_TRUE(log.WrittenText().isEmpty());
    EXPECT_TRUE(log.ReadText().isEmpty());
    // Puts text in the read box first, so that finding it empty below shows ClearAndShow cleared
    // it.
    log.AppendRead("x", 0, 0);
    log.ClearAndShow();
    EXPECT_TRUE(log.isVisible());
    EXPECT_TRUE(log.ReadText().isEmpty());
}
