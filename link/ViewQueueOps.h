#pragma once
// The main view's small queueing operations: system commands, the speaker-position sequence,
// the name-and-select pair, the master-mute bracket around bulk sequences, and the requests
// that let the change scan send system units 5 and 2.
//
// The view owns one of these and delegates to it; what belongs to the view's own windows and
// data objects comes in through the hooks. Operations that need the processor queue nothing
// while the view's connected flag is 0. Every operation runs on the user-interface thread.
#include "link/SendDataQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CViewQueueOps {
public:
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

    // `connected` is the view's flag that a link is open.
    CViewQueueOps(CSendDataQueue& queue, const std::atomic<int>& connected, Hooks hooks);

    // While connected: queues the system write of `command` for slot `argument`. The network
    // module's factory reset (65) is marked long-wait, makes the transfer busy and shows the
    // progress window in its long-operation mode.
    void SendSystemCommand(int command, int argument);

    // Mode 0: applies output `output`'s speaker type; while connected then queues, inside the
    // master-mute bracket, system units 6 and 7 and that output's crossover unit. Mode 1, while
    // connected: the same with the crossover units of outputs 0-7. Other modes do nothing.
    void SendSpeakerTypes(int output, int mode);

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

    // Asks the change scan to send system unit 5 (or 2): pending while `on` is set and the view
    // is connected, otherwise the pending request is cleared.
    void RequestSystemUnit5(int on);
    void RequestSystemUnit2(int on);

private:
    bool Connected() const { return m_connected.load() != 0; }
    void QueueSpeakerUnits();

    CSendDataQueue& m_queue;
    const std::atomic<int>& m_connected;
    Hooks m_hooks;
    std::uint8_t m_savedMasterOn = 0;
    int m_bracketDepth = 0;
};
