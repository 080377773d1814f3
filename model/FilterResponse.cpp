// CFilter: the magnitude response on the 241-point grid. The response pictures what the processor
// does: digital biquad sections at 96 kHz, evaluated at the grid frequencies. It is computed on
// the PC only and never sent.
#include "model/Filter.h"

#include "model/Conversions.h"
#include "model/Tables.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.2831852;  // as the processor's tools write it
constexpr double kSampleRate = 96000.0;
constexpr double kDesignFactor = 0.00006544985;  // two pi over 96000, seven digits
constexpr double kBandwidthFactor = 0.34657359;  // ln(2) / 2
constexpr double kZeroGuard = 1e-10;

// Bounds that only bad settings reach: they keep every value finite and every later pixel
// conversion in range. Nothing a valid setting gives comes near them.
constexpr double kResponseLimit = 1000.0;  // dB
constexpr double kGainLimit = 60.0;        // dB, for the coefficients only

// Cosine and sine of every grid point's evaluation angle, computed once with the same expression
// the evaluation would use, so the values are exactly those of a computation on the fly.
struct GridTrig {
    double cosw[CFilter::kGridPoints];
    double sinw[CFilter::kGridPoints];
    GridTrig() {
        for (int i = 0; i < CFilter::kGridPoints; ++i) {
            const double w = kTwoPi * FrequencyGrid[static_cast<std::size_t>(i)] / kSampleRate;
            cosw[i] = std::cos(w);
            sinw[i] = std::sin(w);
        }
    }
};

const GridTrig& Trig() {
    static const GridTrig trig;
    return trig;
}

// One second-order section, already divided by its a0:
// (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct Section {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    bool pass = true;  // passes everything: 0 dB at every frequency
};

// Divides a section by its a0. An a0 of exactly 0 (or a non-finite one, from bad settings) would
// divide by zero: such a section passes everything instead.
Section Normalised(double a0, double a1, double a2, double b0, double b1, double b2) {
    Section s;
    if (a0 == 0.0 || !std::isfinite(a0)) return s;
    s.b0 = b0 / a0;
    s.b1 = b1 / a0;
    s.b2 = b2 / a0;
    s.a1 = a1 / a0;
    s.a2 = a2 / a0;
    s.pass = false;
    return s;
}

double Guarded(double a0) {
    return a0 == 0.0 ? kZeroGuard : a0;
}

// Sums the sections' values in dB at every grid point. A passing section adds exactly 0 dB and
// is skipped. Each section is taken over the whole grid at once: the magnitude ratios first, in a
// loop without calls that the compiler can vectorise, then the logarithms. Every point still sees
// the same operations in the same order as a point-by-point evaluation.
void Evaluate(const Section* sections, int count, std::array<double, CFilter::kGridPoints>& out) {
    constexpr int n = CFilter::kGridPoints;
    const GridTrig& trig = Trig();
    double sum[n];
    for (int i = 0; i < n; ++i) sum[i] = 0.0;
    double ratio[n];
    for (int k = 0; k < count; ++k) {
        const Section& q = sections[k];
        if (q.pass) continue;
        for (int i = 0; i < n; ++i) {
            const double c = trig.cosw[i];
            const double s = trig.sinw[i];
            const double nr = q.b0 * c + q.b1 + q.b2 * c;
            const double ni = q.b0 * s - q.b2 * s;
            const double dr = c + q.a1 + q.a2 * c;
            const double di = s - q.a2 * s;
            ratio[i] = (nr * nr + ni * ni) / (dr * dr + di * di);
        }
        for (int i = 0; i < n; ++i) sum[i] += 20.0 * std::log10(std::sqrt(ratio[i]));
    }
    for (int i = 0; i < n; ++i) {
        double v = sum[i];
        if (!std::isfinite(v)) {
            v = v > 0.0 ? kResponseLimit : (v < 0.0 ? -kResponseLimit : 0.0);
        } else if (v > kResponseLimit) {
            v = kResponseLimit;
        } else if (v < -kResponseLimit) {
            v = -kResponseLimit;
        }
        out[static_cast<std::size_t>(i)] = v;
    }
}

double ClampedGain(double gain) {
    if (gain > kGainLimit) return kGainLimit;
    if (gain < -kGainLimit) return -kGainLimit;
    return gain;
}

// Damping of each second-order section (one over twice its Q) by order code 0-6; for the
// first-order section of an odd code it scales the corner instead. 0 is a section that passes.
constexpr double kDampingLR[7][4] = {
    {1.0, 0, 0, 0},
    {1.0, 0.70422535211, 0, 0},
    {0.70422535211, 0.70422535211, 0, 0},
    {1.0, 0.62, 0.62, 0},
    {1.0, 0.5, 0.5, 0},
    {1.0, 0.453134315, 0.92592592593, 0.453134315},
    {0.92592592593, 0.373134315, 0.92592592593, 0.373134315},
};
constexpr double kDampingBW[7][4] = {
    {0.70422535, 0, 0, 0},
    {1.0, 0.5, 0, 0},
    {0.92592593, 0.38167939, 0, 0},
    {1.0, 0.8064616129, 0.3086417953, 0},
    {0.96153846, 0.70422535211, 0.2590673575, 0},
    {1.0, 0.90909090909, 0.625, 0.2222222222},
    {0.98039216, 0.83333333, 0.55555556, 0.1953125},
};

struct BesselHighPassRow {
    double p[4];
    double divisor;
};
constexpr BesselHighPassRow kBesselHighPass[7] = {
    {{0.70422535, 0, 0, 0}, 1.2683112435},
    {{0.756, 0.72463768, 0, 0}, 1.2854981442},
    {{0.96153846, 0.61728395, 0, 0}, 1.5006420029},
    {{0.6656, 0.8928571428, 0.54347826, 0}, 1.3854981442},
    {{0.980392156, 0.819672131, 0.490196, 0}, 1.5554981442},
    {{0.5937, 0.943396226415, 0.757575757576, 0.4424778761}, 1.5554981442},
    {{0.98039216, 0.89285714, 0.70422535, 0.40650406}, 1.679120141},
};

// Analog prototype sections 1 / (d s^2 + c s + 1) as (c, d); c = 0 passes.
struct BesselLowPassRow {
    double c[4];
    double d[4];
    double divisor;
};
constexpr BesselLowPassRow kBesselLowPass[7] = {
    {{1.0, 0, 0, 0}, {0.3333333333, 0, 0, 0}, 1.3616541287},
    {{0.5693712514, 0.430628846, 0, 0}, {0.154812441, 0, 0, 0}, 1.75567236868},
    {{0.369, 0.6278294896, 0, 0}, {0.087858766, 0.109408, 0, 0}, 2.1139176749},
    {{0.6656, 1.1402, 0.6216, 0}, {0, 0.4128, 0.3245, 0}, 1.0},
    {{1.2217, 0.9686, 0.5131, 0}, {0.3887, 0.3505, 0.2756, 0}, 1.0},
    {{0.5937, 1.0944, 0.8304, 0.4332}, {0, 0.3395, 0.3011, 0.2381}, 1.0},
    {{0.117235677, 0.226516664, 0.3067559, 0.3494916166},
     {0.02064747, 0.0259273886, 0.0294683265, 0.031272257},
     3.17961723751},
};

bool IsFirstOrderCode(int code) {
    return code == 1 || code == 3 || code == 5 || code == 10;
}

}  // namespace

int CFilter::OrderCode(bool lowPass) const {
    if (m_twoSlope != 0) return m_slope == 1 ? 2 : m_slope;
    int code = m_slope;
    if (m_family == kBessel && !lowPass) {
        // The Bessel high-pass sets are stored in another order than their slope texts.
        switch (code) {
            case 3:
                return 5;
            case 4:
                return 6;
            case 5:
                return 3;
            case 6:
                return 4;
            default:
                break;
        }
    }
    return code;
}

void CFilter::FlattenResponse() {
    m_response.fill(0.0);
}

const std::array<CFilter::CPoint, CFilter::kCurvePoints>& CFilter::GetCurvePoints() const {
    if (m_curveHeightsStale) UpdateCurveHeights();
    return m_curve;
}

void CFilter::UpdateCurveHeights() const {
    m_curveHeightsStale = false;
    for (int i = 0; i < kGridPoints; ++i) {
        m_curve[static_cast<std::size_t>(i + 1)].y =
            GainToPixel(m_response[static_cast<std::size_t>(i)], m_plotHeight) + 10;
    }
}

void CFilter::ReleaseResponse() {
    if (m_responseHeld > 0 && --m_responseHeld == 0) UpdateResponse();
}

void CFilter::UpdateResponse() {
    if (m_responseHeld > 0) return;
    switch (m_kind) {
        case kPeaking:
            if (m_bypass != 0 || m_off != 0) {
                FlattenResponse();
            } else {
                ResponsePeaking();
            }
            break;
        case kLowShelf:
        case kHighShelf:
            if (m_bypass != 0 || m_off != 0) {
                FlattenResponse();
            } else {
                ResponseShelf();
            }
            break;
        case kHighPass:
            if (m_freq == 20 || m_slope == kSlopeOff) {
                FlattenResponse();
            } else {
                ResponseHighPass();
            }
            break;
        case kLowPass:
            if (m_freq == 20000 || m_slope == kSlopeOff) {
                FlattenResponse();
            } else {
                ResponseLowPass();
            }
            break;
        default:
            break;
    }
    m_curveHeightsStale = true;  // the heights follow when the points are read
}

void CFilter::ResponsePeaking() {
    // The centre snaps to the grid: a band at 1010 Hz is computed at 1000 Hz.
    const double f0 =
        FrequencyGrid[static_cast<std::size_t>(NearestGridIndex(static_cast<double>(m_freq)))];
    const double w0 = f0 * kDesignFactor;
    const double gain = ClampedGain(m_gain);
    const double a = std::pow(10.0, gain / 40.0);
    const double sn = std::sin(w0);
    const double alpha = sn * std::sinh(kBandwidthFactor * m_bandwidth * w0 / sn);
    const double cs = std::cos(w0);
    const Section s = Normalised(1.0 + alpha / a, -2.0 * cs, 1.0 - alpha / a, 1.0 + alpha * a,
                                 -2.0 * cs, 1.0 - alpha * a);
    Evaluate(&s, 1, m_response);
}

void CFilter::ResponseShelf() {
    double m = 0.0;
    double slope = 0.0;
    if (m_kind == kLowShelf && m_slope == 0) {
        m = 2.0;
        slope = 0.5;
    } else if (m_kind == kLowShelf && m_slope == 1) {
        m = 1.2727272727;
        slope = 1.3;
    } else if (m_kind == kHighShelf && m_slope == 0) {
        m = 0.4545454546;
        slope = 0.5;
    } else if (m_kind == kHighShelf && m_slope == 1) {
        m = 0.76923076923;
        slope = 1.3;
    } else {
        FlattenResponse();  // a shelf slope without a defined response
        return;
    }
    if (m_gain == 0.0) {
        FlattenResponse();
        return;
    }
    const double w0 = m_freq * kDesignFactor * m;
    const double a = std::pow(10.0, ClampedGain(m_gain) / 40.0);
    double root = (a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0;
    if (root < 0.0) root = 0.0;  // only gains far beyond the device's range get here
    const double alpha = std::sin(w0) / 2.0 * std::sqrt(root);
    const double beta = 2.0 * std::sqrt(a) * alpha;
    const double c = std::cos(w0);
    Section s;
    if (m_kind == kLowShelf) {
        s = Normalised((a + 1) + (a - 1) * c + beta, -2 * ((a - 1) + (a + 1) * c),
                       (a + 1) + (a - 1) * c - beta, a * ((a + 1) - (a - 1) * c + beta),
                       2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - beta));
    } else {
        s = Normalised((a + 1) - (a - 1) * c + beta, 2 * ((a - 1) - (a + 1) * c),
                       (a + 1) - (a - 1) * c - beta, a * ((a + 1) + (a - 1) * c + beta),
                       -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - beta));
    }
    Evaluate(&s, 1, m_response);
}

void CFilter::ResponseHighPass() {
    const int code = OrderCode(false);
    double p[4] = {0, 0, 0, 0};
    double f = m_freq;
    if (m_family == kLinkwitzRiley || m_family == kButterworth) {
        if (code == kSlope6dB) {
            p[0] = m_family == kLinkwitzRiley ? 1.0 : 0.70422535;
        } else if (code >= 0 && code <= 6) {
            const double* row = m_family == kLinkwitzRiley ? kDampingLR[code] : kDampingBW[code];
            for (int k = 0; k < 4; ++k) p[k] = row[k];
        } else {
            FlattenResponse();  // no set for this code
            return;
        }
    } else if (m_family == kBessel) {
        const BesselHighPassRow* row = nullptr;
        if (code == kSlope6dB) {
            row = &kBesselHighPass[0];
        } else if (code >= 0 && code <= 6) {
            row = &kBesselHighPass[code];
        } else {
            FlattenResponse();
            return;
        }
        for (int k = 0; k < 4; ++k) p[k] = row->p[k];
        f = f / row->divisor;
    } else {
        FlattenResponse();  // unknown family
        return;
    }

    const double wc = f * kDesignFactor;
    const double cs = std::cos(wc);
    const double sn = std::sin(wc);
    const double t = std::tan(wc / 2.0);
    Section sections[4];
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) continue;
        const double alpha = sn * p[k];
        const double b0 = (1.0 + cs) / 2.0;
        sections[k] = Normalised(Guarded(1.0 + alpha), -2.0 * cs, 1.0 - alpha, b0, -2.0 * b0, b0);
    }
    if (IsFirstOrderCode(code)) {
        sections[0] = Normalised(Guarded(p[0] * t + 1.0), p[0] * t - 1.0, 0.0, 1.0, -1.0, 0.0);
    }
    Evaluate(sections, 4, m_response);
}

void CFilter::ResponseLowPass() {
    const int code = OrderCode(true);
    Section sections[4];

    if (m_family == kBessel && code != kSlope6dB) {
        int set = code;
        switch (code) {  // stored in another order than their slope texts
            case 3:
                set = 6;
                break;
            case 4:
                set = 5;
                break;
            case 5:
                set = 3;
                break;
            case 6:
                set = 4;
                break;
            default:
                break;
        }
        if (set < 0 || set > 6) {
            FlattenResponse();
            return;
        }
        const BesselLowPassRow& row = kBesselLowPass[set];
        const double f = m_freq / row.divisor;
        const double wc = f * kDesignFactor;
        const double tt = std::tan(wc / 2.0);
        const double t2 = tt * tt;
        for (int k = 0; k < 4; ++k) {
            const double c = row.c[k];
            const double d = row.d[k];
            if (c == 0.0) continue;
            // bilinear transform of 1 / (d s^2 + c s + 1); d = 0 gives a first-order section
            sections[k] =
                Normalised(c * tt + t2 + d, 2.0 * t2 - 2.0 * d, t2 - c * tt + d, t2, 2.0 * t2, t2);
        }
        Evaluate(sections, 4, m_response);
        return;
    }

    double p[4] = {0, 0, 0, 0};
    if (code == kSlope6dB) {
        p[0] = 1.0;
    } else if ((m_family == kLinkwitzRiley || m_family == kButterworth) && code >= 0 && code <= 6) {
        const double* row = m_family == kLinkwitzRiley ? kDampingLR[code] : kDampingBW[code];
        for (int k = 0; k < 4; ++k) p[k] = row[k];
    } else {
        FlattenResponse();  // unknown family or a code without a set
        return;
    }
    const double wc = m_freq * kDesignFactor;
    const double cs = std::cos(wc);
    const double sn = std::sin(wc);
    const double t = std::tan(wc / 2.0);
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) continue;
        const double alpha = sn * p[k];
        const double b0 = (1.0 - cs) / 2.0;
        sections[k] = Normalised(Guarded(1.0 + alpha), -2.0 * cs, 1.0 - alpha, b0, 2.0 * b0, b0);
    }
    if (IsFirstOrderCode(code)) {
        sections[0] = Normalised(Guarded(t + p[0]), t - p[0], 0.0, t, t, 0.0);
    }
    Evaluate(sections, 4, m_response);
}
