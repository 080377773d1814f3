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
#include "model/ChannelData.h"
#include "model/DataDefine.h"
#include "model/SendData.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

class QDataStream;

class CEffect_Data : public CChannelData {
public:
    static constexpr int kBandCount = 3;
    // Units of the processor's 96-byte effect block (see above).
    static constexpr int kFrameBandUnits = 8;
    static constexpr int kFrameCrossoverUnit = 8;

    // The name "Effect", the default parameters and the equaliser (bands at 100, 1000 and
    // 10000 Hz, a high-pass at 20 Hz and a low-pass at 20000 Hz).
    CEffect_Data();

    // --- name
    QString GetName() const { return m_name.Get(); }
    void SetName(const QString& name) { m_name.Set(name); }
    int GetNameUnit() const { return m_nameUnit.Get(); }
    void SetNameUnit(int unit) { m_nameUnit.Set(unit); }

    // --- group 1 (each setter marks group 1)
    int GetBalance() const { return m_balance.Get(); }  // up to 99 right, 100 off, 101-195 left
    int GetDelay() const { return m_delay.Get(); }      // shown as 2 x value ms
    int GetLevelA() const { return m_levelA.Get(); }    // percent
    int GetLevelB() const { return m_levelB.Get(); }    // percent
    int GetCountA() const { return m_countA.Get(); }
    void SetBalance(int value) { m_balance.Set(value); }
    void SetDelay(int value) { m_delay.Set(value); }
    void SetLevelA(int value) { m_levelA.Set(value); }
    void SetLevelB(int value) { m_levelB.Set(value); }
    void SetCountA(int value) { m_countA.Set(value); }

    // --- group 2 (each setter marks group 2)
    int GetTime() const { return m_time.Get(); }  // tenths of a second
    int GetLevelC() const { return m_levelC.Get(); }
    int GetCountB() const { return m_countB.Get(); }
    int GetLevelD() const { return m_levelD.Get(); }
    int GetLevelE() const { return m_levelE.Get(); }
    int GetShortDelay() const { return m_shortDelay.Get(); }  // ms
    void SetTime(int value) { m_time.Set(value); }
    void SetLevelC(int value) { m_levelC.Set(value); }
    void SetCountB(int value) { m_countB.Set(value); }
    void SetLevelD(int value) { m_levelD.Set(value); }
    void SetLevelE(int value) { m_levelE.Set(value); }
    void SetShortDelay(int value) { m_shortDelay.Set(value); }

    int GetGroup1Unit() const { return m_group1Unit.Get(); }
    void SetGroup1Unit(int unit) { m_group1Unit.Set(unit); }
    int GetGroup2Unit() const { return m_group2Unit.Get(); }
    void SetGroup2Unit(int unit) { m_group2Unit.Set(unit); }

    // --- change flags
    int GetNameChanged() const { return m_nameChanged.Get(); }
    int GetGroup1Changed() const { return m_group1Changed.Get(); }
    int GetGroup2Changed() const { return m_group2Changed.Get(); }
    void SetNameChanged(int value) { m_nameChanged.Set(value); }
    void SetGroup1Changed(int value) { m_group1Changed.Set(value); }
    void SetGroup2Changed(int value) { m_group2Changed.Set(value); }

    // --- set-up
    int GetChannel() const { return m_channel.Get(); }
    void SetChannel(int channel) { m_channel.Set(static_cast<std::uint8_t>(channel)); }
    QRgb GetDrawColor() const { return GetCurveArgb(); }
    void SetDrawColor(QRgb color) { SetCurveArgb(color); }
    int GetSpareValue() const { return m_spareValue.Get(); }

    // --- equaliser (the whole-equaliser operations run over all five filters)
    CKTVEQ& GetEQ() { return m_eq; }
    const CKTVEQ& GetEQ() const { return m_eq; }
    CFilter* GetFilter(int i) { return GetBand(i); }  // null outside
    const CFilter* GetFilter(int i) const { return GetBand(i); }
    CFilter* GetHPF() { return GetHpf(); }
    const CFilter* GetHPF() const { return GetHpf(); }
    CFilter* GetLPF() { return GetLpf(); }
    const CFilter* GetLPF() const { return GetLpf(); }
    void ClearChanges(int value);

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
    void WriteGroup1Bytes(EffectBlock& block) const;
    void WriteGroup2Bytes(EffectBlock& block) const;
    void WriteBandBytes(EffectBlock& block, int band);
    void WriteAllBytes(EffectBlock& block, const std::optional<NameField>& name);
    std::unique_ptr<CSendData> FrameOf(int frameUnit, int imageUnit) const;
    // The values the archive carries after the name, in its order (level E is not archived).
    std::array<UnitField<int>*, 10> ArchivedValues() {
        return {&m_balance, &m_delay,  &m_levelA, &m_levelB, &m_countA,
                &m_time,    &m_levelC, &m_countB, &m_levelD, &m_shortDelay};
    }

    UnitFlag m_nameChanged;
    UnitFlag m_group1Changed;
    UnitFlag m_group2Changed;
    UnitField<QString> m_name{m_nameChanged, QStringLiteral("Effect")};
    ModelField<int> m_nameUnit{11};
    UnitField<int> m_balance{m_group1Changed, 20};
    UnitField<int> m_delay{m_group1Changed, 84};
    UnitField<int> m_levelB{m_group1Changed, 68};
    UnitField<int> m_countA{m_group1Changed, 0};
    UnitField<int> m_levelA{m_group1Changed, 50};
    ModelField<int> m_group1Unit{9};
    UnitField<int> m_levelE{m_group2Changed, 50};
    UnitField<int> m_time{m_group2Changed, 18};
    UnitField<int> m_levelC{m_group2Changed, 50};
    UnitField<int> m_countB{m_group2Changed, 0};
    UnitField<int> m_levelD{m_group2Changed, 40};
    UnitField<int> m_shortDelay{m_group2Changed, 0};
    ModelField<int> m_group2Unit{10};
    ModelField<int> m_spareValue{0};
    ModelField<std::uint8_t> m_channel{0};
};
