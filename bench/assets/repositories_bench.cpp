// Start-up cost of the compiled-in assets: the first default state of a process builds
// the gate and damage-patch repositories; later ones only look them up.
#include "korvanta/assets/gate_repository.h"
#include "korvanta/assets/patch_repository.h"
#include "korvanta/states/state.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace korvanta {
namespace {

// Registered first so that it runs before anything else has built the repositories; one
// iteration, since only the first construction in a process pays for them.
void BM_FirstDefaultState(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        State first;
        benchmark::DoNotOptimize(first);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_FirstDefaultState)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DefaultState(benchmark::State& state) {
    for (auto _ : state) {
        State s;
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_DefaultState)->Unit(benchmark::kMicrosecond);

void BM_MakePatchRepository(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(make_patch_repository());
}
BENCHMARK(BM_MakePatchRepository)->Unit(benchmark::kMillisecond);

void BM_MakeGateRepository(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(make_gate_repository());
}
BENCHMARK(BM_MakeGateRepository)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvanta

BENCHMARK_MAIN();
