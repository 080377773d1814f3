#pragma once
// What the microphone (CMIC_InData, a MicBlock) and the music inputs (CMusic_InData, an
// InputSlot) share. Both blocks lay out their units alike after the bands: the main unit (on,
// polarity, EQ bypass, delay and a level or gain the class packs itself), the crossover, the
// threshold, the limiter (threshold and two codes) and the name. This base keeps those values
// with the change flags of their units, and packs the units into the block of CurrentImage.
//
// Marking: a setter stores its value and copies DeviceOnline into the change flag of the unit
// that carries it, so an edit made while no device data is loaded is never sent. Loading marks
// nothing. The writers pack a unit into CurrentImage and, when asked, return the unit's write
// frame for the caller to queue; an index that names no block writes nothing and returns null.
//
// Threads: see CChannelData. The name is formed into its field (which may tell the user it does
// not fit) before the writers lock.
#include "model/ChannelData.h"
#include "model/DataDefine.h"
#include "model/SendData.h"

#include <QColor>
#include <QString>

#include <memory>
#include <span>

template <typename Block>
class CInputChannel : public CChannelData {
public:
    virtual QString GetName() const = 0;
    int GetNameUnit() const { return m_nameUnit.Get(); }
    int GetOn() const { return m_on.Get(); }
    void SetOn(int on) { m_on.Set(on); }
    int GetPolarity() const { return m_polarity.Get(); }
    void SetPolarity(int polarity) { m_polarity.Set(polarity); }
    int GetEqBypass() const { return m_eqBypass.Get(); }
    int GetDelay() const { return m_delay.Get(); }
    void SetDelay(int code) { m_delay.Set(code); }
    int GetThreshold() const { return m_threshold.Get(); }
    void SetThreshold(int code) { m_threshold.Set(code); }
    int GetLimiterThreshold() const { return m_limiterThreshold.Get(); }
    // The microphone keeps the limiter threshold as a signed 16-bit code, a music input as it
    // comes.
    void SetLimiterThreshold(int code) {
        m_limiterThreshold.Set(m_limiterThreshold16 ? static_cast<std::int16_t>(code) : code);
    }
    int GetLimiterCode1() const { return m_limiterCode1.Get(); }
    void SetLimiterCode1(int code) { m_limiterCode1.Set(code); }
    int GetLimiterCode2() const { return m_limiterCode2.Get(); }
    void SetLimiterCode2(int code) { m_limiterCode2.Set(code); }
    int GetMainUnit() const { return m_mainUnit.Get(); }
    int GetThresholdUnit() const { return m_thresholdUnit.Get(); }
    int GetLimiterUnit() const { return m_limiterUnit.Get(); }

    // --- change flags of the main, name, threshold and limiter units (the setters store the
    // given value)
    int GetMainChanged() const { return m_mainChanged.Get(); }
    int GetNameChanged() const { return m_nameChanged.Get(); }
    int GetThresholdChanged() const { return m_thresholdChanged.Get(); }
    int GetLimiterChanged() const { return m_limiterChanged.Get(); }
    void SetMainChanged(int value) { m_mainChanged.Set(value); }
    void SetNameChanged(int value) { m_nameChanged.Set(value); }
    void SetThresholdChanged(int value) { m_thresholdChanged.Set(value); }
    void SetLimiterChanged(int value) { m_limiterChanged.Set(value); }
    // The four flags := value, then every filter steps its device frequency with it.
    void ClearChanges(int value);

    // --- image
    // Fills the input from a block of CurrentImage or a preset source; marks nothing and reads
    // nothing outside the block. False for a null block.
    virtual bool LoadFromImage(const Block* block) = 0;
    // The same from the bytes of a block; a span shorter than a block loads nothing (false).
    bool LoadFromImage(std::span<const std::uint8_t> bytes);

    // Writers into the block of CurrentImage. With build 1 they return the unit's write frame
    // (the block's type, channel = the index), else null.
    std::unique_ptr<CSendData> WriteMainUnit(int build);
    std::unique_ptr<CSendData> WriteCrossoverUnit(int build);
    std::unique_ptr<CSendData> WriteThresholdUnit(int build);
    std::unique_ptr<CSendData> WriteLimiterUnit(int build);
    // Packs band n into unit n and returns the write frame of `unit`.
    std::unique_ptr<CSendData> WriteBand(int band, int unit);
    // Every unit: bands, name, main, crossover, limiter, threshold. Builds no frame.
    void WriteAllToImage();
    // WriteAllToImage, then the write of the whole block to preset slot `slot` (0-6).
    std::unique_ptr<CSendData> WriteAllAndBuildBlockFrame(int slot);

    // --- texts (Chinese forms while ChineseUi is 1)
    QString GetPolarityText() const { return InputPolarityText(GetPolarity()); }
    QString GetOnText() const { return InputOnText(GetOn()); }
    QString GetDelayText() const { return InputDelayText(GetDelay()); }
    QString GetLimiterThresholdText() const;
    QString GetThresholdText() const { return InputThresholdText(GetThreshold()); }

protected:
    // The units of the block and the frame block type, and how the limiter threshold is kept.
    struct Units {
        int blockType;
        int name;
        int main;
        int crossover;
        int threshold;
        int limiter;
        bool limiterThreshold16 = false;
    };
    CInputChannel(const Units& units, const Shape& shape);
    virtual ~CInputChannel() = default;

    // The block of CurrentImage the index names, or null.
    virtual Block* ImageBlock() const = 0;
    // The main unit's level or gain.
    virtual void WriteLevelBytes(Block& block) const = 0;
    // The values both inputs archive, as an archive is read.
    struct ArchivedValues {
        qint32 on = 0;
        qint32 polarity = 0;
        qint32 delay = 0;
        qint32 threshold = 0;
        qint32 limiterThreshold = 0;
        qint32 code1 = 0;
        qint32 code2 = 0;
    };
    void TakeArchived(const ArchivedValues& values);
    // The name unit into the block; its frame with build 1.
    std::unique_ptr<CSendData> WriteName(int build);
    std::unique_ptr<CSendData> UnitFrame(int unit) const;
    int Channel() const { return m_index.Get() & 0xFF; }

    UnitFlag m_mainChanged;
    UnitFlag m_nameChanged;
    UnitFlag m_thresholdChanged;
    UnitFlag m_limiterChanged;
    ModelField<int> m_nameUnit;
    UnitField<int> m_on{m_mainChanged, 1};
    UnitField<int> m_polarity{m_mainChanged, 0};
    UnitField<int> m_eqBypass{m_mainChanged, 1};
    UnitField<int> m_delay{m_mainChanged, 0};
    ModelField<int> m_mainUnit;
    UnitField<int> m_threshold{m_thresholdChanged, 40};
    ModelField<int> m_thresholdUnit;
    UnitField<int> m_limiterThreshold{m_limiterChanged, 500};
    UnitField<int> m_limiterCode1{m_limiterChanged, 0};
    UnitField<int> m_limiterCode2{m_limiterChanged, 0};
    ModelField<int> m_limiterUnit;
    ModelField<int> m_index{0};

private:
    void WriteMainBytes(Block& block) const;
    void WriteLimiterBytes(Block& block) const;
    void WriteBandBytes(Block& block, int band);
    // Every unit; the name from the given field bytes, or left as it is for null.
    void WriteAllBytes(Block& block, const std::uint8_t* nameField);
    // Under the model lock: `write` packs a unit into the block of CurrentImage and names the
    // unit; its frame with build 1. Nothing, and null, without a block.
    template <typename Write>
    std::unique_ptr<CSendData> WriteUnit(int build, Write write);
    std::optional<std::array<std::uint8_t, sizeof(Block::name)>> NameField() const {
        return FormNameField<sizeof(Block::name)>(GetName());
    }

    int m_blockType;
    int m_crossoverUnit;
    bool m_limiterThreshold16;
};
