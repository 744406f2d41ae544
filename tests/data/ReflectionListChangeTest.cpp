// A phase calculated again after its cell has generated another reflection
// list draws, to the bit, what a phase built at that cell draws: the
// reflections that joined the list are drawn, those that left it are not,
// and every peak in the order of its key. On one thread and on four.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crystal/Cell.h"
#include "data/Calculation.h"
#include "data/ExperimentalBase.h"
#include "data/PoolObjects.h"
#include "interpreter/Builder.h"
#include "shell/InterpretBootstrapper.h"
#include "support/ScriptRun.h"

namespace {

using Dovrakel::Objects::Data::Segments;

std::string Script(double a)
{
    return "a = " + std::to_string(a) +
           "\n"
           "EXPERIMENTAL \"observed.xye\"\n"
           "    RADIATION 1.540593 1\n"
           "    CHEBYSHEV 100\n"
           "    PHASE \"si\"\n"
           "        Scale 0.001\n"
           "        PSVOIGT 0.01 -0.005 0.01 0 0.5 0 0\n"
           "        CELL \"F D -3 M\" a\n"
           "            SI \"Si\" 0.125 0.125 0.125 1 0.005\n";
}

struct Drawn {
    Segments pattern;
    std::size_t reflections = 0;
    std::int64_t generations = 0;
};

// The pattern of the script at `a`, or, with `then`, of the script at `a`
// calculated once and then again at `then`.
Drawn Calculate(double a, std::optional<double> then, int threads)
{
    static const Dovrakel::InterpretBootstrapper services;  // the atom data among them
    TestSupport::ScriptRun run;
    std::string observed;
    for (int i = 0; i <= 3000; ++i) observed += std::to_string(20 + 0.02 * i) + " 100 10\n";
    run.work.Write("observed.xye", observed);
    Dovrakel::Interpreter& interpreter = *run.interpreter;
    interpreter.get_Pools().CountThreadsWrite(threads);
    interpreter.SetProgramFolder(std::string(DOVRAKEL_SOURCE_DIR) + "/resources/");
    run.Execute(Script(a), 'I');
    EXPECT_TRUE(run.Errors().empty()) << run.Terminal();
    auto& experimental =
        dynamic_cast<Dovrakel::Objects::Data::ExperimentalBase&>(*interpreter.get_Builder()->PoolObjects->experimentals.at(0));
    if (then) {
        Dovrakel::IPools& pools = interpreter.get_Pools();
        const std::int32_t key = run.Keys().at("a");
        pools.VariablesRead(key)->Value = *then;
        pools.CalculeAllVariablesThatDependOf(key);
        experimental.PreCalculeNode();
        experimental.PreCalcule();
        experimental.CalculeYc(false);
        EXPECT_TRUE(run.Errors().empty()) << run.Terminal();
    }
    const auto& cell = *experimental.phases.at(0)->cell;
    return {experimental.Yc, cell.Reflections ? static_cast<std::size_t>(cell.Reflections->Count()) : 0, cell.GenerationCount};
}

TEST(ReflectionListChange, APhaseCalculatedAgainDrawsTheNewListAsAFreshPhase)
{
    for (const int threads : {1, 4})
        for (const auto& [first, then] : {std::pair{5.431, 5.2}, std::pair{5.2, 5.431}}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, a from " + std::to_string(first) + " to " +
                         std::to_string(then));
            const Drawn fresh = Calculate(then, std::nullopt, threads);
            const Drawn again = Calculate(first, then, threads);
            const Drawn before = Calculate(first, std::nullopt, threads);
            // The list was generated again, with another number of reflections.
            EXPECT_GT(again.generations, before.generations);
            EXPECT_NE(before.reflections, fresh.reflections);
            EXPECT_EQ(again.reflections, fresh.reflections);
            ASSERT_EQ(again.pattern.size(), fresh.pattern.size());
            for (std::size_t s = 0; s < fresh.pattern.size(); ++s) {
                ASSERT_EQ(again.pattern[s].size(), fresh.pattern[s].size());
                EXPECT_EQ(std::memcmp(again.pattern[s].data(), fresh.pattern[s].data(),
                                      fresh.pattern[s].size() * sizeof(double)),
                          0);
            }
        }
}

}  // namespace
