/*
 * Answers each request as the processor would, from a device state kept in memory, and spoils the
 * answer with the faults that tests have queued. handle() is the way in: it picks the faults that
 * act, lets process() route the request to a read, write or firmware handler, turns the handler's
 * Answer into a reply frame and records the exchange. The handlers take no lock of their own and
 * work on state_ under the mutex_ that handle() holds. The public accessors lock mutex_
 * themselves, so code already holding it must not call them. Release listeners have a separate
 * mutex.
 */
#include "tools/sim/Kq715Simulator.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

namespace sim {

namespace {

constexpr std::uint8_t CommandWrite = 0xA1;
constexpr std::uint8_t CommandRead = 0xA2;
constexpr std::uint8_t WholeBlockUnit = 0x77;
constexpr std::uint8_t HandshakeCommand = 0xCC;
constexpr std::uint8_t FirstFirmwareCommand = 0x36;
constexpr std::uint8_t LastFirmwareCommand = 0x3C;

// System commands.
enum : std::uint8_t {
    SysPresetName = 0,
    SysInputSettings = 2,
    SysStatus = 3,
    SysVersion = 4,
    SysMaster = 5,
    SysSpeakers1to8 = 6,
    SysSpeakers9to12 = 7,
    SysCurrentSlot = 52,
    SysSettings = 64,
    SysNetModuleReset = 65,
    SysFactoryReset = 96,
    SysWriteMarks = 97,
    SysRefusedValue = 98,
};

bool IsChannelBlock(int type) {
    return type == BlockMic || type == BlockEffect || type == BlockMusicInput ||
           type == BlockOutput;
}

// Firmware frames share the write command and the system block with ordinary settings; only the
// channel, both ends of the range included, tells them apart. process() must test this before
// systemWrite(), which would merely acknowledge them as unknown commands.
bool IsFirmwareFrame(const SimRequest& r) {
    return r.command == CommandWrite && r.blockType == BlockSystem &&
           r.channel >= FirstFirmwareCommand && r.channel <= LastFirmwareCommand;
}

// Copies the record out, so an answer keeps its bytes when a later write changes the state.
template <class T>
std::vector<std::uint8_t> BytesOf(const T& record) {
    const auto bytes = RecordBytes(record);
    return {bytes.begin(), bytes.end()};
}

// Copies as much of the payload as the record holds; the rest of the record stays.
template <class T>
void StoreInto(T& record, const std::vector<std::uint8_t>& payload) {
    auto bytes = RecordBytes(record);
    // The shorter length decides: three bytes sent to a longer record change its first three,
    // surplus bytes are dropped, and an empty payload changes nothing.
    std::copy_n(payload.begin(), std::min(payload.size(), bytes.size()), bytes.begin());
}

// The bytes a channel block takes on the wire: all of it, except the effect block, of which only
// the first 96 bytes travel.
std::span<std::uint8_t> WireBlock(std::span<std::uint8_t> block, int type) {
    // The size test also guards first(), which must not be asked for more bytes than the span
    // holds.
    if (type == BlockEffect && block.size() > EffectWholeBlockBytes)
        return block.first(EffectWholeBlockBytes);
    return block;
}

}  // namespace

Kq715Simulator::Kq715Simulator() : state_(SimDeviceState::Factory()) {}

SimResponse Kq715Simulator::handle(const SimRequest& request) {
    SimResponse response;
    SimExchange exchange;
    Logger logger;
    {
        // Held until the exchange is in the history, so requests from several threads are carried
        // out one after another and the counters, faults, state and history stay in step.
        std::lock_guard guard(mutex_);
        ++requests_;
        const bool isVersionRead = request.intact && request.command == CommandRead &&
                                   request.blockType == BlockSystem &&
                                   request.channel == SysVersion;
        // Tells the fault list which faults could show on this request: a wrong version needs an
        // intact version read, a changed payload length an intact read of some kind. The others
        // can act on any request, even a damaged one.
        const auto canAct = [&](SimFault fault) {
            switch (fault) {
                case SimFault::WrongVersion:
                    return isVersionRead;
                case SimFault::ShortPayload:
                case SimFault::LongPayload:
                    return request.intact && request.command == CommandRead;
                default:
                    return true;
            }
        };
        const std::vector<FaultSpec> acting = faults_.take(request, canAct);
        const auto has = [&](SimFault fault) {
            return std::any_of(acting.begin(), acting.end(),
                               [fault](const FaultSpec& s) { return s.fault == fault; });
        };
        for (const FaultSpec& s : acting) exchange.faults.push_back(s.fault);

        // With a dropped link or no reply the request is not carried out, so a write leaves the
        // state as it was. The exchange is still logged and kept in the history.
        if (has(SimFault::DropConnection)) {
            response.dropLink = true;
        } else if (!has(SimFault::NoReply)) {
            Answer answer;
            // Takes precedence over processing: the request has no effect, and it does not count
            // as rejected because reject() is not called.
            if (has(SimFault::Resend)) {
                answer.reply = ReplyResend;
            } else if (!request.intact) {
                answer = reject();
            } else {
                answer = process(request, has(SimFault::WrongVersion));
            }
            // Length faults act before the frame is built, so BuildReplyFrame() works on the
            // altered payload. Halving rounds down: five bytes become two, and one becomes none.
            // If both faults act, the payload is halved first and then lengthened with zero bytes.
            if (has(SimFault::ShortPayload) && answer.reply == ReplyData)
                answer.payload.resize(answer.payload.size() / 2);
            if (has(SimFault::LongPayload) && answer.reply == ReplyData)
                answer.payload.resize(answer.payload.size() + LongPayloadExtra);
            // The request has already been carried out here, so whatever it wrote stays written
            // although its answer is replaced.
            if (has(SimFault::AcknowledgeInstead)) answer = {};
            SimRequest named = request;  // the address the reply names
            // The modulo keeps the false slot within 0 to SimMemoryCount: the last memory is
            // answered as slot 0.
            if (has(SimFault::OtherSlot))
                named.slot = static_cast<std::uint8_t>((request.slot + 1) % (SimMemoryCount + 1));
            if (has(SimFault::OtherUnit))
                named.unit = request.unit == WholeBlockUnit ? 0 : WholeBlockUnit;
            // Comes after the slot and unit faults so that the zeros win over both. A data reply
            // keeps its address.
            if (has(SimFault::AddresslessAck) && answer.reply == ReplyAcknowledge)
                named.slot = named.blockType = named.channel = named.unit = 0;
            std::vector<std::uint8_t> frame = BuildReplyFrame(answer.reply, named, answer.payload);
            const std::vector<std::uint8_t> own = frame;
            if (has(SimFault::PreviousReply) && !previousReply_.empty()) frame = previousReply_;
            // Remembers this request's own reply rather than the one sent, and before the damage
            // below. Replies A, B, C with the fault on the last two therefore go out as A, A, B.
            // The first reply has no predecessor and goes out as itself.
            previousReply_ = own;
            if (has(SimFault::BadCheck)) frame[frame.size() - 2] ^= 0xFF;
            // Cutting comes last, so a frame of 12 bytes keeps its first 6 and loses the check
            // byte at index 10 that BadCheck may have flipped.
            if (has(SimFault::PartialReply)) frame.resize(frame.size() / 2);
            // Delays of several acting faults add up: 200 and 300 ms make 500 ms. A negative delay
            // counts as none.
            for (const FaultSpec& s : acting)
                if (s.fault == SimFault::SlowReply) response.delayMs += std::max(s.delayMs, 0);
            if (has(SimFault::DuplicateReply)) response.repeatLater = true;
            // Keys rise by one with each held reply, which lets releaseHeld() free all of them
            // with a single number.
            if (has(SimFault::HeldReply)) response.holdKey = ++lastHoldKey_;
            response.restartNetModule = answer.restartNetModule;
            // The history describes this request's own answer, after the length faults, even when
            // the previous reply was sent in its place.
            exchange.reply = answer.reply;
            exchange.replyPayload = answer.payload.size();
            response.reply = std::move(frame);
        }
        exchange.request = request;
        history_.push_back(exchange);
        if (history_.size() > HistorySize) history_.pop_front();
        // The logger is copied under the lock but called after it is freed, so it may itself call
        // accessors such as requestCount().
        logger = logger_;
    }
    if (logger) logger(exchange);
    return response;
}

Kq715Simulator::Answer Kq715Simulator::process(const SimRequest& request, bool wrongVersion) {
    // In bootloader mode every intact request goes there, reads included, so the ordinary blocks
    // and settings are out of reach until the mode changes.
    if (state_.firmware.mode == SimFirmwareState::Mode::Bootloader)
        return bootloaderRequest(request);
    if (IsFirmwareFrame(request)) return firmwareCommand(request);
    if (request.command == CommandRead) {
        if (request.blockType == BlockSystem) return systemRead(request, wrongVersion);
        if (IsChannelBlock(request.blockType)) return blockRead(request);
    } else if (request.command == CommandWrite) {
        if (request.blockType == BlockSystem) return systemWrite(request);
        if (IsChannelBlock(request.blockType)) return blockWrite(request);
    }
    return reject();
}

// A refusal looks on the wire like the Resend fault; the difference is that it raises rejected_.
Kq715Simulator::Answer Kq715Simulator::reject() {
    ++rejected_;
    return {ReplyResend, {}, false};
}

// A read always answers with the whole block from its first byte, whatever unit it names. A read
// of a memory that does not ask for the whole block (unit 0 instead of 0x77) is the recall of
// that memory: the processor loads the block into the preset it plays and plays that memory.
Kq715Simulator::Answer Kq715Simulator::blockRead(const SimRequest& request) {
    std::span<std::uint8_t> block;
    // An effect preset's slot is tried first and has only its effect block to offer. A slot that
    // names neither an effect preset nor a preset image leaves the span empty, which is refused
    // below.
    if (request.blockType == BlockEffect && state_.effectPreset(request.slot)) {
        block = RecordBytes(state_.effectPreset(request.slot)->effect);
    } else if (PresetImage* image = state_.imageForSlot(request.slot)) {
        block = ImageBlockBytes(*image, request.blockType, request.channel);
    }
    if (block.empty()) return reject();
    block = WireBlock(block, request.blockType);
    // Each such read loads only the block it names, while the slot number changes at once;
    // recalling a whole memory takes a read for each of its blocks.
    if (request.slot >= 1 && request.slot <= SimMemoryCount && request.unit != WholeBlockUnit) {
        // Both sides are cut by WireBlock() with the same type, so the effect bytes that do not
        // travel stay as they were in the preset being played.
        std::span<std::uint8_t> live = WireBlock(
            ImageBlockBytes(state_.current, request.blockType, request.channel), request.blockType);
        std::copy(block.begin(), block.end(), live.begin());
        state_.currentSlot = request.slot;
    }
    return {ReplyData, {block.begin(), block.end()}, false};
}

// Eight payload bytes write the unit the request names; a longer payload is a whole block and
// fills the block from its first byte.
Kq715Simulator::Answer Kq715Simulator::blockWrite(const SimRequest& request) {
    std::span<std::uint8_t> block;
    if (request.blockType == BlockEffect && state_.effectPreset(request.slot)) {
        block = RecordBytes(state_.effectPreset(request.slot)->effect);
    } else if (PresetImage* image = state_.imageForSlot(request.slot)) {
        block = ImageBlockBytes(*image, request.blockType, request.channel);
    }
    if (block.empty()) return reject();
    const std::vector<std::uint8_t>& payload = request.payload;
    // The length alone chooses the kind of write, and the named unit matters only here. Every
    // check comes before the copy, so a refused write changes nothing.
    if (payload.size() == UnitSize) {
        std::span<std::uint8_t> unit = UnitOf(block, request.unit);
        if (unit.empty()) return reject();
        std::copy(payload.begin(), payload.end(), unit.begin());
    } else {
        // A payload shorter than the block leaves the rest of it unchanged; one too long is
        // refused, not cut. The limit is the full block, so an effect write may exceed the 96
        // bytes a read returns.
        if (payload.empty() || payload.size() > block.size()) return reject();
        std::copy(payload.begin(), payload.end(), block.begin());
    }
    return {};
}

// Only the preset name depends on the slot; the other answers are the same whichever slot is
// named.
Kq715Simulator::Answer Kq715Simulator::systemRead(const SimRequest& request, bool wrongVersion) {
    switch (request.channel) {
        case HandshakeCommand:
            return {ReplyData, {0}, false};
        case SysPresetName: {
            const PresetImage* image = state_.imageForSlot(request.slot);
            if (!image) return reject();
            return {ReplyData, {std::begin(image->name), std::end(image->name)}, false};
        }
        case SysInputSettings:
            return {ReplyData, BytesOf(state_.unit2), false};
        case SysStatus: {
            std::vector<std::uint8_t> status(state_.status.begin(), state_.status.end());
            // The input mode is laid over a copy of the status, so the reply follows the latest
            // write of the input settings without the stored status being touched.
            status[SimStatusModeByte] = state_.unit2.inputMode;
            return {ReplyData, std::move(status), false};
        }
        case SysVersion: {
            const std::string& text = wrongVersion ? wrongVersionText_ : versionText_;
            // The reply has a fixed size: a shorter text is filled up with zeros, a longer one is
            // cut and then has no closing zero.
            std::vector<std::uint8_t> bytes(VersionReplySize, 0);
            std::copy_n(text.begin(), std::min(text.size(), bytes.size()), bytes.begin());
            return {ReplyData, std::move(bytes), false};
        }
        case SysMaster:
            return {ReplyData, BytesOf(state_.unit5), false};
        case SysSpeakers1to8:
            return {ReplyData, BytesOf(state_.unit6), false};
        case SysSpeakers9to12:
            return {ReplyData, BytesOf(state_.unit7), false};
        case SysCurrentSlot:
            return {ReplyData, {state_.currentSlot}, false};
        case SysSettings:
            return {ReplyData, {state_.settings.begin(), state_.settings.end()}, false};
        case SysWriteMarks:
            return {ReplyData, BytesOf(state_.unit97), false};
        case SysRefusedValue:
            return {ReplyData, {state_.command98.begin(), state_.command98.end()}, false};
        default:
            // Nothing to report: an empty data reply would tell the program that the processor
            // has no program, so the request is only acknowledged.
            return {};
    }
}

// Unlike blockWrite(), most cases here do not refuse a payload for its length: a short one changes
// the leading bytes, a long one is cut. Commands without a case, the status and version among
// them, are acknowledged and change nothing.
Kq715Simulator::Answer Kq715Simulator::systemWrite(const SimRequest& request) {
    const std::vector<std::uint8_t>& payload = request.payload;
    switch (request.channel) {
        case SysPresetName: {
            PresetImage* image = state_.imageForSlot(request.slot);
            if (!image) return reject();
            // Bytes beyond a short payload keep the old name: three bytes over ABCDEF leave DEF
            // standing. Replacing the whole name takes PresetNameSize bytes.
            std::copy_n(payload.begin(), std::min(payload.size(), PresetNameSize), image->name);
            return {};
        }
        case SysInputSettings:
            StoreInto(state_.unit2, payload);
            return {};
        case SysMaster:
            StoreInto(state_.unit5, payload);
            return {};
        case SysSpeakers1to8:
            StoreInto(state_.unit6, payload);
            return {};
        case SysSpeakers9to12:
            StoreInto(state_.unit7, payload);
            return {};
        case SysCurrentSlot:
            if (payload.empty()) return reject();
            state_.currentSlot = payload[0];
            return {};
        case SysSettings:
            std::copy_n(payload.begin(), std::min(payload.size(), state_.settings.size()),
                        state_.settings.begin());
            return {};
        case SysNetModuleReset:
            ++state_.netModuleResets;
            // The flag travels through handle() into the response, so the restart itself is left
            // to whoever sends the reply.
            return {ReplyAcknowledge, {}, true};
        case SysFactoryReset: {
            // The firmware and both reset counters outlive the reset. They must be taken from the
            // old state before it is overwritten; with two factory resets counted, the new state
            // starts at three.
            SimDeviceState fresh = SimDeviceState::Factory();
            fresh.firmware = std::move(state_.firmware);
            fresh.factoryResets = state_.factoryResets + 1;
            fresh.netModuleResets = state_.netModuleResets;
            state_ = std::move(fresh);
            return {};
        }
        case SysWriteMarks:
            StoreInto(state_.unit97, payload);
            return {};
        case SysRefusedValue:
            std::copy_n(payload.begin(), std::min(payload.size(), state_.command98.size()),
                        state_.command98.begin());
            return {};
        default:
            return {};
    }
}

SimDeviceState Kq715Simulator::state() const {
    std::lock_guard guard(mutex_);
    return state_;
}

void Kq715Simulator::setState(const SimDeviceState& state) {
    std::lock_guard guard(mutex_);
    state_ = state;
}

// The function runs under the lock, so reading and changing the state is one step, which state()
// followed by setState() is not. It must not call methods of the simulator that lock mutex_.
void Kq715Simulator::edit(const std::function<void(SimDeviceState&)>& f) {
    std::lock_guard guard(mutex_);
    f(state_);
}

std::string Kq715Simulator::versionText() const {
    std::lock_guard guard(mutex_);
    return versionText_;
}

void Kq715Simulator::setVersionText(std::string text) {
    std::lock_guard guard(mutex_);
    versionText_ = std::move(text);
}

void Kq715Simulator::setWrongVersionText(std::string text) {
    std::lock_guard guard(mutex_);
    wrongVersionText_ = std::move(text);
}

void Kq715Simulator::addFault(const FaultSpec& spec) {
    std::lock_guard guard(mutex_);
    faults_.add(spec);
}

void Kq715Simulator::clearFaults() {
    std::lock_guard guard(mutex_);
    faults_.clear();
}

void Kq715Simulator::clearFault(SimFault fault) {
    std::lock_guard guard(mutex_);
    faults_.clear(fault);
}

std::vector<FaultSpec> Kq715Simulator::faults() const {
    std::lock_guard guard(mutex_);
    return faults_.specs();
}

// The listeners run after mutex_ is freed, so they may call isReleased(). They run under
// listenersMutex_, so they must not add or remove listeners; a removal from another thread waits
// until the calls are over.
void Kq715Simulator::releaseHeld() {
    std::uint64_t upTo = 0;
    {
        std::lock_guard guard(mutex_);
        releasedUpTo_ = lastHoldKey_;
        upTo = releasedUpTo_;
    }
    std::lock_guard guard(listenersMutex_);
    for (const auto& [id, listener] : releaseListeners_) listener(upTo);
}

bool Kq715Simulator::isReleased(std::uint64_t holdKey) const {
    std::lock_guard guard(mutex_);
    return holdKey <= releasedUpTo_;
}

int Kq715Simulator::heldCount() const {
    std::lock_guard guard(mutex_);
    // Keys are consecutive, so the difference is the count: five given out and three released
    // leave two. It falls to zero on release, whether or not the replies have gone out yet.
    return static_cast<int>(lastHoldKey_ - releasedUpTo_);
}

int Kq715Simulator::addReleaseListener(ReleaseListener listener) {
    std::lock_guard guard(listenersMutex_);
    // Ids are counted up and not reused, so an id removed earlier cannot hit a newer listener.
    releaseListeners_.emplace_back(++nextListenerId_, std::move(listener));
    return nextListenerId_;
}

void Kq715Simulator::removeReleaseListener(int id) {
    std::lock_guard guard(listenersMutex_);
    std::erase_if(releaseListeners_, [id](const auto& entry) { return entry.first == id; });
}

// A request already past its locked part may still call the earlier logger once, through its own
// copy.
void Kq715Simulator::setLogger(Logger logger) {
    std::lock_guard guard(mutex_);
    logger_ = std::move(logger);
}

int Kq715Simulator::requestCount() const {
    std::lock_guard guard(mutex_);
    return requests_;
}

int Kq715Simulator::rejectedCount() const {
    std::lock_guard guard(mutex_);
    return rejected_;
}

// Returns a copy, oldest exchange first, holding at most the last HistorySize of them.
std::vector<SimExchange> Kq715Simulator::history() const {
    std::lock_guard guard(mutex_);
    return {history_.begin(), history_.end()};
}

}  // namespace sim
