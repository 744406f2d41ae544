// The damping factor after a better and after a worse step: the fixed rule,
// the gain-ratio rule with its sign history, and no damping at all.

#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "data/refinement/LeastSquares.h"
#include "foundation/Constants.h"
#include "tests/data/refinement/FunctionModel.h"

namespace LsqTest {
namespace {

using Dovrakel::Enumerators;
using Dovrakel::Objects::Refinement::LeastSquares;
using Method = Enumerators::EnumeratorProperty;

using Plinthos::NaN;

// A table of single damping updates is run through LeastSquares::CalculeLambda without any fit.
// Each row sets the method, the starting factor, the predicted change and the sign history, passes
// the change in the sum of squares, and compares the factor and the history afterwards. A negative
// change is a better step; a positive one or NaN counts as worse and raises the factor tenfold, or
// from 0 to 1.
struct LambdaCase {
    std::string name;
    Method method;
    bool dynamic;
    double lambda;
    double diff;
    double predicted;
    std::deque<int32_t> signs;
    double expectedLambda;
    std::deque<int32_t> expectedSigns;
};

TEST(CalculeLambda, FollowsTheFixedAndTheGainRatioRules)
{
    // These sum to 5; the new +1 makes 6, and the factor then falls from 5 to 0.5 although the
    // step's own sign is up.
    const std::deque<int32_t> sevenUpTwoDown{1, 1, 1, 1, 1, 1, 1, -1, -1};
    const std::deque<int32_t> tenDown(10, -1);
    // The history holds ten signs at most: the oldest leaves at the front as the new one joins at
    // the back.
    std::deque<int32_t> tenDownThenUp(tenDown.begin() + 1, tenDown.end());
    tenDownThenUp.push_back(1);
    const std::vector<LambdaCase> cases{
        {"fixed better from 1e5", Method::Marquardt, false, 1e5, -1, NaN, {}, 0.1, {}},
        {"fixed better from 0", Method::Marquardt, false, 0, -1, NaN, {}, 0, {}},
        {"damping better", Method::Damping, true, 100, -1, -2, {}, 0.1, {}},
        {"worse from 0", Method::Marquardt, false, 0, 1, NaN, {}, 1, {}},
        {"worse from 1", Method::Marquardt, false, 1, 1, NaN, {}, 10, {}},
        {"worse from 1e5", Method::Damping, false, 1e5, NaN, NaN, {}, 1e6, {}},
        {"worse records the sign", Method::Marquardt, true, 10, 2, 1, {}, 100, {-1}},
        {"gain below the clamp", Method::Marquardt, true, 1, -1, -0.2, {}, 0.2, {-1}},
        {"gain above 1", Method::Marquardt, true, 1, -1, -3, {}, 4, {1}},
        {"gain with lambda 0", Method::Marquardt, true, 0, -1, -3, {}, 0, {1}},
        {"sign sum above 5", Method::Marquardt, true, 5, -1, -2, sevenUpTwoDown, 0.5,
         {1, 1, 1, 1, 1, 1, 1, -1, -1, 1}},
        {"ten signs keep ten", Method::Marquardt, true, 1, -1, -2, tenDown, 2.5, tenDownThenUp},
        {"none", Method::None, true, 3, 1, 1, {}, 3, {}},
    };
    for (const auto& c : cases) {
        RunState state;
        // The model has no points and no variables, because the update needs only the numbers set
        // below.
        FunctionModel model(state.pools, Pattern{}, {}, [](double, const std::vector<double>&) { return 0.0; });
        LeastSquares step(state.pools, model);
        step.settings.Stabilization = c.method;
        step.settings.DynamicLambda = c.dynamic;
        step.lambda = c.lambda;
        step.predictedSsrChange = c.predicted;
        // The state must be complete before the call, which changes both the factor and this
        // history.
        step.signHistory = c.signs;
        step.CalculeLambda(c.diff);
        EXPECT_DOUBLE_EQ(step.lambda, c.expectedLambda) << c.name;
        EXPECT_EQ(step.signHistory, c.expectedSigns) << c.name;
    }
}

}  // namespace
}  // namespace LsqTest
