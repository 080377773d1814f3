// The request queue: first in first out, ownership of its items, and sequences that stay whole
// while another thread pops the head and appends.
#include "link/QueueLock.h"
#include "link/SendDataQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// An item that says who queued it: command code 1 a sequence of the user interface, 2 a frame
// of the worker's change scan; the progress position numbers it.
std::unique_ptr<CSendData> Tagged(int who, int number, int length = 24) {
    auto item = std::make_unique<CSendData>();
    item->SetData(std::vector<std::uint8_t>(static_cast<std::size_t>(length), 0x5A));
    item->SetCommandCode(who);
    item->SetProgressPos(number);
    return item;
}

TEST(SendDataQueue, FirstInFirstOut) {
    CSendDataQueue queue;
    EXPECT_EQ(queue.GetHead(), nullptr);
    EXPECT_EQ(queue.GetCount(), 0);
    for (int n = 1; n <= 3; ++n) queue.Enqueue(Tagged(1, n));
    EXPECT_EQ(queue.GetCount(), 3);
    for (int n = 1; n <= 3; ++n) {
        ASSERT_NE(queue.GetHead(), nullptr);
        EXPECT_EQ(queue.GetHead()->GetProgressPos(), n);
        EXPECT_EQ(queue.GetCount(), 4 - n) << "GetHead leaves the item queued";
        EXPECT_TRUE(queue.PopHead());
    }
    EXPECT_EQ(queue.GetHead(), nullptr);
    EXPECT_FALSE(queue.PopHead());
    EXPECT_EQ(queue.GetCount(), 0);
}

TEST(SendDataQueue, NullItemIsNotQueued) {
    CSendDataQueue queue;
    queue.Enqueue(nullptr);
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(queue.GetHead(), nullptr);
}

TEST(SendDataQueue, ClearDeletesEveryItemAndLeavesAUsableQueue) {
    CSendDataQueue queue;
    queue.Clear();  // empty: nothing to do
    EXPECT_EQ(queue.GetCount(), 0);
    for (int n = 0; n < 5; ++n) queue.Enqueue(Tagged(1, n, 312));
    queue.Clear();
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(queue.GetHead(), nullptr);
    queue.Enqueue(Tagged(1, 9));
    EXPECT_EQ(queue.GetHead()->GetProgressPos(), 9);
    // Items still queued when the queue goes away are freed with it (the leak checker sees it).
}

TEST(SendDataQueue, KeepOnlyDropsWhatItRefusesAndKeepsTheRestInTheirOrder) {
    CSendDataQueue queue;
    for (int n = 1; n <= 6; ++n) queue.Enqueue(Tagged(n % 2 == 0 ? 1 : 2, n));
    queue.KeepOnly([](const CSendData& item) { return item.GetCommandCode() == 1; });
    ASSERT_EQ(queue.GetCount(), 3);
    for (int n : {2, 4, 6}) {
        EXPECT_EQ(queue.GetHead()->GetProgressPos(), n);
        queue.PopHead();
    }
    queue.Enqueue(Tagged(2, 7));
    queue.KeepOnly([](const CSendData&) { return false; });
    EXPECT_EQ(queue.GetHead(), nullptr);
}

TEST(SendDataQueue, RewindAndResendActOnTheHeadOnly) {
    CSendDataQueue queue;
    queue.RewindHead();  // empty: no effect
    queue.MarkHeadResend();
    EXPECT_EQ(queue.GetCount(), 0);

    queue.Enqueue(Tagged(1, 1, 100));
    queue.Enqueue(Tagged(1, 2, 100));
    HidReport report;
    CSendData* head = queue.GetHead();
    head->NextChunk(report);
    EXPECT_EQ(head->GetReadPos(), 64);
    queue.MarkHeadResend();
    queue.RewindHead();
    EXPECT_EQ(head->GetReadPos(), 0);
    EXPECT_EQ(head->IsResend(), 1);
    queue.PopHead();
    EXPECT_EQ(queue.GetHead()->IsResend(), 0);
}

// The user-interface thread queues sequences under QueueLock while a worker keeps popping the
// head and appending change-scan frames whenever the queue runs empty. Every sequence must come
// off the queue in one piece and in order, with no scan frame inside it.
TEST(SendDataQueue, SequenceQueuedUnderTheLockStaysContiguous) {
    constexpr int Sequences = 300;
    constexpr int SequenceLength = 6;
    CSendDataQueue queue;
    std::atomic<bool> uiDone{false};
    std::atomic<int> scansQueued{0};
    std::vector<std::pair<int, int>> popped;  // (who, number), worker thread only

    std::thread worker([&] {
        int scanNumber = 0;
        for (;;) {
            const bool finished = uiDone;  // read first: all sequences are queued by then
            if (queue.GetCount() == 0) {
                if (finished) break;
                queue.Enqueue(Tagged(2, ++scanNumber));
                ++scansQueued;
            }
            {
                std::lock_guard lock(QueueLock());
                CSendData* head = queue.GetHead();
                if (head == nullptr) continue;
                popped.emplace_back(head->GetCommandCode(), head->GetProgressPos());
                queue.PopHead();
            }
            std::this_thread::yield();
        }
    });

    for (int s = 0; s < Sequences; ++s) {
        // Start each sequence while the worker is between scan frames, once it has had its turn
        // after the last one, and pause halfway so that it would pop the first half and append a
        // scan frame if it could get in.
        while (queue.GetCount() != 0 || scansQueued.load() <= s) std::this_thread::yield();
        std::lock_guard lock(QueueLock());
        for (int k = 0; k < SequenceLength; ++k) {
            queue.Enqueue(Tagged(1, s * SequenceLength + k));
            if (k == SequenceLength / 2) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    uiDone = true;
    worker.join();

    std::vector<int> uiOrder;
    int scanFrames = 0;
    int brokenAt = -1;  // first sequence item whose predecessor is not the one before it
    for (std::size_t i = 0; i < popped.size(); ++i) {
        if (popped[i].first == 2) {
            ++scanFrames;
            continue;
        }
        const int number = popped[i].second;
        uiOrder.push_back(number);
        // Inside a sequence the item before it must be its predecessor.
        const bool inside = number % SequenceLength != 0;
        if (inside && brokenAt < 0 && (i == 0 || popped[i - 1] != std::make_pair(1, number - 1)))
            brokenAt = number;
    }
    EXPECT_EQ(brokenAt, -1) << "a sequence was split";
    ASSERT_EQ(static_cast<int>(uiOrder.size()), Sequences * SequenceLength);
    for (int n = 0; n < Sequences * SequenceLength; ++n) ASSERT_EQ(uiOrder[n], n);
    EXPECT_GT(scanFrames, 0) << "the worker should have had turns between sequences";
}

TEST(QueueLock, IsReentrantForItsHolder) {
    CSendDataQueue queue;
    std::lock_guard outer(QueueLock());
    std::lock_guard inner(QueueLock());
    queue.Enqueue(Tagged(1, 1));  // takes the lock a third time
    EXPECT_EQ(queue.GetCount(), 1);
}

}  // namespace
