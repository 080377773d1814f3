/*
 * Asks how to reset the output map and writes the answer to m_nResult before each endDialog here,
 * since Emptied and Default both close with IDOK and only m_nResult tells them apart.
 */
#include "shell/ReMap_Dlg.h"

#include "controls/skin/TransparentStatic.h"
#include "model/Globals.h"

using namespace platform;

CReMap_Dlg::CReMap_Dlg(QWidget* parent) : Dialog(IDD, parent, languageFor(ChineseUi != 0)) {}

CReMap_Dlg::~CReMap_Dlg() = default;

bool CReMap_Dlg::onInitDialog() {
    const bool chinese = ChineseUi != 0;
    m_stcText = bind<CTransparentStatic>(IdText);
    if (m_stcText) {
        // Light text on the dialog's dark ground.
        m_stcText->SetTextColor(RGB(230, 232, 235));
        m_stcText->SetLabelText(chinese
                                    ? QStringLiteral("输出配置清空或恢复默认")
                                    : QStringLiteral("The output map emptied or restore default"));
    }
    setItemText(IDOK, chinese ? QStringLiteral("清空") : QStringLiteral("Emptied"));
    setItemText(IdDefault, chinese ? QStringLiteral("默认") : QStringLiteral("Default"));
    setItemText(IDCANCEL, chinese ? QStringLiteral("取消") : QStringLiteral("Cancel"));
    setWindowTitle(chinese ? PromptCaptionCn : PromptCaption);
    // Set again at initialisation, so an answer left from an earlier showing does not carry over.
    m_nResult = ResultEmptied;
    return true;
}

bool CReMap_Dlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    if (id == IdDefault && code == BN_CLICKED) {
        // Recorded here because onOK, the other path that closes with IDOK, would store
        // ResultEmptied.
        m_nResult = ResultDefault;
        endDialog(IDOK);
        return true;
    }
    return Dialog::onCommand(id, code, lParam);
}

void CReMap_Dlg::onOK() {
    m_nResult = ResultEmptied;
    endDialog(IDOK);
}

void CReMap_Dlg::onCancel() {
    // Needs its own value: m_nResult still holds ResultEmptied from onInitDialog.
    m_nResult = ResultCancel;
    endDialog(IDCANCEL);
}
