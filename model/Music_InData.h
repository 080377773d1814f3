#pragma once
// One of the four music inputs of a preset: the editable mirror of an `InputSlot` of the parameter
// image. It holds the input's values as device codes, its equaliser (31 bands, the high-pass and
// the low-pass), one change flag for each unit that is not a band (the bands keep theirs in their
// filters), and its curve for the response graph.
//
// Marking: a setter stores its value and copies DeviceOnline into the change flag of the unit that
// carries it, so an edit made while no device data is loaded is never sent. Loading marks nothing.
// The change scan sends what was marked (TakeChangeFrame); the writers pack a unit into
// CurrentImage and, when asked, return the unit's write frame for the caller to queue.
//
// Threads: the user-interface thread edits, loads and writes the input; the I/O worker's change
// scan reads and clears the flags and packs units. ModelMutex() guards the object and
// CurrentImage between them. Every operation on the input's values, filters or image units takes
// it itself (it is recursive), so a single call is always consistent; the change flags are
// atomics. Callers hold it across a sequence that must not be split: the scan around its flag
// test and the unit it then packs (or use TakeChangeFrame, which does both), the user interface
// around any use of a filter or curve point reached through GetBand, GetHpf, GetLpf, GetEq or
// the curve accessors.
// WriteNameUnit and WriteAllToImage may tell the user that the name does not fit its field; they
// form the field before they lock, so call them without holding the mutex where possible.
#include "model/DataDefine.h"
#include "model/KTVEQ.h"
#include "model/SendData.h"

#include "platform/Gdi.h"

#include <QColor>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <span>

class QDataStream;

class CMusic_InData {
public:
    using CPoint = platform::CPoint;
    using CRect = platform::CRect;
    using COLORREF = platform::COLORREF;
    using CurvePointF = CKTVEQ::CurvePointF;
    static constexpr int kGridPoints = CKTVEQ::kGridPoints;
    static constexpr int kBandCount = 31;

    CMusic_InData() = default;
    CMusic_InData(const CMusic_InData&) = delete;
    CMusic_InData& operator=(const CMusic_InData&) = delete;

    // Builds the equaliser: bands 0..count, then the high-pass and the low-pass with unit index
    // `second` (the route passes 30 and 32). A second call replaces the filters.
    void BuildBands(int count, int second);

    // --- values. Setters that carry a unit mark it (main: on, polarity, level, EQ bypass, delay;
    // threshold; limiter: threshold and both codes; name).
    QString GetName() const;
    void SetName(const QString& name);
    int GetNameUnit() const;
    void SetNameUnit(int unit);
    int GetOn() const;
    void SetOn(int on);
    int GetPolarity() const;
    void SetPolarity(int polarity);
    // 0 while the level-zero flag is set. Setting a level sets that flag exactly when it is 0.
    int GetLevel() const;
    void SetLevel(int code);
    // The equaliser mode (1 graphic, 0 parametric); handed to every band as well.
    int GetEqBypass() const;
    void SetEqBypass(int value);
    int GetDelay() const;
    void SetDelay(int code);
    int GetMainUnit() const;
    int GetThreshold() const;
    void SetThreshold(int code);
    int GetThresholdUnit() const;
    int GetLimiterThreshold() const;
    int GetLimiterCode1() const;
    int GetLimiterCode2() const;
    void SetLimiterThreshold(int code);
    void SetLimiterCode1(int code);
    void SetLimiterCode2(int code);
    int GetLimiterUnit() const;

    // --- change flags of units 31, 35, 33 and 34 (the setters store the given value)
    int GetMainChanged() const { return m_mainChanged.load(); }
    int GetNameChanged() const { return m_nameChanged.load(); }
    int GetThresholdChanged() const { return m_thresholdChanged.load(); }
    int GetLimiterChanged() const { return m_limiterChanged.load(); }
    void SetMainChanged(int value) { m_mainChanged.store(value); }
    void SetNameChanged(int value) { m_nameChanged.store(value); }
    void SetThresholdChanged(int value) { m_thresholdChanged.store(value); }
    void SetLimiterChanged(int value) { m_limiterChanged.store(value); }

    // --- set-up by the route
    int GetInputIndex() const;
    void SetInputIndex(int index);  // 0-3: the InputSlot and the frame channel
    COLORREF GetCurveColor() const;
    void SetCurveColor(COLORREF color);
    QRgb GetCurveArgb() const;
    void SetCurveArgb(QRgb color);
    int GetDisplayFlag() const;
    void SetDisplayFlag(int flag);

    // --- equaliser
    CKTVEQ& GetEq() { return m_eq; }
    const CKTVEQ& GetEq() const { return m_eq; }
    CFilter* GetBand(int i) const;  // filter 0-32; null outside the equaliser
    int GetBandCount() const;       // filters minus the two crossovers (31)
    CFilter* GetHpf() const;
    CFilter* GetLpf() const;
    // 1 makes every band remember its bypass and take the switch, 0 restores the bypass.
    void SetAllBandsBypass(int on);
    // 1 when every band is off (bypassed, or flat); remembered as the all-bands-off flag.
    int IsEqFlat();
    // The four flags := value, then every filter steps its device frequency with it.
    void ClearChanges(int value);
    // Steps the high-pass and then the low-pass when marked; 1 when either was marked.
    int IsCrossoverChanged();

    // --- curve for the response graph
    void SetPlotRect(const CRect& plot);
    void UpdateCurve();
    void UpdateBandCurve(int band);
    const std::array<CPoint, kGridPoints>& GetCurvePoints() const { return m_curve; }
    const std::array<CurvePointF, kGridPoints>& GetCurvePointsF() const { return m_curveF; }
    int GetBaseline() const { return m_baseline; }
    int GetPlotWidth() const { return m_plotWidth; }
    int GetPlotHeight() const { return m_plotHeight; }

    // --- copy and archive
    // Name, level, limiter values, on, polarity, delay and every filter of the other input.
    void CopyFrom(const CMusic_InData& other);
    // Name (string), on, polarity, level, delay, threshold, limiter threshold, code 1, code 2
    // (int32 each, little-endian), then the equaliser's filters. A load that runs short changes
    // nothing and returns false.
    bool Serialize(QDataStream& ar, bool storing);

    // --- image
    // Fills the input from a slot of CurrentImage or of a preset memory; marks nothing and reads
    // nothing outside the slot. The name is not loaded. False for a null slot.
    bool LoadFromImage(const InputSlot* slot);
    // The same from the bytes of a block; a span shorter than a block loads nothing (false).
    bool LoadFromImage(std::span<const std::uint8_t> bytes);

    // Writers into this input's slot of CurrentImage. With build 1 they return the unit's write
    // frame (block type 3, channel = input index), else null. Nothing is written and null is
    // returned when the input index names no slot.
    std::unique_ptr<CSendData> WriteMainUnit(int build);
    std::unique_ptr<CSendData> WriteCrossoverUnit(int build);
    std::unique_ptr<CSendData> WriteThresholdUnit(int build);
    std::unique_ptr<CSendData> WriteLimiterUnit(int build);
    // Packs band n into unit n and returns the write frame of `unit`.
    std::unique_ptr<CSendData> WriteBand(int band, int unit);
    // Unit 35 := the name as an 8-byte text field (a name of 8 or more bytes is refused and the
    // field keeps its bytes); returns the frame of the name unit.
    std::unique_ptr<CSendData> WriteNameUnit();
    // Every unit: bands, name, main, crossover, limiter, threshold. Builds no frame.
    void WriteAllToImage();
    // WriteAllToImage, then the write of the whole 288-byte slot to preset slot `slot` (0-6).
    std::unique_ptr<CSendData> WriteAllAndBuildBlockFrame(int slot);

    // The change scan's step for this input: the first marked unit in the order main unit,
    // threshold unit, bands 0-30 is cleared (a band is stepped toward its target) and its frame
    // returned; null when nothing of the input is marked. The name, crossover and limiter units
    // are never sent by the scan.
    std::unique_ptr<CSendData> TakeChangeFrame();

    // --- texts (Chinese forms while ChineseUi is 1)
    QString GetLevelText() const;
    QString GetPolarityText() const;
    QString GetOnText() const;
    QString GetDelayText() const;
    QString GetLimiterThresholdText() const;
    QString GetThresholdText() const;

private:
    InputSlot* Slot() const;
    void WriteMainBytes(InputSlot& slot) const;
    void WriteCrossoverBytes(InputSlot& slot) const;
    void WriteLimiterBytes(InputSlot& slot) const;
    void WriteBandBytes(InputSlot& slot, int band);
    // Every unit; the name from the given field bytes, or left as it is for null.
    void WriteAllBytes(InputSlot& slot, const std::uint8_t* nameField);
    std::unique_ptr<CSendData> UnitFrame(int unit) const;

    std::array<CPoint, kGridPoints> m_curve{};
    std::array<CurvePointF, kGridPoints> m_curveF{};
    int m_baseline = 0;
    int m_plotHeight = 0;
    int m_plotWidth = 0;
    CKTVEQ m_eq;
    QString m_name;
    int m_nameUnit = InputNameUnit;
    int m_on = 1;
    int m_polarity = 0;
    int m_level = 600;
    int m_eqBypass = 1;
    int m_levelZero = 0;
    int m_delay = 0;
    int m_mainUnit = InputMainUnit;
    int m_threshold = 40;
    int m_thresholdUnit = InputThresholdUnit;
    int m_limiterThreshold = 500;
    int m_limiterCode1 = 0;
    int m_limiterCode2 = 0;
    int m_limiterUnit = InputLimiterUnit;
    std::atomic<int> m_mainChanged{0};
    std::atomic<int> m_nameChanged{0};
    std::atomic<int> m_thresholdChanged{0};
    std::atomic<int> m_limiterChanged{0};
    int m_inputIndex = 0;
    COLORREF m_curveColor = 0;
    QRgb m_curveArgb = 0;
    int m_allBandsOff = 0;
    int m_displayFlag = 1;
};
