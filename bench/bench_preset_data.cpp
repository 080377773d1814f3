// The preset data set: one change-scan call with nothing marked and with many units marked, and
// the load of a whole preset from an image.
#include "model/ChangeScanFlags.h"
#include "model/DeviceOnline.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"
#include "model/TextFields.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <random>

namespace {

// A settled "Custom" preset, so that the scan goes straight to the units.
void SettleScanState() {
    std::lock_guard lock(ModelMutex());
    StringToFixedField(CurrentImage.name, static_cast<int>(PresetNameSize), CustomPresetName);
    CurrentSlotByte = 0;
    LastCustomName = CustomPresetName;
    PresetEdited = 1;
    NameWritePending = 0;
    PendingSystemUnit5 = 0;
    PendingSystemUnit2 = 0;
}

void BM_ScanNothingMarked(benchmark::State& state) {
    DeviceOnline = 0;
    auto data = std::make_unique<CKTV_Data>();
    SettleScanState();
    for (auto _ : state) {
        auto frame = data->SendNextChange();
        benchmark::DoNotOptimize(frame.get());
    }
}
BENCHMARK(BM_ScanNothingMarked);

// Every output's bands and units 31-35 and every music input's main unit and bands marked: the
// scan of the last output's last band walks everything before it. Re-marked outside the timing
// whenever the scan has drained them.
void MarkEverything(CKTV_Data& data, int step) {
    std::lock_guard lock(ModelMutex());
    for (int i = 0; i < 4; ++i) {
        CMusic_InData* in = data.GetMusicIn(i);
        in->SetLevel(100 + step % 400);
        for (int n = 0; n < 31; ++n) in->GetBand(n)->SetFreq(in->GetBand(n)->GetFreq(), 1);
    }
    for (int j = 0; j < 8; ++j) {
        CKTV_OutData* out = data.GetOutput(j);
        out->SetLevel(100 + step % 400);
        out->SetLimitThreshold(200 + step % 400);
        out->SetMixIn(1, step % 100);
        out->SetMixIn(9, step % 100);
        for (int n = 0; n < 31; ++n) out->GetBand(n)->SetFreq(out->GetBand(n)->GetFreq(), 1);
    }
}

void BM_ScanManyMarked(benchmark::State& state) {
    DeviceOnline = 1;
    auto data = std::make_unique<CKTV_Data>();
    SettleScanState();
    int step = 0;
    MarkEverything(*data, ++step);
    for (auto _ : state) {
        auto frame = data->SendNextChange();
        if (frame->Frame()[4] == 0xA2) {  // the status poll: everything sent
            state.PauseTiming();
            MarkEverything(*data, ++step);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(frame.get());
    }
    DeviceOnline = 0;
}
BENCHMARK(BM_ScanManyMarked);

// A whole preset (effect block included) from an image of varied values.
void BM_LoadWholePreset(benchmark::State& state) {
    DeviceOnline = 0;
    auto data = std::make_unique<CKTV_Data>();
    auto image = std::make_unique<PresetImage>();
    std::mt19937 rng(7);
    for (int j = 0; j < OutputBlockCount; ++j) {
        OutputBlock& out = image->outputs[j];
        for (int n = 0; n < 31; ++n) {
            out.bands[n].frequency.set(static_cast<std::uint16_t>(20 + rng() % 19980));
            out.bands[n].gain.set(static_cast<std::uint16_t>(400 + rng() % 400));
            out.bands[n].qCode.set(static_cast<std::uint16_t>(rng() % 296));
        }
        out.crossover.hpfFrequency.set(80);
        out.crossover.hpfSlope = 6;
        out.crossover.lpfFrequency.set(8000);
        out.crossover.lpfSlope = 6;
        out.level.set(500);
    }
    for (int i = 0; i < InputSlotCount; ++i) {
        for (int n = 0; n < 31; ++n) {
            image->inputs[i].bands[n].frequency.set(static_cast<std::uint16_t>(20 + rng() % 19980));
            image->inputs[i].bands[n].gain.set(static_cast<std::uint16_t>(400 + rng() % 400));
            image->inputs[i].bands[n].qCode.set(static_cast<std::uint16_t>(rng() % 296));
        }
    }
    for (auto _ : state) {
        data->LoadFromImage(*image, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LoadWholePreset)->Unit(benchmark::kMillisecond);

}  // namespace
