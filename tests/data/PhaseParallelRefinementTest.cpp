// Four cycles of the anglesite refinement (a phase whose scale and atoms take
// their derivative rows from the drawn peaks in parallel groups, beside a
// background and whole-pattern variables) on one thread and on eight, and on
// eight whose host steals their time so that the cycles take fewer threads
// and then more again: the values, their uncertainties and the statistics
// lines are the same to the bit.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <utility>

#include "foundation/ProcessorSteal.h"
#include "shell/InterpretBootstrapper.h"
#include "support/ScriptRun.h"

namespace {

std::string Example(const std::string& name) { return TestSupport::ExampleText("anglesite/" + name); }

struct Outcome {
    std::string statistics;  // the statistics lines, timings aside
    std::map<std::string, std::pair<double, double>> values;  // identifier and line -> value, uncertainty
};

Outcome Refine(int threads)
{
    static const Dovrakel::InterpretBootstrapper services;  // the program's services, the atom data among them
    TestSupport::ScriptRun run;
    run.work.Write("pbso4.xye", Example("pbso4.xye"));
    std::string script = Example("anglesite.dvk");
    script.replace(script.find("Cycles 30"), 9, "Cycles 4");
    Dovrakel::Interpreter& interpreter = *run.interpreter;
    interpreter.get_Pools().CountThreadsWrite(threads);
    interpreter.SetProgramFolder(std::string(DOVRAKEL_SOURCE_DIR) + "/resources/");
    interpreter.SetWorkFolder(run.work.Path().string(), "anglesite");
    interpreter.ExecuteTaskAsync('W', script).get();
    const std::string& terminal = run.terminal;
    Outcome outcome;
    for (const Dovrakel::Error& error : interpreter.get_Pools().ErrorsRead()) outcome.statistics += error.ErrorToString();
    // Which reflection reports a problem first depends on the threads; the statistics do not.
    const std::regex line("((Statistical factors: )?Chi2 [^\\r\\n]*|CONVERGED|DIVERGED|LAMBDA OUT)");
    for (std::sregex_iterator m(terminal.begin(), terminal.end(), line), end; m != end; ++m)
        outcome.statistics += m->str() + "\n";
    for (const auto& [key, variable] : interpreter.get_Pools().VariablesRead())
        if (variable)
            outcome.values[variable->Identifier + " " + std::to_string(variable->Line) + " " + std::to_string(key)] = {
                variable->Value, variable->ESD};
    return outcome;
}

void ExpectSameRefinement(const Outcome& one, const Outcome& eight)
{
    ASSERT_NE(one.statistics.find("Statistical factors"), std::string::npos) << one.statistics;
    EXPECT_EQ(one.statistics, eight.statistics);
    ASSERT_EQ(one.values.size(), eight.values.size());
    ASSERT_GE(one.values.size(), 32u);
    for (const auto& [name, value] : one.values) {
        const auto& other = eight.values.at(name);
        EXPECT_EQ(std::memcmp(&value, &other, sizeof value), 0)
            << name << " " << value.first << " " << other.first << " " << value.second << " " << other.second;
    }
}

TEST(PhaseParallelRefinement, OneAndEightThreadsGiveTheSameRefinement)
{
    const Outcome one = Refine(1);
    ExpectSameRefinement(one, Refine(8));
}

TEST(PhaseParallelRefinement, CyclesOnFewerThreadsWhereTheHostStealsGiveTheSameRefinement)
{
    const Outcome one = Refine(1);
    // Two readings a cycle: two cycles with most of the time stolen, then two
    // with none, so that the four cycles take eight threads, four, two and four.
    Plinthos::ProcessorTicks ticks;
    int reads = 0;
    const Plinthos::TestTicks steal([&] {
        const bool stealing = (reads++ / 2) % 4 < 2;
        ticks.wanted += 1000;
        ticks.stolen += stealing ? 800 : 0;
        return ticks;
    });
    ExpectSameRefinement(one, Refine(8));
    EXPECT_GE(reads, 8);
}

}  // namespace
