#pragma once
// A one-line message dialog (template 676) with a single button that closes it: the message is
// set before the modal run, the button reads "Quit" in the current language. Nothing in the
// program's own commands opens it.
//
// User-interface thread only.
#include "platform/Dialog.h"

class CWarnDlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 676;
    static constexpr int IdMessage = 2753;

    explicit CWarnDlg(QWidget* parent = nullptr);
    ~CWarnDlg() override;

    QString m_strMessage;

protected:
    bool onInitDialog() override;
};
