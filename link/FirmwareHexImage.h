#pragma once
// A controller image in Intel HEX form, read record by record, and the check that it is a
// program for this processor before it is offered for an update. The update dialog reads ".bin"
// images (CFirmwareImage); this reader is kept for HEX images and nothing calls it yet.
//
// A record is ':' followed by hex pairs: byte count, address (high, low), record type, the data
// bytes and a checksum that makes all bytes of the record sum to 0. Data records (type 00) add
// their bytes to the image; an extended linear address record (type 04) sets the upper 16 bits
// of the addresses that follow. The image's start address is the first extended address and the
// address of the first data record; the record at 0x0800:8000 carries the version text in its
// first 11 bytes.
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <vector>

class CFirmwareHexImage {
public:
    static constexpr std::size_t VersionTextSize = 11;
    // The program of this processor starts at 0x08005000 ...
    static constexpr std::array<std::uint8_t, 4> ProgramStart = {0x08, 0x00, 0x50, 0x00};
    // ... and its version text starts with this.
    static constexpr char VersionPrefix[] = "MDVQ-EV1";

    // Takes one record line. Mode 0 also adds the data of an extended address record to the
    // image (as the update tool's first pass does); mode 1 does not. Returns 1 for a record that
    // was taken, 0 for a line that is not a well-formed record (nothing of it is kept).
    int ParseHexRecord(QStringView line, int mode);

    // 1 when the image starts at the processor's program address, its version text names this
    // processor and the user agrees to update to it; otherwise the reason is shown and 0 returned.
    int ConfirmFirmwareVersion() const;

    const std::vector<std::uint8_t>& Data() const { return m_data; }
    // The 4 bytes of the start address (extended address, then record address); zeros until set.
    const std::array<std::uint8_t, 4>& StartAddress() const { return m_start; }
    const QString& VersionText() const { return m_version; }
    void Clear();

private:
    std::vector<std::uint8_t> m_data;
    std::array<std::uint8_t, 4> m_start{};
    bool m_haveExtended = false;
    bool m_haveRecordAddress = false;
    std::uint16_t m_extended = 0;
    std::uint16_t m_recordAddress = 0;
    QString m_version;
};
