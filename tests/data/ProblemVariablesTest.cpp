// The repair of a step whose new values break the calculation, on a test
// model y_k = x_k * (sum of its variables) whose calculation fails, charging
// the variables, when any of them is below zero (as an invalid peak width
// would): the variable is restored, its shift halved until a try is kept, or
// given up after ten halvings with lambda raised.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "data/refinement/LeastSquares.h"
#include "data/refinement/ProblemVariables.h"
#include "foundation/NumberServices.h"
#include "language/DovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/nodes/Variable.h"

namespace {

using Dovrakel::Math::Nodes::Variable;
using Dovrakel::Objects::Refinement::LeastSquares;
using Dovrakel::Objects::Refinement::ProblemCheck;
using Dovrakel::Objects::Refinement::ProblemVariables;
using ::testing::HasSubstr;
using ::testing::Not;

// A test lists its variables in keys after construction, and the calculation reads their current
// values from the pools on each call, so a value restored or damped by the repair is seen at the
// next try.
class NonNegativeModel : public Dovrakel::Objects::Refinement::IRefinementModel {
public:
    // w_ takes its length from the member yo_, since the parameter yo has already been moved from;
    // this relies on yo_ being declared before w_.
    NonNegativeModel(Dovrakel::Pools& pools, std::vector<double> yo) : pools_(pools), yo_(std::move(yo)), w_(yo_.size(), 1.0) {}

    std::vector<int32_t> keys;

    std::span<const double> Observed() const override { return yo_; }
    std::span<const double> Weights() const override { return w_; }

    // With the values 1 and 0.5 the sum is 1.5 and yc becomes 1.5, 3, 4.5, 6. On failure yc is
    // left as it was.
    bool CalculatePattern(std::span<double> yc) override
    {
        double sum = 0;
        bool failed = false;
        for (const int32_t key : keys) {
            Variable* v = pools_.VariablesRead(key);
            if (v->get_Value() < 0) {
                pools_.AddErrorNode(2, 5, 2220, "TEST", "width below zero", v);
                // The loop goes on after a failure, so that each negative variable gets its own
                // record and not just the first.
                failed = true;
            }
            sum += v->get_Value();
        }
        if (failed) return false;
        for (size_t k = 0; k < yc.size(); ++k) yc[k] = static_cast<double>(k + 1) * sum;
        return true;
    }

    // The pattern is linear with the same slope x_k for each variable, so the key plays no part
    // and the row does not depend on the current values.
    bool CalculateDerivative(int32_t, std::span<double> row) override
    {
        for (size_t k = 0; k < row.size(); ++k) row[k] = static_cast<double>(k + 1);
        return false;
    }

private:
    Dovrakel::Pools& pools_;
    std::vector<double> yo_, w_;
};

// A run state during a refinement, with variables that have just been moved
// by a step: value before the step, shift.
struct StepFixture {
    // The observed points lie on yoSlope * x, so the fit is exact when the variables sum to
    // yoSlope. With unit weights the sum of squares is 30 * (sum - yoSlope)², 30 being 1 + 4 + 9 +
    // 16.
    StepFixture(double yoSlope, const std::vector<std::pair<double, double>>& moved)
        : model(pools, {yoSlope, 2 * yoSlope, 3 * yoSlope, 4 * yoSlope}), step(pools, model),
          problems(pools, nullptr)
    {
        step.delta.resize(static_cast<Eigen::Index>(moved.size()));
        for (size_t i = 0; i < moved.size(); ++i) {
            auto v = std::make_shared<Variable>(&pools);
            v->Refine = true;
            v->Identifier = "w" + std::to_string(i + 1);
            // The key is also the variable's index in step.delta, which the loop below and the
            // repair's caller rely on.
            v->Key = static_cast<int32_t>(i);
            v->Line = static_cast<int32_t>(i + 1);
            v->Value = moved[i].first;
            pools.VariablesTryAdd(v);
            model.keys.push_back(v->Key);
            step.delta[static_cast<Eigen::Index>(i)] = moved[i].second;
        }
        pools.VariablesProcessKeyList();
        step.hasDelta = true;
        // Four entries, one for each observed point given to the model.
        step.yc.assign(4, 0.0);
        step.ycBefore.assign(4, 0.0);
        pools.set_IsOptimizing(true);
        for (const int32_t key : model.keys) {
            Variable& v = Var(key);
            // The old value has to be taken before the shift is applied, or the value from before
            // the step would be lost.
            v.OldValue = v.Value;
            v.UpdateDeltaCommon(step.delta[key]);
        }
    }

    ProblemCheck Verify() { return problems.VerifyVariablesWithProblems(step, model.keys, {}, true, 0); }
    Variable& Var(int32_t key) { return *pools.VariablesRead(key); }
    std::string Terminal() const { return pools.get_TerminalText(); }

    // The members below hold references to the pools, and step also to the model, so this order of
    // declaration must stay: each is built after what it refers to and destroyed before it.
    Dovrakel::Pools pools{std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                          std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
                          std::make_shared<Plinthos::Numbers::NumberServices>()};
    NonNegativeModel model;
    LeastSquares step;
    ProblemVariables problems;
};

// Line, code, object and detail repeat the arguments NonNegativeModel gives to AddErrorNode; a
// change there must be made here too.
const std::string ErrorText =
    "Line 5, Code 2220, Message \"Data value outside allowed limits\", Object TEST, Detail \"width below zero\"";

TEST(ProblemVariables, AStepThatCalculatesCleanlyIsKeptWithoutAMessage)
{
    StepFixture f(1.0, {{2.0, -0.5}});
    const ProblemCheck check = f.Verify();
    EXPECT_FALSE(check.problemsFound);
    EXPECT_FALSE(check.cancelled);
    EXPECT_DOUBLE_EQ(f.Var(0).Value, 1.5);
    EXPECT_EQ(f.Terminal(), "");
    EXPECT_EQ(f.pools.ErrorsCount(), 0);
}

TEST(ProblemVariables, AFailingShiftIsHalvedAndTheBetterHalfKept)
{
    // From 2 the full shift -3 gives -1 (invalid); half of it gives 0.5, nearer the answer 1.
    StepFixture f(1.0, {{2.0, -3.0}});
    const ProblemCheck check = f.Verify();
    EXPECT_TRUE(check.problemsFound);
    EXPECT_FALSE(check.cancelled);
    // One halving is enough: the sum of squares is 30 at the old value 2 and 7.5 at 0.5.
    EXPECT_DOUBLE_EQ(f.Var(0).Value, 0.5);
    // MatchesRegex has to match the whole terminal text, so an extra line would fail the test;
    // only the elapsed time is left open.
    EXPECT_THAT(f.Terminal(), ::testing::MatchesRegex("\r\n        There were problems updating the variables:"
                                                      "\r\n            " + std::string("Line 5, Code 2220, Message "
                                                      "\"Data value outside allowed limits\", Object TEST, Detail "
                                                      "\"width below zero\"") +
                                                      "\r\n            The problematic variables were successfully "
                                                      "damped. \\[[0-9]+ms\\]"));
    // The problem records were consumed, none became an error.
    EXPECT_EQ(f.pools.ErrorsCount(), 0);
    EXPECT_EQ(f.pools.VariablesProblemCount(), 0);
    EXPECT_FALSE(f.pools.get_isCancelOptimiation());
    EXPECT_EQ(f.Var(0).Error, nullptr);
}

TEST(ProblemVariables, AVariableWhoseEveryDampedShiftRaisesSsrIsGivenUp)
{
    // The answer is the value before the step: every try with shift -3/2^n is worse.
    StepFixture f(2.0, {{2.0, -3.0}});
    // The fit is already exact at 2. The first half shift gives 0.5 with a sum of squares of 67.5,
    // the next 1.25 with 16.875, and even 3/1024 leaves it above zero.
    const ProblemCheck check = f.Verify();
    EXPECT_TRUE(check.problemsFound);
    EXPECT_DOUBLE_EQ(f.Var(0).Value, 2.0);
    // An infinite count marks the variable as given up, as opposed to one that was damped.
    EXPECT_TRUE(std::isinf(f.Var(0).ProblemCount));
    EXPECT_EQ(f.step.lambda, 10.0);
    const std::string t = f.Terminal();
    EXPECT_THAT(t, HasSubstr("\r\n        There were problems updating the variables:\r\n            " + ErrorText));
    EXPECT_THAT(t, HasSubstr("\r\n            The variables below couldn't be damped. Its value was returned to its "
                             "previous value\r\n                Variable \"w1\" = 2 (line 1)"));
    EXPECT_THAT(t, Not(HasSubstr("successfully damped"))) << t;
}

TEST(ProblemVariables, TheSameErrorTextOfTwoVariablesIsWrittenOnce)
{
    // Both variables go from 1 to -1, so one calculation makes two records with identical text.
    // Only the text is checked here, not the values the repair ends with.
    StepFixture f(1.0, {{1.0, -2.0}, {1.0, -2.0}});
    f.Verify();
    const std::string t = f.Terminal();
    const auto first = t.find(ErrorText);
    // This must stop the test when nothing is found: npos + 1 wraps to 0, and the second search
    // would then also find nothing and pass.
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(t.find(ErrorText, first + 1), std::string::npos) << t;
}

}  // namespace
