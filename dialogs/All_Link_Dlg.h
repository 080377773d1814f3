#pragma once
// The left/right link question: before the main view links the left and right outputs of each
// speaker pair it asks which side's data is copied to the other. Two radio buttons, OK and
// Cancel; the view runs it modally and reads m_nDirection after OK.
#include "platform/Dialog.h"

class CButtonRadio;
class CTransparentStatic;

class CAll_Link_Dlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 369;
    static constexpr int IdLabel = 2754;
    static constexpr int IdLeftToRight = 2251;  // first button of the radio group
    static constexpr int IdRightToLeft = 2252;

    explicit CAll_Link_Dlg(QWidget* parent = nullptr);
    ~CAll_Link_Dlg() override;

    // Runs the dialog modally: IDOK or IDCANCEL.
    int DoModal() { return doModal(); }

    // 0 copy from left to right, 1 copy from right to left (the radio group's state).
    int m_nDirection = 0;

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;

private:
    CTransparentStatic* m_stcText = nullptr;
    CButtonRadio* m_radLeftToRight = nullptr;
    CButtonRadio* m_radRightToLeft = nullptr;
};
