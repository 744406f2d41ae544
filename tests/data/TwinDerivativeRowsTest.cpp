// Small phase refinements on one thread, where every whole-pattern derivative
// row (a cell length, a width, a width tied to it by an expression, a zero
// shift, a mixing) is computed the sequential way, and on four threads, where
// those rows are computed on twins of the data objects, the two sides of a row
// on two twins: every refined value, uncertainty and terminal line is the same
// to the bit. In the second case one side of a row reports a problem at every
// pass while its other side, on another twin, does not: the row is not formed
// from the twins, it is computed the sequential way and reports exactly as on
// one thread.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crystal/Cell.h"
#include "data/ExperimentalBase.h"
#include "data/PoolObjects.h"
#include "foundation/CacheBudget.h"
#include "interpreter/Builder.h"
#include "interpreter/TwinRun.h"
#include "shell/InterpretBootstrapper.h"
#include "support/ScriptRun.h"

namespace {

struct Case {
    const char* name;
    double a, lambda, from, to;
    std::vector<std::vector<int>> lines;  // the hkl of the peaks of the observed pattern
    std::string script;
    bool reports;  // a side of a whole-pattern row reports at every pass
    double step = 0.02;  // of the observed pattern, in degrees
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A background of 100 counts and Gaussian peaks at the lines of a cubic cell.
std::string Observed(const Case& c)
{
    std::ostringstream text;
    for (double x = c.from; x <= c.to + 1e-9; x += c.step) {
        double y = 100;
        for (const auto& hkl : c.lines) {
            const double d = c.a / std::sqrt(hkl[0] * hkl[0] + hkl[1] * hkl[1] + hkl[2] * hkl[2]);
            const double peak = 2 * std::asin(c.lambda / (2 * d)) * 180 / M_PI;
            y += 2000 * std::exp(-0.5 * std::pow((x - peak) / 0.06, 2));
        }
        text << x << " " << y << " " << std::sqrt(y) << "\n";
    }
    return text.str();
}

struct Outcome {
    std::string terminal;
    std::map<std::string, std::pair<double, double>> values;  // identifier, line and key -> value, uncertainty
    std::size_t twinRows = 0;  // whole-pattern rows handed out from twins
    std::size_t splitRows = 0;  // rows formed on another twin than their plus side
    std::size_t twins = 0;      // twins built
};

// The terminal text, the errors, every variable and the twins' counts of a run.
Outcome Collect(const TestSupport::ScriptRun& run)
{
    Outcome outcome;
    outcome.terminal = run.Terminal();
    for (const Dovrakel::Error& error : run.Errors()) outcome.terminal += error.ErrorToString();
    for (const auto& [key, variable] : run.interpreter->get_Pools().VariablesRead())
        if (variable)
            outcome.values[variable->Identifier + " " + std::to_string(variable->Line) + " " + std::to_string(key)] = {
                variable->Value, variable->ESD};
    const auto& columns = run.interpreter->get_Builder()->PoolObjects->calculation->columns();
    outcome.twinRows = columns.TakenCount();
    outcome.splitRows = columns.SplitCount();
    outcome.twins = columns.BuiltCount();
    return outcome;
}

Outcome Refine(const Case& c, int threads)
{
    static const Dovrakel::InterpretBootstrapper services;  // the atom data among them
    TestSupport::ScriptRun run;
    run.work.Write("observed.xye", Observed(c));
    Dovrakel::Interpreter& interpreter = *run.interpreter;
    interpreter.get_Pools().CountThreadsWrite(threads);
    interpreter.SetProgramFolder(std::string(DOVRAKEL_SOURCE_DIR) + "/resources/");
    run.Execute(c.script, 'W');
    return Collect(run);
}

// The refinement on one thread and on four give the same numbers and lines.
void ExpectSame(const Outcome& one, const Outcome& four)
{
    EXPECT_EQ(one.terminal, four.terminal);
    ASSERT_EQ(one.values.size(), four.values.size());
    for (const auto& [name, value] : one.values) {
        const auto& other = four.values.at(name);
        EXPECT_EQ(std::memcmp(&value, &other, sizeof value), 0)
            << name << " " << value.first << " " << other.first << " " << value.second << " " << other.second;
    }
}

// Silicon with widths tied by an expression; `settings` adds lines to CALCULATION.
std::string Silicon(const std::string& settings)
{
    return "a = @5.432\n"
           "u = @0.01\n"
           "v = 0-u/2\n"
           "CALCULATION\n"
           "    Cycles 2\n" +
           settings +
           "EXPERIMENTAL \"observed.xye\"\n"
           "    Zero @0.005\n"
           "    RADIATION 1.540593 1\n"
           "    CHEBYSHEV @100 @0\n"
           "    PHASE \"si\"\n"
           "        Scale @0.001\n"
           "        PSVOIGT u v @0.01 0 0.5 0 0\n"
           "        CELL \"F D -3 M\" a\n"
           "            SI \"Si\" 0.125 0.125 0.125 1 @0.005\n";
}

std::vector<std::vector<int>> SiliconLines() { return {{1, 1, 1}, {2, 2, 0}, {3, 1, 1}, {4, 0, 0}, {3, 3, 1}}; }

class TwinDerivativeRows : public testing::TestWithParam<Case> {};

TEST_P(TwinDerivativeRows, GiveTheSequentialRefinementToTheBit)
{
    const Case& c = GetParam();
    const Outcome one = Refine(c, 1);
    const Outcome four = Refine(c, 4);
    ASSERT_NE(one.terminal.find("Cycle 2"), std::string::npos) << one.terminal;
    EXPECT_EQ(one.twinRows, 0u);
    EXPECT_GT(four.twinRows, 0u);
    EXPECT_GT(four.splitRows, 0u);
    EXPECT_EQ(one.terminal.find("could not be calculated") != std::string::npos, c.reports) << one.terminal;
    ExpectSame(one, four);
}

// Twins that do not fit the cache budget, judged by what a twin holds (its
// model, counted by its containers): none is built, and every row is
// computed the sequential way (the other caches of the run are held to the
// same budget on one thread and on four).
TEST_P(TwinDerivativeRows, OverTheBudgetAreNotUsed)
{
    const Case& c = GetParam();
    Plinthos::CacheBudget& budget = Plinthos::CacheBudget::Shared();
    const std::size_t limit = budget.Limit();
    budget.SetLimit(budget.Held() + 1024);
    const Outcome one = Refine(c, 1);
    const Outcome four = Refine(c, 4);
    budget.SetLimit(limit);
    EXPECT_EQ(four.twins, 0u);
    EXPECT_EQ(four.twinRows, 0u);
    ExpectSame(one, four);
}

// One step from a cell length 0.0095 Å from where its list was generated:
// the plus side of its row (a step of about 5e-4 Å) makes the cell generate
// the list again, so every later row of the pass sees the new list. On one
// thread they are computed the sequential way; on four, the rows still to
// hand out go to the twins, which take up the run's new list: the same
// numbers and lines to the bit, and rows from the twins after the new list.
Outcome StepAfterListDrift(int threads, std::int64_t& generated)
{
    static const Dovrakel::InterpretBootstrapper services;  // the atom data among them
    const Case c{"", 5.441, 1.540593, 20, 80, SiliconLines(), "", false};
    TestSupport::ScriptRun run;
    run.work.Write("observed.xye", Observed(c));
    Dovrakel::Interpreter& interpreter = *run.interpreter;
    interpreter.get_Pools().CountThreadsWrite(threads);
    interpreter.SetProgramFolder(std::string(DOVRAKEL_SOURCE_DIR) + "/resources/");
    // The cell length first, so that its row is the pass's first whole-pattern row.
    const std::string script =
        "a = @5.432\n"
        "CALCULATION\n"
        "    Cycles 1\n"
        "EXPERIMENTAL \"observed.xye\"\n"
        "    Zero @0.005\n"
        "    RADIATION 1.540593 1\n"
        "    CHEBYSHEV @100 @0\n"
        "    PHASE \"si\"\n"
        "        Scale @0.001\n"
        "        PSVOIGT @0.01 @-0.005 @0.01 0 @0.5 0 0\n"
        "        CELL \"F D -3 M\" a\n"
        "            SI \"Si\" 0.125 0.125 0.125 1 @0.005\n";
    run.Execute(script, 'I');
    EXPECT_TRUE(run.Errors().empty()) << run.Terminal();
    auto& objects = *interpreter.get_Builder()->PoolObjects;
    // The step is taken here, without the interpreter: the twins are built as it builds them.
    objects.calculation->SetTwinFactory([script, work = run.work.Path().string()] {
        return Dovrakel::TwinRun::Build(script, work, std::string(DOVRAKEL_SOURCE_DIR) + "/resources/");
    });
    auto& phase = *dynamic_cast<Dovrakel::Objects::Data::ExperimentalBase&>(*objects.experimentals.at(0)).phases.at(0);
    const std::int64_t before = phase.cell->GenerationCount;
    for (const auto& [key, variable] : interpreter.get_Pools().VariablesRead())
        if (variable != nullptr && variable->Identifier == "a") variable->Value = 5.432 + 0.0095;
    objects.calculation->Calcule(objects.experimentals, 'S');
    generated = phase.cell->GenerationCount - before;
    return Collect(run);
}

TEST(TwinDerivativeRowsAfterANewList, GiveTheSequentialStepToTheBit)
{
    std::int64_t generatedOne = 0, generatedFour = 0;
    const Outcome one = StepAfterListDrift(1, generatedOne);
    const Outcome four = StepAfterListDrift(4, generatedFour);
    EXPECT_GE(generatedOne, 1);
    EXPECT_EQ(generatedOne, generatedFour);
    EXPECT_EQ(one.twinRows, 0u);
    // The step takes two passes of six whole-pattern rows (the cell length,
    // Zero, U, V, W and the mixing): every one comes from the twins but the
    // cell length's in the first pass, which generated the list (without the
    // twins taking up the new list, its pass would give them none: 6).
    EXPECT_EQ(four.twinRows, 11u);
    ExpectSame(one, four);
}

// A phase of more peaks than the run's own loops need to keep their threads
// busy (SpreadingPeaks), on four threads and on eight: a twin would cost a
// model and save no round, so every row is computed the sequential way, to
// the same numbers and lines.
TEST(TwinDerivativeRowsOfALargePhase, AreNotUsed)
{
    const Case c{"LargePhase", 18.0, 1.540593, 20, 60, {{3, 0, 0}, {4, 0, 0}}, "", false, 0.01};
    const std::string script = "a = @18.002\n"
                               "CALCULATION\n"
                               "    Cycles 1\n"
                               "EXPERIMENTAL \"observed.xye\"\n"
                               "    Zero @0.005\n"
                               "    RADIATION 1.540593 1\n"
                               "    CHEBYSHEV @100 @0\n"
                               "    PHASE \"large\"\n"
                               "        Scale @0.001\n"
                               "        PSVOIGT @0.01 0 @0.01 0 0.5 0 0\n"
                               "        CELL \"P 1\" a a a 90 90 90\n"
                               "            CU \"Cu\" 0 0 0 1 @0.005\n";
    Case large = c;
    large.script = script;
    const Outcome one = Refine(large, 1);
    ASSERT_NE(one.terminal.find("Cycle 1"), std::string::npos) << one.terminal;
    for (const int threads : {4, 8}) {
        const Outcome many = Refine(large, threads);
        EXPECT_EQ(many.twinRows, 0u) << threads << " threads";
        ExpectSame(one, many);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SmallPhases, TwinDerivativeRows,
    testing::Values(
        Case{"TiedWidths", 5.431, 1.540593, 20, 80, SiliconLines(), Silicon(""), false},
        // More points than a pattern keeps scratch for.
        Case{"LongPattern", 5.431, 1.540593, 20, 80, SiliconLines(), Silicon(""), false, 0.00045},
        // One-sided rows: the minus side is the saved pattern, not calculated.
        Case{"OneSided", 5.431, 1.540593, 20, 80, SiliconLines(), Silicon("    DerivationBothSide false\n"), false},
        Case{"MixingAtItsLimit", 3.0, 1.540593, 25, 36, {{1, 0, 0}},
             "a = @3.001\n"
             "CALCULATION\n"
             "    Cycles 2\n"
             "EXPERIMENTAL \"observed.xye\"\n"
             "    Zero 0.005\n"
             "    RADIATION 1.540593 1\n"
             "    CHEBYSHEV @100 @0\n"
             "    PHASE \"one\"\n"
             "        Scale @0.001\n"
             "        PSVOIGT 0.01 0 @0.01 0 @1 0 0\n"
             "        CELL \"P M -3 M\" a\n"
             "            CU \"Cu\" 0 0 0 1 0.005\n",
             true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
