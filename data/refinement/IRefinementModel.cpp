// The default check of the variables after a step: recalculate only.

#include "data/refinement/IRefinementModel.h"

#include "data/refinement/LeastSquares.h"

namespace Dovrakel::Objects::Refinement {

ProblemCheck IRefinementModel::VerifyVariablesWithProblems(LeastSquares& step, const std::vector<int32_t>& keys,
                                                           const std::vector<int32_t>& excluded, bool exact,
                                                           int32_t baseLevel)
{
    (void)baseLevel;
    step.CalculateY(keys, excluded, exact);
    return {};
}

}  // namespace Dovrakel::Objects::Refinement
