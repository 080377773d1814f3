// CIoWorker: the normal transfer cycle over USB HID. The head of the queue goes out as 65-byte
// reports; then reports are read and handed to the engine until it has a complete reply. Each
// report must come within replyWaitMs, and the whole cycle, write included, may last at most
// cycleLimitSeconds (counted at every report); a long-wait request (the network module's reset)
// gets longReplyWaitMs and longCycleLimitSeconds. Each item is sent at most usbSendAttempts
// times (a resend the processor asks for counts); the next attempt ends the link (saying so when a
// write's last wait brought only other requests' answers: LinkFailedWriteAnsweredElsewhere). An
// idle link alternates a scan cycle, which queues the change scan's frame, and a transfer cycle,
// which sends it.
#include "link/IoWorker.h"

#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/QueueLock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

namespace {

std::array<std::atomic<int>, 3> UsbLinkCounters{};

// Report reads wait in slices of this many clock ms, so that a stop, or a device that was
// removed, ends a long wait soon.
constexpr int kReadSliceMs = 50;

}  // namespace

void ResetLinkCountersA() {
    for (auto& counter : UsbLinkCounters) counter = 0;
}

void CIoWorker::RunUsbCycle() {
    RunUsbCycle(Context());
}

int CIoWorker::UsbWriteRequest() {
    return UsbWriteRequest(Context());
}

int CIoWorker::UsbReadReply() {
    return UsbReadReply(Context());
}

int CIoWorker::FeedUsbReport(int n) {
    return FeedUsbReport(Context(), n);
}

void CIoWorker::RunUsbCycle(Run& run) {
    run.cycleStart = Now();
    if (UsbWriteRequest(run) == 1) UsbReadReply(run);
}

int CIoWorker::UsbWriteRequest(Run& run) {
    platform::HidDevice* const hid = m_services.hid;
    if (hid == nullptr || !hid->isOpen()) {
        // One reopen attempt per cycle. The whole frame goes out again on the next cycle.
        int opened = 0;
        {
            std::lock_guard io(run.ioMutex);
            if (run.halted) return 0;
            if (hid != nullptr && m_services.openUsbDevice) opened = m_services.openUsbDevice();
        }
        if (opened) {
            OutsideCall call(run);
            m_engine.RewindHead();
        } else {
            PostLinkFailed(run, 0);
        }
        return 0;
    }
    if (!TransferEnabled) return 0;

    // The queue lock is held until the head's last report is written, so that no other thread
    // deletes the item while it goes out.
    std::unique_lock queue(QueueLock(), std::defer_lock);
    {
        OutsideCall call(run);
        queue.lock();
    }
    CSendData* const head = m_engine.GetHead();
    if (head == nullptr) {
        queue.unlock();
        QueueChangeScanFrame(run);
        return 0;  // the frame goes out on the next cycle
    }
    // Each item is sent a limited number of times, as over the network: a processor that asks
    // for every request again ends the link (once) instead of being asked forever.
    const int attempts = head->GetAttempts() + 1;
    head->SetAttempts(attempts);
    if (attempts > m_timing.usbSendAttempts) {
        const int why =
            m_engine.HeadWriteAnsweredElsewhere() ? LinkFailedWriteAnsweredElsewhere : 0;
        queue.unlock();
        if (attempts == m_timing.usbSendAttempts + 1) PostLinkFailed(run, why);
        return 0;
    }
    // Every transfer starts with the frame's first byte: a head whose earlier transmission was
    // cut short or got no reply (the link was restarted without clearing the queue) goes out
    // again whole, instead of a tail the processor cannot use or nothing at all.
    head->Rewind();
    while (head->NextChunk(run.outputReport)) {
        bool written = false;
        {
            std::lock_guard io(run.ioMutex);
            if (!run.halted) {
                // The result is not examined: a lost write shows up as a missing reply.
                hid->write(run.outputReport);
                written = true;
            }
        }
        if (!written || !TransferEnabled || Leaving(run)) return 0;
    }
    return 1;
}

int CIoWorker::UsbReadReply(Run& run) {
    int longWait = 0;
    {
        OutsideCall call(run);
        std::lock_guard queue(QueueLock());
        if (const CSendData* head = m_engine.GetHead()) longWait = head->IsLongWait();
    }
    const int waitMs = longWait ? m_timing.longReplyWaitMs : m_timing.replyWaitMs;
    const double limitSeconds =
        longWait ? m_timing.longCycleLimitSeconds : m_timing.cycleLimitSeconds;

    for (;;) {
        if (!TransferEnabled || Leaving(run)) return 0;
        switch (ReadReport(run, waitMs)) {
            case ReadOutcome::Report: {
                const int done = FeedUsbReport(run, static_cast<int>(HidReportSize));
                // The processor asked for the request again: it goes out on the next cycle
                // rather than after a reply time-out that would end the link.
                if (done == 0 && TakeResendMark(run)) return 0;
                const double elapsedSeconds = (Now() - run.cycleStart) / 1000.0;
                if (done == 0 && elapsedSeconds > limitSeconds) {
                    Pause(run, m_timing.failurePauseMs);
                    if (TransferEnabled) PostLinkFailed(run, 0);
                    return 0;
                }
                if (done == 1) return 1;
                break;  // part of a reply, or one that failed its check: read on
            }
            case ReadOutcome::TimedOut: {
                {
                    // Whatever arrives late must not be taken for the next request's reply.
                    std::lock_guard io(run.ioMutex);
                    if (!run.halted && m_services.hid != nullptr) m_services.hid->discardInput();
                }
                // A processor that answered other requests meanwhile is there: the head goes
                // out again, and its send attempts end the link if it is never answered.
                if (TakeStrayAnswers(run)) return 0;
                if (TransferEnabled) PostLinkFailed(run, 0);
                return 1;
            }
            case ReadOutcome::Failed:
                PostLinkFailed(run, 0);
                return 0;
            case ReadOutcome::Cancelled:
                return 0;
        }
    }
}

CIoWorker::ReadOutcome CIoWorker::ReadReport(Run& run, int waitMs) {
    platform::HidDevice* const hid = m_services.hid;
    if (hid == nullptr) return ReadOutcome::Failed;
    int left = std::max(waitMs, 0);
    for (;;) {
        const int slice = std::min(left, kReadSliceMs);
        platform::HidResult result;
        {
            std::lock_guard io(run.ioMutex);
            if (run.halted) return ReadOutcome::Cancelled;
            result = hid->read(run.inputReport, slice);
        }
        if (result == platform::HidResult::Ok) return ReadOutcome::Report;
        if (result != platform::HidResult::TimedOut) return ReadOutcome::Failed;
        left -= slice;
        if (left <= 0) return ReadOutcome::TimedOut;
        if (!TransferEnabled || Leaving(run)) return ReadOutcome::Cancelled;
    }
}

int CIoWorker::FeedUsbReport(Run& run, int n) {
    OutsideCall call(run);  // the engine may send the view a message and wait for it
    return m_engine.ReceiveUsbReport(run.inputReport, n);
}

bool CIoWorker::TakeStrayAnswers(Run& run) {
    OutsideCall call(run);
    return m_engine.TakeStrayAnswers();
}

bool CIoWorker::TakeResendMark(Run& run) {
    OutsideCall call(run);
    std::lock_guard queue(QueueLock());
    CSendData* const head = m_engine.GetHead();
    if (head == nullptr || !head->IsResend()) return false;
    head->SetResend(0);  // acted on: the next reply of this item is read as usual
    return true;
}
