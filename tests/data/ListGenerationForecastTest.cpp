// A cell generates its reflection list again when a lattice parameter or the
// d range has moved far enough from the last generation, and a derivative side
// may be what moves it: a cell length that drifted close to the limit, a
// wavelength that moved the d range, or an angle above 100°, whose step of
// 1e-4 of its value is larger than the limit itself. The forecast names the
// variable whose derivative does it, before the pass, without moving any step.
// A pass across such a variable computes every row on the list it is to see:
// each row is, to the bit, the one a pass of that row alone gives from objects
// calculated at the present values (on the new list after the variable), on
// one thread and on four; and no twin ever calculates a side on a list the run
// is about to replace.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "crystal/Cell.h"
#include "data/Calculation.h"
#include "data/DerivativeRows.h"
#include "data/ExperimentalBase.h"
#include "data/ListGenerationForecast.h"
#include "data/PoolObjects.h"
#include "interpreter/Builder.h"
#include "interpreter/TwinRun.h"
#include "shell/InterpretBootstrapper.h"
#include "support/ScriptRun.h"

namespace {

using Dovrakel::Objects::Data::DataXYE;
using Dovrakel::Objects::Data::DerivativeTwin;
using Dovrakel::Objects::Data::ExperimentalBase;

// Silicon; `settings` adds lines to CALCULATION.
std::string Silicon(const std::string& settings)
{
    return "a = @5.432\n"
           "lambda = @1.540593\n"
           "CALCULATION\n"
           "    Cycles 1\n" +
           settings +
           "EXPERIMENTAL \"observed.xye\"\n"
           "    Zero @0.005\n"
           "    RADIATION lambda 1\n"
           "    CHEBYSHEV @100 @0\n"
           "    PHASE \"si\"\n"
           "        Scale @0.001\n"
           "        PSVOIGT @0.01 @-0.005 @0.01 0 @0.5 0 0\n"
           "        CELL \"F D -3 M\" a\n"
           "            SI \"Si\" 0.125 0.125 0.125 1 @0.005\n";
}

// A monoclinic cell of beta 110°, whose derivative step (0.011°) is beyond
// the limit: each side of beta generates the list again, and so does the
// pattern back at the present values. Rows of the phase come before it (the
// scale, a cell length) and after it (the zero, the widths, the atoms).
const char* const Monoclinic = "a = @5.1\n"
                               "s = @0.001\n"
                               "b = @6.2\n"
                               "c = @7.3\n"
                               "beta = @110\n"
                               "CALCULATION\n"
                               "    Cycles 1\n"
                               "EXPERIMENTAL \"observed.xye\"\n"
                               "    Zero @0.005\n"
                               "    RADIATION 1.540593 1\n"
                               "    CHEBYSHEV @100 @0\n"
                               "    PHASE \"m\"\n"
                               "        Scale s\n"
                               "        PSVOIGT @0.01 @-0.005 @0.01 0 @0.5 0 0\n"
                               "        CELL \"P 1 21/C 1\" a b c beta\n"
                               "            C \"C1\" @0.11 @0.23 @0.31 1 @0.01\n"
                               "            O \"O1\" @0.32 @0.14 @0.27 1 @0.01\n";

ExperimentalBase& Experimental(TestSupport::ScriptRun& run)
{
    return dynamic_cast<ExperimentalBase&>(*run.interpreter->get_Builder()->PoolObjects->experimentals.at(0));
}

const std::vector<std::shared_ptr<DataXYE>>& Objects(TestSupport::ScriptRun& run)
{
    return run.interpreter->get_Builder()->PoolObjects->experimentals;
}

// The observed pattern: the script's own pattern, a little distorted, over 20-70°.
std::string Observed(const std::string& script)
{
    static const Dovrakel::InterpretBootstrapper services;  // the atom data among them
    TestSupport::ScriptRun run;
    std::string flat;
    for (int i = 0; i <= 2500; ++i) flat += std::to_string(20 + 0.02 * i) + " 100 10\n";
    run.work.Write("observed.xye", flat);
    run.interpreter->SetProgramFolder(std::string(DOVRAKEL_SOURCE_DIR) + "/resources/");
    run.Execute(script, 'I');
    EXPECT_TRUE(run.Errors().empty()) << run.Terminal();
    std::string observed;
    int i = 0;
    for (const auto& segment : Experimental(run).Yc)
        for (const double y : segment) {
            const double distorted = y * (1 + 0.02 * std::sin(0.05 * i)) + 3;
            observed += std::to_string(20 + 0.02 * i++) + " " + std::to_string(distorted) + " " +
                        std::to_string(std::sqrt(std::fabs(distorted)) + 1) + "\n";
        }
    return observed;
}

// A run of the script with its pattern calculated, on `threads` threads.
std::unique_ptr<TestSupport::ScriptRun> Calculated(const std::string& script, const std::string& observed, int threads)
{
    static const Dovrakel::InterpretBootstrapper services;
    auto run = std::make_unique<TestSupport::ScriptRun>();
    run->work.Write("observed.xye", observed);
    run->interpreter->get_Pools().CountThreadsWrite(threads);
    run->interpreter->SetProgramFolder(std::string(DOVRAKEL_SOURCE_DIR) + "/resources/");
    run->Execute(script, 'I');
    EXPECT_TRUE(run->Errors().empty()) << run->Terminal();
    return run;
}

// The objects calculated at the present values, their patterns saved, as the
// calculation does before a pass and after a list generated again in one.
void Recalculate(TestSupport::ScriptRun& run)
{
    for (const auto& data : Objects(run)) {
        data->PreCalculeNode();
        data->PreCalcule();
        data->CalculeYc(false);
    }
    for (const auto& data : Objects(run)) data->SaveYcBeforeOptimization();
}

std::int64_t Generations(TestSupport::ScriptRun& run) { return Dovrakel::Objects::Data::ListGenerations(Objects(run)); }

// The refined variables in the Jacobian's order.
std::vector<std::int32_t> PassKeys(TestSupport::ScriptRun& run)
{
    return run.interpreter->get_Builder()->PoolObjects->calculation->ProcessVariablesToFit();
}

// The whole-pattern derivative of `key` on the run's objects, in flat order.
std::vector<double> WholePatternRow(TestSupport::ScriptRun& run, std::int32_t key, bool bothSides)
{
    Dovrakel::IPools& pools = run.interpreter->get_Pools();
    std::vector<double> row;
    pools.set_IsOptimizing(true);
    pools.set_isCalculatingDerivative(true);
    for (const auto& data : Objects(run)) {
        std::size_t n = 0;
        for (const auto& segment : *data->points.xValues) n += segment.size();
        std::vector<double> part(n);
        data->CalculeYDeriv(key, bothSides, part);
        row.insert(row.end(), part.begin(), part.end());
    }
    pools.set_isCalculatingDerivative(false);
    pools.set_IsOptimizing(false);
    return row;
}

// ---------------------------------------------------------------- the forecast

struct ForecastCase {
    const char* name;
    std::string script;
    const char* moved;  // the variable moved away from where the list was generated, or none
    double to = 0.0;    // its value then
    bool bothSides = true;
    const char* foreseen;  // the variable whose derivative generates the list again, or none
};

void PrintTo(const ForecastCase& c, std::ostream* os) { *os << c.name; }

class ListGenerationForecast : public testing::TestWithParam<ForecastCase> {};

TEST_P(ListGenerationForecast, NamesTheVariableWhoseDerivativeGeneratesTheList)
{
    const ForecastCase& c = GetParam();
    const auto run = Calculated(c.script, Observed(c.script), 1);
    Dovrakel::IPools& pools = run->interpreter->get_Pools();
    const std::map<std::string, std::int32_t> names = run->Keys();
    if (c.moved != nullptr) {
        Dovrakel::Math::Nodes::Variable& v = *pools.VariablesRead(names.at(c.moved));
        v.Value = c.to;
        pools.CalculeAllVariablesThatDependOf(v.Key);
    }
    const std::int64_t before = Generations(*run);
    Recalculate(*run);
    ASSERT_EQ(Generations(*run), before) << "the move alone generates the list";
    const std::vector<std::int32_t> keys = PassKeys(*run);

    std::map<std::int32_t, double> deltas;
    for (const std::int32_t key : keys) deltas[key] = pools.VariablesRead(key)->Delta;
    const std::size_t foreseen = Dovrakel::Objects::Data::FirstListGeneration(Objects(*run), keys, c.bothSides, pools);
    for (const auto& [key, delta] : deltas)
        EXPECT_EQ(std::memcmp(&delta, &pools.VariablesRead(key)->Delta, sizeof delta), 0)
            << pools.VariablesRead(key)->Identifier << " has another step";
    EXPECT_EQ(Generations(*run), before);
    EXPECT_TRUE(run->Errors().empty()) << run->Terminal();

    // The derivatives in the pass's order, up to the first that generates the list.
    std::size_t generated = keys.size();
    for (std::size_t i = 0; i < keys.size() && generated == keys.size(); ++i) {
        WholePatternRow(*run, keys[i], c.bothSides);
        if (Generations(*run) != before) generated = i;
    }
    EXPECT_EQ(foreseen, generated);
    const std::string name = generated < keys.size() ? pools.VariablesRead(keys[generated])->Identifier : "";
    EXPECT_EQ(name, c.foreseen);
}

INSTANTIATE_TEST_SUITE_P(Sides, ListGenerationForecast,
                         testing::Values(
                             // The list was generated at a = 5.432.
                             ForecastCase{"PlusSideOfADriftedLength", Silicon(""), "a", 5.432 + 0.0095, true, "a"},
                             ForecastCase{"MinusSideOfADriftedLength", Silicon(""), "a", 5.432 - 0.0095, true, "a"},
                             // The forward side alone goes back towards the last generation.
                             ForecastCase{"OneSidedBackTowardsTheList", Silicon("    DerivationBothSide false\n"), "a",
                                          5.432 - 0.0095, false, ""},
                             ForecastCase{"WithinTheLimit", Silicon(""), "a", 5.432 + 0.004, true, ""},
                             // The d range follows the wavelength, which moves it by 0.095 % (the limit is 0.1 %).
                             ForecastCase{"ADriftedWavelength", Silicon(""), "lambda", 1.540593 * (1 + 0.00095), true,
                                          "lambda"},
                             ForecastCase{"AnAngleAbove100", Monoclinic, nullptr, 0.0, true, "beta"}),
                         [](const testing::TestParamInfo<ForecastCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the pass

// A twin that, when it is dropped, tells how often its cells generated their lists.
class CountedTwin final : public DerivativeTwin {
public:
    CountedTwin(std::unique_ptr<DerivativeTwin> twin, std::vector<std::int64_t>& generations, std::mutex& lock)
        : twin_(std::move(twin)), generations_(generations), lock_(lock)
    {}
    ~CountedTwin() override
    {
        const std::int64_t count = Dovrakel::Objects::Data::ListGenerations(twin_->Objects());
        const std::lock_guard guard(lock_);
        generations_.push_back(count);
    }
    Dovrakel::IPools& Pools() override { return twin_->Pools(); }
    const std::vector<std::shared_ptr<DataXYE>>& Objects() override { return twin_->Objects(); }

private:
    std::unique_ptr<DerivativeTwin> twin_;
    std::vector<std::int64_t>& generations_;
    std::mutex& lock_;
};

class PassAcrossANewList : public testing::TestWithParam<int> {};

TEST_P(PassAcrossANewList, ComputesEveryRowOnceOnTheListItSees)
{
    const int threads = GetParam();
    const std::string observed = Observed(Monoclinic);

    // The reference: every row as a pass of that row alone gives it, begun
    // from objects freshly calculated at the present values (where a list
    // generated by beta's sides is generated again): from the contributors it
    // reaches, or else the whole-pattern derivative.
    const auto reference = Calculated(Monoclinic, observed, 1);
    const std::vector<std::int32_t> keys = PassKeys(*reference);
    std::size_t points = 0;
    for (const auto& segment : *Experimental(*reference).points.xValues) points += segment.size();
    std::vector<std::vector<double>> rows;
    for (const std::int32_t key : keys) {
        Recalculate(*reference);
        Dovrakel::Objects::Data::DerivativeRows alone;
        std::vector<double> row(points);
        bool zero = false;
        alone.Compute(Objects(*reference), {key}, true, reference->interpreter->get_Pools());
        if (!alone.Take(key, row, zero)) row = WholePatternRow(*reference, key, true);
        alone.Clear();
        rows.push_back(std::move(row));
    }

    const auto run = Calculated(Monoclinic, observed, threads);
    auto& objects = *run->interpreter->get_Builder()->PoolObjects;
    std::vector<std::int64_t> twinGenerations;
    std::mutex lock;
    objects.calculation->SetTwinFactory([&, work = run->work.Path().string()]() -> std::unique_ptr<DerivativeTwin> {
        auto twin = Dovrakel::TwinRun::Build(Monoclinic, work, std::string(DOVRAKEL_SOURCE_DIR) + "/resources/");
        if (!twin) return nullptr;
        return std::make_unique<CountedTwin>(std::move(twin), twinGenerations, lock);
    });
    const std::int64_t before = Generations(*run);
    objects.calculation->Calcule(objects.experimentals, 'S');
    EXPECT_TRUE(run->Errors().empty()) << run->Terminal();
    // Both sides of beta and the pattern back at the present values; the step moves beta by less than the limit.
    EXPECT_EQ(Generations(*run) - before, 3);

    const auto& jacobian = objects.calculation->step().jacobian;
    ASSERT_EQ(static_cast<std::size_t>(jacobian.rows()), keys.size());
    for (std::size_t r = 0; r < keys.size(); ++r) {
        ASSERT_EQ(static_cast<std::size_t>(jacobian.cols()), rows[r].size());
        EXPECT_EQ(std::memcmp(jacobian.row(static_cast<Eigen::Index>(r)).data(), rows[r].data(),
                              rows[r].size() * sizeof(double)),
                  0)
            << "the row of " << run->interpreter->get_Pools().VariablesRead(keys[r])->Identifier;
    }

    // Twins took the whole-pattern rows but beta's (the cell lengths before
    // it, the zero and the widths after it), each at the list it was built
    // with: the run's list back at the present values is generated at the
    // same lattice, and no twin ever generated one at a side. The twins were
    // dropped, and counted, as the calculation ended.
    const std::size_t twinRows = objects.calculation->columns().TakenCount();
    if (threads == 1) {
        EXPECT_EQ(twinRows, 0u);
        return;
    }
    EXPECT_EQ(twinRows, 8u);
    ASSERT_FALSE(twinGenerations.empty());
    for (const std::int64_t generations : twinGenerations) EXPECT_EQ(generations, 1);
}

INSTANTIATE_TEST_SUITE_P(Threads, PassAcrossANewList, testing::Values(1, 4),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + (info.param == 1 ? "Thread" : "Threads");
                         });

}  // namespace
