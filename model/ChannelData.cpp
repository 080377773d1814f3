// The parts the channel data classes share: the zero-flagged code, the equaliser operations, the
// crossover unit, the curve and the input texts.
#include "model/ChannelData.h"

#include "model/Conversions.h"
#include "model/Globals.h"
#include "model/Tables.h"

#include "platform/Text.h"

namespace {

using ModelLock = std::lock_guard<std::recursive_mutex>;

void LoadCrossoverFilter(CFilter* filter, int frequency, int family, int slope) {
    if (filter == nullptr) return;
    filter->SetFreq(frequency, 0);
    filter->SetFamily(family, 0);
    filter->SetSlope(slope, 0);
    // Comes after SetFreq, because the step works toward the target and must find the new one.
    filter->StepDeviceFreq(0);
}

}  // namespace

// --- the zero-flagged code

int ZeroFlaggedCode::Get() const {
    ModelLock lock(ModelMutex());
    // The flag only masks the code: with 25 stored and the flag set, this gives 0 while Code()
    // still gives 25.
    return m_zero != 0 ? 0 : m_code;
}

int ZeroFlaggedCode::Code() const {
    ModelLock lock(ModelMutex());
    return m_code;
}

void ZeroFlaggedCode::Set(int code) {
    ModelLock lock(ModelMutex());
    Load(code);
    m_unit.Mark();
}

int ZeroFlaggedCode::GetZeroFlag() const {
    ModelLock lock(ModelMutex());
    return m_zero;
}

// Leaves the stored code alone, so clearing the flag brings the earlier value back without anyone
// having to keep it.
void ZeroFlaggedCode::SetZeroFlag(int flag) {
    ModelLock lock(ModelMutex());
    m_zero = flag;
    m_unit.Mark();
}

void ZeroFlaggedCode::Load(int code) {
    ModelLock lock(ModelMutex());
    m_code = code;
    // Derived afresh each time: 0 sets the flag, 30 clears it even if SetZeroFlag(1) came before.
    m_zero = code == 0 ? 1 : 0;
}

// Copies the flag as well as the code. Load would derive it instead, and a code of 30 hidden by
// its flag would come out unhidden.
void ZeroFlaggedCode::CopyFrom(const ZeroFlaggedCode& other) {
    ModelLock lock(ModelMutex());
    m_code = other.m_code;
    m_zero = other.m_zero;
}

// --- the equaliser

void SetFiltersBypass(CKTVEQ& eq, int count, int on) {
    for (int i = 0; i < count; ++i) {
        if (CFilter* filter = eq.GetAt(i)) filter->SetAllBypass(on);
    }
}

// One filter that is present and not off is enough for 0. Null filters are passed over, so a count
// of 0 gives 1.
int AreFiltersOff(const CKTVEQ& eq, int count) {
    int off = 1;
    for (int i = 0; i < count; ++i) {
        const CFilter* filter = eq.GetAt(i);
        if (filter != nullptr && filter->IsOff() == 0) off = 0;
    }
    return off;
}

void StepAllFilters(CKTVEQ& eq, int value) {
    for (int i = 0; i < eq.GetSize(); ++i) eq.GetAt(i)->StepDeviceFreq(value);
}

void LoadCrossover(CKTVEQ& eq, const HpfLpfPair& unit) {
    LoadCrossoverFilter(eq.GetHpf(), unit.hpfFrequency.get(), unit.hpfFamily, unit.hpfSlope);
    LoadCrossoverFilter(eq.GetLpf(), unit.lpfFrequency.get(), unit.lpfFamily, unit.lpfSlope);
}

// A filter the equaliser lacks leaves its three fields in the unit as they were.
void PackCrossover(const CKTVEQ& eq, HpfLpfPair& unit) {
    if (const CFilter* hpf = eq.GetHpf()) {
        unit.hpfFrequency.set(static_cast<std::uint16_t>(hpf->GetDeviceFreq()));
        unit.hpfFamily = hpf->GetFamilyByte();
        unit.hpfSlope = hpf->GetSlopeByte();
    }
    if (const CFilter* lpf = eq.GetLpf()) {
        unit.lpfFrequency.set(static_cast<std::uint16_t>(lpf->GetDeviceFreq()));
        unit.lpfFamily = lpf->GetFamilyByte();
        unit.lpfSlope = lpf->GetSlopeByte();
    }
}

// --- the curve

void ChannelCurve::SetPlot(const CRect& plot) {
    plotHeight = plot.Height();
    plotWidth = plot.Width();
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Points start 40 pixels in from the left. PlaceRealPoints adds the same 40, so both
        // curves line up.
        points[i] = CPoint(FreqToPixel(FrequencyGrid[i], plotWidth) + 40, plotHeight / 2);
    }
    PlaceRealPoints();
}

void ChannelCurve::PlaceRealPoints() {
    for (std::size_t i = 0; i < pointsF.size(); ++i) {
        pointsF[i].x = static_cast<float>(FreqToPixelF(FrequencyGrid[i], plotWidth) + 40.0);
    }
}

void ChannelCurve::FollowWhole(const CKTVEQ& eq) {
    baseline = GainToPixel(0.0, plotHeight) + 10;
    const auto& sum = eq.GetCurvePoints();
    // Only the heights are taken; the horizontal positions remain those SetPlot worked out.
    for (std::size_t i = 0; i < points.size(); ++i) points[i].y = sum[i].y;
}

void ChannelCurve::FollowReal(const CKTVEQ& eq) {
    baseline = GainToPixel(0.0, plotHeight) + 10;
    const auto& sum = eq.GetCurvePointsF();
    for (std::size_t i = 0; i < pointsF.size(); ++i) pointsF[i].y = sum[i].y;
}

// --- the base

void CChannelData::SetAllBandsBypass(int on) {
    ModelLock lock(ModelMutex());
    SetFiltersBypass(m_eq, SwitchedFilters(), on);
}

int CChannelData::AreSwitchedFiltersOff() const {
    ModelLock lock(ModelMutex());
    return AreFiltersOff(m_eq, SwitchedFilters());
}

// Not a plain query: IsEqFlat comes through here too, so asking also overwrites the stored flag.
int CChannelData::RecordAllFiltersOff() {
    ModelLock lock(ModelMutex());
    m_allFiltersOff.Set(AreSwitchedFiltersOff());
    return m_allFiltersOff.Get();
}

int CChannelData::StepMarkedCrossover() {
    ModelLock lock(ModelMutex());
    int changed = 0;
    for (CFilter* filter : {m_eq.GetHpf(), m_eq.GetLpf()}) {
        // The mark is read before the step, which may clear it, so the call in which a filter
        // arrives at its target still returns 1. The loop does not stop at the first marked
        // filter: one call can step both.
        if (filter != nullptr && filter->IsChanged() != 0) {
            filter->StepDeviceFreq(0);
            changed = 1;
        }
    }
    return changed;
}

bool CChannelData::Archive(QDataStream& ar, bool storing, const std::function<void()>& values,
                           const std::function<void()>& take) {
    ModelLock lock(ModelMutex());
    ar.setByteOrder(QDataStream::LittleEndian);
    values();
    if (storing) {
        const bool ok = ar.status() == QDataStream::Ok;
        // Serialize stands first in the condition, so the filters are written even when the values
        // already failed; the result is false in either case.
        return m_eq.Serialize(ar, true) && ok;
    }
    // Values that ran short end the load here, before the equaliser is read and before `take` can
    // use the caller's half-filled locals.
    if (ar.status() != QDataStream::Ok) return false;
    if (!m_eq.Serialize(ar, false)) return false;
    take();
    return true;
}

void CChannelData::SetPlotRect(const CRect& plot) {
    ModelLock lock(ModelMutex());
    m_curve.SetPlot(plot);
    m_eq.SetPlotRect(plot);
    // Runs last, since the curve needs the new plot size in both m_curve and the equaliser.
    UpdateCurve();
}

// The drawn curve is the equaliser's summed response; a channel's level does not move it. The real
// points' horizontal positions follow the plot width on every update.
void CChannelData::UpdateCurve() {
    ModelLock lock(ModelMutex());
    // The sum is brought up to date first because both Follow calls below copy their heights from
    // it.
    m_eq.UpdateCurve();
    m_curve.PlaceRealPoints();
    if (m_wholeCurve) m_curve.FollowWhole(m_eq);
    m_curve.FollowReal(m_eq);
}

// --- texts

QString InputPolarityText(int polarity) {
    const bool inverted = polarity != 0;
    if (ChineseUi.load() != 0) return inverted ? QStringLiteral("反相") : QStringLiteral("正相");
    return inverted ? QStringLiteral("Pol-") : QStringLiteral("Pol+");
}

QString InputOnText(int on) {
    return on != 0 ? QStringLiteral("On") : QStringLiteral("OFF");
}

QString InputDelayText(int code) {
    // The two ranges meet at 100: code 99 gives 9.9, 100 gives 10.0 and 105 gives 15.0.
    const double ms = code < 100 ? code * 0.1 : (static_cast<double>(code) - 100.0) + 10.0;
    return platform::formatFixed(ms, 1) + QStringLiteral("ms");
}

QString InputLimiterThresholdText(int code) {
    // Tenths counted up from -30: code 0 gives -30.0, 125 gives -17.5 and 300 gives 0.0.
    return platform::formatFixed(code * 0.1 - 30.0, 1);
}

QString InputThresholdText(int code) {
    // Code 0 is taken out before the formula, which would show it as -120.0; the lowest level
    // shown is therefore code 1, -119.0dBu, and code 120 gives 0.0dBu.
    if (code == 0) return QStringLiteral("OFF");
    return platform::formatFixed(static_cast<double>(code) - 120.0, 1) + QStringLiteral("dBu");
}
