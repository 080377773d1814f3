#pragma once
// The microphone input of a preset: the editable mirror of the `MicBlock` of the parameter image.
// What it shares with the music inputs (values, flags, writers, texts) is in CInputChannel
// (model/InputChannel.h); the equaliser and the curve in CChannelData (model/ChannelData.h). Its
// equaliser holds 9 bands, the high-pass and the low-pass, and the whole-equaliser operations
// (bypass switch, flat test, clearing) run over all 11.
//
// The change scan does not visit the microphone: its flags are set by the setters and cleared by
// ClearChanges, and the block reaches the processor only as a whole.
//
// Threads: as the music inputs. ModelMutex() guards the object and CurrentImage; every operation on
// its values takes it itself, and callers hold it across sequences and around any use of a filter
// reached through GetBand, GetHpf, GetLpf or GetEq. WriteNameUnit and WriteAllToImage form the name
// field (which may tell the user it does not fit) before they lock.
#include "model/InputChannel.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

class QDataStream;

class CMIC_InData : public CInputChannel<MicBlock> {
public:
    using UnitBytes = std::span<const std::uint8_t, UnitSize>;
    using NameField = std::array<std::uint8_t, sizeof(MicBlock::name)>;
    static constexpr int kBandCount = 9;

    CMIC_InData();

    // Builds the equaliser: bands 0..count (the first a low shelf, the last a high shelf), then the
    // high-pass and the low-pass with unit index `crossoverUnit` (the route passes 8 and 10). A
    // second call replaces the filters.
    void BuildBands(int count, int crossoverUnit);

    // --- values. Setters that carry a unit mark it (main: level, on, polarity, EQ bypass, delay,
    // gain and its zero flag; threshold; limiter: threshold and both codes; name).
    // The name: at most 8 bytes of text (whole characters); all 8 may be used, without a zero.
    QString GetName() const override;
    NameField GetNameField() const;
    void SetName(const QString& name);
    void SetNameUnit(int unit) { m_nameUnit.Set(unit & 0xFF); }
    int GetLevel() const { return m_level.Get(); }  // level step, 0 off
    void SetLevel(int step) { m_level.Set(step); }
    // Kept and written with the main unit; not handed to the bands.
    void SetEqBypass(int value) { m_eqBypass.Set(value); }
    // 0 while the gain-zero flag is set; SetGain sets that flag exactly when the gain is 0.
    int GetGain() const { return m_gain.Get(); }
    void SetGain(int code) { m_gain.Set(code); }
    int GetGainZero() const { return m_gain.GetZeroFlag(); }
    void SetGainZero(int flag) { m_gain.SetZeroFlag(flag); }
    // The unit setters keep the low byte.
    void SetMainUnit(int unit) { m_mainUnit.Set(unit & 0xFF); }
    void SetThresholdUnit(int unit) { m_thresholdUnit.Set(unit & 0xFF); }
    void SetLimiterUnit(int unit) { m_limiterUnit.Set(unit & 0xFF); }

    // --- set-up by the route
    int GetMicIndex() const { return m_index.Get() & 0xFF; }  // 0 is the one microphone block
    void SetMicIndex(int index) { m_index.Set(index); }

    // --- curve (the equaliser's operations run over all 11 filters)
    // The response of one filter alone; both the integer and the real heights follow it.
    void UpdateBandCurve(int band);

    // --- copy and archive
    // The name bytes, gain and delay and every filter of the other microphone.
    void CopyFrom(const CMIC_InData& other);
    // Name (string, at most 8 characters), level, on, polarity, EQ bypass, gain, delay, threshold
    // (int32), limiter threshold (int16), code 1, code 2, all-filters-off flag (int32), all
    // little-endian, then the equaliser's filters. A load that runs short changes nothing and
    // returns false.
    bool Serialize(QDataStream& ar, bool storing);

    // --- image (the writers address block type 1, channel = microphone index; an index other
    // than 0 names no block)
    using CInputChannel::LoadFromImage;
    bool LoadFromImage(const MicBlock* block) override;
    // The steps of LoadFromImage for one unit each, from an 8-byte unit record.
    void LoadMainUnit(UnitBytes unit);
    void LoadCrossoverUnit(UnitBytes unit);
    void LoadThresholdUnit(UnitBytes unit);
    void LoadLimiterUnit(UnitBytes unit);
    std::unique_ptr<CSendData> WriteNameUnit(int build) { return WriteName(build); }

    // --- texts (Chinese forms while ChineseUi is 1)
    QString GetLevelText() const;
    QString GetGainText() const;

private:
    MicBlock* ImageBlock() const override;
    void WriteLevelBytes(MicBlock& block) const override;
    void StoreName(const QString& name);

    NameField m_name{};
    UnitField<int> m_level{m_mainChanged, 0};
    ZeroFlaggedCode m_gain{m_mainChanged, 400};
};
