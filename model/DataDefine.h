#pragma once
// Byte layout of the processor's parameter image and of the small system records beside it.
//
// Every record here is a plain run of bytes exactly as the processor stores it: all members are
// bytes or byte arrays, so each struct has alignment 1, no padding and a fixed size, and the
// records can be copied to and from frames and files byte for byte. Multi-byte fields are
// little-endian u16 (`U16Le`) and are only ever read and written through its accessors, so no
// code depends on the host's byte order or on alignment.
//
// Every block of an image is a run of 8-byte units; unit u of a block covers block bytes 8u to
// 8u + 7. Frames address a unit by its index within its block. Indices that come from the
// processor or from a file can be anything: the unit and block helpers below check them and
// hand back an empty span (or nullptr) instead of touching memory outside the record.
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

// ---------------------------------------------------------------------------------------------
// Little-endian 16-bit fields

inline constexpr std::uint16_t ReadU16(const std::uint8_t* p) noexcept {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline constexpr void WriteU16(std::uint8_t* p, std::uint16_t v) noexcept {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// A u16 field stored low byte first. Some fields (levels, delays) are read as signed by their
// channel objects; `getSigned` gives the two's-complement view of the same bytes.
struct U16Le {
    std::uint8_t bytes[2];

    constexpr std::uint16_t get() const noexcept { return ReadU16(bytes); }
    constexpr std::int16_t getSigned() const noexcept { return static_cast<std::int16_t>(get()); }
    constexpr void set(std::uint16_t v) noexcept { WriteU16(bytes, v); }
};

// ---------------------------------------------------------------------------------------------
// Units shared by the channel blocks

inline constexpr std::size_t UnitSize = 8;

// Gain field of a band that is flat or bypassed (0 dB); one step is 0.1 dB.
inline constexpr std::uint16_t FlatGainField = 600;
// Q code 52: a bandwidth of 0.57 octave, the default of a graphic band.
inline constexpr std::uint16_t DefaultQCode = 52;

// One equaliser band.
struct BandRecord {
    U16Le frequency;     // device frequency in Hz: the one last given to the processor
    U16Le gain;          // 600 when bypassed or flat, else gain code + 400
    U16Le qCode;         // bandwidth = 0.05 + 0.01 x code octaves
    std::uint8_t slope;  // slope index
    std::uint8_t kind;   // 0 peaking, 1 low shelf, 2 high shelf, 3 high-pass, 4 low-pass
};

// The crossover unit of a channel: high-pass then low-pass.
struct HpfLpfPair {
    U16Le hpfFrequency;      // Hz
    std::uint8_t hpfFamily;  // 0 Linkwitz-Riley, 1 Butterworth, 2 Bessel
    std::uint8_t hpfSlope;   // slope index
    U16Le lpfFrequency;      // Hz
    std::uint8_t lpfFamily;
    std::uint8_t lpfSlope;
};

// Lock bytes of unit 36 of an output block.
inline constexpr std::uint8_t LockedMark = 33;    // '!'
inline constexpr std::uint8_t UnlockedMark = 32;  // ' '

// ---------------------------------------------------------------------------------------------
// Channel blocks (frame block types 4, 3, 1 and 2)

// One output channel: 37 units.
struct OutputBlock {
    BandRecord bands[31];         // units 0-30: bands 1-31
    std::uint8_t on;              // unit 31: 1 on, 0 off
    std::uint8_t polarity;        // 0 normal ("Pol+"), 1 inverted ("Pol-")
    U16Le level;                  // level dB = code x 0.1 - 60; 0 while the level-zero flag is set
    U16Le delay;                  // steps of 1/48 ms
    std::uint8_t eqBypass;        // 1: all bands bypassed
    std::uint8_t speakerType;     // speaker position 0-24
    HpfLpfPair crossover;         // unit 32
    std::uint8_t mix1[8];         // unit 33: mix level of inputs 1-8 into this output, 0-100
    std::uint8_t mix2[8];         // unit 34: inputs 9-16
    U16Le limitThreshold;         // unit 35: threshold dBu = code x 0.1 - 30
    U16Le limitAttack;            // attack code
    U16Le limitRelease;           // release index 0-5 (attack x 2, 4, 6, 8, 16, 32)
    std::uint8_t limiterZero[2];  // zero
    std::uint8_t lockMarker;      // unit 36: output 0 only: 33 locked, 32 not locked
    std::uint8_t lockByte;        // lock byte of this output: 33 locked, 32 not (0 after start)
    std::uint8_t lockCode[6];     // output 0 only: the lock code while locked, else spaces
};

// One music input: 36 units.
struct InputSlot {
    BandRecord bands[31];    // units 0-30: bands 1-31
    std::uint8_t unused248;  // unit 31: not used (0)
    std::uint8_t polarity;
    std::uint8_t eqBypass;
    std::uint8_t on;
    U16Le delay;
    U16Le level;             // 0 while the input's level-zero flag is set
    HpfLpfPair crossover;    // unit 32
    std::uint8_t threshold;  // unit 33: 0 off, else dBu = code - 120
    std::uint8_t thresholdZero[7];
    U16Le limitThreshold;  // unit 34: shown as code x 0.1 - 30
    std::uint8_t limitCode1;
    std::uint8_t limitCode2;
    std::uint8_t limiterZero[4];
    std::uint8_t name[8];  // unit 35: text field, up to 7 characters and a zero
};

// The microphone input: 14 units.
struct MicBlock {
    BandRecord bands[9];     // units 0-8: bands 1-9
    std::uint8_t levelStep;  // unit 9: 0 off
    std::uint8_t polarity;
    std::uint8_t eqBypass;
    std::uint8_t on;
    U16Le delay;
    U16Le gain;              // 0 while the gain-zero flag is set
    HpfLpfPair crossover;    // unit 10
    std::uint8_t threshold;  // unit 11: 0 off, else dBu = code - 120
    std::uint8_t thresholdZero[7];
    U16Le limitThreshold;  // unit 12
    std::uint8_t limitCode1;
    std::uint8_t limitCode2;
    std::uint8_t limiterZero[4];
    std::uint8_t name[8];  // unit 13: text field
};

// The effect block: 19 units. Only its first 96 bytes travel in a whole-block write.
struct EffectBlock {
    BandRecord bands[15];  // units 0-14: band slots; the effect equaliser uses 0-2
    HpfLpfPair crossover;  // unit 15
    std::uint8_t balance;  // unit 16: first effect group
    std::uint8_t delay;
    std::uint8_t levelA;
    std::uint8_t levelB;
    std::uint8_t group1Zero[2];
    std::uint8_t countA;
    std::uint8_t group1Zero2;
    std::uint8_t time;  // unit 17: second effect group
    std::uint8_t levelC;
    std::uint8_t countB;
    std::uint8_t levelD;
    std::uint8_t levelE;
    std::uint8_t group2Zero[2];
    std::uint8_t shortDelay;
    std::uint8_t name[8];  // unit 18: text field
};

inline constexpr std::size_t EffectWholeBlockBytes = 96;

// ---------------------------------------------------------------------------------------------
// The parameter image of one preset

inline constexpr int InputSlotCount = 4;
inline constexpr int OutputBlockCount = 8;
inline constexpr std::size_t PresetNameSize = 16;

struct PresetImage {
    std::uint8_t name[PresetNameSize];  // up to 15 characters, zero-terminated
    std::uint8_t reserved[16];          // carried by whole-image copies only
    EffectBlock effect;
    MicBlock mic;
    InputSlot inputs[InputSlotCount];
    OutputBlock outputs[OutputBlockCount];
};

// Effect presets 21-40: a name and an effect region laid out as an `EffectBlock`.
struct EffectPresetRecord {
    std::uint8_t name[16];
    EffectBlock effect;
};

// ---------------------------------------------------------------------------------------------
// Device frame header (request frames)

struct FrameHeaderRecord {
    std::uint8_t sync[4];        // 0x89, 0x89, 0x89, 0xEE
    std::uint8_t command;        // 0xA1 write, 0xA2 read request
    std::uint8_t deviceAddress;  // always 1
    std::uint8_t slot;           // 0 current preset, 1-6 memory, 21-40 effect preset
    std::uint8_t blockType;      // `BlockType`
    std::uint8_t channel;        // channel, or the system command for block type 9
    std::uint8_t unit;           // unit index; 0x77 for a whole-block read
    std::uint8_t linkFlag;
    std::uint8_t zero;
    U16Le payloadLength;
};

enum BlockType : std::uint8_t {
    BlockMic = 1,
    BlockEffect = 2,
    BlockMusicInput = 3,
    BlockOutput = 4,
    BlockSystem = 9,
};

// ---------------------------------------------------------------------------------------------
// System records (the units of the system commands)

// System command 2: input settings.
struct SystemUnit2Record {
    std::uint8_t inputMode;  // 0-3, selects the mode row
    std::uint8_t inputPage;  // the input-page index
    std::uint8_t optionalInputs;
    std::uint8_t setting3;
    std::uint8_t inputSource;  // input-source code (255: none)
    std::uint8_t setting5;
    std::uint8_t setting6;
    std::uint8_t setting7;
};

// System command 5: master volume and on.
struct SystemUnit5Record {
    U16Le masterVolume;  // 0-66
    std::uint8_t setting2;
    std::uint8_t setting3;  // an input setting of the input-settings dialog
    std::uint8_t inputEditLock;
    std::uint8_t setting5;
    std::uint8_t masterOn;  // 1 on, 0 muted
    std::uint8_t setting7;
};

// System command 6: speaker position types of outputs 1-8.
struct SystemUnit6Record {
    std::uint8_t speakerType[8];
};

// System command 7: speaker position types of channels 9-12.
struct SystemUnit7Record {
    std::uint8_t speakerType[4];
    std::uint8_t zero[4];
};

// Units 6 and 7 lie one after the other: preset files carry them as one 16-byte array.
struct SystemSpeakerUnits {
    SystemUnit6Record unit6;
    SystemUnit7Record unit7;
};

// System command 97: the marks the preset writer sends around each slot it writes.
struct SystemUnit97Record {
    std::uint8_t writing;  // 1 when writing a slot begins, 0 when it ends
    std::uint8_t slot;
    std::uint8_t zero[6];
};

// System command 52 carries byte 0; preset files carry all eight bytes.
struct CurrentSlotRecord {
    std::uint8_t slot;     // memory 1-6 being played, 0 when not a stored preset
    std::uint8_t kept[7];  // kept for preset files only
};

inline constexpr std::size_t SystemSettingsSize = 66;
inline constexpr std::size_t DeviceVersionTextSize = 12;
inline constexpr std::size_t SystemStatusTableSize = 16;

// ---------------------------------------------------------------------------------------------
// Unit addressing

// The records that are runs of 8-byte units.
template <class T>
concept UnitBlock = std::is_same_v<T, OutputBlock> || std::is_same_v<T, InputSlot> ||
    std::is_same_v<T, MicBlock> || std::is_same_v<T, EffectBlock>;

template <UnitBlock Block>
inline constexpr std::size_t UnitCount = sizeof(Block) / UnitSize;

// Units with a meaning of their own (band units start at 0 in every block).
inline constexpr int OutputMainUnit = 31;
inline constexpr int OutputCrossoverUnit = 32;
inline constexpr int OutputMix1Unit = 33;
inline constexpr int OutputMix2Unit = 34;
inline constexpr int OutputLimiterUnit = 35;
inline constexpr int OutputLockUnit = 36;
inline constexpr int InputMainUnit = 31;
inline constexpr int InputCrossoverUnit = 32;
inline constexpr int InputThresholdUnit = 33;
inline constexpr int InputLimiterUnit = 34;
inline constexpr int InputNameUnit = 35;
inline constexpr int MicMainUnit = 9;
inline constexpr int MicCrossoverUnit = 10;
inline constexpr int MicThresholdUnit = 11;
inline constexpr int MicLimiterUnit = 12;
inline constexpr int MicNameUnit = 13;
inline constexpr int EffectCrossoverUnit = 15;
inline constexpr int EffectGroup1Unit = 16;
inline constexpr int EffectGroup2Unit = 17;
inline constexpr int EffectNameUnit = 18;

// The bytes of a record. All records here are arrays of bytes in effect, so viewing them as
// bytes is well defined.
template <class T>
requires std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> &&
    (alignof(T) == 1) inline std::span<std::uint8_t, sizeof(T)> RecordBytes(T& record) noexcept {
    return std::span<std::uint8_t, sizeof(T)>(reinterpret_cast<std::uint8_t*>(&record), sizeof(T));
}
template <class T>
requires std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> &&
    (alignof(T) ==
     1) inline std::span<const std::uint8_t, sizeof(T)> RecordBytes(const T& record) noexcept {
    return std::span<const std::uint8_t, sizeof(T)>(reinterpret_cast<const std::uint8_t*>(&record),
                                                    sizeof(T));
}

// Unit `unit` of a block given as bytes: bytes 8u..8u+7, or an empty span when the block does
// not hold that whole unit (also for negative indices).
inline std::span<std::uint8_t> UnitOf(std::span<std::uint8_t> block, long long unit) noexcept {
    if (unit < 0 || static_cast<unsigned long long>(unit) >= block.size() / UnitSize) return {};
    return block.subspan(static_cast<std::size_t>(unit) * UnitSize, UnitSize);
}
inline std::span<const std::uint8_t> UnitOf(std::span<const std::uint8_t> block,
                                            long long unit) noexcept {
    if (unit < 0 || static_cast<unsigned long long>(unit) >= block.size() / UnitSize) return {};
    return block.subspan(static_cast<std::size_t>(unit) * UnitSize, UnitSize);
}

// Unit `unit` of a channel block; empty when the index is not a unit of that block.
template <UnitBlock Block>
inline std::span<std::uint8_t> BlockUnit(Block& block, long long unit) noexcept {
    return UnitOf(std::span<std::uint8_t>(RecordBytes(block)), unit);
}
template <UnitBlock Block>
inline std::span<const std::uint8_t> BlockUnit(const Block& block, long long unit) noexcept {
    return UnitOf(std::span<const std::uint8_t>(RecordBytes(block)), unit);
}

// Band n (0-based) of a block, or nullptr when the block has no such band slot.
template <UnitBlock Block>
inline BandRecord* BlockBand(Block& block, long long n) noexcept {
    constexpr long long count = sizeof(Block::bands) / sizeof(BandRecord);
    return (n >= 0 && n < count) ? &block.bands[n] : nullptr;
}
template <UnitBlock Block>
inline const BandRecord* BlockBand(const Block& block, long long n) noexcept {
    constexpr long long count = sizeof(Block::bands) / sizeof(BandRecord);
    return (n >= 0 && n < count) ? &block.bands[n] : nullptr;
}

// Channel `channel` of the given frame block type inside an image, as bytes: microphone (channel
// 0 only), effect (channel 0 only), music input 0-3, output 0-7. Empty for anything else.
std::span<std::uint8_t> ImageBlockBytes(PresetImage& image, int blockType, int channel) noexcept;
std::span<const std::uint8_t> ImageBlockBytes(const PresetImage& image, int blockType,
                                              int channel) noexcept;

// One unit of a channel block inside an image; empty when type, channel or unit is out of range.
std::span<std::uint8_t> ImageUnitBytes(PresetImage& image, int blockType, int channel,
                                       long long unit) noexcept;
std::span<const std::uint8_t> ImageUnitBytes(const PresetImage& image, int blockType, int channel,
                                             long long unit) noexcept;

// Checked access to the channel blocks of an image; nullptr when the index is out of range.
OutputBlock* ImageOutput(PresetImage& image, int channel) noexcept;
const OutputBlock* ImageOutput(const PresetImage& image, int channel) noexcept;
InputSlot* ImageInput(PresetImage& image, int channel) noexcept;
const InputSlot* ImageInput(const PresetImage& image, int channel) noexcept;

// ---------------------------------------------------------------------------------------------
// Layout checks

#define KQ_RECORD_IS_BYTES(T)                                                               \
    static_assert(                                                                          \
        std::is_standard_layout_v<T> && std::is_trivially_copyable_v<T> && alignof(T) == 1, \
        #T " must be a plain run of bytes")

KQ_RECORD_IS_BYTES(U16Le);
KQ_RECORD_IS_BYTES(BandRecord);
KQ_RECORD_IS_BYTES(HpfLpfPair);
KQ_RECORD_IS_BYTES(OutputBlock);
KQ_RECORD_IS_BYTES(InputSlot);
KQ_RECORD_IS_BYTES(MicBlock);
KQ_RECORD_IS_BYTES(EffectBlock);
KQ_RECORD_IS_BYTES(PresetImage);
KQ_RECORD_IS_BYTES(EffectPresetRecord);
KQ_RECORD_IS_BYTES(FrameHeaderRecord);
KQ_RECORD_IS_BYTES(SystemUnit2Record);
KQ_RECORD_IS_BYTES(SystemUnit5Record);
KQ_RECORD_IS_BYTES(SystemUnit6Record);
KQ_RECORD_IS_BYTES(SystemUnit7Record);
KQ_RECORD_IS_BYTES(SystemSpeakerUnits);
KQ_RECORD_IS_BYTES(SystemUnit97Record);
KQ_RECORD_IS_BYTES(CurrentSlotRecord);
#undef KQ_RECORD_IS_BYTES

static_assert(sizeof(U16Le) == 2);
static_assert(sizeof(BandRecord) == 8);
static_assert(sizeof(HpfLpfPair) == 8);
static_assert(sizeof(OutputBlock) == 296);
static_assert(UnitCount<OutputBlock> == 37);
static_assert(sizeof(InputSlot) == 288);
static_assert(UnitCount<InputSlot> == 36);
static_assert(sizeof(MicBlock) == 112);
static_assert(UnitCount<MicBlock> == 14);
static_assert(sizeof(EffectBlock) == 152);
static_assert(UnitCount<EffectBlock> == 19);
static_assert(sizeof(PresetImage) == 3816);
static_assert(sizeof(EffectPresetRecord) == 168);
static_assert(sizeof(FrameHeaderRecord) == 14);
static_assert(sizeof(SystemUnit2Record) == 8);
static_assert(sizeof(SystemUnit5Record) == 8);
static_assert(sizeof(SystemUnit6Record) == 8);
static_assert(sizeof(SystemUnit7Record) == 8);
static_assert(sizeof(SystemSpeakerUnits) == 16);
static_assert(sizeof(SystemUnit97Record) == 8);
static_assert(sizeof(CurrentSlotRecord) == 8);
// Field offsets are checked where the helpers are defined (DataDefine.cpp).
