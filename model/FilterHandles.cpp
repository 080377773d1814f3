// CFilter: the handles by which the response graph shows a filter, and the drags that turn mouse
// moves into settings. Positions are pixels of the graph window: the plot of w x h pixels starts
// 40 pixels from the left and 10 from the top, and every stored rectangle includes these margins.
#include "model/Filter.h"

#include "model/Conversions.h"
#include "model/FilterSliderSink.h"
#include "model/Tables.h"

#include <cmath>

namespace {

constexpr int kLeft = 40;  // plot margins in the graph window
constexpr int kTop = 10;

}  // namespace

void CFilter::SetPlotRect(const CRect& plot) {
    m_plotWidth = plot.Width();
    m_plotHeight = plot.Height();
    RecomputeHandleOnly();
    const int zeroY = GainToPixel(0.0, m_plotHeight) + kTop;
    m_curve[0] = CPoint(kLeft, zeroY);
    m_curve[kCurvePoints - 1] = CPoint(m_plotWidth + kLeft, zeroY);
    for (int i = 0; i < kGridPoints; ++i) {
        m_curve[static_cast<std::size_t>(i + 1)].x =
            FreqToPixel(FrequencyGrid[static_cast<std::size_t>(i)], m_plotWidth) + kLeft;
    }
    UpdateResponse();
}

void CFilter::UpdateBandHandle() {
    const int w = m_plotWidth;
    const int h = m_plotHeight;
    int x0 = FreqToPixel(m_freq, w) - 8;
    int y0 = GainToPixel(ShownGain(), h) - 8;
    if (x0 < -8) x0 = -8;
    if (y0 <= 0) y0 = 0;
    if (x0 <= 0 && m_unitIndex >= 9) x0 = 0;  // bands 0-8 may reach 8 pixels past the left edge
    int x1 = x0 + 16;
    int y1 = y0 + 16;
    if (x1 > w) {
        x1 = w;
        x0 = w - 16;
    }
    if (y1 > h) {
        y1 = h;
        y0 = h - 16;
    }
    m_handleRect = CRect(x0 + kLeft, y0 + kTop, x1 + kLeft, y1 + kTop);

    const CRect& r = m_handleRect;
    const int rightEdge = w + kLeft;
    if (m_kind == kPeaking) {
        m_labelRect.top = r.top + 25;
        m_labelRect.bottom = r.bottom + 25;
        if (m_eqBypass != 0) {  // the short label: the gain only
            if (r.right + 20 > rightEdge) {
                m_labelRect.right = rightEdge;
                m_labelRect.left = rightEdge - 50;
            } else if (r.left - 20 < kLeft) {
                m_labelRect.left = kLeft;
                m_labelRect.right = kLeft + 46;
            } else {
                m_labelRect.left = r.left - 25;
                m_labelRect.right = r.right + 25;
            }
        } else {
            if (r.right + 80 > rightEdge) {
                m_labelRect.right = rightEdge;
                m_labelRect.left = rightEdge - 160;
            } else if (r.left - 60 < kLeft) {
                m_labelRect.left = kLeft;
                m_labelRect.right = kLeft + 136;
            } else {
                m_labelRect.left = r.left - 80;
                m_labelRect.right = r.right + 80;
            }
        }
    } else if (m_kind == kLowShelf || m_kind == kHighShelf) {
        m_labelRect.top = r.top + 25;
        m_labelRect.bottom = r.bottom + 25;
        if (r.right + 110 > rightEdge) {
            m_labelRect.right = rightEdge;
            m_labelRect.left = rightEdge - 116;
        } else {
            m_labelRect.left = r.left;
            m_labelRect.right = r.right + 90;
        }
    }
    if ((m_kind == kPeaking || m_kind == kLowShelf || m_kind == kHighShelf) && r.bottom >= h - 15) {
        // near the bottom of the plot the label moves above the handle
        m_labelRect.top = r.top - 25;
        m_labelRect.bottom = r.bottom - 25;
    }
    UpdateSideHandles();
}

void CFilter::UpdateSideHandles() {
    const int w = m_plotWidth;
    CPoint centre = m_handleRect.CenterPoint();
    // The gain counts even while the band is off.
    centre.y += m_gain >= 0.0 ? 10 : -10;
    const double spread = std::pow(2.0, m_bandwidth / 2.0);
    const int xh = FreqToPixel(std::trunc(m_freq * spread), w) + 50;
    m_highSideRect = CRect(xh - 4, centre.y - 4, xh + 4, centre.y + 4);
    const int xl = FreqToPixel(m_freq / spread, w) + 30;
    m_lowSideRect = CRect(xl - 4, centre.y - 4, xl + 4, centre.y + 4);
}

void CFilter::UpdateCrossoverHandle() {
    const int w = m_plotWidth;
    int x0 = FreqToPixel(m_freq, w) - 8;
    // No half-size offset: the handle hangs below that level.
    const int y0 = GainToPixel(m_kind == kHighPass ? -7.0 : -10.0, m_plotHeight);
    if (x0 <= -8) x0 = -8;
    int x1 = x0 + 16;
    const int y1 = y0 + 16;
    if (x1 > w + 8) {
        x1 = w + 8;
        x0 = x1 - 16;
    }
    m_handleRect = CRect(x0 + kLeft, y0 + kTop, x1 + kLeft, y1 + kTop);
    if (m_kind != kHighPass && m_kind != kLowPass) return;
    const CRect& r = m_handleRect;
    m_labelRect.top = r.top - 15;
    if (r.right + 50 > w + kLeft) {
        m_labelRect.right = w + kLeft;
        m_labelRect.left = m_labelRect.right - 66;
    } else {
        m_labelRect.left = r.left;
        m_labelRect.right = r.right + 50;
    }
    m_labelRect.bottom = r.bottom + (m_kind == kHighPass ? 25 : 20);
}

void CFilter::GetHandleCenter(CPoint press) {
    // The offset is taken from the filter's own point rather than from the handle's centre: near
    // the plot's edges the handle is kept inside the plot and its centre leaves the point, so a
    // band at 20 kHz or +12 dB would jump as soon as it was grabbed.
    const CPoint c = m_handleRect.CenterPoint();
    CPoint anchor = c;
    if (m_plotWidth >= 3 && m_plotHeight > 0) {
        anchor.x = FreqToPixel(m_freq, m_plotWidth) + kLeft;
        if (m_kind != kHighPass && m_kind != kLowPass)
            anchor.y = GainToPixel(ShownGain(), m_plotHeight) + kTop;
    }
    m_dragOffset = CPoint(press.x - anchor.x, press.y - anchor.y);
}

double CFilter::ShownGain() const {
    return (m_bypass != 0 || m_off != 0) ? 0.0 : m_gain;
}

void CFilter::OnDragSide(int x, int /*y*/) {
    if (m_draggingLowSide != 0) {
        m_sideOffset[0] = x - m_lowSideRect.right;
    } else if (m_draggingHighSide != 0) {
        m_sideOffset[1] = x - m_highSideRect.left;
    }
}

int CFilter::HitTest(CPoint point) {
    if (m_kind == kHighPass || m_kind == kLowPass) return 0;
    const int w = m_plotWidth;
    const int h = m_plotHeight;
    if (w < 3 || h <= 0) return 0;  // no plot yet: no pixel means anything

    int x = point.x - m_dragOffset.x - kLeft;
    int y = point.y - m_dragOffset.y - kTop;
    if (x <= 0) x = 0;
    if (x >= w) x = w;
    if (y <= 0) y = 0;
    if (y >= h) y = h;

    const int oldFreq = m_freq;
    const int oldGainCode = GetGainCode();
    // A coordinate the pointer has not moved off keeps its value: the pixel column of the band's
    // frequency holds about 1 % of frequencies and its row a fraction of a decibel, so reading
    // them back would move a band that is only dragged up and down (or only sideways). With the
    // channel's EQ bypassed the frequency stays and only the gain follows the mouse.
    if (m_eqBypass == 0 && x != FreqToPixel(m_freq, w)) m_freq = PixelToFreq(x, w);
    m_gain = y == GainToPixel(ShownGain(), h) ? ShownGain() : PixelToGain(y, h);
    if (m_gain > 12.0) m_gain = 12.0;
    if (m_gain < -12.0) m_gain = -12.0;
    if (m_gain == 0.0) {
        m_off = 1;
    } else {
        m_off = 0;
        m_bypass = 0;
    }

    int changed = (m_freq != oldFreq || GetGainCode() != oldGainCode) ? 1 : 0;
    if (y == 0) changed = 1;
    if (changed != 0) SetFreq(m_freq, 1);
    if (m_kind == kLowShelf && m_freq > 2000) SetFreq(2000, 1);
    if (m_kind == kHighShelf && m_freq < 2000) SetFreq(2000, 1);

    const int code = GetGainCode();
    m_gain = GainCodeToDb(code);  // whole 0.1 dB steps
    if (m_notify != nullptr) m_notify->SetValue(code);
    UpdateBandHandle();
    UpdateSideHandles();
    UpdateResponse();
    return changed;
}

int CFilter::OnDrag(int x, int /*y*/) {
    const int w = m_plotWidth;
    if (w < 3) return 1;  // no plot yet
    double bandwidth = 0.0;
    if (m_draggingLowSide != 0) {
        const int f = PixelToFreq(x - kLeft, w);
        bandwidth = 2.0 * std::log10(static_cast<double>(m_freq) / f) / std::log10(2.0);
    } else if (m_draggingHighSide != 0) {
        const int f = PixelToFreq(x - kLeft, w);
        bandwidth = 2.0 * std::log10(static_cast<double>(f) / m_freq) / std::log10(2.0);
    } else {
        return 1;
    }
    if (bandwidth > 3.0) {
        bandwidth = 3.0;
    } else if (!(bandwidth >= 0.05)) {
        bandwidth = 0.05;  // also a band frequency of 0 or below, whose logarithm is undefined
    }
    m_bandwidth = bandwidth;
    SetBandwidthCodeDrag(GetQCode());
    return 1;
}

int CFilter::OnMouseMove(CPoint point, int limit) {
    switch (m_dragMode) {
        case 9:
            return DragCrossover9(point, limit);
        case 10:
            return DragCrossover10(point, limit);
        case 11:
            return DragCrossover11(point, limit);
        default:
            return DragCrossover(point, limit, true, false, false);
    }
}

// The ninth variant is the base rule that also keeps the frequency it sets within 20-20000 Hz
// (which matters only for a limit outside that range).
int CFilter::DragCrossover9(CPoint point, int limit) {
    return DragCrossover(point, limit, true, false, true);
}

int CFilter::DragCrossover10(CPoint point, int limit) {
    return DragCrossover(point, limit, false, false, false);
}

int CFilter::DragCrossover11(CPoint point, int limit) {
    return DragCrossover(point, limit, false, true, false);
}

int CFilter::DragCrossover(CPoint point, int limit, bool leftEdgeRule, bool highPassTo20k,
                           bool clampRange) {
    const auto inRange = [clampRange](int f) {
        if (!clampRange) return f;
        return f < 20 ? 20 : (f > 20000 ? 20000 : f);
    };
    const int w = m_plotWidth;
    if (w < 3) return 0;  // no plot yet
    int x = point.x - m_dragOffset.x - kLeft;
    if (leftEdgeRule && x <= 0) {
        x = 0;
        if (m_kind == kHighPass) {
            // Dragged off the left edge, a high-pass switches itself flat at 20 Hz.
            SetFreq(20, 1);
            FlattenResponse();
            UpdateCrossoverHandle();
            return 1;
        }
    }
    if (x >= w) x = w;
    // Still on the pixel column of its own frequency: the corner stays (the column holds about
    // 1 % of frequencies, and reading it back would move a corner that is only held).
    if (x == FreqToPixel(m_freq, w)) return 0;
    const int f = PixelToFreq(x, w);
    if (f == m_freq) return 0;

    if (m_kind == kHighPass) {
        if (f > limit) {
            SetFreq(inRange(highPassTo20k && f == 20000 ? 20000 : limit), 1);
        } else {
            SetFreq(inRange(f), 1);
        }
        return 1;
    }
    if (m_kind == kLowPass) {
        const int g = inRange(f < limit ? limit : f);
        SetFreq(g, 1);
        UpdateCrossoverHandle();
        if (g == 20000) {
            FlattenResponse();
        } else {
            UpdateResponse();
        }
        return 1;
    }
    return 0;
}
