// Writes the seed inputs of the fuzz targets into a corpus folder (one subfolder per target),
// made by the program's own code: preset files as a save leaves them on disk, reply frames as the
// processor sends them, parameter images as the program starts with them. Files already there
// are kept; a seed is rewritten only when its content changed.
//
//   kq_fuzz_seeds <corpus folder>
#include "fuzz/FuzzEntries.h"

#include "model/OutputLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <random>

namespace {

// Compares before writing, so that a seed whose content is unchanged keeps its file untouched.
// True means the file holds exactly these bytes, whether they were found there or written now.
bool Write(const QString& folder, const QString& name, const std::vector<std::uint8_t>& bytes) {
    QDir().mkpath(folder);
    QFile file(folder + "/" + name);
    if (file.open(QIODevice::ReadOnly) &&
        file.readAll() == QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<qsizetype>(bytes.size())))
        return true;
    // The comparison may have left the file open for reading, and a QFile that is already open
    // cannot be opened again for writing.
    file.close();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

// A fixed upload time, so that a seed changes only when the format does.
void FixUploadTime(QByteArray& text) {
    const QByteArray key = "\"data_upload_time\":";
    const qsizetype at = text.indexOf(key);
    if (at < 0) return;
    // The search starts behind the key and its colon, so the two quotes found are those around the
    // value. Only the text between them is replaced; a text without the key or without both quotes
    // stays as it is.
    const qsizetype open = text.indexOf('"', at + key.size());
    const qsizetype close = open < 0 ? -1 : text.indexOf('"', open + 1);
    if (close < 0) return;
    text.replace(open + 1, close - open - 1, "2026-01-01 00:00:00");
}

// Puts in front of the body the control byte that each fuzz entry point takes off first: the file
// kind, the receiver choice or the load mode.
std::vector<std::uint8_t> WithFlags(std::uint8_t flags, std::span<const std::uint8_t> rest) {
    std::vector<std::uint8_t> out{flags};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// Every record with bytes from the seed (no output locked unless asked).
void FillModel(unsigned seed, bool locked) {
    // The standard fixes the sequence mt19937 gives for a seed, so each run fills the records
    // alike. All fills draw from this one generator: reordering them, or adding one in between,
    // changes the bytes of every record after it.
    std::mt19937 rng(seed);
    std::lock_guard lock(ModelMutex());
    auto fill = [&](auto& record) {
        for (std::uint8_t& b : RecordBytes(record)) b = static_cast<std::uint8_t>(rng() % 200);
    };
    fill(CurrentImage);
    for (PresetImage& m : PresetMemories) fill(m);
    for (std::uint8_t& b : SystemSettings) b = static_cast<std::uint8_t>(rng());
    fill(SystemUnit2);
    fill(SystemUnit5);
    fill(SystemSpeakerTypes);
    fill(CurrentSlotUnit);
    // The marks are set after the random fill, which would overwrite them. Every output of the
    // current image is unlocked first, then output 3 is locked if asked.
    for (OutputBlock& o : CurrentImage.outputs) o.lockByte = UnlockedMark;
    if (locked) CurrentImage.outputs[3].lockByte = LockedMark;
}

bool PresetSeeds(const QString& folder) {
    bool ok = true;
    struct Seed {
        const char* name;
        unsigned fill;  // 0: the start-up model
        bool locked;
    };
    for (const Seed& s :
         {Seed{"startup", 0, false}, Seed{"varied", 7, false}, Seed{"locked", 9, true}}) {
        for (const bool complete : {false, true}) {
            // Each file starts from a fresh model, so no seed depends on the one made before it;
            // with fill 0 the start-up values stay.
            InitParameterModel();
            if (s.fill) FillModel(s.fill, s.locked);
            CJsonPresetFile codec;
            QByteArray text = codec.SaveText(complete);
            // This has to come before the scrambling, as it looks for the key in plain text.
            FixUploadTime(text);
            // The file as a save leaves it on disk.
            CJsonPresetFile::Scramble(std::span(reinterpret_cast<std::uint8_t*>(text.data()),
                                                static_cast<std::size_t>(text.size())));
            // The write stands in front of the old ok, so the remaining seeds are still tried
            // after a failure, and ok stays false once one has failed.
            ok = !text.isEmpty() &&
                 Write(folder, QStringLiteral("seed-%1-%2").arg(s.name, complete ? "jsah" : "jssh"),
                       WithFlags(complete ? 1 : 0,
                                 std::span(reinterpret_cast<const std::uint8_t*>(text.data()),
                                           static_cast<std::size_t>(text.size())))) &&
                 ok;
        }
    }
    return ok;
}

std::vector<std::uint8_t> Reply(std::uint8_t reply, std::uint8_t slot, std::uint8_t block,
                                std::uint8_t channel, std::uint8_t unit,
                                std::vector<std::uint8_t> payload = {}) {
    FrameAddress a;
    a.command = reply;
    a.slot = slot;
    a.blockType = block;
    a.channel = channel;
    a.unit = unit;
    return AssembleFrame(a, payload);
}

// A stream of deliveries of `size` bytes each (the last one shorter).
std::vector<std::uint8_t> Deliveries(const std::vector<std::uint8_t>& bytes, std::size_t size) {
    // Cuts the bytes into the form ReplyStream reads: a length byte, then that many bytes. The
    // size must be 1 to 64, because the reader takes the length byte mod 64 plus 1. At size 37,
    // 100 bytes become pieces of 37, 37 and 26 under the length bytes 36, 36 and 25.
    std::vector<std::uint8_t> out;
    for (std::size_t pos = 0; pos < bytes.size(); pos += size) {
        const std::size_t n = std::min(size, bytes.size() - pos);
        out.push_back(static_cast<std::uint8_t>(n - 1));
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                   bytes.begin() + static_cast<std::ptrdiff_t>(pos + n));
    }
    return out;
}

bool ReplySeeds(const QString& folder) {
    std::vector<std::uint8_t> output(sizeof(OutputBlock));
    // The cast wraps at 256: byte 36 holds 252 and byte 37 holds 3. The pattern repeats only after
    // 256 bytes, so a shifted copy within that span shows.
    for (std::size_t i = 0; i < output.size(); ++i) output[i] = static_cast<std::uint8_t>(i * 7);
    std::vector<std::uint8_t> input(sizeof(InputSlot), 0x21);
    const std::vector<std::uint8_t> version = {'M', 'D', 'V', 'Q', '-', 'E',
                                               'V', '1', '.', '0', '0'};
    struct Seed {
        const char* name;
        std::uint8_t flags;
        std::vector<std::uint8_t> stream;
    };
    auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Each of these three replies carries a full block, the last one for slot 3 instead of slot 0.
    const std::vector<std::uint8_t> readBack = join(
        {Reply(0x53, 0, BlockMusicInput, 0, 0x77, input),
         Reply(0x53, 0, BlockOutput, 7, 0x77, output), Reply(0x53, 3, BlockOutput, 2, 0, output)});
    // The payloads run from 1 to 66 bytes. The last is longer than the largest delivery of 64, so
    // its frame has to be put together from several.
    const std::vector<std::uint8_t> system =
        join({Reply(0x53, 0, BlockSystem, 4, 0, version),
              Reply(0x53, 0, BlockSystem, 5, 0, {1, 2, 3, 4, 5, 6, 7, 8}),
              Reply(0x53, 2, BlockSystem, 0, 0, {'P', 'r', 'e', 's', 'e', 't'}),
              Reply(0x53, 0, BlockSystem, 52, 0, {4}),
              Reply(0x53, 0, BlockSystem, 3, 0, std::vector<std::uint8_t>(40, 9)),
              Reply(0x53, 0, BlockSystem, 64, 0, std::vector<std::uint8_t>(66, 3))});
    // Two replies without payload, then two for output 1: one with the first 148 bytes of the
    // pattern, so OutputBlock must be at least that long, and one with none.
    const std::vector<std::uint8_t> control =
        join({Reply(0x51, 0, BlockSystem, 5, 0), Reply(0x52, 0, BlockOutput, 1, 3),
              Reply(0x53, 0, BlockOutput, 1, 0x77,
                    std::vector<std::uint8_t>(output.begin(), output.begin() + 148)),
              Reply(0x53, 0, BlockOutput, 1, 0x77, {})});
    std::vector<std::uint8_t> damaged = readBack;
    // XOR with a value other than zero is sure to change the byte, so the framer meets one wrong
    // byte with the rest of the stream intact.
    damaged[damaged.size() / 3] ^= 0x5A;
    // Bits 1-2 of the flags pick the receiver: 0 plain bytes, 2 serial, 4 USB, 6 network, as 6 >>
    // 1 is 3, the default case in ReplyStream. Flag 1 sets HandshakePending instead. The sizes 17,
    // 37 and 50 cut the same kind of stream at other places than 64 does.
    const std::vector<Seed> seeds = {
        {"handshake", 1, Deliveries(Reply(0x53, 0, BlockSystem, 0xCC, 0, {0}), 64)},
        {"readback-bytes", 0, Deliveries(readBack, 64)},
        {"readback-serial", 2, Deliveries(readBack, 17)},
        {"readback-usb", 4, Deliveries(readBack, 64)},
        {"readback-net", 6, Deliveries(readBack, 37)},
        {"system-usb", 4, Deliveries(system, 64)},
        {"control-net", 6, Deliveries(control, 50)},
        {"damaged-bytes", 0, Deliveries(damaged, 64)},
    };
    bool ok = true;
    for (const Seed& s : seeds)
        ok = Write(folder, QStringLiteral("seed-%1").arg(s.name), WithFlags(s.flags, s.stream)) &&
             ok;
    return ok;
}

bool ImageSeeds(const QString& folder) {
    InitParameterModel();
    bool ok = true;
    auto image = [](const PresetImage& p) {
        const auto bytes = RecordBytes(p);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    std::vector<std::uint8_t> startup;
    {
        // The copy is made under the lock, and the scope ends it before the files are written and
        // before FillModel takes the same lock itself.
        std::lock_guard lock(ModelMutex());
        startup = image(CurrentImage);
    }
    // The control byte is one above the load mode, since ImageLoader takes byte % 8 - 1. Modes 0
    // and 6 also load the effect block and -1 and 3 do not, so each of the two images is seeded
    // once with it and once without.
    ok = Write(folder, "seed-startup", WithFlags(0, startup)) && ok;           // mode -1
    ok = Write(folder, "seed-startup-readback", WithFlags(1, startup)) && ok;  // mode 0
    FillModel(5, true);
    std::vector<std::uint8_t> varied;
    {
        std::lock_guard lock(ModelMutex());
        varied = image(CurrentImage);
    }
    ok = Write(folder, "seed-varied-memory", WithFlags(4, varied)) && ok;  // mode 3
    ok = Write(folder, "seed-varied-effect", WithFlags(7, varied)) && ok;  // mode 6
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kq_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    // A group that fails keeps the groups after it from running, though within a group every seed
    // is tried. The exit code is then 1; 2 is kept for a wrong argument count.
    const bool ok = PresetSeeds(root + "/preset_file") && ReplySeeds(root + "/reply_stream") &&
                    ImageSeeds(root + "/image_loader");
    if (!ok) std::fprintf(stderr, "kq_fuzz_seeds: could not write every seed\n");
    return ok ? 0 : 1;
}
