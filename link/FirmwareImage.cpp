/*
 * Loads a firmware file and splits it into a processor part and a controller part, either of which
 * may be absent. ReadFile checks the size, reads the bytes and passes them to Parse, which checks
 * the layout before it copies a part. Failures go through Reset, so parts of an earlier image do
 * not survive them.
 */
#include "link/FirmwareImage.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cstring>

bool CFirmwareImage::ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Reset(Status::CannotOpen);
        return false;
    }
    // The size is looked at before anything is read: an oversized file is never loaded.
    const qint64 size = file.size();
    // The negative case is tested first, because the cast would turn it into a huge number.
    if (size < 0 || static_cast<std::uint64_t>(size) > MaxFileSize) {
        return Refuse("larger than any firmware image");
    }
    const QByteArray bytes = file.read(size);
    // A short read is reported as CannotOpen, not as a refusal, since the content was never
    // judged.
    if (bytes.size() != size) {
        Reset(Status::CannotOpen);
        return false;
    }
    return Parse(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size())));
}

bool CFirmwareImage::Parse(std::span<const std::uint8_t> file) {
    Reset(Status::Empty);
    const std::size_t size = file.size();
    if (size > MaxFileSize) return Refuse("larger than any firmware image");

    // The length alone picks the layout: a file that reaches the controller tag's offset must
    // begin with a processor tag, and a shorter one can only be a controller image.
    if (size >= ControllerTagOffset) {
        if (!IsProcessorTag(file, 0)) return Refuse("no processor tag at the start");
        const std::size_t controllerBytes =
            size > ControllerPartOffset ? size - ControllerPartOffset : 0;
        // A file that ends exactly at this offset holds a processor part alone and skips the
        // controller checks.
        if (size != ControllerTagOffset) {
            // Anything after the processor part must be a complete controller part.
            if (size < ControllerPartOffset) return Refuse("the controller tag is cut off");
            if (!IsControllerTag(file, ControllerTagOffset))
                return Refuse("the bytes after the processor part are not a controller part");
            // A controller tag with no bytes behind it is accepted and gives an empty controller
            // part; 1 to 3 bytes are refused.
            if (controllerBytes > 0 && controllerBytes < ControllerStartSize)
                return Refuse("the controller part is shorter than its start");
            m_hasController = true;
            m_controller.assign(file.begin() + ControllerPartOffset, file.end());
        }
        m_hasProcessor = true;
        m_processor.assign(file.begin() + TagSize, file.begin() + TagSize + ProcessorPartSize);
        // The file length less the 5 bytes of the tag and the unused byte, in 48-byte blocks
        // beyond the processor part.
        const std::size_t reduced = size - TagSize - 1;
        // The division drops an incomplete block, so 100 bytes beyond the processor part add 2.
        m_blockCount =
            static_cast<int>((reduced - ProcessorPartSize) / BlockBytes) + ProcessorBlocks;
    } else {
        // Must come before the subtraction of TagSize below, which would wrap for a shorter file.
        if (size < TagSize) return Refuse("shorter than a tag");
        if (!IsControllerTag(file, 0)) return Refuse("no controller tag at the start");
        // A controller-only image has nothing to write without at least its 4-byte start.
        if (size - TagSize < ControllerStartSize)
            return Refuse("the controller part is shorter than its start");
        m_hasController = true;
        m_controller.assign(file.begin() + TagSize, file.end());
        m_blockCount = static_cast<int>(size / BlockBytes);
    }
    // For an image without controller bytes this is just the seed.
    m_checkByte = ComputeCheckByte(m_controller);
    m_status = Status::Ok;
    return true;
}

int CFirmwareImage::IsProcessorTag(std::span<const std::uint8_t> file, std::size_t offset) {
    // The offset is compared first so that the subtraction cannot wrap; memcmp then stays inside
    // the file.
    if (offset > file.size() || file.size() - offset < TagSize) return 0;
    return std::memcmp(file.data() + offset, ProcessorTag, TagSize) == 0 ? 1 : 0;
}

int CFirmwareImage::IsControllerTag(std::span<const std::uint8_t> file, std::size_t offset) {
    if (offset > file.size() || file.size() - offset < TagSize) return 0;
    return std::memcmp(file.data() + offset, ControllerTag, TagSize) == 0 ? 1 : 0;
}

// XORs the bytes after the 4-byte start into the seed: 12 and 34 (hex) change it by 26. The
// padding added when frames are cut is not included.
std::uint8_t CFirmwareImage::ComputeCheckByte(std::span<const std::uint8_t> controllerPart) {
    std::uint8_t check = CheckByteSeed;
    for (std::size_t i = ControllerStartSize; i < controllerPart.size(); ++i)
        check ^= controllerPart[i];
    return check;
}

void CFirmwareImage::Reset(Status status) {
    m_status = status;
    m_refusal.clear();
    m_hasProcessor = false;
    m_hasController = false;
    m_processor.clear();
    m_controller.clear();
    m_checkByte = CheckByteSeed;
    m_blockCount = 0;
}

bool CFirmwareImage::Refuse(const char* why) {
    // Reset clears the refusal text, so it has to run before the new reason is stored.
    Reset(Status::Refused);
    m_refusal = QString::fromLatin1(why);
    qDebug() << "firmware image refused:" << m_refusal;
    // The constant false lets Parse and ReadFile refuse and return in one statement.
    return false;
}
