// CFilter: settings, device-frequency following and device codes.
#include "model/Filter.h"

#include "model/Conversions.h"
#include "model/DeviceOnline.h"
#include "model/FilterSliderSink.h"

#include <QDataStream>

#include <cmath>

namespace {

// A device frequency of 0 (or below, from a bad image) is taken as 20 Hz before it is compared
// with the target, so no step ever divides by it.
int UsableDeviceFreq(int device) {
    return device <= 0 ? 20 : device;
}

}  // namespace

CFilter::CFilter() = default;

// Assigns rather than accumulates, so an edit made offline leaves the flag at 0 even if a change
// was pending.
void CFilter::Mark() {
    m_changed = DeviceOnline.load() != 0 ? 1 : 0;
}

void CFilter::RecomputeHandleOnly() {
    if (m_bandFlag != 0) {
        UpdateBandHandle();
    } else {
        UpdateCrossoverHandle();
    }
}

// The side handles are not refreshed here, so setters that change the bandwidth call
// UpdateSideHandles themselves.
void CFilter::Recompute() {
    RecomputeHandleOnly();
    UpdateResponse();
}

// --- device codes

int CFilter::GetGainCode() const {
    // m_gain keeps its setting while the band is off or bypassed, so switching it back on restores
    // the earlier code.
    if (m_bypass != 0 || m_off != 0) return 200;
    return GainDbToCode(m_gain);
}

// plus 0.05, not 0.5: it absorbs the rounding error of the division (0.57 octave gives 52)
int CFilter::GetQCode() const {
    return OctavesToBandwidthCode(m_bandwidth);
}

// Packs kind and slope into one number: a low shelf with slope 0 or 1 gives 1 or 2, a high shelf 3
// or 4. The crossover kinds share 0 with peaking.
int CFilter::GetBandType() const {
    switch (m_kind) {
        case kLowShelf:
            return 1 + m_slope;
        case kHighShelf:
            return 3 + m_slope;
        default:
            return 0;
    }
}

// --- setters

void CFilter::SetFreq(int frequency, int mark) {
    if (mark == 0) {
        m_freq = frequency;
        m_deviceFreq = frequency;
        Recompute();
        return;
    }
    const bool online = DeviceOnline.load() != 0;
    m_freq = frequency;
    if (m_bandFlag != 0) {
        if (!online) m_deviceFreq = frequency;
        m_deviceFreq = UsableDeviceFreq(m_deviceFreq);
        // Less than an octave up or at most an octave down is taken at once, and a wider jump is
        // left to StepDeviceFreq. From 1000 Hz, 1999 and 500 are taken, while 2000 and 499 leave
        // the device frequency at 1000. The downward test divides as double because integer
        // division would give 0 for a lower target.
        if (m_freq >= m_deviceFreq) {
            if (m_freq / m_deviceFreq < 2) m_deviceFreq = m_freq;
        } else if (static_cast<double>(m_freq) / m_deviceFreq >= 0.5) {
            m_deviceFreq = m_freq;
        }
    } else {
        if (m_notify != nullptr) m_notify->SetValueFromDouble(m_freq);
        m_deviceFreq = UsableDeviceFreq(m_deviceFreq);
        // A lower target never moves the device frequency at once while online: the change scan
        // halves it step by step.
        if (m_freq >= m_deviceFreq && m_freq / m_deviceFreq < 2) m_deviceFreq = m_freq;
        // Comes last so that offline the target replaces whatever the online rule above left, in
        // either direction.
        if (!online) m_deviceFreq = m_freq;
    }
    Recompute();
    Mark();
}

// From 100 Hz toward 1000 successive calls give 200, 400, 800 and 1000; from 1000 toward 300 they
// give 500 and 300. Until arrival the change flag stays 1, which keeps the unit due for another
// frame.
void CFilter::StepDeviceFreq(int value) {
    if (m_freq == m_deviceFreq) {
        m_changed = value;
        return;
    }
    if (m_freq <= 0 || m_deviceFreq <= 0) {
        // Not a frequency the processor can step through: hand it over in one frame.
        m_deviceFreq = m_freq;
    } else if (m_freq / m_deviceFreq >= 2) {
        m_deviceFreq = 2 * m_deviceFreq;
    } else if (static_cast<double>(m_freq) / m_deviceFreq <= 0.5) {
        m_deviceFreq = m_deviceFreq / 2;
    } else {
        m_deviceFreq = m_freq;
    }
    // The step that reaches the target is the last frame of the run: sending the unit once more
    // would only repeat it.
    m_changed = m_deviceFreq == m_freq ? value : 1;
}

void CFilter::SetSlope(int slope, int mark) {
    m_slope = slope;
    UpdateResponse();
    // Only a mark of exactly 1 counts as an edit here, whereas SetFreq takes any nonzero mark as
    // one.
    if (mark == 1) Mark();
}

void CFilter::SetFamily(int family, int mark) {
    m_family = family;
    UpdateResponse();
    if (mark == 1) Mark();
}

void CFilter::SetKind(int kind, int mark) {
    m_kind = kind;
    // The target is left alone, so with a target of 5000 the scan would step from 20000 through
    // 10000 to 5000, unless a load-form SetFreq follows and sets both.
    if (kind == kLowPass) m_deviceFreq = 20000;
    UpdateResponse();
    if (mark == 1) Mark();
}

void CFilter::SetGainCode(int code) {
    m_gain = GainCodeToDb(code);
    // A gain of 0 dB switches the band off, and any other gain clears both off and bypass, so
    // moving the gain brings a silenced band back.
    if (m_gain == 0.0) {
        m_off = 1;
    } else {
        m_off = 0;
        m_bypass = 0;
    }
    UpdateBandHandle();
    UpdateResponse();
    Mark();
}

void CFilter::SetBandwidthCode(int code) {
    m_bandwidth = BandwidthCodeToOctaves(code);
    UpdateSideHandles();
    UpdateResponse();
    Mark();
}

void CFilter::SetBandwidthCodeDrag(int code) {
    SetBandwidthCode(code);
}

void CFilter::SetBandwidth(double octaves) {
    m_bandwidth = octaves;
    UpdateSideHandles();
    UpdateResponse();
    Mark();
}

// Unlike SetGainCode this leaves off and bypass alone, so a band that is off still reports code
// 200 afterwards.
void CFilter::SetGain(double dB) {
    m_gain = dB;
    UpdateBandHandle();
    UpdateResponse();
    Mark();
}

void CFilter::SetOff(int state) {
    // Leaving bypass counts as a change in itself, so state is then applied even if m_off already
    // equals it. At 0 dB there is nothing to switch, and both paths return without marking.
    if (m_bypass != 0) {
        m_bypass = 0;
        if (m_gain == 0.0) return;
    } else if (m_off == state || m_gain == 0.0) {
        return;
    }
    m_off = state;
    if (state == 0) m_bypass = 0;
    Recompute();
    Mark();
}

void CFilter::SetAllBypass(int on) {
    if (on != 0) {
        // The band's own bypass is kept here for the call with 0 to restore. Calls must alternate,
        // since a second nonzero call in a row would save the imposed bypass instead.
        m_savedBypass = m_bypass;
        m_bypass = on;
    } else {
        m_bypass = m_savedBypass;
    }
    // A band that is off already stands at 0 dB, so bypass changes nothing in its handle or
    // response.
    if (m_off == 0) Recompute();
}

void CFilter::SetExtra(int value) {
    m_eqBypass = value;
    // Only bands are given the channel's EQ bypass; a crossover keeps its own handle.
    RecomputeHandleOnly();
}

// Resets the band to a flat one at the given frequency. It is switched off to match its 0 dB gain,
// as SetGainCode would do, and is not marked.
void CFilter::SetFreqAll(int frequency) {
    m_freq = frequency;
    m_deviceFreq = frequency;
    m_bandwidth = 0.57;
    m_gain = 0.0;
    m_off = 1;
    UpdateSideHandles();
    Recompute();
}

// Inverse of GetBandType: 2 becomes a low shelf with slope 1, 3 a high shelf with slope 0. An
// unknown type returns before anything is changed or marked.
void CFilter::SetBandType(int type) {
    switch (type) {
        case 0:
            m_kind = kPeaking;
            break;
        case 1:
        case 2:
            m_kind = kLowShelf;
            m_slope = type - 1;
            // Low shelves stay at or below 2000 Hz and high shelves at or above it. Only the
            // target is moved, so the scan steps the device frequency after it.
            if (m_freq > 2000) m_freq = 2000;
            break;
        case 3:
        case 4:
            m_kind = kHighShelf;
            m_slope = type - 3;
            if (m_freq < 2000) m_freq = 2000;
            break;
        default:
            return;
    }
    UpdateBandHandle();
    UpdateResponse();
    Mark();
}

void CFilter::SetLowShelf(int slope) {
    SetBandType(slope == 1 ? 2 : 1);
}

void CFilter::SetHighShelf(int slope) {
    SetBandType(slope == 1 ? 4 : 3);
}

// Unit index, band flag and slider stay this filter's own, so it still addresses its own unit.
// Nothing is marked.
void CFilter::CopyFrom(const CFilter& other) {
    m_kind = other.m_kind;
    m_freq = other.m_freq;
    m_deviceFreq = other.m_freq;
    m_gain = other.m_gain;
    m_off = other.m_off;
    m_bypass = other.m_bypass;
    m_bandwidth = other.m_bandwidth;
    m_family = other.m_family;
    m_slope = other.m_slope;
    Recompute();
}

// --- archive

bool CFilter::ReadArchive(QDataStream& ar, ArchiveFields& f) {
    ar.setByteOrder(QDataStream::LittleEndian);
    ar.setFloatingPointPrecision(QDataStream::DoublePrecision);
    ar >> f.kind >> f.freq >> f.deviceFreq >> f.gain >> f.bypass >> f.off >> f.bandwidth >>
        f.family >> f.slope >> f.unitIndex;
    // QDataStream keeps its first error, so this one check covers all ten reads, 48 bytes in
    // total.
    return ar.status() == QDataStream::Ok;
}

// The change flag is left as it was, and a device frequency short of the target is restored as
// such.
void CFilter::ApplyArchive(const ArchiveFields& f) {
    m_kind = f.kind;
    m_freq = f.freq;
    m_deviceFreq = f.deviceFreq;
    m_gain = f.gain;
    m_bypass = f.bypass;
    m_off = f.off;
    m_bandwidth = f.bandwidth;
    m_family = f.family;
    m_slope = f.slope;
    m_unitIndex = f.unitIndex;
    RefreshAfterArchive();
}

void CFilter::RefreshAfterArchive() {
    if (m_bandFlag != 0) {
        UpdateBandHandle();
        UpdateSideHandles();
    } else {
        UpdateCrossoverHandle();
    }
    UpdateResponse();
}

bool CFilter::Serialize(QDataStream& ar, bool storing) {
    if (!storing) {
        ArchiveFields fields;
        // Reading into a local struct first is what leaves the filter untouched when the stream
        // runs short.
        if (!ReadArchive(ar, fields)) return false;
        ApplyArchive(fields);
        return true;
    }
    ar.setByteOrder(QDataStream::LittleEndian);
    ar.setFloatingPointPrecision(QDataStream::DoublePrecision);
    ar << qint32(m_kind) << qint32(m_freq) << qint32(m_deviceFreq) << m_gain << qint32(m_bypass)
       << qint32(m_off) << m_bandwidth << qint32(m_family) << qint32(m_slope)
       << qint32(m_unitIndex);
    RefreshAfterArchive();
    return ar.status() == QDataStream::Ok;
}
