/*
 * Holds the bar and tip values under one mutex. SetRange, SetPos and SetTip store their value in
 * an inner scope and call Notify after it, because Notify takes the same non-recursive mutex and
 * would deadlock inside. Attach and Detach change state without notifying.
 */
#include "link/UpgradeProgress.h"

#include <algorithm>

void CUpgradeProgress::Attach(Listener listener) {
    std::lock_guard lock(m_mutex);
    m_attached = true;
    m_listener = std::move(listener);
    m_tip.clear();
}

void CUpgradeProgress::Detach() {
    std::lock_guard lock(m_mutex);
    m_attached = false;
    m_listener = nullptr;
    m_tip.clear();
}

bool CUpgradeProgress::IsAttached() const {
    std::lock_guard lock(m_mutex);
    return m_attached;
}

void CUpgradeProgress::SetRange(int upper) {
    {
        std::lock_guard lock(m_mutex);
        m_upper = std::max(upper, 0);
        m_pos = 0;
    }
    Notify();
}

int CUpgradeProgress::GetUpper() const {
    std::lock_guard lock(m_mutex);
    return m_upper;
}

void CUpgradeProgress::SetPos(int pos) {
    {
        std::lock_guard lock(m_mutex);
        // SetRange keeps m_upper at 0 or more, so the bounds stay in order: with m_upper 100, 130
        // becomes 100 and -5 becomes 0.
        m_pos = std::clamp(pos, 0, m_upper);
    }
    Notify();
}

int CUpgradeProgress::GetPos() const {
    std::lock_guard lock(m_mutex);
    return m_pos;
}

void CUpgradeProgress::SetTip(const QString& text) {
    {
        std::lock_guard lock(m_mutex);
        // The handshake writes its tip every few milliseconds: only a change is news.
        if (!m_attached || m_tip == text) return;
        m_tip = text;
    }
    Notify();
}

QString CUpgradeProgress::GetTip() const {
    std::lock_guard lock(m_mutex);
    return m_tip;
}

void CUpgradeProgress::Notify() {
    Listener listener;
    {
        std::lock_guard lock(m_mutex);
        // The copy can still be called after Detach has returned, so what the listener captures
        // must outlive that.
        listener = m_listener;
    }
    // Called with nothing locked, so the listener may read the values back.
    if (listener) listener();
}
