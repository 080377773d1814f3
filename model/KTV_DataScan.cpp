// CKTV_Data: the change scan. Each call returns exactly one frame; the first step that applies
// wins:
//   1. a pending write of system unit 5, then of system unit 2;
//   2. a pending name write (the current preset's name, slot byte cleared first);
//   3. while the preset is edited, the renaming to "Custom" (once, with WM_PRESET_CUSTOM to the
//      view);
//   4. the first marked unit: music inputs 0-3 (main, threshold, bands), then outputs 0-7 (name,
//      main, limiter, crossover and mix units in the order MixUnitsFirst selects, bands);
//   5. the status poll (also while ChangeScanHeld is set, in place of steps 3 and 4, and while
//      DeviceOnline is clear, in place of step 4).
// A unit frame sets PresetEdited. A marked band or crossover filter is stepped before it is packed:
// a frequency move reaches the processor as a run of frames, each device frequency at most double
// or half the one before, the last carrying the target and clearing the mark.
//
// The microphone, the effect block, the music inputs' crossover, limiter and name units and the
// outputs' System-page flag are never scanned: they travel in whole-block writes.
#include "model/KTV_Data.h"

#include "model/ChangeScanFlags.h"
#include "model/DeviceFrame.h"
#include "model/DeviceOnline.h"
#include "model/ModelMessages.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr int kNameCommand = 0;
constexpr int kCurrentSlot = 0;

std::unique_ptr<CSendData> NameWriteFrame() {
    return BuildSystemWriteFrame(kNameCommand, kCurrentSlot);
}

// "Custom" into the name field of the current image.
void WriteCustomName() {
    StringToFixedField(CurrentImage.name, static_cast<int>(PresetNameSize), CustomPresetName);
}

// The frame of a unit the scan took: the preset now differs from what was read or saved.
std::unique_ptr<CSendData> Edited(std::unique_ptr<CSendData> frame) {
    if (frame) PresetEdited = 1;
    return frame;
}

}  // namespace

std::unique_ptr<CSendData> CKTV_Data::SendNextChange() {
    bool postCustom = false;
    std::unique_ptr<CSendData> frame;
    platform::WindowRef view;
    {
        Guard lock(ModelMutex());
        frame = NextChangeLocked(postCustom);
        // The worker always gets something to send: the poll in place of a frame that a builder
        // refused (none of the addresses here can be refused).
        if (!frame) frame = BuildUnitWriteFrame(StatusPollType, 0, 0);
        if (postCustom) view = m_view;
    }
    // Posted with the model released: the view's handler runs on its own thread and may lock it.
    if (postCustom) view.postMessage(WM_PRESET_CUSTOM, 0, 0);
    return frame;
}

std::unique_ptr<CSendData> CKTV_Data::NextChangeLocked(bool& postCustom) {
    if (PendingSystemUnit5.exchange(0) != 0) return BuildSystemWriteFrame(5, kCurrentSlot);
    if (PendingSystemUnit2.exchange(0) != 0) return BuildSystemWriteFrame(2, kCurrentSlot);
    if (NameWritePending.exchange(0) != 0) {
        CurrentSlotByte = 0;
        return NameWriteFrame();
    }
    // A handler is still changing units: they go out once it is done.
    if (ChangeScanHeld.load() > 0) return BuildUnitWriteFrame(StatusPollType, 0, 0);
    if (PresetEdited.load() != 0) {
        if (auto frame = PresetNameStep(postCustom)) return frame;
    }
    // No processor data is loaded (offline, or a read-back is replacing the preset): a unit
    // marked before would cross the read-back, set on the processor after the read put the
    // processor's value in the image. Once the data set is loaded, what is marked still goes.
    if (DeviceOnline.load() == 0) return BuildUnitWriteFrame(StatusPollType, 0, 0);

    for (int i = 0; i < m_musicRoute.GetSize(); ++i) {
        if (auto frame = m_musicRoute.GetAt(i)->TakeChangeFrame()) return Edited(std::move(frame));
    }
    for (int j = 0; j < m_outRoute.GetSize(); ++j) {
        if (auto frame = OutputStep(*m_outRoute.GetAt(j))) return Edited(std::move(frame));
    }
    return BuildUnitWriteFrame(StatusPollType, 0, 0);
}

// The edited preset is "Custom" on the processor and in the view. The name goes out once, when
// the edit changes it: the image takes "Custom", the processor plays no stored slot any more,
// and the view is told (its answer sends nothing). Later edits of the same preset find all three
// done and send no name at all.
std::unique_ptr<CSendData> CKTV_Data::PresetNameStep(bool& postCustom) {
    // The text is formed again only when the name bytes changed: while a preset stays edited
    // this runs on every scan.
    if (!std::equal(std::begin(CurrentImage.name), std::end(CurrentImage.name),
                    m_presetNameBytes.begin())) {
        std::copy(std::begin(CurrentImage.name), std::end(CurrentImage.name),
                  m_presetNameBytes.begin());
        m_presetName = BytesToTrimmedString(CurrentImage.name, static_cast<int>(PresetNameSize));
    }
    const bool renamed = m_presetName != CustomPresetName;
    const bool stored = CurrentSlotByte != 0;
    const bool shownOther = LastCustomName.get() != CustomPresetName;
    if (!renamed && !stored && !shownOther) return nullptr;

    if (renamed) WriteCustomName();
    CurrentSlotByte = 0;
    LastCustomName = CustomPresetName;
    postCustom = true;
    // A preset that already reads "Custom" on the processor only changes its label in the view;
    // one that played a stored slot is told once that it is "Custom" now.
    if (!renamed && !stored) return nullptr;
    return NameWriteFrame();
}

std::unique_ptr<CSendData> CKTV_Data::OutputStep(CKTV_OutData& output) {
    if (output.IsNameChanged() != 0) {
        output.SetNameChanged(0);
        return output.BuildNameUnitFrame();
    }
    if (output.IsMainChanged() != 0) {
        output.SetMainChanged(0);
        return output.WriteMainUnit(true);
    }
    if (output.IsLimiterChanged() != 0) {
        output.SetLimiterChanged(0);
        return output.WriteLimiterUnit(true);
    }
    if (auto frame = OutputCrossoverAndMix(output)) return frame;

    // Straight through the equaliser: this walk is most of an idle scan.
    const CKTVEQ& eq = output.GetEq();
    const int bands = std::min(CKTV_OutData::kBandCount, eq.GetSize() - 2);
    for (int n = 0; n < bands; ++n) {
        CFilter* band = eq.GetAt(n);
        if (band->IsChanged() == 0) continue;
        band->StepDeviceFreq(0);
        return output.WriteBandUnit(n, band->GetUnitIndex());
    }
    return nullptr;
}

// Units 32, 33, 34 in that order, or 33, 34, 32 while MixUnitsFirst is set (the speaker-position
// and output-map handlers ask for it when the mix must change before the crossover).
std::unique_ptr<CSendData> CKTV_Data::OutputCrossoverAndMix(CKTV_OutData& output) {
    auto crossover = [&output]() -> std::unique_ptr<CSendData> {
        if (output.StepMarkedCrossover() == 0) return nullptr;
        return output.WriteCrossoverUnit(true);
    };
    auto mix = [&output]() -> std::unique_ptr<CSendData> {
        if (output.IsMix1Changed() != 0) {
            output.SetMix1Changed(0);
            return output.WriteMix1Unit(true);
        }
        if (output.IsMix2Changed() != 0) {
            output.SetMix2Changed(0);
            return output.WriteMix2Unit(true);
        }
        return nullptr;
    };
    if (MixUnitsFirst.load() != 0) {
        if (auto frame = mix()) return frame;
        return crossover();
    }
    if (auto frame = crossover()) return frame;
    return mix();
}
