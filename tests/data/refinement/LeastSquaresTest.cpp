// The least-squares engine on test models with reference answers from numpy
// and scipy (tools/gen_lsq_reference.py): a linear and a nonlinear fit, the
// terminal texts of the cycle loop, divergence, a singular matrix, a variable
// that changes nothing, rapid cycles and high correlations.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "data/refinement/LeastSquares.h"
#include "foundation/NumberFormat.h"
#include "language/nodes/Number.h"
#include "tests/data/refinement/FunctionModel.h"
#include "tests/data/refinement/ReferenceData.h"

namespace LsqTest {
namespace {

using Dovrakel::Enumerators;
using Dovrakel::Objects::Refinement::LeastSquares;
using ::testing::HasSubstr;
using ::testing::Not;

// The terminal lines without their indentation, with their levels.
struct Line {
    // Depth of the line, counted in steps of four leading spaces.
    int level;
    std::string text;
};

// Each returned line begins after a "\r\n" and runs to the next one or to the end of the text, so
// whatever stands before the first break is not returned. An empty line comes back as level 0 with
// an empty text.
std::vector<Line> TerminalLines(const Dovrakel::Pools& pools)
{
    std::vector<Line> lines;
    const std::string text = pools.get_TerminalText();
    size_t at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos) {
        at += 2;
        // After the last break find gives npos, which the min turns into the end of the text. The
        // search then resumes on the next break itself, not behind it, because the break that
        // closes one line also opens the following one.
        const size_t end = std::min(text.find("\r\n", at), text.size());
        size_t spaces = 0;
        while (at + spaces < end && text[at + spaces] == ' ') ++spaces;
        // The division rounds down: eight spaces before "x" give level 2 and the text "x", and so
        // would nine.
        lines.push_back({static_cast<int>(spaces / 4), text.substr(at + spaces, end - at - spaces)});
        at = end;
    }
    return lines;
}

// The milestone lines (level 1), in order.
std::vector<std::string> Milestones(const Dovrakel::Pools& pools)
{
    std::vector<std::string> out;
    for (const auto& l : TerminalLines(pools))
        if (l.level == 1) out.push_back(l.text);
    return out;
}

// The second argument is the reference and must not be zero: the division would then give infinity
// or NaN, and both fail an EXPECT_LT.
double Relative(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

// A refinement of a FunctionModel over named parameters.
struct Fit {
    Fit(const std::string& patternName, const std::vector<std::pair<std::string, double>>& parameters,
        FunctionModel::Function f)
        : keys(state.AddVariables(parameters)), model(state.pools, LoadPattern(patternName), keys, std::move(f)),
          step(state.pools, model)
    {
    }

    // The driver's part: the initial pattern, then the cycles.
    bool Run(int cycles)
    {
        // The engine may take entries out of this list while it refines, so it works on a copy and
        // keys keeps the full set. A second Run starts with all variables again, but from the
        // values the first one left.
        variables = keys;
        if (!step.CalculateY(variables, {}, true)) return false;
        return step.Optimize(cycles, variables);
    }

    // Looks the variable up by its place in the parameter list given to the constructor, which
    // stays valid after the engine has dropped a variable.
    double Value(size_t i) { return state.Var(keys[i]).Value; }

    // Members are built in the order of declaration: state has to exist before keys can be added
    // to it, both before model takes them, and model before step. Moving one of them breaks the
    // constructor.
    RunState state;
    std::vector<int32_t> keys;
    // Empty until Run or the test fills it; afterwards it holds the keys that are still being
    // refined.
    std::vector<int32_t> variables;
    FunctionModel model;
    LeastSquares step;
};

// With u = (x - 40) / 10 the derivatives by the three parameters are 1, u and u * u, whatever
// their values. The Broyden test below compares the Jacobian with exactly these columns.
double LinearModel(double x, const std::vector<double>& p) { return Quadratic(x, p[0], p[1], p[2], 40.0, 10.0); }

double PeakModel(double x, const std::vector<double>& p)
{
    return PseudoVoigt(x, p[0], p[1], p[2], p[3]) + Quadratic(x, p[4], p[5], p[6], 30.0, 5.0);
}

// The two peaks share their shape and lie 0.02 apart at a width of 0.4, so their columns in the
// Jacobian are almost proportional. Just the two factors and the constant are refined, which keeps
// the model linear in its parameters.
double CollinearModel(double x, const std::vector<double>& p)
{
    return PseudoVoigt(x, p[0], 30.0, 0.4, 0.5) + PseudoVoigt(x, p[1], 30.02, 0.4, 0.5) + p[2];
}

// The order comes from names, not from the map, which sorts by key and would put b0 before x0. A
// name without a start value throws from at.
std::vector<std::pair<std::string, double>> StartValues(const Solution& s, const std::vector<std::string>& names)
{
    std::vector<std::pair<std::string, double>> out;
    for (const auto& n : names) out.emplace_back(n, s.start.at(n));
    return out;
}

// The position of a name in these lists is the index its model uses for p, so a list and its model
// have to change together.
const std::vector<std::string> LinearNames{"b0", "b1", "b2"};
const std::vector<std::string> PeakNames{"area", "x0", "fwhm", "eta", "b0", "b1", "b2"};
const std::vector<std::string> CollinearNames{"a1", "a2", "c"};

// For a model linear in its parameters one undamped least-squares step reaches the minimum from
// any start. Cycle 2 then finds nothing left to shift, and the refinement ends well before the ten
// cycles it was allowed.
TEST(LeastSquaresFit, LinearModelLandsOnTheLstsqAnswerInCycleOneAndStopsAfterCycleTwo)
{
    const Solution ref = LoadSolution("linear");
    Fit fit("linear", StartValues(ref, LinearNames), LinearModel);
    ASSERT_TRUE(fit.Run(10));
    // Guards the index below, which reads the values recorded for the first cycle.
    ASSERT_GE(fit.model.valuesPerCycle.size(), 2u);
    for (size_t i = 0; i < LinearNames.size(); ++i) {
        EXPECT_LT(Relative(fit.model.valuesPerCycle[0][i], ref.value.at(LinearNames[i])), 1e-9) << LinearNames[i];
        EXPECT_LT(Relative(fit.Value(i), ref.value.at(LinearNames[i])), 1e-9) << LinearNames[i];
    }
    const auto milestones = Milestones(fit.state.pools);
    EXPECT_THAT(milestones, ::testing::Contains("Cycle 2"));
    EXPECT_THAT(milestones, Not(::testing::Contains("Cycle 3")));
    EXPECT_THAT(milestones, Not(::testing::Contains("LAMBDA OUT")));
    EXPECT_THAT(milestones, Not(::testing::Contains("DIVERGED")));
    EXPECT_LT(fit.step.bMax, LeastSquares::bLimit);
    EXPECT_EQ(fit.state.pools.ErrorsCount(), 0);
}

TEST(LeastSquaresFit, NonlinearPeakAgreesWithCurveFit)
{
    const Solution ref = LoadSolution("pvoigt");
    Fit fit("pvoigt", StartValues(ref, PeakNames), PeakModel);
    ASSERT_TRUE(fit.Run(30));
    EXPECT_EQ(fit.state.pools.ErrorsCount(), 0);
    EXPECT_THAT(Milestones(fit.state.pools), ::testing::Contains("CONVERGED"));
    for (size_t i = 0; i < PeakNames.size(); ++i) {
        const std::string& n = PeakNames[i];
        EXPECT_LT(Relative(fit.Value(i), ref.value.at(n)), 1e-6) << n;
        EXPECT_LT(Relative(fit.state.Var(fit.keys[i]).ESD, ref.sigma.at(n)), 1e-4) << n;
    }
    const Eigen::MatrixXd& c = fit.step.normalMatrixInverse;
    for (const auto& [pair, r] : ref.corr) {
        const auto [i, j] = pair;
        // Scaling the whole inverse by one factor cancels here, so the correlations can be
        // compared without knowing how the ESDs are scaled. The indices are parameter positions,
        // which fit the matrix because no variable is dropped in this fit.
        const double mine = c(i, j) / std::sqrt(c(i, i) * c(j, j));
        // The tolerance is relative down to a correlation of 0.1 and absolute below it: 9e-5 for r
        // = 0.9, but 1e-5 for r = 0.01, where a relative one would shrink towards zero.
        EXPECT_NEAR(mine, r, 1e-4 * std::max(std::fabs(r), 0.1)) << i << "," << j;
    }

    // The texts of the loop: the initial line and one statistics line per cycle.
    const auto lines = TerminalLines(fit.state.pools);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines[0].text, std::regex(R"(Initial: Chi2 \d+\.\d{3}; ssr [0-9.E+]+)")))
        << lines[0].text;
    // The timing and the figures vary from run to run or by rounding, so the pattern fixes the
    // labels, their order and the count of decimals. regex_match has to cover the whole line, so
    // an added field fails as well.
    const std::regex statistics(R"(\[\d+ms\]: Chi2 \d+\.\d{3} \| shiftMax \d+\.\d{4} \| rDeltaMax \d+\.\d{5} \| )"
                                R"(rESDMax \d+\.\d{5} \| bMax \d+\.\d{5} \| ssr [0-9.E+-]+ \| lambda [0-9.E+-]+)");
    int cycles = 0, statisticsLines = 0;
    for (const auto& l : lines) {
        if (l.level == 1 && l.text.rfind("Cycle ", 0) == 0) ++cycles;
        if (l.level == 2 && std::regex_match(l.text, statistics)) ++statisticsLines;
    }
    EXPECT_GE(cycles, 3);
    EXPECT_EQ(statisticsLines, cycles);
}

// Every move of the variable away from its start adds a penalty to the
// pattern, while its derivative claims that moving helps: every step and
// every retry is worse.
class PenaltyModel : public FunctionModel {
public:
    using FunctionModel::FunctionModel;
    // The value of the variable at every pattern.
    std::vector<double> tried;
    bool CalculatePattern(std::span<double> yc) override
    {
        // Recorded on every calculation, including those at an unchanged value and after a return
        // to the start; the test filters these out.
        tried.push_back(state->Var(0).Value);
        return FunctionModel::CalculatePattern(yc);
    }
    bool CalculateDerivative(int32_t key, std::span<double> row) override
    {
        // The base method is not called, so the event is logged here by hand.
        events.push_back("D" + std::to_string(key));
        std::fill(row.begin(), row.end(), 1.0);
        return false;
    }
    // Has to be set before the first pattern is calculated, since CalculatePattern reads the
    // variable through it.
    RunState* state = nullptr;
};

TEST(LeastSquaresFit, AStepThatNeverImprovesRunsLambdaOutThenDivergesBackToTheStart)
{
    // Both methods go through the same milestones and the same seven values of lambda; they differ
    // in the text of the retry lines and in how far each retry shortens the step.
    for (const auto method : {Enumerators::EnumeratorProperty::Marquardt, Enumerators::EnumeratorProperty::Damping}) {
        RunState state;
        const auto keys = state.AddVariables({{"a", 1.0}});
        Pattern pattern{{0, 1, 2, 3}, {5, 5, 5, 5}, {1, 1, 1, 1}};
        PenaltyModel model(state.pools, pattern, keys,
                           [](double, const std::vector<double>& p) { return 10.0 + (p[0] != 1.0 ? 100.0 : 0.0); });
        model.state = &state;
        LeastSquares step(state.pools, model);
        step.settings.Stabilization = method;
        std::vector<int32_t> variables = keys;
        ASSERT_TRUE(step.CalculateY(variables, {}, true));
        ASSERT_TRUE(step.Optimize(3, variables));
        const auto milestones = Milestones(state.pools);
        // At the start the pattern is 10 against an observed 5 at four points of weight 1: ssr = 4
        // * 25 = 100, and Chi2 = 100 / (4 - 1) = 33.333. Any move raises the pattern to 110 and
        // ssr to 4 * 105 * 105 = 44100.
        const std::vector<std::string> expected{"Initial: Chi2 33.333; ssr 100", "Cycle 1", "LAMBDA OUT", "DIVERGED"};
        EXPECT_EQ(milestones, expected);
        EXPECT_EQ(state.Var(0).Value, 1.0);
        EXPECT_EQ(step.ssr, 100.0);
        const std::string retry = method == Enumerators::EnumeratorProperty::Marquardt ? "Marquardt [" : "Damping [";
        int retries = 0;
        for (const auto& l : TerminalLines(state.pools))
            if (l.text.rfind(retry, 0) == 0) ++retries;
        EXPECT_EQ(retries, 7);  // lambda 1, 10, ..., 1e6
        // The full step is -5; the retries divide it by 1 + lambda (scaled
        // Marquardt with a unit diagonal) or by 2^log10(lambda) + 1 (Damping).
        const bool marquardt = method == Enumerators::EnumeratorProperty::Marquardt;
        // The derivative row of ones gives a normal matrix of 4 and a right side of 4 * (5 - 10) =
        // -20, hence the shift of -5.
        std::vector<double> expectedShifts{-5.0};
        // For k = 1, lambda is 10: Marquardt shifts by -5 / 11 and Damping by -5 / 3. At k = 0
        // both give -2.5.
        for (int k = 0; k <= 6; ++k)
            expectedShifts.push_back(-5.0 / (marquardt ? 1.0 + std::pow(10.0, k) : std::pow(2.0, k) + 1.0));
        std::vector<double> shifts;
        // Keeps one entry per trial step: a value equal to the one before is a repeated
        // calculation, and 1.0 is the return to the start. Comparing with 1.0 exactly works
        // because the old value is put back, not recomputed.
        for (size_t t = 1; t < model.tried.size(); ++t)
            if (model.tried[t] != model.tried[t - 1] && model.tried[t] != 1.0) shifts.push_back(model.tried[t] - 1.0);
        ASSERT_EQ(shifts.size(), expectedShifts.size());
        for (size_t t = 0; t < shifts.size(); ++t) EXPECT_NEAR(shifts[t], expectedShifts[t], 1e-12) << t;
        EXPECT_THAT(state.pools.get_TerminalText(),
                    HasSubstr("The refinable variables have been returned to the previous values."));
    }
}

// Both parameters have the column x, so the normal matrix has four equal entries and its
// determinant is 0. Run still returns true: the failure shows in the error list and in hasDelta,
// and the variables keep their values.
TEST(LeastSquaresFit, IdenticalColumnsGiveTheDeterminantError)
{
    Fit fit("linear", {{"p", 1.0}, {"q", 1.0}},
            [](double x, const std::vector<double>& p) { return (p[0] + p[1]) * x; });
    ASSERT_TRUE(fit.Run(3));
    const auto errors = fit.state.pools.ErrorsRead();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Code, 4310);
    EXPECT_EQ(errors[0].Object, "CALCULATION");
    EXPECT_EQ(errors[0].Detail,
              "The determinant of Matrix A is 0, therefore inversion is not possible. Try to slightly change some of "
              "the refinable variables");
    EXPECT_THAT(Milestones(fit.state.pools), ::testing::Contains("PROBLEM FOUND"));
    EXPECT_FALSE(fit.step.hasDelta);
    EXPECT_EQ(fit.Value(0), 1.0);
}

TEST(LeastSquaresFit, AVariableThatChangesNothingIsReportedAndRemoved)
{
    const Solution ref = LoadSolution("linear");
    auto start = StartValues(ref, LinearNames);
    start.insert(start.begin() + 1, {"idle", 5.0});
    Fit fit("linear", start,
            [](double x, const std::vector<double>& p) { return Quadratic(x, p[0], p[2], p[3], 40.0, 10.0); });
    Variable& idle = fit.state.Var(1);
    ASSERT_TRUE(fit.Run(10));
    EXPECT_THAT(Milestones(fit.state.pools), ::testing::Contains("Goof variable \"idle\", line 2, value 5"));
    EXPECT_EQ(fit.variables, (std::vector<int32_t>{0, 2, 3}));
    EXPECT_TRUE(std::isnan(idle.ESD));
    EXPECT_TRUE(std::isnan(idle.FixedStep));
    EXPECT_EQ(idle.Value, 5.0);
    // Differentiated twice in cycle 1: the second time with the forced step.
    EXPECT_EQ(std::count(fit.model.events.begin(), fit.model.events.end(), "D1"), 2);
    // Keys 2 and 3 belong to the names at 1 and 2, because idle took the place in between.
    for (const size_t i : {0u, 2u, 3u})
        EXPECT_LT(Relative(fit.Value(i), ref.value.at(LinearNames[i == 0 ? 0 : i - 1])), 1e-9);
}

// One pass is run directly instead of through Optimize. The row of idle is zero and would make the
// normal matrix singular; it is left out of the solve, so its shift is 0, its ESD is NaN and no
// error is raised, while b0 still moves.
TEST(LeastSquaresFit, AZeroDerivativeAfterTheFirstCycleLeavesTheVariableOutOfTheSolve)
{
    Fit fit("linear", {{"b0", 1.0}, {"idle", 2.0}, {"b1", 1.0}},
            [](double x, const std::vector<double>& p) { return Quadratic(x, p[0], p[2], 0.0, 40.0, 10.0); });
    fit.variables = fit.keys;
    ASSERT_TRUE(fit.step.CalculateY(fit.variables, {}, true));
    const auto result = fit.step.ProcessOptimization(fit.variables, true, false, true);
    EXPECT_FALSE(result.stop);
    EXPECT_EQ(fit.state.pools.ErrorsCount(), 0);
    ASSERT_TRUE(fit.step.hasDelta);
    EXPECT_EQ(fit.step.delta[1], 0.0);
    EXPECT_NE(fit.step.delta[0], 0.0);
    EXPECT_EQ(fit.Value(1), 2.0);
    EXPECT_TRUE(std::isnan(fit.state.Var(1).ESD));
    EXPECT_FALSE(std::isnan(fit.state.Var(0).ESD));
    EXPECT_THAT(fit.state.pools.get_TerminalText(),
                HasSubstr("The Variable \"idle\" = 2 (line 2) changes no calculated point and was left out of this step"));
}

TEST(LeastSquaresFit, RapidRecalculationMakesCyclesOneAndThreeExactAndCycleTwoBroyden)
{
    // The expected events are the same in both rounds: a derivative logs one D whether it is taken
    // from one side or from both.
    for (const bool bothSides : {true, false}) {
        SCOPED_TRACE(bothSides ? "derivatives from both sides" : "derivatives from one side");
        const Solution ref = LoadSolution("pvoigt");
        Fit fit("pvoigt", StartValues(ref, PeakNames), PeakModel);
        fit.model.bothSides = bothSides;
        fit.step.settings.RapidyRecalcule = true;
        ASSERT_TRUE(fit.Run(3));
        // Initial pattern; cycle 1: seven derivatives, the check and the new
        // pattern; cycle 2: nothing computed; cycle 3: the exact pattern at the
        // current values first, then as cycle 1.
        const std::string exactCycle = "D0 D1 D2 D3 D4 D5 D6 P P |";
        // (What follows is the return to the best cycle, when the linear
        // estimate of cycle 2 promised more than cycle 3 gave.)
        EXPECT_THAT(fit.model.EventText(), ::testing::StartsWith("P " + exactCycle + " | P " + exactCycle));
        EXPECT_EQ(fit.state.pools.ErrorsCount(), 0);
    }
}

TEST(LeastSquaresFit, ABroydenCycleDifferentiatesAVariableStoppedAtItsLimitAndKeepsALinearJacobianExact)
{
    const Solution ref = LoadSolution("linear");
    Fit fit("linear", StartValues(ref, LinearNames), LinearModel);
    // Has to be set before Run, and below the value the first step asks for, or cycle 1 would not
    // stop b0 and cycle 2 would have no reason to differentiate it.
    fit.state.Var(0).Max = std::make_unique<Dovrakel::Math::Nodes::Number>("150", 1, &fit.state.pools);
    fit.step.settings.RapidyRecalcule = true;
    ASSERT_TRUE(fit.Run(2));
    // Cycle 1 stops b0 at 150; cycle 2 differentiates it again and updates
    // the other rows by Broyden's rule.
    EXPECT_THAT(fit.model.EventText(), ::testing::StartsWith("P D0 D1 D2 P P | D0 |"));
    EXPECT_EQ(fit.Value(0), 150.0);
    // The pattern is linear: the change the Jacobian predicts for every shift,
    // the cut one included, is the observed change, and the rows stay exact.
    const auto& x = fit.model.pattern().x;
    // One row for each variable and one column for each point.
    ASSERT_EQ(fit.step.jacobian.rows(), 3);
    for (size_t k = 0; k < x.size(); k += 50) {
        // At x = 60, for instance, u is 2 and the three rows should hold 1, 2 and 4.
        const double u = (x[k] - 40.0) / 10.0;
        const auto kk = static_cast<Eigen::Index>(k);
        EXPECT_NEAR(fit.step.jacobian(0, kk), 1.0, 1e-6) << k;
        EXPECT_NEAR(fit.step.jacobian(1, kk), u, 1e-6) << k;
        EXPECT_NEAR(fit.step.jacobian(2, kk), u * u, 1e-6) << k;
    }
}

TEST(LeastSquaresFit, NearlyCollinearPeaksAreReportedAndRefinedOneAtATime)
{
    const Solution ref = LoadSolution("collinear");
    for (const bool manage : {true, false}) {
        SCOPED_TRACE(manage ? "managed" : "not managed");
        Fit fit("collinear", StartValues(ref, CollinearNames), CollinearModel);
        fit.step.settings.ManageHighCorrelation = manage;
        ASSERT_TRUE(fit.Run(1));
        // The correlation is compared as text with five decimals, so the engine has to agree with
        // the reference to that rounding.
        const std::string expected = "HIGH CORRELATION (" + Plinthos::Numbers::Format(ref.corr.at({0, 1}), "F5") +
                                     "): \"a1\" (=25 | line 1) and \"a2\" (=25 | line 2)";
        const auto lines = TerminalLines(fit.state.pools);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const Line& l) { return l.level == 2 && l.text == expected; }))
            << fit.state.pools.get_TerminalText();
        const bool managed = std::any_of(lines.begin(), lines.end(), [](const Line& l) {
            return l.level == 3 && l.text == "Managing variables with high correlation...";
        });
        // The high correlation is reported in both rounds; the setting decides only whether the
        // separate refinement follows.
        EXPECT_EQ(managed, manage);
        // Managed: the joint Jacobian, then one row for each correlated variable.
        const std::string events = manage ? "P D0 D1 D2 P P D0 P P D1 P P |" : "P D0 D1 D2 P P |";
        EXPECT_EQ(fit.model.EventText(), events);
        EXPECT_THAT(Milestones(fit.state.pools), ::testing::Contains("VARIABLES WITH HIGH CORRELATION"));
    }
}

TEST(LeastSquaresFit, CollinearPeaksConvergeOnTheCurveFitAnswerWhenRefinedJointly)
{
    const Solution ref = LoadSolution("collinear");
    Fit fit("collinear", StartValues(ref, CollinearNames), CollinearModel);
    // All three parameters are solved together here. The nearly singular matrix magnifies rounding
    // errors, and the tolerance of 1e-6 is wider than the 1e-9 of the linear test.
    fit.step.settings.ManageHighCorrelation = false;
    ASSERT_TRUE(fit.Run(5));
    for (size_t i = 0; i < CollinearNames.size(); ++i) {
        EXPECT_LT(Relative(fit.Value(i), ref.value.at(CollinearNames[i])), 1e-6) << CollinearNames[i];
        EXPECT_LT(Relative(fit.state.Var(fit.keys[i]).ESD, ref.sigma.at(CollinearNames[i])), 1e-4);
    }
}

// The normal matrix's sums must not follow the caches of the machine: a
// processor reporting small caches gives the same bits as this one.
TEST(LeastSquaresFit, TheNormalMatrixHasTheSameBitsWhateverCachesTheProcessorReports)
{
    // Eigen keeps these sizes for the whole process, so they are saved here and put back for the
    // tests that follow.
    const std::ptrdiff_t l1 = Eigen::l1CacheSize(), l2 = Eigen::l2CacheSize(), l3 = Eigen::l3CacheSize();
    const Solution ref = LoadSolution("pvoigt");
    const auto cycle = [&](std::ptrdiff_t cache) {
        // The two calls below set 2, 8 and 32 KiB, then 64, 256 and 1024 MiB, for the three
        // levels.
        Eigen::setCpuCacheSizes(cache, 4 * cache, 16 * cache);
        Fit fit("pvoigt", StartValues(ref, PeakNames), PeakModel);
        // An ASSERT cannot stand here, because it returns without a value and the lambda returns a
        // matrix.
        EXPECT_TRUE(fit.Run(1));
        // Copied out, since fit ends with the lambda.
        return Eigen::MatrixXd(fit.step.normalMatrix);
    };
    const Eigen::MatrixXd small = cycle(2 * 1024);
    const Eigen::MatrixXd large = cycle(64 * 1024 * 1024);
    // Restored before the ASSERT, which would leave the test early and skip it.
    Eigen::setCpuCacheSizes(l1, l2, l3);
    ASSERT_EQ(small.rows(), large.rows());
    // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 for equal.
    EXPECT_EQ(0, std::memcmp(small.data(), large.data(), sizeof(double) * static_cast<size_t>(small.size())));
}

}  // namespace
}  // namespace LsqTest
