#pragma once
// Fixtures of the grid tests: a grid that records what it redraws and which messages it sends
// itself, and an owner window that records the grid's notifications.
#include "controls/grid/GridCtrl.h"
#include "platform/Window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QString>
#include <QTest>

#include <functional>
#include <vector>

// Where pictures for a person to look at are saved (build/test/tests/screens).
inline QString ScreensFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + "/screens";
    QDir().mkpath(folder);
    return folder;
}

// Types text into a widget character by character, any character (QTest takes ASCII only).
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// A grid whose redraws and self-sent messages can be watched.
class TestGrid : public CGridCtrl {
public:
    using CGridCtrl::CGridCtrl;
    using CGridCtrl::m_mapPrevSelected;
    using CGridCtrl::SelectionKey;
    using CGridCtrl::SetKeyModifiers;

    struct Sent {
        unsigned msg;
        unsigned code;
    };

    int invalidations = 0;
    bool wholeInvalidated = false;
    std::vector<platform::CRect> invalidatedRects;
    std::vector<Sent> sent;  // WM_HSCROLL, WM_VSCROLL and WM_KEYDOWN sent to the grid
    std::vector<CCellID> editsStarted;

    void ResetRecords() {
        invalidations = 0;
        wholeInvalidated = false;
        invalidatedRects.clear();
        sent.clear();
        editsStarted.clear();
    }
    int CountSent(unsigned msg, unsigned code) const {
        int n = 0;
        for (const Sent& s : sent)
            if (s.msg == msg && s.code == code) ++n;
        return n;
    }

    void OnEditCell(int nRow, int nCol, unsigned nChar) override {
        editsStarted.emplace_back(nRow, nCol);
        CGridCtrl::OnEditCell(nRow, nCol, nChar);
    }

protected:
    void InvalidateRect(const platform::CRect* rect, bool bErase) override {
        if (HasWindow()) {
            ++invalidations;
            if (rect == nullptr)
                wholeInvalidated = true;
            else
                invalidatedRects.push_back(*rect);
        }
        CGridCtrl::InvalidateRect(rect, bErase);
    }
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override {
        if (msg == gridwin::WM_HSCROLL || msg == gridwin::WM_VSCROLL)
            sent.push_back({msg, platform::LOWORD(wParam)});
        else if (msg == gridwin::WM_KEYDOWN)
            sent.push_back({msg, static_cast<unsigned>(wParam)});
        return CGridCtrl::onMessage(msg, wParam, lParam);
    }
};

// The window a grid reports to.
class NotifyOwnerWindow : public platform::Window {
public:
    struct Note {
        int code;
        int row;
        int col;
        std::uintptr_t id;
        const QWidget* from;
    };
    std::vector<Note> notes;
    // WM_COMMAND messages (posted by the grid on a click, chosen from its menu).
    struct Command {
        platform::WPARAM wParam;
        platform::LPARAM lParam;
    };
    std::vector<Command> commands;
    // Runs as each notification arrives, inside the grid's call.
    std::function<void(const Note&)> onNote;

    // Shows the window as the active one, so that the grid and its editors can take the focus.
    bool ShowActive(int width = 400, int height = 300) {
        resize(width, height);
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }
    // Lets posted messages (the grid's commands and scroll steps, editors closing) arrive.
    static void Settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    int CodeCount(int code) const {
        int n = 0;
        for (const Note& note : notes)
            if (note.code == code) ++n;
        return n;
    }

    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const Note& n : notes) codes.push_back(n.code);
        return codes;
    }

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override {
        if (msg == gridwin::WM_NOTIFY) {
            const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
            notes.push_back(
                {nm->hdr.code, nm->iRow, nm->iColumn, nm->hdr.idFrom, nm->hdr.hwndFrom});
            if (onNote) onNote(notes.back());
            return 7;
        }
        if (msg == platform::WM_COMMAND) commands.push_back({wParam, lParam});
        return 0;
    }
};
