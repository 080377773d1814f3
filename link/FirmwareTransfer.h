#pragma once
// The firmware update: reading the image, the firmware cycle that the I/O worker runs instead of
// its normal cycle while FirmwareMode is set, and the view's handlers of the update's messages.
//
// The cycle sends one firmware frame (CFirmwareFrames builds them as the queue empties) and
// waits for its answer; each command has its own wait (LinkTiming::firmwareWaits):
//
//  - USB: the frame goes out as 65-byte reports; reports whose command byte (report byte 9) is
//    the command on the wire go to the engine until one completes a frame. The handshake is a
//    burst of 43 11 reports, one every 5 ms for 1 s, with no answer. After HEXApply (0x36) the
//    processor restarts into its bootloader: the cycle waits 5 s and opens the device again.
//  - Network: the frame goes out in 65-byte blocks (a 0 byte, then up to 64 frame bytes, zero
//    padded), the handshake as a 4 s burst of them; the answer is read in pieces of up to 16
//    bytes. HEXEnd (0x39) ends the update as soon as it is sent: nothing is read for it.
//
// A frame is sent at most twice (the erase, 0x3A, four times over USB); the processor's resend
// request sends the erase again and ends the update for any other command; no answer in time ends
// it. An update that ends with a failure posts WM_LINK_FAILED (0, 0) once and sends nothing more
// until the next image is read; over USB a missing or refused answer, a lost device and a device
// that does not come back after HEXApply also suspend the worker.
//
// The I/O worker runs the cycle through WorkerCycle (its firmware-cycle hook) and lends it its
// own services for the call: the worker's Pause and Leaving, its suspend event and its lost-link
// report. RunCycle runs a cycle on the services given at construction (tests).
//
// Threads: ReadFirmwareImage and the view handlers belong to the user-interface thread; the
// cycle members run on the I/O worker. The reply hook (CFirmwareReply) is installed in the engine
// for as long as this object lives; it also drives the progress window during bulk transfers.
#include "link/FirmwareFrames.h"
#include "link/FirmwareImage.h"
#include "link/FirmwareReply.h"
#include "link/FirmwareTexts.h"
#include "link/IoWorker.h"
#include "link/KTVCommand.h"
#include "link/LinkTiming.h"
#include "link/UpgradeProgress.h"
#include "platform/HidDevice.h"
#include "platform/Window.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CNet_Socket;

// The code of the firmware frame last taken from the queue by a firmware writer; it stays after
// the update. The view's device-removal handling reads it.
extern std::atomic<int> FirmwareCommand;

// The handshake burst's report: report id 0, then 43 11 pairs in bytes 1 to 64.
void FillHandshakeReport(HidReport& report);

class CFirmwareTransfer {
public:
    struct Services {
        platform::HidDevice* hid = nullptr;  // the USB transport (the view's device)
        CNet_Socket* net = nullptr;          // the network transport
        // Forgets the device path and opens the device again (the view's ForgetDevicePath and
        // ReopenUsb); 1 when it is open again, and transfers may then run again. Without it the
        // reopen after HEXApply fails.
        std::function<int()> reopenUsb;

        // What the cycle needs of the worker that runs it. Defaults: nothing to suspend, the
        // failure posted to the view, a plain sleep, never leaving, the scaled clock.
        std::function<void()> suspendWorker;   // sets the worker's suspend event
        std::function<void()> postLinkFailed;  // WM_LINK_FAILED (0, 0) to the view
        std::function<bool(int ms)> pause;     // true when the worker was told to leave
        std::function<bool()> leaving;
        std::function<double()> clockMs;  // the clock cycle times are measured with, in ms
        // Set when the worker is told to leave: ends a wait for the module (a send, a command's
        // reply, a reconnect's ping and connect) at once, and the cycle with it.
        const std::atomic<bool>* stop = nullptr;
    };

    // What the view does for the handlers and the image.
    struct ViewHooks {
        std::function<void()> stopIoWorker;                     // StopIoWorker (1)
        std::function<void()> closeLink;                        // close by link type
        std::function<void()> showLinkLostMessage;              // ShowLinkLostMessage
        std::function<void(int upper)> setTransferBarRange;     // the view's bar, 0 to the blocks
        std::function<void(int upper)> setProgressWindowRange;  // ProgressWindowBar
        std::function<void(int pos)> setProgressWindowPos;      // ProgressWindowBar
    };

    // Installs the reply hook in the engine.
    CFirmwareTransfer(CKTVCommand& engine, CUpgradeProgress& progress, Services services,
                      const LinkTiming& timing = LinkTiming{});
    ~CFirmwareTransfer();
    CFirmwareTransfer(const CFirmwareTransfer&) = delete;
    CFirmwareTransfer& operator=(const CFirmwareTransfer&) = delete;

    // The view: the lost-link report goes there (unless postLinkFailed is given). Hooks are set
    // before any cycle runs.
    void SetView(platform::WindowRef view);
    void SetViewHooks(ViewHooks hooks);

    // ---- Image (user-interface thread) ----

    // Reads FirmwareFileName. A file that cannot be opened or is not a firmware image shows
    // "Update file error!" and returns 0 (a file that cannot be opened also empties
    // FirmwareFileName); nothing is sent for it. Otherwise the frames start over with the
    // handshake, FirmwareDone is cleared, the view's bar gets the range 0 to the block count,
    // and 1 is returned.
    int ReadFirmwareImage();
    // The block count + 6 of the image read last (0 after a refused one): the update dialog's
    // bar range.
    int GetFirmwareBlockTotal() const { return m_blockTotal.load(); }

    CFirmwareFrames& Frames() { return m_frames; }
    CFirmwareReply& Reply() { return m_reply; }
    CUpgradeProgress& Progress() { return m_progress; }

    // ---- Firmware cycle (I/O worker) ----

    // One cycle for link type 1 (USB) or 2 (network); nothing once FirmwareDone is set, and
    // only a pause after a failure was reported.
    void RunCycle(int linkType);
    // The worker's firmware-cycle hook: RunCycle with the worker's pause, leaving, suspend event
    // and lost-link report. The transfer must outlive the worker that holds the hook.
    CIoWorker::FirmwareCycle WorkerCycle();

    void RunUsbFirmwareCycle();
    // 1 when a frame went out and its answer must be read.
    int UsbWriteFirmwareRequest();
    int UsbReadFirmwareReply();

    void RunNetFirmwareCycle();
    int NetSendFirmwareRequest();
    int NetReceiveFirmwareReply();

    // 1 after this update reported a failure.
    int HasFailed() const { return m_failed.load() ? 1 : 0; }

    // ---- View handlers (user-interface thread) ----

    // WM_FIRMWARE_UPDATED: for lParam 0x39 stops the worker, clears FirmwareMode, closes the link
    // and shows "Update successfully" (closing by itself after 2 s).
    void OnFirmwareUpdated(platform::LPARAM lParam);
    // WM_FIRMWARE_FAILED: the lost-link message, then "The firmware update failed".
    void OnFirmwareFailed();
    // WM_TRANSFER_IDLE: TransferBusy := 0.
    void OnTransferIdle();

private:
    // The head as the writer sends it, copied under the queue lock.
    struct HeadCopy {
        const CSendData* item = nullptr;
        int code = 0;
        int attempts = 0;
        std::vector<std::uint8_t> frame;
    };
    enum class ReadOutcome { Report, TimedOut, Cancelled, Failed };

    bool TakeHead(HeadCopy& head);
    // Removes the head when it is still this item.
    void PopHeadIf(const HeadCopy& head);
    // Marks the head as sent once more and returns its attempts.
    int CountAttempt(const HeadCopy& head);
    bool TakeResendMark();
    bool FillQueue();
    int UsbHandshake(const HeadCopy& head);
    ReadOutcome ReadUsbReport(int waitMs);
    int NetHandshake(const HeadCopy& head);
    bool NetSendBlock(const std::uint8_t* bytes, std::size_t count);
    bool NetReachable() const;
    void ReportLinkFailed(bool suspend);
    void Tip(const FirmwareTextPair& text);
    bool Pause(int ms);
    bool Leaving() const;
    // The worker's stop flag, handed to every send, receive and reconnect of the network cycle.
    const std::atomic<bool>* StopFlag() const;
    double Now() const;
    double SinceCycleStartMs() const { return Now() - m_cycleStart; }

    CKTVCommand& m_engine;
    CUpgradeProgress& m_progress;
    const Services m_services;
    const LinkTiming m_timing;
    CFirmwareFrames m_frames;
    CFirmwareReply m_reply;
    ViewHooks m_hooks;

    mutable std::mutex m_viewMutex;
    platform::WindowRef m_view;

    std::atomic<bool> m_failed{false};
    std::atomic<int> m_blockTotal{0};
    double m_cycleStart = 0;        // worker thread only
    CIoWorker* m_worker = nullptr;  // the worker running the current cycle (worker thread only)
    HidReport m_outputReport{};
    HidReport m_inputReport{};
};
