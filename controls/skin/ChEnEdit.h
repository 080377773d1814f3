#pragma once
// An edit for text that mixes single-byte characters and double-byte characters of the program's
// code page (GB2312). With its double-byte guard on it keeps every double-byte character on an
// even byte position of the text, padding with a space where needed, so that a byte-counted name
// field later cut at an even length never splits a character; with the guard off it refuses
// double-byte characters altogether. Pasted and dropped text goes through the same rules,
// character by character, as if it had been typed.
//
// The edit control itself is an inner QLineEdit (editControl()); this window carries the control
// id.
//
// User-interface thread only.
#include "platform/Window.h"

#include <QString>

class QLineEdit;

class CChEnEdit : public platform::Window {
    Q_OBJECT

public:
    explicit CChEnEdit(QWidget* parent = nullptr);
    ~CChEnEdit() override;

    // On (the default): pad double-byte characters onto even byte positions; off: refuse them.
    void SetDbcsGuard(bool on) { m_bDbcsGuard = on; }
    bool GetDbcsGuard() const { return m_bDbcsGuard; }

    QString GetWindowText() const;
    void SetWindowText(const QString& text);
    void SetLimitText(int chars);
    QLineEdit* editControl() const { return m_edit; }

    // A character that takes two bytes in the code page.
    static bool IsDoubleByte(QChar ch);
    // The text's length in code-page bytes.
    static int ByteLength(const QString& text);
    // What focus loss makes of a text: a space before each double-byte character that follows an
    // odd run of single-byte characters.
    static QString PadForEvenPositions(const QString& text);

    // Types one character through the filter (as a key press would).
    void TypeChar(QChar ch);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QLineEdit* m_edit = nullptr;
    bool m_bDbcsGuard = true;
};
