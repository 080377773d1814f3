#pragma once
// What the channel data classes (the outputs, the microphone, the music inputs and the effect
// block) share: the fields that hold their values, their common base CChannelData (the equaliser
// with its whole-equaliser operations, the curve for the response graph, the curve colour and the
// display flag), the crossover unit and a record loaded from bytes; besides, the name field (the
// inputs and the effect block) and the texts of the input values (the outputs show their polarity
// and on switch with them too).
//
// Fields. A field holds one value of a channel and is reached only through its accessors, which
// take ModelMutex() themselves (it is recursive, so they serve under a lock a caller holds too).
// A UnitField knows the change flag of the unit that carries its value: Set stores the value and
// copies DeviceOnline into that flag, so an edit made while no device data is loaded is never
// sent; Load stores it and marks nothing (loading, the archive and copies).
#include "model/DataDefine.h"
#include "model/DeviceOnline.h"
#include "model/KTVEQ.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"

#include "platform/Gdi.h"

#include <QDataStream>
#include <QRgb>
#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>

// The change flag of one unit of a channel (a band keeps its own in its filter).
class UnitFlag {
public:
    int Get() const { return m_flag.load(); }
    void Set(int value) { m_flag.store(value); }
    int Take() { return m_flag.exchange(0); }
    void Mark() { m_flag.store(DeviceOnline.load() != 0 ? 1 : 0); }

private:
    std::atomic<int> m_flag{0};
};

// A value guarded by the model mutex.
template <typename T>
class ModelField {
public:
    explicit ModelField(T initial) : m_value(initial) {}
    ModelField(const ModelField&) = delete;
    ModelField& operator=(const ModelField&) = delete;

    T Get() const {
        std::lock_guard<std::recursive_mutex> lock(ModelMutex());
        return m_value;
    }
    void Set(T value) {
        std::lock_guard<std::recursive_mutex> lock(ModelMutex());
        m_value = value;
    }

private:
    T m_value;
};

// A value the user edits: storing it marks the unit that carries it.
template <typename T>
class UnitField {
public:
    UnitField(UnitFlag& unit, T initial) : m_value(initial), m_unit(unit) {}
    UnitField(const UnitField&) = delete;
    UnitField& operator=(const UnitField&) = delete;

    T Get() const { return m_value.Get(); }
    void Set(T value) {
        std::lock_guard<std::recursive_mutex> lock(ModelMutex());
        m_value.Set(value);
        m_unit.Mark();
    }
    void Load(T value) { m_value.Set(value); }

private:
    ModelField<T> m_value;
    UnitFlag& m_unit;
};

// A code with a zero flag (the microphone's gain, a music input's level, an output's level). While
// the flag is set the code reads, and is written to the image, as 0; storing a code sets the flag
// exactly when the code is 0, so a flag left by an earlier zero never hides a later code. Both
// setters mark the unit; Load and CopyFrom mark nothing.
class ZeroFlaggedCode {
public:
    ZeroFlaggedCode(UnitFlag& unit, int initial) : m_code(initial), m_unit(unit) {}
    ZeroFlaggedCode(const ZeroFlaggedCode&) = delete;
    ZeroFlaggedCode& operator=(const ZeroFlaggedCode&) = delete;

    int Get() const;   // 0 while the flag is set
    int Code() const;  // as stored, whatever the flag
    void Set(int code);
    int GetZeroFlag() const;
    void SetZeroFlag(int flag);
    void Load(int code);
    void CopyFrom(const ZeroFlaggedCode& other);

private:
    int m_code;
    int m_zero = 0;
    UnitFlag& m_unit;
};

// --- the equaliser

// Every one of the first `count` filters remembers its bypass and takes the switch (1), or
// restores its bypass (0).
void SetFiltersBypass(CKTVEQ& eq, int count, int on);
// 1 when each of the first `count` filters is off (bypassed, or flat).
int AreFiltersOff(const CKTVEQ& eq, int count);
// Every filter steps its device frequency with `value`.
void StepAllFilters(CKTVEQ& eq, int value);

// The crossover unit. Loading sets target and device frequency of both filters to the stored
// frequency and leaves nothing marked; packing takes the device frequencies.
void LoadCrossover(CKTVEQ& eq, const HpfLpfPair& unit);
void PackCrossover(const CKTVEQ& eq, HpfLpfPair& unit);

// The first `count` bands of the equaliser from the band units of an image block.
template <typename Block>
void UnpackBands(CKTVEQ& eq, const Block& block, int count) {
    for (int b = 0; b < count; ++b) eq.UnpackBand(block.bands[b], b);
}

// --- image

// The name as the bytes of its field, or nothing when it does not fit (the user is told). Formed
// before the model is locked, so that the message never waits with the model held.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> FormNameField(const QString& name) {
    std::array<std::uint8_t, N> field{};
    if (!StringToFixedField(field.data(), static_cast<int>(N), name)) return std::nullopt;
    return field;
}

// A record copied out of bytes of its size (they need not be aligned or typed) and handed to
// `load`. Bytes shorter than the record load nothing: false.
template <typename Record, typename Load>
bool LoadRecordFromBytes(std::span<const std::uint8_t> bytes, Load load) {
    if (bytes.size() < sizeof(Record)) return false;
    Record record;
    std::copy_n(bytes.begin(), sizeof(Record), RecordBytes(record).begin());
    return load(&record);
}

// --- texts of the input values (Chinese forms while ChineseUi is 1)

QString InputPolarityText(int polarity);
QString InputOnText(int on);
QString InputDelayText(int code);  // tenths of a ms to 10 ms, then whole ms
QString InputLimiterThresholdText(int code);
QString InputThresholdText(int code);  // "OFF" for 0

// --- the curve for the response graph

struct ChannelCurve {
    using CPoint = platform::CPoint;
    using CRect = platform::CRect;
    using CurvePointF = CKTVEQ::CurvePointF;
    static constexpr int kGridPoints = CKTVEQ::kGridPoints;

    std::array<CPoint, kGridPoints> points{};
    std::array<CurvePointF, kGridPoints> pointsF{};
    int baseline = 0;  // the 0 dB line
    int plotHeight = 0;
    int plotWidth = 0;

    // The plot's size and the horizontal positions of the grid; the whole points at mid-height.
    void SetPlot(const CRect& plot);
    // The horizontal positions of the real points for the plot width held.
    void PlaceRealPoints();
    // The baseline and the heights of the whole points from the equaliser's curve.
    void FollowWhole(const CKTVEQ& eq);
    // The baseline and the heights of the real points from the equaliser's curve.
    void FollowReal(const CKTVEQ& eq);
};

// The base of the channel data classes: the equaliser and what is done with it as a whole, the
// curve for the response graph, and the set-up that goes with the curve. Every operation takes
// ModelMutex() itself; callers hold it around any use of a filter, the equaliser or a curve point
// they were handed.
class CChannelData {
public:
    using CPoint = platform::CPoint;
    using CRect = platform::CRect;
    using COLORREF = platform::COLORREF;
    using CurvePointF = CKTVEQ::CurvePointF;
    static constexpr int kGridPoints = CKTVEQ::kGridPoints;

    CChannelData(const CChannelData&) = delete;
    CChannelData& operator=(const CChannelData&) = delete;

    // --- set-up
    COLORREF GetCurveColor() const { return m_curveColor.Get(); }
    void SetCurveColor(COLORREF color) { m_curveColor.Set(color); }
    QRgb GetCurveArgb() const { return m_curveArgb.Get(); }
    void SetCurveArgb(QRgb color) { m_curveArgb.Set(color); }
    int GetDisplayFlag() const { return m_displayFlag.Get(); }
    void SetDisplayFlag(int flag) { m_displayFlag.Set(flag); }

    // --- equaliser
    CKTVEQ& GetEq() { return m_eq; }
    const CKTVEQ& GetEq() const { return m_eq; }
    int GetFilterCount() const { return m_eq.GetSize(); }
    // A filter the class lets the pages reach by number (see Shape::bandFilters); null outside.
    CFilter* GetBand(int i) { return ReachesBand(i) ? m_eq.GetAt(i) : nullptr; }
    const CFilter* GetBand(int i) const { return ReachesBand(i) ? m_eq.GetAt(i) : nullptr; }
    CFilter* GetHpf() { return m_eq.GetHpf(); }
    const CFilter* GetHpf() const { return m_eq.GetHpf(); }
    CFilter* GetLpf() { return m_eq.GetLpf(); }
    const CFilter* GetLpf() const { return m_eq.GetLpf(); }
    // 1 makes every switched filter remember its bypass and take the switch, 0 restores the
    // bypass.
    void SetAllBandsBypass(int on);
    // 1 when every switched filter is off (bypassed, or flat).
    int AreSwitchedFiltersOff() const;
    // AreSwitchedFiltersOff, kept as the all-off flag the archive carries; returns it.
    int RecordAllFiltersOff();
    int IsEqFlat() { return RecordAllFiltersOff(); }
    // The change scan's step of the crossover unit: a marked high-pass and then a marked low-pass
    // step their device frequency toward the target (the mark goes once it has arrived); 1 when
    // either was marked.
    int StepMarkedCrossover();
    int IsCrossoverChanged() { return StepMarkedCrossover(); }

    // --- curve for the response graph
    void SetPlotRect(const CRect& plot);
    void UpdateCurve();
    const std::array<CPoint, kGridPoints>& GetCurvePoints() const { return m_curve.points; }
    const std::array<CurvePointF, kGridPoints>& GetCurvePointsF() const { return m_curve.pointsF; }
    int GetBaseline() const { return m_curve.baseline; }
    int GetPlotWidth() const { return m_curve.plotWidth; }
    int GetPlotHeight() const { return m_curve.plotHeight; }

protected:
    // What differs between the channels' equalisers and curves.
    struct Shape {
        COLORREF curveColor = 0;
        QRgb curveArgb = 0;
        // How many filters, from the first, the bypass switch and the flat test cover; all of
        // them when negative.
        int switchedFilters = -1;
        // GetBand reaches this many bands ahead of the crossover; every filter when negative.
        int bandFilters = -1;
        // UpdateCurve moves the whole curve points as well as the real ones; else the whole
        // points stay where SetPlotRect put them.
        bool wholeCurve = true;
        int allFiltersOff = 0;  // the all-off flag before the first flat test
    };
    explicit CChannelData(const Shape& shape)
        : m_allFiltersOff(shape.allFiltersOff),
          m_curveColor(shape.curveColor),
          m_curveArgb(shape.curveArgb),
          m_switchedFilters(shape.switchedFilters),
          m_bandFilters(shape.bandFilters),
          m_wholeCurve(shape.wholeCurve) {}
    ~CChannelData() = default;

    // Every filter steps its device frequency with `value` (for ClearChanges).
    void StepFilters(int value) { StepAllFilters(m_eq, value); }
    // The archive of a channel, little-endian: `values` writes the channel's values or reads
    // them into the caller's locals, then come the equaliser's filters. A load takes the values
    // (`take`) only once all of it has been read: a load that runs short changes nothing and
    // returns false.
    bool Archive(QDataStream& ar, bool storing, const std::function<void()>& values,
                 const std::function<void()>& take);

    CKTVEQ m_eq;
    ChannelCurve m_curve;
    ModelField<int> m_allFiltersOff;

private:
    int SwitchedFilters() const {
        return m_switchedFilters < 0 ? m_eq.GetSize() : m_switchedFilters;
    }
    bool ReachesBand(int i) const {
        return m_bandFilters < 0 || (i < m_bandFilters && i < m_eq.GetSize() - 2);
    }

    ModelField<COLORREF> m_curveColor;
    ModelField<QRgb> m_curveArgb;
    ModelField<int> m_displayFlag{1};
    int m_switchedFilters;
    int m_bandFilters;
    bool m_wholeCurve;
};
