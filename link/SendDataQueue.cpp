/*
 * Keeps the send items in a deque of owning pointers, each operation taking QueueLock() for
 * itself. As the lock is recursive, a caller that already holds it can join several calls into one
 * step. Removal first moves the items out of the deque, so their destructors run apart from the
 * change to the queue.
 */
#include "link/SendDataQueue.h"

#include "link/QueueLock.h"

#include <mutex>
#include <utility>

void CSendDataQueue::Enqueue(std::unique_ptr<CSendData> item) {
    if (!item) return;
    std::lock_guard lock(QueueLock());
    m_items.push_back(std::move(item));
}

CSendData* CSendDataQueue::GetHead() {
    std::lock_guard lock(QueueLock());
    return m_items.empty() ? nullptr : m_items.front().get();
}

int CSendDataQueue::GetCount() const {
    std::lock_guard lock(QueueLock());
    return static_cast<int>(m_items.size());
}

bool CSendDataQueue::PopHead() {
    // Declared outside the inner block so that it outlives the lock guard.
    std::unique_ptr<CSendData> head;
    {
        std::lock_guard lock(QueueLock());
        if (m_items.empty()) return false;
        head = std::move(m_items.front());
        m_items.pop_front();
    }
    return true;  // the item is deleted here, outside the lock
}

void CSendDataQueue::Clear() {
    std::deque<std::unique_ptr<CSendData>> items;
    {
        std::lock_guard lock(QueueLock());
        // The swap empties the queue in constant time; the items are destroyed on return, after
        // this guard has gone.
        items.swap(m_items);
    }
}

void CSendDataQueue::KeepOnly(const std::function<bool(const CSendData&)>& keep) {
    // What goes is destroyed as this returns: under QueueLock() when the caller holds it.
    TakeOut([&keep](const CSendData& item) { return !keep(item); });
}

std::deque<std::unique_ptr<CSendData>> CSendDataQueue::TakeOut(
    const std::function<bool(const CSendData&)>& pick) {
    std::deque<std::unique_ptr<CSendData>> taken;
    std::lock_guard lock(QueueLock());
    std::deque<std::unique_ptr<CSendData>> kept;
    // With A, B, C queued and only B picked, taken gets B and kept gets A, C. Until the swap below
    // m_items holds moved-out null pointers, so `pick` must not call back into the queue.
    for (auto& item : m_items) (pick(*item) ? taken : kept).push_back(std::move(item));
    m_items.swap(kept);
    return taken;
}

void CSendDataQueue::ForEach(const std::function<void(CSendData&)>& each) {
    std::lock_guard lock(QueueLock());
    // `each` may change an item but must not add or remove any: that would invalidate the loop's
    // iterators.
    for (const auto& item : m_items) each(*item);
}

bool CSendDataQueue::Any(const std::function<bool(const CSendData&)>& which) const {
    std::lock_guard lock(QueueLock());
    for (const auto& item : m_items)
        if (which(*item)) return true;
    return false;
}

void CSendDataQueue::RewindHead() {
    std::lock_guard lock(QueueLock());
    if (!m_items.empty()) m_items.front()->Rewind();
}

void CSendDataQueue::MarkHeadResend() {
    std::lock_guard lock(QueueLock());
    if (!m_items.empty()) m_items.front()->SetResend(1);
}
