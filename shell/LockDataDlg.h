#pragma once
// The communication log window: one box of what was written to the processor and one of what was
// read from it, with a Clear button. The main view creates it hidden at start and keeps it so;
// the append operations are there for a developer who wants to watch the traffic.
//
// User-interface thread.
#include "platform/Dialog.h"

#include <QPointer>
#include <QString>

class QPlainTextEdit;

class CLockDataDlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 109;
    static constexpr int IdWritten = 1221;
    static constexpr int IdRead = 1024;
    static constexpr int IdClear = 1222;

    explicit CLockDataDlg(QWidget* parent = nullptr);
    ~CLockDataDlg() override;

    // Appends the text to its box; timestamp 1 adds " (" and the performance counter in seconds
    // and ")", newline 1 ends the line. The box scrolls to its last line.
    void AppendWritten(const QString& text, int timestamp, int newline);
    void AppendRead(const QString& text, int timestamp, int newline);
    // Empties both boxes and shows the window.
    void ClearAndShow();

    QString WrittenText() const;
    QString ReadText() const;

protected:
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;

private:
    QPlainTextEdit* Box(int id) const;
    void Append(int id, const QString& text, int timestamp, int newline);
    void ClearBoxes();
};

// The view's communication log window, or null.
extern QPointer<CLockDataDlg> CommLogDialog;
