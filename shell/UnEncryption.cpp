#include "shell/UnEncryption.h"

#include "controls/skin/TransparentStatic.h"
#include "model/DataLock.h"
#include "model/Globals.h"
#include "platform/DialogItem.h"
#include "shell/MessageBox.h"

#include <QLineEdit>

using namespace platform;

CUnEncryption::CUnEncryption(QWidget* parent) : Dialog(IDD, parent, languageFor(ChineseUi != 0)) {}

CUnEncryption::~CUnEncryption() = default;

QLineEdit* CUnEncryption::CodeEdit() const {
    DialogItem* edit = item(IdCode);
    return edit ? edit->widgetAs<QLineEdit>() : nullptr;
}

bool CUnEncryption::onInitDialog() {
    const bool chinese = ChineseUi != 0;
    const bool entering = m_nMode == ModeEnterCode;
    setWindowTitle(chinese ? QStringLiteral("提示") : QStringLiteral("Prompted"));
    if (chinese) {
        setItemText(IDOK, QStringLiteral("确定"));
        setItemText(IdSecond, entering ? QStringLiteral("清除数据") : QStringLiteral("取消"));
    } else {
        setItemText(IDOK, entering ? QStringLiteral("Unlock") : QStringLiteral("OK"));
        setItemText(IdSecond, entering ? QStringLiteral("reset") : QStringLiteral("Cancel"));
    }
    m_stcPrompt = bind<CTransparentStatic>(IdPrompt);
    if (m_stcPrompt) {
        // Light text on the dialog's dark ground.
        m_stcPrompt->SetTextColor(RGB(230, 232, 235));
        m_stcPrompt->SetLabelText(chinese ? QStringLiteral("请输入6位数密码:")
                                          : QStringLiteral("Enter password(6-digit):"));
    }
    if (QLineEdit* edit = CodeEdit()) edit->setMaxLength(CodeLength);
    m_strCode.clear();
    m_bReset = 0;
    return true;
}

bool CUnEncryption::IsValidCode(const QString& code) {
    // The code travels as six bytes and is read back with its blanks trimmed: only six
    // single-byte characters without a blank at either end come back as they were typed.
    if (code.size() != CodeLength) return false;
    for (const QChar c : code)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
    return code.front() != u' ' && code.back() != u' ';
}

void CUnEncryption::onOK() {
    QLineEdit* edit = CodeEdit();
    m_strCode = edit ? edit->text() : QString();
    if (IsValidCode(m_strCode)) {
        endDialog(IDOK);
        return;
    }
    ShowMessageBox(nullptr,
                   ChineseUi
                       ? QStringLiteral("输入格式异常,请输入6位数密码!")
                       : QStringLiteral("The password error, Please enter a 6-digit password!"),
                   WindowTitle, MB_OK, 0, 2000);
    if (edit) {
        edit->clear();
        edit->setFocus(Qt::OtherFocusReason);
    }
}

bool CUnEncryption::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    if (id == IdSecond && code == BN_CLICKED) {
        // Only locked data can be cleared: with unlocked data the button is a plain cancel.
        if (DataLocked) m_bReset = 1;
        endDialog(IDCANCEL);
        return true;
    }
    return Dialog::onCommand(id, code, lParam);
}
