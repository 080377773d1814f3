#pragma once
// The question whether to save the current preset file before going on (template 719): YES,
// NO and Cancel under one line of text. m_nResult tells the opener the answer: 6 YES, 7 NO,
// 2 Cancel (1 until the dialog ends). The dialog itself saves nothing.
//
// User-interface thread only.
#include "platform/Dialog.h"

class CSaveData_Dlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 719;
    static constexpr int IdNo = 2790;
    static constexpr int IdText = 2774;
    // m_nResult's answers, as the message box's.
    static constexpr int ResultYes = 6;
    static constexpr int ResultNo = 7;
    static constexpr int ResultCancel = 2;

    explicit CSaveData_Dlg(QWidget* parent = nullptr);
    ~CSaveData_Dlg() override;

    int m_nResult = 1;

protected:
    bool onInitDialog() override;
    void onOK() override;
    void onCancel() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;

private:
    // NO answers through the cancel path, with its own result.
    bool m_bNo = false;
};
