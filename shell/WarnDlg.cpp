/*
 * Copies m_strMessage into the dialog once, as it opens, so a text set later does not appear.
 */
#include "shell/WarnDlg.h"

#include "model/Globals.h"

using namespace platform;

CWarnDlg::CWarnDlg(QWidget* parent) : Dialog(IDD, parent, languageFor(ChineseUi != 0)) {}

CWarnDlg::~CWarnDlg() = default;

bool CWarnDlg::onInitDialog() {
    setItemText(IdMessage, m_strMessage);
    setItemText(IDOK, ChineseUi ? QStringLiteral("退出") : QStringLiteral("Quit"));
    return true;
}
