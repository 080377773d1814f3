#pragma once
// Request frames to the processor and the builders that make them from the parameter image.
//
// A request frame is a 14-byte header, the payload, one check byte and the trailer:
//
//   0-3   89 89 89 EE
//   4     command: A1 write, A2 read request
//   5     device address, always 1
//   6     slot: 0 the current preset, 1-6 a preset memory, 21-40 an effect preset
//   7     block type (`BlockType`)
//   8     channel, or the system command for block type 9
//   9     unit index; 0x77 asks for a whole block
//   10    link flag (output units that travel to a whole link group)
//   11    0
//   12-13 payload length n, little-endian
//   14..  payload
//   14+n  XOR of bytes 4 .. 13+n
//   15+n  AA
//
// Every builder assembles its frame in storage of its own call, so the user-interface thread
// and the I/O worker may build at the same time. The builders read the image and the system
// records under ModelMutex(). Each returns a new send item that owns the frame; the caller queues
// it. Arguments that address nothing (a block type, channel, unit, slot or system command the
// processor does not have) give nullptr instead of a frame.
#include "model/DataDefine.h"
#include "model/SendData.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

inline constexpr std::uint8_t FrameSync[4] = {0x89, 0x89, 0x89, 0xEE};
inline constexpr std::uint8_t FrameCommandWrite = 0xA1;
inline constexpr std::uint8_t FrameCommandRead = 0xA2;
inline constexpr std::uint8_t FrameDeviceAddress = 1;
inline constexpr std::uint8_t FrameTrailer = 0xAA;
inline constexpr std::uint8_t WholeBlockUnit = 0x77;
inline constexpr std::size_t FrameHeaderSize = sizeof(FrameHeaderRecord);
// Header, check byte and trailer.
inline constexpr std::size_t FrameOverhead = FrameHeaderSize + 2;
inline constexpr std::size_t MaxFramePayload = 0xFFFF;

// The unit "type" of BuildUnitWriteFrame that asks for the status poll (system command 3).
inline constexpr int StatusPollType = 7;
inline constexpr int StatusPollCommand = 3;

// The address part of a frame header (bytes 4-10).
struct FrameAddress {
    std::uint8_t command = FrameCommandWrite;
    std::uint8_t slot = 0;
    std::uint8_t blockType = 0;
    std::uint8_t channel = 0;
    std::uint8_t unit = 0;
    std::uint8_t linkFlag = 0;
};

// Assembles a complete frame: header, payload, check byte, trailer. Empty when the payload is
// longer than the 16-bit length field can say.
std::vector<std::uint8_t> AssembleFrame(const FrameAddress& address,
                                        std::span<const std::uint8_t> payload);

// Writes the check byte (XOR of bytes 4 .. length-3) and the trailer into a frame whose header
// and payload are in place. Returns false, writing nothing, when the buffer is shorter than an
// empty frame.
bool FinishFrame(std::span<std::uint8_t> frame);

// The check byte a frame of these bytes must carry (XOR of bytes 4 .. length-3); 0 for a buffer
// shorter than an empty frame.
std::uint8_t FrameCheckByte(std::span<const std::uint8_t> frame);

// A new send item owning the frame; nullptr for an empty frame.
std::unique_ptr<CSendData> MakeSendItem(std::vector<std::uint8_t> frame);

// ---------------------------------------------------------------------------------------------
// Link groups

// Reads the link group entry of output `channel` (0-7). The preset data set, which owns the link
// group table, installs its reader at start; with none installed every output is a group of
// its own. The reader is called under ModelMutex().
using LinkGroupReader = int (*)(int channel);
void SetLinkGroupReader(LinkGroupReader reader);

// 1 when another of the eight outputs has the same link group entry as `channel`, else 0 (also
// for a channel that is not an output).
int IsOutputChannelLinked(int channel);

// The link flag a unit write of an output carries: the channel's link state for the band units
// (0-30), the crossover (32) and the mix of inputs 1-8 (33); 0 for the main unit (31), the mix
// of inputs 9-16 (34), the limiter (35) and the lock unit (36).
int OutputUnitLinkFlag(int channel, int unit);

// ---------------------------------------------------------------------------------------------
// Builders

// Writes one 8-byte unit of the current image: 1 microphone (channel 0), 2 effect (channel 0),
// 3 music input 0-3, 4 output 0-7. Type 7 builds the status poll instead: a read request of
// system command 3 with eight zero payload bytes (channel and unit are not used).
std::unique_ptr<CSendData> BuildUnitWriteFrame(int type, int channel, int unit);

// Writes a whole block to `slot`. fromCurrent takes it from the current image, otherwise from
// preset memory `slot` (1-6); the effect block (type 2) with neither fromCurrent nor fromMemory
// comes from effect preset `slot` (21-40). The effect block carries its first 96 bytes only.
// Music and output blocks from the current image mark the preset edited. An output-0 block from
// the current image carries the data-lock bytes (the image itself is not changed).
std::unique_ptr<CSendData> BuildBlockWriteFrame(int slot, int type, int channel, bool fromCurrent,
                                                bool fromMemory);

// Asks for a block of `slot` (0-6). The unit byte is 0 when perSlot is set and the slot is a
// memory, else 0x77. `whole` is kept for the callers' sake and changes nothing.
std::unique_ptr<CSendData> BuildBlockReadFrame(int slot, int type, int channel, bool perSlot,
                                               bool whole);

// Asks for system command `command` (0-255) of `slot` (0-6).
std::unique_ptr<CSendData> BuildSystemReadFrame(int command, int slot);

// Writes system command `command` of `slot` (0-6): 0 the preset name of the slot, 2, 5, 6, 7 and
// 97 their system units, 52 the current-slot byte, 64 the settings record, 65 and 96 the factory
// resets (eight zero bytes), 98 the refused-value status byte.
std::unique_ptr<CSendData> BuildSystemWriteFrame(int command, int slot);
