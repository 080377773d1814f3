// CLTM372Doc: the archive preset files.
#include "shell/LTM372Doc.h"

#include "model/Conversions.h"
#include "model/DataLock.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "model/SpeakerTypeTable.h"

#include <cstring>
#include <mutex>

namespace {

// The length byte holds the character count, so this one starts with 19 and the preset magic with
// 16. A reader compares both length and text, which keeps one kind of archive from being taken for
// another.
const QByteArray kAllPresetsMagic = QByteArrayLiteral("LTM3720_ALLFile_2.0");
const QByteArray kPresetMagic = QByteArrayLiteral("LTM3720_File_2.0");
const QByteArray kSoundFieldMagic = QByteArrayLiteral("Mode_File");
const QByteArray kOutputMapMagic = QByteArrayLiteral("LTM3720_Map");

// Seven single bytes, five more of unit 2, three more of unit 5 and eight each of units 6 and 7: 7
// + 5 + 3 + 8 + 8 = 31. It must match what SystemBytePlaces fills in.
constexpr std::size_t kSystemBytes = 31;
constexpr std::size_t kSoundFieldEntryBytes = 16;
constexpr std::size_t kSoundFieldEntries = 4;
// The four 16-byte entries fill bytes 0 to 63 of SystemSettings, so the two index bytes follow
// directly after them.
constexpr int kSoundFieldIndexByte = 64;
constexpr int kSoundFieldLoadedByte = 65;
constexpr std::size_t kCrossoverBytes = 8;

void PutMagic(QByteArray& out, const QByteArray& magic) {
    out.append(static_cast<char>(magic.size()));
    out.append(magic);
}

// Reads bytes off the front of an archive; every read fails once the data is used up.
class Reader {
public:
    // Only a reference is kept, so the array must outlive the reader.
    explicit Reader(const QByteArray& data) : m_data(data) {}
    bool Magic(const QByteArray& magic) {
        std::uint8_t n = 0;
        if (!Bytes(&n, 1) || n != magic.size()) return false;
        QByteArray text(n, '\0');
        return Bytes(text.data(), n) && text == magic;
    }
    bool Bytes(void* out, std::size_t n) {
        // The check comes before the copy: a failed read leaves both the target and the position
        // as they were. Bytes left over after the last read are ignored.
        if (m_pos + static_cast<qsizetype>(n) > m_data.size()) return false;
        std::memcpy(out, m_data.constData() + m_pos, n);
        m_pos += static_cast<qsizetype>(n);
        return true;
    }

private:
    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

void Append(QByteArray& out, const void* bytes, std::size_t n) {
    out.append(static_cast<const char*>(bytes), static_cast<qsizetype>(n));
}

// Output block 0 carries the lock: 0x21 and the code while the data is locked, else 0x20.
void MarkLock(PresetImage& image) {
    // This changes the image it is given, so after a write CurrentImage itself carries the mark.
    // Callers hold ModelMutex.
    OutputBlock& first = image.outputs[0];
    if (DataLocked) {
        first.lockMarker = LockedMark;
        // Padding and cutting give exactly six bytes, the number copied below: a code of "12" is
        // stored as "12" and four spaces.
        const QByteArray code = LockCode.get().toLatin1().leftJustified(6, ' ', true);
        std::memcpy(first.lockCode, code.constData(), 6);
    } else {
        first.lockMarker = UnlockedMark;
    }
}

// The system bytes of the all-presets file, in their order (unit 2 byte 0 twice).
std::array<std::uint8_t*, kSystemBytes> SystemBytePlaces() {
    // The pointers lead into the live system units, so the writer reads and the reader stores
    // through the same list. Hold ModelMutex while using them.
    auto u2 = RecordBytes(SystemUnit2);
    auto u5 = RecordBytes(SystemUnit5);
    auto u6 = RecordBytes(SystemUnit6);
    auto u7 = RecordBytes(SystemUnit7);
    std::array<std::uint8_t*, kSystemBytes> p{};
    std::size_t k = 0;
    p[k++] = &u2[0];
    p[k++] = &u5[2];
    p[k++] = &u5[0];
    p[k++] = &u5[1];
    p[k++] = &u2[1];
    p[k++] = &u5[3];
    // On reading, this later slot wins: if slots 0 and 6 hold 1 and 2, unit 2 byte 0 ends as 2.
    // Byte 2 of that unit has no slot and is not touched by the restore.
    p[k++] = &u2[0];
    for (int i = 3; i <= 7; ++i) p[k++] = &u2[static_cast<std::size_t>(i)];
    for (int i = 4; i <= 6; ++i) p[k++] = &u5[static_cast<std::size_t>(i)];
    for (std::size_t i = 0; i < 8; ++i) p[k++] = &u6[i];
    for (std::size_t i = 0; i < 8; ++i) p[k++] = &u7[i];
    return p;
}

void PutCrossover(QByteArray& out, const HpfLpfPair& x) {
    const std::uint16_t hpf = x.hpfFrequency.get();
    const std::uint16_t lpf = x.lpfFrequency.get();
    // Low byte first: a frequency value of 1000 (0x03E8) is stored as E8 03. TakeCrossover must
    // keep the same order.
    const std::uint8_t bytes[kCrossoverBytes] = {static_cast<std::uint8_t>(hpf & 0xFF),
                                                 static_cast<std::uint8_t>(hpf >> 8),
                                                 x.hpfSlope,
                                                 x.hpfFamily,
                                                 static_cast<std::uint8_t>(lpf & 0xFF),
                                                 static_cast<std::uint8_t>(lpf >> 8),
                                                 x.lpfSlope,
                                                 x.lpfFamily};
    Append(out, bytes, kCrossoverBytes);
}

HpfLpfPair TakeCrossover(const std::uint8_t* b) {
    HpfLpfPair x{};
    x.hpfFrequency.set(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
    x.hpfSlope = b[2];
    x.hpfFamily = b[3];
    x.lpfFrequency.set(static_cast<std::uint16_t>(b[4] | (b[5] << 8)));
    x.lpfSlope = b[6];
    x.lpfFamily = b[7];
    return x;
}

}  // namespace

QByteArray CLTM372Doc::WriteAllPresetsArchive() {
    // The image is brought up to date from m_KTVData first, because the copies below read only the
    // global records.
    m_KTVData.WriteAllToImage();
    QByteArray out;
    PutMagic(out, kAllPresetsMagic);
    std::lock_guard lock(ModelMutex());
    // Records go out as raw memory, so the layout of PresetImage is also the file layout; changing
    // its fields or size makes existing archives unreadable.
    for (const PresetImage& memory : PresetMemories) Append(out, &memory, sizeof memory);
    MarkLock(CurrentImage);
    Append(out, &CurrentImage, sizeof CurrentImage);
    for (std::uint8_t* place : SystemBytePlaces()) out.append(static_cast<char>(*place));
    return out;
}

int CLTM372Doc::ReadAllPresetsArchive(const QByteArray& data) {
    // Everything is taken in first: a short file changes nothing.
    Reader in(data);
    if (!in.Magic(kAllPresetsMagic)) return 0;
    std::array<PresetImage, PresetMemoryCount> memories{};
    PresetImage current{};
    std::array<std::uint8_t, kSystemBytes> system{};
    for (PresetImage& memory : memories)
        if (!in.Bytes(&memory, sizeof memory)) return 0;
    if (!in.Bytes(&current, sizeof current) || !in.Bytes(system.data(), system.size())) return 0;
    PresetImage loaded{};
    {
        std::lock_guard lock(ModelMutex());
        PresetMemories = memories;
        CurrentImage = current;
        // Whatever differs from UnlockedMark counts as locked, not just LockedMark.
        DataLocked = CurrentImage.outputs[0].lockMarker != UnlockedMark ? 1 : 0;
        const auto places = SystemBytePlaces();
        for (std::size_t k = 0; k < kSystemBytes; ++k) *places[k] = system[k];
        // The copy is taken under the lock, so LoadFromImage can work on it after the lock is
        // released.
        loaded = CurrentImage;
    }
    m_KTVData.LoadFromImage(loaded, -1);
    std::lock_guard lock(ModelMutex());
    const int mode = SystemUnit2.inputMode;
    const int options = SystemUnit2.optionalInputs;
    // These combinations take the mode from SelectedInputMode instead of the file. With options 1,
    // mode 0 is replaced but mode 2 stays; with options 2 it is the other way round.
    if ((options == 0 && (mode == 0 || mode == 2)) || (options == 1 && mode == 0) ||
        (options == 2 && mode == 2))
        SystemUnit2.inputMode = static_cast<std::uint8_t>(SelectedInputMode);
    return 1;
}

QByteArray CLTM372Doc::WritePresetArchive() {
    m_KTVData.WriteAllToImage();
    QByteArray out;
    PutMagic(out, kPresetMagic);
    std::lock_guard lock(ModelMutex());
    MarkLock(CurrentImage);
    Append(out, &CurrentImage, sizeof CurrentImage);
    return out;
}

int CLTM372Doc::ReadPresetArchive(const QByteArray& data) {
    Reader in(data);
    PresetImage current{};
    if (!in.Magic(kPresetMagic) || !in.Bytes(&current, sizeof current)) return 0;
    PresetImage loaded{};
    {
        std::lock_guard lock(ModelMutex());
        CurrentImage = current;
        DataLocked = CurrentImage.outputs[0].lockMarker != UnlockedMark ? 1 : 0;
        // Clamping comes before the copy, so the data set receives the limited crossovers and
        // agrees with CurrentImage.
        ClampCrossoverByType(RecordBytes(CurrentImage), SpeakerTypeTable);
        loaded = CurrentImage;
    }
    m_KTVData.LoadFromImage(loaded, -1);
    return 1;
}

QByteArray CLTM372Doc::WriteSoundFieldArchive() {
    QByteArray out;
    PutMagic(out, kSoundFieldMagic);
    std::lock_guard lock(ModelMutex());
    // The index is written even when it is out of range; ReadSoundFieldArchive then refuses the
    // archive. The whole file is 10 + 1 + 16 = 27 bytes.
    const std::size_t m = SystemSettings[kSoundFieldIndexByte];
    out.append(static_cast<char>(m));
    // An index beyond the four entries has no entry to write: zeros stand in for it.
    std::array<std::uint8_t, kSoundFieldEntryBytes> entry{};
    if (m < kSoundFieldEntries)
        std::memcpy(entry.data(), &SystemSettings[m * kSoundFieldEntryBytes], entry.size());
    Append(out, entry.data(), entry.size());
    return out;
}

int CLTM372Doc::ReadSoundFieldArchive(const QByteArray& data) {
    Reader in(data);
    std::uint8_t m = 0;
    std::array<std::uint8_t, kSoundFieldEntryBytes> entry{};
    if (!in.Magic(kSoundFieldMagic) || !in.Bytes(&m, 1) || !in.Bytes(entry.data(), entry.size()))
        return 0;
    // An index that names no entry would write past the entries.
    if (m >= kSoundFieldEntries) return 0;
    std::lock_guard lock(ModelMutex());
    // The index goes to byte 65, not to byte 64, so loading does not change which entry the writer
    // picks. An index of 3 fills bytes 48 to 63.
    SystemSettings[kSoundFieldLoadedByte] = m;
    std::memcpy(&SystemSettings[m * kSoundFieldEntryBytes], entry.data(), entry.size());
    return 1;
}

QByteArray CLTM372Doc::WriteOutputMapArchive() {
    QByteArray out;
    PutMagic(out, kOutputMapMagic);
    std::lock_guard lock(ModelMutex());
    Append(out, &SystemUnit6, sizeof SystemUnit6);
    Append(out, &SystemUnit7, sizeof SystemUnit7);
    for (std::size_t i = 0; i < m_OutputCrossovers.size(); ++i) {
        // The values come from CurrentImage as it stands, without a WriteAllToImage call first,
        // and replace what an earlier read left in m_OutputCrossovers.
        m_OutputCrossovers[i] = CurrentImage.outputs[i].crossover;
        PutCrossover(out, m_OutputCrossovers[i]);
    }
    return out;
}

int CLTM372Doc::ReadOutputMapArchive(const QByteArray& data) {
    Reader in(data);
    SystemUnit6Record u6{};
    SystemUnit7Record u7{};
    // Raw bytes are collected here first, so an archive that ends at the eighth crossover still
    // leaves the units and the member unchanged.
    std::array<std::array<std::uint8_t, kCrossoverBytes>, 8> crossovers{};
    if (!in.Magic(kOutputMapMagic) || !in.Bytes(&u6, sizeof u6) || !in.Bytes(&u7, sizeof u7))
        return 0;
    for (auto& c : crossovers)
        if (!in.Bytes(c.data(), c.size())) return 0;
    std::lock_guard lock(ModelMutex());
    SystemUnit6 = u6;
    SystemUnit7 = u7;
    for (std::size_t i = 0; i < crossovers.size(); ++i)
        m_OutputCrossovers[i] = TakeCrossover(crossovers[i].data());
    return 1;
}
