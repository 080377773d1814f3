/*
 * Cuts a loaded firmware image into write frames and feeds them to the command engine a few at a
 * time. Load copies both parts and resets the step counters; each NextFirmwareFrame call then
 * builds a batch under the state lock and hands it to Queue after releasing it. The used counters
 * say how far each part has been cut, and the step members say which command comes next.
 */
#include "link/FirmwareFrames.h"

#include "model/DataDefine.h"
#include "model/DeviceFrame.h"

#include <algorithm>

namespace {

// Steps of the two builders.
enum : int {
    // The two sequences reuse the same numbers, for example 1 for both StepChunks and
    // StepStartData. This works because m_processorStep and m_controllerStep are separate; a step
    // of one sequence must not be stored in the other's member.
    StepStart = 0,
    StepChunks = 1,    // processor: 0x3B chunks
    StepEnd = 2,       // processor: HEXEnd next
    StepHandOver = 3,  // processor: the controller part follows
    StepDone = 4,
    StepStartData = 1,  // controller: HEXStart next
    StepData = 2,       // controller: 0x38 chunks
    StepControllerEnd = 3,
};

constexpr std::uint8_t HandshakeBytes[2] = {0x43, 0x11};

}  // namespace

CFirmwareFrames::CFirmwareFrames(CKTVCommand& engine) : m_engine(engine) {}

void CFirmwareFrames::SetProgressWindowRangeHook(RangeHook hook) {
    std::lock_guard lock(m_mutex);
    m_rangeHook = std::move(hook);
}

// Copies the parts, so the image need not outlive the call. Every counter and step is reset
// together, because a step left from an earlier image would skip its opening commands.
void CFirmwareFrames::Load(const CFirmwareImage& image) {
    std::lock_guard lock(m_mutex);
    m_processor = image.ProcessorPart();
    m_processorUsed = 0;
    m_controller = image.ControllerPart();
    m_controllerUsed = 0;
    // Computed from this image's controller part, so an image without one ends with the check
    // byte of an empty part rather than whatever an earlier image left.
    m_checkByte = image.CheckByte();
    // A refused image also has empty parts, so without a due handshake NextFirmwareFrame finds
    // nothing to build.
    m_handshakeDue = image.ok();
    m_processorStep = StepStart;
    // After a processor part the processor is already in its bootloader.
    m_controllerStep = image.HasProcessorPart() ? StepStartData : StepStart;
    m_processorChunkAddress = 0;
    // These two are atomic so that their getters can read them without taking the lock.
    m_hasProcessor = image.HasProcessorPart() ? 1 : 0;
    m_hasController = image.HasControllerPart() ? 1 : 0;
}

void CFirmwareFrames::Clear() {
    Load(CFirmwareImage{});
}

std::uint8_t CFirmwareFrames::FirmwareCheckByte() const {
    std::lock_guard lock(m_mutex);
    return m_checkByte;
}

int CFirmwareFrames::HandshakeFrameDue() const {
    std::lock_guard lock(m_mutex);
    return m_handshakeDue ? 1 : 0;
}

std::size_t CFirmwareFrames::ProcessorBytesLeft() const {
    std::lock_guard lock(m_mutex);
    // The builders advance the used counter by at most what is left, so this unsigned subtraction
    // cannot wrap.
    return m_processor.size() - m_processorUsed;
}

std::size_t CFirmwareFrames::ControllerBytesLeft() const {
    std::lock_guard lock(m_mutex);
    return m_controller.size() - m_controllerUsed;
}

std::unique_ptr<CSendData> CFirmwareFrames::MakeFirmwareItem(int code,
                                                             std::span<const std::uint8_t> payload,
                                                             int pos) {
    FrameAddress address;
    address.command = FrameCommandWrite;
    address.slot = 0;
    address.blockType = BlockSystem;
    address.channel = static_cast<std::uint8_t>(code);
    address.unit = 0;
    address.linkFlag = 0;
    // If MakeSendItem gives no item, the null pointer goes back to the caller as it is.
    std::unique_ptr<CSendData> item = MakeSendItem(AssembleFrame(address, payload));
    if (item) {
        item->SetCommandCode(code);
        item->SetProgressPos(pos);
    }
    return item;
}

// Takes one branch per call: the handshake, then the processor part until all its bytes are used,
// then the controller part. Once all three are used up the batch stays empty and Queue does
// nothing.
void CFirmwareFrames::NextFirmwareFrame() {
    const int queued = m_engine.GetCount();  // read before the state lock: see the header
    Batch batch;
    {
        std::lock_guard lock(m_mutex);
        if (m_handshakeDue) {
            // Cleared as the handshake is built, so it comes once per Load through this path.
            m_handshakeDue = false;
            batch.items.push_back(MakeHandshakeItem());
        } else if (m_processorUsed < m_processor.size()) {
            BuildProcessorLocked(batch);
        } else if (m_controllerUsed < m_controller.size()) {
            BuildControllerLocked(batch, queued);
        }
    }
    Queue(std::move(batch));
}

// Leaves m_handshakeDue alone, so a handshake that is due is still built by NextFirmwareFrame.
void CFirmwareFrames::BuildHandshakeFrame() {
    m_engine.Enqueue(MakeHandshakeItem());
}

std::unique_ptr<CSendData> CFirmwareFrames::MakeHandshakeItem() {
    std::vector<std::uint8_t> payload(HandshakePayloadSize);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = HandshakeBytes[i % 2];
    return MakeFirmwareItem(HandshakeCode, payload, 0);
}

void CFirmwareFrames::BuildProcessorFrames() {
    Batch batch;
    {
        std::lock_guard lock(m_mutex);
        // Without this check a call after the last byte would find StepChunks or later steps with
        // nothing left to cut.
        if (m_processorUsed < m_processor.size()) BuildProcessorLocked(batch);
    }
    Queue(std::move(batch));
}

void CFirmwareFrames::BuildControllerFrames() {
    const int queued = m_engine.GetCount();
    Batch batch;
    {
        std::lock_guard lock(m_mutex);
        if (m_controllerUsed < m_controller.size()) BuildControllerLocked(batch, queued);
    }
    Queue(std::move(batch));
}

void CFirmwareFrames::BuildProcessorLocked(Batch& batch) {
    // Positions start again at 0 on each call. The first call queues HEXApply,
    // IAP_DSP_REQUEST_INFO and the first chunk as 1, 2 and 3; a later chunk gets 1.
    int pos = 0;
    const std::vector<std::uint8_t> command(CommandPayloadSize, 0);
    if (m_processorStep == StepStart) {
        batch.items.push_back(MakeFirmwareItem(HEXApply, command, ++pos));
        batch.items.push_back(MakeFirmwareItem(IAP_DSP_REQUEST_INFO, command, ++pos));
        m_processorStep = StepChunks;
    }
    if (m_processorStep == StepChunks) {
        // A part of 100 bytes goes out in three calls as 44, 44 and 12 bytes at addresses 0, 44
        // and 88, the last with 32 zero bytes behind it.
        const std::size_t left = m_processor.size() - m_processorUsed;
        const std::size_t n = std::min(left, ProcessorChunkData);
        // Address, then the bytes; a short last chunk is zero padded.
        std::vector<std::uint8_t> payload(4 + ProcessorChunkData, 0);
        // Low byte first: address 300 is written as 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            payload[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(m_processorChunkAddress >> (8 * i));
        std::copy_n(m_processor.begin() + static_cast<std::ptrdiff_t>(m_processorUsed), n,
                    payload.begin() + 4);
        batch.items.push_back(MakeFirmwareItem(IAP_DSP_DATA, payload, ++pos));
        m_processorUsed += n;
        m_processorChunkAddress += static_cast<std::uint32_t>(n);
        // When controller bytes remain, HEXEnd is left to the controller builder, so the update
        // ends with a single one. The handover step builds nothing itself.
        if (left <= ProcessorChunkData)
            m_processorStep = m_controller.size() > m_controllerUsed ? StepHandOver : StepEnd;
    }
    if (m_processorStep == StepEnd) {
        // HEXEnd shares the position of the chunk before it.
        const std::uint8_t check[1] = {m_checkByte};
        batch.items.push_back(MakeFirmwareItem(HEXEnd, check, pos));
        batch.rangeUpper = pos;
        m_processorStep = StepDone;
    }
}

void CFirmwareFrames::BuildControllerLocked(Batch& batch, int queued) {
    // Positions go on from the number of requests already queued: with none waiting, a
    // controller-only image starts with HEXApply 1, HEXStart 2 and its first chunk 3.
    int pos = queued;
    if (m_controllerStep == StepStart) {
        const std::vector<std::uint8_t> command(CommandPayloadSize, 0);
        batch.items.push_back(MakeFirmwareItem(HEXApply, command, ++pos));
        m_controllerStep = StepStartData;
    }
    if (m_controllerStep == StepStartData) {
        // The image was refused unless the part holds at least these 4 bytes.
        const std::size_t n =
            std::min(CFirmwareImage::ControllerStartSize, m_controller.size() - m_controllerUsed);
        // The span points into m_controller, which stays unchanged while the caller holds the
        // lock.
        const std::span<const std::uint8_t> start(m_controller.data() + m_controllerUsed, n);
        batch.items.push_back(MakeFirmwareItem(HEXStart, start, ++pos));
        m_controllerUsed += n;
        m_controllerStep = StepData;
    }
    if (m_controllerStep == StepData) {
        // A controller part of 100 bytes leaves 96 after its start, hence two full chunks and
        // HEXEnd with the second. A part of exactly 4 bytes leaves 0 and still gets one chunk made
        // up of padding.
        const std::size_t left = m_controller.size() - m_controllerUsed;
        const std::size_t n = std::min(left, ControllerChunkData);
        std::vector<std::uint8_t> payload(ControllerChunkData, ControllerPadding);
        std::copy_n(m_controller.begin() + static_cast<std::ptrdiff_t>(m_controllerUsed), n,
                    payload.begin());
        batch.items.push_back(MakeFirmwareItem(HEXData, payload, ++pos));
        m_controllerUsed += n;
        // Only a chunk that is not the last ends the call early.
        if (left > ControllerChunkData) return;
        m_controllerStep = StepControllerEnd;
    }
    if (m_controllerStep == StepControllerEnd) {
        const std::uint8_t check[1] = {m_checkByte};
        // Queued in the same call as the last chunk. By then all bytes are used, so
        // NextFirmwareFrame would not come back here to build it.
        batch.items.push_back(MakeFirmwareItem(HEXEnd, check, pos));
        batch.rangeUpper = pos;
        m_controllerStep = StepDone;
    }
}

void CFirmwareFrames::Queue(Batch batch) {
    // Must run without m_mutex held. The items go in the order they were built, which is the order
    // the update needs.
    for (auto& item : batch.items) m_engine.Enqueue(std::move(item));
    if (batch.rangeUpper <= 0) return;
    RangeHook hook;
    {
        std::lock_guard lock(m_mutex);
        // The hook is copied under the lock and called after it is released. The mutex is not
        // recursive, so a hook that called back into this object would otherwise block forever.
        hook = m_rangeHook;
    }
    if (hook) hook(batch.rangeUpper);
}
