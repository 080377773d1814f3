// CKTV_OutData: the curve of the response graph, the display texts and the archive.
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

QString Fixed1(double value, const char* suffix) {
    return platform::formatFixed(value, 1) + QLatin1String(suffix);
}

QString Percent(int value, int off) {
    if (off != 0) return QStringLiteral("0%");
    return platform::formatInt(value) + QLatin1Char('%');
}

// A name in the archive: its GB2312 bytes after a length that grows with the text (one byte below
// 255, else 255 and a u16, else 255, 0xFFFF and a u32).
void WriteArchiveText(QDataStream& ar, const QString& text) {
    const std::string bytes = platform::toGb(text);
    const auto n = static_cast<quint32>(bytes.size());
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
    if (ar.status() != QDataStream::Ok || n > kMaxArchiveText) return false;
    std::string bytes(n, '\0');
    if (ar.readRawData(bytes.data(), static_cast<int>(n)) != static_cast<int>(n)) return false;
    text = platform::fromGb(bytes);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Curve

void CKTV_OutData::SetPlotRect(const CRect& plot) {
    Guard lock(ModelMutex());
    m_plotHeight = plot.Height();
    m_plotWidth = plot.Width();
    for (std::size_t i = 0; i < m_curve.size(); ++i) {
        const double hz = FrequencyGrid[i];
        m_curve[i] = CPoint(FreqToPixel(hz, m_plotWidth) + 40, m_plotHeight / 2);
        m_curveF[i].x = static_cast<float>(FreqToPixelF(hz, m_plotWidth) + 40.0);
    }
    m_eq.SetPlotRect(plot);
    UpdateCurve();
}

// The drawn curve is the equaliser's summed response; the channel level does not move it.
void CKTV_OutData::UpdateCurve() {
    Guard lock(ModelMutex());
    m_levelOffsetY = GainToPixel(0.0, m_plotHeight) + 10;
    m_eq.UpdateCurve();
    const auto& sum = m_eq.GetCurvePointsF();
    for (std::size_t i = 0; i < m_curveF.size(); ++i) m_curveF[i].y = sum[i].y;
}

// ---------------------------------------------------------------------------------------------
// Display texts

QString CKTV_OutData::GetLevelText() const {
    Guard lock(ModelMutex());
    if (m_levelZero != 0) return QStringLiteral("-60.0dB");
    return Fixed1(m_level * 0.1 - 60.0, "dB");
}

QString CKTV_OutData::GetPolarityText() const {
    Guard lock(ModelMutex());
    const bool inverted = m_polarity != 0;
    if (ChineseUi != 0) return inverted ? QStringLiteral("反相") : QStringLiteral("正相");
    return inverted ? QStringLiteral("Pol-") : QStringLiteral("Pol+");
}

QString CKTV_OutData::GetOnText() const {
    Guard lock(ModelMutex());
    return m_on != 0 ? QStringLiteral("On") : QStringLiteral("OFF");
}

QString CKTV_OutData::GetDelayText() const {
    Guard lock(ModelMutex());
    // Milliseconds of the 1/48 ms steps, three decimals, as the output panel shows the delay.
    return platform::formatFixed(DelayCodeToMs(m_delay), 3) + QStringLiteral("ms");
}

QString CKTV_OutData::GetLimitThresholdText() const {
    Guard lock(ModelMutex());
    return Fixed1(m_limitThreshold * 0.1 - 30.0, "dBu");
}

QString CKTV_OutData::GetLimitAttackText() const {
    Guard lock(ModelMutex());
    const int a = m_limitAttack;
    if (a <= 6) return Fixed1((a + 3) * 0.1, "ms");
    return platform::formatInt(a - 6) + QStringLiteral("ms");
}

QString CKTV_OutData::GetLimitReleaseText() const {
    Guard lock(ModelMutex());
    static const char* const kTexts[] = {"Atk * 2", "Atk * 4",  "Atk * 6",
                                         "Atk * 8", "Atk * 16", "Atk * 32"};
    const int r = m_limitRelease;
    if (r < 0 || r >= static_cast<int>(std::size(kTexts))) return {};
    return QLatin1String(kTexts[r]);
}

QString CKTV_OutData::GetLeftSourceText() const {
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
    Guard lock(ModelMutex());
    ar.setByteOrder(QDataStream::LittleEndian);
    if (storing) {
        WriteArchiveText(ar, m_name);
        ar << quint8(m_on) << quint8(m_polarity) << qint16(m_level) << qint16(m_delay)
           << quint8(m_speakerType) << quint8(m_systemPage[kLeftSource])
           << quint8(m_systemPage[kRightSource]) << quint8(m_systemPage[kThirdValue])
           << quint8(m_systemPage[kFourthValue]) << qint16(m_limitAttack)
           << qint16(m_limitThreshold) << qint16(m_limitRelease) << qint32(m_allFlat);
        const bool ok = ar.status() == QDataStream::Ok;
        return m_eq.Serialize(ar, true) && ok;
    }

    // Everything is read before anything is taken, so a short archive leaves the channel as it
    // was.
    QString name;
    if (!ReadArchiveText(ar, name)) return false;
    quint8 on = 0, polarity = 0, speakerType = 0, left = 0, right = 0, third = 0, fourth = 0;
    qint16 level = 0, delay = 0, attack = 0, threshold = 0, release = 0;
    qint32 allFlat = 0;
    ar >> on >> polarity >> level >> delay >> speakerType >> left >> right >> third >> fourth >>
        attack >> threshold >> release >> allFlat;
    if (ar.status() != QDataStream::Ok) return false;
    if (!m_eq.Serialize(ar, false)) return false;

    m_name = name;
    m_on = on;
    m_polarity = polarity;
    m_level = level;
    m_delay = delay;
    m_speakerType = speakerType;
    m_systemPage[kLeftSource] = left;
    m_systemPage[kRightSource] = right;
    m_systemPage[kThirdValue] = third;
    m_systemPage[kFourthValue] = fourth;
    m_limitAttack = attack;
    m_limitThreshold = threshold;
    m_limitRelease = release;
    m_allFlat = allFlat;
    m_levelZero = level == 0 ? 1 : 0;
    m_leftSourceOff = left == 0 ? 1 : 0;
    m_rightSourceOff = right == 0 ? 1 : 0;
    m_thirdValueOff = third == 0 ? 1 : 0;
    return true;
}
