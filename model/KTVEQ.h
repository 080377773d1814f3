#pragma once
// The equaliser of one channel: an ordered array of filters, first the bands, then the high-pass,
// then the low-pass. It builds its filters with the channel's band frequencies, sums their
// responses into the channel curve, hands the plot rectangle to its filters, and converts a band
// between its filter form and the 8-byte band unit of the parameter image.
//
// Threads: as its filters, the equaliser is guarded by ModelMutex(), held by its callers.
#include "model/DataDefine.h"
#include "model/Filter.h"

#include <array>
#include <memory>
#include <vector>

class CKTVEQ {
public:
    using CPoint = platform::CPoint;
    using CRect = platform::CRect;
    static constexpr int kGridPoints = CFilter::kGridPoints;

    struct CurvePointF {
        float x = 0.0f;  // stays 0: the channel records keep the horizontal positions
        float y = 0.0f;
    };

    CKTVEQ() = default;
    CKTVEQ(const CKTVEQ&) = delete;
    CKTVEQ& operator=(const CKTVEQ&) = delete;
    ~CKTVEQ() { DeleteAll(); }

    // --- builders: count + 1 bands (0 to count), then the high-pass and the low-pass
    void BuildMicBands(int count, int crossoverUnit, int lowPassFreq);
    void BuildInputBands(int count, int crossoverUnit, int lowPassFreq);
    void BuildEffectBands(int count, int crossoverUnit, int lowPassFreq);
    void BuildOutputBands(int count, int crossoverUnit, int highPassDragMode, int highPassFreq,
                          int lowPassFreq);
    void DeleteAll() { m_filters.clear(); }

    // --- access
    int GetSize() const { return static_cast<int>(m_filters.size()); }
    CFilter* GetAt(int n) const;  // null outside the array
    CFilter* operator[](int n) const { return GetAt(n); }
    CFilter* GetHpf() const;  // the filter before the last
    CFilter* GetLpf() const;  // the last filter
    int GetUnitIndexByte(int n) const;
    int GetSpare() const { return m_spare; }

    // --- curve
    void SetPlotRect(const CRect& plot);
    void UpdateCurve();
    void UpdateCurveFloat();
    void UpdateCurveInt();
    void UpdateCurveOf(int n);
    const std::array<CPoint, kGridPoints>& GetCurvePoints() const { return m_curve; }
    const std::array<CurvePointF, kGridPoints>& GetCurvePointsF() const { return m_curveF; }
    int GetPlotWidth() const { return m_plotWidth; }
    int GetPlotHeight() const { return m_plotHeight; }

    // --- band units
    // Fills the band unit buffer from filter n and returns it; the next call overwrites it.
    const BandRecord& PackBand(int n);
    // Sets filter n from a band unit: target and device frequency become equal and the filter's
    // change flag ends cleared. Returns false (and changes nothing) when there is no filter n.
    bool UnpackBand(const BandRecord& unit, int n);

    // --- archive: every filter's record in array order, without a count, so an archive loads
    // only into an equaliser built with the same filters. A load that runs short changes no
    // filter and returns false.
    bool Serialize(QDataStream& ar, bool storing);

    // --- copy: filter i of the other equaliser into filter i, for the filters both hold
    void CopyFrom(const CKTVEQ& other);

private:
    CFilter* Append();
    void SumResponses(std::array<double, kGridPoints>& sum) const;
    void AppendCrossovers(int crossoverUnit, int lowPassFreq);

    std::vector<std::unique_ptr<CFilter>> m_filters;
    std::array<CPoint, kGridPoints> m_curve{};
    std::array<CurvePointF, kGridPoints> m_curveF{};
    int m_plotHeight = 0;
    int m_plotWidth = 0;
    int m_spare = 0;
    BandRecord m_unit{};
};
