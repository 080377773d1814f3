/*
 * A single-shot timer paces the attempts, so each further one must be scheduled through OnLinkLost
 * or Schedule; Forget stops it and clears both counts.
 */
#include "shell/QuietReconnect.h"

#include "platform/Clock.h"

#include <algorithm>

CQuietReconnect::CQuietReconnect(const LinkTiming& timing, std::function<void()> attempt)
    : m_paceMs(timing.quietReconnectMs), m_backOffMaxMs(timing.quietBackOffMaxMs) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, std::move(attempt));
}

void CQuietReconnect::NoteLinkOpened() {
    m_linkOpenedMs = platform::Clock::nowMs();
}

void CQuietReconnect::OnLinkLost(int lostType, bool partWay) {
    m_linkType = lostType;
    if (!partWay) {
        Schedule();
        return;
    }
    ++m_partWayFailures;
    double waitMs = std::max<double>(m_paceMs, platform::Clock::nowMs() - m_linkOpenedMs);
    // A 3000 ms hold waits 12000 ms after the first such failure and 48000 after a second; the
    // loop stops at the cap and the min trims the overshoot.
    for (int i = 0; i < m_partWayFailures && waitMs < m_backOffMaxMs; ++i) waitMs *= 4;
    Schedule(static_cast<int>(std::min<double>(waitMs, m_backOffMaxMs)));
}

void CQuietReconnect::Schedule(int waitMs) {
    m_active = true;
    m_timer.start(RealMs(waitMs >= 0 ? waitMs : m_paceMs));
}

void CQuietReconnect::Forget() {
    m_active = false;
    m_reconnects = 0;
    m_partWayFailures = 0;
    m_timer.stop();
}
