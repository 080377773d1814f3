#pragma once
// The bulk transfer sequences of the main view: whole presets moving between the program and the
// processor as fixed runs of frames. The view owns one of these and delegates to it:
//
//   QueueSystemReads          the handshake and version read after connecting (mode 0), the
//                             memory names and system units once the version is accepted (1)
//   ReadPresetFromDevice      the current preset (slot 0) or a memory (1-6) into the editor
//   ReadAllMemoriesFromDevice the six memories, before they are saved to a file
//   WritePresetToDevice       the editor's preset into the current preset or a memory
//   WriteAllMemoriesToDevice  the current preset and the six memories of a loaded file
//   SendMusicInputBlock,      one channel's whole block, the channel switched off on the
//   SendOutputBlock(Unlocked) processor while its block changes
//   SendBlocks                several such blocks, each in its own sequence
//   MuteOutputOnDevice        an output switched off on the processor only
//
// Each sequence is queued in one piece under QueueLock() (held here; the lock is recursive, so a
// caller that already holds it, as the connect code does, loses nothing), so the I/O worker sends
// it contiguously and never slips a change-scan frame into it.
//
// Progress: the items of a sequence that report progress are bulk items stamped with the
// progress counter, which then increments; position 0 reports nothing. The last item of a read
// sequence carries the read-end mark, of a write sequence the write-end mark: when it is
// answered the reply hook moves the progress window's bar to its position and tells the view
// that the transfer is over (WM_TRANSFER_IDLE), which clears TransferBusy and lets the window
// hide. A sequence ends by giving the bar its range, setting TransferBusy and showing the window
// (ProgressWindow, link/TransferProgress.h).
//
// Every operation runs on the user-interface thread. The sequences that need the processor queue
// nothing while the view's connected flag is 0; the reads (and writes to a memory) then tell the
// user that the link is lost.
#include "link/SendDataQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CKTV_Data;
class CViewQueueOps;

class CBulkTransfer {
public:
    struct Hooks {
        // The view's own transfer progress bar: range 0..upper, position 0.
        std::function<void(int upper)> resetViewProgress;
        // Asks the user for the file the six memories are to be saved to; false when cancelled.
        std::function<bool()> chooseAllPresetsFile;
    };

    // `connected` is the view's flag that a link is open; `ops` its small queueing operations
    // (the master-mute bracket); `data` the preset data set whose channels are sent.
    CBulkTransfer(CViewQueueOps& ops, CKTV_Data& data, const std::atomic<int>& connected,
                  Hooks hooks);

    // The progress counter: the position the next numbered item gets. The connect code sets it
    // to 0; the start-up reads continue it from one sequence to the next.
    int GetProgressCounter() const { return m_progressCounter; }
    void SetProgressCounter(int counter) { m_progressCounter = counter; }

    // Mode 0: the handshake read (HandshakePending set) and the version read, not numbered.
    // Mode 1: the six memory names, then the current preset's name, the current slot and system
    // units 2, 5 and 6, all numbered. Queued whether or not the view is connected.
    void QueueSystemReads(int mode);

    // Reads slot 0 (the current preset: the counter continues, whole blocks) or memory 1-6 (the
    // counter restarts, inside the master-mute bracket, answered into the current image, followed
    // by the name write) into CurrentImage. DeviceOnline is cleared (also when not connected):
    // nothing is marked while the data is replaced; the outputs' reply sets it again. The
    // current preset's read-back of a way back runs without the progress window (progressWindow
    // false); a memory's always shows it.
    void ReadPresetFromDevice(int slot, bool progressWindow = true);
    // Asks for the file first; queues the 72 block reads of memories 1-6. 1 when queued, 0 when
    // not connected (the link-lost message is shown) or the file choice was cancelled.
    int ReadAllMemoriesFromDevice();

    // Writes the current image to slot 0-6 between the two slot marks of system unit 97. full:
    // every channel is written into the image first, the blocks carry the editor's values (a
    // band's frequency run under way at the frequency the user set, not its step) and the current
    // name and slot follow the slot's name; otherwise the sequence is bracketed by the master
    // mute.
    void WritePresetToDevice(int slot, int full);
    // The current preset, then memories 1-6 each between its slot marks, then system units 2
    // and 5 with the master byte as it was.
    void WriteAllMemoriesToDevice();

    // Music input 0-3 / output 0-7: its main unit with the channel off, its whole block from the
    // image, its main unit with the on value back. The input's sequence is bracketed by the
    // master mute.
    void SendMusicInputBlock(int input);
    void SendOutputBlock(int output);
    // The output's sequence for a caller that holds QueueLock() (taken here as well).
    void SendOutputBlockUnlocked(int output);
    // Each (block type, channel) of the list whole, as above: music inputs and outputs.
    void SendBlocks(const std::vector<std::pair<int, int>>& blocks);
    // Queues output 0-7's main unit with the channel off and puts the on value back in the object
    // only: the processor's output stays off until its next main-unit write.
    void MuteOutputOnDevice(int output);

    // The progress window's bar: range 0 to the counter, position 0.
    void ResetTransferProgress();

    // A store to a memory is kept as it went out until another sequence is queued or the link
    // closes. The I/O worker bridged a drop while a transfer ran: a store still under way (its
    // first pass or one sent again) is marked cut, since a processor that restarted meanwhile
    // lost what the store had written before the drop, and the worker sends again only what the
    // drop cut.
    void NoteDropBridged();
    // A store marked cut, its pass ended, goes out again whole to the same memory: its slot
    // marks, its name and every block, as they went the first time (the current preset's units
    // are left to the read-back that follows). It is a transfer as the first pass was, with its
    // progress window and its end (WM_TRANSFER_IDLE after writing), so a drop bridged inside it
    // marks it cut again. Returns the memory (0 when there was none to send).
    int WriteCutStoreAgain();
    // The link closed: a store it cut is told of, never sent again over another link.
    void NoteLinkClosed() { m_store.reset(); }

    // "Connection failure!" (the Chinese text names the cable or the Wi-Fi by LinkType; nothing
    // without a link type), closing by itself after 2 s.
    static void ShowLinkLostMessage();
    // The same for a link of the given type (1 USB, 2 network) that has been closed already.
    static void ShowLinkLostMessage(int linkType);
    // The USB text, whatever the link type, unless a firmware update is under way.
    static void ShowUsbLinkLostMessage();

private:
    bool Connected() const { return m_connected.load() != 0; }
    void Queue(std::unique_ptr<CSendData> item);
    // Stamps the item with the counter (bulk), queues it and returns it; advances the counter
    // unless `last` is set.
    CSendData* Numbered(std::unique_ptr<CSendData> item, bool last = false);
    CSendData* WriteSlotMark(int writing, int slot);
    void CommonEnd(bool viewBar);
    void ShowProgress(int ownerMode);
    // The frame of a queued item joins the store being kept, with its progress position and
    // whether it ends the store's write.
    void KeepForStore(const CSendData* item, bool writeEnd = false);

    CViewQueueOps& m_ops;
    CKTV_Data& m_data;
    const std::atomic<int>& m_connected;
    Hooks m_hooks;
    int m_progressCounter = 0;

    struct KeptFrame {
        std::vector<std::uint8_t> frame;
        int progressPos = 0;
        bool writeEnd = false;
    };
    struct KeptStore {
        int memory = 0;
        std::vector<KeptFrame> frames;
        bool cut = false;
    };
    std::optional<KeptStore> m_store;
};
