// CFirmwareTransfer: the image, the parts shared by both transports, the USB cycle and the
// view's handlers. The network cycle is in FirmwareTransferNet.cpp.
#include "link/FirmwareTransfer.h"

#include "link/LinkMessages.h"
#include "link/LinkState.h"
#include "link/QueueLock.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "platform/AfxMessageBox.h"
#include "platform/Clock.h"

#include <QDebug>

#include <algorithm>
#include <mutex>

std::atomic<int> FirmwareCommand{0};

namespace {

// Report reads wait in short slices, so that a stop or a removed device ends a long wait soon.
constexpr int kReadSliceMs = 50;
// Report byte 9 is frame byte 8: the command a firmware answer repeats.
constexpr std::size_t kReportCommandByte = 9;
// Message codes: the prompting caption (Chinese, English), and boxes that close by themselves.
constexpr int kPromptCodeChinese = -2;
constexpr int kPromptCodeEnglish = -3;
constexpr int kNoticeCode = 2000;
constexpr int kWarningNoticeCode = 2001;

}  // namespace

void FillHandshakeReport(HidReport& report) {
    report[0] = 0;
    for (std::size_t i = 1; i < report.size(); ++i) report[i] = (i % 2) ? 0x43 : 0x11;
}

CFirmwareTransfer::CFirmwareTransfer(CKTVCommand& engine, CUpgradeProgress& progress,
                                     Services services, const LinkTiming& timing)
    : m_engine(engine),
      m_progress(progress),
      m_services(std::move(services)),
      m_timing(timing),
      m_frames(engine),
      m_reply(progress, m_frames) {
    m_reply.Install(engine);
}

CFirmwareTransfer::~CFirmwareTransfer() = default;

void CFirmwareTransfer::SetView(platform::WindowRef view) {
    std::lock_guard lock(m_viewMutex);
    m_view = std::move(view);
}

void CFirmwareTransfer::SetViewHooks(ViewHooks hooks) {
    m_hooks = std::move(hooks);
    m_frames.SetProgressWindowRangeHook(m_hooks.setProgressWindowRange);
    m_reply.SetProgressWindowBarHook(m_hooks.setProgressWindowPos);
}

// ---- image ------------------------------------------------------------------------------------

int CFirmwareTransfer::ReadFirmwareImage() {
    const auto showFileError = [] {
        platform::AfxMessageBox(FirmwareText(UpdateFileError), platform::MB_OK,
                                ChineseUi ? kPromptCodeChinese : kPromptCodeEnglish);
    };
    CFirmwareImage image;
    image.ReadFile(FirmwareFileName.get());
    if (image.status() == CFirmwareImage::Status::CannotOpen) {
        m_frames.Clear();
        m_blockTotal = 0;
        showFileError();
        FirmwareFileName = QString();
        return 0;
    }
    ClearDeviceStatusBytes();
    FirmwareDone = 0;
    m_failed = false;
    m_engine.SetDataPhase(0);
    // A refused image leaves nothing to send, not even the handshake.
    m_frames.Load(image);
    m_blockTotal = image.BlockTotal();
    if (!image.ok()) {
        showFileError();
        return 0;
    }
    if (m_hooks.setTransferBarRange) m_hooks.setTransferBarRange(image.BlockCount());
    return 1;
}

// ---- shared by both cycles --------------------------------------------------------------------

void CFirmwareTransfer::RunCycle(int linkType) {
    if (FirmwareDone) return;
    if (m_failed) {
        Pause(m_timing.transportDownPauseMs);
        return;
    }
    if (linkType == 1)
        RunUsbFirmwareCycle();
    else if (linkType == 2)
        RunNetFirmwareCycle();
}

CIoWorker::FirmwareCycle CFirmwareTransfer::WorkerCycle() {
    return [this](CIoWorker& worker, int linkType) {
        m_worker = &worker;
        RunCycle(linkType);
        m_worker = nullptr;
    };
}

bool CFirmwareTransfer::FillQueue() {
    if (m_engine.GetCount() == 0) m_frames.NextFirmwareFrame();
    if (m_engine.GetCount() != 0) return true;
    Pause(m_timing.firmwareIdlePauseMs);
    return false;
}

bool CFirmwareTransfer::TakeHead(HeadCopy& head) {
    std::lock_guard lock(QueueLock());
    CSendData* item = m_engine.GetHead();
    if (item == nullptr) return false;
    // The frame is copied, so it can go out (the handshake burst lasts seconds) without the
    // queue lock held: the user-interface thread may clear the queue to abort meanwhile.
    item->Rewind();
    head.item = item;
    head.code = item->GetCommandCode();
    head.attempts = item->GetAttempts() + 1;
    item->SetAttempts(head.attempts);
    head.frame.assign(item->Frame().begin(), item->Frame().end());
    return true;
}

int CFirmwareTransfer::CountAttempt(const HeadCopy& head) {
    std::lock_guard lock(QueueLock());
    CSendData* item = m_engine.GetHead();
    if (item != head.item || item == nullptr || item->GetCommandCode() != head.code)
        return head.attempts;
    item->SetAttempts(item->GetAttempts() + 1);
    return item->GetAttempts();
}

void CFirmwareTransfer::PopHeadIf(const HeadCopy& head) {
    std::lock_guard lock(QueueLock());
    const CSendData* item = m_engine.GetHead();
    if (item != nullptr && item == head.item && item->GetCommandCode() == head.code)
        m_engine.PopHead();
}

bool CFirmwareTransfer::TakeResendMark() {
    std::lock_guard lock(QueueLock());
    CSendData* item = m_engine.GetHead();
    if (item == nullptr || !item->IsResend()) return false;
    item->SetResend(0);  // acted on
    return true;
}

void CFirmwareTransfer::ReportLinkFailed(bool suspend) {
    // One failure, one report: the update sends nothing more until the next image is read.
    if (m_failed.exchange(true)) return;
    if (m_worker != nullptr) {
        if (suspend) m_worker->SetEvent(CIoWorker::SuspendEvent);
        m_worker->PostLinkFailed(0);
        return;
    }
    if (suspend && m_services.suspendWorker) m_services.suspendWorker();
    if (m_services.postLinkFailed) {
        m_services.postLinkFailed();
        return;
    }
    platform::WindowRef view;
    {
        std::lock_guard lock(m_viewMutex);
        view = m_view;
    }
    view.postMessage(WM_LINK_FAILED, 0, 0);
}

void CFirmwareTransfer::Tip(const FirmwareTextPair& text) {
    m_progress.SetTip(FirmwareText(text));
}

bool CFirmwareTransfer::Pause(int ms) {
    if (m_worker != nullptr) return m_worker->Pause(ms);
    if (m_services.pause) return m_services.pause(ms);
    platform::Clock::sleepMs(ms);
    return false;
}

bool CFirmwareTransfer::Leaving() const {
    if (m_worker != nullptr) return m_worker->Leaving();
    // A set stop flag is a stop too: the network calls it ended must not be taken for failures.
    if (m_services.stop != nullptr && m_services.stop->load()) return true;
    return m_services.leaving && m_services.leaving();
}

const std::atomic<bool>* CFirmwareTransfer::StopFlag() const {
    if (m_worker != nullptr) return m_worker->StopFlag();
    return m_services.stop;
}

double CFirmwareTransfer::Now() const {
    return m_services.clockMs ? m_services.clockMs() : platform::Clock::nowMs();
}

// ---- USB --------------------------------------------------------------------------------------

void CFirmwareTransfer::RunUsbFirmwareCycle() {
    m_cycleStart = Now();
    if (UsbWriteFirmwareRequest() == 1) UsbReadFirmwareReply();
}

int CFirmwareTransfer::UsbWriteFirmwareRequest() {
    platform::HidDevice* const hid = m_services.hid;
    if (hid == nullptr || !hid->isOpen() || !TransferEnabled) {
        // Nothing can go out; the worker comes back after a pause rather than spinning.
        Pause(m_timing.firmwareIdlePauseMs);
        return 0;
    }
    if (!FillQueue()) return 0;
    HeadCopy head;
    if (!TakeHead(head)) return 0;
    FirmwareCommand = head.code;
    const int limit = head.code == CFirmwareFrames::IAP_DSP_REQUEST_INFO
                          ? m_timing.firmwareEraseAttempts
                          : m_timing.firmwareUsbAttempts;
    if (head.attempts > limit) {
        ReportLinkFailed(false);
        return 0;
    }
    if (head.code == CFirmwareFrames::HandshakeCode) return UsbHandshake(head);

    CSendData chunks;
    chunks.SetData(head.frame);
    while (chunks.NextChunk(m_outputReport)) {
        // The result is not examined: a lost write shows up as a missing answer.
        hid->write(m_outputReport);
        if (!TransferEnabled || Leaving()) return 0;
    }
    return 1;
}

int CFirmwareTransfer::UsbHandshake(const HeadCopy& head) {
    platform::HidDevice* const hid = m_services.hid;
    FillHandshakeReport(m_outputReport);
    // The bootloader listens for this pattern; nothing answers it.
    for (;;) {
        hid->write(m_outputReport);
        if (Pause(m_timing.firmwareHandshakePauseMs)) return 0;
        Tip(TipConnectedUsb);
        if (SinceCycleStartMs() > m_timing.firmwareUsbHandshakeSeconds * 1000.0) {
            PopHeadIf(head);
            return 0;
        }
        if (!TransferEnabled || Leaving()) return 0;
    }
}

CFirmwareTransfer::ReadOutcome CFirmwareTransfer::ReadUsbReport(int waitMs) {
    platform::HidDevice* const hid = m_services.hid;
    if (hid == nullptr) return ReadOutcome::Failed;
    int left = std::max(waitMs, 0);
    while (left > 0) {
        if (!TransferEnabled || Leaving()) return ReadOutcome::Cancelled;
        const int slice = std::min(left, kReadSliceMs);
        const platform::HidResult result = hid->read(m_inputReport, slice);
        if (result == platform::HidResult::Ok) return ReadOutcome::Report;
        if (result != platform::HidResult::TimedOut) return ReadOutcome::Failed;
        left -= slice;
    }
    return ReadOutcome::TimedOut;
}

int CFirmwareTransfer::UsbReadFirmwareReply() {
    const int code = FirmwareCommand.load();
    const bool apply = code == CFirmwareFrames::HEXApply;
    const int seconds = m_timing.FirmwareUsbWaitSeconds(code);
    const double limitMs = seconds * 1000.0;
    // HEXApply restarts the processor, which may not answer: one slice is all it gets.
    const int waitMs = apply ? m_timing.firmwareUsbSliceMs : seconds * m_timing.firmwareUsbSliceMs;
    bool done = false;
    while (!done) {
        if (!TransferEnabled) return 0;
        if (code == CFirmwareFrames::IAP_DSP_REQUEST_INFO) Tip(TipErasing);
        switch (ReadUsbReport(waitMs)) {
            case ReadOutcome::Report: {
                if (UpdatePaused) return 1;
                int completed = 0;
                // Only answers to the command on the wire count.
                if (m_inputReport[kReportCommandByte] == code)
                    completed =
                        m_engine.ReceiveUsbReport(m_inputReport, static_cast<int>(HidReportSize));
                if (completed) {
                    if (!apply) return 1;
                    done = true;
                    break;
                }
                if (TakeResendMark()) {
                    // The processor could not take the frame: the erase is tried again on the
                    // next cycle, anything else ends the update.
                    if (code == CFirmwareFrames::IAP_DSP_REQUEST_INFO) return 0;
                    ReportLinkFailed(true);
                    return 0;
                }
                if (SinceCycleStartMs() > limitMs) {
                    Pause(m_timing.failurePauseMs);
                    if (TransferEnabled) ReportLinkFailed(true);
                    return 0;
                }
                break;
            }
            case ReadOutcome::TimedOut:
                if (apply) {
                    done = true;
                    break;
                }
                if (!TransferEnabled) return 0;
                TransferEnabled = 0;
                ReportLinkFailed(true);
                done = true;
                break;
            case ReadOutcome::Cancelled:
                // A device that goes away while HEXApply waits is the processor restarting
                // (its removal clears TransferEnabled): it is opened again below.
                if (!apply || Leaving()) return 1;
                done = true;
                break;
            case ReadOutcome::Failed:
                if (apply) {
                    done = true;
                    break;
                }
                ReportLinkFailed(true);
                return 0;
        }
    }
    if (apply) {
        // The processor restarts into its bootloader and comes back as a new device.
        if (Pause(m_timing.firmwareApplyRestartMs)) return 1;
        const int reopened = m_services.reopenUsb ? m_services.reopenUsb() : 0;
        if (reopened)
            TransferEnabled = 1;
        else
            ReportLinkFailed(true);
    }
    return 1;
}

// ---- view handlers ----------------------------------------------------------------------------

void CFirmwareTransfer::OnFirmwareUpdated(platform::LPARAM lParam) {
    if (lParam != CFirmwareFrames::HEXEnd) return;
    if (m_hooks.stopIoWorker) m_hooks.stopIoWorker();
    FirmwareMode = 0;
    if (m_hooks.closeLink) m_hooks.closeLink();
    platform::AfxMessageBox(FirmwareText(UpdateDone), platform::MB_OK, kNoticeCode);
}

void CFirmwareTransfer::OnFirmwareFailed() {
    if (m_hooks.showLinkLostMessage) m_hooks.showLinkLostMessage();
    platform::AfxMessageBox(FirmwareText(UpdateFailed), platform::MB_OK, kWarningNoticeCode);
}

void CFirmwareTransfer::OnTransferIdle() {
    TransferBusy = 0;
}
