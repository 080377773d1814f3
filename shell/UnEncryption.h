#pragma once
// The lock-code dialog of the data lock. Mode 0 sets a code (OK locks, the second button cancels);
// mode 1 asks for the code of locked data (OK unlocks with what was typed, the second button
// clears the locked data when the data is locked). A code is six printable single-byte characters
// with no blank at either end (what the processor's six code bytes give back unchanged); anything
// else keeps the dialog open with the format message.
//
// The caller sets m_nMode before DoModal and reads m_strCode and m_bReset afterwards.
//
// User-interface thread.
#include "platform/Dialog.h"

#include <QString>

class CTransparentStatic;
class QLineEdit;

class CUnEncryption : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 1133;
    static constexpr int IdSecond = 3;  // cancel in mode 0, reset in mode 1
    static constexpr int IdCode = 2818;
    static constexpr int IdPrompt = 2846;
    static constexpr int CodeLength = 6;

    enum Mode { ModeSetCode = 0, ModeEnterCode = 1 };

    explicit CUnEncryption(QWidget* parent = nullptr);
    ~CUnEncryption() override;

    int DoModal() { return doModal(); }

    QLineEdit* CodeEdit() const;
    // Six printable single-byte characters, no blank first or last.
    static bool IsValidCode(const QString& code);

    // The accepted code (set by OK, whether or not it was accepted).
    QString m_strCode;
    // 1 when the user chose to clear the locked data.
    int m_bReset = 0;
    int m_nMode = ModeSetCode;

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    void onOK() override;

private:
    CTransparentStatic* m_stcPrompt = nullptr;
};
