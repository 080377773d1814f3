// CKTV_Data: the change scan. Each call returns exactly one frame; the first step that applies
// wins:
//   1. a pending write of system unit 5, then of system unit 2;
//   2. a pending name write (the current preset's name, slot byte cleared first);
//   3. while the preset is edited, the renaming to "Custom" (with WM_PRESET_CUSTOM to the view);
//   4. the first marked unit: music inputs 0-3 (main, threshold, bands), then outputs 0-7 (name,
//      main, limiter, crossover and mix units in the order MixUnitsFirst selects, bands);
//   5. the status poll.
// A unit frame sets PresetEdited. A marked band or crossover filter is stepped before it is packed:
// a frequency move reaches the processor as a run of frames, each device frequency at most double
// or half the one before, the last carrying the target and clearing the mark.
//
// The microphone, the effect block, the music inputs' crossover, limiter and name units and the
// outputs' System-page flag are never scanned: they travel in whole-block writes.
#include "model/KTV_Data.h"

#include "model/ChangeScanFlags.h"
#include "model/DeviceFrame.h"
#include "model/ModelMessages.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"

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
    if (PresetEdited.load() != 0) {
        if (auto frame = PresetNameStep(postCustom)) return frame;
    }

    for (int i = 0; i < m_musicRoute.GetSize(); ++i) {
        if (auto frame = m_musicRoute.GetAt(i)->TakeChangeFrame()) return Edited(std::move(frame));
    }
    for (int j = 0; j < m_outRoute.GetSize(); ++j) {
        if (auto frame = OutputStep(*m_outRoute.GetAt(j))) return Edited(std::move(frame));
    }
    return BuildUnitWriteFrame(StatusPollType, 0, 0);
}

// The edited preset is "Custom" on the processor and in the view: rename it (and tell the view)
// until the image holds "Custom", the processor plays no stored slot and the view shows "Custom".
std::unique_ptr<CSendData> CKTV_Data::PresetNameStep(bool& postCustom) {
    m_presetName = BytesToTrimmedString(CurrentImage.name, static_cast<int>(PresetNameSize));
    if (m_presetName != CustomPresetName) {
        WriteCustomName();
    } else if (CurrentSlotByte != 0) {
        // The view's answer sets NameWritePending, whose write clears the slot byte.
    } else if (LastCustomName.get() != CustomPresetName) {
        LastCustomName = CustomPresetName;
        WriteCustomName();
    } else {
        return nullptr;
    }
    postCustom = true;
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

    for (int n = 0; n < CKTV_OutData::kBandCount; ++n) {
        CFilter* band = output.GetBand(n);
        if (band == nullptr || band->IsChanged() == 0) continue;
        band->StepDeviceFreq(0);
        return output.WriteBandUnit(n, band->GetUnitIndex());
    }
    return nullptr;
}

// Units 32, 33, 34 in that order, or 33, 34, 32 while MixUnitsFirst is set (the speaker-position
// and output-map handlers ask for it when the mix must change before the crossover).
std::unique_ptr<CSendData> CKTV_Data::OutputCrossoverAndMix(CKTV_OutData& output) {
    auto crossover = [&output]() -> std::unique_ptr<CSendData> {
        if (output.IsCrossoverChanged() == 0) return nullptr;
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
