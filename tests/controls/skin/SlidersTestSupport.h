#pragma once
// Shared pieces of the slider and drop-list tests: a parent window that records what its controls
// send and post, event pumping, and screenshots under build/test/tests/screens/.
#include "platform/Window.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWindow>

#include <vector>

struct RecordedMessage {
    unsigned msg;
    platform::WPARAM wParam;
    platform::LPARAM lParam;
    bool operator==(const RecordedMessage&) const = default;
};

// A top-level window that records every message it handles, in order of arrival.
class RecordingParent : public platform::Window {
public:
    explicit RecordingParent(QWidget* parent = nullptr) : Window(parent) {}

    std::vector<RecordedMessage> log;

    std::vector<RecordedMessage> of(unsigned msg) const {
        std::vector<RecordedMessage> out;
        for (const RecordedMessage& m : log)
            if (m.msg == msg) out.push_back(m);
        return out;
    }
    int count(unsigned msg) const { return static_cast<int>(of(msg).size()); }
    void clear() { log.clear(); }

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override {
        log.push_back({msg, wParam, lParam});
        return 0;
    }
};

// Delivers what is posted, without waiting for timers.
inline void pumpPosted() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Shows a top-level window and waits until it is the active one (keyboard focus works then).
inline bool showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Mouse buttons as the window system delivers them: to the top-level window under the pointer,
// so that an open popup sees them first, as it does in use. pos is in w's coordinates.
inline void systemPress(QWidget* w, QPoint pos) {
    QTest::mousePress(w->window()->windowHandle(), Qt::LeftButton, {}, w->mapTo(w->window(), pos));
}
inline void systemRelease(QWidget* w, QPoint pos) {
    QTest::mouseRelease(w->window()->windowHandle(), Qt::LeftButton, {},
                        w->mapTo(w->window(), pos));
}
inline void systemClick(QWidget* w, QPoint pos) {
    systemPress(w, pos);
    systemRelease(w, pos);
}

// Saves a picture for a person to look at, next to the test binary.
inline bool saveScreen(const QImage& image, const QString& name) {
    const QString dir = QCoreApplication::applicationDirPath() + "/screens";
    QDir().mkpath(dir);
    return image.save(dir + "/" + name);
}
