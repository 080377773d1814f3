#pragma once
// The framework's About dialog (template 100): a title by language, one version line and OK. The
// application's About command opens it; no menu or key of the program sends that command.
//
// User-interface thread only.
#include "platform/Dialog.h"

class CAboutDlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 100;
    static constexpr int IdVersion = 1867;

    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

protected:
    bool onInitDialog() override;
};
