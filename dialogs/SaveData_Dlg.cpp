/*
 * Asks a three-way question in Chinese or English, as ChineseUi stands when the dialog opens, and
 * leaves the answer in m_nResult. YES ends the dialog with IDOK, while NO and Cancel both end it
 * with IDCANCEL, so only m_nResult tells those two apart.
 */
#include "dialogs/SaveData_Dlg.h"

#include "model/Globals.h"
#include "platform/DialogItem.h"

CSaveData_Dlg::CSaveData_Dlg(QWidget* parent)
    : Dialog(IDD, parent, platform::languageFor(ChineseUi != 0)) {}

CSaveData_Dlg::~CSaveData_Dlg() = default;

bool CSaveData_Dlg::onInitDialog() {
    const bool cn = ChineseUi != 0;
    setWindowTitle(cn ? PromptCaptionCn : PromptCaption);
    setItemText(platform::IDOK, cn ? QStringLiteral("是") : QStringLiteral("YES"));
    setItemText(IdNo, cn ? QStringLiteral("否") : QStringLiteral("NO"));
    setItemText(platform::IDCANCEL, cn ? QStringLiteral("取消") : QStringLiteral("Cancel"));
    setItemText(IdText, cn ? QStringLiteral("是否保存当前场景文件?")
                           : QStringLiteral("Whether to save the current Presets file?"));
    m_nResult = 1;
    m_bNo = false;
    return true;
}

void CSaveData_Dlg::onOK() {
    m_nResult = ResultYes;
    endDialog(platform::IDOK);
}

void CSaveData_Dlg::onCancel() {
    // For a NO click onCommand sets m_bNo just before calling this, giving 7; a plain cancel finds
    // it false and gives 2.
    m_nResult = m_bNo ? ResultNo : ResultCancel;
    m_bNo = false;
    endDialog(platform::IDCANCEL);
}

bool CSaveData_Dlg::onCommand(unsigned id, unsigned code, platform::LPARAM lParam) {
    if (id == IdNo && code == platform::BN_CLICKED) {
        m_bNo = true;
        onCancel();
        return true;
    }
    return Dialog::onCommand(id, code, lParam);
}
