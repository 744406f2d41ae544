// One refinement cycle of the bench/functions-fit problem (10,000 points, a
// quadratic and 20 pseudo-Voigt functions, 83 refined variables, weights 1/y)
// through the interpreter, with the derivative rows computed on 1, 2, 4 and 8
// threads. Each iteration is a STEP command (the pattern at the current
// values, one cycle, the statistics) on a run whose script was built, loaded
// and calculated beforehand, outside the timing. Compare the rows of one run
// with each other: the ratio to the 1-thread row is the scaling.
//
// The whole program on the same problem, side by side with a peer:
// bench/functions-fit/compare.sh.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/NumberServices.h"
#include "interpreter/Interpreter.h"
#include "language/DovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"

namespace {

namespace fs = std::filesystem;

const fs::path Problem = fs::path(DOVRAKEL_SOURCE_DIR) / "bench" / "functions-fit";

std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::unique_ptr<Dovrakel::Interpreter> Prepared(const std::string& script, int threads)
{
    auto interpreter = std::make_unique<Dovrakel::Interpreter>(std::make_unique<Dovrakel::Pools>(
        std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
        std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
        std::make_shared<Plinthos::Numbers::NumberServices>()));
    interpreter->get_Pools().CountThreadsWrite(threads);
    interpreter->SetTerminalSink([](const std::string&) {});
    interpreter->SetWorkFolder(Problem.string(), "synthetic");
    interpreter->ExecuteTaskAsync('I', script).get();
    return interpreter;
}

void BM_FunctionsFitCycle(benchmark::State& state)
{
    const std::string script = Read(Problem / "synthetic.dvk");
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto interpreter = Prepared(script, threads);
        state.ResumeTiming();
        interpreter->ExecuteTaskAsync('S', script).get();
        state.PauseTiming();
        if (interpreter->ErrorCount() != 0) state.SkipWithError("the run recorded errors");
        interpreter.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FunctionsFitCycle)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(
    benchmark::kMillisecond);

}  // namespace
