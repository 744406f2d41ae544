// How a refinement ends is always said: the closing word the terminal gives, or, when the cycles
// run out first, "NOT CONVERGED after N cycles (the Cycles limit)" as the last line; the engine
// keeps the word and the count for the report.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "data/refinement/LeastSquares.h"
#include "tests/data/refinement/FunctionModel.h"
#include "tests/data/refinement/ReferenceData.h"

namespace LsqTest {
namespace {

using Dovrakel::Objects::Refinement::LeastSquares;

double PeakModel(double x, const std::vector<double>& p)
{
    return PseudoVoigt(x, p[0], p[1], p[2], p[3]) + Quadratic(x, p[4], p[5], p[6], 30.0, 5.0);
}

double LinearModel(double x, const std::vector<double>& p) { return Quadratic(x, p[0], p[1], p[2], 40.0, 10.0); }

// The last non-empty terminal line, without its indentation.
std::string LastLine(const std::string& text)
{
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == '\n')) trimmed.pop_back();
    const auto start = trimmed.rfind('\n');
    std::string line = trimmed.substr(start == std::string::npos ? 0 : start + 1);
    return line.substr(std::min(line.find_first_not_of(' '), line.size()));
}

struct EndCase {
    const char* name;
    const char* pattern;
    std::vector<std::string> names;
    double (*model)(double, const std::vector<double>&);
    int cycles;
    const char* word;
    const char* lastLine;  // empty: the closing word is not the last line to check
};

class RefinementEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(RefinementEnd, IsSaidAndKept)
{
    const EndCase& c = GetParam();
    const Solution ref = LoadSolution(c.pattern);
    RunState state;
    std::vector<std::pair<std::string, double>> start;
    for (const auto& n : c.names) start.emplace_back(n, ref.start.at(n));
    const std::vector<int32_t> keys = state.AddVariables(start);
    FunctionModel model(state.pools, LoadPattern(c.pattern), keys, c.model);
    LeastSquares step(state.pools, model);
    std::vector<int32_t> variables = keys;
    ASSERT_TRUE(step.CalculateY(variables, {}, true));
    ASSERT_TRUE(step.Optimize(c.cycles, variables));

    const std::string text = state.pools.get_TerminalText();
    int counted = 0;
    for (std::size_t at = text.find("Cycle "); at != std::string::npos; at = text.find("Cycle ", at + 1)) ++counted;
    EXPECT_EQ(step.end.Word, c.word);
    EXPECT_EQ(step.end.Cycles, counted);
    if (*c.lastLine != '\0') {
        EXPECT_EQ(LastLine(text), c.lastLine) << text;
    }
    EXPECT_EQ(text.find("NOT CONVERGED") != std::string::npos, std::string(c.word) == "NOT CONVERGED") << text;
}

const std::vector<std::string> PeakNames{"area", "x0", "fwhm", "eta", "b0", "b1", "b2"};
const std::vector<std::string> LinearNames{"b0", "b1", "b2"};

INSTANTIATE_TEST_SUITE_P(
    Table, RefinementEnd,
    ::testing::Values(EndCase{"CyclesRunOut", "pvoigt", PeakNames, PeakModel, 2, "NOT CONVERGED",
                              "NOT CONVERGED after 2 cycles (the Cycles limit)"},
                      EndCase{"Converges", "pvoigt", PeakNames, PeakModel, 30, "CONVERGED", ""},
                      EndCase{"ConvergesOnALinearModel", "linear", LinearNames, LinearModel, 10, "CONVERGED", ""}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Every move of the variable makes the pattern worse while its derivative claims it helps: lambda
// runs out and the variable goes back to its start. The last word said is the one kept.
class WorseEverywhere : public FunctionModel {
public:
    using FunctionModel::FunctionModel;
    bool CalculateDerivative(int32_t, std::span<double> row) override
    {
        std::fill(row.begin(), row.end(), 1.0);
        return false;
    }
};

TEST(RefinementEnd, DivergedAfterLambdaOutKeepsTheLastWord)
{
    RunState state;
    const auto keys = state.AddVariables({{"a", 1.0}});
    WorseEverywhere model(state.pools, Pattern{{0, 1, 2, 3}, {5, 5, 5, 5}, {1, 1, 1, 1}}, keys,
                          [](double, const std::vector<double>& p) { return 10.0 + (p[0] != 1.0 ? 100.0 : 0.0); });
    LeastSquares step(state.pools, model);
    std::vector<int32_t> variables = keys;
    ASSERT_TRUE(step.CalculateY(variables, {}, true));
    ASSERT_TRUE(step.Optimize(3, variables));
    EXPECT_EQ(step.end.Word, "DIVERGED");
    EXPECT_EQ(step.end.Cycles, 1);
    EXPECT_EQ(state.pools.get_TerminalText().find("NOT CONVERGED"), std::string::npos);
}

}  // namespace
}  // namespace LsqTest
