#pragma once
// Counts the timer ticks an object receives (every timer event delivered to it, whichever of its
// timers sent it). A test waits for the ticks it needs, or relates what a control did to the
// ticks it really had, instead of guessing how many a stretch of real time brings: a busy machine
// delivers them late, and fewer.
#include "tests/support/WaitScale.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTest>

#include <algorithm>

namespace testsupport {

class TimerTicks : public QObject {
public:
    explicit TimerTicks(QObject* target) : m_target(target) { target->installEventFilter(this); }
    ~TimerTicks() override {
        if (m_target) m_target->removeEventFilter(this);
    }
    TimerTicks(const TimerTicks&) = delete;
    TimerTicks& operator=(const TimerTicks&) = delete;

    int count() const { return m_count; }
    // Runs the event loop until n ticks in all have come; false only at a limit far beyond any
    // period a control uses.
    bool waitFor(int n, int limitMs = 10000) {
        return QTest::qWaitFor([&] { return m_count >= n; }, ScaledWaitMs(limitMs));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_target && e->type() == QEvent::Timer) ++m_count;
        return false;
    }

private:
    QPointer<QObject> m_target;
    int m_count = 0;
};

// Whether `object` runs a timer of this period now, as the event loop holds its timers: a
// control's pace checked without timing it.
inline bool RunsTimerOf(QObject* object, int periodMs) {
    const auto timers =
        QAbstractEventDispatcher::instance(object->thread())->registeredTimers(object);
    return std::any_of(timers.begin(), timers.end(),
                       [&](const auto& t) { return t.interval == periodMs; });
}

}  // namespace testsupport
