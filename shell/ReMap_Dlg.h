#pragma once
// The output-map reset prompt: the view asks it before it rewrites the speaker positions of every
// output. "Emptied" clears every position, "Default" restores the positions the program started
// with, "Cancel" (also Escape and the close box) changes nothing. The caller reads m_nResult after
// the dialog has closed, not the value of DoModal.
//
// User-interface thread.
#include "platform/Dialog.h"

class CTransparentStatic;

class CReMap_Dlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 711;
    static constexpr int IdText = 2769;
    static constexpr int IdDefault = 2768;

    // What the user chose.
    enum Result { ResultCancel = 0, ResultEmptied = 1, ResultDefault = 2 };

    explicit CReMap_Dlg(QWidget* parent = nullptr);
    ~CReMap_Dlg() override;

    int DoModal() { return doModal(); }

    int m_nResult = ResultEmptied;

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    void onOK() override;
    void onCancel() override;

private:
    CTransparentStatic* m_stcText = nullptr;
};
