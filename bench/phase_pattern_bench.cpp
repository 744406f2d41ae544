// The calculated pattern of a crystalline phase: anglesite, PbSO4 (Pnma, five
// sites), over the measured pattern of examples/anglesite (2θ 10–160° in steps
// of 0.025°, 6001 points), Cu Kα1 + Kα2 at 1 : 0.5, one pseudo-Voigt term, a
// Chebyshev background. The script is loaded and calculated once, outside the
// timing.
//
//  - Recalculation: the pattern again after a change of the cell length a
//    (alternately up and back by 1e-5 Å), as one value of the Jacobian asks:
//    node pre-calculation, pre-calculation of the experiment and its phase
//    (cell, reflections, peaks) and the sum of the peaks into the pattern.
//  - Cycle: one refinement cycle of the example's 32 variables (a STEP on the
//    starting values: the pattern, the central-difference Jacobian, the normal
//    equations, the new values and their pattern). Its time over the
//    recalculation's, set against 2P + 2 = 66 patterns, is the figure.
//
// Both on 1 and 4 threads, the recalculation also on 8 (run each in a process
// of its own: after a run on 1 thread the pool keeps fewer workers).
// tools/bench_phase_peers.py runs this program and the peers in one run and
// prints the ratios.

#include <benchmark/benchmark.h>
#include <oneapi/tbb/task_arena.h>

#include <string>

#include "bench/anglesite_example.h"

namespace {

using BenchExample::Named;
using BenchExample::Objects;
using BenchExample::Prepared;

void BM_RecalculationAfterA(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const auto interpreter = Prepared(BenchExample::Script(), threads);
    Dovrakel::IPools& pools = interpreter->get_Pools();
    auto& a = Named(pools, "a");
    const double a0 = a.Value;
    bool up = true;
    // The parallel loops of the pre-calculation run on the pool of the arena they are called in.
    oneapi::tbb::task_arena arena(threads);
    for (auto _ : state) {
        a.Value = up ? a0 + 1e-5 : a0;
        up = !up;
        arena.execute([&] {
            for (const auto& data : Objects(*interpreter).experimentals) {
                data->PreCalculeNode();
                data->PreCalcule();
                data->CalculeYc(false);
            }
        });
        if (pools.get_IsCancel()) state.SkipWithError("the recalculation recorded errors");
    }
    a.Value = a0;
}
BENCHMARK(BM_RecalculationAfterA)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_RefinementCycle(benchmark::State& state)
{
    const std::string script = BenchExample::Script();
    const int threads = static_cast<int>(state.range(0));
    std::int32_t fitted = 0;
    oneapi::tbb::task_arena arena(threads);
    for (auto _ : state) {
        state.PauseTiming();
        const auto interpreter = Prepared(script, threads);
        auto& objects = Objects(*interpreter);
        state.ResumeTiming();
        arena.execute([&] { objects.calculation->Calcule(objects.experimentals, 'S'); });
        state.PauseTiming();
        if (interpreter->ErrorCount() != 0) state.SkipWithError("the cycle recorded errors");
        fitted = 0;
        for (const auto& entry : interpreter->get_Pools().VariablesRead()) fitted += entry.second->get_IsFit() ? 1 : 0;
        state.ResumeTiming();
    }
    state.counters["P"] = fitted;
}
BENCHMARK(BM_RefinementCycle)->ArgName("threads")->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
