/*
 * Chooses the template language from ChineseUi at construction, then sets the title and version
 * text when the dialog initialises.
 */
#include "shell/AboutDlg.h"

#include "model/Globals.h"

using namespace platform;

CAboutDlg::CAboutDlg(QWidget* parent) : Dialog(IDD, parent, languageFor(ChineseUi != 0)) {}

CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::onInitDialog() {
    setWindowTitle(ChineseUi ? QStringLiteral("帮助") : QStringLiteral("About"));
    setItemText(IdVersion, QStringLiteral("PW-930 Version 1.0"));
    return true;
}
