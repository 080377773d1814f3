// CIoWorker: the normal transfer cycle over TCP to the processor's network module. The head goes
// out as one whole frame; each item is sent at most netSendAttempts times, and the next attempt
// ends the link (saying so when a write's last wait brought only other requests' answers: see
// LinkFailedWriteAnsweredElsewhere). The reply is read in receives of up to 400 bytes until the
// engine has a complete frame. A send that fails, a receive that stays silent for the socket's
// time-out and a cycle without a valid reply within netCycleLimitSeconds reconnect while the PC is
// on the module's subnet and end the link when it is not; but a processor that answered other
// requests than the head meanwhile is there, and the head is only sent again. A reconnect that
// succeeds is told to the view: the processor may have restarted meanwhile, so it is read back. A
// view that takes reconnects also hears at once that the connection is dead (WM_NET_QUIET): a
// transfer's hold of its windows waits for nothing while the worker bridges.
#include "link/IoWorker.h"

#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/Net_Socket.h"
#include "link/QueueLock.h"

#include "platform/Clock.h"

#include <algorithm>
#include <mutex>
#include <utility>

void CIoWorker::RunNetCycle() {
    RunNetCycle(Context());
}

int CIoWorker::NetSendRequest() {
    return NetSendRequest(Context());
}

int CIoWorker::NetReceiveReply() {
    return NetReceiveReply(Context());
}

void CIoWorker::OnNetData(platform::LPARAM lParam) {
    if (lParam != 0) m_engine.ReceiveNetBlock(static_cast<int>(lParam));
}

void CIoWorker::RunNetCycle(Run& run) {
    run.cycleStart = Now();
    if (NetSendRequest(run) == 1) NetReceiveReply(run);
}

int CIoWorker::NetSendRequest(Run& run) {
    CNet_Socket* const net = m_services.net;
    if (net == nullptr) return 0;
    // The view is still to say what follows the worker's own reconnect.
    if (run.heldAfterReconnect) {
        Pause(run, m_timing.cyclePauseMs);
        return 0;
    }

    std::vector<std::uint8_t> frame;
    const CSendData* item = nullptr;
    bool longWait = false;
    {
        std::unique_lock queue(QueueLock(), std::defer_lock);
        {
            OutsideCall call(run);
            queue.lock();
        }
        CSendData* const head = m_engine.GetHead();
        if (head == nullptr) {
            queue.unlock();
            QueueChangeScanFrame(run);
            return 0;
        }
        if (head->GetCommandCode() != 0) return 0;  // the firmware cycle sends those
        const int attempts = head->GetAttempts() + 1;
        head->SetAttempts(attempts);
        if (attempts > m_timing.netSendAttempts) {
            const int why =
                m_engine.HeadWriteAnsweredElsewhere() ? LinkFailedWriteAnsweredElsewhere : 0;
            queue.unlock();
            if (attempts == m_timing.netSendAttempts + 1) {
                NetLinkUp = 0;
                PostLinkFailed(run, why);
            }
            return 0;
        }
        head->Rewind();
        // The frame is copied, so the queue is free again while the socket takes it.
        frame.assign(head->Frame().begin(), head->Frame().end());
        longWait = head->IsLongWait() != 0;
        item = head;
    }

    int sent = 0;
    {
        std::lock_guard io(run.ioMutex);
        if (run.halted) return 0;
        sent = net->Send(frame.data(), static_cast<int>(frame.size()), &run.leaving);
    }
    if (Leaving(run)) return 0;  // a stop ended the send: nothing to reconnect
    if (!sent) {
        NetReconnect(run);
        return 0;  // sent again on the next cycle
    }
    if (longWait) {
        FinishLongWait(run, item, frame);
        return 0;  // no reply is read: the module restarts
    }
    return 1;
}

void CIoWorker::FinishLongWait(Run& run, const CSendData* item,
                               const std::vector<std::uint8_t>& frame) {
    if (Pause(run, m_timing.longWaitRestartMs)) return;
    TransferBusy = 0;
    if (Pause(run, m_timing.longWaitSettleMs)) return;
    {
        // Sent once: the reset has been carried out, so it leaves the queue instead of going out
        // a second time (and ending the link on a third).
        OutsideCall call(run);
        std::lock_guard queue(QueueLock());
        const CSendData* const head = m_engine.GetHead();
        if (head != nullptr && head == item && head->IsLongWait() &&
            std::equal(frame.begin(), frame.end(), head->Frame().begin(), head->Frame().end()))
            m_engine.PopHead();
    }
    {
        // The module drops the connection as it restarts. Whatever it answered before must not be
        // taken for the next request's reply: the next send finds the socket closed and
        // reconnects.
        std::lock_guard io(run.ioMutex);
        if (!run.halted && m_services.net != nullptr) m_services.net->Close();
    }
    PostToView(run, WM_WIFI_RESET_RESULT, 0, 0);
}

int CIoWorker::NetReceiveReply(Run& run) {
    CNet_Socket* const net = m_services.net;
    if (net == nullptr) return 0;
    bool quietTold = false;
    for (;;) {
        if (Leaving(run)) return 0;
        int count = -1;
        int result = 0;
        {
            std::lock_guard io(run.ioMutex);
            if (run.halted) return 0;
            // A stop ends the wait for the reply at once, whatever the time-out.
            result = net->Receive(&count, &run.leaving);
        }
        if (Leaving(run)) return 0;
        if (result == NetErrTimedOut) {
            // Not a byte for the whole receive time-out. A processor that answered other
            // requests meanwhile is there: the head goes out again on the next cycle, and its
            // send attempts end the link if it is never answered.
            if (TakeStrayAnswers(run)) return 0;
            if (net->CheckSubnet()) {
                NetReconnect(run);
                return 0;
            }
            NetLinkUp = 0;
            PostLinkFailed(run, 0);
            return 1;
        }
        if (count > 0) {
            int done = 0;
            {
                OutsideCall call(run);  // the engine may send the view a message and wait for it
                done = m_engine.ReceiveNetBlock(count);
            }
            if (done == 1) return 1;
            // Asked for again: it goes out on the next cycle, not after a silent second and a
            // reconnect.
            if (TakeResendMark(run)) return 0;
        } else {
            // A connection that is reset or closed answers at once with nothing; it is retried
            // until the cycle's limit, without spinning.
            if (!std::exchange(quietTold, true)) PostQuiet(run);
            Pause(run, m_timing.cyclePauseMs);
        }
        const auto wholeSeconds = static_cast<long long>((Now() - run.cycleStart) / 1000.0);
        if (wholeSeconds < m_timing.netCycleLimitSeconds) continue;
        if (m_connected == 0 || TakeStrayAnswers(run)) return 0;
        if (net->CheckSubnet()) {
            NetReconnect(run);
            return 0;
        }
        NetLinkUp = 0;
        PostLinkFailed(run, 2);
        return 0;
    }
}

void CIoWorker::PostQuiet(Run& run) {
    if (!m_viewTakesReconnects.load()) return;
    PostToView(run, WM_NET_QUIET, 0, static_cast<platform::LPARAM>(platform::Clock::nowMs()));
}

int CIoWorker::NetReconnect(Run& run) {
    CNet_Socket* const net = m_services.net;
    PostQuiet(run);
    {
        std::lock_guard io(run.ioMutex);
        if (run.halted) return 0;
        net->Close();
    }
    // Part of a reply may have come in before the connection went quiet. It belongs to the old
    // connection: left in the receiver, it would be taken for the start of the reply to the
    // request sent again, and spoil that reply too.
    m_engine.ResetReceiver();
    if (Pause(run, m_timing.netReconnectWaitMs)) return 0;
    int connected = 0;
    {
        std::lock_guard io(run.ioMutex);
        if (run.halted) return 0;
        // A stop ends the ping and the connect at once, rather than waiting seconds for them.
        connected = net->Connect(&run.leaving);
    }
    if (connected) {
        run.heldAfterReconnect = m_viewTakesReconnects.load();
        PostToView(run, WM_NET_RECONNECTED, 0, 0);
    }
    return connected;
}
