#include "platform/Window.h"

#include "platform/PostedMessages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace platform {

namespace detail {
// Outlives its window so that other threads can find out that the window is gone. window is
// written only on the window's own thread, always under the mutex.
struct WindowAnchor {
    std::mutex mutex;
    Window* window = nullptr;
    QThread* thread = nullptr;  // the window's thread, fixed at construction
};
}  // namespace detail

namespace {

// ---- the hand-over of posted events, as ThreadSanitizer sees it
// An event posted to a window of another thread is built on the posting thread and read on the
// window's thread after Qt's posted-event queue has handed it over. That queue's lock is inside
// Qt, which is not built with the sanitizer, so the sanitizer would take every such event for a
// race. In a sanitizer build the posting side releases the event before postEvent and the
// receiving side acquires it before anything (event filters included) sees it.
#if defined(__SANITIZE_THREAD__)
#define KQ_TSAN_HANDOVER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KQ_TSAN_HANDOVER 1
#endif
#endif

#ifdef KQ_TSAN_HANDOVER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);

// Qt calls this for every event it delivers, on the receiving thread, first of all.
bool AcquireDeliveredEvent(void** data) {
    __tsan_acquire(data[1]);
    return false;  // delivered as usual
}

// Registered once, on the user-interface thread, when the first window is made (before any
// thread can post to it).
void WatchEventHandOver() {
    static const bool registered =
        QInternal::registerCallback(QInternal::EventNotifyCallback, AcquireDeliveredEvent);
    (void)registered;
}

QEvent* PostedEvent(QEvent* event) {
    __tsan_release(event);
    return event;
}
#else
void WatchEventHandOver() {}
QEvent* PostedEvent(QEvent* event) {
    return event;
}
#endif

QEvent::Type messageEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Tells the window's thread that a send waits for it.
QEvent::Type sendWaitingEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class MessageEvent : public QEvent {
public:
    MessageEvent(unsigned m, WPARAM w, LPARAM l)
        : QEvent(messageEventType()), msg(m), wParam(w), lParam(l) {}
    const unsigned msg;
    const WPARAM wParam;
    const LPARAM lParam;
};

// A message another thread is blocked sending.
struct PendingSend {
    std::shared_ptr<detail::WindowAnchor> target;
    unsigned msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;

    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();

    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    LRESULT result = 0;

    void complete(LRESULT r) {
        std::lock_guard lock(mutex);
        result = r;
        done = true;
        cv.notify_all();
    }
};

// Every pending send of the process, oldest first. Lock order: a window's anchor, then this.
struct SendQueue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::shared_ptr<PendingSend>> items;

    std::shared_ptr<PendingSend> takeFor(QThread* thread) {
        std::lock_guard lock(mutex);
        auto it = std::find_if(items.begin(), items.end(),
                               [thread](const auto& p) { return p->target->thread == thread; });
        if (it == items.end()) return nullptr;
        auto p = *it;
        items.erase(it);
        return p;
    }

    std::vector<std::shared_ptr<PendingSend>> takeAllTo(const detail::WindowAnchor* anchor) {
        std::vector<std::shared_ptr<PendingSend>> taken;
        std::lock_guard lock(mutex);
        for (auto it = items.begin(); it != items.end();) {
            if ((*it)->target.get() == anchor) {
                taken.push_back(*it);
                it = items.erase(it);
            } else {
                ++it;
            }
        }
        return taken;
    }

    bool hasFor(QThread* thread) {
        return std::any_of(items.begin(), items.end(),
                           [thread](const auto& p) { return p->target->thread == thread; });
    }
};

SendQueue& sendQueue() {
    static SendQueue q;
    return q;
}

// For failure reports only: the wake-ups for sends that windows took, those posted again for a
// send still waiting after a second, and how deep each thread is in the handlers of the sends it
// serviced.
std::atomic<std::uint64_t> sendWakeUpsTaken{0};
std::atomic<std::uint64_t> sendWakeUpsRepeated{0};
thread_local int serviceDepth = 0;

// How long a send waits for its window's thread to take it before it wakes that thread again.
constexpr auto kWakeAgainAfter = std::chrono::seconds(1);

// Posts the window the wake-up for a send again, while the send is still queued for it (a send
// its thread has taken, or one to a window that is gone, needs none). Says whether it did.
bool wakeAgain(const std::shared_ptr<detail::WindowAnchor>& anchor,
               const std::shared_ptr<PendingSend>& pending) {
    auto& queue = sendQueue();
    std::lock_guard anchorLock(anchor->mutex);
    if (!anchor->window) return false;
    {
        std::lock_guard queueLock(queue.mutex);
        if (std::find(queue.items.begin(), queue.items.end(), pending) == queue.items.end())
            return false;
    }
    QCoreApplication::postEvent(anchor->window, PostedEvent(new QEvent(sendWaitingEventType())));
    return true;
}

// The blocking hand-off of a send from a thread other than the window's.
LRESULT sendAcrossThreads(const std::shared_ptr<detail::WindowAnchor>& anchor, unsigned msg,
                          WPARAM wParam, LPARAM lParam) {
    auto pending = std::make_shared<PendingSend>();
    pending->target = anchor;
    pending->msg = msg;
    pending->wParam = wParam;
    pending->lParam = lParam;

    auto& queue = sendQueue();
    {
        std::lock_guard anchorLock(anchor->mutex);
        if (!anchor->window) return 0;
        {
            std::lock_guard queueLock(queue.mutex);
            queue.items.push_back(pending);
        }
        // Wakes the event loop; a thread waiting in waitServicingSends wakes through `arrived`.
        QCoreApplication::postEvent(anchor->window,
                                    PostedEvent(new QEvent(sendWaitingEventType())));
    }
    queue.arrived.notify_all();

    // The window's thread takes the send when it next handles its events. Should the wake-up
    // never reach it, the sender would wait for ever (and the window's thread, which may wait for
    // the sender in turn, with it): a send still queued after a second is woken again.
    std::unique_lock lock(pending->mutex);
    while (!pending->cv.wait_for(lock, kWakeAgainAfter, [&] { return pending->done; })) {
        lock.unlock();
        if (wakeAgain(anchor, pending)) {
            sendWakeUpsRepeated.fetch_add(1, std::memory_order_relaxed);
            queue.arrived.notify_all();
            qWarning("window message %u: its window's thread has not taken it for %lld ms; woken "
                     "again",
                     msg,
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - pending->since)
                                                .count()));
        }
        lock.lock();
    }
    return pending->result;
}

}  // namespace

// ---- WindowRef -------------------------------------------------------------------------------

WindowRef::WindowRef(Window* window) : anchor_(window ? window->anchor_ : nullptr) {}

bool WindowRef::postMessage(unsigned msg, WPARAM wParam, LPARAM lParam) const {
    if (!anchor_) return false;
    std::lock_guard lock(anchor_->mutex);
    if (!anchor_->window) return false;
    // Under the anchor's lock the window cannot finish dying; once it does, Qt drops the events
    // still queued for it.
    QCoreApplication::postEvent(anchor_->window,
                                PostedEvent(new MessageEvent(msg, wParam, lParam)));
    return true;
}

LRESULT WindowRef::sendMessage(unsigned msg, WPARAM wParam, LPARAM lParam) const {
    if (!anchor_) return 0;
    if (QThread::currentThread() == anchor_->thread) {
        Window* w = get();
        return w ? w->sendMessage(msg, wParam, lParam) : 0;
    }
    return sendAcrossThreads(anchor_, msg, wParam, lParam);
}

bool WindowRef::isAlive() const {
    if (!anchor_) return false;
    std::lock_guard lock(anchor_->mutex);
    return anchor_->window != nullptr;
}

Window* WindowRef::get() const {
    if (!anchor_) return nullptr;
    std::lock_guard lock(anchor_->mutex);
    return anchor_->window;
}

// ---- sends across threads --------------------------------------------------------------------

std::size_t servicePendingSends() {
    QThread* const self = QThread::currentThread();
    std::size_t count = 0;
    while (auto pending = sendQueue().takeFor(self)) {
        Window* window = nullptr;
        {
            std::lock_guard lock(pending->target->mutex);
            window = pending->target->window;
        }
        // Released even if the handler throws, so that the sender never hangs.
        struct Release {
            PendingSend& p;
            LRESULT result = 0;
            ~Release() { p.complete(result); }
        } release{*pending};
        if (window) {
            ++serviceDepth;
            struct Leave {
                ~Leave() { --serviceDepth; }
            } leave;
            release.result = window->onMessage(pending->msg, pending->wParam, pending->lParam);
        }
        ++count;
    }
    return count;
}

std::size_t waitingSendCount() {
    auto& queue = sendQueue();
    std::lock_guard lock(queue.mutex);
    return queue.items.size();
}

std::string waitingSendsText() {
    QThread* const self = QThread::currentThread();
    const auto now = std::chrono::steady_clock::now();
    std::deque<std::shared_ptr<PendingSend>> items;
    {
        auto& queue = sendQueue();
        std::lock_guard lock(queue.mutex);
        items = queue.items;
    }
    // Each anchor is locked with the queue free: a sender locks the anchor first.
    std::string text;
    for (const auto& p : items) {
        bool alive = false;
        {
            std::lock_guard anchorLock(p->target->mutex);
            alive = p->target->window != nullptr;
        }
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - p->since).count();
        text += "[message " + std::to_string(p->msg) + " to a " + (alive ? "live" : "gone") +
                " window of " + (p->target->thread == self ? "this" : "another") +
                " thread, waiting " + std::to_string(waited) + " ms] ";
    }
    return text + "this thread " + std::to_string(serviceDepth) +
           " deep in send handlers, wake-ups taken " + std::to_string(sendWakeUpsTaken.load()) +
           ", posted again " + std::to_string(sendWakeUpsRepeated.load());
}

bool waitServicingSends(const std::function<bool()>& done, std::int64_t timeoutMs) {
    using SteadyClock = std::chrono::steady_clock;
    constexpr auto poll = std::chrono::milliseconds(1);
    const bool limited = timeoutMs >= 0;
    const auto deadline = SteadyClock::now() + Clock::realDuration(limited ? timeoutMs : 0);
    QThread* const self = QThread::currentThread();
    auto& queue = sendQueue();
    for (;;) {
        servicePendingSends();
        if (done()) return true;
        auto until = SteadyClock::now() + poll;
        if (limited) {
            if (SteadyClock::now() >= deadline) return false;
            until = std::min(until, deadline);
        }
        std::unique_lock lock(queue.mutex);
        queue.arrived.wait_until(lock, until, [&] { return queue.hasFor(self); });
    }
}

// ---- Window ----------------------------------------------------------------------------------

Window::Window(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), anchor_(std::make_shared<detail::WindowAnchor>()) {
    anchor_->window = this;
    anchor_->thread = thread();
    WatchEventHandOver();
}

Window::~Window() {
    {
        std::lock_guard lock(anchor_->mutex);
        anchor_->window = nullptr;
    }
    // Senders blocked on this window get 0 rather than waiting for ever.
    for (auto& pending : sendQueue().takeAllTo(anchor_.get())) pending->complete(0);
}

bool Window::postMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    return WindowRef(this).postMessage(msg, wParam, lParam);
}

namespace {

// Eats the queued messages that the caller of dispatchPostedMessages wants dropped.
class DropFilter : public QObject {
public:
    explicit DropFilter(const std::function<bool(unsigned)>& drop) : drop_(drop) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == messageEventType() && drop_)
            return drop_(static_cast<MessageEvent*>(e)->msg);
        return QObject::eventFilter(watched, e);
    }

private:
    const std::function<bool(unsigned)>& drop_;
};

}  // namespace

void dispatchPostedMessages(Window* window, const std::function<bool(unsigned msg)>& drop) {
    if (!window) return;
    DropFilter filter(drop);
    window->installEventFilter(&filter);
    QCoreApplication::sendPostedEvents(window, messageEventType());
    window->removeEventFilter(&filter);
}

LRESULT Window::sendMessage(unsigned msg, WPARAM wParam, LPARAM lParam) {
    if (QThread::currentThread() == anchor_->thread) return onMessage(msg, wParam, lParam);
    return sendAcrossThreads(anchor_, msg, wParam, lParam);
}

LRESULT Window::onMessage(unsigned, WPARAM, LPARAM) {
    return 0;
}

void Window::onTimer(unsigned) {}

bool Window::preTranslateKey(QKeyEvent*) {
    return false;
}

bool Window::event(QEvent* e) {
    if (e->type() == messageEventType()) {
        const auto* m = static_cast<MessageEvent*>(e);
        onMessage(m->msg, m->wParam, m->lParam);
        return true;
    }
    if (e->type() == sendWaitingEventType()) {
        sendWakeUpsTaken.fetch_add(1, std::memory_order_relaxed);
        servicePendingSends();
        return true;
    }
    return QWidget::event(e);
}

// ---- timers ----------------------------------------------------------------------------------

void Window::setTimer(unsigned id, unsigned ms) {
    constexpr unsigned MinPeriod = 10;
    constexpr unsigned MaxPeriod = 0x7FFFFFFF;
    killTimer(id);
    const int period = static_cast<int>(std::clamp(ms, MinPeriod, MaxPeriod));
    const int qtId = startTimer(period, Qt::PreciseTimer);
    if (qtId != 0) timers_[id] = qtId;
}

bool Window::killTimer(unsigned id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return false;
    QObject::killTimer(it->second);
    timers_.erase(it);
    return true;
}

void Window::timerEvent(QTimerEvent* e) {
    for (const auto& [id, qtId] : timers_) {
        if (qtId == e->timerId()) {
            const unsigned ourId = id;  // onTimer may change timers_
            onTimer(ourId);
            return;
        }
    }
    QWidget::timerEvent(e);
}

// ---- control ids -----------------------------------------------------------------------------

Window* Window::child(int id) const {
    // Level by level, so a direct child wins over a deeper one; separate top-level windows
    // (dialogs owned by this one) are not searched.
    std::deque<const QObject*> level{this};
    while (!level.empty()) {
        const QObject* o = level.front();
        level.pop_front();
        for (QObject* c : o->children()) {
            auto* widget = qobject_cast<QWidget*>(c);
            if (!widget || widget->isWindow()) continue;
            auto* w = qobject_cast<Window*>(widget);
            if (w && w->ctrlId_ == id) return w;
            level.push_back(widget);
        }
    }
    return nullptr;
}

Window* Window::parentWindow() const {
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (auto* w = qobject_cast<Window*>(p)) return w;
    }
    return nullptr;
}

LRESULT Window::notifyParent(unsigned code) {
    Window* parent = parentWindow();
    if (!parent) return 0;
    return parent->sendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(ctrlId_), code),
                               reinterpret_cast<LPARAM>(this));
}

// ---- key filter ------------------------------------------------------------------------------

// One application-wide filter gives every filtering window its keys, innermost window first,
// before the widget they are aimed at. A key a widget ignores travels on to its parent through
// the same filter with the same event; it was offered to the windows already, so it is let
// through then.
class KeyFilterHub : public QObject {
public:
    explicit KeyFilterHub(QObject* parent) : QObject(parent) {}

    static void ensure() {
        static QPointer<KeyFilterHub> hub;
        if (hub || !QCoreApplication::instance()) return;
        hub = new KeyFilterHub(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(hub);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
        if (!watched->isWidgetType()) return false;
        auto* receiver = static_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(e);
        if (isPropagation(receiver, key)) {
            offered_.receiver = receiver;
            return false;
        }
        offered_ = {key, key->type(), key->key(), key->modifiers(), receiver};
        for (QWidget* w = receiver; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
            auto* window = qobject_cast<Window*>(w);
            if (window && window->keyFilter_ && window->preTranslateKey(key)) {
                offered_ = {};
                return true;
            }
        }
        return false;
    }

private:
    bool isPropagation(QWidget* receiver, const QKeyEvent* key) const {
        return offered_.event == key && offered_.type == key->type() &&
               offered_.key == key->key() && offered_.modifiers == key->modifiers() &&
               offered_.receiver && !offered_.receiver->isWindow() &&
               offered_.receiver->parentWidget() == receiver;
    }

    // The last key offered to the windows, and the widget it has travelled to since.
    struct Offered {
        const QKeyEvent* event = nullptr;
        QEvent::Type type = QEvent::None;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QPointer<QWidget> receiver;
    } offered_;
};

void Window::setKeyFilter(bool on) {
    keyFilter_ = on;
    if (on) KeyFilterHub::ensure();
}

}  // namespace platform
