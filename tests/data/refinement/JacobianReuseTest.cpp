// An exact Jacobian asked for again at the values of the last one takes its
// rows instead of differentiating again, with the same outcome as a pass that
// differentiates: here a step that breaks the calculation and cannot be
// damped is given up, the variable returns to where the pass was taken, and
// the pass after it differentiates at those very values.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "data/refinement/LeastSquares.h"
#include "data/refinement/ProblemVariables.h"
#include "tests/data/refinement/FunctionModel.h"

namespace LsqTest {
namespace {

using Dovrakel::Objects::Refinement::IRefinementModel;
using Dovrakel::Objects::Refinement::LeastSquares;
using Dovrakel::Objects::Refinement::ProblemCheck;
using Dovrakel::Objects::Refinement::ProblemVariables;

// y_k = (k + 1) w towards w = 2, which cannot be calculated for w below -10
// (the variable is charged, as an invalid width would be). The derivative is
// ten times too small and of the wrong sign: from w = 0.5 the step goes below
// -10, and each halving of it that can be calculated raises ssr.
class GivenUpModel : public IRefinementModel {
public:
    GivenUpModel(Dovrakel::Pools& pools, int32_t key) : pools_(pools), key_(key), problems_(pools, nullptr) {}

    int derivatives = 0;
    bool changingEpoch = false;  // every pass sees a new epoch: nothing is taken again

    std::span<const double> Observed() const override { return yo_; }
    std::span<const double> Weights() const override { return w_; }

    bool CalculatePattern(std::span<double> yc) override
    {
        Variable& v = *pools_.VariablesRead(key_);
        if (v.get_Value() < -10) {
            pools_.AddErrorNode(2, 5, 2220, "TEST", "width below zero", &v);
            return false;
        }
        for (size_t k = 0; k < yc.size(); ++k) yc[k] = static_cast<double>(k + 1) * v.get_Value();
        return true;
    }

    bool CalculateDerivative(int32_t, std::span<double> row) override
    {
        ++derivatives;
        for (size_t k = 0; k < row.size(); ++k) row[k] = -0.1 * static_cast<double>(k + 1);
        return false;
    }

    std::int64_t DerivativeEpoch() const override { return changingEpoch ? ++epoch_ : 0; }

    ProblemCheck VerifyVariablesWithProblems(LeastSquares& step, const std::vector<int32_t>& keys,
                                             const std::vector<int32_t>& excluded, bool exact,
                                             int32_t baseLevel) override
    {
        return problems_.VerifyVariablesWithProblems(step, keys, excluded, exact, baseLevel);
    }

private:
    Dovrakel::Pools& pools_;
    int32_t key_;
    ProblemVariables problems_;
    std::vector<double> yo_{2, 4, 6, 8}, w_{1, 1, 1, 1};
    mutable std::int64_t epoch_ = 0;
};

struct Outcome {
    std::string terminal;  // without the timings
    double value;
    double lambda;
    int derivatives;
};

Outcome Refine(bool changingEpoch)
{
    RunState state;
    const auto keys = state.AddVariables({{"w", 0.5}});
    GivenUpModel model(state.pools, keys[0]);
    model.changingEpoch = changingEpoch;
    LeastSquares step(state.pools, model);
    std::vector<int32_t> variables = keys;
    EXPECT_TRUE(step.CalculateY(variables, {}, true));
    EXPECT_TRUE(step.Optimize(3, variables));
    const std::string terminal = std::regex_replace(state.pools.get_TerminalText(), std::regex("\\[[0-9]+ms\\]"), "");
    return {terminal, state.Var(keys[0]).Value, step.lambda, model.derivatives};
}

TEST(JacobianReuse, APassAtTheValuesOfTheLastOneTakesItsRowsWithTheSameOutcome)
{
    const Outcome differentiated = Refine(true);
    const Outcome taken = Refine(false);
    ASSERT_NE(differentiated.terminal.find("couldn't be damped"), std::string::npos) << differentiated.terminal;
    // The pass of cycle 1 and the one after its given-up step are at w = 0.5
    // (no shift is left: the refinement stops after cycle 1).
    EXPECT_EQ(differentiated.derivatives, 2) << differentiated.terminal;
    EXPECT_EQ(taken.derivatives, 1);
    EXPECT_EQ(taken.terminal, differentiated.terminal);
    EXPECT_EQ(taken.value, differentiated.value);
    EXPECT_EQ(taken.lambda, differentiated.lambda);
}

}  // namespace
}  // namespace LsqTest
