#pragma once
// The effect block of a preset: two groups of effect parameters, an equaliser of three peaking
// bands with a high-pass and a low-pass, and a name. It mirrors the `EffectBlock` of the parameter
// image: loaded from it, written back into it, archived, and drawn by the response graph. Setters
// store a device code and copy DeviceOnline into the change flag of their group (or the name);
// loading marks nothing. The change scan does not visit the effect block.
//
// Unit numbering. The image keeps the crossover, the two groups and the name in its units 15-18,
// but the processor's effect block is twelve units (96 bytes): band slots 0-7, then the crossover
// (8), group 1 (9), group 2 (10) and the name (11), which is why the crossover filters carry unit
// index 8 and a whole-block write carries 96 bytes. The senders address the processor's units and
// take each payload from the image unit that holds those values, and SendAll sends the 96 bytes
// in the processor's order (image units 0-7, 15, 16, 17, 18), so a frame always carries the
// values it names.
//
// Threads: ModelMutex() guards the object and CurrentImage; every operation on its values takes it
// itself, and callers hold it across sequences and around any use of a filter reached through
// GetFilter, GetHPF, GetLPF or GetEQ. WriteAllToImage, SendName and SendAll form the name field
// (which may tell the user it does not fit) before they lock.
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
#include <optional>
#include <span>

class QDataStream;

class CEffect_Data {
public:
    using CPoint = platform::CPoint;
    using CRect = platform::CRect;
    using COLORREF = platform::COLORREF;
    using CurvePointF = CKTVEQ::CurvePointF;
    static constexpr int kGridPoints = CKTVEQ::kGridPoints;
    static constexpr int kBandCount = 3;
    // Units of the processor's 96-byte effect block (see above).
    static constexpr int kFrameBandUnits = 8;
    static constexpr int kFrameCrossoverUnit = 8;

    // The name "Effect", the default parameters and the equaliser (bands at 100, 1000 and
    // 10000 Hz, a high-pass at 20 Hz and a low-pass at 20000 Hz).
    CEffect_Data();
    CEffect_Data(const CEffect_Data&) = delete;
    CEffect_Data& operator=(const CEffect_Data&) = delete;

    // --- name
    QString GetName() const;
    void SetName(const QString& name);
    int GetNameUnit() const;
    void SetNameUnit(int unit);

    // --- group 1 (each setter marks group 1)
    int GetBalance() const;  // up to 99 right, 100 off, 101-195 left
    int GetDelay() const;    // shown as 2 x value ms
    int GetLevelA() const;   // percent
    int GetLevelB() const;   // percent
    int GetCountA() const;
    void SetBalance(int value);
    void SetDelay(int value);
    void SetLevelA(int value);
    void SetLevelB(int value);
    void SetCountA(int value);

    // --- group 2 (each setter marks group 2)
    int GetTime() const;  // tenths of a second
    int GetLevelC() const;
    int GetCountB() const;
    int GetLevelD() const;
    int GetLevelE() const;
    int GetShortDelay() const;  // ms
    void SetTime(int value);
    void SetLevelC(int value);
    void SetCountB(int value);
    void SetLevelD(int value);
    void SetLevelE(int value);
    void SetShortDelay(int value);

    int GetGroup1Unit() const;
    void SetGroup1Unit(int unit);
    int GetGroup2Unit() const;
    void SetGroup2Unit(int unit);

    // --- change flags
    int GetNameChanged() const { return m_nameChanged.load(); }
    int GetGroup1Changed() const { return m_group1Changed.load(); }
    int GetGroup2Changed() const { return m_group2Changed.load(); }
    void SetNameChanged(int value) { m_nameChanged.store(value); }
    void SetGroup1Changed(int value) { m_group1Changed.store(value); }
    void SetGroup2Changed(int value) { m_group2Changed.store(value); }

    // --- set-up
    int GetChannel() const;
    void SetChannel(int channel);  // keeps the low byte
    COLORREF GetCurveColor() const;
    void SetCurveColor(COLORREF color);
    QRgb GetDrawColor() const;
    void SetDrawColor(QRgb color);
    int GetDisplayFlag() const;
    void SetDisplayFlag(int flag);
    int GetSpareValue() const;

    // --- equaliser (all five filters for the whole-equaliser operations)
    CKTVEQ& GetEQ() { return m_eq; }
    const CKTVEQ& GetEQ() const { return m_eq; }
    int GetFilterCount() const { return m_eq.GetSize(); }
    CFilter* GetFilter(int i) const;  // null outside
    CFilter* GetHPF() const;
    CFilter* GetLPF() const;
    void SetAllBandsBypass(int on);
    int IsEqFlat();
    void ClearChanges(int value);
    int IsCrossoverChanged();

    // --- curve for the response graph
    void SetPlotRect(const CRect& plot);
    void UpdateCurve();
    const std::array<CPoint, kGridPoints>& GetCurvePoints() const { return m_curve; }
    const std::array<CurvePointF, kGridPoints>& GetCurvePointsF() const { return m_curveF; }
    int GetPlotWidth() const { return m_plotWidth; }
    int GetPlotHeight() const { return m_plotHeight; }

    // --- archive: name (string), balance, delay, level A, level B, count A, time, level C,
    // count B, level D, short delay, all-filters-off flag (int32 each, little-endian; level E is
    // not archived), then the equaliser's filters. A load that runs short changes nothing and
    // returns false.
    bool Serialize(QDataStream& ar, bool storing);

    // --- image
    // Fills the effect data from an effect block; marks nothing, reads nothing outside the block.
    // False for a null block.
    bool LoadFromImage(const EffectBlock* block);
    // The same from the bytes of a block; a span shorter than a block loads nothing (false).
    bool LoadFromImage(std::span<const std::uint8_t> bytes);
    // Name, the eleven parameters, bands 0-2 and the crossover into the effect block of
    // CurrentImage; no frame.
    void WriteAllToImage();

    // Senders: each writes its values into CurrentImage as WriteAllToImage does and returns the
    // unit write of block type 2 for the channel member, addressed by the processor's unit.
    std::unique_ptr<CSendData> SendName();
    std::unique_ptr<CSendData> SendGroup1();
    std::unique_ptr<CSendData> SendGroup2();
    // Band n into image unit n; the frame of processor band unit `unit` (0-7), else null.
    std::unique_ptr<CSendData> SendBand(int band, int unit);
    // The crossover into image unit 15; the frame of unit 8 only when build is set.
    std::unique_ptr<CSendData> SendCrossover(int build);
    // Everything, then the 96-byte block write to preset slot `slot` (0-6).
    std::unique_ptr<CSendData> SendAll(int slot);

    // --- texts
    QString GetBalanceText() const;
    QString GetDelayText() const;
    QString GetLevelAText() const;
    QString GetLevelBText() const;
    QString GetCountAText() const;
    QString GetTimeText() const;
    QString GetLevelCText() const;
    QString GetCountBText() const;
    QString GetLevelDText() const;
    QString GetShortDelayText() const;
    QString GetLevelEText() const;

private:
    using NameField = std::array<std::uint8_t, sizeof(EffectBlock::name)>;
    static std::optional<NameField> FormNameField(const QString& name);
    void WriteGroup1Bytes(EffectBlock& block) const;
    void WriteGroup2Bytes(EffectBlock& block) const;
    void WriteCrossoverBytes(EffectBlock& block) const;
    void WriteBandBytes(EffectBlock& block, int band);
    void WriteAllBytes(EffectBlock& block, const std::optional<NameField>& name);
    std::unique_ptr<CSendData> FrameOf(int frameUnit, int imageUnit) const;
    void Mark(std::atomic<int>& flag);
    int Read(const int& member) const;
    void Store(int& member, int value, std::atomic<int>& flag);

    QString m_name = QStringLiteral("Effect");
    int m_nameUnit = 11;
    int m_balance = 20;
    int m_delay = 84;
    int m_levelB = 68;
    int m_countA = 0;
    int m_levelA = 50;
    int m_group1Unit = 9;
    int m_levelE = 50;
    int m_time = 18;
    int m_levelC = 50;
    int m_countB = 0;
    int m_levelD = 40;
    int m_shortDelay = 0;
    int m_group2Unit = 10;
    CKTVEQ m_eq;
    std::array<CPoint, kGridPoints> m_curve{};
    std::array<CurvePointF, kGridPoints> m_curveF{};
    int m_spareValue = 0;
    int m_plotHeight = 0;
    int m_plotWidth = 0;
    std::uint8_t m_channel = 0;
    COLORREF m_curveColor;
    QRgb m_drawColor;
    int m_allFiltersOff = 0;
    int m_displayFlag = 1;
    std::atomic<int> m_nameChanged{0};
    std::atomic<int> m_group1Changed{0};
    std::atomic<int> m_group2Changed{0};
};
