/*
 * Keeps a two-sided text log whose only storage is the text boxes themselves. Appends, reads and
 * clears look their box up by control id on each call, so without the box a read gives an empty
 * string and an append or clear does nothing.
 */
#include "shell/LockDataDlg.h"

#include "model/Globals.h"
#include "platform/Clock.h"
#include "platform/DialogItem.h"

#include <QPlainTextEdit>
#include <QScrollBar>

#include <cstdint>

using namespace platform;

// Being a QPointer, it turns null by itself when the dialog is destroyed.
QPointer<CLockDataDlg> CommLogDialog;

CLockDataDlg::CLockDataDlg(QWidget* parent) : Dialog(IDD, parent, languageFor(ChineseUi != 0)) {}

CLockDataDlg::~CLockDataDlg() = default;

QPlainTextEdit* CLockDataDlg::Box(int id) const {
    DialogItem* box = item(id);
    return box ? box->widgetAs<QPlainTextEdit>() : nullptr;
}

QString CLockDataDlg::WrittenText() const {
    QPlainTextEdit* box = Box(IdWritten);
    return box ? box->toPlainText() : QString();
}

QString CLockDataDlg::ReadText() const {
    QPlainTextEdit* box = Box(IdRead);
    return box ? box->toPlainText() : QString();
}

void CLockDataDlg::AppendWritten(const QString& text, int timestamp, int newline) {
    Append(IdWritten, text, timestamp, newline);
}

void CLockDataDlg::AppendRead(const QString& text, int timestamp, int newline) {
    Append(IdRead, text, timestamp, newline);
}

void CLockDataDlg::Append(int id, const QString& text, int timestamp, int newline) {
    QPlainTextEdit* box = Box(id);
    if (!box) return;
    QString all = box->toPlainText() + text;
    // Only the exact value 1 counts, here and for newline; the time goes before the line end, so
    // "AB" with both set becomes "AB (seconds)" and a break.
    if (timestamp == 1) {
        const std::int64_t counter = Clock::perfCounter();
        all += QStringLiteral(" (") + FormatElapsedSeconds(&counter) + QStringLiteral(")");
    }
    if (newline == 1) all += QStringLiteral("\r\n");
    // The whole text is replaced, so an append costs more as the log grows, and the view must be
    // scrolled down again afterwards.
    box->setPlainText(all);
    if (QScrollBar* bar = box->verticalScrollBar()) bar->setValue(bar->maximum());
}

void CLockDataDlg::ClearBoxes() {
    if (QPlainTextEdit* box = Box(IdWritten)) box->clear();
    if (QPlainTextEdit* box = Box(IdRead)) box->clear();
}

void CLockDataDlg::ClearAndShow() {
    ClearBoxes();
    show();
}

bool CLockDataDlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    if (id == IdClear && code == BN_CLICKED) {
        ClearBoxes();
        return true;
    }
    return Dialog::onCommand(id, code, lParam);
}
