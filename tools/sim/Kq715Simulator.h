#pragma once
// The simulated KQ715 processor: the other side of the program's device link, for tests and for
// trying the program without hardware. It answers every request frame the program sends the way
// the processor does: writes are stored and acknowledged (0x51), reads are answered with a data
// reply (0x53) that repeats the request's slot, block type, channel and unit, and whatever it
// cannot take is asked for again (0x52). It also takes a firmware update (HEXApply puts it into
// its bootloader, HEXEnd starts the new program) and shows the faults of SimFaultPlan on demand.
//
// The simulator knows nothing of transports: SimHidLink and SimTcpServer hand it the requests
// they reassemble and deliver its replies. All members are safe to call from any thread.
//
// A reply the held-reply fault keeps back carries a hold key (SimResponse::holdKey); the
// transport sends it once isReleased(key). Whoever set the fault (a test) lets every reply held
// so far go with releaseHeld, and must do so before it stops the transport's peer, or that peer
// waits on the reply for as long as its own time-out. The transports learn of a release through
// their release listeners, which releaseHeld calls on the releasing thread.
#include "tools/sim/SimDeviceState.h"
#include "tools/sim/SimFaultPlan.h"
#include "tools/sim/SimFrameReader.h"
#include "tools/sim/SimReply.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// One request and the reply command it got (none when the processor stayed silent).
struct SimExchange {
    SimRequest request;
    std::optional<std::uint8_t> reply;
    std::size_t replyPayload = 0;
    std::vector<SimFault> faults;
};

class Kq715Simulator {
public:
    // The version text of a processor the program accepts, and the one the wrong-version fault
    // reports (another major version).
    static constexpr const char* DefaultVersionText = "MDVQ-EV1.00";
    static constexpr const char* DefaultWrongVersionText = "MDVQ-EV2.00";
    // Bytes of the version reply.
    static constexpr std::size_t VersionReplySize = 11;
    // Requests kept for history().
    static constexpr std::size_t HistorySize = 256;

    Kq715Simulator();

    // Carries out one request and says how to answer it.
    SimResponse handle(const SimRequest& request);

    SimDeviceState state() const;
    void setState(const SimDeviceState& state);
    // Runs f on the state under the simulator's lock.
    void edit(const std::function<void(SimDeviceState&)>& f);

    std::string versionText() const;
    void setVersionText(std::string text);
    void setWrongVersionText(std::string text);

    void addFault(const FaultSpec& spec);
    void clearFaults();
    void clearFault(SimFault fault);
    std::vector<FaultSpec> faults() const;

    // Starts the processor in its bootloader, as after an interrupted update: it answers the
    // handshake, but every other read with an empty data reply, so the program asks for firmware.
    void enterBootloader();
    bool inBootloader() const;

    // Lets every reply held so far leave; replies held later wait for the next release.
    void releaseHeld();
    bool isReleased(std::uint64_t holdKey) const;
    // Replies held and not yet released.
    int heldCount() const;
    // Called with the highest key released, after every release, outside the simulator's lock.
    // A listener may not add or remove listeners; once removeReleaseListener returns, the removed
    // one is not running and is never called again.
    using ReleaseListener = std::function<void(std::uint64_t releasedUpTo)>;
    int addReleaseListener(ReleaseListener listener);
    void removeReleaseListener(int id);

    // Called after every request, outside the lock.
    using Logger = std::function<void(const SimExchange&)>;
    void setLogger(Logger logger);

    int requestCount() const;
    // Requests answered with 0x52 because the processor could not take them (a bad check byte,
    // an address it does not have, a length that does not fit); the resend fault is not counted.
    int rejectedCount() const;
    // The last requests, oldest first.
    std::vector<SimExchange> history() const;

private:
    struct Answer {
        std::uint8_t reply = ReplyAcknowledge;
        std::vector<std::uint8_t> payload;
        bool restartNetModule = false;
    };

    Answer process(const SimRequest& request, bool wrongVersion);
    Answer blockRead(const SimRequest& request);
    Answer blockWrite(const SimRequest& request);
    Answer systemRead(const SimRequest& request, bool wrongVersion);
    Answer systemWrite(const SimRequest& request);
    Answer bootloaderRequest(const SimRequest& request);
    Answer firmwareCommand(const SimRequest& request);
    Answer reject();

    mutable std::mutex mutex_;
    SimDeviceState state_;
    std::string versionText_ = DefaultVersionText;
    std::string wrongVersionText_ = DefaultWrongVersionText;
    SimFaultPlan faults_;
    Logger logger_;
    int requests_ = 0;
    int rejected_ = 0;
    std::deque<SimExchange> history_;
    // The last reply built, for the previous-reply fault.
    std::vector<std::uint8_t> previousReply_;
    // Hold keys: the last one given out, and the highest released.
    std::uint64_t lastHoldKey_ = 0;
    std::uint64_t releasedUpTo_ = 0;

    std::mutex listenersMutex_;
    int nextListenerId_ = 0;
    std::vector<std::pair<int, ReleaseListener>> releaseListeners_;
};

}  // namespace sim
