#pragma once
// One of the four music inputs of a preset: the editable mirror of an `InputSlot` of the parameter
// image. What it shares with the microphone (values, flags, writers, texts) is in CInputChannel
// (model/InputChannel.h); the equaliser (31 bands, the high-pass and the low-pass) and the curve
// for the response graph in CChannelData (model/ChannelData.h). The bands keep their change flags
// in their filters.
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
#include "model/InputChannel.h"

#include <QString>

#include <memory>
#include <span>

class QDataStream;

class CMusic_InData : public CInputChannel<InputSlot> {
public:
    static constexpr int kBandCount = 31;

    CMusic_InData();

    // Builds the equaliser: bands 0..count, then the high-pass and the low-pass with unit index
    // `second` (the route passes 30 and 32). A second call replaces the filters.
    void BuildBands(int count, int second);

    // --- values. Setters that carry a unit mark it (main: on, polarity, level, EQ bypass, delay;
    // threshold; limiter: threshold and both codes; name).
    QString GetName() const override { return m_name.Get(); }
    void SetName(const QString& name) { m_name.Set(name); }
    void SetNameUnit(int unit) { m_nameUnit.Set(unit); }
    // 0 while the level-zero flag is set. Setting a level sets that flag exactly when it is 0.
    int GetLevel() const { return m_level.Get(); }
    void SetLevel(int code) { m_level.Set(code); }
    // The equaliser mode (1 graphic, 0 parametric); handed to every band as well.
    void SetEqBypass(int value);

    // --- set-up by the route
    int GetInputIndex() const { return m_index.Get(); }
    void SetInputIndex(int index) { m_index.Set(index); }  // 0-3: the InputSlot and frame channel

    // --- equaliser (the bypass switch and the flat test cover the 31 bands)
    int GetBandCount() const;  // filters minus the two crossovers (31)

    // --- curve
    void UpdateBandCurve(int band);

    // --- copy and archive
    // Name, level, limiter values, on, polarity, delay and every filter of the other input.
    void CopyFrom(const CMusic_InData& other);
    // Name (string), on, polarity, level, delay, threshold, limiter threshold, code 1, code 2
    // (int32 each, little-endian), then the equaliser's filters. A load that runs short changes
    // nothing and returns false.
    bool Serialize(QDataStream& ar, bool storing);

    // --- image (the writers address block type 3, channel = input index)
    // Fills the input from a slot of CurrentImage or of a preset memory; the name is not loaded.
    using CInputChannel::LoadFromImage;
    bool LoadFromImage(const InputSlot* slot) override;
    // Unit 35 := the name as an 8-byte text field (a name of 8 or more bytes is refused and the
    // field keeps its bytes); returns the frame of the name unit.
    std::unique_ptr<CSendData> WriteNameUnit() { return WriteName(1); }

    // The change scan's step for this input: the first marked unit in the order main unit,
    // threshold unit, bands 0-30 is cleared (a band is stepped toward its target) and its frame
    // returned; null when nothing of the input is marked. The name, crossover and limiter units
    // are never sent by the scan.
    std::unique_ptr<CSendData> TakeChangeFrame();

    // --- texts (Chinese forms while ChineseUi is 1)
    QString GetLevelText() const;

private:
    InputSlot* ImageBlock() const override;
    void WriteLevelBytes(InputSlot& slot) const override;
    // The EQ bypass handed to every band.
    void SetBandsExtra(int value);

    UnitField<QString> m_name{m_nameChanged, QString()};
    ZeroFlaggedCode m_level{m_mainChanged, 600};
};
