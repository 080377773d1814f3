// Filter responses and channel curves: one filter, one output, all eight outputs.
// Every filter is active (no band off, crossovers inside the band) so the figures are the worst
// case a drag or a preset load can cause.
#include "model/KTVEQ.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

const platform::CRect kPlot(40, 10, 640, 250);

// An output equaliser with every band boosted or cut and 48 dB/oct crossovers.
std::unique_ptr<CKTVEQ> BusyOutput(int seed) {
    auto eq = std::make_unique<CKTVEQ>();
    eq->BuildOutputBands(30, 32, 9, 20, 20000);
    eq->SetPlotRect(kPlot);
    for (int i = 0; i < 31; ++i) {
        CFilter* band = eq->GetAt(i);
        band->SetGainCode(200 + ((i + seed) % 2 == 0 ? 1 : -1) * (10 + (i * 7 + seed) % 100));
        band->SetBandwidthCode((i * 13 + seed) % 296);
    }
    eq->GetAt(0)->SetKind(CFilter::kLowShelf);
    eq->GetAt(30)->SetKind(CFilter::kHighShelf);
    eq->GetHpf()->SetFamily(seed % 3, 0);
    eq->GetHpf()->SetSlope(6, 0);
    eq->GetHpf()->SetFreq(60 + seed, 0);
    eq->GetLpf()->SetFamily((seed + 1) % 3, 0);
    eq->GetLpf()->SetSlope(6, 0);
    eq->GetLpf()->SetFreq(8000 + seed, 0);
    return eq;
}

void RecomputeAll(CKTVEQ& eq) {
    for (int i = 0; i < eq.GetSize(); ++i) eq.GetAt(i)->UpdateResponse();
    eq.UpdateCurve();
}

void BM_PeakingResponse(benchmark::State& state) {
    CFilter f;
    f.SetFreq(1000, 0);
    f.SetGainCode(260);
    for (auto _ : state) {
        f.UpdateResponse();
        benchmark::DoNotOptimize(f.GetResponse().data());
    }
}
BENCHMARK(BM_PeakingResponse);

// A crossover of four sections: the most work one filter can ask for.
void BM_Crossover48Response(benchmark::State& state) {
    CFilter f;
    f.SetKind(CFilter::kHighPass);
    f.SetBandFlag(0);
    f.SetFamily(static_cast<int>(state.range(0)), 0);
    f.SetSlope(6, 0);
    f.SetFreq(100, 0);
    for (auto _ : state) {
        f.UpdateResponse();
        benchmark::DoNotOptimize(f.GetResponse().data());
    }
}
BENCHMARK(BM_Crossover48Response)->Arg(0)->Arg(1)->Arg(2);

// The summed curve of one output from responses already computed.
void BM_OutputCurveSum(benchmark::State& state) {
    auto eq = BusyOutput(0);
    for (auto _ : state) {
        eq->UpdateCurve();
        benchmark::DoNotOptimize(eq->GetCurvePoints().data());
    }
}
BENCHMARK(BM_OutputCurveSum);

// One output recomputed from its settings: 33 responses, then the summed curve.
void BM_OutputCurve(benchmark::State& state) {
    auto eq = BusyOutput(0);
    for (auto _ : state) {
        RecomputeAll(*eq);
        benchmark::DoNotOptimize(eq->GetCurvePoints().data());
    }
}
BENCHMARK(BM_OutputCurve);

// All eight outputs recomputed: 8 x 33 filters x 241 points.
void BM_AllOutputsCurves(benchmark::State& state) {
    std::vector<std::unique_ptr<CKTVEQ>> outputs;
    for (int k = 0; k < 8; ++k) outputs.push_back(BusyOutput(k));
    for (auto _ : state) {
        for (auto& eq : outputs) RecomputeAll(*eq);
        benchmark::DoNotOptimize(outputs[7]->GetCurvePoints().data());
    }
}
BENCHMARK(BM_AllOutputsCurves)->Unit(benchmark::kMicrosecond);

}  // namespace
