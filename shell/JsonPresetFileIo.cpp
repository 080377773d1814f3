// Preset files as bytes: scrambling, reading and parsing a file, committing a good load, and
// printing and writing a tree.
#include "shell/JsonPresetFile.h"

#include "model/DataLock.h"
#include "model/OutputLock.h"
#include "model/ParameterImage.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <cjson/cJSON.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace {

struct JsonDeleter {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonTree = std::unique_ptr<cJSON, JsonDeleter>;

struct TextDeleter {
    void operator()(char* text) const { cJSON_free(text); }
};
using JsonText = std::unique_ptr<char, TextDeleter>;

}  // namespace

void CJsonPresetFile::Scramble(std::span<std::uint8_t> bytes, int blockSize) {
    if (blockSize <= 0) blockSize = DefaultBlockSize;
    const auto block = static_cast<std::size_t>(blockSize);
    for (std::size_t p = 0; p < bytes.size(); ++p)
        bytes[p] ^= static_cast<std::uint8_t>((p % block) & 0xFFu);
}

QByteArray CJsonPresetFile::CurrentUploadTime() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    char text[64];
    std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                  t.hour(), t.minute(), t.second());
    return QByteArray(text);
}

bool CJsonPresetFile::ReadUnscrambled(const QString& path, QByteArray* text, int blockSize) {
    if (path.isEmpty()) return false;
    // Only a regular file is read. The open itself must not wait: opening a FIFO (or a device)
    // for reading blocks until a writer turns up, and this runs on the user-interface thread. So
    // the path is opened without blocking and the open descriptor is checked, which also leaves
    // no gap in which the path could be swapped for something else.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // A regular file never blocks; the flag is dropped so reads behave as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // A file larger than any preset file is not one, and is not read into memory whole.
    if (file.size() > MaxFileSize) return false;
    QByteArray bytes;
    bytes.reserve(file.size());
    char chunk[65536];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) return false;
        if (n == 0) break;
        bytes.append(chunk, static_cast<qsizetype>(n));
        if (bytes.size() > MaxFileSize) return false;
    }
    Scramble(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()),
                       static_cast<std::size_t>(bytes.size())),
             blockSize);
    *text = std::move(bytes);
    return true;
}

bool CJsonPresetFile::WriteScrambled(const QString& path, QByteArray text) const {
    Scramble(std::span(reinterpret_cast<std::uint8_t*>(text.data()),
                       static_cast<std::size_t>(text.size())),
             m_blockSize);
    // A temporary file beside the target, renamed over it only once every byte of it is on the
    // disk: a failed save (a full disk among them) leaves the old file as it was. QSaveFile keeps
    // small writes in a buffer and lets a failed flush of it pass at commit, so the flush and the
    // sync are checked here first.
    if (path.isEmpty()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const bool written = file.write(text) == text.size() && file.flush() &&
                         ::fsync(file.handle()) == 0 && file.error() == QFileDevice::NoError;
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QByteArray CJsonPresetFile::SaveText(bool complete) {
    const std::unique_ptr<PresetFileRecords> records = PresetFileRecords::FromModel();
    JsonTree root(cJSON_CreateObject());
    if (!root) return {};
    const int built =
        complete ? BuildCompleteTree(root.get(), *records) : BuildSingleTree(root.get(), *records);
    if (!built) return {};
    const JsonText text(cJSON_Print(root.get()));
    if (!text) return {};
    return QByteArray(text.get());
}

int CJsonPresetFile::Save(const QString& path, bool complete) {
    const QByteArray text = SaveText(complete);
    if (text.isEmpty()) return 0;
    return WriteScrambled(path, text) ? 1 : 0;
}

int CJsonPresetFile::Load(const QString& path, bool complete) {
    QByteArray text;
    if (!ReadUnscrambled(path, &text, m_blockSize)) return 0;
    return LoadText(text, complete);
}

int CJsonPresetFile::LoadText(const QByteArray& text, bool complete) {
    const JsonTree root(cJSON_ParseWithLength(text.constData(), static_cast<size_t>(text.size())));
    if (!root) return 0;

    std::array<HeaderValue, HeaderValueCount> header;
    if (!ReadHeader(root.get(), complete ? "complete" : "single", &header)) return 0;

    // The whole file goes into a copy of the records first; the live records change only when
    // every part of it was good. The copy is taken and committed under the model mutex, so that
    // no reply the I/O worker stores in between is overwritten by stale bytes.
    {
        std::lock_guard lock(ModelMutex());
        const std::unique_ptr<PresetFileRecords> records = PresetFileRecords::FromModel();
        const int read = complete ? ReadCompleteTree(root.get(), *records)
                                  : ReadSingleTree(root.get(), *records);
        if (!read) return 0;
        records->CommitToModel(complete);
        DataLocked = AnyOutputLocked();
    }
    m_header = std::move(header);
    m_fileType = QString::fromLatin1(complete ? "complete" : "single");
    return 1;
}
