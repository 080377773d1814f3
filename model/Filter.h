#pragma once
// One equaliser band or crossover filter of a channel: a peaking band, a low or high shelf, a
// high-pass or a low-pass. Settings are kept in engineering units (Hz, dB, octaves) and packed to
// device codes only when the band unit is built. The filter also keeps the frequency last handed
// to the processor, the change flag read by the change scan, its magnitude response on the
// 241-point grid, and the handle geometry by which the response graph draws and drags it.
//
// Threads: the setters run on the UI thread, the change scan (StepDeviceFreq, packing) on the I/O
// worker. A filter has no lock of its own: both sides hold ModelMutex() (model/ParameterImage.h)
// around every call, which also guards the change flag the scan reads and clears.
//
// The class is split by concern: Filter.cpp (settings, device frequency, codes),
// FilterText.cpp (texts and labels), FilterResponse.cpp (response), FilterHandles.cpp (geometry
// and drags).
#include "platform/Gdi.h"

#include <QString>
#include <QtGlobal>

#include <array>

class CFilterSliderSink;
class QDataStream;

class CFilter {
public:
    using CPoint = platform::CPoint;
    using CRect = platform::CRect;

    static constexpr int kGridPoints = 241;
    static constexpr int kCurvePoints = 243;  // the two 0 dB ends around the grid points

    enum Kind { kPeaking = 0, kLowShelf = 1, kHighShelf = 2, kHighPass = 3, kLowPass = 4 };
    enum Family { kLinkwitzRiley = 0, kButterworth = 1, kBessel = 2 };
    static constexpr int kSlopeOff = 7;
    static constexpr int kSlope6dB = 10;

    CFilter();
    CFilter(const CFilter&) = delete;
    CFilter& operator=(const CFilter&) = delete;

    // --- getters
    int GetFreq() const { return m_freq; }
    int GetFreqB() const { return m_freq; }
    int GetDeviceFreq() const { return m_deviceFreq; }
    int GetKind() const { return m_kind; }
    int GetFamily() const { return m_family; }
    int GetSlope() const { return m_slope; }
    int GetGainCode() const;
    int GetQCode() const;
    int IsOff() const { return m_bypass != 0 ? m_bypass : m_off; }
    int IsChanged() const { return m_changed; }
    int GetUnitIndex() const { return m_unitIndex; }
    int GetExtra() const { return m_eqBypass; }
    unsigned char GetSlopeByte() const { return static_cast<unsigned char>(m_slope & 0xFF); }
    unsigned char GetKindByte() const { return static_cast<unsigned char>(m_kind & 0xFF); }
    unsigned char GetUnitIndexByte() const {
        return static_cast<unsigned char>(m_unitIndex & 0xFF);
    }
    double GetGain() const { return m_gain; }
    double GetBandwidth() const { return m_bandwidth; }
    int GetBandType() const;
    int GetBandFlag() const { return m_bandFlag; }
    int GetDragMode() const { return m_dragMode; }
    int GetTwoSlope() const { return m_twoSlope; }
    int GetBypass() const { return m_bypass; }
    int GetOffFlag() const { return m_off; }
    unsigned char GetFamilyByte() const { return static_cast<unsigned char>(m_family & 0xFF); }
    int GetSpareIndex() const { return m_spareIndex; }
    CFilterSliderSink* GetNotifyWnd() const { return m_notify; }

    // --- setters. mark 1 is the edit form (the user changed the value: the change flag takes
    // DeviceOnline), mark 0 the load form (from the image or a default: nothing is marked, and
    // SetFreq sets the device frequency to the target). The setters without a mark always take
    // the edit form.
    void SetFreq(int frequency, int mark);
    void SetSlope(int slope, int mark);
    void SetFamily(int family, int mark);
    void SetKind(int kind, int mark = 1);
    void SetGainCode(int code);
    void SetBandwidthCode(int code);
    void SetOff(int state);
    void SetAllBypass(int on);
    void SetExtra(int value);
    void SetFreqAll(int frequency);
    void SetDeviceFreq(int frequency) { m_deviceFreq = frequency; }
    void SetNotifyWnd(CFilterSliderSink* slider) { m_notify = slider; }
    void SetBandFlag(int value) { m_bandFlag = value; }
    void SetTwoSlope(int value) { m_twoSlope = value; }
    void SetUnitIndex(int value) { m_unitIndex = value; }
    void SetDragMode(int value) { m_dragMode = value; }
    void SetSpareIndex(int value) { m_spareIndex = value; }
    void SetBandwidth(double octaves);
    void SetGain(double dB);
    void SetBandType(int type);
    void SetLowShelf(int slope);
    void SetHighShelf(int slope);

    // Loading a band unit sets five values in a row, and each setter would compute the response
    // again. Between HoldResponse and ReleaseResponse the setters leave the response as it is;
    // the last release computes it once from the final values (the handles never read it).
    void HoldResponse() { ++m_responseHeld; }
    void ReleaseResponse();

    // One step of the device frequency toward the target (the change scan, before it packs the
    // unit): at most a doubling or halving per frame. value is what the change flag takes once
    // the device frequency has arrived, on the step that arrives or on a call that finds it
    // there, so a run of k steps is sent in k frames, the last carrying the target.
    void StepDeviceFreq(int value);

    // Kind, frequency, gain, off, bypass, bandwidth, family and slope of the other filter; the
    // device frequency starts at the other's target.
    void CopyFrom(const CFilter& other);

    // --- archive: kind, target, device frequency (int32), gain (double), bypass, off (int32),
    // bandwidth (double), family, slope, unit index (int32), little-endian, no count or version.
    // The stream's byte order is set here. Afterwards, storing or loading, the handles and the
    // response are recomputed. A load that runs short changes nothing and returns false.
    struct ArchiveFields {
        qint32 kind = 0, freq = 0, deviceFreq = 0;
        double gain = 0.0;
        qint32 bypass = 0, off = 0;
        double bandwidth = 0.0;
        qint32 family = 0, slope = 0, unitIndex = 0;
    };
    bool Serialize(QDataStream& ar, bool storing);
    static bool ReadArchive(QDataStream& ar, ArchiveFields& fields);
    void ApplyArchive(const ArchiveFields& fields);

    // --- texts (Chinese forms while ChineseUi is 1)
    QString GetFreqText() const;
    QString GetGainText() const;
    QString GetBandwidthText() const;
    QString GetQText() const;
    QString GetFamilyText() const;
    QString GetShelfSlopeText() const;
    QString GetSlopeText() const;
    QString GetTypeText() const;
    QString GetDescription();  // rebuilds the label text and returns a copy of it

    // --- response on the frequency grid, in dB
    void UpdateResponse();
    void ResponsePeaking();
    void ResponseShelf();
    void ResponseHighPass();
    void ResponseLowPass();
    const std::array<double, kGridPoints>& GetResponse() const { return m_response; }
    double GetResponse(int i) const { return m_response[static_cast<std::size_t>(i)]; }

    // --- geometry of the response graph (pixels of the graph window: the plot starts 40 pixels
    // from the left and 10 from the top, and every stored position includes these margins)
    void SetPlotRect(const CRect& plot);
    void UpdateBandHandle();
    void UpdateSideHandles();
    void UpdateCrossoverHandle();
    int GetPlotWidth() const { return m_plotWidth; }
    int GetPlotHeight() const { return m_plotHeight; }
    const CRect& GetHandleRect() const { return m_handleRect; }
    const CRect& GetLowSideRect() const { return m_lowSideRect; }
    const CRect& GetHighSideRect() const { return m_highSideRect; }
    const CRect& GetLabelRect() const { return m_labelRect; }
    // The drawn response: points 0 and 242 the 0 dB ends, 1-241 the grid points.
    const std::array<CPoint, kCurvePoints>& GetCurvePoints() const;
    CPoint GetDragOffset() const { return m_dragOffset; }
    int GetLowSideOffset() const { return m_sideOffset[0]; }
    int GetHighSideOffset() const { return m_sideOffset[1]; }

    // --- drags, called by the response graph while one of its dragging flags is set
    // Drag offset := press - the filter's own point (its frequency's pixel column and, for a
    // band, the row of the gain it shows), which is the handle's centre except where the handle
    // is kept inside the plot.
    void GetHandleCenter(CPoint press);
    int HitTest(CPoint point);
    void OnDragSide(int x, int y);
    int OnDrag(int x, int y);
    int OnMouseMove(CPoint point, int limit);
    int DragCrossover9(CPoint point, int limit);
    int DragCrossover10(CPoint point, int limit);
    int DragCrossover11(CPoint point, int limit);

    // Pointer state, written by the response graph.
    int m_handleHot = 0;
    int m_lowSideHot = 0;
    int m_highSideHot = 0;
    int m_draggingHandle = 0;
    int m_draggingLowSide = 0;
    int m_draggingHighSide = 0;

private:
    void Mark();
    void Recompute();  // band or crossover handle by the band flag, then the response
    void RecomputeHandleOnly();
    void SetBandwidthCodeDrag(int code);
    // The gain the handle stands at: 0 while the band is off or bypassed.
    double ShownGain() const;
    void RefreshAfterArchive();
    void FlattenResponse();
    void UpdateCurveHeights() const;
    int DragCrossover(CPoint point, int limit, bool leftEdgeRule, bool highPassTo20k,
                      bool clampRange);
    int OrderCode(bool lowPass) const;
    QString GainPiece() const;
    QString QValueText() const;

    std::array<double, kGridPoints> m_response{};
    CPoint m_dragOffset;
    int m_sideOffset[2] = {0, 0};
    CRect m_handleRect;
    CRect m_lowSideRect;
    CRect m_highSideRect;
    CFilterSliderSink* m_notify = nullptr;
    int m_kind = kPeaking;
    int m_freq = 1000;
    int m_deviceFreq = 20;
    int m_dragMode = 0;
    double m_gain = 0.0;
    int m_off = 1;
    int m_bypass = 0;
    int m_savedBypass = 0;
    double m_bandwidth = 0.57;
    int m_family = kLinkwitzRiley;
    int m_slope = 2;
    int m_unitIndex = 0;
    int m_plotWidth = 0;
    int m_plotHeight = 0;
    int m_bandFlag = 1;
    int m_changed = 0;
    int m_spareIndex = -1;
    int m_twoSlope = 0;
    int m_eqBypass = 0;
    int m_responseHeld = 0;
    // The heights of the curve points follow the response. They are brought up to date when the
    // points are read rather than on every recomputation: a drag recomputes every move, the graph
    // draws the points of one filter at most.
    mutable std::array<CPoint, kCurvePoints> m_curve{};
    mutable bool m_curveHeightsStale = false;
    CRect m_labelRect;
    QString m_label;
};
