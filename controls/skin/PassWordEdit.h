#pragma once
// The code edit of the login dialog: an edit with the password look (every character shown
// masked) that accepts only backspace, the digits and the Latin letters as typed characters;
// space, punctuation and every other character are dropped. Keys that type nothing (Enter, Tab,
// the arrows) are left to the edit and its dialog. Pasted and dropped text, and text an input
// method commits, is filtered alike.
//
// The edit control itself is an inner QLineEdit (editControl()), which takes the focus and the
// keys; this window carries the control id.
//
// User-interface thread only.
#include "platform/Window.h"

#include <QString>

class QLineEdit;

class CPassWordEdit : public platform::Window {
    Q_OBJECT

public:
    explicit CPassWordEdit(QWidget* parent = nullptr);
    ~CPassWordEdit() override;

    QString GetWindowText() const;
    void SetWindowText(const QString& text);
    void SetLimitText(int chars);
    QLineEdit* editControl() const { return m_edit; }

    // Whether a typed character gets through: backspace, 0-9, A-Z and a-z.
    static bool IsAccepted(QChar ch);
    // The characters of a text that could have been typed (backspace aside), in order.
    static QString Accepted(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QLineEdit* m_edit = nullptr;
};
