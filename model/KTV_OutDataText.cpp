// CKTV_OutData: the display texts and the archive.
#include "model/KTV_OutData.h"

#include "model/Conversions.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "model/Tables.h"
#include "platform/Text.h"

#include <QDataStream>

#include <mutex>
#include <string>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The suffix is read as Latin-1, so it has to stay plain ASCII.
QString Fixed1(double value, const char* suffix) {
    return platform::formatFixed(value, 1) + QLatin1String(suffix);
}

// The off flag wins over the stored value: a byte of 50 with its flag set still shows "0%".
QString Percent(int value, int off) {
    if (off != 0) return QStringLiteral("0%");
    return platform::formatInt(value) + QLatin1Char('%');
}

// A name in the archive: its GB2312 bytes after a length that grows with the text (one byte below
// 255, else 255 and a u16, else 255, 0xFFFF and a u32).
void WriteArchiveText(QDataStream& ar, const QString& text) {
    // The length written below counts these encoded bytes, not the characters of the QString.
    const std::string bytes = platform::toGb(text);
    const auto n = static_cast<quint32>(bytes.size());
    // 0xFF is the escape to the longer form, so 254 is the largest length that fits one byte. A
    // name of 255 bytes is written as 0xFF followed by the u16 255.
    if (n < 0xFF) {
        ar << quint8(n);
    } else if (n < 0xFFFF) {
        ar << quint8(0xFF) << quint16(n);
    } else {
        ar << quint8(0xFF) << quint16(0xFFFF) << n;
    }
    ar.writeRawData(bytes.data(), static_cast<int>(bytes.size()));
}

// Names are short; a length beyond this is a damaged archive and is not allocated.
constexpr quint32 kMaxArchiveText = 4096;

// Mirrors WriteArchiveText. On failure text keeps its old value, because it is assigned only after
// every byte has arrived.
bool ReadArchiveText(QDataStream& ar, QString& text) {
    quint8 n8 = 0;
    ar >> n8;
    quint32 n = n8;
    if (n8 == 0xFF) {
        quint16 n16 = 0;
        ar >> n16;
        n = n16;
        if (n16 == 0xFFFF) ar >> n;
    }
    // Both tests must come before the allocation: after a short read the length means nothing, and
    // a damaged one could ask for up to 4 GB.
    if (ar.status() != QDataStream::Ok || n > kMaxArchiveText) return false;
    std::string bytes(n, '\0');
    if (ar.readRawData(bytes.data(), static_cast<int>(n)) != static_cast<int>(n)) return false;
    text = platform::fromGb(bytes);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Display texts

QString CKTV_OutData::GetLevelText() const {
    // Held across both reads so that the flag and the code belong to the same state. The accessors
    // can lock again because the mutex is recursive.
    Guard lock(ModelMutex());
    if (GetLevelZero() != 0) return QStringLiteral("-60.0dB");
    // Tenths of a dB above -60: code 600 gives "0.0dB", code 605 gives "0.5dB".
    return Fixed1(GetLevel() * 0.1 - 60.0, "dB");
}

QString CKTV_OutData::GetPolarityText() const {
    return InputPolarityText(GetPolarity());
}

QString CKTV_OutData::GetOnText() const {
    return InputOnText(GetOn());
}

QString CKTV_OutData::GetDelayText() const {
    // Milliseconds of the 1/48 ms steps, three decimals, as the output panel shows the delay.
    return platform::formatFixed(DelayCodeToMs(GetDelay()), 3) + QStringLiteral("ms");
}

QString CKTV_OutData::GetLimitThresholdText() const {
    // Tenths of a dBu above -30: the default code 420 gives 42.0 - 30.0, shown as "12.0dBu".
    return Fixed1(GetLimitThreshold() * 0.1 - 30.0, "dBu");
}

QString CKTV_OutData::GetLimitAttackText() const {
    const int a = GetLimitAttack();
    // Two scales meet here. Codes up to 6 are tenths of a millisecond (0 is 0.3ms, 6 is 0.9ms);
    // above that each code is a whole one (7 is 1ms, 20 is 14ms).
    if (a <= 6) return Fixed1((a + 3) * 0.1, "ms");
    return platform::formatInt(a - 6) + QStringLiteral("ms");
}

QString CKTV_OutData::GetLimitReleaseText() const {
    static const char* const kTexts[] = {"Atk * 2", "Atk * 4",  "Atk * 6",
                                         "Atk * 8", "Atk * 16", "Atk * 32"};
    // The release code is an index into the six attack multiples, not a time. Anything outside 0-5
    // gives an empty text.
    const int r = GetLimitRelease();
    if (r < 0 || r >= static_cast<int>(std::size(kTexts))) return {};
    return QLatin1String(kTexts[r]);
}

QString CKTV_OutData::GetLeftSourceText() const {
    // The byte and its off flag are plain members without a lock of their own, so both are read
    // under one guard.
    Guard lock(ModelMutex());
    return Percent(m_systemPage[kLeftSource], m_leftSourceOff);
}

QString CKTV_OutData::GetRightSourceText() const {
    Guard lock(ModelMutex());
    return Percent(m_systemPage[kRightSource], m_rightSourceOff);
}

QString CKTV_OutData::GetPercent3Text() const {
    Guard lock(ModelMutex());
    return Percent(m_systemPage[kThirdValue], m_thirdValueOff);
}

// ---------------------------------------------------------------------------------------------
// Archive

bool CKTV_OutData::Serialize(QDataStream& ar, bool storing) {
    if (storing) {
        return Archive(ar, true,
                       [&] {
                           WriteArchiveText(ar, GetName());
                           // The casts fix the width of each field, so order and types must match
                           // the read below. Code() is stored because GetLevel() reads 0 while the
                           // level-zero flag is set.
                           ar << quint8(GetOn()) << quint8(GetPolarity()) << qint16(m_level.Code())
                              << qint16(GetDelay()) << quint8(GetSpeakerType())
                              << quint8(m_systemPage[kLeftSource])
                              << quint8(m_systemPage[kRightSource])
                              << quint8(m_systemPage[kThirdValue])
                              << quint8(m_systemPage[kFourthValue]) << qint16(GetLimitAttack())
                              << qint16(GetLimitThreshold()) << qint16(GetLimitRelease())
                              << qint32(m_allFiltersOff.Get());
                       },
                       {});
    }
    // The load reads into these locals first, so a stream that ends halfway has not touched the
    // channel.
    QString name;
    quint8 on = 0, polarity = 0, speakerType = 0, left = 0, right = 0, third = 0, fourth = 0;
    qint16 level = 0, delay = 0, attack = 0, threshold = 0, release = 0;
    qint32 allFlat = 0;
    return Archive(
        ar, false,
        [&] {
            // A name that cannot be read stops the load before anything else is read.
            if (!ReadArchiveText(ar, name)) {
                // An oversized length fails while the stream status is still Ok, so the error has
                // to be set by hand. After a short read the earlier status stays, as QDataStream
                // keeps its first error.
                ar.setStatus(QDataStream::ReadCorruptData);
                return;
            }
            // These fields take 21 bytes after the name. Attack comes before threshold here,
            // unlike in the limiter unit.
            ar >> on >> polarity >> level >> delay >> speakerType >> left >> right >> third >>
                fourth >> attack >> threshold >> release >> allFlat;
        },
        [&] {
            // Load stores without raising the unit's change flag. The speaker type and the
            // all-flat flag have no such flag to raise, so Set serves for them.
            m_name.Load(name);
            m_on.Load(on);
            m_polarity.Load(polarity);
            m_level.Load(level);
            m_delay.Load(delay);
            m_speakerType.Set(speakerType);
            m_systemPage[kLeftSource] = left;
            m_systemPage[kRightSource] = right;
            m_systemPage[kThirdValue] = third;
            m_systemPage[kFourthValue] = fourth;
            m_limitAttack.Load(attack);
            m_limitThreshold.Load(threshold);
            m_limitRelease.Load(release);
            m_allFiltersOff.Set(allFlat);
            // The off flags are not archived but follow from the bytes: left 0 sets the flag, left
            // 50 clears it and shows "50%".
            m_leftSourceOff = left == 0 ? 1 : 0;
            m_rightSourceOff = right == 0 ? 1 : 0;
            m_thirdValueOff = third == 0 ? 1 : 0;
        });
}
