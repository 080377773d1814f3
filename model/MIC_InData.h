#pragma once
// The microphone input of a preset: the editable mirror of the `MicBlock` of the parameter image.
// It follows the pattern of the music inputs (model/Music_InData.h): setters store a device code
// and copy DeviceOnline into the change flag of the unit that carries it; loading marks nothing;
// the writers pack a unit into CurrentImage and, when asked, return its write frame; the curve is
// the equaliser's summed response. Its equaliser holds 9 bands, the high-pass and the low-pass,
// and the whole-equaliser operations (bypass switch, flat test, clearing) run over all 11.
//
// The change scan does not visit the microphone: its flags are set by the setters and cleared by
// ClearChanges, and the block reaches the processor only as a whole.
//
// Threads: as the music inputs. ModelMutex() guards the object and CurrentImage; every operation on
// its values takes it itself, and callers hold it across sequences and around any use of a filter
// reached through GetBand, GetHpf, GetLpf or GetEq. WriteNameUnit and WriteAllToImage form the name
// field (which may tell the user it does not fit) before they lock.
#include "model/DataDefine.h"
#include "model/KTVEQ.h"
#include "model/SendData.h"

#include "platform/Gdi.h"

#include <QColor>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

class QDataStream;

class CMIC_InData {
public:
    using CPoint = platform::CPoint;
    using CRect = platform::CRect;
    using COLORREF = platform::COLORREF;
    using CurvePointF = CKTVEQ::CurvePointF;
    using UnitBytes = std::span<const std::uint8_t, UnitSize>;
    using NameField = std::array<std::uint8_t, sizeof(MicBlock::name)>;
    static constexpr int kGridPoints = CKTVEQ::kGridPoints;
    static constexpr int kBandCount = 9;

    CMIC_InData() = default;
    CMIC_InData(const CMIC_InData&) = delete;
    CMIC_InData& operator=(const CMIC_InData&) = delete;

    // Builds the equaliser: bands 0..count (the first a low shelf, the last a high shelf), then the
    // high-pass and the low-pass with unit index `crossoverUnit` (the route passes 8 and 10). A
    // second call replaces the filters.
    void BuildBands(int count, int crossoverUnit);

    // --- values. Setters that carry a unit mark it (main: level, on, polarity, EQ bypass, delay,
    // gain and its zero flag; threshold; limiter: threshold and both codes; name).
    // The name: at most 8 bytes of text (whole characters); all 8 may be used, without a zero.
    QString GetName() const;
    NameField GetNameField() const;
    void SetName(const QString& name);
    int GetNameUnit() const;
    void SetNameUnit(int unit);
    int GetLevel() const;  // level step, 0 off
    void SetLevel(int step);
    int GetOn() const;
    void SetOn(int on);
    int GetPolarity() const;
    void SetPolarity(int polarity);
    // Kept and written with the main unit; not handed to the bands.
    int GetEqBypass() const;
    void SetEqBypass(int value);
    int GetDelay() const;
    void SetDelay(int code);
    // 0 while the gain-zero flag is set; SetGain sets that flag exactly when the gain is 0.
    int GetGain() const;
    void SetGain(int code);
    int GetGainZero() const;
    void SetGainZero(int flag);
    int GetMainUnit() const;
    int GetThresholdUnit() const;
    int GetLimiterUnit() const;
    void SetMainUnit(int unit);  // the unit setters keep the low byte
    void SetThresholdUnit(int unit);
    void SetLimiterUnit(int unit);
    int GetThreshold() const;
    void SetThreshold(int code);
    int GetLimiterThreshold() const;  // signed 16-bit
    int GetLimiterCode1() const;
    int GetLimiterCode2() const;
    void SetLimiterThreshold(int code);
    void SetLimiterCode1(int code);
    void SetLimiterCode2(int code);

    // --- change flags of units 9, 13, 11 and 12 (the setters store the given value)
    int GetMainChanged() const { return m_mainChanged.load(); }
    int GetNameChanged() const { return m_nameChanged.load(); }
    int GetThresholdChanged() const { return m_thresholdChanged.load(); }
    int GetLimiterChanged() const { return m_limiterChanged.load(); }
    void SetMainChanged(int value) { m_mainChanged.store(value); }
    void SetNameChanged(int value) { m_nameChanged.store(value); }
    void SetThresholdChanged(int value) { m_thresholdChanged.store(value); }
    void SetLimiterChanged(int value) { m_limiterChanged.store(value); }

    // --- set-up by the route
    int GetMicIndex() const;  // low byte; 0 is the one microphone block
    void SetMicIndex(int index);
    COLORREF GetCurveColor() const;
    void SetCurveColor(COLORREF color);
    QRgb GetCurveArgb() const;
    void SetCurveArgb(QRgb color);
    int GetDisplayFlag() const;
    void SetDisplayFlag(int flag);

    // --- equaliser
    CKTVEQ& GetEq() { return m_eq; }
    const CKTVEQ& GetEq() const { return m_eq; }
    int GetFilterCount() const { return m_eq.GetSize(); }  // all 11 filters
    CFilter* GetBand(int i) const;                         // any filter; null outside
    CFilter* GetHpf() const;
    CFilter* GetLpf() const;
    void SetAllBandsBypass(int on);
    int IsEqFlat();
    void ClearChanges(int value);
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
    // The name bytes, gain and delay and every filter of the other microphone.
    void CopyFrom(const CMIC_InData& other);
    // Name (string, at most 8 characters), level, on, polarity, EQ bypass, gain, delay, threshold
    // (int32), limiter threshold (int16), code 1, code 2, all-filters-off flag (int32), all
    // little-endian, then the equaliser's filters. A load that runs short changes nothing and
    // returns false.
    bool Serialize(QDataStream& ar, bool storing);

    // --- image
    // Fills the microphone from a block of CurrentImage or a preset source; marks nothing and
    // reads nothing outside the block. False for a null block.
    bool LoadFromImage(const MicBlock* block);
    // The same from the bytes of a block; a span shorter than a block loads nothing (false).
    bool LoadFromImage(std::span<const std::uint8_t> bytes);
    // The steps of LoadFromImage for one unit each, from an 8-byte unit record.
    void LoadMainUnit(UnitBytes unit);
    void LoadCrossoverUnit(UnitBytes unit);
    void LoadThresholdUnit(UnitBytes unit);
    void LoadLimiterUnit(UnitBytes unit);

    // Writers into the microphone block of CurrentImage. With build 1 they return the unit's
    // write frame (block type 1, channel = microphone index), else null. A microphone index
    // other than 0 names no block: nothing is written and null is returned.
    std::unique_ptr<CSendData> WriteMainUnit(int build);
    std::unique_ptr<CSendData> WriteCrossoverUnit(int build);
    std::unique_ptr<CSendData> WriteThresholdUnit(int build);
    std::unique_ptr<CSendData> WriteLimiterUnit(int build);
    std::unique_ptr<CSendData> WriteNameUnit(int build);
    // Packs band n into unit n and returns the write frame of `unit`.
    std::unique_ptr<CSendData> WriteBand(int band, int unit);
    // Bands, name, main, crossover, limiter and threshold units; no frame.
    void WriteAllToImage();
    // WriteAllToImage, then the write of the whole 112-byte block to preset slot `slot` (0-6).
    std::unique_ptr<CSendData> WriteAllAndBuildBlockFrame(int slot);

    // --- texts (Chinese forms while ChineseUi is 1)
    QString GetLevelText() const;
    QString GetGainText() const;
    QString GetPolarityText() const;
    QString GetOnText() const;
    QString GetDelayText() const;
    QString GetLimiterThresholdText() const;
    QString GetThresholdText() const;

private:
    MicBlock* Block() const;
    void WriteMainBytes(MicBlock& block) const;
    void WriteCrossoverBytes(MicBlock& block) const;
    void WriteLimiterBytes(MicBlock& block) const;
    void WriteBandBytes(MicBlock& block, int band);
    void WriteAllBytes(MicBlock& block, const std::uint8_t* nameField);
    std::unique_ptr<CSendData> UnitFrame(int unit) const;
    void StoreName(const QString& name);

    std::array<CPoint, kGridPoints> m_curve{};
    std::array<CurvePointF, kGridPoints> m_curveF{};
    int m_baseline = 0;
    int m_plotHeight = 0;
    int m_plotWidth = 0;
    CKTVEQ m_eq;
    NameField m_name{};
    int m_nameUnit = MicNameUnit;
    int m_level = 0;
    int m_on = 1;
    int m_eqBypass = 1;
    int m_polarity = 0;
    int m_delay = 0;
    int m_gain = 400;
    int m_gainZero = 0;
    int m_mainUnit = MicMainUnit;
    int m_threshold = 40;
    int m_thresholdUnit = MicThresholdUnit;
    std::int16_t m_limiterThreshold = 500;
    int m_limiterCode1 = 0;
    int m_limiterCode2 = 0;
    int m_limiterUnit = MicLimiterUnit;
    int m_micIndex = 0;
    COLORREF m_curveColor = 0;
    QRgb m_curveArgb = 0;
    int m_displayFlag = 1;
    std::atomic<int> m_mainChanged{0};
    std::atomic<int> m_nameChanged{0};
    std::atomic<int> m_thresholdChanged{0};
    std::atomic<int> m_limiterChanged{0};
    int m_allFiltersOff = 0;
};
