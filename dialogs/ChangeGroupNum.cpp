/*
 * Offers four link groups and closes as soon as one is chosen. The caller's enable flags are
 * applied to the buttons during set-up. Buttons 1 to 3 arrive in onCommand and button 4 in onOK;
 * both ways end in Choose, which records the group and ends the modal run.
 */
#include "dialogs/ChangeGroupNum.h"

#include "model/Globals.h"

using namespace platform;

CChangeGroupNum::CChangeGroupNum(QWidget* parent)
    : Dialog(IDD, parent, languageFor(ChineseUi != 0)) {}

CChangeGroupNum::~CChangeGroupNum() = default;

bool CChangeGroupNum::onInitDialog() {
    // Clearing it at each opening keeps a choice from an earlier run from surviving a cancel.
    m_nGroup = 0;
    setWindowTitle(ChineseUi ? QStringLiteral("加入联调组") : QStringLiteral("Join Group"));
    const int ids[] = {IdGroup1, IdGroup2, IdGroup3, IdGroup4};
    const int enabled[] = {m_bEnable1, m_bEnable2, m_bEnable3, m_bEnable4};
    for (int n = 0; n < 4; ++n) {
        if (DialogItem* button = item(ids[n])) button->setEnabled(enabled[n] != 0);
    }
    setItemText(IdLabel, ChineseUi ? QStringLiteral("请选择要加入的联调组:")
                                   : QStringLiteral("Please select the group you want to join:"));
    return true;
}

void CChangeGroupNum::Choose(int group) {
    // The group is stored before the dialog ends, so it is in place when DoModal returns.
    m_nGroup = group;
    endDialog(IDOK);
}

bool CChangeGroupNum::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    if (code == BN_CLICKED) {
        switch (id) {
            case IdGroup1:
                Choose(1);
                return true;
            case IdGroup2:
                Choose(2);
                return true;
            case IdGroup3:
                Choose(3);
                return true;
            // Group 4 has no case because its id is IDOK, which the base class handles.
            default:
                break;
        }
    }
    return Dialog::onCommand(id, code, lParam);
}

void CChangeGroupNum::onOK() {
    // Button "4" is the OK button: only an enabled one chooses (the Enter key included).
    const DialogItem* button = item(IdGroup4);
    if (button && !button->isEnabled()) return;
    Choose(4);
}
