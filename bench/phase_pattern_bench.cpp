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

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "interpreter/Builder.h"
#include "interpreter/Interpreter.h"
#include "language/nodes/Variable.h"
#include "shell/InterpretBootstrapper.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

const fs::path Example = fs::path(DOVRAKEL_SOURCE_DIR) / "examples" / "anglesite";

// An interpreter that has read, built and calculated the example once. The
// program folder is the program's (the bin folder beside this bench's own),
// where the element data files are; without them every pattern reports.
std::unique_ptr<Dovrakel::Interpreter> Prepared(const std::string& script, int threads)
{
    static const Dovrakel::InterpretBootstrapper services;  // the program's services, the atom data among them
    auto interpreter = std::make_unique<Dovrakel::Interpreter>();
    interpreter->get_Pools().CountThreadsWrite(threads);
    interpreter->SetTerminalSink([](const std::string&) {});
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    if (!fs::is_directory(program / "HenkeASF")) throw std::runtime_error("no element data in " + program.string());
    interpreter->SetProgramFolder(program.string());
    interpreter->SetWorkFolder(Example.string(), "anglesite");
    fs::current_path(Example);  // the script names its pattern file relative to its own folder
    interpreter->ExecuteTaskAsync('I', script).get();
    if (interpreter->ErrorCount() != 0) throw std::runtime_error("the example recorded errors");
    return interpreter;
}

Dovrakel::Objects::PoolObjects& Objects(const Dovrakel::Interpreter& interpreter)
{
    return *interpreter.get_Builder()->PoolObjects;
}

Dovrakel::Math::Nodes::Variable& Named(Dovrakel::IPools& pools, const std::string& name)
{
    for (const auto& [key, variable] : pools.VariablesRead())
        if (variable->Identifier == name) return *variable;
    throw std::runtime_error("no variable " + name);
}

void BM_RecalculationAfterA(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const auto interpreter = Prepared(TestSupport::ReadBytes(Example / "anglesite.dvk"), threads);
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
    const std::string script = TestSupport::ReadBytes(Example / "anglesite.dvk");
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
