#pragma once
// A firmware image file (".bin"): the program of the signal processor, the program of the
// controller, or both. Tags are compared byte for byte.
//
//   full image                          controller only (shorter than 0x40004 bytes)
//   0        "WDSP"                     0   "WMCU"
//   4        processor part, 0x3FFFF    4   controller part, to the end of the file
//   0x40003  one byte, not used
//   0x40004  "WMCU"          (absent in a processor-only image, which ends here)
//   0x40008  controller part, to the end of the file
//
// The controller part travels as its first 4 bytes and then 48-byte chunks; the processor checks
// it against one check byte, 0x12 XOR every controller byte from index 4 on.
//
// A file is only ever read as far as its size says, and one that does not have this layout is
// refused whole: a short or truncated file, a missing or misplaced tag, trailing bytes that are
// not a controller part, a controller part too short for its 4-byte start or larger than any
// controller holds. Nothing of a refused file is kept.
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

class CFirmwareImage {
public:
    static constexpr char ProcessorTag[4] = {'W', 'D', 'S', 'P'};
    static constexpr char ControllerTag[4] = {'W', 'M', 'C', 'U'};
    static constexpr std::size_t TagSize = 4;
    static constexpr std::size_t ProcessorPartSize = 0x3FFFF;
    // Where the controller tag of a full image lies; a shorter file is controller-only.
    static constexpr std::size_t ControllerTagOffset = 0x40004;
    static constexpr std::size_t ControllerPartOffset = ControllerTagOffset + TagSize;
    // The controller part starts with the 4 bytes of HEXStart.
    static constexpr std::size_t ControllerStartSize = 4;
    // No controller of this processor has more program memory than this.
    static constexpr std::size_t MaxControllerPartSize = 0x100000;
    static constexpr std::size_t MaxFileSize = ControllerPartOffset + MaxControllerPartSize;
    static constexpr std::uint8_t CheckByteSeed = 0x12;
    // Blocks of the progress count: 48 file bytes each; a processor part counts 5957 of them.
    static constexpr int BlockBytes = 48;
    static constexpr int ProcessorBlocks = 5957;
    // The update dialog's bar runs over the blocks and this many steps more.
    static constexpr int ExtraSteps = 6;

    enum class Status {
        Empty,  // nothing read yet
        Ok,
        CannotOpen,  // the file cannot be opened or read
        Refused,     // the file does not have the layout of a firmware image
    };

    // Reads the image from a file; see status() and refusal().
    bool ReadFile(const QString& path);
    // Takes the image from the bytes of a whole file.
    bool Parse(std::span<const std::uint8_t> file);

    Status status() const { return m_status; }
    bool ok() const { return m_status == Status::Ok; }
    // Why the file was refused, for the log.
    const QString& refusal() const { return m_refusal; }

    bool HasProcessorPart() const { return m_hasProcessor; }
    bool HasControllerPart() const { return m_hasController; }
    const std::vector<std::uint8_t>& ProcessorPart() const { return m_processor; }
    const std::vector<std::uint8_t>& ControllerPart() const { return m_controller; }
    // 0x12 XOR the controller bytes from index 4 on (0x12 without a controller part).
    std::uint8_t CheckByte() const { return m_checkByte; }
    // The block count of the transfer: with a processor part (L - 5 - 0x3FFFF) / 48 + 5957,
    // otherwise L / 48, L being the file length.
    int BlockCount() const { return m_blockCount; }
    // BlockCount() + 6: the range of the update dialog's progress bar.
    int BlockTotal() const { return ok() ? m_blockCount + ExtraSteps : 0; }

    // 1 when the 4 bytes at offset of file are the tag; 0 also when the file ends before them.
    static int IsProcessorTag(std::span<const std::uint8_t> file, std::size_t offset);
    static int IsControllerTag(std::span<const std::uint8_t> file, std::size_t offset);
    static std::uint8_t ComputeCheckByte(std::span<const std::uint8_t> controllerPart);

private:
    void Reset(Status status);
    bool Refuse(const char* why);

    Status m_status = Status::Empty;
    QString m_refusal;
    bool m_hasProcessor = false;
    bool m_hasController = false;
    std::vector<std::uint8_t> m_processor;
    std::vector<std::uint8_t> m_controller;
    std::uint8_t m_checkByte = CheckByteSeed;
    int m_blockCount = 0;
};
