#pragma once
// The channel-link question: which output of a pair (outputs 1 and 2, 3 and 4, or 5 and 6) gives
// its data when the pair is linked. The caller sets m_nPair, runs it modally and reads
// m_nApplied after OK. Its texts are English in both languages.
#include "platform/Dialog.h"

class CButtonRadio;

class CCH_Link_Dlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 370;
    static constexpr int IdFirstApplied = 2259;  // first button of the radio group
    static constexpr int IdSecondApplied = 2258;

    explicit CCH_Link_Dlg(QWidget* parent = nullptr);
    ~CCH_Link_Dlg() override;

    int DoModal() { return doModal(); }

    // 0: the pair's first output is applied, 1: the second (the radio group's state).
    int m_nApplied = 0;
    // 0 outputs 1 and 2, 1 outputs 3 and 4, 2 outputs 5 and 6; set by the caller.
    int m_nPair = 0;

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;

private:
    CButtonRadio* m_radFirst = nullptr;
    CButtonRadio* m_radSecond = nullptr;
};
