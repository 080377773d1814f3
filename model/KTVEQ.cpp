// CKTVEQ: building, curve and band units of a channel equaliser.
#include "model/KTVEQ.h"

#include "model/Conversions.h"
#include "model/Tables.h"

#include <QDataStream>

#include <cstdint>

namespace {

// Entry i of a band-centre table; a builder asked for more bands than the table holds gets the
// table's last entry rather than a read past its end.
template <std::size_t N>
int TableEntry(const std::array<int, N>& table, int i) {
    if (i < 0) i = 0;
    if (i >= static_cast<int>(N)) i = static_cast<int>(N) - 1;
    return table[static_cast<std::size_t>(i)];
}

}  // namespace

CFilter* CKTVEQ::Append() {
    m_filters.push_back(std::make_unique<CFilter>());
    return m_filters.back().get();
}

CFilter* CKTVEQ::GetAt(int n) const {
    if (n < 0 || n >= GetSize()) return nullptr;
    return m_filters[static_cast<std::size_t>(n)].get();
}

CFilter* CKTVEQ::GetHpf() const {
    CFilter* f = GetAt(GetSize() - 2);
    Q_ASSERT(f == nullptr || f->GetKind() == CFilter::kHighPass);
    return f;
}

CFilter* CKTVEQ::GetLpf() const {
    CFilter* f = GetAt(GetSize() - 1);
    Q_ASSERT(f == nullptr || f->GetKind() == CFilter::kLowPass);
    return f;
}

int CKTVEQ::GetUnitIndexByte(int n) const {
    const CFilter* f = GetAt(n);
    return f != nullptr ? f->GetUnitIndexByte() : 0;
}

// --- builders
// A default is not an edit: every builder uses the load form of the setters, so a data set built
// while a link is up (DeviceOnline set) starts with target and device frequency equal and nothing
// marked for sending, as one built at start-up does.

// The microphone's and the music inputs' crossovers: Bessel, two slopes, 12 dB/oct.
void CKTVEQ::AppendCrossovers(int crossoverUnit, int lowPassFreq) {
    const int kinds[2] = {CFilter::kHighPass, CFilter::kLowPass};
    const int freqs[2] = {20, lowPassFreq};
    for (int k = 0; k < 2; ++k) {
        CFilter* x = Append();
        x->SetKind(kinds[k], 0);
        x->SetSlope(0, 0);
        x->SetFamily(CFilter::kBessel, 0);
        x->SetBandFlag(0);
        x->SetFreq(freqs[k], 0);
        x->SetUnitIndex(crossoverUnit);
        x->SetTwoSlope(1);
    }
}

void CKTVEQ::BuildMicBands(int count, int crossoverUnit, int lowPassFreq) {
    for (int i = 0; i <= count; ++i) {
        CFilter* band = Append();
        band->SetFreq(TableEntry(Band15Frequencies, i), 0);
        if (i == 0) {
            band->SetSlope(0, 0);
            band->SetKind(CFilter::kLowShelf, 0);
        }
        if (i == count) {
            band->SetSlope(0, 0);
            band->SetKind(CFilter::kHighShelf, 0);
        }
        band->SetUnitIndex(i);
    }
    AppendCrossovers(crossoverUnit, lowPassFreq);
}

void CKTVEQ::BuildInputBands(int count, int crossoverUnit, int lowPassFreq) {
    for (int i = 0; i <= count; ++i) {
        CFilter* band = Append();
        // bands 0-14 on the 15-band table, from 15 on again along the ISO table
        band->SetFreq(
            i <= 14 ? TableEntry(Band15Frequencies, i) : TableEntry(IsoBandFrequencies, i), 0);
        band->SetUnitIndex(i);
    }
    AppendCrossovers(crossoverUnit, lowPassFreq);
}

void CKTVEQ::BuildEffectBands(int count, int crossoverUnit, int lowPassFreq) {
    for (int i = 0; i <= count; ++i) {
        CFilter* band = Append();
        band->SetFreq(TableEntry(EffectBandFrequencies, i), 0);
        band->SetUnitIndex(i);
    }
    const int kinds[2] = {CFilter::kHighPass, CFilter::kLowPass};
    const int freqs[2] = {20, lowPassFreq};
    for (int k = 0; k < 2; ++k) {
        CFilter* x = Append();
        x->SetKind(kinds[k], 0);
        x->SetBandFlag(0);
        x->SetFamily(CFilter::kBessel, 0);
        x->SetFreq(freqs[k], 0);
        x->SetUnitIndex(crossoverUnit);
        x->SetTwoSlope(1);  // the slope stays 2: computed as 24 dB/oct, without a text
        x->SetDragMode(8);
    }
}

void CKTVEQ::BuildOutputBands(int count, int crossoverUnit, int highPassDragMode, int highPassFreq,
                              int lowPassFreq) {
    for (int i = 0; i <= count; ++i) {
        CFilter* band = Append();
        band->SetFreq(TableEntry(IsoBandFrequencies, i), 0);
        band->SetUnitIndex(i);
    }
    CFilter* hpf = Append();  // Linkwitz-Riley 24 dB/oct: the defaults
    hpf->SetKind(CFilter::kHighPass, 0);
    hpf->SetBandFlag(0);
    hpf->SetFreq(highPassFreq, 0);
    hpf->SetUnitIndex(crossoverUnit);
    hpf->SetDragMode(highPassDragMode);
    CFilter* lpf = Append();
    lpf->SetKind(CFilter::kLowPass, 0);
    lpf->SetBandFlag(0);
    lpf->SetFreq(lowPassFreq, 0);
    lpf->SetUnitIndex(crossoverUnit);
    lpf->SetDragMode(12);
}

// --- curve

void CKTVEQ::SetPlotRect(const CRect& plot) {
    m_plotHeight = plot.Height();
    m_plotWidth = plot.Width();
    for (int i = 0; i < kGridPoints; ++i) {
        m_curve[static_cast<std::size_t>(i)] =
            CPoint(FreqToPixel(FrequencyGrid[static_cast<std::size_t>(i)], m_plotWidth) + 40,
                   m_plotHeight / 2);
    }
    for (auto& f : m_filters) f->SetPlotRect(plot);
}

void CKTVEQ::SumResponses(std::array<double, kGridPoints>& sum) const {
    sum.fill(0.0);
    for (const auto& f : m_filters) {
        const auto& r = f->GetResponse();
        for (int i = 0; i < kGridPoints; ++i)
            sum[static_cast<std::size_t>(i)] += r[static_cast<std::size_t>(i)];
    }
}

void CKTVEQ::UpdateCurve() {
    std::array<double, kGridPoints> sum;
    SumResponses(sum);
    for (std::size_t i = 0; i < sum.size(); ++i) {
        m_curve[i].y = GainToPixel(sum[i], m_plotHeight) + 10;
        m_curveF[i].y = static_cast<float>(GainToPixelF(sum[i], m_plotHeight) + 10);
    }
}

void CKTVEQ::UpdateCurveFloat() {
    std::array<double, kGridPoints> sum;
    SumResponses(sum);
    for (std::size_t i = 0; i < sum.size(); ++i) {
        m_curveF[i].y = static_cast<float>(GainToPixelF(sum[i], m_plotHeight) + 10);
    }
}

void CKTVEQ::UpdateCurveInt() {
    std::array<double, kGridPoints> sum;
    SumResponses(sum);
    for (std::size_t i = 0; i < sum.size(); ++i) {
        m_curve[i].y = GainToPixel(sum[i], m_plotHeight) + 10;
    }
}

void CKTVEQ::UpdateCurveOf(int n) {
    const CFilter* f = GetAt(n);
    if (f == nullptr) return;
    const auto& r = f->GetResponse();
    for (std::size_t i = 0; i < r.size(); ++i) {
        m_curve[i].y = GainToPixel(r[i], m_plotHeight) + 10;
    }
}

// --- band units

const BandRecord& CKTVEQ::PackBand(int n) {
    m_unit = BandRecord{};
    const CFilter* f = GetAt(n);
    if (f == nullptr) return m_unit;
    m_unit.frequency.set(static_cast<std::uint16_t>(f->GetDeviceFreq()));
    m_unit.gain.set(
        static_cast<std::uint16_t>(f->IsOff() != 0 ? FlatGainField : f->GetGainCode() + 400));
    m_unit.qCode.set(static_cast<std::uint16_t>(f->GetQCode()));
    m_unit.slope = f->GetSlopeByte();
    m_unit.kind = f->GetKindByte();
    return m_unit;
}

bool CKTVEQ::UnpackBand(const BandRecord& unit, int n) {
    CFilter* f = GetAt(n);
    if (f == nullptr) return false;
    f->HoldResponse();
    f->SetGainCode(unit.gain.getSigned() - 400);
    f->SetBandwidthCode(unit.qCode.getSigned());
    f->SetSlope(unit.slope, 1);
    f->SetKind(unit.kind, 1);
    f->SetFreq(unit.frequency.getSigned(), 0);  // the load form: device := target
    f->StepDeviceFreq(0);  // clears the flag that the setters above may have set
    f->ReleaseResponse();
    return true;
}

void CKTVEQ::CopyFrom(const CKTVEQ& other) {
    const int n = GetSize() < other.GetSize() ? GetSize() : other.GetSize();
    for (int i = 0; i < n; ++i) GetAt(i)->CopyFrom(*other.GetAt(i));
}

bool CKTVEQ::Serialize(QDataStream& ar, bool storing) {
    if (storing) {
        bool ok = true;
        for (auto& f : m_filters) ok = f->Serialize(ar, true) && ok;
        return ok;
    }
    std::vector<CFilter::ArchiveFields> fields(m_filters.size());
    for (auto& record : fields) {
        if (!CFilter::ReadArchive(ar, record)) return false;
    }
    // A damaged archive must not turn a crossover into another kind: GetHpf and GetLpf rely on
    // the last two filters being the high-pass and the low-pass.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int kind = m_filters[i]->GetKind();
        const bool crossover = kind == CFilter::kHighPass || kind == CFilter::kLowPass;
        if (crossover && fields[i].kind != kind) {
            ar.setStatus(QDataStream::ReadCorruptData);
            return false;
        }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) m_filters[i]->ApplyArchive(fields[i]);
    return true;
}
