#pragma once
// The fuzzed entry points: the preset-file reader, the command engine's framer and dispatch, and
// the loading of a parameter image into the data objects. Each takes arbitrary bytes, runs them
// through the program's own code and checks what must hold whatever the bytes are. It returns an
// empty text when every check held, else what went wrong.
//
// The libFuzzer targets in this folder abort on a non-empty answer (and the sanitizers on any bad
// access); the ordinary test build replays every file of fuzz/corpus through the same functions,
// so an input that once found a fault keeps guarding against it.
#include "link/KTVCommand.h"
#include "link/LinkState.h"
#include "link/Net_Socket.h"
#include "model/DataLock.h"
#include "model/DeviceFrame.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"
#include "shell/JsonPresetFile.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace kqfuzz {

using Bytes = std::span<const std::uint8_t>;

namespace detail {

inline std::string Where(const char* what, std::size_t offset) {
    return std::string(what) + " (first difference at byte " + std::to_string(offset) + ")";
}

// The offset of the first differing byte of two records, or npos.
template <class T>
std::size_t FirstDifference(const T& a, const T& b) {
    const auto* x = reinterpret_cast<const std::uint8_t*>(&a);
    const auto* y = reinterpret_cast<const std::uint8_t*>(&b);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        if (x[i] != y[i]) return i;
    return std::string::npos;
}

// The text without its upload-time line (a save writes the time of the save).
inline QByteArray WithoutUploadTime(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    lines.removeIf([](const QByteArray& line) { return line.contains("\"data_upload_time\""); });
    return lines.join('\n');
}

// The preset images a reply can store into.
struct Images {
    PresetImage current;
    std::array<PresetImage, PresetMemoryCount> memories;

    static std::unique_ptr<Images> Take() {
        auto images = std::make_unique<Images>();
        std::lock_guard lock(ModelMutex());
        images->current = CurrentImage;
        images->memories = PresetMemories;
        return images;
    }
};

// A data reply for a music input or an output with fewer bytes than the block (none included).
inline bool IsShortBlockReply(const CKTVCommand::ReplyFrame& f) {
    if (f.reply != CKTVCommand::ReplyData) return false;
    if (f.block == BlockMusicInput) return f.count < static_cast<int>(sizeof(InputSlot));
    if (f.block == BlockOutput) return f.count < static_cast<int>(sizeof(OutputBlock));
    return false;
}

// A private folder for the files the preset-file check writes; removed at exit.
class Folder {
public:
    bool ok() const { return m_dir.isValid(); }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private:
    QTemporaryDir m_dir;
};

inline bool WriteFile(const QString& path, Bytes bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const auto size = static_cast<qint64>(bytes.size());
    return file.write(reinterpret_cast<const char*>(bytes.data()), size) == size;
}

// A saved file's text: its bytes unscrambled (empty when it cannot be read).
inline QByteArray ReadUnscrambled(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = file.readAll();
    CJsonPresetFile::Scramble(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()),
                                        static_cast<std::size_t>(bytes.size())));
    return bytes;
}

}  // namespace detail

// ---- preset files -----------------------------------------------------------------------------
// Byte 0: bit 0 set for an all-presets file ("complete"), clear for a single preset. The rest is
// the file as it lies on disk (scrambled). It is written to a file and loaded, saved and loaded
// again through the codec's own file functions, as the view's file commands do.
//
// Checks: a load that fails changes no record and not the data lock. A load that succeeds is
// taken into the data objects and written back from them, as the view does after loading and
// before saving, and saved. The saved file then goes the same way once more (load, write-back,
// save) from the same starting model: the second pass changes nothing, neither a record nor the
// data lock nor the saved text. The first pass may change what the program does not keep as read
// (bytes out of range, the effect block the data objects hold); the second never.
inline std::string PresetFile(Bytes input) {
    if (input.empty()) return {};
    const bool complete = (input[0] & 1) != 0;
    static const detail::Folder folder;
    if (!folder.ok()) return "no folder for the preset files";
    const QString read = folder.path(complete ? "read.jsah" : "read.jssh");
    const QString first = folder.path(complete ? "first.jsah" : "first.jssh");
    const QString second = folder.path(complete ? "second.jsah" : "second.jssh");
    if (!detail::WriteFile(read, input.subspan(1))) return "the input file could not be written";

    InitParameterModel();
    DataLocked = 0;
    const std::unique_ptr<PresetFileRecords> before = PresetFileRecords::FromModel();
    CJsonPresetFile codec;
    if (!(complete ? codec.LoadComplete(read) : codec.LoadSingle(read))) {
        const std::unique_ptr<PresetFileRecords> after = PresetFileRecords::FromModel();
        const std::size_t at = detail::FirstDifference(*before, *after);
        if (at != std::string::npos) return detail::Where("a failed load changed the records", at);
        if (DataLocked != 0) return "a failed load changed the data lock";
        return {};
    }

    // One data set for both passes: what it holds beyond the loaded image (the effect block,
    // which a file load leaves alone) is written back the same both times.
    CKTV_Data data;
    auto writeBack = [&data] {
        PresetImage image;
        {
            std::lock_guard lock(ModelMutex());
            image = CurrentImage;
        }
        data.LoadFromImage(image, -1);
        data.WriteAllToImage();
    };
    writeBack();
    if (!(complete ? codec.SaveComplete(first) : codec.SaveSingle(first)))
        return "a file that loaded could not be saved";
    const std::unique_ptr<PresetFileRecords> once = PresetFileRecords::FromModel();
    const int lock = DataLocked;

    InitParameterModel();
    DataLocked = 0;
    CJsonPresetFile again;
    if (!(complete ? again.LoadComplete(first) : again.LoadSingle(first)))
        return "a saved file does not load";
    writeBack();
    if (!(complete ? again.SaveComplete(second) : again.SaveSingle(second)))
        return "a saved file that loaded again could not be saved";
    const std::unique_ptr<PresetFileRecords> twice = PresetFileRecords::FromModel();
    const std::size_t at = detail::FirstDifference(*once, *twice);
    if (at != std::string::npos)
        return detail::Where("a second load, write-back and save changed the records", at);
    if (DataLocked != lock) return "a second load, write-back and save changed the data lock";
    const QByteArray firstText = detail::ReadUnscrambled(first);
    if (firstText.isEmpty() || detail::WithoutUploadTime(detail::ReadUnscrambled(second)) !=
                                   detail::WithoutUploadTime(firstText))
        return "a second load, write-back and save wrote another file";
    return {};
}

// ---- the command engine -----------------------------------------------------------------------
// Byte 0: bit 0 sets HandshakePending; bits 1-2 choose the receiver (any bytes, serial bytes, USB
// reports, network blocks). The rest is a stream of deliveries, each a length byte (1 + its
// value mod 64 bytes follow) and its bytes.
//
// Checks: every frame the engine accepted (and dispatched into the model) stands in the stream
// with its sync bytes, its fields and payload, a right check byte and its trailer; and a data
// reply for a music input or an output shorter than that block changes neither the current
// image nor a memory (storing it would put the start of the block in front of the rest of
// whatever the image held).
inline std::string ReplyStream(Bytes input) {
    if (input.empty()) return {};
    static const bool ready = [] {
        InitParameterModel();
        return true;
    }();
    (void)ready;
    const std::uint8_t flags = input[0];
    input = input.subspan(1);
    HandshakePending = flags & 1;
    FirmwareRequired = 0;

    struct Accepted {
        CKTVCommand::ReplyFrame fields;
        std::vector<std::uint8_t> payload;
    };
    std::vector<Accepted> accepted;
    // The images as they were before a short block reply was dispatched; the dispatch runs
    // between the hook (called before it) and the next hook or the end of the delivery.
    std::unique_ptr<detail::Images> beforeShort;
    std::string shortStored;
    auto settle = [&] {
        if (beforeShort && shortStored.empty()) {
            const std::unique_ptr<detail::Images> now = detail::Images::Take();
            const std::size_t at = detail::FirstDifference(*beforeShort, *now);
            if (at != std::string::npos)
                shortStored = detail::Where("a reply shorter than its block changed the image", at);
        }
        beforeShort.reset();
    };
    CKTVCommand engine;
    engine.SetFirmwareReplyHook([&](CKTVCommand&, const CKTVCommand::ReplyFrame& f) {
        settle();
        if (detail::IsShortBlockReply(f)) beforeShort = detail::Images::Take();
        Accepted a{f, std::vector<std::uint8_t>(f.payload.begin(), f.payload.end())};
        a.fields.payload = {};
        accepted.push_back(std::move(a));
    });
    // Requests for the replies to answer: acknowledgements and data replies take them off.
    for (int c = 0; c < OutputBlockCount; ++c)
        engine.Enqueue(BuildBlockReadFrame(0, BlockOutput, c, false, true));

    std::vector<std::uint8_t> stream;
    std::size_t pos = 0;
    while (pos < input.size()) {
        const std::size_t want = input[pos++] % 64u + 1u;
        const Bytes chunk = input.subspan(pos, std::min(want, input.size() - pos));
        pos += chunk.size();
        stream.insert(stream.end(), chunk.begin(), chunk.end());
        switch ((flags >> 1) & 3) {
            case 0:
                engine.ReceiveBytes(chunk);
                break;
            case 1:
                for (std::uint8_t b : chunk) engine.ReceiveSerialByte(b);
                break;
            case 2: {
                HidReport report{};
                std::copy(chunk.begin(), chunk.end(), report.begin() + 1);
                engine.ReceiveUsbReport(report, static_cast<int>(chunk.size()) + 1);
                break;
            }
            default:
                std::copy(chunk.begin(), chunk.end(), NetRxBuffer.begin());
                engine.ReceiveNetBlock(static_cast<int>(chunk.size()));
                break;
        }
        settle();
    }
    engine.SetFirmwareReplyHook({});
    HandshakePending = 0;
    FirmwareRequired = 0;
    if (!shortStored.empty()) return shortStored;

    // F counted from the 0xEE byte; L = count + 13.
    auto standsAt = [&](std::size_t i, const Accepted& a) {
        const std::size_t length = a.payload.size() + CKTVCommand::FrameExtra;
        if (i < 3 || i + length > stream.size()) return false;
        const std::uint8_t* f = stream.data() + i;
        if (stream[i - 1] != 0x89 || stream[i - 2] != 0x89 || stream[i - 3] != 0x89) return false;
        if (f[0] != 0xEE || f[1] != a.fields.reply || f[3] != a.fields.slot ||
            f[4] != a.fields.block || f[5] != a.fields.channel || f[6] != a.fields.unit)
            return false;
        if (f[9] + 256u * f[10] != a.payload.size()) return false;
        if (!std::equal(a.payload.begin(), a.payload.end(), f + 11)) return false;
        std::uint8_t check = 0;
        for (std::size_t k = 1; k + 2 < length; ++k) check ^= f[k];
        return f[length - 2] == check && f[length - 1] == 0xAA;
    };
    for (const Accepted& a : accepted) {
        if (static_cast<std::size_t>(a.fields.count) != a.payload.size())
            return "an accepted frame's count differs from its payload";
        bool found = false;
        for (std::size_t i = 3; i < stream.size() && !found; ++i) found = standsAt(i, a);
        if (!found) return "the engine accepted a frame that is not in the stream";
    }
    return {};
}

// ---- parameter images -------------------------------------------------------------------------
// Byte 0 chooses the load mode (-1 to 6); the rest is the image, zero-filled or cut to its size.
//
// Checks: what the data objects write back after loading an image depends on that image alone,
// not on an image loaded before it (no value of one preset is carried into the next). The effect
// block is loaded only in modes 0 and 6; in the others it keeps what it held, by design. And what
// they wrote back loads and writes back to itself: load, write-back, load, write-back changes
// nothing on the second pass (no value drifts from one save to the next).
inline std::string ImageLoader(Bytes input) {
    if (input.empty()) return {};
    static CKTV_Data* const data = [] {
        InitParameterModel();
        return new CKTV_Data();
    }();
    const int mode = input[0] % 8 - 1;
    auto image = std::make_unique<PresetImage>();
    std::memset(image.get(), 0, sizeof(PresetImage));
    const Bytes bytes = input.subspan(1);
    std::memcpy(image.get(), bytes.data(), std::min(bytes.size(), sizeof(PresetImage)));
    auto other = std::make_unique<PresetImage>(*image);
    for (std::uint8_t& b : RecordBytes(*other)) b = static_cast<std::uint8_t>(~b);

    auto loadAndWrite = [&](const PresetImage& from) {
        {
            // What the data objects do not write stays the image's own.
            std::lock_guard lock(ModelMutex());
            CurrentImage = from;
        }
        data->LoadFromImage(from, mode);
        data->WriteAllToImage();
        auto out = std::make_unique<PresetImage>();
        std::lock_guard lock(ModelMutex());
        *out = CurrentImage;
        return out;
    };
    const std::unique_ptr<PresetImage> first = loadAndWrite(*image);
    const std::unique_ptr<PresetImage> second = loadAndWrite(*first);
    const std::size_t drift = detail::FirstDifference(*first, *second);
    if (drift != std::string::npos)
        return detail::Where("a written-back image loads and writes back differently", drift);
    loadAndWrite(*other);
    const std::unique_ptr<PresetImage> again = loadAndWrite(*image);
    if (mode != 0 && mode != 6) again->effect = first->effect;
    const std::size_t at = detail::FirstDifference(*first, *again);
    if (at != std::string::npos)
        return detail::Where("an image loaded after another is written back differently", at);
    return {};
}

}  // namespace kqfuzz
