/*
 * Turns each valid reply frame into progress and completion messages by looking at the request it
 * answers, the head of the queue. A snapshot of the head decides the path: the end of a block, a
 * step of a bulk transfer (command code 0), or a firmware command, which goes on to its own
 * switch. That switch also keeps the engine's data phase, which tells the first data answer from
 * later ones. FinishFirmwareUpdate reaches the same end state without a reply.
 */
#include "link/FirmwareReply.h"

#include "link/FirmwareTexts.h"
#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/QueueLock.h"

#include <mutex>

namespace {

// What the hook needs of the head, copied under the queue lock.
struct HeadView {
    bool present = false;
    int code = 0;
    int pos = 0;
    int blockEnd = 0;
    int writeEnd = 0;
    int readEnd = 0;
};

// Only plain numbers leave the lock, so no pointer to a queue item is used after another thread
// may have cleared the queue. LinkType is read once, so both end flags are judged for the same
// link. An empty queue leaves present false.
HeadView LookAtHead(CKTVCommand& engine) {
    HeadView view;
    std::lock_guard lock(QueueLock());
    const CSendData* head = engine.GetHead();
    if (head == nullptr) return view;
    const int linkType = LinkType.load();
    view.present = true;
    view.code = head->GetCommandCode();
    view.pos = head->GetProgressPos();
    view.blockEnd = head->GetBlockEnd();
    view.writeEnd = head->GetWriteEnd(linkType);
    view.readEnd = head->GetReadEnd(linkType);
    return view;
}

}  // namespace

CFirmwareReply::CFirmwareReply(CUpgradeProgress& progress, const CFirmwareFrames& frames)
    : m_progress(progress), m_frames(frames) {}

CFirmwareReply::~CFirmwareReply() {
    // The installed lambda captures this, so it must not outlive the object.
    if (m_installed != nullptr) m_installed->SetFirmwareReplyHook(nullptr);
}

void CFirmwareReply::SetProgressWindowBarHook(BarHook hook) {
    std::lock_guard lock(m_hookMutex);
    m_barHook = std::move(hook);
}

void CFirmwareReply::Install(CKTVCommand& engine) {
    if (m_installed != nullptr && m_installed != &engine)
        m_installed->SetFirmwareReplyHook(nullptr);
    m_installed = &engine;
    engine.SetFirmwareReplyHook([this](CKTVCommand& e, const CKTVCommand::ReplyFrame& frame) {
        OnFirmwareReply(e, frame);
    });
}

void CFirmwareReply::OnFirmwareReply(CKTVCommand& engine, const CKTVCommand::ReplyFrame& frame) {
    if (frame.reply == CKTVCommand::ReplyResend) return;  // asked for again: nothing answered
    const HeadView head = LookAtHead(engine);
    if (!head.present) return;
    const platform::WindowRef owner = engine.GetOwner();
    // Tested before the position, so a block end is reported even when its position is 0.
    if (head.blockEnd) {
        owner.postMessage(WM_TRANSFER_IDLE, 0, 0);
        return;
    }
    if (head.pos == 0) return;  // the firmware handshake, or a request that reports nothing
    if (head.code == 0) {
        BarHook bar;
        {
            // The hook is copied and then called unlocked, so it may itself set a new hook without
            // deadlocking on this mutex.
            std::lock_guard lock(m_hookMutex);
            bar = m_barHook;
        }
        if (bar) bar(head.pos);
        if (head.writeEnd) owner.postMessage(WM_TRANSFER_IDLE, 0, 1);
        if (head.readEnd) owner.postMessage(WM_TRANSFER_IDLE, 0, 0);
        return;
    }
    OnFirmwareHead(engine, head.code);
}

void CFirmwareReply::OnFirmwareHead(CKTVCommand& engine, int code) {
    // Every answer moves the dialog's bar one step; only the end fills it. The bar stops one
    // short of full while data is still going out.
    const bool paused = UpdatePaused.load() != 0;
    const int upper = m_progress.GetUpper();
    int pos = m_progress.GetPos() + 1;
    const auto tip = [&](const FirmwareTextPair& text) {
        if (!paused) m_progress.SetTip(FirmwareText(text));
    };
    bool finished = false;
    switch (code) {
        case CFirmwareFrames::HEXApply:
            engine.SetDataPhase(0);
            tip(TipUpdateBegins);
            break;
        case CFirmwareFrames::HEXStart:
            engine.SetDataPhase(0);
            break;
        case CFirmwareFrames::HEXData:
            if (engine.GetDataPhase() == 0) {
                tip(TipProgramming);
                if (pos >= upper) pos = upper - 1;
                engine.SetDataPhase(1);
            }
            break;
        case CFirmwareFrames::IAP_DSP_REQUEST_INFO:
            tip(TipProgramming);
            engine.SetDataPhase(1);
            break;
        case CFirmwareFrames::IAP_DSP_DATA:
            if (!paused) {
                tip(TipProgramming);
                // With an upper limit of 106 and the bar at 105, pos becomes 106 and is put back
                // to 105.
                if (pos >= upper) pos = upper - 1;
            }
            engine.SetDataPhase(1);
            break;
        case CFirmwareFrames::HEXEnd:
            tip(TipUpdateDone);
            pos = upper;
            engine.SetDataPhase(0);
            FirmwareDone.store(1);
            finished = true;
            break;
        case CFirmwareFrames::IAP_DSP_END_INF:
            // With a controller part the update goes on to HEXEnd, so this answer is just one more
            // step.
            if (m_frames.HasControllerPart() == 0) {
                tip(TipUpdateDone);
                pos = upper;
                finished = true;
            }
            engine.SetDataPhase(0);
            break;
        default:
            return;
    }
    if (!paused) m_progress.SetPos(pos);
    // Posted even while paused, and with HEXEnd whichever command finished, because
    // OnFirmwareUpdated ignores any other value.
    if (finished) engine.GetOwner().postMessage(WM_FIRMWARE_UPDATED, 0, CFirmwareFrames::HEXEnd);
}

// No reply will come to remove HEXEnd, so it is popped here. Unlike the reply path, this fills the
// bar without looking at UpdatePaused.
void CFirmwareReply::FinishFirmwareUpdate(CKTVCommand& engine) {
    m_progress.SetTip(FirmwareText(TipUpdateDone));
    m_progress.SetPos(m_progress.GetUpper());
    engine.SetDataPhase(0);
    FirmwareDone.store(1);
    engine.GetOwner().postMessage(WM_FIRMWARE_UPDATED, 0, CFirmwareFrames::HEXEnd);
    engine.PopHead();
}
