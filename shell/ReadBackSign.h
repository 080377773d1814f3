#pragma once
// The line in the main window that says the processor is being read back after a lost or bridged
// link came back. That read-back leaves the window the user's (no progress window, no hold): the
// user goes on editing, and the way back weighs those edits like any other change. The line is
// all that shows the read-back runs. It shows from the moment the read-back is queued and goes
// once the read-back no longer runs (its last answer is in the editor, or the link has closed).
//
// Who may touch it: the way back (CWayBack) owns it and is the only caller of Show; it lives on
// the user-interface thread. The line hides itself: a timer of its own asks `running` whether
// the read-back still runs, and the text follows the language chosen meanwhile.
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class CReadBackSign : public QObject {
public:
    // window: where the line shows (created with the first Show). running: whether the
    // read-back still runs over a link that is up. shownOrGone: called once the line has shown
    // or gone (the line whose place it takes shows again or hides).
    CReadBackSign(QWidget* window, std::function<bool()> running,
                  std::function<void()> shownOrGone = {});
    CReadBackSign(const CReadBackSign&) = delete;
    CReadBackSign& operator=(const CReadBackSign&) = delete;

    void Show();
    bool IsShown() const { return m_line && m_line->isVisible(); }
    QLabel* Line() const { return m_line; }
    static QString LineText();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void Hide();

    QPointer<QWidget> m_window;
    std::function<bool()> m_running;
    std::function<void()> m_shownOrGone;
    QPointer<QLabel> m_line;
    int m_timer = 0;
};
