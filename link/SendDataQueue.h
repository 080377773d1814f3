#pragma once
// The request queue: send items in arrival order, first in first out. Only the head is ever on
// the wire; it leaves the queue when the processor has acknowledged it or when the queue is
// cleared.
//
// The queue owns its items: it deletes an item (and its frame) when the item is popped or the
// queue is cleared, and nothing else deletes a queued item. Every operation takes QueueLock().
// A pointer from GetHead() stays valid only while the caller holds QueueLock() (the head may be
// popped by another thread as soon as the lock is free).
#include "model/SendData.h"

#include <deque>
#include <functional>
#include <memory>

class CSendDataQueue {
public:
    CSendDataQueue() = default;
    CSendDataQueue(const CSendDataQueue&) = delete;
    CSendDataQueue& operator=(const CSendDataQueue&) = delete;

    // Appends the item at the tail; the queue takes it over. A null item is ignored.
    void Enqueue(std::unique_ptr<CSendData> item);
    // The head item, or nullptr when the queue is empty. The item stays queued.
    CSendData* GetHead();
    int GetCount() const;
    // Deletes the head item; returns false (and does nothing) on an empty queue.
    bool PopHead();
    // Deletes every item.
    void Clear();
    // Deletes every item `keep` refuses; the rest stay in their order. `keep` runs under
    // QueueLock().
    void KeepOnly(const std::function<bool(const CSendData&)>& keep);
    // Takes the items `pick` picks out of the queue, in their order; the rest stay. `pick` runs
    // under QueueLock().
    std::deque<std::unique_ptr<CSendData>> TakeOut(const std::function<bool(const CSendData&)>& pick);
    // Calls `each` on every item in order, under QueueLock().
    void ForEach(const std::function<void(CSendData&)>& each);
    // Whether any item (the head on the wire among them) is one `which` picks. `which` runs under
    // QueueLock().
    bool Any(const std::function<bool(const CSendData&)>& which) const;
    // Sends the head again from its first byte (when there is a head).
    void RewindHead();
    // Marks the head as asked for again by the processor (when there is a head).
    void MarkHeadResend();

private:
    std::deque<std::unique_ptr<CSendData>> m_items;
};
