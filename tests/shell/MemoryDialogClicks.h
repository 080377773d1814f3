#pragma once
// The memory dialog clicked as the user clicks it: through its window, so that what holds the
// main window (and a transfer's hold of every window) sees the press where the user's would arrive;
// and the name boxes a store brings up, counted.
#include "tests/shell/ShellTestSupport.h"

#include "controls/skin/BitButton.h"
#include "dialogs/SaveDlg.h"
#include "shell/LoadSaveDlg.h"

#include <QTest>

namespace shelltest {

inline void ClickMemory(CLoadSaveDlg* dlg, int memory) {
    const QWidget* button = dlg->MemoryButton(memory);
    const QPoint at = button->mapTo(dlg, QPoint(button->width() / 2, button->height() / 2));
    QTest::mouseMove(dlg->windowHandle(), at);
    QTest::mousePress(dlg->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(dlg->windowHandle(), Qt::LeftButton, {}, at);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Closes the dialog with its close button once a transfer it started has let go of it.
inline void CloseMemoryDialog(CLoadSaveDlg* dlg) {
    waitUntil([dlg] { return TransferBusy == 0 && dlg->isEnabled(); });
    const QPoint at = dlg->CloseButton()->geometry().center();
    QTest::mousePress(dlg->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(dlg->windowHandle(), Qt::LeftButton, {}, at);
}

// Counts the name boxes that come up.
class NameBoxCount : public QObject {
public:
    NameBoxCount() { qApp->installEventFilter(this); }
    ~NameBoxCount() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<CSaveDlg*>(watched)) ++shown;
        return false;
    }
};

}  // namespace shelltest
