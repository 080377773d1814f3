#pragma once
// One of the eight output channels of the preset: the editable mirror of one `OutputBlock` of the
// parameter image. It keeps the channel's values as device codes, the mix levels of the sixteen
// inputs, the limiter codes and the speaker position type. Its equaliser (31 bands, then the
// high-pass and the low-pass), the whole-equaliser operations and the curve the response graph
// draws are the channel base's (CChannelData, model/ChannelData.h): the bypass switch and the flat
// test cover every filter, GetBand reaches the 31 bands only, and the curve's whole points stay at
// the plot's mid-height.
//
// Edits go through the setters: each stores the value and, while DeviceOnline is set, marks the
// 8-byte unit that carries it (a setter never marks while offline). The change scan later asks the
// channel to pack a marked unit into CurrentImage and to build its write frame. Loading goes the
// other way and marks nothing.
//
// Units of the output block:
//   0-30 the bands (packed by the equaliser)     33 mix levels of inputs 1-8
//   31   on, polarity, level, delay, EQ bypass,   34 mix levels of inputs 9-16
//        speaker type                             35 limiter threshold, attack, release
//   32   the crossover (high-pass, low-pass)      36 lock bytes: sent as they stand in the image
//
// Threads: the user-interface thread edits, the I/O worker's change scan reads and clears the
// flags and runs the packers. ModelMutex() (recursive) guards the channel, its filters, its flags
// and CurrentImage. Every member function takes it itself, so a single call is always safe. A
// caller must hold it itself
//   - while it uses what the channel hands out: the equaliser, a filter, the curve points;
//   - across a test of a change flag and the packing that clears it (the change scan), so that
//     an edit cannot slip in between and be lost.
//
// The class is split by concern: KTV_OutData.cpp (set-up, setters, accessors, flags),
// KTV_OutDataUnits.cpp (unit packers, frames and loading), KTV_OutDataText.cpp (texts, archive).
#include "model/ChannelData.h"
#include "model/DataDefine.h"
#include "model/SendData.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

class QDataStream;

class CKTV_OutData : public CChannelData {
public:
    static constexpr int kBandCount = 31;
    static constexpr int kMixInputCount = 16;

    // Limiter codes of a new channel: threshold 420 (+12 dBu), attack 20, release 20.
    static constexpr std::int16_t kDefaultLimitThreshold = 420;
    static constexpr std::int16_t kDefaultLimitAttack = 20;
    static constexpr std::int16_t kDefaultLimitRelease = 20;

    // The limiter codes as GetLimiterRecord hands them out.
    struct LimiterRecord {
        std::int16_t threshold = 0;
        std::int16_t attack = 0;
        std::int16_t release = 0;
    };

    CKTV_OutData();

    // --- set-up (the output route)
    // 31 bands on the ISO third-octave frequencies, the high-pass at 20 Hz with the given drag
    // mode and the low-pass at 20000 Hz, both on the crossover unit.
    void BuildEq(int hpfDragMode);
    void SetName(const QString& name) { m_name.Set(name); }  // marks the name unit
    // The index addresses the channel's block in CurrentImage and its frames. Outputs 0, 2 and 4
    // take the left source, 1, 3 and 5 the right source.
    void SetChannelIndex(int index);
    // The units the route names (36, 31, 35). The packers write and frame the units of the block
    // layout whatever is stored here, so a frame always carries the bytes just packed.
    void SetNameUnitIndex(int unit);
    void SetMainUnitIndex(int unit);
    void SetLimiterUnitIndex(int unit);
    int GetNameUnitIndex() const;
    int GetMainUnitIndex() const;
    int GetLimiterUnitIndex() const;

    // --- unit 31 (each marks unit 31; SetSpeakerType, the view's own settling, does not)
    void SetLevel(int code);  // the level-zero flag follows (code == 0)
    void SetLevelZero(int flag);
    void SetDelay(int code);
    void SetOn(int value);
    void SetPolarity(int value);
    void SetEqBypass(int value);  // also handed to bands 1-31
    // Type byte and the high-pass drag mode (11 for the tweeter positions 1, 7, 13, 16 and 19,
    // else 12); the crossover stays.
    void SetSpeakerType(int type);
    // Type byte (marking unit 31 when it changes), then the crossover defaults of that position
    // (marking the crossover filters). A type the position table does not know (above 24) is
    // stored and changes nothing else.
    void ApplySpeakerType(int type);
    void SpeakerCrossoverDefaults(int type);

    // --- limiter (unit 35): stored and marked only when the value differs. A threshold or
    // release change is copied to every other output of the link group; attack is not.
    void SetLimitThreshold(int code);
    void SetLimitAttack(int code);
    void SetLimitRelease(int index);
    // Copies threshold, attack and release to the other outputs of this output's link group and
    // marks their unit 35.
    void CopyLimiterToGroup();

    // --- mix levels (unit 33: inputs 1-8, unit 34: inputs 9-16): stored and marked only when the
    // level differs. input 1-16; other inputs change nothing and read 0.
    void SetMixIn(int input, int level);
    int GetMixIn(int input) const;
    void SetMixIn1(int level) { SetMixIn(1, level); }
    void SetMixIn2(int level) { SetMixIn(2, level); }
    void SetMixIn3(int level) { SetMixIn(3, level); }
    void SetMixIn4(int level) { SetMixIn(4, level); }
    void SetMixIn5(int level) { SetMixIn(5, level); }
    void SetMixIn6(int level) { SetMixIn(6, level); }
    void SetMixIn7(int level) { SetMixIn(7, level); }
    void SetMixIn8(int level) { SetMixIn(8, level); }
    void SetMixIn9(int level) { SetMixIn(9, level); }
    void SetMixIn10(int level) { SetMixIn(10, level); }
    void SetMixIn11(int level) { SetMixIn(11, level); }
    void SetMixIn12(int level) { SetMixIn(12, level); }
    void SetMixIn13(int level) { SetMixIn(13, level); }
    void SetMixIn14(int level) { SetMixIn(14, level); }
    void SetMixIn15(int level) { SetMixIn(15, level); }
    void SetMixIn16(int level) { SetMixIn(16, level); }
    int GetMixIn1() const { return GetMixIn(1); }
    int GetMixIn2() const { return GetMixIn(2); }
    int GetMixIn3() const { return GetMixIn(3); }
    int GetMixIn4() const { return GetMixIn(4); }
    int GetMixIn5() const { return GetMixIn(5); }
    int GetMixIn6() const { return GetMixIn(6); }
    int GetMixIn7() const { return GetMixIn(7); }
    int GetMixIn8() const { return GetMixIn(8); }
    int GetMixIn9() const { return GetMixIn(9); }
    int GetMixIn10() const { return GetMixIn(10); }
    int GetMixIn11() const { return GetMixIn(11); }
    int GetMixIn12() const { return GetMixIn(12); }
    int GetMixIn13() const { return GetMixIn(13); }
    int GetMixIn14() const { return GetMixIn(14); }
    int GetMixIn15() const { return GetMixIn(15); }
    int GetMixIn16() const { return GetMixIn(16); }

    // --- System-page source flags. The flag is stored and the source value becomes its negation;
    // the System-page change flag takes DeviceOnline. The scan never sends that flag.
    void SetLeftSourceOff(int flag);
    void SetRightSourceOff(int flag);
    // The output record has no compressor: these store nothing and read 0.
    void SetCompThreshold(int) {}
    void SetCompAttack(int) {}
    void SetCompRelease(int) {}
    void SetCompRatio(int) {}
    int GetCompThreshold() const { return 0; }
    int GetCompAttack() const { return 0; }
    int GetCompRelease() const { return 0; }

    // --- whole equaliser (the base's bypass switch and flat test cover every filter)
    // The other channel's filters, level, level-zero flag and EQ bypass; the curve follows.
    // Marks nothing.
    void CopyEqAndLevelFrom(const CKTV_OutData& other);

    // --- accessors
    int GetLevel() const { return m_level.Get(); }  // 0 while the level-zero flag is set
    int GetLevelZero() const { return m_level.GetZeroFlag(); }
    int GetDelay() const { return m_delay.Get(); }
    int GetOn() const { return m_on.Get(); }
    int GetPolarity() const { return m_polarity.Get(); }
    int GetEqBypass() const { return m_eqBypass.Get(); }
    int GetSpeakerType() const { return m_speakerType.Get(); }
    int GetLimitThreshold() const { return m_limitThreshold.Get(); }
    int GetLimitAttack() const { return m_limitAttack.Get(); }
    int GetLimitRelease() const { return m_limitRelease.Get(); }
    void GetLimiterRecord(LimiterRecord& record) const;
    // Device frequency, family and slope of the high-pass and the low-pass.
    void GetCrossoverRecord(HpfLpfPair& record) const;
    // Sets both crossover filters from a crossover unit without marking them: target and device
    // frequency both take the stored frequency.
    void SetCrossoverFromRecord(const HpfLpfPair& record);
    int GetLeftSource() const;
    int GetRightSource() const;
    int GetLeftSourceOff() const;
    int GetRightSourceOff() const;
    // The filters are the base's (GetEq, GetBand for bands 0-30, GetHpf, GetLpf); hold
    // ModelMutex() while using them.
    int GetHpfIndex() const;
    int GetLpfIndex() const;
    QString GetName() const { return m_name.Get(); }
    int GetChannelIndex() const { return m_channelIndex.Get(); }

    // --- change flags (the crossover's are its filters' marks: see StepMarkedCrossover)
    void SetNameChanged(int flag) { m_nameChanged.Set(flag); }
    void SetMainChanged(int flag) { m_mainChanged.Set(flag); }
    void SetLimiterChanged(int flag) { m_limiterChanged.Set(flag); }
    void SetMix1Changed(int flag) { m_mix1Changed.Set(flag); }  // unit 33
    void SetMix2Changed(int flag) { m_mix2Changed.Set(flag); }  // unit 34
    void SetSystemPageChanged(int flag) { m_systemPageChanged.Set(flag); }
    int IsNameChanged() const { return m_nameChanged.Get(); }
    int IsMainChanged() const { return m_mainChanged.Get(); }
    int IsLimiterChanged() const { return m_limiterChanged.Get(); }
    int IsMix1Changed() const { return m_mix1Changed.Get(); }
    int IsMix2Changed() const { return m_mix2Changed.Get(); }
    int IsSystemPageChanged() const { return m_systemPageChanged.Get(); }
    // Sets every unit flag but the name flag to value, and steps every filter (a filter whose
    // device frequency has arrived takes value as its flag).
    void ClearChanges(int value);

    // --- packers: write a unit into the channel's block of CurrentImage; with send set, also
    // return the unit's write frame (else nullptr). nullptr also when the channel index does not
    // address an output.
    std::unique_ptr<CSendData> WriteMainUnit(bool send);
    std::unique_ptr<CSendData> WriteCrossoverUnit(bool send);  // device frequencies
    std::unique_ptr<CSendData> WriteMix1Unit(bool send);
    std::unique_ptr<CSendData> WriteMix2Unit(bool send);
    // Bytes 280-285 only: byte 287 carries the output's link group, which the route panel writes.
    std::unique_ptr<CSendData> WriteLimiterUnit(bool send);
    // Packs band n into unit n and returns the frame of unit `unit`.
    std::unique_ptr<CSendData> WriteBandUnit(int n, int unit);
    // The frame of unit 36 as it stands in CurrentImage (the lock bytes).
    std::unique_ptr<CSendData> BuildNameUnitFrame();
    // Unit 32 with each filter's target frequency: the device frequency takes the target, the
    // filter's mark is cleared and the frame is returned.
    std::unique_ptr<CSendData> WriteCrossoverUnitFinal();
    // Bands 1-31 and units 31-35 into CurrentImage; no frame.
    void WriteAllToImage();

    // --- loading from an output block (296 bytes). Marks nothing. A span shorter than a block
    // loads nothing and returns false.
    void LoadFromImage(const OutputBlock& block);
    bool LoadFromImage(std::span<const std::uint8_t> block);
    void LoadMainUnit(const OutputBlock& block);

    // --- display texts (the parameter table)
    QString GetLevelText() const;
    QString GetPolarityText() const;
    QString GetOnText() const;
    QString GetDelayText() const;
    QString GetLimitThresholdText() const;
    QString GetLimitAttackText() const;
    QString GetLimitReleaseText() const;
    QString GetLeftSourceText() const;
    QString GetRightSourceText() const;
    QString GetPercent3Text() const;
    QString GetReservedText1() const { return {}; }
    QString GetReservedText2() const { return {}; }

    // --- archive: name, on, polarity, level, delay, speaker type, left source, right source,
    // third value, the fourth System-page byte, attack, threshold, release, all-flat flag, then
    // the equaliser's own archive. Little-endian. A load that runs short changes nothing and
    // returns false.
    bool Serialize(QDataStream& ar, bool storing);

private:
    // System-page bytes: 0 left source, 1 right source, 3 the fourth byte, 5 the third value.
    static constexpr int kLeftSource = 0;
    static constexpr int kRightSource = 1;
    static constexpr int kFourthValue = 3;
    static constexpr int kThirdValue = 5;

    void PassEqBypassToBands(int value);
    OutputBlock* ImageBlock() const;  // the channel's block in CurrentImage, or null
    std::unique_ptr<CSendData> UnitFrame(int unit) const;
    void StoreLimiter(std::int16_t threshold, std::int16_t attack, std::int16_t release);

    UnitFlag m_nameChanged;
    UnitFlag m_systemPageChanged;
    UnitFlag m_mainChanged;
    UnitFlag m_limiterChanged;
    UnitFlag m_mix1Changed;
    UnitFlag m_mix2Changed;
    UnitField<QString> m_name{m_nameChanged, QString()};
    ModelField<std::uint8_t> m_nameUnit{OutputLockUnit};
    UnitField<std::uint8_t> m_polarity{m_mainChanged, 0};
    UnitField<std::uint8_t> m_on{m_mainChanged, 1};
    ZeroFlaggedCode m_level{m_mainChanged, 600};
    UnitField<std::int16_t> m_delay{m_mainChanged, 0};
    UnitField<std::uint8_t> m_eqBypass{m_mainChanged, 0};
    ModelField<std::uint8_t> m_speakerType{0};
    ModelField<std::uint8_t> m_mainUnit{OutputMainUnit};
    UnitField<std::int16_t> m_limitThreshold{m_limiterChanged, kDefaultLimitThreshold};
    UnitField<std::int16_t> m_limitAttack{m_limiterChanged, kDefaultLimitAttack};
    UnitField<std::int16_t> m_limitRelease{m_limiterChanged, kDefaultLimitRelease};
    ModelField<std::uint8_t> m_limiterUnit{OutputLimiterUnit};
    ModelField<int> m_channelIndex{0};
    // Each with ModelMutex() held.
    std::array<std::uint8_t, 8> m_systemPage{50, 50, 50, 40, 0, 80, 50, 16};
    std::array<std::uint8_t, 8> m_mix1{100, 100, 100, 100, 100, 100, 100, 100};
    std::array<std::uint8_t, 8> m_mix2{100, 100, 100, 100, 100, 100, 100, 100};
    int m_leftSourceOff = 1;
    int m_rightSourceOff = 1;
    int m_thirdValueOff = 0;
};
