#pragma once
// The name prompt of a preset memory (template 666): the memory's number and an edit that shows
// the memory's present name and takes the new one, 13 GB2312 bytes at most (13 letters, or 6
// Chinese characters and a letter): typing, input-method text and pastes stop at the limit. OK
// hands the text as typed (not trimmed) to the opener through m_strName; Cancel leaves it alone.
// The prompt checks nothing itself: the opener refuses empty, blank, too long (a longer name the
// processor held is shown as it is) and duplicate names with its own messages.
//
// Both the memory dialog of the main view and the processor preset dialog ask for names with it.
// User-interface thread only.
#include "platform/Dialog.h"

#include <QString>

class QLineEdit;

class CSaveDlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 666;
    static constexpr int IdNumber = 2725;
    static constexpr int IdName = 2726;
    // Characters, and code-page bytes, the name edit takes.
    static constexpr int NameLimit = 13;

    explicit CSaveDlg(QWidget* parent = nullptr);
    ~CSaveDlg() override;

    // The memory 1-6, set by the opener before the modal run.
    int m_nNumber = 1;
    // The name as typed, valid after IDOK.
    QString m_strName;

    QLineEdit* NameEdit() const;

protected:
    bool onInitDialog() override;
    void onOK() override;
    void onCancel() override;

private:
    void ApplyLanguage();

    QString m_strNumber;
};

// Runs the prompt for memory `number`; on IDOK *name holds the text as typed. Returns the
// dialog's result.
int RunSaveDlg(int number, QString* name);
