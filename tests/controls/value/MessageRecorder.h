#pragma once
// A window that stands in for a panel: it records every message its controls send or post to it
// (WM_COMMAND commits, WM_NUMSPIN_DELTA...) and can run a hook as each arrives, the way a panel's
// handler would.
#include "controls/value/ControlMessages.h"
#include "platform/Window.h"

#include <QApplication>
#include <QTest>

#include <functional>
#include <vector>

struct RecordedMessage {
    unsigned msg = 0;
    platform::WPARAM wParam = 0;
    platform::LPARAM lParam = 0;
};

class MessageRecorder : public platform::Window {
public:
    explicit MessageRecorder(QWidget* parent = nullptr) : Window(parent) {}

    std::vector<RecordedMessage> messages;
    // Runs after a message is recorded, inside the sender's call when the message is sent.
    std::function<void(const RecordedMessage&)> onReceive;

    // The commit notifications (WM_COMMAND, code 0) from the control with the id.
    int commits(int id) const {
        int n = 0;
        for (const auto& m : messages)
            if (m.msg == platform::WM_COMMAND && platform::LOWORD(m.wParam) == unsigned(id) &&
                platform::HIWORD(m.wParam) == 0)
                ++n;
        return n;
    }
    std::vector<RecordedMessage> all(unsigned msg) const {
        std::vector<RecordedMessage> out;
        for (const auto& m : messages)
            if (m.msg == msg) out.push_back(m);
        return out;
    }
    void clear() { messages.clear(); }

    // Shows the window as the active top-level window, so that its controls can take the focus.
    bool showActive() {
        resize(320, 160);
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override {
        messages.push_back({msg, w, l});
        if (onReceive) onReceive(messages.back());
        return 0;
    }
};
