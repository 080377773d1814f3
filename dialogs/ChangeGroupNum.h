#pragma once
// The join-group question: which of four link groups to join, one button per group, each enabled
// or disabled by the caller. Pressing a button chooses its group and closes the dialog with OK;
// button "4" is the OK button, so Enter chooses group 4 while that button is enabled. Escape or
// the close box end it without a choice (m_nGroup stays 0).
#include "platform/Dialog.h"

class CChangeGroupNum : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 964;
    static constexpr int IdGroup1 = 2819;
    static constexpr int IdGroup2 = 2820;
    static constexpr int IdGroup3 = 2821;
    static constexpr int IdGroup4 = platform::IDOK;
    static constexpr int IdLabel = 2834;

    explicit CChangeGroupNum(QWidget* parent = nullptr);
    ~CChangeGroupNum() override;

    int DoModal() { return doModal(); }

    // The chosen group 1-4; 0 until a button is pressed.
    int m_nGroup = 0;
    // Whether buttons "1" to "4" are enabled; set by the caller.
    int m_bEnable1 = 0;
    int m_bEnable2 = 0;
    int m_bEnable3 = 0;
    int m_bEnable4 = 0;

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    void onOK() override;

private:
    void Choose(int group);
};
