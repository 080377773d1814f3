/*
 * Lets the user pick a copy direction with two radio buttons. Set-up binds the controls, shows the
 * direction held in m_nDirection and, in Chinese, replaces the texts; in English the template's
 * own texts stay. A click on either button writes the group's state back to m_nDirection, where
 * the caller finds it after the modal run.
 */
#include "dialogs/All_Link_Dlg.h"

#include "controls/skin/ButtonRadio.h"
#include "controls/skin/TransparentStatic.h"
#include "dialogs/RadioExchange.h"
#include "model/Globals.h"

using namespace platform;

CAll_Link_Dlg::CAll_Link_Dlg(QWidget* parent) : Dialog(IDD, parent, languageFor(ChineseUi != 0)) {}

CAll_Link_Dlg::~CAll_Link_Dlg() = default;

bool CAll_Link_Dlg::onInitDialog() {
    m_stcText = bind<CTransparentStatic>(IdLabel);
    m_radLeftToRight = bind<CButtonRadio>(IdLeftToRight);
    m_radRightToLeft = bind<CButtonRadio>(IdRightToLeft);
    // The group is addressed through its first button. A direction set before the run is therefore
    // the one preselected.
    WriteRadioGroup(m_radLeftToRight, m_nDirection);

    // The texts stay light on the dialog's dark ground.
    const COLORREF text = RGB(230, 232, 235);
    if (m_stcText) m_stcText->SetTextColor(text);
    if (m_radLeftToRight) m_radLeftToRight->SetTextColor(text);
    if (m_radRightToLeft) m_radRightToLeft->SetTextColor(text);

    if (ChineseUi) {
        if (m_stcText)
            m_stcText->SetLabelText(
                QStringLiteral("联调前需要同步左右通道的数据,\n请选择同步方式"));
        if (m_radLeftToRight) m_radLeftToRight->SetWindowText(QStringLiteral("从左复制到右"));
        if (m_radRightToLeft) m_radRightToLeft->SetWindowText(QStringLiteral("从右复制到左"));
        setItemText(IDOK, QStringLiteral("确定"));
        setItemText(IDCANCEL, QStringLiteral("取消"));
    }
    setWindowTitle(ChineseUi ? PromptCaptionCn : PromptCaption);
    return true;
}

bool CAll_Link_Dlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    if (code == BN_CLICKED && (id == IdLeftToRight || id == IdRightToLeft)) {
        // The choice counts at once, whatever ends the dialog afterwards.
        m_nDirection = ReadRadioGroup(m_radLeftToRight);
        return true;
    }
    // Other commands, OK and Cancel among them, are left to the base class.
    return Dialog::onCommand(id, code, lParam);
}
