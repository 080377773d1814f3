#pragma once
// Measures how long the user-interface thread goes without running its event loop: a timer of
// a few milliseconds on that thread notes the longest gap between its ticks (real time). A gap
// is time in which the window neither repaints nor takes a click.
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

class UiGapMeter {
public:
    explicit UiGapMeter(int tickMs = 5) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(tickMs);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longestMs = std::max(m_longestMs, m_clock.restart()); });
        m_clock.start();
        m_timer.start();
    }
    // The longest gap so far, in real ms.
    qint64 longestMs() const { return m_longestMs; }
    void reset() {
        m_longestMs = 0;
        m_clock.restart();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longestMs = 0;
};
