#pragma once
// A widget that speaks in numbered window messages, numbered timers and control ids, the way the
// system's windows talk to each other and the device link talks to the windows.
//
// Threads: every Window lives on the user-interface thread. Other threads reach a window only
// through postMessage and sendMessage, preferably on a WindowRef, which stays safe to use after
// the window is gone. A sendMessage from another thread blocks until the user-interface thread
// has run the handler, so the user-interface thread must never block on such a thread without
// servicing pending sends: wait with waitServicingSends (or call servicePendingSends in the
// waiting loop) wherever it waits for a worker.
#include "platform/Clock.h"
#include "platform/Sync.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>

class QKeyEvent;

namespace platform {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr unsigned WM_COMMAND = 0x0111;
constexpr unsigned WM_USER = 0x0400;

constexpr unsigned LOWORD(WPARAM v) {
    return static_cast<unsigned>(v & 0xFFFF);
}
constexpr unsigned HIWORD(WPARAM v) {
    return static_cast<unsigned>((v >> 16) & 0xFFFF);
}
constexpr WPARAM MAKEWPARAM(unsigned low, unsigned high) {
    return static_cast<WPARAM>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}

class Window;

namespace detail {
struct WindowAnchor;
}

// A weak, thread-safe reference to a Window. Copyable; posting or sending to a window that has
// been destroyed does nothing (post returns false, send returns 0).
class WindowRef {
public:
    WindowRef() = default;
    WindowRef(Window* window);  // NOLINT: a Window* converts, null gives an empty reference

    bool postMessage(unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
    LRESULT sendMessage(unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // Whether the window still exists. Another thread may see it die right after the answer.
    bool isAlive() const;
    // The window, or null once it is destroyed. For the user-interface thread only.
    Window* get() const;

private:
    std::shared_ptr<detail::WindowAnchor> anchor_;
};

class Window : public QWidget {
    Q_OBJECT

public:
    explicit Window(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~Window() override;

    // Queues the message; it is handled on the user-interface thread, after every message posted
    // before it by the same thread. Any thread. Returns false when the window is gone.
    bool postMessage(unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0);

    // On the user-interface thread: runs the handler now and returns its result. From another
    // thread: blocks until the user-interface thread has run it (see servicePendingSends) and
    // returns its result; 0 when the window is destroyed before that.
    LRESULT sendMessage(unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0);

    WindowRef ref() { return WindowRef(this); }

    // Numbered timers: onTimer(id) every ms milliseconds (real time, not the clock scale) until
    // killed. Setting an id that runs restarts it with the new period. As with the system's own
    // timers, periods below 10 ms run at 10 ms and periods above 0x7FFFFFFF at that.
    void setTimer(unsigned id, unsigned ms);
    // Stops the timer; false when no timer had that id. Hides QObject::killTimer on purpose:
    // in a Window a timer number is always one of these ids.
    bool killTimer(unsigned id);
    bool hasTimer(unsigned id) const { return timers_.count(id) != 0; }

    // Control id: the number the parent knows this control by.
    int ctrlId() const { return ctrlId_; }
    void setCtrlId(int id) { ctrlId_ = id; }

    // The descendant Window with the id, nearest first (direct children before theirs); null when
    // none has it.
    Window* child(int id) const;

    // The nearest ancestor that is a Window (the receiver of notifications), or null.
    Window* parentWindow() const;

    // Sends WM_COMMAND to parentWindow(): wParam holds ctrlId() in its low word and the code in
    // its high word, lParam this window. Returns the parent's result, 0 without a parent.
    LRESULT notifyParent(unsigned code);

    // While on, every key press and release aimed at this window or a descendant in the same
    // top-level window first goes to preTranslateKey: that of the innermost filtering window
    // first, then outward; the first that returns true consumes the key.
    void setKeyFilter(bool on);
    bool keyFilter() const { return keyFilter_; }

protected:
    // The window procedure. The default handles nothing and returns 0.
    virtual LRESULT onMessage(unsigned msg, WPARAM wParam, LPARAM lParam);
    virtual void onTimer(unsigned id);
    // Return true to consume the key before the widget it is aimed at sees it.
    virtual bool preTranslateKey(QKeyEvent* event);

    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    friend class KeyFilterHub;
    friend class WindowRef;
    friend std::size_t servicePendingSends();

    std::shared_ptr<detail::WindowAnchor> anchor_;
    std::map<unsigned, int> timers_;  // our id -> Qt timer id
    int ctrlId_ = 0;
    bool keyFilter_ = false;
};

// Runs, on the calling thread, the handlers of the messages other threads are blocked sending
// to its windows, and releases those senders. Returns how many it ran. Does nothing on a thread
// without windows. Handlers may send or wait in turn; nested calls are fine.
std::size_t servicePendingSends();
// The sends from other threads that wait for their window's thread to run them (for a failure
// report: a send that stays here is one its window's thread never came back to service).
std::size_t waitingSendCount();

// Waits until done() is true, servicing pending sends meanwhile, at most timeoutMs clock
// milliseconds (WaitForever: no limit). Returns done()'s last answer. done is polled about every
// millisecond and right after each serviced send. This is how the user-interface thread waits for
// a worker that may be sending to it.
bool waitServicingSends(const std::function<bool()>& done, std::int64_t timeoutMs = WaitForever);

inline bool waitServicingSends(const ManualResetEvent& event,
                               std::int64_t timeoutMs = WaitForever) {
    return waitServicingSends([&event] { return event.isSet(); }, timeoutMs);
}

template <typename T>
bool waitServicingSends(const std::future<T>& future, std::int64_t timeoutMs = WaitForever) {
    return waitServicingSends(
        [&future] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        timeoutMs);
}

template <typename T>
bool waitServicingSends(const std::shared_future<T>& future, std::int64_t timeoutMs = WaitForever) {
    return waitServicingSends(
        [&future] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        timeoutMs);
}

}  // namespace platform
