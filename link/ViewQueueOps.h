#pragma once
// The main view's small queueing operations: system commands, the speaker-position sequence,
// the name-and-select pair, the master-mute bracket around bulk sequences, and the requests
// that let the change scan send system units 5 and 2.
//
// SendSystemCommand is the one door for every system write of the view, its panels and dialogs
// (through the view's hooks) and its bulk transfers: system units 2, 5, 6 and 7 leave through
// nothing else, so the edit ledger sees each of the user's as it is made: a write the ledger
// never saw would be undone by the next way back's weighing (or dropped with the frames a
// bridged drop clears). The processor's answers to system reads land in its own copy and reach
// the window's records through the view, which keeps a unit whose write is still owed here
// (SystemWriteOwed).
//
// The view owns one of these and delegates to it; what belongs to the view's own windows and
// data objects comes in through the hooks. Operations that need the processor queue nothing
// while the view's connected flag is 0. Every operation runs on the user-interface thread.
#include "link/SendDataQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CEditLedger;

class CViewQueueOps {
public:
    // Who makes a system write, and so what the ledger makes of it.
    enum class Writer {
        // The user's change (a control, a dialog, a file): the ledger takes in the fields it
        // changed; while a way back waits for the processor's version a unit the weighing covers
        // is not sent (the weighing sends it when the processor lacks it).
        User,
        // The user's change inside a bulk sequence (a store, a loaded file): taken in, and queued
        // with its sequence whatever the way back does, so the sequence stays whole.
        Sequence,
        // The view's own: the settling after a settings read or a weighing, the master-mute
        // bracket, what a weighing sends of what the ledger already holds. The ledger is not
        // told, and nothing is queued while no link is open.
        View,
    };
    // How the write leaves: queued now, or as a request to the change scan (units 5 and 2).
    enum class Via { Queue, ChangeScan };

    struct Hooks {
        // Gives output `output` the crossover of its speaker position (the output's data object,
        // with its entry of the speaker-type table).
        std::function<void(int output)> applySpeakerType;
        // Writes output `output`'s crossover unit, at its final frequencies, into the image and
        // returns its write frame; the change scan has nothing of it left to send.
        std::function<std::unique_ptr<CSendData>(int output)> crossoverUnitFrame;
        // Switches the progress window to its long-operation mode and shows it.
        std::function<void()> showLongOperation;
    };

    // `connected` is the view's flag that a link is open; `ledger` the view's edit ledger (none:
    // nobody keeps the user's changes, as in the link's own tests).
    CViewQueueOps(CSendDataQueue& queue, const std::atomic<int>& connected, Hooks hooks,
                  CEditLedger* ledger = nullptr);

    // The door: the system write of `command` for slot `argument`. The ledger takes in what it
    // changed (per `writer`, whether connected or not); then, while connected (whoever writes)
    // and unless it waits for the weighing, it is queued (or, `via` the change scan, requested).
    // The network module's factory reset (65) is marked long-wait, makes the transfer busy and
    // shows the progress window in its long-operation mode.
    void SendSystemCommand(int command, int argument, Writer writer = Writer::User,
                           Via via = Via::Queue);

    // Mode 0: applies output `output`'s speaker type; while connected then queues, inside the
    // master-mute bracket, system units 6 and 7 and that output's crossover unit. Mode 1, while
    // connected: the same with the crossover units of outputs 0-7. Other modes do nothing. Units
    // 6 and 7 are the user's change (the ledger takes them in, linked or not); while a way back
    // waits for the weighing nothing is queued: the weighing sends unit 6 and the crossover's
    // block when the processor lacks them.
    void SendSpeakerTypes(int output, int mode);

    // System units 6 and 7 (the speaker positions of outputs 1-8 and 9-12) through the door,
    // one after the other under one hold of QueueLock(): nothing comes between them.
    void SendSpeakerUnits(Writer writer = Writer::User);

    // A write of the current preset while connected: output or input `channel`'s whole block
    // (`blockType`) as the editor's image holds it, or a unit's frame the caller built. The
    // user's edit is in the editor's image already, where the ledger finds it.
    void SendBlock(int blockType, int channel);
    void SendPresetFrame(std::unique_ptr<CSendData> frame);
    // A frame of a bulk sequence (a store, a recall, a file to the processor, a read-back), queued
    // as its sequence asks, linked or not.
    void SendSequenceFrame(std::unique_ptr<CSendData> frame);

    // While connected: queues the name write of `slot`, clears the current-slot byte and queues
    // the select command (52) that carries it.
    void SendPresetNameAndSelect(int slot);

    // The master-mute bracket around a bulk sequence; the caller holds QueueLock(). Begin (0)
    // saves the master on byte of system unit 5 and mutes; end (1) restores it. Both queue the
    // unit-5 write. Brackets may nest: only the outermost pair saves and restores, so an inner
    // pair never leaves the master muted.
    void BracketBulkSend(int end);
    // Ends the bracket as BracketBulkSend(1) does (the master byte comes back at the outermost
    // end) but queues nothing: for a sequence that sends unit 5 itself further on.
    void EndBracketUnsent();

    // Asks the change scan to send system unit 5 (or 2), through the door as the user's change:
    // pending while `on` is set and the view is connected, otherwise the pending request is
    // cleared.
    void RequestSystemUnit5(int on);
    void RequestSystemUnit2(int on);
    // Whether a write of system unit `command` is owed to the processor: it waits in the queue,
    // is on the wire, or is pending for the change scan (units 5 and 2).
    bool SystemWriteOwed(int command) const;

private:
    bool Connected() const { return m_connected.load() != 0; }
    // Whether a write of the user's must wait for the way back's weighing.
    bool WaitsForWeighing(int command) const;

    CSendDataQueue& m_queue;
    const std::atomic<int>& m_connected;
    Hooks m_hooks;
    CEditLedger* m_ledger = nullptr;
    std::uint8_t m_savedMasterOn = 0;
    int m_bracketDepth = 0;
};
