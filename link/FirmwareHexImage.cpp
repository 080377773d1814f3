/*
 * Reads an Intel HEX image one record at a time and asks the user before it is used for an update.
 * ParseHexRecord checks a line completely before it changes the object, then gathers the data
 * bytes, the start address and the version text. ConfirmFirmwareVersion judges only what was
 * gathered, so it belongs after the last record.
 */
#include "link/FirmwareHexImage.h"

#include "model/Globals.h"
#include "platform/AfxMessageBox.h"
#include "platform/Dialog.h"

#include <optional>

namespace {

enum : int { RecordData = 0x00, RecordExtendedLinear = 0x04 };
// Together these two halves form the address 0x08008000.
constexpr std::uint16_t VersionExtended = 0x0800;
constexpr std::uint16_t VersionAddress = 0x8000;
// Byte count, two address bytes and the record type come before the data.
constexpr std::size_t RecordHead = 4;

std::optional<int> HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return std::nullopt;
}

// The bytes of a record line (':' and trailing white space left out), or nothing for a line
// that is not made of hex pairs.
std::optional<std::vector<std::uint8_t>> RecordBytes(QStringView line) {
    line = line.trimmed();
    // The length without the colon must be even; otherwise the last digit would have no partner.
    if (line.size() < 1 || line[0] != u':' || (line.size() - 1) % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (qsizetype i = 1; i + 1 < line.size(); i += 2) {
        const auto hi = HexDigit(line[i]);
        const auto lo = HexDigit(line[i + 1]);
        if (!hi || !lo) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(*hi * 16 + *lo));
    }
    return bytes;
}

}  // namespace

void CFirmwareHexImage::Clear() {
    *this = CFirmwareHexImage{};
}

int CFirmwareHexImage::ParseHexRecord(QStringView line, int mode) {
    const auto bytes = RecordBytes(line);
    // The shortest record has no data: four head bytes and the checksum.
    if (!bytes || bytes->size() < RecordHead + 1) return 0;
    const std::vector<std::uint8_t>& b = *bytes;
    const std::size_t count = b[0];
    if (b.size() != RecordHead + count + 1) return 0;  // the byte count must tell the truth
    // The sum is kept to 8 bits. For :020000040800F2 the bytes before the checksum add up to 0x0E,
    // and F2 brings the total to 0x100, which is 0 here.
    std::uint8_t sum = 0;
    for (std::uint8_t v : b) sum = static_cast<std::uint8_t>(sum + v);
    if (sum != 0) return 0;
    const std::uint16_t address = static_cast<std::uint16_t>(b[1] << 8 | b[2]);
    const int type = b[3];
    const auto data = b.begin() + RecordHead;

    switch (type) {
        case RecordData:
            // Bytes are appended in the order of the lines; the address is not used to place them,
            // so gaps between records are not filled.
            m_data.insert(m_data.end(), data, data + static_cast<std::ptrdiff_t>(count));
            m_recordAddress = address;
            // Only the first data record sets the lower half of the start address; later ones
            // leave it alone.
            if (!m_haveRecordAddress) {
                m_haveRecordAddress = true;
                m_start[2] = b[1];
                m_start[3] = b[2];
            }
            // The version text must lie whole in one record that starts exactly at this address.
            // The count check also keeps the read within the record's data.
            if (m_extended == VersionExtended && address == VersionAddress &&
                count >= VersionTextSize)
                m_version = QString::fromLatin1(reinterpret_cast<const char*>(&*data),
                                                static_cast<qsizetype>(VersionTextSize));
            return 1;
        case RecordExtendedLinear:
            // Checked before anything is stored, so a record of the wrong length leaves the image
            // as it was.
            if (count != 2) return 0;
            m_extended = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
            if (!m_haveExtended) {
                m_haveExtended = true;
                m_start[0] = data[0];
                m_start[1] = data[1];
            }
            if (mode == 0) m_data.insert(m_data.end(), data, data + 2);
            return 1;
        default:
            return 1;  // end of file and the start records carry nothing the image keeps
    }
}

int CFirmwareHexImage::ConfirmFirmwareVersion() const {
    const int caption = ChineseUi ? -2 : -3;
    // Needs the first extended address to be 0x0800 and the first data record to be at 0x5000. An
    // image with no records still has zeros here and is turned away.
    if (m_start != ProgramStart) {
        platform::AfxMessageBox(
            UiText(QStringLiteral("更新文件错误!"), QStringLiteral("Update file is error!")),
            platform::MB_OK, caption);
        return 0;
    }
    // An image without a version record has an empty text, which fails this test too.
    if (!m_version.startsWith(QLatin1String(VersionPrefix))) {
        platform::AfxMessageBox(
            UiText(QStringLiteral("更新版本错误!"), QStringLiteral("Update version error!")),
            platform::MB_OK, caption);
        return 0;
    }
    const QString question =
        ChineseUi ? QStringLiteral("是否将当前固件更新到") + m_version + QStringLiteral("版本?")
                  : QStringLiteral("Firmware Update to") + m_version + QStringLiteral("?");
    return platform::AfxMessageBox(question, platform::MB_YESNO, caption) == platform::IDYES ? 1
                                                                                             : 0;
}
