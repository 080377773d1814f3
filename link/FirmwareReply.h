#pragma once
// What a reply means beyond the command engine's own dispatch: the engine calls the reply hook
// for every valid frame, before the dispatch, and the hook looks at the head of the queue.
//
//  - During a bulk transfer the answered request's progress position moves the progress
//    window's bar, and the answer to the last request of the sequence posts WM_TRANSFER_IDLE
//    (0, 1 after writing, 0 after reading) to the engine's owner.
//  - During a firmware update every answer moves the update dialog's bar one step and writes its
//    tip line; the answer to HEXEnd (0x39) fills the bar, sets FirmwareDone and posts
//    WM_FIRMWARE_UPDATED (0, 0x39) to the engine's owner. Over the network no answer to HEXEnd is
//    read: FinishFirmwareUpdate ends the update once it has been sent.
//
// A resend request (0x52) answers nothing: the request goes out again, so it neither moves a bar
// nor finishes a transfer or an update.
//
// While UpdatePaused is set (the dialog is aborting the update) the dialog's bar and tip line are
// left alone. The hook runs on the receiving thread (the I/O worker) with no engine lock held; it
// reads the head under QueueLock() and posts with nothing locked.
#include "link/FirmwareFrames.h"
#include "link/KTVCommand.h"
#include "link/UpgradeProgress.h"

#include <functional>
#include <mutex>

class CFirmwareReply {
public:
    // Moves the progress window's bar.
    using BarHook = std::function<void(int pos)>;

    // `frames` tells whether the image has a controller part.
    CFirmwareReply(CUpgradeProgress& progress, const CFirmwareFrames& frames);
    // Takes the hook out of the engine it was installed in.
    ~CFirmwareReply();
    CFirmwareReply(const CFirmwareReply&) = delete;
    CFirmwareReply& operator=(const CFirmwareReply&) = delete;

    void SetProgressWindowBarHook(BarHook hook);

    // Makes OnFirmwareReply the engine's reply hook.
    void Install(CKTVCommand& engine);

    void OnFirmwareReply(CKTVCommand& engine, const CKTVCommand::ReplyFrame& frame);
    // Ends an update over the network once HEXEnd has been sent: fills the bar, FirmwareDone,
    // WM_FIRMWARE_UPDATED (0, 0x39), and the head (HEXEnd) leaves the queue.
    void FinishFirmwareUpdate(CKTVCommand& engine);

private:
    void OnFirmwareHead(CKTVCommand& engine, int code);

    CUpgradeProgress& m_progress;
    const CFirmwareFrames& m_frames;
    mutable std::mutex m_hookMutex;
    BarHook m_barHook;
    CKTVCommand* m_installed = nullptr;
};
