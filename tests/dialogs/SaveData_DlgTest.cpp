// The question whether to save the current preset file: its texts in both languages and the
// answer each of its three buttons leaves for the opener.
#include "dialogs/SaveData_Dlg.h"
#include "platform/DialogItem.h"
#include "tests/dialogs/DialogTestSupport.h"

#include <QTimer>

using namespace platform;
using dlgtest::LanguageScope;

TEST(SaveDataDlgTest, TextsFollowTheLanguage) {
    struct Case {
        bool chinese;
        QString caption, yes, no, cancel, text;
    };
    const Case cases[] = {
        {false, "Prompting", "YES", "NO", "Cancel", "Whether to save the current Presets file?"},
        {true, QStringLiteral("提示"), QStringLiteral("是"), QStringLiteral("否"),
         QStringLiteral("取消"), QStringLiteral("是否保存当前场景文件?")},
    };
    for (const Case& c : cases) {
        LanguageScope language(c.chinese);
        CSaveData_Dlg dlg;
        ASSERT_TRUE(dlg.create());
        EXPECT_EQ(dlg.windowTitle(), c.caption);
        EXPECT_EQ(dlg.itemText(IDOK), c.yes);
        EXPECT_EQ(dlg.itemText(CSaveData_Dlg::IdNo), c.no);
        EXPECT_EQ(dlg.itemText(IDCANCEL), c.cancel);
        EXPECT_EQ(dlg.itemText(CSaveData_Dlg::IdText), c.text);
        // A fresh dialog already holds 1 before any button is clicked, in either language.
        EXPECT_EQ(dlg.m_nResult, 1);
    }
}

TEST(SaveDataDlgTest, EachButtonLeavesItsAnswer) {
    LanguageScope english(false);
    struct Case {
        int button;
        int code;
        int result;
    };
    // No closes the dialog with the same IDCANCEL code as Cancel, so the return value of doModal
    // cannot tell them apart and an opener has to read m_nResult.
    const Case cases[] = {
        {IDOK, IDOK, CSaveData_Dlg::ResultYes},
        {CSaveData_Dlg::IdNo, IDCANCEL, CSaveData_Dlg::ResultNo},
        {IDCANCEL, IDCANCEL, CSaveData_Dlg::ResultCancel},
    };
    for (const Case& c : cases) {
        CSaveData_Dlg dlg;
        // The click is queued first because doModal blocks; the zero timer then fires inside the
        // modal loop. Capturing dlg and c by reference works since doModal returns before either
        // goes out of scope.
        QTimer::singleShot(0, &dlg, [&dlg, &c] { dlg.item(c.button)->click(); });
        EXPECT_EQ(dlg.doModal(), c.code) << c.button;
        EXPECT_EQ(dlg.m_nResult, c.result) << c.button;
    }
}
